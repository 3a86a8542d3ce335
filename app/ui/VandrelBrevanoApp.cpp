#include "app/ui/VandrelBrevanoApp.h"

#include "app/ui/releases/ReleasesTab.h"
#include "app/ui/releases/ReleasesTabWidget.h"

#include "app/core/AppUpdate.h"
#include "app/core/AppUpdater.h"
#include "app/core/BuildInfo.h"
#include "app/core/KeyringPromises.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/core/PlatformServices.h"
#include "app/core/ProcessExit.h"
#include "app/core/ProfileStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/SessionInstance.h"
#include "app/core/SecretStore.h"
#include "app/core/Telemetry.h"
#include "app/core/TrackingAuthorization.h"
#include "app/core/UserDefaults.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultErasures.h"
#include "app/secrets/VaultSync.h"
#include "app/model/ModelContainer.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/VaultNoticeWidget.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/core/SettingsWindow.h"
#include "app/ui/core/SoftwareUpdateAlerts.h"
#include "app/ui/core/TrackingPrompt.h"
#include "app/ui/kit/AISettingsOpener.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/SheetHost.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/settings/SettingsView.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "app/ui/settings/LocalBackupImport.h"
#include "app/ui/screenshots/QuickDesignHost.h"
#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/AppScreens.h"
#include "app/ui/git/GitScreens.h"
#include "app/ui/targets/TargetScreens.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"

#include "app/ui/settings/SettingsHome.h"

#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWindow>
#include <QLoggingCategory>
#include <QLabel>
#include <QRegularExpression>
#include <QSessionManager>
#include <QVBoxLayout>
#include <cstdio>

Q_LOGGING_CATEGORY(lcQuit, "brevano.quit")

namespace {

// How long a quit gives the keyring to confirm a change it has not answered yet.
constexpr std::chrono::milliseconds keyringQuitLimit {1000};

} // namespace
// Silent unless asked for ("brevano.start.info=true" in QT_LOGGING_RULES): says when the main
// window is up, for whoever starts the program and waits for it (the installation's test).
Q_LOGGING_CATEGORY(lcStart, "brevano.start", QtWarningMsg)

namespace {

QWidget *placeholder(const QString &name)
{
    auto *widget = new QWidget();
    widget->setObjectName(name);
    return widget;
}

// Waiting vault uploads go out before a profile switch (they belong to the old profile's vault
// folder), for a few seconds at most as at quit (the folder may hang): what is left is copied when
// that profile is next open. A deleted profile's vault folder goes with it; copies a quit left
// unwritten go once their profile is open, and erases that wait for the vault's drive go once it
// is back (never of a project the open library holds). Installing again only replaces.
void installVaultHooks(ProfileStore &profiles)
{
    VaultSync::shared().follow(profiles);
    VaultErasures::followLibrary(profiles);
    VaultErasures::shared().watchMounts();
    VaultErasures::shared().finishWaiting();
    profiles.setBeforeSwitch([]() { return VaultSync::shared().flushPending(VaultSync::quitLimit); });
    profiles.setRemoveVaultFolder([](ProfileSpace space) { return ICloudVault::removeProfile(space.id); });
}

// Tells of X windows the window system destroyed. The event is the X protocol's DestroyNotify, as
// the xcb platform hands it over; the protocol fixes its layout.
class DestroyedWindowWatch final : public QAbstractNativeEventFilter
{
public:
    explicit DestroyedWindowWatch(std::function<void(WId)> destroyed)
        : m_destroyed(std::move(destroyed))
    { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        struct DestroyNotify
        {
            quint8 responseType;
            quint8 pad;
            quint16 sequence;
            quint32 event;
            quint32 window;
        };
        constexpr quint8 destroyNotify = 17;
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const DestroyNotify *>(message);
        if ((event->responseType & 0x7f) == destroyNotify)
            m_destroyed(WId(event->window));
        return false;
    }

private:
    std::function<void(WId)> m_destroyed;
};

// A small window of its own (there is no main window yet) saying what a start waits for; it goes
// when the wait is over.
QWidget *waitingWindow(const QString &message)
{
    auto *window = new QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Brevano"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *label = new QLabel(message, window);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    window->setFixedWidth(380);
    window->show();
    return window;
}

// Says what a start waits for: a line on standard error and a small window of its own; what it
// returns ends the telling.
std::function<void()> tellWaitingByDefault(const QString &message)
{
    std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QPointer<QWidget> window = waitingWindow(message);
    return [window] { delete window.data(); };
}

// No window is there to carry it: the kit's alert comes as a window of its own.
void tellStartFailureByDefault(const QString &title, const QString &message)
{
    AlertPresenter::present(nullptr, Alert::notice(title, message));
}

} // namespace

