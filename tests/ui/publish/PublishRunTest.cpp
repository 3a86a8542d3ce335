// A publish from end to end: the real exporter on a tiny project, the real store clients against
// the loopback App Store Connect and Google Play fakes.
#include "app/appstore/ASCAPI.h"
#include "app/core/UserDefaults.h"
#include "app/model/Listing.h"
#include "app/model/PublishedScreens.h"
#include "app/model/Release.h"
#include "app/play/PlayAddress.h"
#include "app/publish/ScreenReview.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/PublishFakes.h"
#include "tests/support/PublishPeers.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

using namespace publishtest;
using Job = UploadBoard::Job;
using Store = UploadBoard::Store;
using State = UploadBoard::State;

namespace {

using testsupport::writeStripedScreen;

class PublishRunTest : public PublishSheetFixture
{
protected:
    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGooglePlay play;
    QString ascApp;

    void SetUp() override
    {
        PublishSheetFixture::SetUp();
        testsupport::pointStoresAt(asc, play);

        ascKey->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        ascKey->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        secrets.insert(ascKey->id(), asc.privateKeyPEM().toUtf8());
        secrets.insert(playKey->id(), testsupport::serviceAccountJson(play));

        ascApp = testsupport::addAppToStores(asc, play, "com.example.plans", {"en-US", "de-DE"});

        Listing listing;
        listing.name.insert(en, "Plans");
        listing.name.insert(de, "Pläne");
        listing.fullDescription.insert(en, "Plan your week.");
        listing.supportURL = "https://example.com/help";
        project->setListing(listing);
        for (const LocaleCode &locale : {en, de}) {
            for (int screen = 1; screen <= 2; ++screen) {
                const QString name = QString("/%1-screen.png").arg(screen, 2, 10, QChar('0'));
                writeStripedScreen(projectFolder + "/screenshots/source/iphone/" + locale.rawValue + name, {1290, 2796},
                    QColor(40 * screen, locale == en ? 90 : 150, 160));
                writeStripedScreen(projectFolder + "/screenshots/source/android-phone/" + locale.rawValue + name,
                    {1080, 2400}, QColor(locale == en ? 30 : 200, 60 * screen, 90));
            }
        }
    }

    PublishSheet::Services services()
    {
        PublishSheet::Services s = PublishSheetFixture::services();
        s.clock = std::make_shared<testsupport::InstantClock>();
        s.allowLoopbackPeers = true;
        s.jitter = [] { return 0.0; };
        s.exportOptions.threads = 2;
        return s;
    }

    std::unique_ptr<PublishSheet> makeSheet()
    {
        auto sheet = std::make_unique<PublishSheet>(project, context(), services());
        sheet->setSelectedLocales({en, de});
        sheet->setSelectedPlatforms({TargetPlatform::ios, TargetPlatform::android});
        sheet->setDestination(PublishSheet::Destination::both);
        sheet->setIncludeScreenshots(true);
        sheet->setIncludeListingCopy(true);
        sheet->setNeverTranslate(true);
        return sheet;
    }

    void publish(PublishSheet &sheet, std::optional<UploadRetry> retry = std::nullopt)
    {
        sheet.runStoreUpload(std::move(retry));
        ASSERT_TRUE(sheet.isTaskRunning()) << sheet.hardError().value_or("no task").toStdString();
        waitForRun(sheet);
    }

