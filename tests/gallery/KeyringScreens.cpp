// The main window while the keyring keeps Brevano from its profiles: the profile in use waiting for
// a locked keyring (before the prompt, while it is open, after a cancel), a keyring that does not
// answer, the main profile with a locked keyring, the profile in use listed at last while the user
// is busy (ready, with Open), and the profile screens in those states.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/AppScreens.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/core/KeyringNotice.h"
#include "app/ui/core/KeyringNoticeWidget.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/core/WaitingProfileGate.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/core/KeyringPromises.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/profiles/ManageProfilesSheet.h"
#include "app/ui/profiles/ManageProfilesSheetWidget.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileEditorSheetWidget.h"
#include "app/ui/profiles/ProfileSheets.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "app/ui/projects/ProjectAreaParts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QVBoxLayout>

namespace {

using Answer = InMemorySecretStore::UnlockAnswer;

const QSize window {1200, 760};
const QSize smallest {1000, 650};
const QSize large {1600, 1000};

enum class Keyring { locked, unlocking, cancelled, notAnswering, mainLocked, ready, notMade, none };

// A start whose profile store sees the keyring in `state`: a store of its own in the screen's
// scratch folder (the gallery's own store holds the main profile of the shared folders), with
// "Work" as the profile in use when Brevano last ran (the main profile for `mainLocked`).
class KeyringStart : public QObject
{
public:
    KeyringStart(const QString &folder, Keyring state, QObject *parent)
        : QObject(parent)
        , defaults(folder + QStringLiteral("/config/defaults.json"))
    {
        const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
        const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
        // With no keyring there is nowhere Work could be kept.
        if (state != Keyring::none)
            secrets->seed(SecretStore::Keychain::dataProtection,
                {ProfileStore::profilesService(), account, QJsonDocument(toJson(work).toObject()).toJson(), true});
        if (state != Keyring::mainLocked && state != Keyring::none)
            defaults.setValue(ProfileStore::activeIDKey(), account);
        if (state == Keyring::notAnswering)
            secrets->setNotAnswering(true);
        else if (state == Keyring::none)
            secrets->setNoKeyring(true);
        else if (state != Keyring::notMade)
            secrets->setLocked(true);
        // The keyring answers: every read of the screen goes to this one (the gallery has no system
        // keyring to answer them).
        if (state == Keyring::notMade) {
            previous = SecretStore::shared();
            SecretStore::setShared(secrets);
        }
        secrets->setUnlockAnswer(state == Keyring::cancelled ? Answer::cancels : Answer::waits);
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
        store = std::make_unique<ProfileStore>(secrets, defaults);
        qputenv("XDG_DATA_HOME", data);
        if (state == Keyring::unlocking || state == Keyring::cancelled)
            store->retryKeyring();
    }
    ~KeyringStart() override
    {
        if (previous)
            SecretStore::setShared(previous);
        ProfileSpace::setCurrent(ProfileSpace());
        // The next screens start with a keyring that answers.
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(SecretStore::Status::success);
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    UserDefaults defaults;
    std::unique_ptr<ProfileStore> store;
};

// The window's content as the application builds it: the root view over the open (main) profile
// and the keyring notice at its foot.
QWidget *mainWindow(gallery::Context &c, Keyring state, std::function<void(QWidget *, KeyringStart &)> act = {})
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), true);
    UserDefaults::standard().setValue(RootView::restoreOfferedKey(), true);
    auto *window = new AppBackground();
    auto *start = new KeyringStart(c.scratchFolder, state, window);
    ProfileStore &store = *start->store;
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *model = new RootView(*store.container()->mainContext());
    column->addWidget(
        new RootViewWidget(model, store, appScreens(projectAreaParts(store.container()->mainContext()))), 1);
    // Ready: the keyring is unlocked elsewhere while the user is in the middle of something.
    WaitingProfileGate *gate = nullptr;
    if (state == Keyring::ready)
        gate = new WaitingProfileGate(store, {[](WaitingProfileGate::Edits) { return true; }}, window);
    auto *notice = new KeyringNotice(store, gate);
    auto *noticeWidget = new KeyringNoticeWidget(notice, window);
    notice->setParent(noticeWidget);
    column->addWidget(noticeWidget);
    if (state == Keyring::ready) {
        start->secrets->setLocked(false);
        store.refresh();
    }
    if (act)
        act(window, *start);
    return window;
}

