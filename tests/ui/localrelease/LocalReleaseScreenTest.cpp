#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"
#include "tests/ui/core/WaitUntil.h"

#include "app/github/GitHubAppConfig.h"

#include <QTest>

using localreleasetest::SectionTest;
using testsupport::runTask;

namespace {

using Tint = LocalReleaseSection::Tint;

class LocalReleaseScreenTest : public SectionTest
{
protected:
    std::shared_ptr<LocalReleaseSource> released(ReleasePlatform platform, std::optional<QString> status,
        std::optional<QString> conclusion = std::nullopt)
    {
        auto made = addSource(platform, storeDir.path());
        made->setLastTag(QStringLiteral("v1.2.0"));
        made->setLastRunStatus(status);
        made->setLastRunConclusion(conclusion);
        return made;
    }
};

} // namespace

TEST_F(LocalReleaseScreenTest, SubmissionTrackAndConfirmation)
{
    auto &pane = make();
    // Nothing chosen and no target: a draft on the internal track.
    EXPECT_EQ(pane.submission(ReleasePlatform::android), ReleaseSubmission::manual);
    EXPECT_EQ(pane.shownPlayTrack(), QStringLiteral("internal"));
    EXPECT_EQ(pane.playUploadCaption(), QStringLiteral("Uploaded as a draft. You press release in the Play Console."));

    // A Play target stored as TestFlight reads as a draft; its track is the one shown.
    auto play = addTarget(ReleasePlatform::android, true);
    play->setReleaseSubmissionRaw(rawValue(ReleaseSubmission::testFlight));
    play->setPlayTrack(QStringLiteral("beta"));
    auto apple = addTarget(ReleasePlatform::ios, true);
    apple->setReleaseSubmissionRaw(rawValue(ReleaseSubmission::testFlight));
    EXPECT_EQ(pane.submission(ReleasePlatform::android), ReleaseSubmission::manual);
    EXPECT_EQ(pane.submission(ReleasePlatform::ios), ReleaseSubmission::testFlight);
    EXPECT_EQ(pane.shownPlayTrack(), QStringLiteral("beta"));

    // The pane's own choice wins and leaves the target alone.
    pane.setSubmission(ReleasePlatform::android, ReleaseSubmission::automatic);
    pane.setPlayTrack(QStringLiteral("production"));
    EXPECT_EQ(pane.submission(ReleasePlatform::android), ReleaseSubmission::automatic);
    EXPECT_EQ(pane.playUploadCaption(), QStringLiteral("Goes live on the track as soon as Google accepts it."));
    EXPECT_EQ(pane.shownPlayTrack(), QStringLiteral("production"));
    EXPECT_EQ(play->playTrack(), QStringLiteral("beta"));

    // Without a next tag the label is the store's version, the release's own when Play has none.
    EXPECT_EQ(pane.confirmationMessage(ReleasePlatform::android),
        QStringLiteral("Your code changes are saved and sent to GitHub, labelled 1.2.0. Your build steps on GitHub then "
                       "build the app and upload it."));
    EXPECT_EQ(pane.watchKey(*addSource(ReleasePlatform::ios, storeDir.path())), QStringLiteral("-:-"));
}

TEST_F(LocalReleaseScreenTest, RunStatusWordsTintsAndLinks)
{
    struct Case {
        std::optional<QString> status;
        std::optional<QString> conclusion;
        QString word;
        Tint tint;
    };
    const QList<Case> cases {
        {QStringLiteral("completed"), QStringLiteral("success"), QStringLiteral("Uploaded"), Tint::green},
        {QStringLiteral("completed"), QStringLiteral("cancelled"), QStringLiteral("Cancelled"), Tint::orange},
        {QStringLiteral("completed"), QStringLiteral("timed_out"), QStringLiteral("Failed"), Tint::red},
        {QStringLiteral("completed"), std::nullopt, QStringLiteral("Finished"), Tint::blue},
        {QStringLiteral("in_progress"), std::nullopt, QStringLiteral("Building"), Tint::blue},
        {QStringLiteral("pushed"), std::nullopt, QStringLiteral("Tag pushed"), Tint::blue},
        {QStringLiteral("queued"), std::nullopt, QStringLiteral("Waiting for GitHub"), Tint::blue},
        {std::nullopt, std::nullopt, QStringLiteral("Waiting for GitHub"), Tint::blue},
    };
    for (const Case &c : cases) {
        auto source = released(ReleasePlatform::ios, c.status, c.conclusion);
        EXPECT_EQ(LocalReleaseSection::statusWord(*source), c.word) << c.status.value_or("-").toStdString();
        EXPECT_EQ(LocalReleaseSection::statusTint(*source), c.tint) << c.word.toStdString();
        context().remove(source.get());
    }

    auto source = released(ReleasePlatform::ios, QStringLiteral("queued"));
    auto link = LocalReleaseSection::runLink(*source);
    EXPECT_EQ(link.title, QStringLiteral("Open Actions"));
    EXPECT_EQ(link.url, GitHubAppConfig::webBase().resolved(QUrl(QStringLiteral("octo/lumen/actions"))));
    source->setLastRunURL(QStringLiteral("https://github.com/octo/lumen/actions/runs/7"));
    EXPECT_EQ(LocalReleaseSection::runLink(*source).url, QUrl(QStringLiteral("https://github.com/octo/lumen/actions/runs/7")));
    // An unusable address still reads "Open the run" and goes to the repository's Actions page.
    source->setLastRunURL(QStringLiteral("not a url"));
    link = LocalReleaseSection::runLink(*source);
    EXPECT_EQ(link.title, QStringLiteral("Open the run"));
    EXPECT_EQ(link.url, GitHubAppConfig::webBase().resolved(QUrl(QStringLiteral("octo/lumen/actions"))));
}