    // Waits for the screen review of an only-what-changed run.
    static std::shared_ptr<ScreenReview> waitForReview(PublishSheet &sheet)
    {
        QDeadlineTimer deadline(120000);
        while (!sheet.review() && sheet.isTaskRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return sheet.review();
    }

    int screenshotBytesSent()
    {
        qint64 bytes = 0;
        for (const auto &upload : asc.uploads()) {
            if (upload.type == "appScreenshots")
                bytes += upload.received;
        }
        for (const auto &request : play.server().requests("POST", "/upload/.*"))
            bytes += request.body.size();
        return int(bytes);
    }

    QStringList allCellStates(const UploadBoard &board) const
    {
        QStringList states;
        for (const auto &row : board.rows())
            for (const auto &cell : row.cells)
                states.append(row.id() + ":" + cell.id + "=" + QString::number(int(cell.state.kind)));
        return states;
    }
};

TEST_F(PublishRunTest, FullPublishThenUnchangedRepublishSendsNoScreenshots)
{
    auto sheet = makeSheet();
    const int busyBefore = profiles->busyCount();
    publish(*sheet);

    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    const PublishExporter::Summary &summary = *sheet->summary();
    EXPECT_FALSE(summary.hasProblems());
    EXPECT_EQ(summary.ascUploaded, 4);
    EXPECT_EQ(summary.playUploaded, 4);
    EXPECT_EQ(summary.ascListingUpdated, 2);
    EXPECT_EQ(summary.playListingUpdated, 2);
    ASSERT_TRUE(sheet->board());
    for (const auto &row : sheet->board()->rows())
        EXPECT_EQ(row.overallState(), State::done()) << row.id().toStdString();
    EXPECT_NE(sheet->board()->row(Store::apple, Job::screenshots(TargetPlatform::ios)), nullptr);
    EXPECT_NE(sheet->board()->row(Store::google, Job::listing()), nullptr);
    EXPECT_FALSE(sheet->inFlight());
    EXPECT_EQ(profiles->busyCount(), busyBefore);
    EXPECT_EQ(KeepAwake::count(), 0);
    EXPECT_TRUE(workingFolders().isEmpty());

    const PublishManifest manifest = PublishManifest::load(projectFolder);
    for (const QString key : {"asc|ios|en-US", "asc|ios|de-DE", "play|android|en-US", "play|android|de-DE"}) {
        ASSERT_TRUE(manifest.entries.contains(key)) << key.toStdString();
        EXPECT_EQ(manifest.entries.value(key).screenshotCount, 2);
    }
    EXPECT_EQ(sheet->manifest().entries.keys(), manifest.entries.keys());
    const auto ascRecord = PublishedScreens::read(projectFolder, PublishStore::asc, "APP_IPHONE_67", de);
    ASSERT_TRUE(ascRecord);
    EXPECT_EQ(ascRecord->shots.size(), 2);
    EXPECT_TRUE(QFile::exists(projectFolder + "/published-screens/asc-APP_IPHONE_67-de-DE/02.png"));
    EXPECT_TRUE(PublishedScreens::read(projectFolder, PublishStore::play, "phoneScreenshots", en));

    const auto started = events("publish_started");
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].value("platforms"), "android,ios");
    EXPECT_EQ(started[0].value("locale_count"), 2);
    const auto finished = events("publish_finished");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].value("outcome"), "success");
    EXPECT_EQ(finished[0].value("file_count"), 8);
    EXPECT_TRUE(telemetry.crash->lines.contains("store upload started — both, 2 locale(s)"));

    // Only what changed, nothing changed: the review shows it, and no screenshot is sent again.
    const int bytesAfterFirst = screenshotBytesSent();
    EXPECT_EQ(play.server().requests("POST", "/upload/.*").size(), 4);
    EXPECT_GT(bytesAfterFirst, 0);
    const auto screenshotDeletes = [this]() {
        return asc.server().requests("DELETE", "/v1/appScreenshots/.*").size()
            + play.server().requests("DELETE", ".*/listings/[^/]+/[A-Za-z]+Screenshots.*").size();
    };
    const qsizetype deletesBefore = screenshotDeletes();
    sheet->setExistingMode(PublishExporter::ExistingMode::changedOnly);
    sheet->runStoreUpload();
    const std::shared_ptr<ScreenReview> review = waitForReview(*sheet);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->groups().size(), 4);
    EXPECT_EQ(review->changedCount(), 0);
    EXPECT_EQ(review->sendCount(), 0);
    EXPECT_EQ(sheet->progressLog().first(), "Comparing with the stores…");
    sheet->review()->answer(true);
    waitForRun(*sheet);
    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    EXPECT_FALSE(sheet->review());
    EXPECT_EQ(screenshotBytesSent(), bytesAfterFirst);
    EXPECT_EQ(screenshotDeletes(), deletesBefore);
    EXPECT_EQ(sheet->board()->row(Store::apple, Job::screenshots(TargetPlatform::ios)), nullptr);
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "success");
}

