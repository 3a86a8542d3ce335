#pragma once

#include <QMainWindow>
#include <QPointer>

class AppUpdate;
class AppUpdateGateWidget;
class KeyringNoticeWidget;
class AppUpdater;
class ProfileRoot;
class ProfileStore;
class QAction;
class QUndoGroup;
class SaveNoticeWidget;
class VaultNoticeWidget;

// The application's one main window: the update gate over the profile root with the root view
// inside, the notices of a profile waiting for the keyring and of changes that cannot be saved at
// its foot, the menu commands (New
// Project…, Settings…, Undo and Redo of the store's edits, Check for Updates…) and a smallest size
// of 1000 × 650.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int minimumWindowWidth = 1000;
    static constexpr int minimumWindowHeight = 650;

    // A window with its menus and no content (the content comes with `setProfileRoot`). `updater`
    // runs the update checks of the menu; `update` is what the update gate holds the window to.
    MainWindow(AppUpdater &updater, AppUpdate &update, QWidget *parent = nullptr);

    // Puts the profile root in place and binds Undo and Redo and the save notice to the active
    // store.
    void setProfileRoot(ProfileRoot *root);
    ProfileRoot *profileRoot() const { return m_root; }
    AppUpdateGateWidget *updateGate() const;
    SaveNoticeWidget *saveNotice() const;
    VaultNoticeWidget *vaultNotice() const;
    KeyringNoticeWidget *keyringNotice() const;

    // The window's size and place are kept between launches (saved when it closes); the first
    // launch centres the default size on the screen. Either way the window with its frame lies
    // within the screen's free area, checked again once the window system has told the frame.
    static QString placementKey() { return QStringLiteral("mainWindow.geometry"); }
    void restorePlacement();
    void savePlacement();
    // Moves and, where it must, shrinks the window so that it lies with its frame within
    // `available`; on a screen smaller than the smallest size the smallest size gives way.
    // `centre` centres it there instead.
    void fitInto(const QRect &available, bool centre = false);

    QAction *newProjectAction() const { return m_newProject; }
    QAction *settingsAction() const { return m_settings; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }

Q_SIGNALS:
    // The window's content was shown for the first time.
    void firstShown();
    void settingsRequested();
    void aboutRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();

    AppUpdater &m_updater;
    AppUpdate &m_update;
    QAction *m_newProject = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QPointer<ProfileRoot> m_root;
    QPointer<AppUpdateGateWidget> m_gate;
    QPointer<SaveNoticeWidget> m_saveNotice;
    QPointer<VaultNoticeWidget> m_vaultNotice;
    QPointer<KeyringNoticeWidget> m_keyringNotice;
    QUndoGroup *m_undoGroup = nullptr;
    bool m_shown = false;
    // Placed by `restorePlacement` and waiting for the frame to be known: centred on a first launch.
    enum class Placing { no, keep, centre } m_placing = Placing::no;
};
