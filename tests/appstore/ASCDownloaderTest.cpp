// The App Store reader: its client, the app list, the latest build number and the live listing.
#include "app/appstore/ASCDownloader.h"

#include "app/secrets/StoreAccessGap.h"
#include "tests/appstore/ASCTestSupport.h"

#include <QJsonDocument>

using namespace asctest;
using namespace std::chrono_literals;
using ASCDownloader::FetchError;
using testsupport::FakeResponse;

namespace {

// Narrows errorOf to FetchError, so a test can read the kind, status and text of what the call
// threw. Callers check the optional with ASSERT_TRUE first, because reading an empty one is
// undefined. The task is moved in because QCoro tasks cannot be copied.
template <typename T> std::optional<FetchError> fetchErrorOf(QCoro::Task<T> task)
{
    return errorOf<FetchError>(std::move(task));
}

// Builds a 200 answer in the list shape the client reads: a data array and, when next is given, a
// links.next address. A page without next is what ends paging, so the last page of a list test
// leaves it out.
FakeResponse page(const QJsonArray &data, const std::optional<QString> &next = std::nullopt)
{
    // The data key is present even for an empty list. page({}) gives {"data":[]}, which is a valid
    // answer with no rows, while a body without data is an error, as the test of a later page
    // lacking data shows.
    QJsonObject top {{"data", data}};
    if (next)
        top.insert("links", QJsonObject {{"next", *next}});
    return FakeResponse::json(200, QJsonDocument(top).toJson());
}

// The name is a QJsonValue rather than a QString so that a test can pass Null and get an app with
// a bundle ID but no name.
QJsonObject app(const QString &id, const QJsonValue &name, const QString &bundleID)
{
    return {{"type", "apps"}, {"id", id}, {"attributes", QJsonObject {{"name", name}, {"bundleId", bundleID}}}};
}

} // namespace

class ASCDownloaderTest : public ASCTest
{
protected:
    // Gives an absolute address on the fake server's own origin. The path must start with a slash.
    // Paging links are built with it because the client follows a link only when scheme, host and
    // port match its own.
    QString url(const QString &path) const { return fake.baseUrl().toString() + path; }
};

// The token is cached by the client and judged by the injected clock, so the test moves time
// forward by hand and compares the strings it gets back.
TEST_F(ASCDownloaderTest, TokenIsReplacedWhenSixtySecondsOrLessRemain)
{
    ASCDownloader::API client(credentials(), clock);
    const QString first = client.token();
    const QJsonObject claims = claimsOf(first);
    // The lifetime is 1200 seconds, which is the number the two clock steps below count down from.
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 1200);
    EXPECT_EQ(claims.value("aud").toString(), "appstoreconnect-v1");

    // 1200 - 1139 leaves 61 seconds, one more than the limit, so the cached token must come back
    // unchanged.
    clock->advance(1139s); // 61 seconds left
    EXPECT_EQ(client.token(), first);
    // 1139 + 1 = 1140 seconds have passed and 60 remain. The limit is inclusive: at exactly 60 the
    // token is already replaced.
    clock->advance(1s); // exactly 60 left
    const QString second = client.token();
    EXPECT_NE(second, first);
    // The new token is issued at the clock's present time, 1140 seconds after the first, which
    // also shows that iat comes from the injected clock and not from the system time.
    EXPECT_EQ(claimsOf(second).value("iat").toInteger(), claims.value("iat").toInteger() + 1140);
}

