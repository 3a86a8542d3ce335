// The store run on its own, without a screen: the real exporter on a tiny project, the real store
// clients against the loopback App Store Connect and Google Play fakes.
#include "app/model/Listing.h"
#include "app/model/Project.h"
#include "app/publish/ScreenReview.h"
#include "app/publish/StoreRun.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/PublishFakes.h"
#include "tests/support/PublishPeers.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QMetaObject>
#include <gtest/gtest.h>

using Job = UploadBoard::Job;
using Store = UploadBoard::Store;
using State = UploadBoard::State;
using Kind = StoreRun::Ending::Kind;

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));

using testsupport::writeStripedScreen;

// Everything a run told, in the order it told it.
struct Reports
{
    QStringList log;
    // Only counted, since the tests need to know that progress was reported, not how often.
    int exportReports = 0;
    QList<std::shared_ptr<UploadBoard>> boards;
    // Holds null entries too: the run sends a null review to withdraw the one it asked for.
    QList<std::shared_ptr<ScreenReview>> reviews;
    QMap<PublishStore, QList<StoreRun::SentGroup>> sent;
    // A list rather than a single value, so that a second ending would be noticed.
    QList<StoreRun::Ending> endings;

    // Create it before calling run(), or the first reports are missed. The handlers capture this
    // object's address, so it has to stay where it was built.
    explicit Reports(StoreRun &run)
    {
        QObject::connect(&run, &StoreRun::logged, [this](const QString &line) { log.append(line); });
        QObject::connect(&run, &StoreRun::exportProgress, [this](const PublishExporter::Progress &) { ++exportReports; });
        QObject::connect(&run, &StoreRun::boardReady, [this](const std::shared_ptr<UploadBoard> &board) { boards.append(board); });
        QObject::connect(&run, &StoreRun::reviewAsked,
            [this](const std::shared_ptr<ScreenReview> &review) { reviews.append(review); });
        QObject::connect(&run, &StoreRun::uploadsSent,
            [this](PublishStore store, const QList<StoreRun::SentGroup> &groups, const auto &) { sent[store].append(groups); });
        QObject::connect(&run, &StoreRun::ended, [this](const StoreRun::Ending &ending) { endings.append(ending); });
    }
};

// Sets up both fake stores and a project whose identifiers, locales and screenshots match what
// they know. A test then changes one thing, such as a key or the mode, and starts a run.
class StoreRunTest : public testsupport::TempProfileTest
{
protected:
    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGooglePlay play;
    std::shared_ptr<Project> project;
    QString projectFolder;
    QString workFolder;
    // Holds either the credentials or a message saying why there are none. Assigning a plain
    // string makes the lookup fail.
    StoreRun::Lookup<ASCUploader::Credentials> ascKey;
    StoreRun::Lookup<PlayUploader::Credentials> playKey;

