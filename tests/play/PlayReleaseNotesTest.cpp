// Release notes on a track and the read of live screenshots for the changed-screens review.
#include "app/play/PlayAddress.h"
#include "app/play/PlayUploader.h"
#include "tests/play/PlayTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

using namespace playtest;
using PlayUploader::ReleaseNote;
using testsupport::FakeResponse;

namespace {

// Keeps the order given. QJsonArray compares element by element, so an expected value built with
// this also fixes the order of the languages.
QJsonArray notesJson(std::initializer_list<std::pair<const char *, const char *>> notes)
{
    QJsonArray out;
    for (const auto &[language, text] : notes)
        out.append(QJsonObject {{"language", language}, {"text", text}});
    return out;
}

// Fixture for writing notes to the production track of one registered app. write() is for runs
// expected to return an outcome; start() is used directly where a test expects an exception or
// needs its own context.
class PlayReleaseNotesTest : public PlayTest
{
protected:
    PlayReleaseNotesTest() { play.addApp(package); }

    // Each progress report is stored as the project locale, a space and the message. The entries
    // pile up over several runs in one test until it clears them.
    QCoro::Task<PlayUploader::ReleaseNotesOutcome> start(QList<ReleaseNote> notes, bool draft, PlayContext runContext)
    {
        return PlayUploader::uploadReleaseNotes(
            {keyFile()}, package, "production", notes, draft,
            [this](const LocaleCode &locale, const QString &message) -> QCoro::Task<void> {
                progress.append(locale.rawValue + " " + message);
                co_return;
            },
            runContext);
    }
    PlayUploader::ReleaseNotesOutcome write(QList<ReleaseNote> notes, bool draft = false)
    {
        return wait(start(notes, draft, context()));
    }
    // Parses the body of the latest PUT to the track. Without one it returns an empty object, so
    // the size or array comparisons in the tests fail cleanly instead of reading past an empty
    // list.
    QJsonObject sentTrack()
    {
        const auto puts = play.server().requests("PUT", ".*/tracks/production");
        return puts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(puts.last().body).object();
    }

