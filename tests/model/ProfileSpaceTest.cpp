/*
 * Pins down how a profile's id decides where its data lives and how its keys are named, and how a
 * profile turns into initials and JSON. The default space uses the base folder and plain keys,
 * while another space gets a folder and a key suffix built from its id. The current space is state
 * shared by the whole process, so the test that changes it also puts it back. The JSON tests
 * encode a profile, then decode it whole, with keys removed and with a bad id.
 */
#include "app/model/ProfileSpace.h"

#include "app/model/Profile.h"
#include "tests/support/TempProfile.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Written in upper case on purpose: paths and scoped keys must show the id in lower case, while
// the JSON form keeps upper case.
const QUuid other("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

using ProfileSpaceLayout = testsupport::TempProfileTest;

TEST_F(ProfileSpaceLayout, DefaultAndOtherSpacesLiveWhereTheLayoutSays)
{
    const QString base = folders.dataHome() + "/VandrelStore";
    EXPECT_EQ(ProfileSpace::baseFolder(), base);

    const ProfileSpace personal;
    EXPECT_TRUE(personal.isDefault());
    EXPECT_EQ(personal.id, QUuid("00000000-0000-0000-0000-000000000001"));
    EXPECT_EQ(personal.folder(), std::nullopt);
    EXPECT_EQ(personal.storePath(), base + "/VandrelStore-v2.store");
    EXPECT_EQ(personal.rootFolder(), base);
    EXPECT_EQ(personal.projectsFolder("/vault"), "/vault/Projects");
    EXPECT_EQ(personal.scopedKey("credentialSyncEnabled"), "credentialSyncEnabled");

    const ProfileSpace space(other);
    EXPECT_FALSE(space.isDefault());
    const QString folder = base + "/Profiles/3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    EXPECT_EQ(space.folder(), folder);
    EXPECT_EQ(space.storePath(), folder + "/VandrelStore.store");
    // The trailing slash of the vault path must not lead to a double slash in the result.
    EXPECT_EQ(space.projectsFolder("/vault/"), "/vault/Profiles/3f2504e0-4f89-11d3-9a0c-0305e82c3301/Projects");
    EXPECT_EQ(
        space.scopedKey("credentialSyncEnabled"), "credentialSyncEnabled.profile.3f2504e0-4f89-11d3-9a0c-0305e82c3301");

    // Nothing here creates a folder.
    EXPECT_FALSE(QDir(base).exists());
}

TEST(ProfileSpaceCurrent, StartsAsTheDefaultSpaceAndFollowsWrites)
{
    EXPECT_TRUE(ProfileSpace::current().isDefault());
    ProfileSpace::setCurrent(ProfileSpace(other));
    EXPECT_EQ(ProfileSpace::current().id, other);
    EXPECT_EQ(ProfileSpace::currentScopedKey("iCloudBackupEnabled"),
        "iCloudBackupEnabled.profile.3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // Without this reset, a later test in the same process would start in the other space and see
    // suffixed keys.
    ProfileSpace::setCurrent(ProfileSpace());
    EXPECT_EQ(ProfileSpace::currentScopedKey("iCloudBackupEnabled"), "iCloudBackupEnabled");
}

TEST(Profile, Initials)
{
    struct Case
    {
        const char *name;
        const char *initials;
    };
    const Case cases[] = {
        {"Ada Lovelace King", "AL"},
        {"  mia  ", "M"},
        {"", "?"},
        {"   ", "?"},
        {"élodie durand", "ÉD"},
        {"studio", "S"},
        {"a\nb", "AB"},
        {"e\u0301cole x", "E\u0301X"},
        {"\t zoë\u00A0 ", "Z"},
    };
    for (const auto &c : cases) {
        Profile profile {QUuid::createUuid(), QString::fromUtf8(c.name), std::nullopt, QDateTime()};
        EXPECT_EQ(profile.initials(), QString::fromUtf8(c.initials)) << c.name;
    }
}

TEST(Profile, JsonFormAndDecodingRules)
{
    Profile profile {other, "Work", QByteArray("\xff\xd8jpeg", 6),
        QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC).addMSecs(500)};
    const QJsonObject json = toJson(profile).toObject();
    EXPECT_EQ(json["id"], QJsonValue("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    // Dates are stored as seconds since the start of 2001 in UTC, so ten seconds plus 500 ms gives
    // 10.5.
    EXPECT_EQ(json["createdAt"].toDouble(), 10.5);
    EXPECT_EQ(json["imageData"], QJsonValue(QString::fromLatin1(QByteArray("\xff\xd8jpeg", 6).toBase64())));
    EXPECT_EQ(fromJson<Profile>(json), profile);

    // The image is optional and decodes to nullopt when its key is absent, but a profile without a
    // date is refused.
    QJsonObject noImage = json;
    noImage.remove("imageData");
    EXPECT_EQ(fromJson<Profile>(noImage).imageData, std::nullopt);
    QJsonObject noDate = json;
    noDate.remove("createdAt");
    EXPECT_THROW(fromJson<Profile>(noDate), JsonDecodeError);
    QJsonObject badID = json;
    badID["id"] = "nope";
    EXPECT_THROW(fromJson<Profile>(badID), JsonDecodeError);

    Profile renamed = profile;
    renamed.name = "Home";
    EXPECT_NE(renamed, profile);
}

TEST(Profile, PersonalIsTheDefaultProfileFromTheDistantPast)
{
    const Profile &personal = Profile::personal();
    EXPECT_EQ(personal.id, ProfileSpace::defaultID());
    EXPECT_EQ(personal.name, "Personal");
    EXPECT_FALSE(personal.imageData.has_value());
    // Stored copies keep the exact number of the distant past.
    EXPECT_EQ(toJson(personal).toObject()["createdAt"].toDouble(), -63114076800.0);
    // Equality includes the date, so the distant past has to survive the trip through a double
    // unchanged.
    EXPECT_EQ(fromJson<Profile>(toJson(personal)), personal);
}

} // namespace