// The screens of other areas the project screens place (editor tabs, language picker, credential
// wizard, local-backup import, release automation); each left out shows a quiet placeholder.
ProjectAreaParts projectAreaParts(ModelContext *context)
{
    ProjectAreaParts parts;
    parts.listingTab = [](std::shared_ptr<Project> project, QWidget *) { return listingTabFor(std::move(project)); };
    parts.screenshotsTab = [context](std::shared_ptr<Project> project, QWidget *) -> QWidget * {
        auto *model = new ScreenshotsTab(std::move(project));
        ScreenshotsTabWidget::Hosted hosted;
        hosted.quickDesignCard = [context](ScreenshotsTab &tab) { return makeQuickDesignCard(tab, context); };
        hosted.screenEditor = [](ScreenshotsTab &tab) { return screenEditorForTab(tab); };
        hosted.publishFooter = [](ScreenshotsTab &tab) -> QWidget * {
            return new PublishFooter({tab.project(), nullptr, {}, std::nullopt, PublishStart::screenshots});
        };
        auto *widget = new ScreenshotsTabWidget(model, std::move(hosted));
        model->setParent(widget);
        return widget;
    };
    parts.releasesTab = [](std::shared_ptr<Project> project, std::function<std::optional<QUuid>()> selected,
                            std::function<void(std::optional<QUuid>)> setSelected, QWidget *) -> QWidget * {
        return new ReleasesTabWidget(new ReleasesTab(std::move(project), std::move(selected), std::move(setSelected)));
    };
    parts.credentialWizard = [context](CredentialType store, std::shared_ptr<Project> project,
                                 std::function<void()> close) -> QWidget * {
        CredentialWizardView::Request request;
        request.store = store;
        request.project = std::move(project);
        request.onComplete = [close](std::shared_ptr<CredentialSet>) { close(); };
        return CredentialWizardView::make(*context, std::move(request), close);
    };
    parts.addReleaseTarget = [context](std::shared_ptr<Project> project, std::function<void()> close) -> QWidget * {
        return TargetScreens::addReleaseTarget(*context, std::move(project), std::move(close));
    };
    parts.targetCard = [context](std::shared_ptr<ReleaseTarget> target, std::function<void()> onDelete) -> QWidget * {
        return TargetScreens::targetCard(*context, std::move(target), std::move(onDelete));
    };
    parts.manageAccounts = [context](std::function<void()>) -> QWidget * { return GitScreens::manageAccounts(*context); };
    parts.importLocalBackup = [context](QWidget *window) {
        // One import per window: it keeps its overlay and password sheet over that window.
        auto *modifier = window->findChild<LocalBackupImportModifier *>(QString(), Qt::FindDirectChildrenOnly);
        if (!modifier)
            modifier = new LocalBackupImportModifier(window, *context);
        modifier->start();
    };
    return parts;
}

VandrelBrevanoApp::VandrelBrevanoApp(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.profiles) {
        // The first reading of the profile list starts now, off the main thread, and runs beside
        // the rest of the start: a keyring that does not answer never holds the window (it shows
        // on the main profile, and the keyring's answer is told once it comes).
        ProfileStore::beginStartListing();
        m_options.profiles = []() -> ProfileStore & { return ProfileStore::shared(); };
    }
    if (!m_options.tellStartFailure)
        m_options.tellStartFailure = tellStartFailureByDefault;
    if (!m_options.tellWaiting)
        m_options.tellWaiting = tellWaitingByDefault;
    if (m_options.session)
        connect(m_options.session.get(), &SessionInstance::comeForwardRequested, this, &VandrelBrevanoApp::comeForward);
    // The settings file tells its first failed write (not every one after it); start-up writes too.
    connect(&UserDefaults::standard(), &UserDefaults::writeFailed, this, &VandrelBrevanoApp::tellSettingsNotSaved);
    connect(&UserDefaults::standard(), &UserDefaults::damagedFileReplaced, this,
        &VandrelBrevanoApp::tellSettingsRepaired);
    // The settings the user is typing into stay theirs: a notice waits for the focus to leave.
    if (auto *gui = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(gui, &QApplication::focusChanged, this, [this] {
            if (m_heldSettingsAlerts.isEmpty())
                return;
            // After the focus has settled, not inside its change.
            QTimer::singleShot(0, this, [this] {
                for (const auto &[alert, fromStart] : std::exchange(m_heldSettingsAlerts, {}))
                    tellAboutSettings(alert, fromStart);
            });
        });
    // A damaged settings file met before this object listened (a look at the settings before the
    // application was made) is told all the same.
    if (const auto damage = UserDefaults::standard().startDamage())
        tellSettingsRepaired(damage->message, damage->damage);
    if (!m_options.exit)
        m_options.exit = [] { QCoreApplication::exit(0); };
    if (!m_options.endProcess)
        m_options.endProcess = [] { ProcessExit::endNow(); };
    startUp();
    // Every way out reaches the application as its quit event: Quit closes the windows, the last
    // window closed posts it, the session manager's end and the termination signals send it.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        // Should the event loop end another way, the shutdown still runs before main returns.
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_atQuit == AtQuit::shuttingDown) {
                releaseHeld();
            } else if (m_atQuit != AtQuit::shutDown) {
                m_atQuit = AtQuit::running;
                QCoro::waitFor(shutDown());
            }
        });
    }
