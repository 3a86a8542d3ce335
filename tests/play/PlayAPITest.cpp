// The Android Publisher client: repeats, refusals, addresses and the edit operations.
#include "app/play/PlayAPI.h"

#include "app/core/NetworkError.h"
#include "app/core/UserDefaults.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayJSON.h"
#include "app/play/PlayUploader.h"
#include "tests/play/PlayTestSupport.h"
#include "tests/support/ManualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTimer>

using namespace playtest;
using PlayUploader::UploadError;
using testsupport::FakeResponse;

namespace {

// Common ground for the client tests. A queued answer is used up by the next request with the same
// method and a matching path; once the queue is empty, the fake store answers from its own state.
// Waits go to a clock that records them, so the tests can check the length of each pause.
class PlayAPITest : public PlayTest
{
protected:
    // package is initialised at its declaration and therefore already set when this body runs.
    // Without the registration, createEdit() would be answered with a 404.
    PlayAPITest() { play.addApp(package); }

    // context() is called anew for each client, so a clock replaced in the middle of a test
    // reaches the next one. In client()->send(...) the temporary client lives until the end of the
    // whole statement, and so through the waiting done by caught().
    std::unique_ptr<PlayAPI> client() { return std::make_unique<PlayAPI>(play.accessToken(), email, context()); }
    QUrl address(const QString &path) const { return PlayAddress::join(PlayAddress::publisherBase(), path); }
    // Edit 7 is never opened. The path only has to match a queued answer, which spares the send()
    // tests a createEdit() call.
    QString trackPath() const { return PlayAddress::editPath(package, "7") + "/tracks/production"; }
    // Returns the waits recorded by the current clock, oldest first, in milliseconds. Replacing
    // the clock starts the list afresh.
    std::vector<qint64> sleptMs() const
    {
        std::vector<qint64> out;
        for (const auto &sleep : clock->sleeps())
            out.push_back(sleep.count());
        return out;
    }