gallery::Screen windowScreen(const QString &name, QSize size, Keyring state,
    std::function<void(QWidget *, KeyringStart &)> act = {})
{
    return {name, size, [state, act](gallery::Context &c) { return mainWindow(c, state, act); }};
}

// The profile menu as it opens from the capsule, on its own.
QWidget *profileMenu(gallery::Context &c, Keyring state)
{
    auto *holder = new AppBackground();
    auto *start = new KeyringStart(c.scratchFolder, state, holder);
    if (state == Keyring::ready) {
        // Listed once the keyring is unlocked elsewhere, and held for the user's choice.
        start->store->setOpensWaitingProfileNow([] { return false; });
        start->secrets->setLocked(false);
        start->store->refresh();
    }
    auto *model = new ProfileSwitcher(*start->store, [] { }, [] { });
    auto *capsule = new ProfileSwitcherWidget(model, holder);
    model->setParent(capsule);
    Q_EMIT capsule->menu()->aboutToShow();
    auto *column = new QVBoxLayout(holder);
    column->addWidget(capsule, 0, Qt::AlignLeft);
    // The menu's items drawn in place, as the open menu shows them.
    auto *menu = new QMenu(holder);
    menu->setWindowFlags(Qt::Widget);
    menu->addActions(capsule->menu()->actions());
    column->addWidget(menu, 0, Qt::AlignLeft);
    column->addStretch();
    return holder;
}

} // namespace

BREVANO_GALLERY_SCREEN(keyringWaiting, windowScreen(QStringLiteral("core.keyring.waiting"), window, Keyring::locked));
BREVANO_GALLERY_SCREEN(keyringWaitingSmallest,
    windowScreen(QStringLiteral("core.keyring.waiting.smallest"), smallest, Keyring::locked));
BREVANO_GALLERY_SCREEN(keyringWaitingLarge, windowScreen(QStringLiteral("core.keyring.waiting.large"), large, Keyring::locked));
BREVANO_GALLERY_SCREEN(keyringUnlocking, windowScreen(QStringLiteral("core.keyring.unlocking"), window, Keyring::unlocking));
BREVANO_GALLERY_SCREEN(keyringUnlockingSmallest,
    windowScreen(QStringLiteral("core.keyring.unlocking.smallest"), smallest, Keyring::unlocking));
BREVANO_GALLERY_SCREEN(keyringCancelled, windowScreen(QStringLiteral("core.keyring.cancelled"), window, Keyring::cancelled));
BREVANO_GALLERY_SCREEN(keyringNotAnswering,
    windowScreen(QStringLiteral("core.keyring.notAnswering"), window, Keyring::notAnswering));
BREVANO_GALLERY_SCREEN(keyringNotAnsweringSmallest,
    windowScreen(QStringLiteral("core.keyring.notAnswering.smallest"), smallest, Keyring::notAnswering));
BREVANO_GALLERY_SCREEN(keyringReady, windowScreen(QStringLiteral("core.keyring.ready"), window, Keyring::ready));
BREVANO_GALLERY_SCREEN(keyringReadySmallest,
    windowScreen(QStringLiteral("core.keyring.ready.smallest"), smallest, Keyring::ready));
BREVANO_GALLERY_SCREEN(keyringReadyLarge, windowScreen(QStringLiteral("core.keyring.ready.large"), large, Keyring::ready));
BREVANO_GALLERY_SCREEN(keyringMainLocked, windowScreen(QStringLiteral("core.keyring.mainLocked"), window, Keyring::mainLocked));
BREVANO_GALLERY_SCREEN(keyringMainLockedSmallest,
    windowScreen(QStringLiteral("core.keyring.mainLocked.smallest"), smallest, Keyring::mainLocked));
