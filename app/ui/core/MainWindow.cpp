#include "app/ui/core/MainWindow.h"

#include "app/core/AppUpdate.h"
#include "app/core/AppUpdater.h"
#include "app/core/NotificationCenter.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/ui/core/AppUpdateGate.h"
#include "app/ui/core/AppUpdateGateWidget.h"
#include "app/ui/core/KeyringNotice.h"
#include "app/ui/core/KeyringNoticeWidget.h"
#include "app/ui/core/ProfileRoot.h"
#include "app/ui/core/WaitingProfileGate.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/core/SaveNotice.h"
#include "app/ui/core/SaveNoticeWidget.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/core/VaultNoticeWidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QMenuBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

MainWindow::MainWindow(AppUpdater &updater, AppUpdate &update, QWidget *parent)
    : QMainWindow(parent)
    , m_updater(updater)
    , m_update(update)
{
    setWindowTitle(QStringLiteral("Brevano"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    resize(1200, 760);
    buildMenus();
    // A quit from the menu or the system closes no window first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            savePlacement();
    });
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    // One command in place of a new window: the menus offer no second main window.
    m_newProject = file->addAction(tr("New Project\u2026"));
    m_newProject->setShortcut(QKeySequence::New);
    connect(m_newProject, &QAction::triggered, this,
        [] { NotificationCenter::defaultCenter().post(NotificationCenter::newProjectRequested); });
    file->addSeparator();
    m_settings = file->addAction(tr("Settings\u2026"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    file->addSeparator();
    QAction *quit = file->addAction(tr("Quit Brevano"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    // The group follows the active profile's store: its actions enable, name and run themselves.
    m_undoGroup = new QUndoGroup(this);
    m_undo = m_undoGroup->createUndoAction(this, tr("Undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    edit->addAction(m_undo);
    m_redo = m_undoGroup->createRedoAction(this, tr("Redo"));
    m_redo->setShortcut(QKeySequence::Redo);
    edit->addAction(m_redo);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    QAction *about = help->addAction(tr("About Brevano"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::aboutRequested);
    // Right after the About item; enabled only while the updater says a check can start.
    m_checkForUpdates = help->addAction(tr("Check for Updates\u2026"));
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    m_checkForUpdates->setEnabled(m_updater.canCheckForUpdates());
    connect(&m_updater, &AppUpdater::canCheckForUpdatesChanged, m_checkForUpdates, &QAction::setEnabled);
    connect(m_checkForUpdates, &QAction::triggered, &m_updater, &AppUpdater::checkForUpdates);
}

void MainWindow::setProfileRoot(ProfileRoot *root)
{
    m_root = root;
    // The update gate wraps the profile root from outside, so a profile switch does not start it
    // again.
    auto *gate = new AppUpdateGate(m_update);
    m_gate = new AppUpdateGateWidget(gate, root);
    gate->setParent(m_gate);
    ProfileStore &profiles = root->profiles();
    // The save notice sits below the content rather than over it, so it hides no control.
    auto *central = new QWidget();
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_gate, 1);
    auto *notice = new SaveNotice(profiles);
    m_saveNotice = new SaveNoticeWidget(notice, central);
    notice->setParent(m_saveNotice);
    column->addWidget(m_saveNotice);
    m_vaultNotice = new VaultNoticeWidget(VaultSync::shared(), central);
    column->addWidget(m_vaultNotice);
    // Outside the profile root: it tells of the profile that waits while another is open, and
    // outlives the switch that opens it.
    // The profile that waits opens by itself only while the user is in the middle of nothing;
    // else the notice offers it.
    auto *opening = new WaitingProfileGate(profiles, {}, this);
    auto *keyring = new KeyringNotice(profiles, opening);
    m_keyringNotice = new KeyringNoticeWidget(keyring, central);
    keyring->setParent(m_keyringNotice);
    column->addWidget(m_keyringNotice);
    setCentralWidget(central);
    // An open sheet (a project's Edit sheet) leaves the notice and its Retry within reach.
    SheetHost::of(this)->keepReachable(m_saveNotice);
    auto bindActive = [this, &profiles] {
        ModelContainer *container = profiles.container();
        QUndoStack *stack = container && container->mainContext() ? container->mainContext()->undoStack() : nullptr;
        if (stack && !m_undoGroup->stacks().contains(stack))
            m_undoGroup->addStack(stack);
        m_undoGroup->setActiveStack(stack);
    };
    connect(&profiles, &ProfileStore::containerChanged, this, bindActive);
    bindActive();
}

AppUpdateGateWidget *MainWindow::updateGate() const
{
    return m_gate;
}

SaveNoticeWidget *MainWindow::saveNotice() const
{
    return m_saveNotice;
}

VaultNoticeWidget *MainWindow::vaultNotice() const
{
    return m_vaultNotice;
}

KeyringNoticeWidget *MainWindow::keyringNotice() const
{
    return m_keyringNotice;
}

namespace {

// The free area of the screen the window lies on (a saved place may be on a second screen).
QRect freeAreaOf(const QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void MainWindow::restorePlacement()
{
    const std::optional<QString> saved = UserDefaults::standard().stringValue(placementKey());
    if (saved && restoreGeometry(QByteArray::fromBase64(saved->toLatin1()))) {
        m_placing = Placing::keep;
    } else {
        // First launch: the default size, centred on the screen's free area rather than at its edge.
        resize(1200, 760);
        m_placing = Placing::centre;
    }
    const QRect free = freeAreaOf(this);
    if (free.isValid())
        fitInto(free, m_placing == Placing::centre);
}

void MainWindow::fitInto(const QRect &available, bool centre)
{
    // The frame the window system draws around the window; none known before it is first shown.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect room = available.marginsRemoved(frame);
    if (room.isEmpty())
        return;
    const QSize least = QSize(minimumWindowWidth, minimumWindowHeight).boundedTo(room.size());
    setMinimumSize(least);
    // A maximised or full-screen window is the window system's to place.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize size = this->size().expandedTo(least).boundedTo(room.size());
    QRect placed;
    if (centre) {
        placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room);
    } else {
        placed = QRect(geometry().topLeft(), size);
        placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() - size.width() + 1));
        placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() - size.height() + 1));
    }
    if (placed != geometry())
        setGeometry(placed);
}

void MainWindow::savePlacement()
{
    UserDefaults::standard().setValue(placementKey(), QString::fromLatin1(saveGeometry().toBase64()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    savePlacement();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The frame is known once the window system shows the window: placed again then.
    if (m_placing != Placing::no && windowHandle())
        windowHandle()->installEventFilter(this);
    if (!m_shown) {
        m_shown = true;
        Q_EMIT firstShown();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()
        && m_placing != Placing::no) {
        const bool centre = m_placing == Placing::centre;
        m_placing = Placing::no;
        windowHandle()->removeEventFilter(this);
        const QRect free = freeAreaOf(this);
        if (free.isValid())
            fitInto(free, centre);
    }
    return QMainWindow::eventFilter(watched, event);
}
