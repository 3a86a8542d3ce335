#include "tests/ui/git/GitTestSupport.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/targets/TargetCard.h"
#include "app/ui/targets/TargetCardWidget.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>

using gittest::GitScreenTest;
using testsupport::runTask;
using Row = TargetCard::Row;

namespace {

class TargetCardTest : public GitScreenTest
{
protected:
    void SetUp() override
    {
        GitScreenTest::SetUp();
        github.addRepo(QStringLiteral("octo"), QStringLiteral("shop"));
        githubAccount = account(QStringLiteral("Work"), QStringLiteral("octocat"));
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), githubAccount->id());
    }

    std::shared_ptr<ReleaseTarget> shopTarget(ReleasePlatform platform, bool setUp = true)
    {
        ReleaseTarget::Setup setup;
        setup.platform = platform;
        setup.displayName = QStringLiteral("Shop");
        setup.githubAccountID = githubAccount->id();
        setup.repoFullName = QStringLiteral("octo/shop");
        setup.repoOwner = QStringLiteral("octo");
        setup.repoName = QStringLiteral("shop");
        setup.defaultBranch = QStringLiteral("main");
        auto made = ReleaseTarget::make(setup);
        if (setUp)
            made->setLastSetupAt(QDateTime::currentDateTimeUtc());
        context().insert(made);
        return made;
    }

    std::unique_ptr<TargetCard> card(const std::shared_ptr<ReleaseTarget> &target)
    {
        return std::make_unique<TargetCard>(context(), target, [this] { ++deletes; }, TargetCard::Services {runClock});
    }

    // Runs Run to its end, moving the clock on whenever the lookup waits.
    void run(TargetCard &card)
    {
        bool done = false;
        auto runner = [&]() -> QCoro::Task<void> {
            co_await card.triggerRelease();
            done = true;
        };
        auto task = runner();
        while (!done) {
            ASSERT_TRUE(uitest::waitUntil([&] { return done || runClock->sleeperCount() > 0; }));
            if (!done) {
                ++waits;
                if (onWait)
                    onWait(waits);
                runClock->advance(std::chrono::milliseconds(TargetCard::runLookupSpacingMs));
            }
        }
    }

    QJsonObject runOf(qint64 id, const QString &file, const QDateTime &created, const QString &status = "in_progress")
    {
        return QJsonObject {{"id", id}, {"status", status}, {"html_url", QStringLiteral("https://github.example/runs/%1").arg(id)},
            {"path", ".github/workflows/" + file}, {"event", "workflow_dispatch"},
            {"created_at", created.toUTC().toString(Qt::ISODate)}};
    }

    std::shared_ptr<CredentialSet> githubAccount;
    std::shared_ptr<testsupport::ManualClock> runClock
        = std::make_shared<testsupport::ManualClock>(QDateTime::currentDateTimeUtc().addSecs(-1));
    int deletes = 0;
    int waits = 0;
    std::function<void(int)> onWait;
};

} // namespace

TEST_F(TargetCardTest, SummaryRowsFollowTheTarget)
{
    auto play = CredentialSet::make(QStringLiteral("Play key"), CredentialType::googlePlay);
    context().insert(play);
    auto noLogin = account(QStringLiteral("Bot"), std::nullopt);
    struct Case
    {
        std::function<void(ReleaseTarget &)> change;
        QList<Row> rows;
    };
    const QList<Case> cases {
        {[](ReleaseTarget &) {},
            {{"Repository", "octo/shop"}, {"Account", "@octocat"}, {"App Store Connect", "—"}}},
        {[&](ReleaseTarget &t) {
             t.setPlatformRaw("android");
             t.setSubPath(QString());
             t.setPackageName(QStringLiteral("com.shop"));
             t.setStoreCredentialID(play->id());
         },
            {{"Repository", "octo/shop"}, {"Account", "@octocat"}, {"Google Play", "Play key"}, {"Identifier", "com.shop"}}},
        {[&](ReleaseTarget &t) {
             t.setSubPath(QStringLiteral("ios"));
             t.setBundleID(QString()); // present but empty: no Identifier row
             t.setPackageName(QStringLiteral("com.shop"));
             t.setGithubAccountID(noLogin->id());
         },
            {{"Repository", "octo/shop"}, {"Sub-project", "ios"}, {"Account", "—"}, {"App Store Connect", "—"}}},
        {[](ReleaseTarget &t) {
             t.setBundleID(QStringLiteral("com.shop.ios"));
             t.setGithubAccountID(QUuid::createUuid()); // disconnected
             t.setStoreCredentialID(QUuid::createUuid());
         },
            {{"Repository", "octo/shop"}, {"Account", "—"}, {"App Store Connect", "—"}, {"Identifier", "com.shop.ios"}}},
    };
    for (const Case &c : cases) {
        auto target = shopTarget(ReleasePlatform::ios);
        c.change(*target);
        auto view = card(target);
        EXPECT_EQ(view->rows(), c.rows);
        EXPECT_EQ(view->headerIcon(), target->isAndroid() ? "smartphone" : "apple.logo");
    }
}