// Two changes the keyring did not confirm and then turned out not to have made, told once it answers.
void loseTwoChanges(QWidget *, KeyringStart &start)
{
    const auto lose = [&](const QString &service, const QString &account) {
        start.secrets->answerLate(InMemorySecretStore::Operation::write);
        start.secrets->store(SecretStore::Keychain::dataProtection, {service, account, "lost", true});
        start.secrets->dropLate();
    };
    lose(ProfileSpace::currentScopedKey(KeychainStore::service()), QStringLiteral("anthropicOAuthAccessToken"));
    lose(ProfileSpace::currentScopedKey(CredentialSync::secretService()), QStringLiteral("A"));
    KeyringAnswers::shared().note(start.secrets->state());
    QCoreApplication::processEvents();
}
BREVANO_GALLERY_SCREEN(keyringNotMade,
    windowScreen(QStringLiteral("core.keyring.notMade"), window, Keyring::notMade, loseTwoChanges));
BREVANO_GALLERY_SCREEN(keyringNotMadeSmallest,
    windowScreen(QStringLiteral("core.keyring.notMade.smallest"), smallest, Keyring::notMade, loseTwoChanges));
BREVANO_GALLERY_SCREEN(keyringNotMadeLarge,
    windowScreen(QStringLiteral("core.keyring.notMade.large"), large, Keyring::notMade, loseTwoChanges));
BREVANO_GALLERY_SCREEN(keyringMenu, {QStringLiteral("core.keyring.menu"), {700, 360}, [](gallery::Context &c) {
    return profileMenu(c, Keyring::locked);
}});
BREVANO_GALLERY_SCREEN(keyringMenuMainLocked, {QStringLiteral("core.keyring.menu.mainLocked"), {700, 360},
    [](gallery::Context &c) { return profileMenu(c, Keyring::mainLocked); }});
BREVANO_GALLERY_SCREEN(keyringMenuNoKeyring, {QStringLiteral("core.keyring.menu.noKeyring"), {700, 360},
    [](gallery::Context &c) { return profileMenu(c, Keyring::none); }});
BREVANO_GALLERY_SCREEN(keyringMenuReady, {QStringLiteral("core.keyring.menu.ready"), {700, 360},
    [](gallery::Context &c) { return profileMenu(c, Keyring::ready); }});
BREVANO_GALLERY_SCREEN(keyringNone, windowScreen(QStringLiteral("core.keyring.noKeyring"), window, Keyring::none));
BREVANO_GALLERY_SCREEN(keyringNoneSmallest,
    windowScreen(QStringLiteral("core.keyring.noKeyring.smallest"), smallest, Keyring::none));
BREVANO_GALLERY_SCREEN(keyringNoneLarge, windowScreen(QStringLiteral("core.keyring.noKeyring.large"), large, Keyring::none));
BREVANO_GALLERY_SCREEN(keyringManage, windowScreen(QStringLiteral("core.keyring.manage"), window, Keyring::locked,
    [](QWidget *w, KeyringStart &start) { ProfileSheets::presentManage(w, *start.store); }));
BREVANO_GALLERY_SCREEN(keyringManageSmallest,
    windowScreen(QStringLiteral("core.keyring.manage.smallest"), smallest, Keyring::locked,
        [](QWidget *w, KeyringStart &start) { ProfileSheets::presentManage(w, *start.store); }));
// New Profile → Create with a locked keyring: the sheet waits for the prompt, then (cancelled)
// says so and stays usable.
BREVANO_GALLERY_SCREEN(keyringNewProfileWaiting,
    windowScreen(QStringLiteral("core.keyring.newProfile.waiting"), smallest, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) {
            ProfileSheets::presentEditor(w, *start.store, std::nullopt);
            auto *sheet = w->window()->findChild<ProfileEditorSheetWidget *>();
            sheet->model()->setName(QStringLiteral("Northwind Studio Apps and Games Limited"));
            sheet->model()->save();
        }));