TEST_F(PublishRunTest, CancelMidRunAbortsTheBoardAndReleasesEverything)
{
    auto sheet = makeSheet();
    const int busyBefore = profiles->busyCount();
    // Cancel as soon as the App Store screenshots start: the Play records are written by then.
    QObject::connect(sheet.get(), &PublishSheet::changed, sheet.get(), [&sheet]() {
        const auto board = sheet->board();
        if (!board || !sheet->inFlight())
            return;
        const auto *row = board->row(Store::apple, Job::screenshots(TargetPlatform::ios));
        if (row && row->overallState() == State::working())
            sheet->cancel();
    });
    publish(*sheet);

    EXPECT_EQ(sheet->hardError(), "Cancelled. Already-uploaded screenshots remain in the store.");
    EXPECT_FALSE(sheet->summary());
    EXPECT_FALSE(sheet->inFlight());
    EXPECT_FALSE(sheet->exportTask());
    const auto *row = sheet->board()->row(Store::apple, Job::screenshots(TargetPlatform::ios));
    ASSERT_TRUE(row);
    bool sawAborted = false;
    for (const auto &cell : row->cells)
        sawAborted |= cell.state == State::notSent() || cell.state == State::failed("Cancelled");
    EXPECT_TRUE(sawAborted);
    EXPECT_EQ(profiles->busyCount(), busyBefore);
    EXPECT_EQ(KeepAwake::count(), 0);
    EXPECT_TRUE(workingFolders().isEmpty());
    EXPECT_TRUE(PublishedScreens::read(projectFolder, PublishStore::play, "phoneScreenshots", de));
    EXPECT_TRUE(PublishManifest::load(projectFolder).entries.contains("play|android|de-DE"));
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "cancelled");

    // "Retry failed" sends what was not finished.
    const std::optional<UploadRetry> retry = sheet->retryCells(PublishExporter::Summary());
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->hasRowOfKind(Store::apple, Job::Kind::screenshots));
    EXPECT_FALSE(retry->hasRowOfKind(Store::google, Job::Kind::screenshots));
}

TEST_F(PublishRunTest, StoreFailureKeepsEarlierRecordsAndRetrySendsOnlyUnfinishedCells)
{
    // The App Store refuses the first screenshot reservation: that group fails, the rest goes on.
    asc.server().enqueue("POST", "/v1/appScreenshots",
        testsupport::FakeResponse::json(409, R"({"errors":[{"status":"409","detail":"Screenshot refused"}]})"));
    auto sheet = makeSheet();
    publish(*sheet);
    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    const PublishExporter::Summary first = *sheet->summary();
    EXPECT_TRUE(first.hasProblems());
    ASSERT_EQ(first.ascFailures.size(), 1);
    const LocaleCode failed = first.ascFailures.first().locale;
    const LocaleCode sent = failed == en ? de : en;
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "partial");
    const PublishManifest manifest = PublishManifest::load(projectFolder);
    EXPECT_FALSE(manifest.entries.contains("asc|ios|" + failed.rawValue));
    EXPECT_TRUE(manifest.entries.contains("asc|ios|" + sent.rawValue));
    EXPECT_TRUE(manifest.entries.contains("play|android|en-US"));
    const auto recordBefore = PublishedScreens::read(projectFolder, PublishStore::play, "phoneScreenshots", en);
    ASSERT_TRUE(recordBefore);

    const int playUploadsBefore = play.server().requests("POST", "/upload/.*").size();
    const int ascUploadsBefore = int(asc.uploads().size());
    const std::optional<UploadRetry> retry = sheet->retryCells(first);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->cells().size(), 1);
    EXPECT_EQ(retry->ids(Store::apple, Job::screenshots(TargetPlatform::ios)), QSet<QString> {failed.rawValue});
    sheet->setSummary(std::nullopt);
    publish(*sheet, retry);

    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    EXPECT_FALSE(sheet->summary()->hasProblems());
    EXPECT_EQ(sheet->summary()->ascUploaded, 2);
    EXPECT_EQ(sheet->summary()->playUploaded, 0);
    EXPECT_EQ(play.server().requests("POST", "/upload/.*").size(), playUploadsBefore);
    EXPECT_EQ(int(asc.uploads().size()), ascUploadsBefore + 2);
    ASSERT_EQ(sheet->board()->rows().size(), 1);
    EXPECT_EQ(sheet->board()->rows().first().cells.size(), 1);
    EXPECT_EQ(sheet->board()->rows().first().cells.first().id, failed.rawValue);
    EXPECT_TRUE(PublishManifest::load(projectFolder).entries.contains("asc|ios|" + failed.rawValue));
    EXPECT_EQ(PublishedScreens::read(projectFolder, PublishStore::play, "phoneScreenshots", en)->shots,
        recordBefore->shots);
    EXPECT_EQ(events("publish_started").last().value("locale_count"), 1);
}