    const QString package = QStringLiteral("com.example.app");
    const QString email = QStringLiteral("publisher@brevano-test.iam.gserviceaccount.com");
};

TEST_F(PlayAPITest, BusyAnswersAreRepeatedWithDoublingWaits)
{
    // Four failures and one success use up exactly the five attempts a request gets.
    for (int i = 0; i < 4; ++i)
        play.server().enqueue("GET", trackPath(), FakeResponse::json(503, "{}"));
    play.server().enqueue("GET", trackPath(), FakeResponse::json(200, R"({"track":"production"})"));
    const auto api = client();
    const HttpResponse answer = wait(api->send("GET", address(trackPath())));
    EXPECT_EQ(answer.body, R"({"track":"production"})");
    // Five attempts have four gaps, of 1, 2, 4 and 8 s. The numbers are round because the
    // fixture's context adds no jitter.
    EXPECT_EQ(sleptMs(), (std::vector<qint64> {1000, 2000, 4000, 8000}));
    EXPECT_EQ(play.server().requests("GET", trackPath()).size(), 5);
    // The token must go out with the repeats too, not just with the first request.
    for (const auto &request : play.server().requests())
        EXPECT_EQ(request.header("Authorization"), "Bearer " + play.accessToken().toUtf8());
}

TEST_F(PlayAPITest, RepeatsRunOutAfterFiveAttempts)
{
    for (int i = 0; i < 5; ++i)
        play.server().enqueue("GET", trackPath(), FakeResponse::json(503, "{}"));
    const auto busy = caught<UploadError>(client()->send("GET", address(trackPath())));
    EXPECT_EQ(busy.status(), 503);
    EXPECT_EQ(busy.userMessage(),
        "Google Play is busy right now and didn't accept the upload after several tries. Wait a few minutes and "
        "publish again.");

    // A 408 is repeated just as a 503 is, but when the attempts run out it gets the general
    // message with status and body instead of the one about Google Play being busy.
    for (int i = 0; i < 5; ++i)
        play.server().enqueue("GET", trackPath(), FakeResponse::text(408, "slow"));
    const auto slow = caught<UploadError>(client()->send("GET", address(trackPath())));
    EXPECT_EQ(slow.userMessage(), "Play API HTTP 408: slow");
    // The log is not cleared between the two rounds: 5 + 5 requests.
    EXPECT_EQ(play.server().requests().size(), 10);
}

TEST_F(PlayAPITest, RetryAfterDecidesTheWait)
{
    struct Case
    {
        QByteArray header;
        qint64 expectedMs;
    };
    // Jitter is 0.25 s in this test.
    for (const Case &c : QList<Case> {
             {"2.5", 2750}, {"120", 30250}, {"Wed, 21 Oct 2026 07:28:00 GMT", 1250}, {"-3", 1250}, {"nan", 1250}}) {
        // 2.5 s plus jitter gives 2750 ms. 120 is first cut to 30 s and then gets the jitter,
        // hence 30250. A date, a negative number and nan do not count as seconds, so the ordinary
        // first wait applies: 1 s + 0.25 s = 1250 ms.
        play.server().enqueue("GET", trackPath(), FakeResponse::json(429, "{}").withHeader("Retry-After", c.header));
        play.server().enqueue("GET", trackPath(), FakeResponse::json(200, "{}"));
        PlayContext jittered = context();
        // Has to be set before the client is built, because the constructor takes the context.
        jittered.jitter = [] { return 0.25; };
        // All rounds share one clock whose list keeps growing, so the new wait is recognised by
        // the count going up by one.
        const auto before = clock->sleeps().size();
        PlayAPI api(play.accessToken(), email, jittered);
        wait(api.send("GET", address(trackPath())));
        // Without this check, back() could return the wait of the previous round, or be undefined
        // on an empty list.
        ASSERT_EQ(clock->sleeps().size(), before + 1);
        EXPECT_EQ(clock->sleeps().back().count(), c.expectedMs) << c.header.toStdString();
    }
}

TEST_F(PlayAPITest, RefusalsBecomeAccessGapsOrHttpErrors)
{
    play.server().enqueue("GET", trackPath(), FakeResponse::json(401, R"({"error":{"message":"no"}})"));
    // A 401 is an access gap whatever its message says; the "no" here gives no hint of a missing
    // permission.
    const auto gap = caught<StoreAccessGap>(client()->send("GET", address(trackPath())));
    EXPECT_EQ(gap.store(), StoreAccessGap::Store::playStore);
    EXPECT_EQ(gap.purpose(), StoreAccessGap::Purpose::publishing);
    // The package name is not an argument of send() or of the client's constructor; among what
    // they are given, the address plainly contains it.
    EXPECT_EQ(gap.identifier(), package);
    EXPECT_EQ(gap.account(), email);
    EXPECT_EQ(gap.technical(), R"(Play API HTTP 401: {"error":{"message":"no"}})");

    // For a 403 the message decides. The odd capitals show that the permission text is recognised
    // regardless of case.
    play.server().enqueue(
        "GET", trackPath(), FakeResponse::json(403, R"({"error":{"message":"The CALLER does not have Permission"}})"));
    caught<StoreAccessGap>(client()->send("GET", address(trackPath())));

    // The same status with another message stays an UploadError, from which Google's own words can
    // be read.
    play.server().enqueue("GET", trackPath(), FakeResponse::json(403, R"({"error":{"message":"Quota exceeded"}})"));
    const auto refused = caught<UploadError>(client()->send("GET", address(trackPath())));
    EXPECT_EQ(refused.status(), 403);
    EXPECT_EQ(
        refused.googleMessage(), std::make_pair(QStringLiteral("The Play Store"), QStringLiteral("Quota exceeded")));
    // None of these is repeated.
    EXPECT_EQ(play.server().requests().size(), 3);
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(PlayAPITest, GoogleMessageOnlyForClientRefusals)
{
    const QString body = R"({"error":{"message":"Bad language"}})";
    EXPECT_EQ(UploadError::httpError(400, body).googleMessage(),
        std::make_pair(QStringLiteral("The Play Store"), QStringLiteral("Bad language")));
    // The body is as readable as before, but the status counts too: neither a 429 nor a 500 offers
    // Google's text.
    EXPECT_EQ(UploadError::httpError(429, body).googleMessage(), std::nullopt);
    EXPECT_EQ(UploadError::httpError(500, body).googleMessage(), std::nullopt);
    // A client refusal whose body is not JSON has no message to extract.
    EXPECT_EQ(UploadError::httpError(400, "plain").googleMessage(), std::nullopt);
    EXPECT_EQ(UploadError::bodyShape(body).googleMessage(), std::nullopt);
    // Only the first 300 of the 400 characters are shown, so a long error page does not fill the
    // message.
    EXPECT_EQ(UploadError::httpError(404, QString(400, 'x')).userMessage(), "Play API HTTP 404: " + QString(300, 'x'));
}

// A POST that Google may have carried out is not sent again: a second edit or commit would
// duplicate work or report a committed edit as failed.
TEST_F(PlayAPITest, PostsAreRepeatedOnlyWhenGoogleNeverTookThemIn)
{
    const auto api = client();
    const QString edits = PlayAddress::applicationPath(package) + "/edits";
    // The same 503 that a GET repeats is final for this POST, since the edit may exist already.
    play.server().enqueue("POST", edits, FakeResponse::json(503, "{}"));
    EXPECT_EQ(caught<UploadError>(api->createEdit(package)).status(), 503);
    EXPECT_EQ(play.server().requests("POST", edits).size(), 1);

    // A 429 means the request was turned away, so sending it again cannot open a second edit. Only
    // one answer is queued; the repeat reaches the fake store itself, which opens the edit.
    play.server().enqueue("POST", edits, FakeResponse::json(429, "{}"));
    const QString edit = wait(api->createEdit(package));
    EXPECT_FALSE(edit.isEmpty());
    // One request from the 503 round and two from this one.
    EXPECT_EQ(play.server().requests("POST", edits).size(), 3);

    const QString commit = PlayAddress::editPath(package, edit) + ":commit";
    // A dropped connection does not tell whether the commit went through, so it surfaces as a
    // NetworkError after a single request.
    play.server().enqueue("POST", commit, FakeResponse::dropped());
    caught<NetworkError>(api->commit(package, edit));
    EXPECT_EQ(play.server().requests("POST", commit).size(), 1);
}

TEST_F(PlayAPITest, DroppedConnectionsRepeatReadsButRefusedConnectionsRepeatEverything)
{
    // Reading changes nothing at the store, so a GET can be sent again even when its answer was
    // lost.
    play.server().enqueue("GET", trackPath(), FakeResponse::dropped());
    play.server().enqueue("GET", trackPath(), FakeResponse::json(200, "{}"));
    const auto api = client();
    wait(api->send("GET", address(trackPath())));
    EXPECT_EQ(play.server().requests("GET", trackPath()).size(), 2);

    // Listening and closing again yields a port number on which nothing accepts connections, so
    // the connection attempt itself is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The base address is looked up under this key, so the new value redirects the client built
    // below.
    UserDefaults::standard().setValue(PlayAddress::publisherBaseKey(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    // The repeated GET has already left a wait in the old clock; a new one keeps the comparison
    // with exactly four waits valid.
    clock = std::make_shared<InstantClock>();
    // createEdit() is a POST and is repeated all the same: with the connection refused, Google
    // cannot have received anything.
    const auto refused = caught<NetworkError>(client()->createEdit(package));
    EXPECT_EQ(refused.kind(), NetworkError::Kind::offline);
    EXPECT_EQ(sleptMs(), (std::vector<qint64> {1000, 2000, 4000, 8000}));
}

TEST_F(PlayAPITest, CreateEditRefusals)
{
    const auto api = client();
    // A 404 when opening an edit is reported as an access gap that carries the name asked for.
    const auto missing = caught<StoreAccessGap>(api->createEdit("com.example.unknown"));
    EXPECT_EQ(missing.identifier(), "com.example.unknown");
    EXPECT_TRUE(missing.technical().startsWith("Play API HTTP 404: "));

    // A 200 is not enough: without an id, no later path for this edit could be built.
    play.server().enqueue(
        "POST", PlayAddress::applicationPath(package) + "/edits", FakeResponse::json(200, R"({"name":"x"})"));
    EXPECT_EQ(caught<UploadError>(api->createEdit(package)).userMessage(),
        "Play API response shape: createEdit: missing 'id'");
}

TEST_F(PlayAPITest, ListingUpdateSendsOnlyFilledTextsAndCreatesMissingListings)
{
    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    // The empty title counts as not filled in and is left out. The empty video is different: an
    // optional holding an empty string is set, which nullopt is not.
    PlayUploader::ListingItem item {LocaleCode("en"), "", "Short", "Full", QString()};
    wait(api->updateListing(package, edit, "en-US", item));

    const QString listing = PlayAddress::editPath(package, edit) + "/listings/en-US";
    // PATCH is tried first. The listing does not exist yet in this edit, so a PUT follows to
    // create it.
    const auto patch = play.server().requests("PATCH", listing);
    ASSERT_EQ(patch.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(patch.first().body).object(),
        (QJsonObject {
            {"language", "en-US"}, {"shortDescription", "Short"}, {"fullDescription", "Full"}, {"video", ""}}));
    const auto put = play.server().requests("PUT", listing);
    ASSERT_EQ(put.size(), 1);
    // The PUT leaves out the empty video that the PATCH sent, as a new listing has none to clear.
    EXPECT_EQ(QJsonDocument::fromJson(put.first().body).object(),
        (QJsonObject {{"language", "en-US"}, {"shortDescription", "Short"}, {"fullDescription", "Full"}}));

    // An absent video is left alone; a present listing is patched only.
    play.server().clearRequests();
    // Clearing the log did not remove the listing created above, so this time the PATCH finds it
    // and no PUT follows.
    wait(api->updateListing(
        package, edit, "en-US", PlayUploader::ListingItem {LocaleCode("en"), "Title", "", "", std::nullopt}));
    EXPECT_EQ(requestLines(play.server()), QStringList {"PATCH " + listing});
    EXPECT_EQ(QJsonDocument::fromJson(play.server().requests().first().body).object(),
        (QJsonObject {{"language", "en-US"}, {"title", "Title"}}));
}

TEST_F(PlayAPITest, UploadReturnsGooglesHashElseTheFilesHash)
{
    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    const QUrl file = imageFile("shot.png", "PNGDATA");
    const auto uploaded = wait(api->uploadImage(package, edit, "en-US", "phoneScreenshots", file));
    EXPECT_TRUE(uploaded.id.has_value());
    EXPECT_EQ(uploaded.sha256, testsupport::FakeGooglePlay::sha256Hex("PNGDATA"));
    const auto upload = play.server().requests("POST", "/upload.*");
    ASSERT_EQ(upload.size(), 1);
    EXPECT_EQ(upload.first().header("Content-Type"), "image/png");
    EXPECT_EQ(upload.first().query.queryItemValue("uploadType"), "media");
    EXPECT_EQ(upload.first().body, "PNGDATA");

    // "abc" is not the hash of the file, so getting it back shows that Google's value takes
    // precedence.
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(200, R"({"image":{"id":"g1","sha256":"abc"}})"));
    EXPECT_EQ(wait(api->uploadImage(package, edit, "en-US", "phoneScreenshots", file)).sha256, "abc");
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(200, R"({"done":true})"));
    // The answer has no image object, so the id stays empty and the hash is worked out from the
    // file's own bytes.
    const auto bare = wait(api->uploadImage(package, edit, "en-US", "phoneScreenshots", file));
    EXPECT_EQ(bare.id, std::nullopt);
    EXPECT_EQ(bare.sha256, testsupport::FakeGooglePlay::sha256Hex("PNGDATA"));

    // An unreadable file is an UploadError that gives the file name without its folder. Only the
    // start is compared, since the reason after it is not fixed here.
    const auto unreadable = caught<UploadError>(api->uploadImage(
        package, edit, "en-US", "phoneScreenshots", QUrl::fromLocalFile(files.filePath("missing.png"))));
    EXPECT_TRUE(unreadable.userMessage().startsWith("Play API response shape: read missing.png: "));
}

// After an upload whose answer was lost, the images are compared by hash before anything is sent
// again, so a screenshot Google already stored is not added twice.
TEST_F(PlayAPITest, AmbiguousUploadFailureLooksBeforeSendingAgain)
{
    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    const QString images
        = PlayAddress::imagePath(package, edit, "en-US", "phoneScreenshots", PlayAddress::Languages::known);

    // The store keeps the image but answers 503, so the client cannot tell success from failure.
    play.loseNextUploadAnswer(FakeResponse::json(503, "{}"));
    const auto stored = wait(api->uploadImageData(package, edit, "en-US", "phoneScreenshots", "ONE"));
    EXPECT_EQ(play.server().requests("POST", "/upload.*").size(), 1);
    // One POST and one GET: the client listed the images, recognised ONE by its hash and took over
    // that entry with its id instead of sending again.
    EXPECT_EQ(play.server().requests("GET", images).size(), 1);
    EXPECT_EQ(stored.sha256, testsupport::FakeGooglePlay::sha256Hex("ONE"));
    ASSERT_TRUE(stored.id.has_value());

    // This time the queued drop replaces the store's own handling and nothing is kept. The list
    // has no matching hash, so the image is sent again, which makes 1 + 2 = 3 uploads.
    play.server().enqueue("POST", "/upload.*", FakeResponse::dropped());
    wait(api->uploadImageData(package, edit, "en-US", "phoneScreenshots", "TWO"));
    EXPECT_EQ(play.server().requests("POST", "/upload.*").size(), 3);

    wait(api->commit(package, edit));
    // ONE and TWO are there once each; a blind repeat of the first upload would have left three.
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").size(), 2);

    // A plain refusal is final.
    const QString next = wait(api->createEdit(package));
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(400, R"({"error":{"message":"bad image"}})"));
    EXPECT_EQ(caught<UploadError>(api->uploadImageData(package, next, "en-US", "phoneScreenshots", "X")).status(), 400);
}

TEST_F(PlayAPITest, ListImagesReadsIdsHashesAndThumbnails)
{
    const QStringList ids = play.setImages(package, "de-DE", "phoneScreenshots", {"a", "b"});
    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    const auto shots = wait(api->listImages(package, edit, "de-DE", "phoneScreenshots"));
    ASSERT_EQ(shots.size(), 2);
    EXPECT_EQ(shots.at(0).id, ids.at(0));
    EXPECT_EQ(shots.at(0).checksum, testsupport::FakeGooglePlay::sha256Hex("a"));
    EXPECT_EQ(shots.at(0).preview, QUrl("https://play-lh.example.com/" + ids.at(0) + "=s1152"));
    EXPECT_TRUE(wait(api->listImages(package, edit, "fr-FR", "phoneScreenshots")).isEmpty());

    const QString path = PlayAddress::imagePath(package, edit, "de-DE", "icon", PlayAddress::Languages::known);
    // The first entry has no id and is skipped. The second is kept although it has no hash and its
    // address has no scheme; those two parts just stay empty.
    play.server().enqueue(
        "GET", path, FakeResponse::json(200, R"({"images":[{"url":"u"},{"id":"k","url":"no scheme"}]})"));
    const auto odd = wait(api->listImages(package, edit, "de-DE", "icon"));
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd.first().checksum, std::nullopt);
    EXPECT_EQ(odd.first().preview, std::nullopt);
    // A 404 for the image list means that there are no images, not that the call failed.
    play.server().enqueue("GET", path, FakeResponse::json(404, "{}"));
    EXPECT_TRUE(wait(api->listImages(package, edit, "de-DE", "icon")).isEmpty());
}