TEST_F(LocalReleaseScreenTest, WaitingNotesCountWholeMinutesFromThePush)
{
    auto &pane = make();
    auto source = released(ReleasePlatform::ios, QStringLiteral("queued"));
    const QDateTime pushed = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    source->setLastTagPushedAt(pushed);
    EXPECT_TRUE(LocalReleaseSection::showsWaitingNotes(*source));
    EXPECT_TRUE(pane.waitingNotes(*source, pushed.addSecs(119)).isEmpty());
    EXPECT_EQ(pane.waitingNotes(*source, pushed.addSecs(120)),
        QStringList {QStringLiteral("GitHub hasn't shown a build for this label yet, 2 min so far.")});
    source->setLastRunID(5);
    EXPECT_EQ(pane.waitingNotes(*source, pushed.addSecs(185)),
        QStringList {QStringLiteral("Waiting for GitHub to start it, 3 min so far. It starts on its own.")});
    source->setLastRunStatus(QStringLiteral("in_progress"));
    EXPECT_FALSE(LocalReleaseSection::showsWaitingNotes(*source)) << "a building run has no waiting notes";
}

TEST_F(LocalReleaseScreenTest, FailureReportsAndBuildNumberNotes)
{
    ReleaseRunner::FailureReport report;
    report.stepName = QStringLiteral("Archive");
    report.errorLines = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")};
    auto view = LocalReleaseSection::failureReportView(report);
    EXPECT_EQ(view.stoppedAt, QStringLiteral("Stopped at: Archive"));
    EXPECT_FALSE(view.guidance);
    EXPECT_EQ(view.errorLines, QStringLiteral("one\ntwo\nthree"));
    // No free Mac: that guidance, whatever the lines say.
    report.noMachine = true;
    view = LocalReleaseSection::failureReportView(report);
    EXPECT_EQ(view.guidance, ReleaseRunner::Guidance::noMachine());

    auto &pane = make();
    EXPECT_EQ(pane.buildNumberNote(ReleasePlatform::ios, 12, 13),
        QStringLiteral("Pressing Release again sends it as build 13, because the store may already have build 12."));
}

TEST_F(LocalReleaseScreenTest, CardTextsFollowTheFoldersAndTheChecks)
{
    auto &pane = make();
    EXPECT_EQ(pane.setupSummary(), QStringLiteral("Choose the code folder for each store above."));
    EXPECT_FALSE(pane.canCheckSetup());
    EXPECT_FALSE(pane.releaseExplanation().contains(QStringLiteral(", like")));
    EXPECT_TRUE(pane.releaseExplanation().contains(QStringLiteral("set in What's New. That label")));
    const auto badge = pane.storeBadge(ReleasePlatform::ios);
    EXPECT_EQ(badge.kind, LocalReleaseSection::Badge::Kind::text);
    EXPECT_EQ(badge.text, QStringLiteral("Choose its code folder above"));

    // A folder that is gone: its problems count, once the check has run.
    addSource(ReleasePlatform::ios, storeDir.filePath(QStringLiteral("moved-away")));
    EXPECT_EQ(pane.setupSummary(), QStringLiteral("Checking the setup…"));
    runTask(pane.refresh());
    const qsizetype problems = pane.problems().size();
    ASSERT_GE(problems, 1);
    EXPECT_TRUE(pane.setupSummaryWarns());
    EXPECT_EQ(pane.setupSummary(), problems == 1 ? QStringLiteral("Fix the one item above, then press Check setup.")
                                                 : QStringLiteral("Fix the %1 items above, then press Check setup.").arg(problems));
    EXPECT_EQ(pane.storeBadge(ReleasePlatform::ios).text, QStringLiteral("%1 to fix").arg(problems));
    EXPECT_EQ(pane.storeBadge(ReleasePlatform::ios).tint, Tint::orange);
    EXPECT_TRUE(pane.canCheckSetup());
}

