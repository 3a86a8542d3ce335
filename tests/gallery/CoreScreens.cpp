// The application shell's pages of the gallery: the root view with each of its sheets, overlays
// and alerts, the update gate, the tutorial and the profile sheets.

#include "tests/gallery/Gallery.h"

#include "app/core/AppUpdate.h"
#include "app/core/ProfileStore.h"
#include "app/core/ProjectFolders.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/VaultErasures.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/core/AppUpdateGate.h"
#include "app/ui/core/AppUpdateGateWidget.h"
#include "app/ui/core/SoftwareUpdateAlerts.h"
#include "app/ui/core/TrackingPrompt.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/profiles/ProfileSheets.h"
#include "app/ui/AppScreens.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/projects/ProjectAreaParts.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/core/TutorialView.h"
#include "app/ui/core/TutorialViewWidget.h"
#include "app/ui/settings/SettingsView.h"
#include "app/ui/kit/FilePicker.h"
#include "tests/support/FakeServer.h"

#include <QDateTime>
#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

namespace {

// Registers gallery screens, each pairing a name and a size with a factory that builds the widget,
// and in many cases an action that runs once it is shown. The root view's screens mostly go
// through one helper that marks the first run as done, builds the view on fake vault services and
// then drives its model. Settings live in the shared UserDefaults and outlast a picture, so
// factories set what they depend on before building, and several screens put back or remove what
// they changed. Work that finishes later is waited for with a bounded event loop or a ready check.
const QSize window {1200, 760};
const QSize smallest {1000, 650};

// The vault the gallery's root views see: two backups, one of them the sample project.
RootView::Services services(gallery::Context &c, bool holdCheck = false)
{
    // These fakes stand in for the vault, so a picture depends on neither a real backup folder nor
    // its timing. With holdCheck false the refresh answers true at once and the listing follows
    // without a pause.
    RootView::Services s;
    s.refreshContainer = [holdCheck]() -> QCoro::Task<bool> {
        if (holdCheck) {
            // Never answers while the picture is taken: the check overlay stays.
            auto *timer = new QTimer();
            timer->setSingleShot(true);
            timer->start(std::chrono::hours(1));
            // A lambda's captures live in the closure and not in the coroutine frame, so holdCheck
            // is read before this wait and nothing captured is touched after it.
            co_await timer;
            co_return false;
        }
        co_return true;
    };
    // The id is copied out here, so the listing can be built later without reaching back into the
    // gallery's context.
    const QUuid sample = c.project->id();
    s.readVault = [sample]() -> QCoro::Task<ICloudVault::VaultListing> {
        ICloudVault::VaultedProject here;
        // Sharing the sample project's id makes this entry the backup of a project that is already
        // open in the gallery. The other entries get fresh random ids, so they match no local
        // project.
        here.id = sample;
        here.name = QStringLiteral("Sample App");
        ICloudVault::VaultedProject other;
        other.id = QUuid::createUuid();
        other.name = QStringLiteral("Weather Diary");
        ICloudVault::VaultedProject third;
        third.id = QUuid::createUuid();
        third.name = QStringLiteral("Pocket Budget \u2014 a long project name that has to wrap or be cut");
        // Saved at different times, as the vault lists them.
        const QDateTime now = QDateTime::currentDateTime();
        here.updatedAt = now.addSecs(-3600);
        other.updatedAt = now.addDays(-2);
        third.updatedAt = now.addDays(-9);
        const ICloudVault::VaultListing listing {{here, other, third}, {}};
        co_return listing;
    };
    s.restoreCredentials = [](ModelContext &) { };
    return s;
}

// Both flags persist between screens, so a factory that cares about the first run has to call this
// itself. The restore offer is marked as made in either case: passing false brings up the tutorial
// without the offer competing for the same picture.
void firstRunDone(bool done)
{
    UserDefaults::standard().setValue(RootView::tutorialSeenKey(), done);
    UserDefaults::standard().setValue(RootView::restoreOfferedKey(), true);
}

// The model and the editor's parts are built on the same main context, so a project opened through
// the model is the same object the tabs work on. The widget comes back without a parent, and the
// caller or the gallery takes it over.
RootViewWidget *rootView(gallery::Context &c, bool holdCheck = false)
{
    auto *model = new RootView(*c.profiles.container()->mainContext(), services(c, holdCheck));
    // The project screens' parts as the program hosts them, so the editor opens on its real tabs.
    auto *widget = new RootViewWidget(model, c.profiles, appScreens(projectAreaParts(c.profiles.container()->mainContext())));
    return widget;
}

// A root view whose first run is over, with `act` run on its model once it is shown.
gallery::Screen rootScreen(const QString &name, QSize size, std::function<void(RootViewWidget &)> act, bool hold = false)
{
    return {name, size,
        [hold](gallery::Context &c) -> QWidget * {
            // Set in the factory and not at registration, because a tutorial screen drawn earlier
            // leaves the flag at false and its sheet would then cover this picture.
            firstRunDone(true);
            return rootView(c, hold);
        },
        [act](QWidget *shown) {
            // Screens that need no action pass {}, and calling an empty std::function would throw.
            // The cast in the action holds because the factory above returns what rootView built,
            // a RootViewWidget.
            if (act)
                act(*static_cast<RootViewWidget *>(shown));
        }};
}

// Runs a real update check against a local server and returns the settled result. The answers stay
// the same and the running version decides the outcome: 1.0 is below the minimum 1.3, so the
// update is required; 1.4 meets the minimum but is older than 2.4.1, so it is merely available.
// The object is allocated here and the caller must take ownership.
AppUpdate &updateIn(AppUpdate::State::Kind kind)
{
    // Static, so the server is shared by later calls and its address stays valid after this
    // function returns, while the settings still point at it.
    static testsupport::FakeServer server;
    server.on("GET", "/app-version.json", testsupport::FakeResponse::json(200, R"({"minimumVersion":"1.3"})"));
    server.on("GET", "/lookup",
        testsupport::FakeResponse::json(200, R"({"resultCount":1,"results":[{"version":"2.4.1"}]})"));
    UserDefaults::standard().setValue(
        AppUpdate::minimumVersionUrlKey(), server.baseUrl().toString() + QStringLiteral("/app-version.json"));
    UserDefaults::standard().setValue(AppUpdate::lookupUrlKey(), server.baseUrl().toString() + QStringLiteral("/lookup"));
    // A version dismissed earlier would otherwise be remembered and could keep the banner out of
    // the picture.
    UserDefaults::standard().remove(AppUpdate::dismissedVersionKey());
    auto *update = new AppUpdate(kind == AppUpdate::State::Kind::required ? QStringLiteral("1.0") : QStringLiteral("1.4"));
    // Blocks in an event loop until the check is done, so the gate is built on a known state and
    // not on one still loading.
    QCoro::waitFor(update->check());
    return *update;
}

// Wraps a normal root view in the update gate, so the same function gives the banner over a usable
// window and the blocking page, depending on kind. The first run is marked as done so the tutorial
// doesn't lie over either.
QWidget *gate(gallery::Context &c, AppUpdate::State::Kind kind)
{
    firstRunDone(true);
    AppUpdate &update = updateIn(kind);
    auto *model = new AppUpdateGate(update);
    auto *widget = new AppUpdateGateWidget(model, rootView(c));
    // The model and the update were both allocated without an owner. As children of the widget
    // they live as long as the picture and are deleted with it.
    model->setParent(widget);
    update.setParent(widget);
    return widget;
}

// The page is reached by pressing next, as a user would, and counts from zero: 0 stays on the
// first page, and 2 calls next twice and shows the third. The closure given to the view does
// nothing, since no sheet has to be closed here.
QWidget *tutorialAt(int page)
{
    auto *model = new TutorialView([] { });
    for (int i = 0; i < page; ++i)
        model->next();
    auto *widget = new TutorialViewWidget(model);
    model->setParent(widget);
    return widget;
}

// "Field Notes", a project of its own whose folder was made and is gone (`unreadable`: something
// that is no folder stands in its place), opened for one picture; with `vaultCopy` the vault holds
// its backup. Everything it put in place goes with the picture: the project, its record, the file,
// the vault setting.
gallery::Screen goneFolderScreen(const QString &name, QSize size, bool vaultCopy, bool unreadable)
{
    const QString title = QStringLiteral("Field Notes");
    // The lambdas capture by value because the screen is kept and run long after this function has
    // returned.
    gallery::Screen screen {name, size,
        [=](gallery::Context &c) -> QWidget * {
            firstRunDone(true);
            ModelContext &context = *c.profiles.container()->mainContext();
            const LocaleCode en(QStringLiteral("en-US"));
            auto project = Project::make(title, {TargetPlatform::ios}, {en}, en, {});
            context.insert(project);
            // The path is worked out once and kept as text, because the cleanup needs it after the
            // picture is gone.
            const QString folder = ProfileStore::projectFolder(*project);
            // Recording the folder without creating it is what makes it count as gone: the record
            // says it was made, and the disk has nothing there.
            ProjectFolders().record(project->id());
            if (unreadable) {
                // Just the parent directory is made. Creating the folder itself would make it
                // readable and would also block the file that has to take its name. Opening for
                // writing creates that file empty, and it is closed at the end of this block.
                QDir().mkpath(QFileInfo(folder).absolutePath());
                QFile stand(folder);
                stand.open(QIODevice::WriteOnly);
            }
            // The setting belongs to the profile in use, so the full key is resolved now and kept.
            // The cleanup then writes to the same key whatever profile is current by that time.
            const QString enabledKey = ProfileSpace::currentScopedKey(VaultSync::enabledKey());
            // An optional keeps "nothing stored" apart from a stored false.
            const std::optional<QJsonValue> wasEnabled = UserDefaults::standard().value(enabledKey);
            RootView::Services s = services(c);
            if (vaultCopy) {
                UserDefaults::standard().setValue(enabledKey, true);
                // Replaces the default listing before the services are handed to the model below.
                // The entry must carry this project's own id, since that links the backup to it.
                // Without vaultCopy the default listing stays, and none of its ids is this
                // project's.
                s.readVault = [id = project->id(), title]() -> QCoro::Task<ICloudVault::VaultListing> {
                    ICloudVault::VaultedProject copy;
                    copy.id = id;
                    copy.name = title;
                    copy.updatedAt = QDateTime::currentDateTime().addSecs(-600);
                    const ICloudVault::VaultListing listing {{copy}, {}};
                    co_return listing;
                };
            }
            auto *model = new RootView(context, s);
            auto *widget = new RootViewWidget(model, c.profiles, appScreens(projectAreaParts(&context)));
            // Once the picture's widgets are all gone (the gallery settles before the next one).
            QObject::connect(widget, &QObject::destroyed, [project, folder, enabledKey, wasEnabled, unreadable] {
                // The destroyed signal comes while the widget is still being taken down. A zero
                // timer on the application puts the cleanup off to the next turn of the event
                // loop, so no widget still on its way out sees the project vanish.
                QTimer::singleShot(0, qApp, [project, folder, enabledKey, wasEnabled, unreadable] {
                    if (unreadable)
                        QFile::remove(folder);
                    ProjectFolders().forget(project->id());
                    // The captured pointer keeps the project object alive until here. Its context
                    // is null if it has already been removed, and then there is nothing left to
                    // take out.
                    if (ModelContext *in = project->modelContext())
                        in->remove(project.get());
                    // Runs with or without a vault copy: in the second case it writes back the
                    // value it read. A setting that was absent goes back as a null JSON value.
                    UserDefaults::standard().setValue(enabledKey, wasEnabled.value_or(QJsonValue()));
                });
            });
            return widget;
        },
        [title](QWidget *shown) {
            RootView &r = *static_cast<RootViewWidget *>(shown)->model();
            // The project is looked up by its title in the model's own list, as this action has no
            // handle on the object the factory made.
            for (const auto &project : r.projects()) {
                if (project->name() == title)
                    r.open(project);
            }
        }};
    // The vault is read asynchronously, so the page can be on screen before it knows of the
    // backup. The picture waits for the restore button, which is the sign that the listing has
    // arrived. Without a vault copy that button isn't expected, and waiting for it would hold up
    // the screen.
    if (vaultCopy) {
        screen.ready = [](QWidget *shown) {
            return shown->findChild<QPushButton *>(QStringLiteral("restoreFromVault")) != nullptr;
        };
    }
    return screen;
}

// The required update screen over a desktop whose opener failed: the address to copy.
gallery::Screen notOpenedScreen(const QString &name, QSize size)
{
    // The alert is presented after the gate is shown, over the required page it belongs to.
    return {name, size, [](gallery::Context &c) { return gate(c, AppUpdate::State::Kind::required); },
        [](QWidget *shown) {
            // The alert exists to give an address to copy, so without one there is nothing to
            // present. The answer to it is ignored.
            if (const auto page = updatePageURL())
                AlertPresenter::present(shown, UrlOpener::notOpenedAlert(*page), [](int) { });
        }};
}

} // namespace

