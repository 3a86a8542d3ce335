// The live Google Play listing reader of the store import.
#include "app/play/PlayDownloader.h"

#include "app/play/PlayAddress.h"
#include "app/secrets/StoreAccessGap.h"
#include "tests/play/PlayTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QThread>

using namespace playtest;
using PlayDownloader::FetchError;
using testsupport::FakeResponse;

namespace {

// Fixture for runs of the reader against a fake store that already knows one app. A test first
// fills the fake or queues replies on its server, then waits on start(), and last compares the
// returned listing, the progress in `lines` and the fake's request log.
class PlayDownloaderTest : public PlayTest
{
protected:
    PlayDownloaderTest() { play.addApp(package); }

    // Begins one read with the default test context. The callback appends to `lines`, which is not
    // cleared between calls, so a test that reads twice finds both runs' messages there. It
    // captures `this`, so the task has to end before the fixture does.
    QCoro::Task<PlayDownloader::FetchedListing> start()
    {
        return PlayDownloader::fetch(
            keyFile(), package,
            [this](const QString &line) -> QCoro::Task<void> {
                lines.append(line);
                co_return;
            },
            context());
    }

    // The edit deletion runs after fetch has ended; give it a moment. The fake records the request
    // before it handles it, so wait for the edit to be gone as well.
    bool editDeleted()
    {
        QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            if (!play.server().requests("DELETE", ".*/edits/[^/]+").isEmpty() && play.openEdits(package).isEmpty())
                return true;
            // Lets work queued on this thread run between two checks. Sleeping alone would hold up
            // the very deletion that is being waited for.
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return false;
    }