TEST_F(LocalReleaseScreenTest, CheckRowsSymbolsButtonsAndActions)
{
    auto &pane = make();
    SetupCheck advisory;
    advisory.advisory = true;
    EXPECT_EQ(LocalReleaseSection::checkSymbol(advisory).symbol, QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(LocalReleaseSection::checkSymbol(advisory).tint, Tint::orange);
    SetupCheck handled;
    handled.state = SetupCheck::State::handled;
    EXPECT_EQ(LocalReleaseSection::checkSymbol(handled).symbol, QStringLiteral("arrow.triangle.2.circlepath.circle.fill"));
    EXPECT_EQ(LocalReleaseSection::checkLinkTitle(handled), QStringLiteral("Open"));

    SetupCheck needs;
    needs.state = SetupCheck::State::problem;
    needs.platform = ReleasePlatform::android;
    needs.needs = {ReleaseNeed::playServiceAccount};
    EXPECT_FALSE(pane.checkButtonTitle(needs)) << "no set-up target: nothing to collect for";
    auto target = addTarget(ReleasePlatform::android, true);
    EXPECT_EQ(pane.checkButtonTitle(needs), QStringLiteral("Add it"));
    SetupCheck both = needs;
    both.action = SetupCheck::Action::confirmPlayPermission;
    EXPECT_EQ(pane.checkButtonTitle(both), QStringLiteral("Mark as completed"));

    pane.performCheckAction(needs);
    ASSERT_TRUE(pane.collecting());
    EXPECT_EQ(pane.collecting()->id, target->id());
    EXPECT_EQ(pane.collecting()->platform, ReleasePlatform::android);
    EXPECT_EQ(pane.collecting()->needs, needs.needs);

    // "Mark as completed" records the permission for the store key in use, and checks again.
    auto play = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
    context().insert(play);
    CredentialSync::writeSecret(R"({"type":"service_account"})", play->id());
    credentials.append(play);
    pane.setCredentials(credentials);
    target->setStoreCredentialID(play->id());
    pane.performCheckAction(both);
    EXPECT_EQ(target->playPermissionConfirmedFor(), play->id());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.checkedOnce() && !pane.checking(); }, uitest::eventually));

    // Choosing a folder from a row asks the screen for the panel, in the store's folder.
    std::optional<QString> asked;
    QObject::connect(&pane, &LocalReleaseSection::folderChoiceRequested, &pane,
        [&](ReleasePlatform, const QString &message, const std::optional<QString> &) { asked = message; });
    SetupCheck folder;
    folder.action = SetupCheck::Action::chooseFolder;
    pane.performCheckAction(folder);
    EXPECT_EQ(asked, QStringLiteral("Choose the folder with the App Store code for Lumen"));
}

TEST_F(LocalReleaseScreenTest, StoppingAFolderAndTheXcodeVersions)
{
    auto &pane = make();
    auto ios = addSource(ReleasePlatform::ios, storeDir.path());
    auto android = addSource(ReleasePlatform::android, storeDir.path());
    // Not while its build runs.
    android->setLastTag(QStringLiteral("android-v1"));
    android->setLastRunStatus(QStringLiteral("in_progress"));
    pane.stopReleasing(ReleasePlatform::android);
    EXPECT_TRUE(pane.source(ReleasePlatform::android));
    pane.stopReleasing(ReleasePlatform::ios);
    EXPECT_FALSE(pane.source(ReleasePlatform::ios));
    EXPECT_EQ(pane.source(ReleasePlatform::android), android) << "the other store keeps the same folder";
    EXPECT_EQ(pane.folderLine(ReleasePlatform::ios), QStringLiteral("No code folder chosen yet."));

    auto target = addTarget(ReleasePlatform::ios, true);
    for (const auto &[stored, offered] : QList<std::pair<QString, QStringList>> {
             {QStringLiteral("16.4"), {"16.4", "26.0", "27.0", "27.1"}},
             {QStringLiteral("27.0"), {"26.0", "27.0", "27.1"}},
             {QStringLiteral("9.0"), {"26.0", "27.0", "27.1", "9.0"}},
         }) {
        target->setXcodeVersion(stored);
        EXPECT_EQ(pane.xcodeVersions(), offered) << stored.toStdString();
    }
}
