#include "app/core/AppUpdate.h"
#include "app/core/UserDefaults.h"
#include "app/ui/core/AppUpdateGate.h"
#include "app/ui/core/AppUpdateGateWidget.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/TopBar.h"
#include "app/ui/kit/UrlOpener.h"
#include "tests/support/FakeServer.h"
#include "tests/core/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

class AppUpdateGateTest : public testsupport::TempProfileTest
{
protected:
    FakeServer server;
    QList<QUrl> opened;
    UrlOpener::Handler previous;

    void SetUp() override
    {
        UserDefaults::standard().setValue(
            AppUpdate::minimumVersionUrlKey(), server.baseUrl().toString() + QStringLiteral("/app-version.json"));
        UserDefaults::standard().setValue(
            AppUpdate::lookupUrlKey(), server.baseUrl().toString() + QStringLiteral("/lookup"));
        server.on("GET", "/app-version.json", FakeResponse::json(200, R"({"minimumVersion":"1.3"})"));
        server.on("GET", "/lookup", FakeResponse::json(200, R"({"resultCount":1,"results":[{"version":"1.5"}]})"));
        previous = UrlOpener::setHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { UrlOpener::setHandler(previous); }

    // Runs the check to its end; the gate's own start then finds it done and asks nothing more.
    static void settle(AppUpdate &update, AppUpdateGate &gate)
    {
        coretest::runTask(update.check());
        gate.start();
    }
};

} // namespace

TEST_F(AppUpdateGateTest, WhatTheGateShowsFollowsTheCheck)
{
    struct Row
    {
        const char *installed;
        bool banner;
        bool required;
    };
    const Row rows[] = {{"1.2", false, true}, {"1.4", true, false}, {"2.0", false, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.installed);
        AppUpdate update(QString::fromLatin1(row.installed));
        AppUpdateGate gate(update);
        int changes = 0;
        QObject::connect(&gate, &AppUpdateGate::changed, [&] { ++changes; });
        EXPECT_FALSE(gate.bannerShown() || gate.requiredShown());
        settle(update, gate);
        EXPECT_EQ(gate.bannerShown(), row.banner);
        EXPECT_EQ(gate.requiredShown(), row.required);
        EXPECT_EQ(changes, row.banner || row.required ? 1 : 0);
    }
}

TEST_F(AppUpdateGateTest, BannerTextsAndLater)
{
    AppUpdate update(QStringLiteral("1.4"));
    AppUpdateGate gate(update);
    settle(update, gate);
    EXPECT_EQ(gate.bannerTitle(), QStringLiteral("Version 1.5 is available"));
    EXPECT_EQ(AppUpdateGate::bannerMessage(), QStringLiteral("Update to get the newest features and fixes."));
    gate.later();
    EXPECT_FALSE(gate.bannerShown());
    EXPECT_TRUE(opened.isEmpty());

    // The same version brings no banner at the next start.
    AppUpdate next(QStringLiteral("1.4"));
    AppUpdateGate nextGate(next);
    settle(next, nextGate);
    EXPECT_FALSE(nextGate.bannerShown());
}

TEST_F(AppUpdateGateTest, UpdateOpensTheStoreAndDismisses)
{
    AppUpdate update(QStringLiteral("1.4"));
    AppUpdateGate gate(update);
    settle(update, gate);
    gate.update();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(gate.bannerShown());
    EXPECT_EQ(UserDefaults::standard().stringValue(AppUpdate::dismissedVersionKey()), QStringLiteral("1.5"));
}

TEST_F(AppUpdateGateTest, TheRequiredScreenStaysAfterItsButton)
{
    AppUpdate update(QStringLiteral("1.0"));
    AppUpdateGate gate(update);
    settle(update, gate);
    gate.openStore();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(gate.requiredShown());
    EXPECT_EQ(AppUpdateGate::requiredTitle(), QStringLiteral("Time to update"));

    // A gate built again (a reopened window) shows the same outcome without a new check.
    const int requests = server.requests().size();
    AppUpdateGate again(update);
    again.start();
    EXPECT_TRUE(again.requiredShown());
    EXPECT_EQ(server.requests().size(), requests);
}