    const QString package = QStringLiteral("com.example.app");
    QStringList progress;
};

// Notes of nothing but white space count as blank, like empty ones. The log is checked unfiltered,
// so not even a token request or a new edit is allowed.
TEST_F(PlayReleaseNotesTest, BlankNotesSendNothing)
{
    const auto outcome = write({{LocaleCode("en"), "  \n "}, {LocaleCode("de-DE"), ""}});
    EXPECT_EQ(outcome.updated, 0);
    EXPECT_FALSE(outcome.trackError.has_value());
    EXPECT_TRUE(play.server().requests().isEmpty());
}

TEST_F(PlayReleaseNotesTest, MergesIntoTheFirstReleaseAndCommits)
{
    // The second release has an en-US note of its own, which shows that the merge leaves it alone:
    // the whole object must come back unchanged.
    const QJsonObject second {
        {"status", "completed"}, {"versionCodes", QJsonArray {"40"}}, {"releaseNotes", notesJson({{"en-US", "old"}})}};
    play.setTrack(package, "production",
        {{"track", "production"},
            {"releases",
                QJsonArray {
                    QJsonObject {{"status", "inProgress"}, {"userFraction", 0.1}, {"versionCodes", QJsonArray {"41"}},
                        {"releaseNotes", notesJson({{"fr-FR", "Ancien"}, {"de-DE", "Alt"}})}},
                    second}}});
    // "en" and "en-US" both stand for Play's en-US, so two of the three notes compete for one
    // language.
    const auto outcome
        = write({{LocaleCode("en"), " First "}, {LocaleCode("fr-FR"), "Nouveau"}, {LocaleCode("en-US"), "Second"}});

    // Counts the notes handed in, not the languages written: three notes end up in only two
    // languages, en-US and fr-FR. Progress likewise has three entries.
    EXPECT_EQ(outcome.updated, 3);
    EXPECT_FALSE(outcome.draftCreated);
    EXPECT_FALSE(outcome.trackError.has_value());
    const QJsonArray releases = sentTrack().value("releases").toArray();
    ASSERT_EQ(releases.size(), 2);
    const QJsonObject first = releases.at(0).toObject();
    // The later en-US note wins, fr-FR is overwritten, and de-DE survives because no new note
    // names it. The result is ordered by language code, not by the old order, which had fr-FR
    // first.
    EXPECT_EQ(first.value("releaseNotes").toArray(),
        notesJson({{"de-DE", "Alt"}, {"en-US", "Second"}, {"fr-FR", "Nouveau"}}));
    // A staged rollout must keep its fraction: changing notes may not alter how far the release
    // has been rolled out.
    EXPECT_EQ(first.value("userFraction").toDouble(), 0.1);
    EXPECT_EQ(releases.at(1).toObject(), second);
    EXPECT_EQ(progress.first(), "en 🤖 " + LocaleCode::flag(LocaleCode("en")) + " en-US — release notes");
    EXPECT_EQ(progress.size(), 3);
    EXPECT_EQ(play.commitCount(package), 1);
}

TEST_F(PlayReleaseNotesTest, DraftReleaseForTheNewestBuild)
{
    // Of builds 41 and 57 the higher is chosen for the draft. The track has no release here, so
    // with `draft` off the run would end in an error instead.
    play.setBundles(package, {41, 57});
    const auto outcome = write({{LocaleCode("de-DE"), "Neu"}}, true);
    EXPECT_TRUE(outcome.draftCreated);
    EXPECT_EQ(outcome.updated, 1);
    // The array is compared whole: the draft holds the status, one version code and the notes, and
    // nothing else. The code travels as the string "57" although the fake was given a number.
    EXPECT_EQ(sentTrack().value("releases").toArray(),
        (QJsonArray {QJsonObject {{"status", "draft"}, {"versionCodes", QJsonArray {"57"}},
            {"releaseNotes", notesJson({{"de-DE", "Neu"}})}}}));
    EXPECT_EQ(
        progress, QStringList {"de-DE 🤖 " + LocaleCode::flag(LocaleCode("de-DE")) + " de-DE — draft release notes"});
    EXPECT_EQ(play.commitCount(package), 1);
}

TEST_F(PlayReleaseNotesTest, NoReleaseAndNoBuildWriteNothing)
{
    play.setTrack(package, "production", {{"track", "production"}, {"releases", QJsonArray {}}});
    // With `draft` off, an empty track cannot take notes even if a build exists, so the message
    // points to the option that would create a release.
    const auto noRelease = write({{LocaleCode("en"), "Hi"}});
    const QString text = "No release in the 'production' track to attach notes to. Turn on “Create a draft release for "
                         "What's New” in the publish options, or create a release in Play Console first.";
    EXPECT_EQ(noRelease.trackError, text);
    // Failure reports name the project locale "en", while the success reports name the Play
    // language "en-US".
    EXPECT_EQ(progress, QStringList {"en ❌ " + LocaleCode::flag(LocaleCode("en")) + " en release notes: " + text});

    // Cleared because the next run must add no progress at all: its error appears only in the
    // outcome.
    progress.clear();
    const auto noBuild = write({{LocaleCode("en"), "Hi"}}, true);
    EXPECT_EQ(noBuild.trackError,
        "No release and no uploaded app build found for the 'production' track, so there's nothing to attach release "
        "notes to. Upload an AAB/APK in Play Console first.");
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(play.server().requests("PUT", ".*").isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
    // Each of the two runs opened an edit and left it uncommitted and undeleted.
    EXPECT_EQ(play.openEdits(package).size(), 2);
}

// The permission text no longer claims the listing was uploaded: the notes go first, so the
// publish run adds that sentence only once its upload step has succeeded.
TEST_F(PlayReleaseNotesTest, MissingReleasePermissionIsExplainedWithoutClaimingTheUpload)
{
    // The track needs a release, or the run would stop with the missing-release text before it
    // sends the PUT that is to be refused.
    play.setTrack(package, "production", {{"releases", QJsonArray {QJsonObject {{"status", "completed"}}}}});
    play.server().enqueue(
        "PUT", ".*/tracks/production", FakeResponse::json(403, R"({"error":{"message":"Forbidden"}})"));
    const auto outcome = write({{LocaleCode("en"), "Hi"}});
    ASSERT_TRUE(outcome.trackError.has_value());
    EXPECT_TRUE(outcome.trackError->startsWith("This Play Store service account can’t set release notes. That needs "
                                               "release permission for the “production” track"));
    EXPECT_FALSE(outcome.trackError->contains("still uploaded"));
    EXPECT_TRUE(outcome.releasePermissionMissing);
    EXPECT_EQ(outcome.updated, 0);
    EXPECT_EQ(PlayUploader::uploadedAnywayNote(), "Your store listing and screenshots were still uploaded.");
    EXPECT_EQ(play.commitCount(package), 0);

    // A 401 is thrown as an access gap, whereas a 403 on the same request comes back in the
    // outcome with its flag set.
    play.server().enqueue("PUT", ".*/tracks/production", FakeResponse::json(401, "{}"));
    caught<StoreAccessGap>(start({{LocaleCode("en"), "Hi"}}, false, context()));

    // For other refusals the store's own message is passed on, and the permission flag stays off.
    play.server().enqueue(
        "PUT", ".*/tracks/production", FakeResponse::json(400, R"({"error":{"message":"Notes too long."}})"));
    const auto other = write({{LocaleCode("en"), "Hi"}});
    EXPECT_EQ(other.trackError, "The Play Store said: Notes too long.");
    EXPECT_FALSE(other.releasePermissionMissing);
}

TEST_F(PlayReleaseNotesTest, CancellationIsThrownNotReported)
{
    PlayContext cancellable = context();
    cancellable.cancel = CancelToken::make();
    // The reply takes 1200 ms and the cancel comes at 400 ms, so the token trips while the run is
    // waiting for the track. The delay has to stay clearly longer than the timer.
    play.server().enqueue("GET", ".*/tracks/production", FakeResponse::json(200, "{}").withDelay(1200));
    QTimer::singleShot(400, [token = cancellable.cancel] { token->cancel(); });
    caught<Cancelled>(start({{LocaleCode("en"), "Hi"}}, false, cancellable));
}

// Five targets shrink to four slots: Android and ChromeOS share phoneScreenshots, iOS has none,
// the tablet has both ten-inch and seven-inch, and "no" is read as nb-NO.
TEST_F(PlayReleaseNotesTest, LiveScreenshotsReadEachSlotOnce)
{
    const QStringList ids = play.setImages(package, "en-US", "phoneScreenshots", {"p1", "p2"});
    play.setImages(package, "nb-NO", "phoneScreenshots", {"n"});
    play.setImages(package, "en-US", "tenInchScreenshots", {"t"});
    // A standing reply, not a queued one: a queued reply serves a single request, and the client's
    // next try would then succeed.
    play.server().on("GET", ".*/listings/en-US/sevenInchScreenshots", FakeResponse::json(500, "{}"));

    const auto live = wait(PlayUploader::liveScreenshots({keyFile()}, package,
        {{TargetPlatform::android, LocaleCode("en-US")}, {TargetPlatform::chromeOS, LocaleCode("en-US")},
            {TargetPlatform::ios, LocaleCode("en-US")}, {TargetPlatform::androidTablet, LocaleCode("en-US")},
            {TargetPlatform::android, LocaleCode("no")}},
        context()));

    QStringList reads;
    for (const auto &request : play.server().requests("GET", ".*/listings/.*"))
        reads.append(request.path.section('/', -2));
    // The busy seven-inch read is repeated by the client; each slot is asked for once.
    reads.removeDuplicates();
    EXPECT_EQ(reads,
        (QStringList {"en-US/phoneScreenshots", "en-US/tenInchScreenshots", "en-US/sevenInchScreenshots",
            "nb-NO/phoneScreenshots"}));
    // The first try and four repeats. The waits between them cost no real time because the context
    // carries the instant clock.
    EXPECT_EQ(play.server().requests("GET", ".*/sevenInchScreenshots").size(), 5);

    // A slot that could not be read still has an entry, which holds the failure text, so callers
    // can tell it from a slot with no images.
    ASSERT_EQ(live.size(), 4);
    const auto phone = live.value({"phoneScreenshots", LocaleCode("en-US")});
    ASSERT_EQ(phone.shots.size(), 2);
    EXPECT_EQ(phone.shots.at(0).id, ids.at(0));
    // Results are keyed by the project locale "no", although the request went to nb-NO.
    EXPECT_EQ(live.value({"phoneScreenshots", LocaleCode("no")}).shots.size(), 1);
    const auto seven = live.value({"sevenInchScreenshots", LocaleCode("en-US")});
    EXPECT_TRUE(seven.isFailed());
    EXPECT_EQ(seven.failure,
        "Google Play is busy right now and didn't accept the upload after several tries. Wait a "
        "few minutes and publish again.");
    // One edit served all the slots. It is already gone when the task ends, so no polling is
    // needed here.
    EXPECT_EQ(play.server().requests("DELETE", ".*/edits/[^/]+").size(), 1);
    EXPECT_TRUE(play.openEdits(package).isEmpty());
}

} // namespace
