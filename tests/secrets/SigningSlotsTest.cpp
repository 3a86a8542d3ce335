/*
 * Fixes the slot IDs that signing records are kept under and the raw texts of the profile kinds. A
 * provisioning profile's slot is worked out from its target's ID and its kind, while the two
 * certificates have constant slots.
 */
#include "app/secrets/SigningSlots.h"

#include <gtest/gtest.h>

TEST(SigningSlots, ProfileSlotsDeriveFromTheTargetId)
{
    const QUuid zero;
    EXPECT_EQ(SigningSlots::provisioningProfile(zero, AppleProfileKind::ios), zero);
    EXPECT_EQ(SigningSlots::provisioningProfile(zero, AppleProfileKind::mac).toRfc4122().toHex(),
        "0000000000000000000000000000a54d");
    EXPECT_EQ(SigningSlots::provisioningProfile(zero, AppleProfileKind::tv).toRfc4122().toHex(),
        "0000000000000000000000000000a554");
    // Non-zero last bytes show that the kind is mixed in by XOR and not written over them: 0100
    // with a54d gives a44d, and the first fourteen bytes stay.
    const QUuid target = QUuid::fromString(QLatin1String("0f0e0d0c-0b0a-4908-8706-050403020100"));
    EXPECT_EQ(SigningSlots::provisioningProfile(target, AppleProfileKind::mac),
        QUuid::fromString(QLatin1String("0f0e0d0c-0b0a-4908-8706-05040302a44d")));
    // Kept certificates are found by these IDs, so a changed constant would leave a stored one out
    // of reach.
    EXPECT_EQ(SigningSlots::distributionCertificate(),
        QUuid::fromString(QLatin1String("5E11E7A0-0000-4000-A000-D157C0DE0001")));
    EXPECT_EQ(SigningSlots::macInstallerCertificate(),
        QUuid::fromString(QLatin1String("5E11E7A0-0000-4000-A000-D157C0DE0002")));
}

TEST(SigningSlots, ProfileKindsHaveTheirRawTexts)
{
    EXPECT_EQ(rawValue(AppleProfileKind::mac), QStringLiteral("mac"));
    EXPECT_EQ(fromRaw<AppleProfileKind>(u"tv"), AppleProfileKind::tv);
    EXPECT_EQ(fromRaw<AppleProfileKind>(u"ios"), AppleProfileKind::ios);
    // Matching is case sensitive.
    EXPECT_FALSE(fromRaw<AppleProfileKind>(u"iOS"));
    EXPECT_EQ(allCases<AppleProfileKind>().size(), 3);
}
