#pragma once

#include "app/core/SessionHandOver.h"
#include "app/core/UserDefaults.h"
#include "app/ui/core/ProfileRoot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MainWindow;
class QAbstractNativeEventFilter;
class ModelContext;
struct ProjectAreaParts;
class QApplication;
class QSessionManager;
class ProfileStore;
class SettingsWindow;
class SoftwareUpdateAlerts;
struct Alert;

// The screens of other areas the project screens place (editor tabs, language picker, credential
// wizard, local-backup import, release automation), as the program hosts them.
ProjectAreaParts projectAreaParts(ModelContext *context);

// The application: its construction brings up the outside services and telemetry in a fixed
// order; its scenes are the main window (with the menu commands) and the settings window, both
// over the active profile's store. Main thread, one per process.
class VandrelBrevanoApp : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Where the profile store comes from (the process-wide one by default). Asked for when a
        // window's content is first built, not before.
        std::function<ProfileStore &()> profiles;
        // The root view of the main window and the settings view (placeholders when empty).
        ProfileRoot::ContentFactory rootView;
        ProfileRoot::ContentFactory settingsView;
        // Tells the user why the program cannot start (no window is there to carry a sheet); by
        // default the kit's alert in a window of its own, left open when `launch` returns.
        std::function<void(const QString &title, const QString &message)> tellStartFailure;
        // Tells the user what a second start waits for (the Brevano quitting with the profile)
        // while it waits; what it returns ends the telling once the wait is over. By default a
        // line on standard error and a small window of its own.
        std::function<std::function<void()>(const QString &message)> tellWaiting;
        // Ends the event loop once the shutdown has run; QCoreApplication::exit(0) by default.
        std::function<void()> exit;
        // Ends the process at once, when a quit is asked for again while shutting down (the store
        // is closed first); ProcessExit::endNow by default.
        std::function<void()> endProcess;
        // How long a second start waits for the Brevano holding the profile while that one is
        // still starting or is quitting; a minute when not set.
        std::optional<std::chrono::milliseconds> holderPatience;
        // The session's Brevano this start became (`claimSession`): it answers the session's
        // second starts once the main window is shown, says it is quitting from the shutdown's
        // start, and is let go with the profile.
        std::shared_ptr<SessionInstance> session;
    };

    // Runs the start-up sequence: the outside services' configuration call, Telemetry::start and
    // the remote-configuration defaults with their background fetch.
    explicit VandrelBrevanoApp(Options options = {}, QObject *parent = nullptr);
    ~VandrelBrevanoApp() override;

    // The process-wide settings made before anything else: the application's names (which
    // place its settings and data folders) and the brand palette.
    static void prepare(QApplication &application);
    static void startUp();

    // Built on first use. Throws ProfileStoreError when the active profile's store cannot be
    // opened even afresh.
    MainWindow &mainWindow();
    SettingsWindow &settingsWindow();
    void showMainWindow();
    void showSettings();

    // How a start ended: the main window shown, the profile handed over to the Brevano already
    // running with it, or a start that cannot go on (the user has been told why).
    using Launch = SessionHandOver::Launch;

    // The first step of a start, before the application object is made (nothing else has started):
    // the session's claim (SessionHandOver::claimSession), telling the user what it waits for and
    // why it cannot go on as `Options` does by default.
    using SessionStart = SessionHandOver::SessionStart;
    static SessionStart claimSession(SessionHandOver::SessionOptions options = {});
    // Shows the main window over the active profile. Another running Brevano that holds the
    // profile is asked to come forward instead; one that is still starting or is quitting is
    // waited for (up to `holderPatience`); when it does not answer, the user is told that
    // Brevano is already running. One that runs where this start cannot ask it (another session)
    // is told at once.
    Launch launch();

    // What the user reads when a damaged store was set aside and a new one opened.
    static Alert storeRecoveredAlert(const QStringList &movedFiles);
    // What the user reads of deletions that waited for the keyring (`news`), when no profile sheet
    // is open to tell it; `deleted` when the last one went.
    static Alert deletionNewsAlert(const QString &news, bool deleted);

    // What the About command shows over the main window.
    static Alert aboutAlert();
    // What the user reads when the settings file could not be written (`message` says why).
    static Alert settingsNotSavedAlert(const QString &message);
    // What the user reads when the settings file was found damaged; a reset offers the vault
    // folder's chooser back (`chooseVaultFolderButton`).
    static Alert settingsRepairedAlert(const QString &message, UserDefaults::Damage damage = UserDefaults::Damage::mended);
    static constexpr int chooseVaultFolderButton = 1;

    // The one way out, whatever asks for it: Quit, the last window closed, the desktop session's
    // end, a termination signal (each arrives as the application's quit event, which this object
    // holds back until it is done). Changes that cannot be saved are asked about first (Retry /
    // Quit Without Saving, over the main window); then `shutDown` runs and the event loop ends.
    // A request while the question is open brings it forward. One while shutting down (a second
    // signal) ends the process at once, once the store is closed; the quit events the shutdown's
    // own closing windows post are not such requests.
    void requestQuit();
    // The question asked when changes cannot be saved at quit; `cause` says why.
    static Alert unsavedChangesAlert(const QString &cause);
    // The same question when the desktop session only asked for the work to be saved (a
    // checkpoint), not for Brevano to quit.
    static Alert sessionSaveAlert(const QString &cause);
    enum class AtQuit { running, asking, shuttingDown, shutDown };
    AtQuit atQuit() const { return m_atQuit; }

    // The shutdown step: saves what is pending, closes the windows, writes the vault copies still
    // waiting, then lets go of everything the application holds of the profile (the store and
    // the profile's lock). Runs once; a later call returns at once. From its start, a second
    // start of the profile is told that this one is quitting; no window comes back.
    QCoro::Task<void> shutDown();