    const QString package = QStringLiteral("com.example.app");
    QStringList lines;
};

// An app without any listing is an empty result, not an error. The production track is still read
// once, and the edit that served as the snapshot is deleted, not committed.
TEST_F(PlayDownloaderTest, PackageWithoutListings)
{
    const auto listing = wait(start());
    EXPECT_TRUE(listing.locales.isEmpty());
    EXPECT_TRUE(listing.screenshots.isEmpty() && listing.featureGraphics.isEmpty());
    EXPECT_FALSE(listing.iconURL.has_value());
    // The list is compared whole, so it also proves that no image slot was announced: with no
    // language there is nothing to ask images for.
    EXPECT_EQ(
        lines, (QStringList {"Opening a Play Console snapshot…", "Reading store listings…", "Reading release notes…"}));
    EXPECT_EQ(play.server().requests("GET", ".*/tracks/production").size(), 1);
    EXPECT_TRUE(editDeleted());
    EXPECT_TRUE(play.openEdits(package).isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayDownloaderTest, PlayLanguagesMapToProjectLocales)
{
    // The mapping is not one-to-one: "iw-IL" and "iw" both become "he". Regions are not handled
    // uniformly either: "ar" gains one, "fi-FI" loses its own, and "de-DE" passes unchanged.
    const QList<std::pair<QString, QString>> cases {{"iw-IL", "he"}, {"iw", "he"}, {"nb-NO", "no"},
        {"zh-TW", "zh-Hant"}, {"zh-CN", "zh-Hans"}, {"ar", "ar-SA"}, {"es-419", "es-419"}, {"de-DE", "de-DE"},
        {"fi-FI", "fi"}};
    // Inside the loop `play` is the Play language code and hides the fixture's fake of the same
    // name.
    for (const auto &[play, locale] : cases)
        EXPECT_EQ(PlayDownloader::localeForPlayLanguage(play).rawValue, locale) << play.toStdString();
}

TEST_F(PlayDownloaderTest, ReadsTextsImagesAndReleaseNotes)
{
    // The empty video has to count as absent, so the result holds no video entry for en-US. The
    // same goes for the empty title of iw-IL below.
    play.setListing(package, "en-US",
        {{"title", "App"}, {"shortDescription", "Short"}, {"fullDescription", "Full"}, {"video", ""}});
    play.setListing(package, "iw-IL", {{"title", ""}, {"fullDescription", "מלא"}});
    play.setListing(package, "nb-NO", {{"title", "Appen"}});
    play.setImages(package, "en-US", "tenInchScreenshots", {"t1"});
    play.setImages(package, "en-US", "featureGraphic", {"fg"});
    play.setImages(package, "iw-IL", "icon", {"icon"});
    // A second language with an icon is needed to show that the search stops at the first icon
    // found.
    play.setImages(package, "nb-NO", "icon", {"other icon"});
    // Release notes treat empty text differently from titles: the en-US note is empty, yet the
    // result still has a whatsNew entry for en-US.
    const QJsonArray notes {
        QJsonObject {{"language", "iw-IL"}, {"text", "חדש"}}, QJsonObject {{"language", "en-US"}, {"text", ""}}};
    const QJsonObject release {{"releaseNotes", notes}};
    play.setTrack(package, "production", {{"releases", QJsonArray {release}}});
    // The queued reply below matches only this path, which names edit "1", the first one the fake
    // opens in a test. An edit opened earlier would shift the id and leave the reply unused.
    const QString phone
        = PlayAddress::imagePath(package, "1", "en-US", "phoneScreenshots", PlayAddress::Languages::known);
    // Entry "b" has no URL and is skipped without leaving a gap in the numbering: "a" becomes
    // 01-imported.png and "c" becomes 02-imported.png. The size suffix "=w320-h640" is replaced by
    // "=s0", and "c", which has none, gets "=s0" appended.
    play.server().enqueue("GET", phone,
        FakeResponse::json(200,
            R"({"images":[{"id":"a","url":"https://lh.example/a=w320-h640"},{"id":"b"},{"id":"c","url":"https://lh.example/c"}]})"));

    const auto listing = wait(start());
    EXPECT_EQ(listing.locales, (QSet<LocaleCode> {LocaleCode("en-US"), LocaleCode("he"), LocaleCode("no")}));
    EXPECT_EQ(listing.title.value(LocaleCode("en-US")), "App");
    EXPECT_FALSE(listing.title.contains(LocaleCode("he")));
    EXPECT_FALSE(listing.video.contains(LocaleCode("en-US")));
    EXPECT_EQ(listing.fullDescription.value(LocaleCode("he")), "מלא");
    EXPECT_EQ(listing.whatsNew.value(LocaleCode("he")), "חדש");
    EXPECT_TRUE(listing.whatsNew.contains(LocaleCode("en-US")));

    // Two usable phone images plus the one ten-inch image, which comes last and is filed under the
    // tablet platform.
    ASSERT_EQ(listing.screenshots.size(), 3);
    EXPECT_EQ(listing.screenshots.at(0),
        (PlayDownloader::AssetRef {
            TargetPlatform::android, LocaleCode("en-US"), "01-imported.png", QUrl("https://lh.example/a=s0")}));
    EXPECT_EQ(listing.screenshots.at(1).fileName, "02-imported.png");
    EXPECT_EQ(listing.screenshots.at(1).remoteURL, QUrl("https://lh.example/c=s0"));
    EXPECT_EQ(listing.screenshots.at(2).platform, TargetPlatform::androidTablet);
    ASSERT_EQ(listing.featureGraphics.size(), 1);
    EXPECT_EQ(listing.featureGraphics.first().locale, LocaleCode("en-US"));
    ASSERT_TRUE(listing.iconURL.has_value());
    EXPECT_TRUE(listing.iconURL->toString().endsWith("=s0"));
    // The icon came from the second language; the third was not asked for one.
    EXPECT_EQ(play.server().requests("GET", ".*/icon").size(), 2);

    // Index 2 is the first line about an image slot, after the two fixed lines for the snapshot
    // and the listings.
    EXPECT_EQ(lines.at(2), LocaleCode::flag(LocaleCode("en-US")) + " en-US — reading phoneScreenshots…");
    EXPECT_EQ(lines.last(), "Reading release notes…");
    EXPECT_TRUE(editDeleted());
}

// A 404 for an image slot means the slot is empty and the read goes on, while a 500 ends the whole
// fetch with an error.
TEST_F(PlayDownloaderTest, ImageReadFailures)
{
    play.setListing(package, "en-US", {{"title", "App"}});
    play.server().enqueue("GET", ".*/en-US/phoneScreenshots", FakeResponse::json(404, "{}"));
    EXPECT_TRUE(wait(start()).screenshots.isEmpty());

    // At 400 characters the body is longer than the 300 that the user message quotes, so the test
    // can tell the shortened message from text(), which keeps the whole body.
    const QString body(400, QLatin1Char('e'));
    play.server().enqueue("GET", ".*/en-US/tenInchScreenshots", FakeResponse::text(500, body.toUtf8()));
    // The first run also asked for the ten-inch slot, so its requests must go before the count at
    // the end can stand for the second run alone.
    play.server().clearRequests();
    const auto error = caught<FetchError>(start());
    EXPECT_EQ(error.status(), 500);
    EXPECT_EQ(error.userMessage(), "Play API HTTP 500: " + body.left(300));
    EXPECT_EQ(error.text(), body);
    EXPECT_TRUE(editDeleted());
    // The reader never repeats a request.
    EXPECT_EQ(play.server().requests("GET", ".*/tenInchScreenshots").size(), 1);
}

TEST_F(PlayDownloaderTest, RefusalsBecomeImportAccessGaps)
{
    // The refusal comes after the edit was opened, so the run has something to clean up although
    // it fails.
    play.server().enqueue(
        "GET", ".*/edits/[^/]+/listings", FakeResponse::json(403, R"({"error":{"message":"denied"}})"));
    const auto listingsGap = caught<StoreAccessGap>(start());
    EXPECT_EQ(listingsGap.purpose(), StoreAccessGap::Purpose::importing);
    EXPECT_EQ(listingsGap.identifier(), package);
    EXPECT_EQ(listingsGap.account(), "publisher@brevano-test.iam.gserviceaccount.com");
    EXPECT_TRUE(editDeleted());

    // When opening the edit is itself refused there is no id to delete, so no DELETE may follow.
    // Here 404 counts as lacking access too, unlike the 404 of an image slot.
    for (const int status : {403, 404}) {
        play.server().clearRequests();
        play.server().enqueue("POST", ".*/edits", FakeResponse::json(status, "{}"));
        caught<StoreAccessGap>(start());
        QCoreApplication::processEvents();
        EXPECT_TRUE(play.server().requests("DELETE", ".*").isEmpty());
    }
    // Other statuses stay plain HTTP errors that carry their number, and a 200 reply without an id
    // is reported as a wrong response shape.
    play.server().enqueue("POST", ".*/edits", FakeResponse::json(402, "{}"));
    EXPECT_EQ(caught<FetchError>(start()).status(), 402);
    play.server().enqueue("POST", ".*/edits", FakeResponse::json(200, "{}"));
    EXPECT_EQ(caught<FetchError>(start()).userMessage(), "Play API response shape: createEdit: missing 'id'");
    caught<PlayRequestError>(PlayDownloader::fetch(keyFile(), "not a package", {}, context()));
}

// Release notes are optional to the import: the same status 500 that ends the fetch for an image
// slot only leaves whatsNew empty here.
TEST_F(PlayDownloaderTest, FailedReleaseNotesAreDropped)
{
    play.setListing(package, "en-US", {{"title", "App"}});
    play.server().enqueue("GET", ".*/tracks/production", FakeResponse::json(500, "{}"));
    const auto listing = wait(start());
    EXPECT_TRUE(listing.whatsNew.isEmpty());
    EXPECT_EQ(listing.title.value(LocaleCode("en-US")), "App");
}

} // namespace