    void SetUp() override
    {
        testsupport::pointStoresAt(asc, play);
        ascKey = ASCUploader::Credentials {testsupport::FakeAppStoreConnect::keyID(),
            testsupport::FakeAppStoreConnect::issuerID(), asc.privateKeyPEM()};
        playKey = PlayUploader::Credentials {testsupport::serviceAccountJson(play)};
        // The app is registered under the same identifier the project gets below, with both
        // locales. An identifier the stores were not given would make the run fail there.
        testsupport::addAppToStores(asc, play, "com.example.plans", {"en-US", "de-DE"});

        project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en,
            QString());
        project->setBundleID(QStringLiteral("com.example.plans"));
        project->setPackageName(QStringLiteral("com.example.plans"));
        Listing listing;
        listing.name.insert(en, "Plans");
        // Both locales have a name, while the description exists in English only. The plan also
        // sets neverTranslate.
        listing.name.insert(de, "Pläne");
        listing.fullDescription.insert(en, "Plan your week.");
        listing.supportURL = "https://example.com/help";
        project->setListing(listing);
        projectFolder = folders.path(QStringLiteral("project"));
        for (const LocaleCode &locale : {en, de}) {
            for (int screen = 1; screen <= 2; ++screen) {
                // The number is padded to two digits, giving "/01-screen.png" and
                // "/02-screen.png".
                const QString name = QString("/%1-screen.png").arg(screen, 2, 10, QChar('0'));
                // The colour depends on screen and locale, so no two iPhone pictures are alike:
                // red is 40 or 80 by screen, green 90 or 150 by locale.
                writeStripedScreen(projectFolder + "/screenshots/source/iphone/" + locale.rawValue + name, {1290, 2796},
                    QColor(40 * screen, locale == en ? 90 : 150, 160));
                // Two screens in two locales make four files for each store, which is where the
                // expected upload counts come from.
                writeStripedScreen(projectFolder + "/screenshots/source/android-phone/" + locale.rawValue + name,
                    {1080, 2400}, QColor(locale == en ? 30 : 200, 60 * screen, 90));
            }
        }
        workFolder = folders.path(QStringLiteral("work/run"));
        QDir().mkpath(workFolder);
    }

    // Screenshots and listing copy to both stores, rendered first.
    StoreRun::Plan plan() const
    {
        // The same facts appear twice, in choices and in selection. A test that changes locales,
        // platforms or the mode has to keep the two in step.
        StoreRun::Plan plan;
        plan.folder = workFolder;
        plan.destination = QStringLiteral("both");
        plan.projectFolder = projectFolder;
        plan.choices.project = project;
        plan.choices.projectFolder = projectFolder;
        plan.choices.selectedLocales = {en, de};
        plan.choices.selectedPlatforms = {TargetPlatform::ios, TargetPlatform::android};
        plan.choices.uploadsToAppStore = true;
        plan.appleDevices = {AppleDevice::iphone};
        plan.cancel = CancelToken::make();
        plan.renderFirst = true;
        plan.selection.locales = {en, de};
        plan.selection.platforms = {TargetPlatform::ios, TargetPlatform::android};
        plan.selection.screenshots = true;
        plan.selection.listingCopy = true;
        plan.selection.neverTranslate = true;
        plan.toAppStore = plan.toPlay = true;
        plan.anyScreenshots = plan.appStoreScreenshots = plan.playScreenshots = true;
        plan.appStoreListing = plan.playListing = true;
        return plan;
    }

    // Everything that could vary between runs is fixed here, and loopback peers are allowed
    // because the fake stores listen there.
    StoreRun::Services services() const
    {
        StoreRun::Services s;
        s.clock = std::make_shared<testsupport::InstantClock>();
        s.allowLoopbackPeers = true;
        s.jitter = [] { return 0.0; };
        s.exportOptions.threads = 2;
        // Reads the member when the run asks, not when the services are built, so the run sees the
        // key as it stands at that moment.
        s.appStoreCredentials = [this] { return ascKey; };
        s.playCredentials = [this] { return playKey; };
        return s;
    }
};

TEST_F(StoreRunTest, SendsThePlanAndReportsItsBoardUploadsAndOneEnding)
{
    StoreRun run(plan(), services());
    Reports reports(run);
    testsupport::runTask(run.run());

    ASSERT_EQ(reports.endings.size(), 1);
    const StoreRun::Ending &ending = reports.endings.first();
    ASSERT_EQ(ending.kind, Kind::finished) << ending.message.toStdString();
    EXPECT_FALSE(ending.summary.hasProblems());
    // Two screens times two locales for each store. Listing copy is counted per locale, hence 2
    // below.
    EXPECT_EQ(ending.summary.ascUploaded, 4);
    EXPECT_EQ(ending.summary.playUploaded, 4);
    EXPECT_EQ(ending.summary.ascListingUpdated, 2);
    EXPECT_EQ(ending.summary.playListingUpdated, 2);
    EXPECT_GT(reports.exportReports, 0);
    EXPECT_FALSE(reports.log.isEmpty());
    // This plan does not ask for changed screens only, so there is nothing to review.
    EXPECT_TRUE(reports.reviews.isEmpty());
    ASSERT_EQ(reports.boards.size(), 1);
    for (const auto &row : reports.boards.first()->rows())
        EXPECT_EQ(row.overallState(), State::done()) << row.id().toStdString();
    for (PublishStore store : {PublishStore::asc, PublishStore::play}) {
        const auto groups = reports.sent.value(store);
        // Each store's four uploads arrive as two groups of two.
        ASSERT_EQ(groups.size(), 2);
        for (const auto &group : groups)
            EXPECT_EQ(group.count, 2);
    }
    // The run removes its own work folder, although SetUp created it.
    EXPECT_FALSE(QDir(workFolder).exists());
}