Q_SIGNALS:
    // The store is closed and the profile's lock given up: nothing left to do can lose an edit.
    void profileReleased();
    // The notices of the start (the settings file found damaged) are answered: the first-run questions go on.
    void startNoticesAnswered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Launch launchOnProfile();
    // A second start asked for the window.
    void comeForward();
    void onMainWindowFirstShown();
    ProfileStore &profiles();
    ModelContext *activeContext() const;
    // Saves what is pending; the reason to show when that fails.
    std::optional<QString> saveForQuit();
    // `quitWhenSaved`: once the changes are saved, the quit goes on (not after a session's
    // checkpoint, which asked to save, not to quit).
    void askBeforeQuitting(const QString &cause, bool quitWhenSaved = true);
    void stopAsking();
    void quitAfterShutDown();
    void endNow();
    void releaseHeld();
    void commitData(QSessionManager &manager);
    // The window system destroyed the main window (not a close): the process quits as for a
    // closed last window, rather than keep the profile with nothing on screen.
    void mainWindowDestroyedOutside();
    void tellStoreRecovered(const QStringList &movedFiles);
    // What became of profile deletions that waited for the keyring, when no profile sheet took it.
    void tellDeletionNews();
    // Changes an earlier run's quit left unconfirmed are looked at and told.
    void lookAtKeyringChangesOfLastQuit(ProfileStore &profiles);
    void showAbout();
    void tellSettingsNotSaved(const QString &message);
    void tellSettingsRepaired(const QString &message, UserDefaults::Damage damage);
    // Over the window the user is in, or kept for the main window's first showing; never while
    // the user is typing in a field (it waits until the focus leaves the field).
    // `fromStart`: found by the start, so the first-run questions wait for its answer.
    void tellAboutSettings(const Alert &alert, bool fromStart = false);
    void presentSettingsAlert(QWidget *over, const Alert &alert, bool fromStart);
    void chooseVaultFolder();
    // Resumes once the start's notices are answered (at once when there are none).
    QCoro::Task<void> afterStartNotices();

    Options m_options;
    QPointer<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settingsWindow;
    QPointer<SoftwareUpdateAlerts> m_updateAlerts;
    QStringList m_startRecovery; // a store set aside before the window was first shown
    bool m_deletionWent = true; // how the last deletion that waited for the keyring ended
    QList<Alert> m_startSettingsAlerts; // about the settings file, before the window was first shown
    QList<std::pair<Alert, bool>> m_heldSettingsAlerts; // waiting for the focus to leave a field being edited
    int m_openStartNotices = 0;
    ProfileStore *m_profiles = nullptr; // once a window has asked for it
    AtQuit m_atQuit = AtQuit::running;
    std::unique_ptr<QAbstractNativeEventFilter> m_destroyWatch;
    QPointer<QWidget> m_question; // the unsaved-changes question while it is open
    QMetaObject::Connection m_savedWhileAsking;
    bool m_quitWhenSaved = true;
};