#if QT_CONFIG(sessionmanager)
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, &VandrelBrevanoApp::commitData);
#endif
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QPointer<VandrelBrevanoApp> self(this);
        m_destroyWatch = std::make_unique<DestroyedWindowWatch>([self](WId window) {
            if (!self || !self->m_mainWindow || self->m_mainWindow->internalWinId() != window)
                return;
            // Not inside the window system's event delivery.
            QTimer::singleShot(0, self, &VandrelBrevanoApp::mainWindowDestroyedOutside);
        });
        application->installNativeEventFilter(m_destroyWatch.get());
    }
}

VandrelBrevanoApp::~VandrelBrevanoApp()
{
    if (m_destroyWatch && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_destroyWatch.get());
    delete m_settingsWindow;
    delete m_mainWindow;
}

void VandrelBrevanoApp::prepare(QApplication &application)
{
    QApplication::setApplicationName(QStringLiteral("Brevano"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel Studio"));
    QApplication::setOrganizationDomain(QStringLiteral("vandrelstudio.com"));
    QApplication::setApplicationVersion(appVersionString());
    // The desktop matches the windows to the installed desktop entry by this name (and by the
    // window class "Brevano" under X11), so the task bar and the switcher show Brevano's own.
    QGuiApplication::setDesktopFileName(BuildInfo::applicationId());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brevano/%1.svg").arg(BuildInfo::applicationId())));
    BrandPalette::apply(application);
}

void VandrelBrevanoApp::startUp()
{
    // The keyring's first check starts now and runs beside the rest of the start.
    SecretStore::shared();
    configurePlatformServices();
    // Credential rows ask the keyring whether their secret is there.
    CredentialSync::installSecretLookup();
    Telemetry::start();
    configureRemoteConfig();
}

ProfileStore &VandrelBrevanoApp::profiles()
{
    if (!m_profiles)
        m_profiles = &m_options.profiles();
    return *m_profiles;
}

MainWindow &VandrelBrevanoApp::mainWindow()
{
    if (m_mainWindow)
        return *m_mainWindow;
    ProfileStore &profiles = this->profiles();
    installVaultHooks(profiles);
    installPublishSheetOpener();
    lookAtKeyringChangesOfLastQuit(profiles);
    auto *window = new MainWindow(AppUpdater::shared(), AppUpdate::shared());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<VandrelBrevanoApp> self(this);
    // "Open Settings → AI" from a screen that has no AI to write with: the settings window, at its
    // AI page.
    AISettingsOpener::setHandler([self] {
        if (!self)
            return;
        self->showSettings();
        if (auto *view = self->settingsWindow().findChild<SettingsView *>())
            view->open(SettingsSection::ai);
    });
    auto rootView = m_options.rootView ? m_options.rootView : [self](ProfileStore &store) -> QWidget * {
        ModelContainer *container = store.container();
        if (!container)
            return placeholder(QStringLiteral("rootView"));
        RootView::Services services;
        services.beforeFirstRun = [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->afterStartNotices();
        };
        // The credential records are read from the keyring on the main thread: not before the keyring
        // has answered the start's first reading, so a keyring that does not answer never holds the
        // window (the first-run questions go on meanwhile).
        QPointer<ProfileStore> profiles(&store);
        services.restoreCredentials = [profiles](ModelContext &context) {
            if (!profiles || !profiles->isListPending()) {
                CredentialSync::restoreMissingCredentials(context);
                return;
            }
            QPointer<ModelContext> later(&context);
            QObject::connect(
                profiles.data(), &ProfileStore::firstListingHeard, &context,
                [later] {
                    if (later)
                        CredentialSync::restoreMissingCredentials(*later);
                },
                Qt::SingleShotConnection);
        };
        auto *model = new RootView(*container->mainContext(), std::move(services));
        return new RootViewWidget(model, store, appScreens(projectAreaParts(container->mainContext())));
    };
    window->setProfileRoot(new ProfileRoot(profiles, rootView));
    connect(window, &MainWindow::settingsRequested, this, &VandrelBrevanoApp::showSettings);
    connect(window, &MainWindow::aboutRequested, this, &VandrelBrevanoApp::showAbout);
    connect(window->vaultNotice(), &VaultNoticeWidget::chooseFolderRequested, this, &VandrelBrevanoApp::chooseVaultFolder);
    connect(window, &MainWindow::firstShown, this, &VandrelBrevanoApp::onMainWindowFirstShown);
    m_updateAlerts = new SoftwareUpdateAlerts(AppUpdater::shared().controller(), window);
    m_mainWindow = window;
    // A second start of this profile hands over to this window; a store set aside on a switch is
    // told at once, one set aside at start once the window is first shown.
    connect(&profiles, &ProfileStore::comeForwardRequested, this, &VandrelBrevanoApp::comeForward);
    connect(&profiles, &ProfileStore::storeRecovered, this,
        [this](const ProfileStore::StoreRecovery &recovery) { tellStoreRecovered(recovery.movedFiles); });
    if (const auto &recovery = profiles.lastRecovery())
        m_startRecovery = recovery->movedFiles;
    // A deletion that waited for the keyring (one an earlier run left is looked at once the
    // keyring answers at start) is told over the window when no profile sheet is open to tell it:
    // an open sheet takes the news first.
    connect(&profiles, &ProfileStore::deletionSettled, this, [this](const Profile &, bool deleted) {
        m_deletionWent = deleted;
        QTimer::singleShot(0, this, &VandrelBrevanoApp::tellDeletionNews);
    });
    return *window;
}

void VandrelBrevanoApp::lookAtKeyringChangesOfLastQuit(ProfileStore &profiles)
{
    // Looked at once the keyring has answered the start's first reading, and told by the
    // window's keyring notice.
    KeyringPromises &promises = KeyringPromises::shared();
    promises.takeRecordedAtQuit(SecretStore::shared());
    if (promises.pendingCount() == 0)
        return;
    if (!profiles.isListPending()) {
        QTimer::singleShot(0, &promises, &KeyringPromises::settle);
        return;
    }
    connect(&profiles, &ProfileStore::firstListingHeard, &promises, &KeyringPromises::settle, Qt::SingleShotConnection);
}

SettingsWindow &VandrelBrevanoApp::settingsWindow()
{
    if (m_settingsWindow)
        return *m_settingsWindow;
    ProfileStore &profiles = this->profiles();
    installVaultHooks(profiles);
    auto settingsView = m_options.settingsView ? m_options.settingsView : [](ProfileStore &store) -> QWidget * {
        ModelContainer *container = store.container();
        if (!container)
            return placeholder(QStringLiteral("settingsView"));
        return new SettingsView(*container->mainContext(), store);
    };
    m_settingsWindow = new SettingsWindow(new ProfileRoot(profiles, settingsView));
    return *m_settingsWindow;
}

void VandrelBrevanoApp::comeForward()
{
    // Once the shutdown has begun the store and the session say so instead; this is a request
    // already on its way.
    if (m_atQuit != AtQuit::running && m_atQuit != AtQuit::asking)
        return;
    showMainWindow();
    if (!m_mainWindow)
        return;
    // A minimised window comes back as it was before (maximised stays maximised).
    if (m_mainWindow->isMinimized())
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->activateWindow();
}

void VandrelBrevanoApp::showMainWindow()
{
    MainWindow &window = mainWindow();
    if (!window.isVisible())
        window.restorePlacement();
    window.show();
    window.raise();
}

VandrelBrevanoApp::SessionStart VandrelBrevanoApp::claimSession(SessionHandOver::SessionOptions options)
{
    return SessionHandOver::claimSession({tellStartFailureByDefault, tellWaitingByDefault}, std::move(options));
}

VandrelBrevanoApp::Launch VandrelBrevanoApp::launch()
{
    const Launch launched = launchOnProfile();
    if (launched == Launch::shown) {
        // The session's second starts too, now that the window they bring forward is there.
        if (m_options.session)
            m_options.session->answerSecondStarts();
    } else if (m_options.session) {
        // No window of this start's own: the session's next start is not to wait for this one.
        m_options.session->release();
    }
    return launched;
}

VandrelBrevanoApp::Launch VandrelBrevanoApp::launchOnProfile()
{
    SessionHandOver::ProfileOptions options;
    options.open = [this] {
        showMainWindow();
        // Second starts are answered only now that there is a window to bring forward; until then
        // they wait for this start.
        profiles().answerSecondStarts();
    };
    options.stopped = [this] { return m_atQuit != AtQuit::running; };
    options.patience = m_options.holderPatience;
    return SessionHandOver::handOverProfile({m_options.tellStartFailure, m_options.tellWaiting}, options);
}

Alert VandrelBrevanoApp::storeRecoveredAlert(const QStringList &movedFiles)
{
    // The store's own files, not the side files SQLite keeps beside it (they went along with it).
    QStringList names;
    for (const QString &file : movedFiles) {
        if (!file.endsWith(QLatin1String("-wal")) && !file.endsWith(QLatin1String("-shm"))
            && !file.endsWith(QLatin1String("-journal")))
            names << QDir::toNativeSeparators(file);
    }
    return Alert::notice(tr("This profile's data was damaged"),
        tr("Brevano couldn't read this profile's data, so it set the damaged files aside and started with an "
           "empty list. The files were kept as:")
            + QLatin1Char('\n') + names.join(QLatin1Char('\n')));
}

void VandrelBrevanoApp::tellStoreRecovered(const QStringList &movedFiles)
{
    if (movedFiles.isEmpty() || !m_mainWindow)
        return;
    AlertPresenter::present(m_mainWindow, storeRecoveredAlert(movedFiles));
}

void VandrelBrevanoApp::tellDeletionNews()
{
    if (!m_mainWindow || !m_mainWindow->isVisible() || !m_profiles || !m_profiles->deletionNews())
        return;
    const QString news = *m_profiles->deletionNews();
    m_profiles->clearDeletionNews();
    AlertPresenter::present(m_mainWindow, deletionNewsAlert(news, m_deletionWent));
}

Alert VandrelBrevanoApp::deletionNewsAlert(const QString &news, bool deleted)
{
    return Alert::notice(deleted ? tr("Profile deleted") : tr("Profile not deleted"), news);
}

void VandrelBrevanoApp::showSettings()
{
    SettingsWindow &window = settingsWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void VandrelBrevanoApp::onMainWindowFirstShown()
{
    qCInfo(lcStart, "main window shown");
    // The profile in use waits for a locked keyring: the desktop asks for the keyring's password
    // now that the window is there to say what it waits for (or once the keyring has said it is
    // locked, when it had not answered yet).
    const auto askForUnlock = [this] {
        if (m_profiles && m_profiles->waitingProfile() && m_profiles->listStatus() == SecretStore::Status::locked)
            m_profiles->retryKeyring();
    };
    if (m_profiles && m_profiles->isListPending())
        connect(m_profiles, &ProfileStore::firstListingHeard, this, askForUnlock, Qt::SingleShotConnection);
    else
        askForUnlock();
    tellStoreRecovered(std::exchange(m_startRecovery, {}));
    tellDeletionNews();
    // What the start found of the settings is told before any first-run question.
    const QList<Alert> startAlerts = std::exchange(m_startSettingsAlerts, {});
    m_openStartNotices += int(startAlerts.size());
    for (const Alert &alert : startAlerts)
        tellAboutSettings(alert, true);
    // The update gate starts the check (once per process) when it is first shown.
    QPointer<MainWindow> window = m_mainWindow;
    Telemetry::backends().tracking->setPrompter([window]() -> QCoro::Task<bool> {
        if (!window)
            co_return false;
        co_return co_await askTrackingPermission(window);
    });
    [](QPointer<VandrelBrevanoApp> self) -> QCoro::Task<void> {
        co_await self->afterStartNotices();
        if (self)
            Telemetry::requestTrackingAuthorization();
    }(QPointer<VandrelBrevanoApp>(this));
}

QCoro::Task<void> VandrelBrevanoApp::afterStartNotices()
{
    QPointer<VandrelBrevanoApp> self(this);
    while (self && m_openStartNotices > 0)
        co_await qCoro(this, &VandrelBrevanoApp::startNoticesAnswered);
}

Alert VandrelBrevanoApp::aboutAlert()
{
    return Alert::notice(tr("Brevano %1 (%2)").arg(appVersionString(), appBuildString()),
        tr("Store listings, screenshots and releases for your apps."));
}

Alert VandrelBrevanoApp::settingsNotSavedAlert(const QString &message)
{
    return Alert::notice(tr("Your settings couldn't be saved"), message);
}

namespace {

// A quoted path starts a line of its own, so it wraps as a path (after one of its "/") and never
// leaves its opening quote and "/" alone at the end of the sentence before it.
QString pathsOnTheirOwnLines(QString message)
{
    static const QRegularExpression quotedPath(QStringLiteral(" \u201C(/[^\u201D]*)\u201D"));
    return message.replace(quotedPath, QStringLiteral("\n\u201C\\1\u201D"));
}

} // namespace

Alert VandrelBrevanoApp::settingsRepairedAlert(const QString &message, UserDefaults::Damage damage)
{
    if (damage != UserDefaults::Damage::reset)
        return Alert::notice(tr("Your settings file was damaged"), pathsOnTheirOwnLines(message));
    Alert alert;
    alert.title = tr("Your settings were reset");
    alert.message = pathsOnTheirOwnLines(message);
    alert.buttons = {{tr("OK"), Alert::Button::Role::cancel},
        {tr("Choose Vault Folder\u2026"), Alert::Button::Role::primary}};
    return alert;
}

void VandrelBrevanoApp::tellSettingsNotSaved(const QString &message)
{
    tellAboutSettings(settingsNotSavedAlert(message));
}

void VandrelBrevanoApp::tellSettingsRepaired(const QString &message, UserDefaults::Damage damage)
{
    tellAboutSettings(settingsRepairedAlert(message, damage));
}

namespace {

// A field the user types into: a sheet coming up now would take the rest of the typing.
bool isEditing(const QWidget *focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    return false;
}

} // namespace

void VandrelBrevanoApp::tellAboutSettings(const Alert &alert, bool fromStart)
{
    if (!m_mainWindow) {
        // Kept for the main window's first showing; one of a kind is enough: the latest says it.
        m_startSettingsAlerts.removeIf([&alert](const Alert &earlier) { return earlier.title == alert.title; });
        m_startSettingsAlerts.append(alert);
        return;
    }
    // Over the window the user is in: the one active, else the settings window while it is open
    // (it stands in front of the main window).
    QWidget *over = m_mainWindow.data();
    QWidget *active = QApplication::activeWindow();
    if (m_settingsWindow && m_settingsWindow->isVisible() && active != m_mainWindow.data())
        over = m_settingsWindow.data();
    QWidget *focus = QApplication::focusWidget();
    if (isEditing(focus) && focus->window() == over->window()) {
        m_heldSettingsAlerts.removeIf([&alert](const auto &held) { return held.first.title == alert.title; });
        m_heldSettingsAlerts.append({alert, fromStart});
        return;
    }
    presentSettingsAlert(over, alert, fromStart);
}

void VandrelBrevanoApp::presentSettingsAlert(QWidget *over, const Alert &alert, bool fromStart)
{
    // The start's notices hold the first-run questions back until they are answered.
    const bool offersChooser = alert.buttons.size() > chooseVaultFolderButton;
    QPointer<VandrelBrevanoApp> self(this);
    AlertPresenter::present(over, alert, [self, fromStart, offersChooser](int button) {
        if (!self)
            return;
        if (offersChooser && button == chooseVaultFolderButton)
            self->chooseVaultFolder();
        if (fromStart && self->m_openStartNotices > 0 && --self->m_openStartNotices == 0)
            Q_EMIT self->startNoticesAnswered();
    });
}

void VandrelBrevanoApp::chooseVaultFolder()
{
    showSettings();
    // The settings home's own chooser, so a folder picked there is taken as any other choice.
    if (auto *home = settingsWindow().findChild<SettingsHomeWidget *>())
        home->chooseVaultFolder();
}

void VandrelBrevanoApp::showAbout()
{
    AlertPresenter::present(m_mainWindow, aboutAlert());
}

// Quitting

bool VandrelBrevanoApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_atQuit != AtQuit::shutDown) {
        // While shutting down, the quit events come from the windows the shutdown closes itself.
        if (m_atQuit != AtQuit::shuttingDown)
            requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

ModelContext *VandrelBrevanoApp::activeContext() const
{
    ModelContainer *container = m_profiles ? m_profiles->container() : nullptr;
    return container ? container->mainContext() : nullptr;
}

std::optional<QString> VandrelBrevanoApp::saveForQuit()
{
    ModelContext *context = activeContext();
    if (context && context->hasChanges()) {
        try {
            context->save();
        } catch (const PersistenceError &error) {
            return UserFacing::message(error, UserFacing::Activity::saving);
        }
    }
    // Setting changes held back (behind a stopped holder of the settings lock, on a full disk)
    // are written now, or named.
    UserDefaults &defaults = UserDefaults::standard();
    const QStringList unwritten = defaults.writeHeld();
    if (unwritten.isEmpty())
        return std::nullopt;
    // Named in words where a person knows the setting; the rest are counted, not shown by the
    // file's internal names.
    QStringList named;
    int others = 0;
    for (const QString &key : unwritten) {
        QString words;
        if (key == VaultFolder::settingKey())
            words = tr("the vault folder");
        else if (key == VaultFolder::volumeKey())
            continue; // goes with the vault folder
        else if (key == ProfileStore::activeIDKey())
            words = tr("the profile in use");
        else if (key.endsWith(VaultSync::enabledKey()))
            words = tr("the Backup switch");
        if (words.isEmpty())
            ++others;
        else if (!named.contains(words))
            named << words;
    }
    if (others > 0) {
        if (named.isEmpty())
            named << (others == 1 ? tr("1 setting") : tr("%1 settings").arg(others));
        else
            named << (others == 1 ? tr("1 other setting") : tr("%1 other settings").arg(others));
    }
    const QString which = named.size() == 1
        ? named.first()
        : tr("%1 and %2").arg(named.mid(0, named.size() - 1).join(QStringLiteral(", ")), named.last());
    return tr("Changes to %1 couldn't be written to \u201C%2\u201D.")
        .arg(which, QDir::toNativeSeparators(defaults.filePath()));
}

Alert VandrelBrevanoApp::unsavedChangesAlert(const QString &cause)
{
    Alert alert;
    alert.title = tr("Your latest changes aren't saved");
    alert.message = cause + QStringLiteral("\n\n") + tr("If you quit now, these changes are lost.");
    alert.buttons
        = {{tr("Quit Without Saving"), Alert::Button::Role::destructive}, {tr("Retry"), Alert::Button::Role::primary}};
    return alert;
}

Alert VandrelBrevanoApp::sessionSaveAlert(const QString &cause)
{
    // The session asked for the work to be saved, not for Brevano to quit: nothing is lost unless
    // the user chooses to quit now.
    Alert alert;
    alert.title = tr("Your latest changes aren't saved");
    alert.message = cause + QStringLiteral("\n\n")
        + tr("Your session asked Brevano to save its work, but these changes couldn't be saved. They stay open in "
             "Brevano until they are; they're lost only if you quit without saving.");
    alert.buttons
        = {{tr("Quit Without Saving"), Alert::Button::Role::destructive}, {tr("Retry"), Alert::Button::Role::primary}};
    return alert;
}

void VandrelBrevanoApp::requestQuit()
{
    if (m_atQuit == AtQuit::asking) {
        // The question is open: a window closed or a second signal brings it forward.
        showMainWindow();
        m_mainWindow->activateWindow();
        return;
    }
    if (m_atQuit != AtQuit::running) {
        // Asked again while shutting down (a second Ctrl+C or SIGTERM): what is left (vault
        // copies, the next start schedules them again) is not waited for.
        endNow();
        return;
    }
    if (const auto cause = saveForQuit()) {
        askBeforeQuitting(*cause);
        return;
    }
    quitAfterShutDown();
}

void VandrelBrevanoApp::askBeforeQuitting(const QString &cause, bool quitWhenSaved)
{
    m_atQuit = AtQuit::asking;
    m_quitWhenSaved = quitWhenSaved;
    qCInfo(lcQuit) << "changes cannot be saved; asking before quitting";
    showMainWindow();
    m_mainWindow->activateWindow();
    QPointer<VandrelBrevanoApp> self(this);
    // The question's sheet, so it can go by itself should the changes be saved meanwhile.
    QPointer<QWidget> question;
    const auto watch = connect(SheetHost::of(m_mainWindow), &SheetHost::presented, this,
        [&question](QWidget *content) { question = content; });
    AlertPresenter::present(
        m_mainWindow, quitWhenSaved ? unsavedChangesAlert(cause) : sessionSaveAlert(cause), [self](int button) {
            if (!self || self->m_atQuit != AtQuit::asking)
                return;
            self->stopAsking();
            if (button == 1) {
                if (!self->m_quitWhenSaved) {
                    // A checkpoint of the session: save, not quit.
                    if (const auto again = self->saveForQuit())
                        self->askBeforeQuitting(*again, false);
                    return;
                }
                self->requestQuit();
            } else {
                qCInfo(lcQuit) << "quitting without the changes that could not be saved";
                self->quitAfterShutDown();
            }
        });
    disconnect(watch);
    m_question = question;
    // Saved meanwhile (the notice's Retry, autosave once space is back): nothing would be lost, so
    // the question goes and the quit goes on.
    if (ModelContext *context = activeContext())
        m_savedWhileAsking = connect(context, &ModelContext::saved, this, [this, context] {
            if (m_atQuit != AtQuit::asking || context->hasChanges())
                return;
            qCInfo(lcQuit) << "the changes were saved while asking";
            const bool quit = m_quitWhenSaved;
            stopAsking();
            if (quit)
                requestQuit();
        });
}

void VandrelBrevanoApp::stopAsking()
{
    m_atQuit = AtQuit::running;
    disconnect(m_savedWhileAsking);
    if (QPointer<QWidget> question = std::exchange(m_question, nullptr))
        SheetHost::of(question)->dismiss(question);
}

void VandrelBrevanoApp::quitAfterShutDown()
{
    // Runs on by itself; the event loop goes on until the shutdown is done.
    [](QPointer<VandrelBrevanoApp> self) -> QCoro::Task<void> {
        co_await self->shutDown();
        if (self)
            self->m_options.exit();
    }(QPointer<VandrelBrevanoApp>(this));
}

QCoro::Task<void> VandrelBrevanoApp::shutDown()
{
    if (m_atQuit == AtQuit::shuttingDown || m_atQuit == AtQuit::shutDown)
        co_return;
    m_atQuit = AtQuit::shuttingDown;
    // From here the process ends within the end's bound, whatever the steps below wait on.
    ProcessExit::quitBegun();
    // A second start from now on waits for this one to let go instead of bringing a window back.
    if (m_profiles)
        m_profiles->answerQuitting();
    if (m_options.session)
        m_options.session->answerQuitting();
    QPointer<VandrelBrevanoApp> self(this);
    // 1. What is pending goes to the store. When it cannot, the user has chosen to quit without
    // it (the store keeps its cause in the log).
    if (saveForQuit())
        qCWarning(lcQuit) << "quitting with changes that could not be saved";
    // 2. The windows close (each keeps its place for the next launch): nothing is edited any more.
    if (m_settingsWindow)
        m_settingsWindow->close();
    if (m_mainWindow)
        m_mainWindow->close();
    // 3. A keyring change not confirmed yet is given a moment to be, meanwhile; one still
    // unconfirmed then is recorded (never its bytes) and looked at by the next start.
    auto keyring = KeyringPromises::shared().settleBefore(keyringQuitLimit);
    // 4. Vault copies still waiting for their debounce are written now, while the store is open;
    // for what the end's bound leaves at most (the folder may be a slow or hung network share):
    // what is left is written at the next start.
    co_await VaultSync::shared().flushPending(ProcessExit::quitWaits);
    co_await std::move(keyring);
    // (Ended meanwhile by a second request, which let go of everything itself.)
    if (!self || m_atQuit == AtQuit::shutDown)
        co_return;
    // 5. Everything the application holds goes.
    releaseHeld();
}

void VandrelBrevanoApp::endNow()
{
    qCInfo(lcQuit) << "asked again while shutting down: ending now";
    // The store still closes (what is pending is saved) and the lock goes before the end.
    if (m_atQuit != AtQuit::shutDown)
        releaseHeld();
    m_options.endProcess();
}

void VandrelBrevanoApp::mainWindowDestroyedOutside()
{
    if (!m_mainWindow || (m_atQuit != AtQuit::running && m_atQuit != AtQuit::asking))
        return;
    qCInfo(lcQuit) << "the main window was destroyed by the window system; quitting as for a closed window";
    // Qt's side of the window goes too, so a later showing (the unsaved-changes question) makes a
    // new one.
    m_mainWindow->hide();
    if (QWindow *handle = m_mainWindow->windowHandle())
        handle->destroy();
    requestQuit();
}

void VandrelBrevanoApp::releaseHeld()
{
    m_atQuit = AtQuit::shutDown;
    // Whatever the keyring has not confirmed by now, or a save still waiting for it, is named by
    // the next start.
    KeyringPromises::shared().recordAtQuit(WaitingTokenSave::shared().changesAtQuit());
    // The windows first: their screens hold the store's objects.
    delete m_settingsWindow;
    delete m_mainWindow;
    // Then the profile: its store closes (whatever is still pending is saved) and, last, the
    // profile's lock is given up, so the next start opens it at once.
    if (m_profiles)
        m_profiles->close();
    // And the session, once the profile is free: a start waiting for this one goes on.
    if (m_options.session)
        m_options.session->release();
    qCInfo(lcQuit) << "shut down";
    Q_EMIT profileReleased();
}

#if QT_CONFIG(sessionmanager)
// The desktop session is ending: what is pending goes to the store now, before the session may end
// the process. Changes that cannot be saved hold the logout back and are asked about.
void VandrelBrevanoApp::commitData(QSessionManager &manager)
{
    if (m_atQuit != AtQuit::running || !saveForQuit())
        return;
    // Asking for interaction runs the session manager's exchange in a loop of its own, where a
    // quit may have begun or a retry saved the changes: both are looked at again afterwards.
    if (!manager.allowsInteraction())
        return;
    if (m_atQuit != AtQuit::running)
        return;
    const auto cause = saveForQuit();
    if (!cause)
        return;
    // The session does not end over changes that would be lost (release() would let it go on).
    manager.cancel();
    askBeforeQuitting(*cause, false);
}
#endif