TEST_F(PlayAPITest, LatestVersionCodeLooksAtBundlesThenApks)
{
    const auto api = client();
    // The highest code stands in the middle, so taking the first or the last entry would fail.
    play.setApks(package, {3, 9, 4});
    QString edit = wait(api->createEdit(package));
    EXPECT_EQ(wait(api->latestVersionCode(package, edit)), 9);

    play.setBundles(package, {41, 57});
    // A new edit is opened after the bundles are set, so the result does not depend on whether an
    // open edit sees later changes.
    edit = wait(api->createEdit(package));
    EXPECT_EQ(wait(api->latestVersionCode(package, edit)), 57);

    // With both lists missing, the answer is no version code rather than an error.
    play.server().enqueue("GET", PlayAddress::editPath(package, edit) + "/bundles", FakeResponse::json(404, "{}"));
    play.server().enqueue("GET", PlayAddress::editPath(package, edit) + "/apks", FakeResponse::json(404, "{}"));
    EXPECT_EQ(wait(api->latestVersionCode(package, edit)), std::nullopt);
}

TEST_F(PlayAPITest, TrackMustBeAnObject)
{
    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    // An empty array is valid JSON, so it passes the parser and fails only at the check for an
    // object.
    play.server().enqueue(
        "GET", PlayAddress::editPath(package, edit) + "/tracks/production", FakeResponse::json(200, "[]"));
    // text() gives the bare reason, without the "Play API response shape: " that userMessage()
    // puts in front.
    EXPECT_EQ(
        caught<UploadError>(api->getTrack(package, edit, "production")).text(), "getTrack: response is not an object");
    // A page that is not JSON fails earlier, in the parser, and so with another error type despite
    // the status 200.
    play.server().enqueue(
        "GET", PlayAddress::editPath(package, edit) + "/tracks/production", FakeResponse::text(200, "<html>"));
    caught<PlayJSONError>(api->getTrack(package, edit, "production"));
}