BREVANO_GALLERY_SCREEN(keyringNewProfileCancelled,
    windowScreen(QStringLiteral("core.keyring.newProfile.cancelled"), smallest, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) {
            start.secrets->setUnlockAnswer(Answer::cancels);
            ProfileSheets::presentEditor(w, *start.store, std::nullopt);
            auto *sheet = w->window()->findChild<ProfileEditorSheetWidget *>();
            sheet->model()->setName(QStringLiteral("Northwind Studio Apps and Games Limited"));
            sheet->model()->save();
        }));

namespace {

// Manage Profiles → Delete "Work" while the keyring hangs at the delete of its item: the sheet
// says it couldn't confirm and the row waits; `lands` false then shows it answering without the
// delete having happened, the profile listed and deletable again.
void deleteUnconfirmed(QWidget *w, KeyringStart &start, std::optional<bool> lands)
{
    start.secrets->setLocked(false);
    start.store->refresh();
    ProfileSheets::presentManage(w, *start.store);
    auto *sheet = w->window()->findChild<ManageProfilesSheetWidget *>();
    const Profile work = start.store->profiles().last();
    sheet->model()->requestDelete(work);
    QCoreApplication::processEvents();
    start.secrets->answerLate(InMemorySecretStore::Operation::remove, ProfileStore::profilesService());
    // The alert's own button, as the user confirms.
    for (QAbstractButton *button : w->window()->findChildren<QAbstractButton *>()) {
        if (button->text() == QStringLiteral("Delete Profile")) {
            button->click();
            break;
        }
    }
    QCoreApplication::processEvents();
    if (!lands)
        return;
    if (*lands)
        start.secrets->landLate();
    else
        start.secrets->dropLate();
    KeyringAnswers::shared().note(start.secrets->state());
    QCoreApplication::processEvents();
}

} // namespace

BREVANO_GALLERY_SCREEN(keyringDeleteUnconfirmedSmallest,
    windowScreen(QStringLiteral("core.keyring.manage.deleteUnconfirmed.smallest"), smallest, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) { deleteUnconfirmed(w, start, std::nullopt); }));
BREVANO_GALLERY_SCREEN(keyringDeleteUnconfirmedLarge,
    windowScreen(QStringLiteral("core.keyring.manage.deleteUnconfirmed.large"), large, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) { deleteUnconfirmed(w, start, std::nullopt); }));
BREVANO_GALLERY_SCREEN(keyringDeleteStillKeptSmallest,
    windowScreen(QStringLiteral("core.keyring.manage.deleteStillKept.smallest"), smallest, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) { deleteUnconfirmed(w, start, false); }));
BREVANO_GALLERY_SCREEN(keyringDeleteStillKeptLarge,
    windowScreen(QStringLiteral("core.keyring.manage.deleteStillKept.large"), large, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) { deleteUnconfirmed(w, start, false); }));
BREVANO_GALLERY_SCREEN(keyringDeleteLandedLarge,
    windowScreen(QStringLiteral("core.keyring.manage.deleteLanded.large"), large, Keyring::mainLocked,
        [](QWidget *w, KeyringStart &start) { deleteUnconfirmed(w, start, true); }));

