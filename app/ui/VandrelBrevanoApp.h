#pragma once

#include "app/ui/core/ProfileRoot.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class MainWindow;
class ModelContext;
struct ProjectAreaParts;
class QApplication;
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
    enum class Launch { shown, handedOver, refused };
    // Shows the main window over the active profile. Another running Brevano that holds the
    // profile is asked to come forward instead; when it does not answer, the user is told that
    // Brevano is already running.
    Launch launch();

    // What the user reads when a damaged store was set aside and a new one opened.
    static Alert storeRecoveredAlert(const QStringList &movedFiles);

    // What the About command shows over the main window.
    static Alert aboutAlert();
    // What the user reads when the settings file could not be written (`message` says why).
    static Alert settingsNotSavedAlert(const QString &message);

private:
    void onMainWindowFirstShown();
    void tellStoreRecovered(const QStringList &movedFiles);
    void showAbout();
    void tellSettingsNotSaved(const QString &message);

    Options m_options;
    QPointer<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settingsWindow;
    QPointer<SoftwareUpdateAlerts> m_updateAlerts;
    QStringList m_startRecovery; // a store set aside before the window was first shown
    QString m_startSettingsFailure; // a settings write that failed before the window was first shown
};