// A project whose folder was made and is gone: named with its place, the vault backup's files to
// bring back, Delete and Back to Projects; without a backup, Delete and Back; a folder that cannot
// be read, the same without the vault.
BREVANO_GALLERY_SCREEN(coreGoneFolderVault,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderGone.vaultCopy"), window, true, false));
BREVANO_GALLERY_SCREEN(coreGoneFolderVaultSmallest,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderGone.vaultCopy.smallest"), smallest, true, false));
BREVANO_GALLERY_SCREEN(coreGoneFolder,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderGone"), window, false, false));
BREVANO_GALLERY_SCREEN(coreGoneFolderSmallest,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderGone.smallest"), smallest, false, false));
BREVANO_GALLERY_SCREEN(coreUnreadableFolder,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderUnreadable"), window, false, true));
BREVANO_GALLERY_SCREEN(coreUnreadableFolderSmallest,
    goneFolderScreen(QStringLiteral("core.root.projectUnavailable.folderUnreadable.smallest"), smallest, false, true));
BREVANO_GALLERY_SCREEN(coreGateNotOpened, notOpenedScreen(QStringLiteral("core.gate.required.notOpened"), window));
BREVANO_GALLERY_SCREEN(coreGateNotOpenedSmallest, notOpenedScreen(QStringLiteral("core.gate.required.notOpened.smallest"), smallest));

BREVANO_GALLERY_SCREEN(coreBrowser, rootScreen(QStringLiteral("core.root.browser"), window, {}));
BREVANO_GALLERY_SCREEN(coreBrowserSmallest, rootScreen(QStringLiteral("core.root.browser.smallest"), smallest, {}));
// Taking the first project relies on the gallery's context holding at least one, since first()
// must not be called on an empty list. The sample project fills that role here and in the settings
// and backup screens.
BREVANO_GALLERY_SCREEN(coreEditor, rootScreen(QStringLiteral("core.root.editor"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.open(r.projects().first());
}));
// The order makes the case: the project is inserted and opened while it exists, then removed
// underneath the open page. Removed before the call to open, it would never have been the selected
// project.
BREVANO_GALLERY_SCREEN(coreUnavailable, rootScreen(QStringLiteral("core.root.projectUnavailable"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    auto gone = Project::make(QStringLiteral("Gone"), {}, {}, LocaleCode(QStringLiteral("en-US")), {});
    r.context().insert(gone);
    r.open(gone);
    r.context().remove(gone.get());
}));
// A project whose folder was moved away: the page names the folder.
BREVANO_GALLERY_SCREEN(coreUnavailableFolder,
    rootScreen(QStringLiteral("core.root.projectUnavailable.folderMissing"), window, [](RootViewWidget &w) {
        RootView &r = *w.model();
        auto moved = Project::make(QStringLiteral("Moved"), {}, {}, LocaleCode(QStringLiteral("en-US")), {});
        // An icon path is set but no such file is written, so the project refers to something its
        // folder should hold. No folder record is made, unlike in the "Field Notes" screens.
        moved->setIconRelativePath(QStringLiteral("icon.png"));
        r.context().insert(moved);
        r.open(moved);
    }));
BREVANO_GALLERY_SCREEN(coreProjectSettings, rootScreen(QStringLiteral("core.root.projectSettings"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.edit(r.projects().first());
}));
BREVANO_GALLERY_SCREEN(coreProjectSettingsSmallest,
    rootScreen(QStringLiteral("core.root.projectSettings.smallest"), smallest, [](RootViewWidget &w) {
    RootView &r = *w.model();
        r.edit(r.projects().first());
    }));
BREVANO_GALLERY_SCREEN(coreNewProject, rootScreen(QStringLiteral("core.root.newProject"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.newProject();
}));
BREVANO_GALLERY_SCREEN(coreImport, rootScreen(QStringLiteral("core.root.import"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.importProject();
}));
BREVANO_GALLERY_SCREEN(coreSettings, rootScreen(QStringLiteral("core.root.settings"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.openSettings();
}));
// A settings page open over the settings sheet: it covers the sheet below, Done and all.
BREVANO_GALLERY_SCREEN(coreSettingsSection, rootScreen(QStringLiteral("core.root.settings.section"), window, [](RootViewWidget &w) {
    // The sheet has to be open first, because the search below finds the SettingsView that opening
    // it creates. The search starts at the top-level window, so it also finds a sheet that isn't a
    // child of the root view.
    w.model()->openSettings();
    if (auto *settings = w.window()->findChild<SettingsView *>())
        settings->open(SettingsSection::credentials);
}));
BREVANO_GALLERY_SCREEN(coreSettingsSmallest, rootScreen(QStringLiteral("core.root.settings.smallest"), smallest, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.openSettings();
}));
// The container refresh answers true at once here, so the call goes on to the listing and its
// backups. The checking screen below makes the same call but stops before that point.
BREVANO_GALLERY_SCREEN(coreRestore, rootScreen(QStringLiteral("core.root.restore.manual"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.restoreICloud();
}));
// The last argument, true, reaches services as holdCheck. The refresh then stays pending, and
// restoreICloud remains in its checking state for the picture.
BREVANO_GALLERY_SCREEN(coreChecking, rootScreen(QStringLiteral("core.root.checkingICloud"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    r.restoreICloud();
}, true));
BREVANO_GALLERY_SCREEN(coreRestoreFailed, rootScreen(QStringLiteral("core.root.alert.restoreFailed"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    // The switch is off just around the call, which therefore ends in the failure alert. Removing
    // the key afterwards keeps the setting from reaching later screens.
    UserDefaults::standard().setValue(VaultSync::enabledKey(), false);
    r.restoreICloud();
    UserDefaults::standard().remove(VaultSync::enabledKey());
}));
BREVANO_GALLERY_SCREEN(coreBackupSaved, rootScreen(QStringLiteral("core.root.alert.backupSaved"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    const QString folder = QDir::temp().filePath(QStringLiteral("brevano-gallery-backups"));
    QDir().mkpath(folder);
    // Stands in for the folder dialog, which would wait for a user. It must be in place before the
    // backup starts, because backupProject asks for a destination, and it answers with the
    // prepared folder straight away.
    auto previous = FilePicker::setHandler([folder](QWidget *, const FilePicker::Request &, FilePicker::Picked picked) {
        picked({QUrl::fromLocalFile(folder)});
    });
    r.backupProject(r.projects().first());
    QElapsedTimer waited;
    waited.start();
    // The backup finishes through the event loop, so events are processed until the model reports
    // success or an error. The five-second limit keeps a stuck backup from hanging the gallery;
    // the picture is then taken as things stand.
    while (!r.backupSuccess() && !r.backupError() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The result is set on the model first. One more round of events lets the alert that follows
    // from it appear.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The handler is global, so the earlier one goes back for the screens that come after.
    FilePicker::setHandler(previous);
}));
// A project deleted with its vault backup while the vault folder's drive is away: the erase waits,
// and says so.
BREVANO_GALLERY_SCREEN(coreEraseWaits, rootScreen(QStringLiteral("core.root.alert.eraseWaits"), window, [](RootViewWidget &w) {
    RootView &r = *w.model();
    const QString vault = QStringLiteral("/media/backup/Brevano Vault");
    // The path names a place that isn't expected to be mounted, so the erase finds no folder to
    // work on and has to wait.
    UserDefaults::standard().setValue(VaultFolder::settingKey(), vault);
    // A vault chosen and marked before its drive went away: the erase knows it by its mark.
    VaultFolder::storeRecord({vault, QString(), QStringLiteral("6f1c0a52-9b7e-4d2a-8f3e-2c5d9a1b7e40"), true});
    auto gone = Project::make(QStringLiteral("Weekend Planner"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), {});
    r.context().insert(gone);
    // Saved before the deletion, so the project is a stored one when it is deleted and not just a
    // pending insert.
    r.context().save();
    // The second argument asks for the vault backup to be erased too. Without it there would be no
    // erase to wait and no notice to show.
    r.deleteProject(gone, true);
    QElapsedTimer waited;
    waited.start();
    // The notice comes from asynchronous work, so it is awaited with the same five-second limit as
    // the backup.
    while (!r.vaultEraseNotice() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The waiting erase, the chosen folder and its volume record are all stored settings. Left
    // behind, they would give later screens a vault that is away and an erase still to be done.
    UserDefaults::standard().remove(VaultErasures::settingKey());
    UserDefaults::standard().remove(VaultFolder::settingKey());
    UserDefaults::standard().remove(VaultFolder::volumeKey());
}));
// The questions and answers the application itself shows over the main window.
BREVANO_GALLERY_SCREEN(coreTrackingQuestion, rootScreen(QStringLiteral("core.root.alert.tracking"), window, [](RootViewWidget &w) {
    // Kept waiting for its answer while the picture is taken.
    new QCoro::Task<bool>(askTrackingPermission(&w));
}));
BREVANO_GALLERY_SCREEN(coreAbout, rootScreen(QStringLiteral("core.root.alert.about"), window, [](RootViewWidget &w) {
    AlertPresenter::present(&w, VandrelBrevanoApp::aboutAlert());
}));
// A start on a settings file that could not be read: the path of the kept copy wraps as a path.
BREVANO_GALLERY_SCREEN(coreSettingsReset, rootScreen(QStringLiteral("core.root.alert.settingsReset"), window, [](RootViewWidget &w) {
    // The report is passed in as finished text, so no settings file has to be damaged to show the
    // alert.
    AlertPresenter::present(&w,
        VandrelBrevanoApp::settingsRepairedAlert(
            QStringLiteral("Brevano's settings file couldn't be read, so Brevano started with its settings reset. Among "
                           "them are the vault folder and the Backup switch, so your projects aren't backed up until "
                           "you choose the vault folder again, and the profile in use, so Brevano opened your main "
                           "profile. The damaged file was kept as \u201C/home/mira-lindqvist/.config/Vandrel "
                           "Studio/Brevano/defaults.json.damaged-2\u201D."),
            UserDefaults::Damage::reset));
}));
BREVANO_GALLERY_SCREEN(coreUnsavedAtQuit, rootScreen(QStringLiteral("core.root.alert.unsavedAtQuit"), window, [](RootViewWidget &w) {
    AlertPresenter::present(&w,
        VandrelBrevanoApp::unsavedChangesAlert(QStringLiteral("Your changes couldn't be saved. Please try again. There "
                                                              "is no space left on the disk that holds \u201C/home\u201D: "
                                                              "free some space first.")));
}));
// Uses the same failure text as the quit alert above, so the two pictures differ just in what each
// alert adds around it.
BREVANO_GALLERY_SCREEN(coreUnsavedAtSessionSave, rootScreen(QStringLiteral("core.root.alert.unsavedAtSessionSave"), window, [](RootViewWidget &w) {
    AlertPresenter::present(&w,
        VandrelBrevanoApp::sessionSaveAlert(QStringLiteral("Your changes couldn't be saved. Please try again. There "
                                                           "is no space left on the disk that holds \u201C/home\u201D: "
                                                           "free some space first.")));
}));
// No network check runs here. The result is announced by hand through the updater's signal, and
// the alerts react as they would to a real check.
BREVANO_GALLERY_SCREEN(coreUpdateAvailable, rootScreen(QStringLiteral("core.root.alert.updateAvailable"), window, [](RootViewWidget &w) {
    // An updater whose check has just found a newer version.
    class Found : public SoftwareUpdater
    {
    public:
        using SoftwareUpdater::SoftwareUpdater;
        bool canCheckForUpdates() const override { return true; }
        // Does nothing, so a check started by other code can't produce a second result over the
        // one emitted below.
        void checkForUpdates() override { }
    };
    auto *updater = new Found(&w);
    // Must exist before the signal is emitted: a Qt signal isn't kept for receivers that connect
    // later, and the alert would never appear.
    new SoftwareUpdateAlerts(*updater, &w);
    // With no update page address an empty URL is sent, so the signal still goes out.
    Q_EMIT updater->checkFinished(SoftwareUpdater::Outcome::available, QStringLiteral("2.5.0"), updatePageURL().value_or(QUrl()));
}));
// Built without rootScreen, whose factory marks the tutorial as seen. With the flag at false the
// root view brings up the tutorial by itself, so no action is needed.
BREVANO_GALLERY_SCREEN(coreTutorialSheet, {QStringLiteral("core.root.tutorial"), window, [](gallery::Context &c) -> QWidget * {
    firstRunDone(false);
    return rootView(c);
}});
BREVANO_GALLERY_SCREEN(coreTutorialSmallest, {QStringLiteral("core.root.tutorial.smallest"), smallest, [](gallery::Context &c) -> QWidget * {
    firstRunDone(false);
    return rootView(c);
}});
// Shows the tutorial widget alone at its own size, without a root view behind it. The argument
// counts from zero, so 2 is the third page.
BREVANO_GALLERY_SCREEN(coreTutorialPage3, {QStringLiteral("core.tutorial.page3"), {620, 560}, [](gallery::Context &) {
    return tutorialAt(2);
}});
BREVANO_GALLERY_SCREEN(coreTutorialLast, {QStringLiteral("core.tutorial.last"), {620, 560}, [](gallery::Context &) {
    return tutorialAt(4);
}});
BREVANO_GALLERY_SCREEN(coreGateBanner, {QStringLiteral("core.gate.banner"), window, [](gallery::Context &c) {
    return gate(c, AppUpdate::State::Kind::available);
}});
BREVANO_GALLERY_SCREEN(coreGateBannerSmallest, {QStringLiteral("core.gate.banner.smallest"), smallest, [](gallery::Context &c) {
    return gate(c, AppUpdate::State::Kind::available);
}});
BREVANO_GALLERY_SCREEN(coreGateRequired, {QStringLiteral("core.gate.required"), window, [](gallery::Context &c) {
    return gate(c, AppUpdate::State::Kind::required);
}});
BREVANO_GALLERY_SCREEN(coreProfileNew, rootScreen(QStringLiteral("core.profile.editor.new"), window, [](RootViewWidget &w) {
    ProfileSheets::presentEditor(&w, w.profiles(), std::nullopt);
}));
BREVANO_GALLERY_SCREEN(coreProfileNewSmallest,
    rootScreen(QStringLiteral("core.profile.editor.new.smallest"), smallest, [](RootViewWidget &w) {
        ProfileSheets::presentEditor(&w, w.profiles(), std::nullopt);
    }));
// Passing an existing profile opens the editor on it, while std::nullopt in the screens above
// opens it for a new one.
BREVANO_GALLERY_SCREEN(coreProfileEdit, rootScreen(QStringLiteral("core.profile.editor.edit"), window, [](RootViewWidget &w) {
    ProfileSheets::presentEditor(&w, w.profiles(), w.profiles().profiles().first());
}));
BREVANO_GALLERY_SCREEN(coreProfileManage, rootScreen(QStringLiteral("core.profile.manage"), window, [](RootViewWidget &w) {
    // A second profile is added just when fewer than two exist, so the list has more than one row.
    // With one profile the first run makes it two; a later screen on the same store finds two and
    // adds nothing. The long name shows how a row copes with little room.
    if (w.profiles().profiles().size() < 2)
        w.profiles().createProfile(QStringLiteral("Northwind Studio Apps and Games Limited"), std::nullopt);
    ProfileSheets::presentManage(&w, w.profiles());
}));
BREVANO_GALLERY_SCREEN(coreProfileManageSmallest,
    rootScreen(QStringLiteral("core.profile.manage.smallest"), smallest, [](RootViewWidget &w) {
        if (w.profiles().profiles().size() < 2)
            w.profiles().createProfile(QStringLiteral("Northwind Studio Apps and Games Limited"), std::nullopt);
        ProfileSheets::presentManage(&w, w.profiles());
    }));