namespace {

// The sheet closed while Work's deletion waits for the keyring: the user picks Work from the
// profile menu and reads why it does not open.
void pickWhileDeletionWaits(QWidget *w, KeyringStart &start)
{
    start.secrets->setLocked(false);
    start.store->refresh();
    const Profile work = start.store->profiles().last();
    start.secrets->answerLate(InMemorySecretStore::Operation::remove, ProfileStore::profilesService());
    [](ProfileStore &store, Profile profile) -> QCoro::Task<void> {
        try {
            co_await store.deleteProfile(profile);
        } catch (const std::exception &) {
            // Not confirmed: what the picture shows.
        }
    }(*start.store, work);
    QCoreApplication::processEvents();
    auto *capsule = w->findChild<ProfileSwitcherWidget *>();
    capsule->rebuildMenu();
    for (QAction *item : capsule->profileMenu()->actions()) {
        if (item->text() == work.name) {
            item->trigger();
            break;
        }
    }
    QCoreApplication::processEvents();
}

// A start after Brevano quit with Work's deletion waiting, the keyring having made it since.
void toldAtStart(QWidget *w, KeyringStart &start)
{
    // The keyring answered: that is how the start knew.
    start.secrets->setLocked(false);
    start.store->refresh();
    AlertPresenter::present(w,
        VandrelBrevanoApp::deletionNewsAlert(ProfileStore::deletionFinishedMessage(QStringLiteral("Work"), true), true));
}

} // namespace

BREVANO_GALLERY_SCREEN(keyringPickDeletionWaitsSmallest,
    windowScreen(QStringLiteral("core.keyring.menu.deletionWaits.smallest"), smallest, Keyring::mainLocked,
        pickWhileDeletionWaits));
BREVANO_GALLERY_SCREEN(keyringPickDeletionWaitsLarge,
    windowScreen(QStringLiteral("core.keyring.menu.deletionWaits.large"), large, Keyring::mainLocked,
        pickWhileDeletionWaits));
BREVANO_GALLERY_SCREEN(keyringDeletionToldAtStartSmallest,
    windowScreen(QStringLiteral("core.keyring.deletionToldAtStart.smallest"), smallest, Keyring::mainLocked,
        toldAtStart));
BREVANO_GALLERY_SCREEN(keyringDeletionToldAtStartLarge,
    windowScreen(QStringLiteral("core.keyring.deletionToldAtStart.large"), large, Keyring::mainLocked, toldAtStart));

namespace {

// A token save that waits for a keyring, its AI page closed: the notice names it in the page's words.
void tokenWaits(QWidget *window, KeyringStart &)
{
    WaitingTokenSave::shared().wait(QStringLiteral("sk-ant-api03-gallery"), SecretStore::Status::noKeyring);
    QObject::connect(window, &QObject::destroyed, [] { WaitingTokenSave::shared().discard(); });
}

// What the next start found of the changes the keyring had not confirmed when Brevano quit.
void lastQuitLookedAt(QWidget *, KeyringStart &)
{
    KeyringPromises::Change saved;
    saved.kind = KeyringPromises::Kind::write;
    saved.service = ProfileSpace::currentScopedKey(KeychainStore::service());
    saved.account = QStringLiteral("anthropicOAuthAccessToken");
    saved.atLastQuit = true;
    Q_EMIT KeyringPromises::shared().settled({saved, KeyringPromises::Outcome::made, SecretStore::Status::success});
    KeyringPromises::Change removed = saved;
    removed.kind = KeyringPromises::Kind::erase;
    removed.service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    removed.account = QStringLiteral("8A4F2C1E-0B7D-4E59-9C3A-6D2E1F0B5A47");
    Q_EMIT KeyringPromises::shared().settled({removed, KeyringPromises::Outcome::notMade, SecretStore::Status::success});
}

// A token save that waited with its page closed, made once the keyring was there.
void tokenSaved(QWidget *, KeyringStart &)
{
    Q_EMIT WaitingTokenSave::shared().ended(WaitingTokenSave::Outcome::saved, SecretStore::Status::success);
}

} // namespace

BREVANO_GALLERY_SCREEN(keyringTokenWaits,
    windowScreen(QStringLiteral("core.keyring.noKeyring.tokenWaits"), smallest, Keyring::none, tokenWaits));
BREVANO_GALLERY_SCREEN(keyringLastQuit,
    windowScreen(QStringLiteral("core.keyring.lastQuitLookedAt"), smallest, Keyring::notMade, lastQuitLookedAt));
BREVANO_GALLERY_SCREEN(keyringTokenSaved,
    windowScreen(QStringLiteral("core.keyring.tokenSaved"), smallest, Keyring::notMade, tokenSaved));
