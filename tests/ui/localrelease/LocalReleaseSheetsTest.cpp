#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"
#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

using localreleasetest::SectionTest;
using testsupport::runTask;

namespace {

// The section on screen in a window of its own, with the alerts it raises recorded.
class LocalReleaseSheetsTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        fixture = std::make_unique<releasetest::GitFixture>(QStringLiteral("octo/lumen"));
        previousAlerts = AlertPresenter::setHandler([this](QWidget *, const Alert &alert, AlertPresenter::Answer answer) {
            alerts.append(alert);
            answers.append(answer);
        });
    }
    void TearDown() override
    {
        AlertPresenter::setHandler(previousAlerts);
        window.reset();
        fixture.reset();
        SectionTest::TearDown();
    }

    LocalReleaseSection &show()
    {
        LocalReleaseSection &model = make();
        window = std::make_unique<QWidget>();
        window->resize(760, 900);
        auto *widget = new LocalReleaseSectionWidget(section.release(), window.get());
        widget->resize(760, 900);
        window->show();
        return model;
    }

    SheetHost *host() { return SheetHost::of(window.get()); }

    std::unique_ptr<releasetest::GitFixture> fixture;
    std::unique_ptr<QWidget> window;
    AlertPresenter::Handler previousAlerts;
    QList<Alert> alerts;
    QList<AlertPresenter::Answer> answers;
};

TEST_F(LocalReleaseSheetsTest, TheConfirmationIsAskedOncePerRequestAndItsAnswerActs)
{
    googleEnabled = false;
    fixture->write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags: ['v*']\njobs: {}\n");
    fixture->commitAll(QStringLiteral("Ship on tags"));
    fixture->git({QStringLiteral("push"), QStringLiteral("-q"), fixture->httpsAddress(), QStringLiteral("main:main")});
    addSource(ReleasePlatform::ios, fixture->work());
    LocalReleaseSection &model = show();
    runTask(model.refresh());
    ASSERT_TRUE(model.canRelease(ReleasePlatform::ios));

    model.askToRelease(ReleasePlatform::ios);
    model.setPlayTrack(QStringLiteral("internal")); // any later change raises nothing new
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Release to App Store?"));
    ASSERT_EQ(alerts[0].buttons.size(), 2);
    EXPECT_EQ(alerts[0].buttons[0].title, QStringLiteral("Cancel"));
    EXPECT_EQ(alerts[0].buttons[1].title, QStringLiteral("Release"));
    answers[0](0);
    EXPECT_FALSE(model.confirming());
    EXPECT_FALSE(model.running());

    model.askToRelease(ReleasePlatform::ios);
    ASSERT_EQ(alerts.size(), 2);
    answers[1](1);
    EXPECT_FALSE(model.confirming());
    EXPECT_TRUE(model.running());
    QElapsedTimer guard;
    guard.start();
    while (model.running() && guard.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(model.failure().has_value());
}

TEST_F(LocalReleaseSheetsTest, TheCelebrationAndTheNeedsSheetClearTheirStateWhenClosed)
{
    auto target = addTarget(ReleasePlatform::ios, false);
    LocalReleaseSection &model = show();

    model.setCelebration(QStringLiteral("Lumen 1.2.0 is on its way."));
    ASSERT_EQ(host()->count(), 1);
    auto *celebration = qobject_cast<SuccessCelebration *>(host()->topSheet());
    if (!celebration)
        celebration = host()->topSheet()->findChild<SuccessCelebration *>();
    ASSERT_NE(celebration, nullptr);
    celebration->doneButton()->click();
    QTest::qWait(20);
    EXPECT_FALSE(model.celebration());
    EXPECT_EQ(host()->count(), 0);

    // A target that is gone leaves nothing to collect.
    model.setCollecting(ReleaseRunner::Blocked {QUuid::createUuid(), QStringLiteral("Gone"), ReleasePlatform::ios,
        {ReleaseNeed::appleTeamID}});
    EXPECT_FALSE(model.collecting());
    EXPECT_EQ(host()->count(), 0);

    model.setCollecting(ReleaseRunner::Blocked {target->id(), target->displayName(), ReleasePlatform::ios,
        {ReleaseNeed::appleTeamID}});
    ASSERT_EQ(host()->count(), 1);
    EXPECT_NE(qobject_cast<ReleaseNeedsSheetWidget *>(host()->topSheet()), nullptr);
    host()->dismissTop();
    QTest::qWait(20);
    EXPECT_FALSE(model.collecting());
}

} // namespace