// A package installed here cannot be updated from the App Store: the screens name the package's
// own way and open the download page of the setting. The Apple build keeps the App Store.
TEST_F(AppUpdateGateTest, TheUpdateScreensLeadWhereThisBuildIsUpdatedFrom)
{
    EXPECT_EQ(updateRoad(), UpdateRoad::packageManager);
    EXPECT_EQ(AppUpdateGate::requiredButtonTitle(), QStringLiteral("Open the Download Page"));
    EXPECT_EQ(AppUpdateGate::requiredMessage(),
        QStringLiteral("This version of Brevano is no longer supported. Update from the system's package manager or "
                       "the download page to keep working on your projects. Your projects are safe and will be "
                       "waiting for you."));
    EXPECT_EQ(AppUpdateGate::requiredButtonTitle(UpdateRoad::appStore), QStringLiteral("Open the Mac App Store"));
    EXPECT_EQ(AppUpdateGate::requiredMessage(UpdateRoad::appStore),
        QStringLiteral("This version of Brevano is no longer supported. Update from the Mac App Store to keep working "
                       "on your projects. Your projects are safe and will be waiting for you."));
    EXPECT_EQ(updatePageURL(UpdateRoad::appStore), appStoreProductPageURL());
    EXPECT_TRUE(appStoreProductPageURL()->toString().startsWith(QStringLiteral("https://apps.apple.com/app/id")));

    // The real page by default; a setting that is no https address leaves the default in force,
    // an https address the user typed is taken.
    const QUrl real(QStringLiteral("https://vandrelstudio.com/brevano"));
    EXPECT_EQ(updatePageURL(), real);
    const struct
    {
        const char *setting;
        QUrl page;
    } rows[] = {
        {"not an address", real},
        {"http://vandrelstudio.com/brevano", real},
        {"http://evil.example/brevano", real},
        {"file:///etc/passwd", real},
        {"javascript:alert(1)", real},
        {"https:///no-host", real},
        {"https://downloads.example.org/brevano", QUrl(QStringLiteral("https://downloads.example.org/brevano"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        UserDefaults::standard().setValue(AppUpdate::downloadPageUrlKey(), QString::fromLatin1(row.setting));
        EXPECT_EQ(updatePageURL(), row.page);
        EXPECT_EQ(ratingPageURL(), row.page);
    }

    const QUrl page(QStringLiteral("https://mirror.example.net/brevano/download"));
    UserDefaults::standard().setValue(AppUpdate::downloadPageUrlKey(), page.toString());
    AppUpdate required(QStringLiteral("1.0"));
    AppUpdateGate gate(required);
    settle(required, gate);
    AppUpdateGateWidget widget(&gate, new QWidget);
    widget.resize(1000, 650);
    widget.show();
    auto *open = widget.findChild<QPushButton *>(QStringLiteral("openStore"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open the Download Page"));
    open->click();
    AppUpdate available(QStringLiteral("1.4"));
    AppUpdateGate bannerGate(available);
    settle(available, bannerGate);
    bannerGate.update();
    EXPECT_EQ(opened, (QList<QUrl> {page, page}));
    EXPECT_TRUE(gate.requiredShown());
}

TEST_F(AppUpdateGateTest, TheBannerSlidesInAndOutOnTheSpringAndIsAtOnceWithoutAnimations)
{
    AppUpdate update(QStringLiteral("1.4"));
    AppUpdateGate gate(update);
    settle(update, gate);
    {
        AppUpdateGateWidget still(&gate, new QWidget);
        still.resize(800, 600);
        still.show();
        EXPECT_TRUE(still.banner()->isVisible());
        EXPECT_EQ(still.banner()->y(), 16);
        EXPECT_EQ(still.findChild<QVariantAnimation *>(), nullptr);
    }

    AnimationPolicy::setOverride(true);
    AppUpdateGateWidget widget(&gate, new QWidget);
    widget.resize(800, 600);
    widget.show();
    UpdateReminderBanner *banner = widget.banner();
    const auto opacity = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(banner->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    auto *in = widget.findChild<QVariantAnimation *>(QStringLiteral("transition:banner"));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_LE(banner->geometry().bottom(), 0); // above the top edge, out of sight
    EXPECT_EQ(opacity(), 0.0);
    in->setCurrentTime(in->duration() / 4);
    EXPECT_GT(banner->y(), -banner->height());
    EXPECT_LT(banner->y(), 16);
    EXPECT_GT(opacity(), 0.0);
    EXPECT_LT(opacity(), 1.0);
    in->setCurrentTime(in->duration());
    EXPECT_EQ(banner->y(), 16); // no overshoot past its place
    EXPECT_EQ(opacity(), 1.0);

    // "Later": the banner leaves the same way and is hidden once out of sight.
    banner->laterButton()->click();
    auto *out = widget.findChild<QVariantAnimation *>(QStringLiteral("transition:banner"));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(banner->isVisible());
    out->setCurrentTime(out->duration());
    EXPECT_FALSE(banner->isVisible());
    AnimationPolicy::setOverride(std::nullopt);
}

TEST_F(AppUpdateGateTest, ThePageIsLaidOutBelowTheBannerSoNothingOfItLiesUnderIt)
{
    AppUpdate update(QStringLiteral("1.4"));
    AppUpdateGate gate(update);
    settle(update, gate);
    // A page whose top bar (title, profile chip, Add, Settings) is 70 points tall, then a list.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(page);
    bar->setFixedHeight(70);
    TopBar::mark(bar);
    column->addWidget(bar);
    column->addStretch(1);
    AppUpdateGateWidget widget(&gate, page);
    widget.resize(1000, 650);
    widget.show();
    QCoreApplication::processEvents();
    UpdateReminderBanner *banner = widget.banner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->y(), 16);
    EXPECT_LE(banner->width(), 640);
    // The page keeps the whole window (its background runs on under the banner), and what it
    // lays out, its top bar first, starts 16 points below the banner.
    EXPECT_EQ(page->geometry(), widget.rect());
    const QRect barShown(bar->mapTo(&widget, QPoint(0, 0)), bar->size());
    EXPECT_EQ(barShown.top(), banner->geometry().bottom() + 1 + 16);
    EXPECT_FALSE(banner->geometry().intersects(barShown));

    // Later: the page's layout starts at the top again.
    banner->laterButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(bar->mapTo(&widget, QPoint(0, 0)).y(), 0);
}

// The desktop's opener itself (no stand-in): one that answers it failed (no browser set up) has the
// required screen's button tell so and show the address to copy; one that opens tells nothing. The
// opener gets the address as its one argument.
TEST_F(AppUpdateGateTest, AnOpenerThatFailsIsToldWithTheAddressToCopy)
{
    UrlOpener::setHandler({});
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    AppUpdate required(QStringLiteral("1.0"));
    AppUpdateGate gate(required);
    settle(required, gate);
    const QUrl page(QStringLiteral("https://vandrelstudio.com/brevano"));
    kittest::RecordedAlerts alerts;
    // First an opener that opens, then one that fails: only the second is told.
    for (const int code : {0, 4}) {
        SCOPED_TRACE(code);
        const QString asked = bin.filePath(QStringLiteral("asked-%1").arg(code));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\nexit %2\n")
                         .arg(asked)
                         .arg(code)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        gate.openStore();
        ASSERT_TRUE(uitest::waitUntil([&] { return QFileInfo::exists(asked); }));
        QFile argument(asked);
        ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
        EXPECT_EQ(argument.readAll(), page.toString().toUtf8());
    }
    ASSERT_TRUE(uitest::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown[0].alert.message.contains(page.toString()));
    EXPECT_EQ(alerts.shown[0].alert.shownButtons().first().title, QStringLiteral("Copy Address"));
    qputenv("PATH", path);
    EXPECT_TRUE(gate.requiredShown());
}