// Outside pieces never change the address a request goes to.
TEST_F(PlayAPITest, AddressPiecesAreCheckedAndEncoded)
{
    // In turn: a path step, a name with a single part, a part that starts with a digit, a query,
    // and an empty name.
    for (const QString &bad : {QString("com.example/../other"), QString("example"), QString("com.1example.app"),
             QString("com.example.app?x=1"), QString()}) {
        EXPECT_FALSE(PlayAddress::isPackageName(bad)) << bad.toStdString();
        caught<PlayRequestError>(client()->createEdit(bad));
    }
    EXPECT_TRUE(PlayAddress::isPackageName(u"com.Example_1.app"));
    // The names are checked before anything is sent: five refusals and not one request.
    EXPECT_TRUE(play.server().requests().isEmpty());

    const auto api = client();
    const QString edit = wait(api->createEdit(package));
    caught<PlayRequestError>(api->listImages(package, edit, "../x", "phoneScreenshots"));
    // Looking like a language tag is not enough here; the language must also be a known one.
    caught<PlayRequestError>(api->listImages(package, edit, "xx-YY", "phoneScreenshots"));
    caught<PlayRequestError>(api->listImages(package, edit, "en-US", "phoneScreenshots/1"));
    // An edit id is not refused but percent-encoded, so its slash, question mark and hash sign
    // stay inside one path segment.
    EXPECT_EQ(PlayAddress::editPath(package, "a/b?c#d"),
        "/androidpublisher/v3/applications/com.example.app/edits/a%2Fb%3Fc%23d");
    EXPECT_TRUE(PlayAddress::isKnownLanguage(u"iw-IL"));
    // The region may be three digits instead of two letters, as in es-419.
    EXPECT_TRUE(PlayAddress::isKnownLanguage(u"es-419"));
    EXPECT_TRUE(PlayAddress::isLanguageTag(u"es-419"));
    EXPECT_FALSE(PlayAddress::isLanguageTag(u"en US"));
}

