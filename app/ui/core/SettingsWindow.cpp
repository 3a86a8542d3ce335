#include "app/ui/core/SettingsWindow.h"

#include "app/ui/core/ProfileRoot.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Room for the frame the window system adds (its title bar above all), which is not known before
// the window is first shown.
constexpr int frameRoom = 48;

} // namespace

SettingsWindow::SettingsWindow(ProfileRoot *root, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_root(root)
{
    setWindowTitle(tr("Settings"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root->setParent(this);
    layout->addWidget(root);
    auto *close = new QAction(tr("Close"), this);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        placeOnScreen();
    }
    QWidget::showEvent(event);
}

void SettingsWindow::placeOnScreen()
{
    // On the screen of the window it is opened from, centred in the screen's free area and no
    // taller than it: the window system would leave its foot below a small screen.
    const QWidget *from = QApplication::activeWindow();
    const QScreen *screen = from && from != this ? from->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry().adjusted(0, frameRoom, 0, 0);
    const QSize size = this->size().boundedTo(free.size()).expandedTo(minimumSizeHint().boundedTo(free.size()));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // An Escape no sheet or control inside took closes the window, as it closes a sheet.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}
