/*
 * Checks how signing certificates and provisioning profiles are kept in their slots, and how a
 * profile's name and bundle ID are read out of signed bytes. The slot tests save a record and read
 * it back from the in-memory store, and one item is seeded behind the records' back to tell
 * damaged from absent. The parsing tests work on bytes alone and use no store.
 */
#include "app/secrets/SigningRecords.h"

#include "app/model/ProfileSpace.h"
#include "app/secrets/SigningSlots.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
// Must match the service name the records are looked up under, or the item seeded below would read
// as none instead of damaged.
const QString service = "com.vandrelstudio.vandrelstore.credentials";

class SigningRecordsTest : public secretstest::InMemorySecretsTest
{
};

QByteArray profileFile(const QString &identifier)
{
    // The list sits between bytes that are not XML, so a reader has to find it before parsing. The
    // trailer's length is given because its first byte is zero, which would otherwise end the
    // string: two control bytes, a space and seven letters make 10.
    return QByteArray("0\x82 signed junk ") + R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Name</key><string>Shop Distribution</string>
<key>Version</key><integer>1</integer><key>Entitlements</key><dict>
<key>application-identifier</key><string>)"
        + identifier.toUtf8() + R"(</string><key>get-task-allow</key><false/></dict></dict></plist>)"
        + QByteArray("\x00\x01 trailer", 10);
}

TEST_F(SigningRecordsTest, CertificateRoundTripAndRequiredDate)
{
    // An empty slot is not an error: valueOrThrow returns no value and does not throw.
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), std::nullopt);
    const SigningCertificate certificate {
        "MIIp12", "pw", std::nullopt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), std::nullopt};
    certificate.save(SigningSlots::distributionCertificate());
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), certificate);
    // Saving the distribution certificate must leave the installer's slot empty.
    EXPECT_EQ(SigningCertificate::readMacInstaller().valueOrThrow(), std::nullopt);
    EXPECT_TRUE(certificate.isComplete());
    EXPECT_FALSE((SigningCertificate {"MIIp12", "", {}, {}, {}}.isComplete()));

    // Seeded directly because save would write a whole record. The account is the Mac installer
    // slot's ID, and the JSON has both texts but no importedAt.
    secrets->seed(Keychain::dataProtection,
        {service, "5E11E7A0-0000-4000-A000-D157C0DE0002", R"({"p12Base64":"a","p12Password":"b"})", true});
    EXPECT_EQ(SigningCertificate::readMacInstaller(), RecordRead<SigningCertificate>::damaged("Mac installer certificate"))
        << "importedAt is required: the record is kept but cannot be read, which is not none";
}

TEST_F(SigningRecordsTest, ProfilesLiveInTheirKindsSlot)
{
    const QUuid target = QUuid::createUuid();
    const IOSProvisioningProfile profile {"cHJvZmlsZQ==", "Shop", QString("shop.mobileprovision")};
    profile.save(target, AppleProfileKind::mac);
    // The plain read looks in the slot of the target's own ID, so a profile saved for the Mac must
    // not turn up there.
    EXPECT_EQ(IOSProvisioningProfile::read(target).valueOrThrow(), std::nullopt);
    EXPECT_EQ(IOSProvisioningProfile::read(SigningSlots::provisioningProfile(target, AppleProfileKind::mac)).valueOrThrow(), profile);
    EXPECT_FALSE((IOSProvisioningProfile {"cHJvZmlsZQ==", "", {}}.isComplete()));
}

TEST(IOSProvisioningProfile, ReadsNameAndBundleIDFromTheEmbeddedList)
{
    EXPECT_EQ(IOSProvisioningProfile::readProfileName(profileFile("ABCDE12345.com.example.app")), "Shop Distribution");
    struct Case
    {
        QString identifier;
        QString bundleID;
    };
    // The prefix goes up to the first dot, and a dot left at the front is dropped too:
    // "ABCDE12345..com.example" gives "com.example". Without a dot the answer is an empty text,
    // which differs from the no value given for an unreadable list.
    for (const Case &c : {Case {"ABCDE12345.com.example.app", "com.example.app"}, Case {"ABCDE12345.*", "*"},
             Case {"ABCDE12345..com.example", "com.example"}, Case {"nodot", ""}})
        EXPECT_EQ(IOSProvisioningProfile::readBundleID(profileFile(c.identifier)), c.bundleID)
            << c.identifier.toStdString();

    // Both tags are present but the closing one comes first, so no list lies between them.
    EXPECT_EQ(IOSProvisioningProfile::readProfileName("</plist> then <?xml version=\"1.0\"?><plist>"), std::nullopt);
    EXPECT_EQ(IOSProvisioningProfile::readProfileName("no list at all"), std::nullopt);
    // Well-formed, but the root is an array and has no keys to look up.
    EXPECT_EQ(IOSProvisioningProfile::readBundleID("<?xml version=\"1.0\"?><plist><array/></plist>"), std::nullopt);
}

// Deep nesting in a crafted profile is an unreadable profile, not a stack overflow.
TEST(IOSProvisioningProfile, DeeplyNestedListIsUnreadable)
{
    const auto nested = [](int depth) {
        return R"(<?xml version="1.0"?><plist><dict><key>Name</key><string>Shop</string><key>Deep</key>)"
            + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</dict></plist>";
    };
    // Name stands before the deep part, yet no name may come back: the list is refused as a whole.
    // The depth of 8 below shows that the same shape is readable when shallow.
    EXPECT_EQ(IOSProvisioningProfile::readProfileName(nested(50000)), std::nullopt);
    EXPECT_EQ(IOSProvisioningProfile::readProfileName(nested(8)), "Shop");
}

} // namespace