TEST_F(StoreRunTest, WhatTheProjectSaysAfterTheStartDoesNotChangeTheRun)
{
    StoreRun run(plan(), services());
    Reports reports(run);
    auto task = run.run(); // renders first: the identifiers are read again only after that
    // The fake stores were never told of this identifier. A run that picked it up would show
    // problems or miss uploads, so four clean uploads per store prove that the identifiers were
    // fixed at the start.
    project->setBundleID(QStringLiteral("com.example.elsewhere"));
    project->setPackageName(QStringLiteral("com.example.elsewhere"));
    testsupport::runTask(std::move(task));

    ASSERT_EQ(reports.endings.size(), 1);
    ASSERT_EQ(reports.endings.first().kind, Kind::finished);
    EXPECT_FALSE(reports.endings.first().summary.hasProblems());
    EXPECT_EQ(reports.endings.first().summary.ascUploaded, 4);
    EXPECT_EQ(reports.endings.first().summary.playUploaded, 4);
}

TEST_F(StoreRunTest, ItAsksTheReviewAndADeclineEndsQuietlyWithNothingSent)
{
    StoreRun::Plan changedOnly = plan();
    changedOnly.existingMode = PublishExporter::ExistingMode::changedOnly;
    // Set in both places, because the plan and its selection each carry the mode.
    changedOnly.selection.existingMode = PublishExporter::ExistingMode::changedOnly;
    StoreRun run(changedOnly, services());
    Reports reports(run);
    // A second handler next to the one in Reports. The null check skips the withdrawal. The answer
    // is queued because the run is still sending the signal at this point, and the captured
    // pointer keeps the review alive until the answer is given.
    QObject::connect(&run, &StoreRun::reviewAsked, [](const std::shared_ptr<ScreenReview> &review) {
        // Answered once the run waits for it, as a user would.
        if (review)
            QMetaObject::invokeMethod(review.get(), [review] { review->answer(false); }, Qt::QueuedConnection);
    });
    testsupport::runTask(run.run());

    // Asked, then withdrawn once answered.
    ASSERT_EQ(reports.reviews.size(), 2);
    ASSERT_TRUE(reports.reviews.first());
    EXPECT_GT(reports.reviews.first()->changedCount(), 0);
    EXPECT_FALSE(reports.reviews.last());
    EXPECT_TRUE(reports.log.contains(QStringLiteral("Comparing with the stores…")));
    ASSERT_EQ(reports.endings.size(), 1);
    // Declining has its own kind of ending, so it is neither a finished run nor a failure.
    EXPECT_EQ(reports.endings.first().kind, Kind::declined);
    // The upload board only comes after the review, so a declined run never shows one.
    EXPECT_TRUE(reports.boards.isEmpty());
    EXPECT_TRUE(reports.sent.isEmpty());
    EXPECT_TRUE(asc.uploads().isEmpty());
    // The work folder is removed after a decline too, not just after a finished run.
    EXPECT_FALSE(QDir(workFolder).exists());
}

TEST_F(StoreRunTest, AStoreWhoseKeyIsGoneByThenFailsWhileTheOtherStoreIsSent)
{
    // The App Store lookup now returns this message in place of a key, while the Play key stays
    // valid.
    ascKey = QStringLiteral("The linked credential is missing.");
    StoreRun run(plan(), services());
    Reports reports(run);
    testsupport::runTask(run.run());

    ASSERT_EQ(reports.endings.size(), 1);
    const StoreRun::Ending &ending = reports.endings.first();
    // One store failing does not change the kind of ending. The problem is found in the summary,
    // so a caller must look at hasProblems() as well.
    ASSERT_EQ(ending.kind, Kind::finished);
    EXPECT_TRUE(ending.summary.hasProblems());
    // One failure for the whole store, not one for each of its four screenshots.
    ASSERT_EQ(ending.summary.ascFailures.size(), 1);
    EXPECT_EQ(ending.summary.ascFailures.first().message,
        QStringLiteral("App Store Connect: The linked credential is missing."));
    EXPECT_TRUE(asc.uploads().isEmpty());
    EXPECT_EQ(ending.summary.playUploaded, 4);
}

} // namespace