TEST_F(PlayAPITest, ReleaseNotesListIsSortedByLanguage)
{
    // The languages are given as fr-FR, de-DE and must come out as de-DE, fr-FR.
    const QJsonArray list = PlayUploader::releaseNotesList({{"fr-FR", "Bonjour"}, {"de-DE", "Hallo"}});
    EXPECT_EQ(list,
        (QJsonArray {QJsonObject {{"language", "de-DE"}, {"text", "Hallo"}},
            QJsonObject {{"language", "fr-FR"}, {"text", "Bonjour"}}}));
}

TEST_F(PlayAPITest, BackoffIsCappedAndRetryAfterMustBeAPlainNumber)
{
    EXPECT_EQ(PlayAPI::backoff(1, std::nullopt, 0).count(), 1000);
    // The fourth wait is 1 s doubled three times, 8 s, plus 0.5 s of jitter.
    EXPECT_EQ(PlayAPI::backoff(4, std::nullopt, 0.5).count(), 8500);
    // Doubling would reach 256 s by the ninth attempt; the limit of 30 s applies instead.
    EXPECT_EQ(PlayAPI::backoff(9, std::nullopt, 0).count(), 30000);
    // A Retry-After of 0 is a real value and means no wait; it is not taken for a missing header,
    // which would give 1000.
    EXPECT_EQ(PlayAPI::backoff(1, 0.0, 0).count(), 0);
    EXPECT_EQ(PlayAPI::retryAfterSeconds(QByteArray("0.5")), 0.5);
    // The exponent form is refused, although a general number parser would read it as 1000.
    EXPECT_EQ(PlayAPI::retryAfterSeconds(QByteArray("1e3")), std::nullopt);
    EXPECT_EQ(PlayAPI::retryAfterSeconds(std::nullopt), std::nullopt);
}

TEST_F(PlayAPITest, CancellationEndsAWaitAtOnce)
{
    // Nothing in this test moves the manual clock on, so only the cancellation can end the retry
    // wait.
    auto manual = std::make_shared<testsupport::ManualClock>();
    PlayContext cancellable = context();
    cancellable.clock = manual;
    cancellable.cancel = CancelToken::make();
    play.server().enqueue("GET", trackPath(), FakeResponse::json(503, "{}"));
    PlayAPI api(play.accessToken(), email, cancellable);
    // Cancel once the first answer has arrived and the retry wait has begun, however slow the machine.
    QTimer poll;
    // The timer can fire only because caught() runs the event loop while it waits. It captures by
    // reference, which holds because poll is destroyed before the objects it uses.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!play.server().requests().isEmpty())
            cancellable.cancel->cancel();
    });
    poll.start(10);
    caught<Cancelled>(api.send("GET", address(trackPath())));
    // Still a single request: the cancelled wait was not followed by another attempt.
    EXPECT_EQ(play.server().requests().size(), 1);
}

} // namespace