TEST_F(PublishRunTest, NoReportedTextHoldsKeyMaterial)
{
    // Both stores refuse the keys: every text the run leaves behind is checked for key bytes.
    asc.server().on("GET", "/v1/apps", testsupport::FakeResponse::json(401, R"({"errors":[{"status":"401"}]})"));
    play.server().on("POST", "/token", testsupport::FakeResponse::json(400, R"({"error":"invalid_grant"})"));
    auto sheet = makeSheet();
    sheet->setIncludeListingCopy(false);
    sheet->setDestination(PublishSheet::Destination::both);
    publish(*sheet);
    QStringList texts = sheet->progressLog();
    if (sheet->hardError())
        texts.append(*sheet->hardError());
    if (sheet->board()) {
        for (const auto &row : sheet->board()->rows())
            for (const auto &cell : row.cells)
                texts.append(cell.state.message);
    }
    texts.append(telemetry.crash->lines);
    for (const auto &error : telemetry.crash->errors)
        texts.append(error.description + QJsonDocument(QJsonObject::fromVariantMap(error.userInfo)).toJson());
    for (const auto &report : telemetry.framework->reports)
        texts.append(report.what);
    EXPECT_FALSE(texts.isEmpty());
    const QString ascBody = asc.privateKeyPEM().split('\n').value(1);
    const QString playBody = QString::fromLatin1(testsupport::rsaPrivateKeyPem()).split('\n').value(1);
    for (const QString &text : texts) {
        EXPECT_FALSE(text.contains("PRIVATE KEY")) << text.toStdString();
        EXPECT_FALSE(text.contains(ascBody.left(24))) << text.toStdString();
        EXPECT_FALSE(text.contains(playBody.left(24))) << text.toStdString();
    }
}

} // namespace

namespace {

TEST_F(PublishRunTest, AStoreThatBecameUnusableDuringTheRunIsAFailureNotASuccess)
{
    auto sheet = makeSheet();
    sheet->setDestination(PublishSheet::Destination::appStore);
    sheet->runStoreUpload();
    ASSERT_TRUE(sheet->isTaskRunning());
    secrets.remove(ascKey->id()); // the key goes while the screenshots render
    waitForRun(*sheet);
    ASSERT_TRUE(sheet->summary());
    EXPECT_TRUE(sheet->summary()->hasProblems());
    ASSERT_EQ(sheet->summary()->ascFailures.size(), 1);
    EXPECT_TRUE(sheet->summary()->ascFailures[0].message.startsWith("App Store Connect: The linked credential is missing"));
    EXPECT_TRUE(asc.uploads().isEmpty());
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "partial");
}

} // namespace