TEST_F(TargetCardTest, LastRunLineAndRunButton)
{
    auto target = shopTarget(ReleasePlatform::ios, false);
    auto view = card(target);
    EXPECT_FALSE(view->canRun());
    EXPECT_EQ(view->runHelp(), "Set up the target first");
    target->setLastRunURL(QStringLiteral("https://github.com/octo/shop/actions/runs/1"));
    EXPECT_FALSE(view->lastRunStatus()); // a link without a status shows no line
    const QList<std::tuple<QString, QString, bool, bool>> cases {
        {"completed", "https://github.com/octo/shop/actions/runs/1", true, true},
        {"Completed", "not an address", false, false},
        {"in_progress", "javascript:alert(1)", false, false},
        {"queued", "https://github.com/x", false, true},
    };
    for (const auto &[status, url, green, link] : cases) {
        target->setLastRunStatus(status);
        target->setLastRunURL(url);
        EXPECT_EQ(view->lastRunIsCompleted(), green) << status.toStdString();
        EXPECT_EQ(view->lastRunLink().has_value(), link) << url.toStdString();
    }
    target->setLastSetupAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(view->canRun());
    EXPECT_EQ(view->runHelp(), "Trigger the release workflow");
    view->remove();
    EXPECT_EQ(deletes, 1);
}

TEST_F(TargetCardTest, RunWithoutItsAccountSendsNothing)
{
    auto target = shopTarget(ReleasePlatform::ios);
    target->setGithubAccountID(QUuid::createUuid());
    auto view = card(target);
    run(*view);
    EXPECT_EQ(view->runMessage(), QStringLiteral("GitHub account for this deployment is missing."));
    EXPECT_FALSE(view->running());
    EXPECT_TRUE(github.server().requests().isEmpty());
}

TEST_F(TargetCardTest, RunDispatchesTheTargetsWorkflowAndStoresItsRun)
{
    github.setRunsOnDispatch(true);
    auto target = shopTarget(ReleasePlatform::android);
    target->setReleaseBranch(QStringLiteral("release"));
    auto view = card(target);
    run(*view);

    const auto posts = github.server().requests("POST", ".*");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].path, "/repos/octo/shop/actions/workflows/release-android.yml/dispatches");
    EXPECT_EQ(posts[0].header("Authorization"), "Bearer " + testsupport::FakeGitHub::token().toUtf8());
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].body).object(), (QJsonObject {{"ref", "main"}}));
    EXPECT_EQ(target->lastRunStatus(), QStringLiteral("queued"));
    EXPECT_EQ(target->lastRunURL(), github.baseUrl().toString() + "/web/runs/1000");
    EXPECT_EQ(view->runMessage(), QStringLiteral("Triggered a release run."));
    EXPECT_FALSE(view->running());
    EXPECT_EQ(waits, 0);
}

TEST_F(TargetCardTest, OnlyARunOfThisWorkflowStartedByTheDispatchIsTaken)
{
    auto target = shopTarget(ReleasePlatform::ios);
    target->setLastRunURL(QStringLiteral("https://github.example/runs/1"));
    const QDateTime now = runClock->now();
    // The other platform's newest run and this workflow's older run are not this dispatch's.
    github.addRun("octo", "shop", runOf(1, "release-ios.yml", now.addSecs(-3600), "completed"));
    github.addRun("octo", "shop", runOf(2, "release-android.yml", now.addSecs(5)));
    auto view = card(target);
    run(*view);
    EXPECT_EQ(waits, TargetCard::runLookups - 1);
    EXPECT_EQ(github.server().requests("GET", "/repos/octo/shop/actions/runs").size(), TargetCard::runLookups);
    EXPECT_EQ(target->lastRunStatus(), QStringLiteral("queued"));
    EXPECT_EQ(target->lastRunURL(), std::nullopt);
    EXPECT_EQ(view->runMessage(), QStringLiteral("Triggered a release run."));
}

