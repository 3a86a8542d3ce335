// Apps, App Store versions and the choice of the version to edit.
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace asctest;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

class ASCAppsAndVersions : public ASCTest
{
};

TEST_F(ASCAppsAndVersions, ListAppsFollowsAtMostTwentyPages)
{
    for (int i = 0; i < 4500; ++i)
        fake.addApp(
            QStringLiteral("com.example.app%1").arg(i), i == 0 ? std::nullopt : std::optional<QString>("Named"));
    const auto apps = run(api()->listApps());
    EXPECT_EQ(apps.size(), 4000);
    EXPECT_EQ(fake.server().requests("GET", "/v1/apps").size(), 20);
    EXPECT_EQ(apps.first().name, "App " + apps.first().id);
    EXPECT_EQ(apps.first().bundleID, "com.example.app0");
    EXPECT_EQ(apps.at(1).name, "Named");
}

TEST_F(ASCAppsAndVersions, ListAppsKeepsAppsWithoutBundleAndStopsAtAForeignNextLink)
{
    fake.server().enqueue("GET", "/v1/apps",
        FakeResponse::json(200,
            R"({"data":[{"id":"1","attributes":{"name":"One"}},{"id":"2"},"junk"],)"
            R"("links":{"next":"https://evil.example/v1/apps?cursor=2"}})"));
    const auto apps = run(api()->listApps());
    // The page's data is not an array of objects, so it adds nothing; the foreign link is not followed.
    EXPECT_TRUE(apps.isEmpty());
    EXPECT_EQ(fake.server().requests().size(), 1);

    fake.server().enqueue("GET", "/v1/apps",
        FakeResponse::json(200,
            R"({"data":[{"id":"1","attributes":{"name":"One"}},{"id":"2","attributes":{}}],)"
            R"("links":{"next":"http://127.0.0.2:1/v1/apps"}})"));
    const auto second = run(api()->listApps());
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[1], (ASCUploader::AppSummary {"2", "App 2", ""}));
}

TEST_F(ASCAppsAndVersions, ListAppsNotAnObjectFails)
{
    fake.server().on("GET", "/v1/apps", FakeResponse::json(200, "[1,2]"));
    const auto error = uploadErrorOf(api()->listApps());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), "ASC API response shape: apps list: not an object");
}

TEST_F(ASCAppsAndVersions, FindAppEncodesEverythingButUnreservedCharacters)
{
    const QString odd = "com.example.a&b=c #d";
    const QString appID = fake.addApp(odd);
    fake.addApp("com.example.a");
    EXPECT_EQ(run(api()->findApp(odd)), appID);
    const auto request = fake.server().requests().last();
    EXPECT_EQ(request.query.queryItemValue("filter[bundleId]", QUrl::FullyDecoded), odd);
    EXPECT_EQ(request.query.queryItemValue("limit"), "1");

    const auto missing = uploadErrorOf(api()->findApp("com.missing&x"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), UploadError::Kind::appNotFound);
    EXPECT_EQ(missing->errorDescription(), "No app found in App Store Connect with bundle ID 'com.missing&x'.");

    fake.server().enqueue("GET", "/v1/apps", FakeResponse::json(200, R"({"data":{}})"));
    EXPECT_EQ(uploadErrorOf(api()->findApp("x"))->errorDescription(),
        "ASC API response shape: apps lookup: missing data array");
}

TEST_F(ASCAppsAndVersions, VersionToEditFollowsTheStateRules)
{
    struct Version
    {
        QString state;
        QString created;
        QString platform = "IOS";
    };
    struct Case
    {
        const char *name;
        QList<Version> versions;
        std::optional<int> winner; // index into versions
        std::optional<QString> lockedState;
    };
    const QList<Case> cases {
        {"locked newer does not hide editable older",
            {{"IN_REVIEW", "2025-02-01T00:00:00Z"}, {"PREPARE_FOR_SUBMISSION", "2025-01-01T00:00:00Z"}}, 1, {}},
        {"live newest is neither",
            {{"READY_FOR_SALE", "2025-02-01T00:00:00Z"}, {"WAITING_FOR_REVIEW", "2025-01-01T00:00:00Z"}}, {}, {}},
        {"newest waiting locks",
            {{"WAITING_FOR_REVIEW", "2025-02-01T00:00:00Z"}, {"READY_FOR_SALE", "2025-01-01T00:00:00Z"}}, {},
            "WAITING_FOR_REVIEW"},
        {"equal dates keep answer order, unreadable date last",
            {{"REJECTED", "not a date"}, {"DEVELOPER_REJECTED", "2025-03-01T10:00:00+02:00"},
                {"INVALID_BINARY", "2025-03-01T10:00:00+02:00"}},
            1, {}},
        {"fractional seconds do not read",
            {{"REJECTED", "2025-05-01T00:00:00.5Z"}, {"METADATA_REJECTED", "2025-01-01T00:00:00Z"}}, 1, {}},
        {"other platform in the answer is skipped", {{"PREPARE_FOR_SUBMISSION", "2025-02-01T00:00:00Z", "IOS"}}, {},
            {}},
    };
    for (const Case &c : cases) {
        testsupport::FakeAppStoreConnect local;
        UserDefaults::standard().setValue(ASCAPI::baseURLKey(), local.baseUrl().toString());
        const QString app = local.addApp("com.example");
        QStringList ids;
        for (const Version &v : c.versions)
            ids.append(local.addVersion(app, v.platform, v.state, v.created));
        // The last case asks for the Mac while the server answers an iPhone version.
        const bool mac = QString(c.name).startsWith("other platform");
        if (mac) {
            local.server().on("GET", "/v1/apps/.*/appStoreVersions",
                FakeResponse::json(200,
                    R"({"data":[{"id":"v1","attributes":{"platform":"IOS","appStoreState":"PREPARE_FOR_SUBMISSION"}}]})"));
        }
        ASCAPI client({local.keyID(), local.issuerID(), local.privateKeyPEM()}, clock);
        const auto platform = mac ? std::optional<QString>("MAC_OS") : std::optional<QString>("IOS");
        if (c.winner) {
            EXPECT_EQ(run(client.appStoreVersions(app, platform)), ids.at(*c.winner)) << c.name;
        } else {
            const auto error = uploadErrorOf(client.appStoreVersions(app, platform));
            ASSERT_TRUE(error) << c.name;
            if (c.lockedState) {
                EXPECT_EQ(error->kind(), UploadError::Kind::versionInReview) << c.name;
                EXPECT_EQ(error->text(), *c.lockedState);
            } else {
                EXPECT_EQ(error->kind(), UploadError::Kind::noEditableVersion) << c.name;
            }
        }
        const auto request = local.server().requests().last();
        EXPECT_EQ(request.query.queryItemValue("filter[platform]"), *platform);
        EXPECT_EQ(request.query.queryItemValue("fields[appStoreVersions]"), "platform,appStoreState,createdDate");
    }
}

TEST_F(ASCAppsAndVersions, FirstVersionPlatformsAreThoseWithOneEditableVersion)
{
    const QString app = fake.addApp("com.example");
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    fake.addVersion(app, "MAC_OS", "READY_FOR_SALE");
    fake.addVersion(app, "MAC_OS", "PREPARE_FOR_SUBMISSION");
    fake.addVersion(app, "TV_OS", "WAITING_FOR_REVIEW");
    EXPECT_EQ(run(api()->firstVersionPlatforms(app)), QSet<QString> {"IOS"});
    EXPECT_EQ(fake.server().requests().last().query.queryItemValue("limit"), "200");

    fake.server().enqueue("GET", "/v1/apps/.*/appStoreVersions", FakeResponse::json(200, R"({"data":7})"));
    EXPECT_TRUE(run(api()->firstVersionPlatforms(app)).isEmpty());
}

TEST_F(ASCAppsAndVersions, PlatformNames)
{
    EXPECT_EQ(ASCUploader::platformName("IOS"), "iPhone and iPad");
    EXPECT_EQ(ASCUploader::platformName("MAC_OS"), "Mac");
    EXPECT_EQ(ASCUploader::platformName("TV_OS"), "Apple TV");
    EXPECT_EQ(ASCUploader::platformName("VISION_OS"), "Vision Pro");
    EXPECT_EQ(ASCUploader::platformName("ios"), "ios");
    EXPECT_EQ(ASCUploader::platformName("WATCH_OS"), "WATCH_OS");
}

TEST_F(ASCAppsAndVersions, EditablePlatformsIsAdvisory)
{
    const QString app = fake.addApp("com.example");
    fake.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
    fake.addVersion(app, "MAC_OS", "WAITING_FOR_REVIEW");
    EXPECT_EQ(run(ASCUploader::editablePlatforms(credentials(), "com.example", context())), QSet<QString> {"IOS"});
    EXPECT_TRUE(run(ASCUploader::editablePlatforms(credentials(), "com.none", context())).isEmpty());
    auto wrongKey = credentials();
    wrongKey.issuerID = "someone-else";
    EXPECT_TRUE(run(ASCUploader::editablePlatforms(wrongKey, "com.example", context())).isEmpty());
}