namespace {

TEST_F(PublishRunTest, EveryDeviceWhoseReleaseNotesCallThrowsShowsItsFailure)
{
    // The store has no Mac version: the Mac call throws. The Mac is neither the first device
    // nor has a plan of its own, and still its cells fail so that a retry sends them.
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos});
    auto release = Release::make("1.1");
    release->setWhatsNew(LocaleTexts {{en, "Fixes"}, {de, "Korrekturen"}}, PlatformFamily::apple);
    auto sheet = makeSheet();
    sheet->setDestination(PublishSheet::Destination::appStore);
    sheet->setSelectedPlatforms({TargetPlatform::ios, TargetPlatform::macos});
    sheet->setIncludeScreenshots(false);
    sheet->setIncludeListingCopy(false);
    sheet->setIncludeReleaseNotes(true);
    sheet->setRelease(release);
    sheet->setNoteDeviceChoice({AppleDevice::iphone, AppleDevice::mac});
    publish(*sheet);

    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    const auto &failures = sheet->summary()->ascReleaseNotesFailures;
    ASSERT_EQ(failures.size(), 2);
    for (const auto &failure : failures)
        EXPECT_TRUE(failure.message.startsWith("Mac: ")) << failure.message.toStdString();
    const auto *row = sheet->board()->row(Store::apple, Job::notes());
    ASSERT_TRUE(row);
    for (const auto &cell : row->cells)
        EXPECT_TRUE(cell.state.is(State::Kind::failed)) << cell.id.toStdString();
    const auto retry = sheet->retryCells(*sheet->summary());
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->ids(Store::apple, Job::notes()), (QSet<QString> {"en-US", "de-DE"}));
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "partial");
}

} // namespace

namespace {

TEST_F(PublishRunTest, OnlyWhatChangedSendsTheReviewedChangesAndRecordsThem)
{
    auto sheet = makeSheet();
    publish(*sheet);
    ASSERT_TRUE(sheet->summary());
    const int ascUploadsBefore = int(asc.uploads().size());
    const auto playUploads = [this]() { return play.server().requests("POST", "/upload/.*").size(); };
    const qsizetype playUploadsBefore = playUploads();
    const auto recordBefore = PublishedScreens::read(projectFolder, PublishStore::asc, "APP_IPHONE_67", en);
    ASSERT_TRUE(recordBefore);

    // Screen 2 of en-US changes on both devices; the stores' own records settle the rest.
    writeStripedScreen(projectFolder + "/screenshots/source/iphone/en-US/02-screen.png", {1290, 2796}, Qt::darkRed);
    writeStripedScreen(projectFolder + "/screenshots/source/android-phone/en-US/02-screen.png", {1080, 2400}, Qt::darkRed);
    sheet->setExistingMode(PublishExporter::ExistingMode::changedOnly);
    sheet->runStoreUpload();
    const std::shared_ptr<ScreenReview> review = waitForReview(*sheet);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->changedCount(), 2);
    EXPECT_EQ(review->sendCount(), 2);
    review->answer(true);
    waitForRun(*sheet);

    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    EXPECT_FALSE(sheet->summary()->hasProblems());
    EXPECT_EQ(sheet->summary()->ascUploaded, 1);
    EXPECT_EQ(int(asc.uploads().size()), ascUploadsBefore + 1);
    EXPECT_EQ(sheet->summary()->playUploaded, 1);
    EXPECT_EQ(playUploads(), playUploadsBefore + 1);
    const auto *row = sheet->board()->row(Store::apple, Job::screenshots(TargetPlatform::ios));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->cells.size(), 1);
    EXPECT_EQ(row->cells[0].id, "en-US");
    EXPECT_EQ(row->overallState(), State::done());
    const auto recordAfter = PublishedScreens::read(projectFolder, PublishStore::asc, "APP_IPHONE_67", en);
    ASSERT_TRUE(recordAfter);
    ASSERT_EQ(recordAfter->shots.size(), 2);
    EXPECT_EQ(recordAfter->shots[0], recordBefore->shots[0]);
    EXPECT_NE(recordAfter->shots[1].remoteID, recordBefore->shots[1].remoteID);
    EXPECT_EQ(PublishedScreens::read(projectFolder, PublishStore::asc, "APP_IPHONE_67", de)->shots.size(), 2);
}

} // namespace