TEST_F(ASCDownloaderTest, GetJoinsPathsTakesSameOriginURLsAndRefusesOthers)
{
    // One answer is queued for each of the two calls below. The route is matched by path alone, so
    // the different queries do not matter here.
    fake.server().enqueue("GET", "/v1/custom", page({}));
    fake.server().enqueue("GET", "/v1/custom", page({}));
    ASCDownloader::API client(credentials(), clock);
    // A path is joined to the base address and must keep its query, which the limit check below
    // reads back.
    run(client.get("/v1/custom?limit=5"));
    // A full URL on the same origin is used as it stands. This is the form in which paging links
    // arrive.
    run(client.get(url("/v1/custom?cursor=abc")));
    const auto requests = fake.server().requests("GET", "/v1/custom");
    // ASSERT stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query.queryItemValue("limit"), "5");
    EXPECT_EQ(requests[1].query.queryItemValue("cursor"), "abc");
    EXPECT_TRUE(requests[1].header("Authorization").startsWith("Bearer "));

    // The token never leaves for another origin, nor another port of this host.
    for (const QString &foreign : {QStringLiteral("https://elsewhere.example/v1/apps"),
             u"http://127.0.0.1:%1/v1/apps"_qs.arg(fake.server().port() + 1)}) {
        // Clearing in each round makes the empty check at the end of the loop speak for this
        // address alone. The second address differs from the server's in nothing but the port, so
        // comparing host and scheme would not be enough to refuse it.
        fake.server().clearRequests();
        const auto error = fetchErrorOf(client.get(foreign));
        ASSERT_TRUE(error);
        // The kind matters as much as the empty request list. The fake cannot see a request sent
        // to another origin, so it is the bodyShape error, rather than a connection failure, that
        // shows the client refused before sending.
        EXPECT_EQ(error->kind(), FetchError::Kind::bodyShape);
        EXPECT_TRUE(fake.server().requests().isEmpty()) << foreign.toStdString();
    }
}