TEST_F(TargetCardTest, TheRunIsAskedForAgainUntilItShows)
{
    auto target = shopTarget(ReleasePlatform::ios);
    github.server().enqueue("GET", "/repos/octo/shop/actions/runs", testsupport::FakeResponse::json(502, "{}"));
    onWait = [&](int wait) {
        if (wait == 2)
            github.addRun("octo", "shop", runOf(7, "release-ios.yml", runClock->now()));
    };
    auto view = card(target);
    run(*view);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(target->lastRunStatus(), QStringLiteral("in_progress"));
    EXPECT_EQ(target->lastRunURL(), QStringLiteral("https://github.example/runs/7"));
}

TEST_F(TargetCardTest, ARefusedDispatchChangesNothing)
{
    auto target = shopTarget(ReleasePlatform::ios);
    target->setLastRunStatus(QStringLiteral("completed"));
    target->setLastRunURL(QStringLiteral("https://github.example/runs/1"));
    github.server().enqueue("POST", "/repos/octo/shop/actions/workflows/release-ios.yml/dispatches",
        testsupport::FakeResponse::json(422, R"({"message":"Workflow does not have 'workflow_dispatch' trigger"})"));
    auto view = card(target);
    run(*view);
    ASSERT_TRUE(view->runMessage());
    EXPECT_NE(view->runMessage(), QStringLiteral("Triggered a release run."));
    EXPECT_FALSE(view->running());
    EXPECT_EQ(target->lastRunStatus(), QStringLiteral("completed"));
    EXPECT_EQ(target->lastRunURL(), QStringLiteral("https://github.example/runs/1"));
    EXPECT_TRUE(github.server().requests("GET", "/repos/octo/shop/actions/runs").isEmpty());
}

TEST_F(TargetCardTest, SetUpAndRunStandTwelveApartWithEqualRoomAboveAndBelow)
{
    const uitest::BrandLook look; // the program's style lays the kit's buttons out
    TargetCardWidget widget(card(shopTarget(ReleasePlatform::ios)).release(), {});
    widget.resize(680, widget.sizeHint().height());
    widget.show();
    // The buttons read their layout margins again once they have their room; the layout follows.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    auto *setUp = widget.findChild<QWidget *>(QStringLiteral("setUp"));
    auto *run = widget.findChild<QWidget *>(QStringLiteral("run"));
    auto *repository = widget.findChild<QWidget *>(QStringLiteral("value:Repository"));
    ASSERT_TRUE(setUp && run && repository);
    QWidget *card = run->parentWidget();
    const auto inCard = [card](QWidget *w, const QMargins &glow) {
        return QRect(w->mapTo(card, QPoint(0, 0)), w->size()).marginsRemoved(glow);
    };
    const QRect setUpCapsule = inCard(setUp, BrandSecondaryButtonStyle::margins());
    const QRect runCapsule = inCard(run, BrandButtonStyle {false, false}.margins());
    EXPECT_EQ(runCapsule.left() - setUpCapsule.right() - 1, 12);
    EXPECT_NEAR(setUpCapsule.center().y(), runCapsule.center().y(), 1);
    const QRect rows = inCard(repository->parentWidget()->parentWidget(), {});
    const int above = runCapsule.top() - rows.bottom() - 1;
    const int below = card->height() - runCapsule.bottom() - 1;
    EXPECT_EQ(above, below);
}

TEST(ReleaseTargetsReview, HeaderCountsTheTargets)
{
    ReleaseTargetsReviewView review({ReleaseTarget::make({}), ReleaseTarget::make({})});
    EXPECT_EQ(review.headerSentence(),
        "You configured 2 platforms. Open each and press Deploy on the last step — they build and ship independently.");
}
