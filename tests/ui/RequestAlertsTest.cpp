/*
 * These tests drive widgets built on real models and check that a question or failure raises one
 * alert per request, even when the model signals changes in between. Each scenario is handed to
 * uitest::expectRaisedOncePerRequest as a bundle of callbacks: make the request, stir the model,
 * answer the alert, count the alerts shown, count the change signals. The fixture records alerts
 * instead of waiting on a user, and its press() answers them by button title. Every answer goes
 * back through the alert, so the checks that follow it also cover the model's cleared state.
 */
#include "tests/ui/git/GitTestSupport.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/git/GitPane.h"
#include "app/ui/git/GitPaneWidget.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/ui/git/ManageAccountsViewWidget.h"
#include "app/ui/projects/PlatformsEditor.h"
#include "app/ui/projects/ProjectSettingsTab.h"
#include "app/ui/projects/ProjectSettingsTabWidget.h"
#include "app/ui/screenshots/CreativeAssetSection.h"
#include "app/ui/screenshots/CreativeAssetSectionWidget.h"
#include "tests/ui/core/OneShotRequest.h"
#include "tests/ui/kit/KitFakes.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSignalSpy>

using gittest::GitScreenTest;
using testsupport::runTask;

namespace {

// Screens that ask before they act: each alert is shown once per request the model makes, however
// often the model changes meanwhile, and the button pressed answers the model.
class RequestAlertsTest : public GitScreenTest
{
protected:
    // Counts every recorded alert with this title, answered or not. The number therefore doesn't
    // fall when an alert is closed, and a repeated alert shows up as an extra one.
    int shown(const QString &title) const
    {
        return int(std::count_if(alerts.shown.cbegin(), alerts.shown.cend(),
            [&](const kittest::RecordedAlerts::Shown &s) { return s.alert.title == title; }));
    }
    // Presses the button with this title on the newest alert that is still open.
    void press(const QString &button)
    {
        // Searches from the newest alert back, skipping answered ones, so that a button title
        // shared by several alerts, such as Cancel, reaches the latest open one.
        for (int i = int(alerts.shown.size()) - 1; i >= 0; --i) {
            if (pressed.contains(i))
                continue;
            const QList<Alert::Button> buttons = alerts.shown[i].alert.shownButtons();
            for (int b = 0; b < buttons.size(); ++b) {
                if (buttons[b].title == button) {
                    // Marked before it is answered, so that this alert already counts as closed if
                    // answering it leads to further alerts or presses.
                    pressed.insert(i);
                    alerts.answer(b, i);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no open alert has " << qPrintable(button);
    }

    // The first locale is also passed on its own, so the list must not be empty.
    std::shared_ptr<Project> project(QList<TargetPlatform> platforms, QList<LocaleCode> locales)
    {
        auto made = Project::make(QStringLiteral("Shop"), platforms, locales, locales.first(), QString());
        context().insert(made);
        return made;
    }

    kittest::RecordedAlerts alerts;
    // Positions in alerts.shown that press() has answered. They stay valid only while that list
    // keeps its entries in order.
    QSet<int> pressed;
};

} // namespace

TEST_F(RequestAlertsTest, AccountsAskBeforeDisconnectingAndSayWhenTheKeyringRefuses)
{
    auto work = account(QStringLiteral("Work"), QStringLiteral("work"));
    // Stored under the account's id, so that disconnecting has a secret to remove.
    CredentialSync::writeSecret("ghp_work", work->id());
    ManageAccountsViewWidget widget(new ManageAccountsView(context()), {});
    ManageAccountsView *view = widget.model();
    QSignalSpy changes(view, &ManageAccountsView::changed);
    // Adds data tied to the same account without requesting anything, which must not bring the
    // question up again.
    auto stir = [&] { target(QStringLiteral("iOS"), work->id()); };
    auto changed = [&] { return int(changes.count()); };

    uitest::expectRaisedOncePerRequest({"disconnect question", [&] { view->requestDisconnect(work); }, stir,
        [&] { press(QStringLiteral("Cancel")); }, [&] { return shown(QStringLiteral("Disconnect @work?")); }, changed});
    EXPECT_FALSE(view->pendingDisconnect());

    // From here removing a secret fails, so a confirmed disconnect ends in the failure alert and
    // the account stays.
    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::unavailable);
    uitest::expectRaisedOncePerRequest({"keyring failure",
        [&] {
            // The request includes confirming the question, because the alert counted here is the
            // one that follows it.
            view->requestDisconnect(work);
            press(QStringLiteral("Disconnect"));
        },
        stir, [&] { press(QStringLiteral("OK")); }, [&] { return shown(QStringLiteral("The account is still connected")); },
        changed});
    EXPECT_FALSE(view->failure());

    // With removal working again, the same two steps as before now delete the account.
    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::success);
    view->requestDisconnect(work);
    press(QStringLiteral("Disconnect"));
    EXPECT_TRUE(work->isDeleted());
}

TEST_F(RequestAlertsTest, OtherScreensAskOncePerRequest)
{
    // The Git pane, asking about the computer's git login.
    auto shop = project({TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))});
    GitPane::Services services {};
    // The answer step below removes this same key from the defaults; the two strings must match.
    services.consentKey = [] { return QStringLiteral("github.useComputerLogin"); };
    services.hasComputerLogin = []() -> QCoro::Task<bool> { co_return true; };
    auto *pane = new GitPane(context(), shop, nullptr, std::nullopt, services);
    GitPaneWidget paneWidget(pane, {});
    QSignalSpy paneChanges(pane, &GitPane::changed);
    int accounts = 0;

    // The settings tab, asking before a platform's work goes.
    auto tabbed = project({TargetPlatform::ios, TargetPlatform::ipados}, {LocaleCode(QStringLiteral("en-US"))});
    // Puts one image where the iPad's en-US screenshots are kept, so that removing the platform
    // has work to lose and must ask.
    const QString shots = ProfileStore::projectFolder(*tabbed) + QStringLiteral("/screenshots/source/")
        + screenshotSize(TargetPlatform::ipados).id + QStringLiteral("/en-US");
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(QImage(10, 20, QImage::Format_RGB32).save(shots + QStringLiteral("/01.png")));
    ProjectSettingsTabWidget settings(new ProjectSettingsTab(tabbed), {}, nullptr);
    PlatformsEditor *platforms = settings.platformsEditor();
    QSignalSpy platformChanges(platforms, &PlatformsEditor::changed);

    // The header and search images, asking before the user's own images or lines are replaced.
    const LocaleCode en(QStringLiteral("en-US"));
    const LocaleCode de(QStringLiteral("de-DE"));
    auto media = project({TargetPlatform::ios}, {en, de});
    // Gives each question its own cause: the en-US header image is what generating would replace,
    // and the de-DE line is what applying to all languages would replace.
    CreativeAssetStore::write(QByteArray("png"), ProfileStore::projectFolder(*media), CreativePlacement::header, en);
    ProjectScreens::setCreativeLine(*media, QStringLiteral("Mein Fokus"), CreativePlacement::header, de);
    CreativeAssetSection::Services mediaServices;
    mediaServices.scheduleVault = [](const std::shared_ptr<Project> &) {};
    CreativeAssetSection section(media, en, DeviceSlot::slots(*media), mediaServices);
    // Declared after the section it points to, so it is destroyed first.
    CreativeAssetSectionWidget sectionWidget(&section);
    QSignalSpy sectionChanges(&section, &CreativeAssetSection::changed);

    // The returned callback refers to the spy itself and reads its current count on each call, so
    // the spy must outlive it.
    auto count = [](const QSignalSpy &spy) { return [&spy] { return int(spy.count()); }; };
    // The title is captured by value because the parameter is gone by the time the callback runs.
    auto titled = [this](QString title) { return [this, title] { return shown(title); }; };
    for (const uitest::OneShotRequest &request : {
             uitest::OneShotRequest {"computer login", [&] { runTask(pane->beginSetup(ReleasePlatform::ios)); },
                 [&] { account(QStringLiteral("Account %1").arg(++accounts), std::nullopt); },
                 [&] {
                     press(QStringLiteral("Not Now"));
                     EXPECT_FALSE(pane->askingComputerLogin());
                     // Clears any answer kept under the consent key, and the next line closes the
                     // setup, so that another beginSetup can ask afresh instead of finding the
                     // matter settled.
                     UserDefaults::standard().remove(QStringLiteral("github.useComputerLogin"));
                     pane->closeSetup();
                 },
                 titled(GitPane::computerLoginTitle()), count(paneChanges)},
             uitest::OneShotRequest {"platform removal", [&] { platforms->toggle(TargetPlatform::ipados); },
                 [&] { platforms->toggle(TargetPlatform::macos); },
                 [&] {
                     // The iPad is among the project's platforms, so toggling it asks to remove
                     // it; cancelling must drop the pending removal.
                     press(QStringLiteral("Cancel"));
                     EXPECT_FALSE(platforms->pendingRemoval());
                 },
                 titled(QStringLiteral("Remove iPad?")), count(platformChanges)},
             uitest::OneShotRequest {"replace own images", [&] { section.generate(); }, [&] { section.setCollapsed(true); },
                 [&] {
                     press(QStringLiteral("Cancel"));
                     EXPECT_FALSE(section.confirmingReplace());
                 },
                 titled(CreativeAssetSection::replaceTitle()), count(sectionChanges)},
             uitest::OneShotRequest {"replace other languages", [&] { section.applyToAllLanguages(); },
                 [&] { section.setCollapsed(true); },
                 [&] {
                     press(QStringLiteral("Cancel"));
                     EXPECT_FALSE(section.confirmingApplyAll());
                 },
                 titled(CreativeAssetSection::applyAllTitle()), count(sectionChanges)},
         })
        uitest::expectRaisedOncePerRequest(request);
    // Toggled in every request but cancelled each time, the platform must still be there.
    EXPECT_TRUE(tabbed->platforms().contains(TargetPlatform::ipados));
}