TEST_F(ASCDownloaderTest, ErrorTexts)
{
    ASCDownloader::API client(credentials(), clock);
    // An empty body is still described: the text ends after the colon and space, with nothing
    // added in place of the missing body.
    fake.server().enqueue("GET", "/v1/x", FakeResponse::text(500, ""));
    auto error = fetchErrorOf(client.get("/v1/x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), "ASC API HTTP 500: ");

    // The first 300 bytes are a and the other 700 are b, so a cut at the wrong place would show up
    // as a missing a or a stray b.
    const QByteArray long1000 = QByteArray(300, 'a') + QByteArray(700, 'b');
    fake.server().enqueue("GET", "/v1/x", FakeResponse::text(404, long1000));
    error = fetchErrorOf(client.get("/v1/x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), "ASC API HTTP 404: " + QString(300, u'a'));
    // The cut applies to the description alone. The error itself keeps the whole body of 1000
    // characters for code that needs more than the short text.
    EXPECT_EQ(error->text().size(), 1000);

    // The body is valid JSON and the status is 200, but the top level is an array. The client
    // accepts an object only, so this is a shape error and not an HTTP one.
    fake.server().enqueue("GET", "/v1/x", FakeResponse::json(200, "[1,2]"));
    error = fetchErrorOf(client.get("/v1/x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), "ASC API response shape: response is not a JSON object");

    // This error belongs to no HTTP answer, so it is made directly and its text holds neither
    // status nor body.
    EXPECT_EQ(FetchError::noVersion().errorDescription(),
        "This app has no App Store version yet, so there's nothing to import.");
}

TEST_F(ASCDownloaderTest, ListAppsSortsByNameAndSkipsIncompleteApps)
{
    // App 2 has a null name and must be left out without failing the list. The link leads on to
    // the second page, which carries none and so ends the reading.
    fake.server().enqueue(
        "GET", "/v1/apps", page({app("1", "beta", "b"), app("2", QJsonValue::Null, "n")}, url("/v1/apps?cursor=2")));
    fake.server().enqueue("GET", "/v1/apps", page({app("3", "gamma", "g"), app("4", "Alpha", "a")}));
    const auto apps = run(ASCDownloader::listApps(credentials()));
    QStringList names;
    for (const auto &summary : apps)
        names << summary.name;
    // The order is set after all pages are joined: Alpha arrives last, on the second page, and
    // must still come first.
    EXPECT_EQ(names, (QStringList {"Alpha", "beta", "gamma"}));
    EXPECT_EQ(apps.first(), (ASCDownloader::AppSummary {"4", "Alpha", "a"}));

    // An account without apps is a normal result, so an empty data array gives an empty list and
    // no error.
    fake.server().enqueue("GET", "/v1/apps", page({}));
    EXPECT_TRUE(run(ASCDownloader::listApps(credentials())).isEmpty());
}

// A broken second page fails the whole call, although the first page was read well. Returning app
// 1 alone would pass off a partial list as the complete one.
TEST_F(ASCDownloaderTest, ListAppsFailsWhenALaterPageLacksData)
{
    fake.server().enqueue("GET", "/v1/apps", page({app("1", "A", "a")}, url("/v1/apps?cursor=2")));
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::json(200, R"({"links":{}})"));
    const auto error = fetchErrorOf(ASCDownloader::listApps(credentials()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), "ASC API response shape: apps list: missing data array");
}

// Three separate guards end the paging: a limit on pages, a check for links already read and a
// check of the origin. Each part below sets up answers that one guard has to stop.
TEST_F(ASCDownloaderTest, ListAppsPagingIsBoundedToItsOriginTwentyPagesAndNewLinks)
{
    // The handler captures this counter by reference and uses it both as app id and as cursor, so
    // it has to live as long as the handler may be called.
    int served = 0;
    // Every page links to a new page for ever.
    fake.server().on("GET", "/v1/apps", [&](const testsupport::RecordedRequest &) {
        ++served;
        // Each link carries a new cursor, so the check for repeated links never applies and the
        // page limit alone can end the loop.
        return page({app(QString::number(served), "App", "b")}, url("/v1/apps?cursor=%1").arg(served));
    });
    // Twenty pages of one app each give 20 apps. Reaching the limit returns what has been read so
    // far instead of throwing.
    EXPECT_EQ(run(ASCDownloader::listApps(credentials())).size(), 20);
    EXPECT_EQ(served, 20);

    // A page that links back to one already read.
    fake.server().on("GET", "/v1/apps", page({app("1", "App", "b")}, url("/v1/apps?cursor=1")));
    // The twenty requests of the part above are dropped, so that the count below covers this run
    // only.
    fake.server().clearRequests();
    run(ASCDownloader::listApps(credentials()));
    // The first request has no cursor and its page links to cursor=1. That second page links to
    // cursor=1 again, which has been read, so reading stops after two requests.
    EXPECT_EQ(fake.server().requests("GET", "/v1/apps").size(), 2);

    // A link to another host or scheme is not followed with the token.
    for (const QString &foreign : {QStringLiteral("https://elsewhere.example/v1/apps?cursor=1"),
             url("/v1/apps?cursor=1").replace("http:", "https:")}) {
        // The second address is the server's own with https in place of http, so host, port and
        // path all agree and the scheme alone must rule it out.
        fake.server().on("GET", "/v1/apps", page({app("1", "App", "b")}, foreign));
        fake.server().clearRequests();
        // A foreign link ends the list quietly and the app already read is kept. This differs from
        // get(), which throws when it is handed such an address directly.
        EXPECT_EQ(run(ASCDownloader::listApps(credentials())).size(), 1);
        EXPECT_EQ(fake.server().requests().size(), 1) << foreign.toStdString();
    }
}

TEST_F(ASCDownloaderTest, LatestBuildNumberReadsTheLeadingNumberOfEachBuild)
{
    // The build lookup first resolves the bundle ID to an app, so the app must exist before the
    // queued builds can be asked for.
    fake.addApp("com.example.app");
    const auto builds = [](QStringList versions) {
        QJsonArray data;
        for (const QString &version : versions)
            data.append(
                QJsonObject {{"type", "builds"}, {"id", version}, {"attributes", QJsonObject {{"version", version}}}});
        return page(data);
    };
    // The highest leading number wins. 42 is found although it stands last, and 12.4.1 counts as
    // 12, which beats 7 as a number though not as text. b99 does not start with a digit and is
    // skipped, leaving 3. When no version starts with a number, or there are no builds, the result
    // is empty rather than 0.
    const std::pair<QStringList, std::optional<qint64>> cases[] = {
        {{"9", "41", "42"}, 42},
        {{"7", "12.4.1"}, 12},
        {{"b99", "3"}, 3},
        {{"b99", "x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &[versions, expected] : cases) {
        // Each case queues one answer and makes one lookup, so the cases do not use up each
        // other's builds.
        fake.server().enqueue("GET", "/v1/builds", builds(versions));
        EXPECT_EQ(run(ASCDownloader::latestBuildNumber(credentials(), "com.example.app")), expected)
            << versions.join(',').toStdString();
    }
    // Requests pile up over the cases, so this looks at the first one. It asks for the newest
    // versions first and up to 200 of them, yet the first case above shows that the answer's order
    // is not relied on.
    const auto request = fake.server().requests("GET", "/v1/builds").first();
    EXPECT_EQ(request.query.queryItemValue("sort"), "-version");
    EXPECT_EQ(request.query.queryItemValue("limit"), "200");
}

// The build number is optional to callers: every failure here ends as an empty result and none is
// thrown.
TEST_F(ASCDownloaderTest, LatestBuildNumberGivesNothingOnEveryProblem)
{
    // An empty bundle ID is turned away before a request is made, which the empty request list
    // confirms.
    EXPECT_EQ(run(ASCDownloader::latestBuildNumber(credentials(), "")), std::nullopt);
    EXPECT_TRUE(fake.server().requests().isEmpty());

    EXPECT_EQ(run(ASCDownloader::latestBuildNumber(credentials(), "com.unknown")), std::nullopt);

    // With the app in place the lookup succeeds, so the 401 below is met at the second step, the
    // builds request.
    fake.addApp("com.example.app");
    fake.server().enqueue("GET", "/v1/builds", FakeResponse::text(401, "no"));
    EXPECT_EQ(run(ASCDownloader::latestBuildNumber(credentials(), "com.example.app")), std::nullopt);
    // Now the first step fails. The same 403 on the app lookup makes fetch() throw a
    // StoreAccessGap, but here it is swallowed.
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::text(403, "no"));
    EXPECT_EQ(run(ASCDownloader::latestBuildNumber(credentials(), "com.example.app")), std::nullopt);
}

class ASCFetchTest : public ASCDownloaderTest
{
protected:
    // Collects the progress lines in the order they arrive, so a test can check the first and last
    // steps as well as single texts.
    QStringList lines;
    ASCDownloader::ProgressHandler progress()
    {
        // The handler is a coroutine, hence the co_return although it never waits. It captures the
        // fixture by pointer, which holds because the fixture outlives each run. The line is taken
        // by value so that the coroutine has its own copy.
        return [this](QString line) -> QCoro::Task<void> {
            lines << line;
            co_return;
        };
    }
    // Adds a localization and then its texts, and returns the id so that screenshot and preview
    // sets can be hung on it. The locale given at creation survives setAttributes, as the locales
    // read back by the merge test show.
    QString localization(const QString &versionID, const QString &locale, const QJsonObject &texts)
    {
        const QString id = fake.addVersionLocalization(versionID, locale);
        fake.setAttributes(id, texts);
        return id;
    }
};

// One run covers the whole import. Two versions overlap on purpose, so that for each text it is
// visible whether the iOS value, the Mac value or neither ends up in the listing.
TEST_F(ASCFetchTest, MergesVersionsFirstPlatformFirstAndReadsAppInformation)
{
    const QString appID = fake.addApp("com.example.app", "Example");
    const QString ios = fake.addVersion(appID, "IOS", "READY_FOR_SALE", "2025-02-01T00:00:00Z");
    // The version number is set on the iOS version alone, and the listing must report it, since
    // iOS is the first platform.
    fake.setAttributes(ios, {{"versionString", "2.0"}});
    const QString mac = fake.addVersion(appID, "MAC_OS", "PREPARE_FOR_SUBMISSION");
    const QString iosDE = localization(ios, "de-DE", {{"description", "Deutsch"}, {"keywords", "k"}});
    // An empty iOS description counts as absent, so the Mac text fills the gap. The iOS news is
    // not empty and therefore wins over the Mac news. The choice is made field by field, not for a
    // locale as a whole.
    localization(ios, "en-US", {{"description", ""}, {"whatsNew", "iOS news"}});
    localization(mac, "en-US", {{"description", "Mac English"}, {"whatsNew", "Mac news"}});
    localization(mac, "fr-FR", {{"description", "Français"}});

    // Two iPhone sizes land in one folder, so they are numbered on from one set to the next;
    // an element without an image keeps its number.
    const QString small = fake.addScreenshotSet(iosDE, "APP_IPHONE_65");
    fake.addScreenshot(small);
    // This is the second element of the set. It will lose its image below and yield no file, but
    // the number 02 stays used up.
    const QString hole = fake.addScreenshot(small);
    fake.setAttributes(hole, {{"imageAsset", QJsonValue::Null}});
    fake.addScreenshot(small);
    // Numbering goes on across sets: the smaller size used 01 to 03, so the one picture of this
    // set becomes 04. Starting again at 01 would give two files in the same folder one name.
    const QString large = fake.addScreenshotSet(iosDE, "APP_IPHONE_67");
    fake.addScreenshot(large);
    // This display type belongs to no platform, so its screenshot must not appear in the listing
    // at all.
    fake.addScreenshot(fake.addScreenshotSet(iosDE, "SOMETHING_ELSE"));
    // Preview types come without the APP_ prefix that screenshot types have, and must still lead
    // to the iPad.
    const QString previewSet = fake.addPreviewSet(iosDE, "IPAD_PRO_3GEN_129");
    fake.setAttributes(fake.addPreview(previewSet), {{"videoUrl", "https://video.example/p.mov"}});

    fake.server().on("GET", "/v1/builds",
        page({QJsonObject {{"id", "b"},
            {"attributes",
                QJsonObject {
                    {"iconAssetToken", QJsonObject {{"templateUrl", "https://icons.example/a/{w}x{h}{c}.{f}"}}}}}}}));
    // German placements answer with an included image; English fails and is dropped.
    fake.server().on(
        "GET", "/v1/appStoreVersionLocalizations/[^/]+/placements", [&](const testsupport::RecordedRequest &request) {
            // The answer depends on the localization id in the path, so the German and the English
            // request can end differently within one run.
            if (!request.path.contains(iosDE))
                return FakeResponse::text(500, "down");
            // The placement names its image only by id. Address and size stand in the included
            // list, and the client has to join the two by the id img.
            return FakeResponse::json(200,
                QJsonDocument(
                    QJsonObject {
                        {"data",
                            QJsonArray {QJsonObject {{"id", "p1"},
                                {"attributes", QJsonObject {{"placementType", "PRODUCT_PAGE_HEADER_ASSET"}}},
                                {"relationships",
                                    QJsonObject {{"image", QJsonObject {{"data", QJsonObject {{"id", "img"}}}}}}}}}},
                        {"included",
                            QJsonArray {QJsonObject {{"type", "appAssetLibraryImages"}, {"id", "img"},
                                {"attributes",
                                    QJsonObject {{"imageAsset",
                                        QJsonObject {{"templateUrl", "https://img.example/{w}x{h}{c}.{f}"},
                                            {"width", 3840}, {"height", 2160}}}}}}}}})
                    .toJson());
        });
    const QString info = fake.addAppInfo(appID, "READY_FOR_DISTRIBUTION");
    // The subtitle is blank, which must leave no entry for German rather than an empty one.
    fake.setAttributes(fake.addAppInfoLocalization(info, "de-DE"), {{"name", "Beispiel"}, {"subtitle", ""}});
    // Japanese occurs in the app information alone, in neither version, and still has to be among
    // the listing's locales.
    fake.setAttributes(fake.addAppInfoLocalization(info, "ja"), {{"subtitle", "サブ"}});

    const auto listing = run(ASCDownloader::fetch(credentials(), "com.example.app", progress()));

    EXPECT_EQ(listing.appID, appID);
    EXPECT_EQ(listing.version, "2.0");
    EXPECT_TRUE(listing.versionIsOnStore);
    EXPECT_EQ(listing.platforms, (QSet<TargetPlatform> {TargetPlatform::ios, TargetPlatform::macos}));
    EXPECT_EQ(listing.locales,
        (QSet<LocaleCode> {LocaleCode("de-DE"), LocaleCode("en-US"), LocaleCode("fr-FR"), LocaleCode("ja")}));
    EXPECT_EQ(listing.fullDescription.value(LocaleCode("de-DE")), "Deutsch");
    EXPECT_EQ(listing.fullDescription.value(LocaleCode("en-US")), "Mac English"); // iOS text was empty
    EXPECT_EQ(listing.whatsNew.value(LocaleCode("en-US")), "iOS news");
    EXPECT_EQ(listing.fullDescription.value(LocaleCode("fr-FR")), "Français");
    EXPECT_EQ(listing.name.value(LocaleCode("de-DE")), "Beispiel");
    // contains() is needed here, because value() returns an empty string both for a blank entry
    // and for a missing one.
    EXPECT_FALSE(listing.subtitle.contains(LocaleCode("de-DE")));
    EXPECT_EQ(listing.subtitle.value(LocaleCode("ja")), "サブ");
    // The template's {w} and {h} both become 1024, {c} becomes bb and {f} becomes png.
    EXPECT_EQ(listing.iconURL, QUrl("https://icons.example/a/1024x1024bb.png"));

    QStringList files;
    for (const auto &shot : listing.screenshots) {
        EXPECT_EQ(shot.platform, TargetPlatform::ios);
        files << shot.fileName;
    }
    // 02 is missing because its element has no image. The gap shows that numbers are given by
    // position and not by counting the files that were kept.
    EXPECT_EQ(files, (QStringList {"01-imported.png", "03-imported.png", "04-imported.png"}));
    EXPECT_TRUE(listing.screenshots.first().remoteURL.toString().endsWith("/1290x2796bb.png"));
    ASSERT_EQ(listing.previews.size(), 1);
    EXPECT_EQ(listing.previews.first(),
        (ASCDownloader::AssetRef {
            TargetPlatform::ipados, LocaleCode("de-DE"), "01-preview.mov", QUrl("https://video.example/p.mov")}));
    // The English request failed with a 500, which costs its own image only: the German one is
    // kept and the import goes on.
    ASSERT_EQ(listing.creatives.size(), 1);
    // The size in the address is the image's own, 3840 by 2160, taken from the included entry.
    EXPECT_EQ(listing.creatives.first(),
        (ASCDownloader::CreativeRef {
            LocaleCode("de-DE"), CreativePlacement::header, QUrl("https://img.example/3840x2160bb.png")}));
    // Only the iOS localizations ask for creative images.
    EXPECT_EQ(fake.server().requests("GET", "/v1/appStoreVersionLocalizations/[^/]+/placements").size(), 2);
    EXPECT_EQ(lines.first(), "Looking up com.example.app on App Store Connect…");
    EXPECT_TRUE(lines.contains("Reading Mac version localizations…"));
    EXPECT_TRUE(lines.contains("🇩🇪 de-DE · iPhone — reading screenshots…"));
    EXPECT_EQ(lines.last(), "Reading app information…");
}

TEST_F(ASCFetchTest, AppLookupFailuresAndMissingVersions)
{
    // Trouble with the app lookup arrives as a StoreAccessGap, which fetchErrorOf does not look
    // for, so it is caught by hand. ADD_FAILURE is reached only if fetch returns without throwing.
    try {
        run(ASCDownloader::fetch(credentials(), "com.unknown", progress()));
        ADD_FAILURE() << "expected a StoreAccessGap";
    } catch (const StoreAccessGap &gap) {
        EXPECT_EQ(gap.store(), StoreAccessGap::Store::appStore);
        EXPECT_EQ(gap.purpose(), StoreAccessGap::Purpose::importing);
        EXPECT_TRUE(gap.technical().endsWith("com.unknown"));
    }

    // The queued answer serves one request and is then gone, so later lookups in this test reach
    // the fake's own app list again.
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::text(403, "forbidden"));
    try {
        run(ASCDownloader::fetch(credentials(), "com.example.app", progress()));
        ADD_FAILURE() << "expected a StoreAccessGap";
    } catch (const StoreAccessGap &gap) {
        EXPECT_EQ(gap.technical(), "ASC API HTTP 403: forbidden");
    }

    // The app is now found but has no version, which is a state of its own and not a matter of
    // access.
    const QString appID = fake.addApp("com.example.app");
    auto error = fetchErrorOf(ASCDownloader::fetch(credentials(), "com.example.app", progress()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), FetchError::Kind::noVersion);

    // A 403 after the lookup is a plain HTTP error.
    fake.addVersion(appID, "IOS", "READY_FOR_SALE");
    // The lookup and the version list succeed and the first read after them is refused. The status
    // stays readable, and no StoreAccessGap is made of it.
    fake.server().enqueue(
        "GET", "/v1/appStoreVersions/[^/]+/appStoreVersionLocalizations", FakeResponse::text(403, "forbidden"));
    error = fetchErrorOf(ASCDownloader::fetch(credentials(), "com.example.app", progress()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 403);

    // No app information at all still imports.
    const auto listing = run(ASCDownloader::fetch(credentials(), "com.example.app", progress()));
    // The refusal was used up by the call before, so the same import now passes. Without an app
    // info there is neither name nor subtitle, and both maps stay empty.
    EXPECT_TRUE(listing.name.isEmpty());
    EXPECT_TRUE(listing.subtitle.isEmpty());
}

// The mapping needs neither server nor credentials, so this is a plain TEST without the fixture.
TEST(ASCDownloaderTables, PlatformForDisplayType)
{
    // APP_IPHONE_DUO_67 also begins with APP_IPHONE, so the narrower name has to be tried before
    // the general one. Case counts: app_iphone_67 matches nothing. A type that fits no family
    // gives an empty result, which lets fetch() skip it.
    const std::pair<const char *, std::optional<TargetPlatform>> cases[] = {
        {"APP_IPHONE_DUO_67", TargetPlatform::iphoneDuo},
        {"APP_IPAD_PRO_3GEN_129", TargetPlatform::ipados},
        {"APP_IPHONE_67", TargetPlatform::ios},
        {"APP_DESKTOP", TargetPlatform::macos},
        {"APP_WATCH_ULTRA", TargetPlatform::watchos},
        {"APP_APPLE_TV", TargetPlatform::tvos},
        {"APP_APPLE_VISION_PRO", TargetPlatform::visionos},
        {"app_iphone_67", std::nullopt},
        {"IMESSAGE_APP", std::nullopt},
    };
    for (const auto &[type, expected] : cases)
        EXPECT_EQ(ASCDownloader::platformForDisplayType(QString::fromLatin1(type)), expected) << type;
}
