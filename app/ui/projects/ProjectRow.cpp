/*
 * Draws one project as a clickable card with its icon, name and platform symbols, and offers its
 * commands as buttons and a context menu. What a command does is left to the actions passed in; an
 * empty action simply leaves its button or menu entry out. The row listens to its project and
 * refreshes itself through sync(), so a rename needs no new row.
 */
#include "app/ui/projects/ProjectRow.h"

#include "app/compose/ContinuousCorners.h"
#include "app/model/Project.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/projects/ImageTile.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

// The project must not be null. The parameters have been moved from by the time the body runs, so
// it works with the members only.
ProjectRow::ProjectRow(std::shared_ptr<Project> project, QString projectFolder, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_project(std::move(project))
    , m_folder(std::move(projectFolder))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("projectRow"));
    setMaximumWidth(760);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_icon = new ImageTile(46, 10, this);
    row->addWidget(m_icon);
    auto *column = new QVBoxLayout();
    column->setSpacing(3);
    m_name = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    m_name->setObjectName(QStringLiteral("projectName"));
    column->addWidget(m_name);
    m_platforms = new QWidget(this);
    m_platformLine = new QHBoxLayout(m_platforms);
    m_platformLine->setContentsMargins(0, 0, 0, 0);
    m_platformLine->setSpacing(6);
    // Matches the size of 13 given to the platform symbols, so the line keeps its height when the
    // project has no platforms.
    m_platforms->setMinimumHeight(13);
    column->addWidget(m_platforms, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    // The action is tested once, here: the click handler calls it without a check because the
    // button exists only when there is something to call.
    if (m_actions.edit) {
        m_edit = new IconButton(QStringLiteral("square.and.pencil"), tr("Edit project"), 32, 16, this);
        m_edit->setObjectName(QStringLiteral("editProject"));
        m_edit->setColor(BrandPalette::textSecondary);
        connect(m_edit, &IconButton::clicked, this, [this] { m_actions.edit(); });
        row->addWidget(m_edit);
    }
    if (m_actions.remove) {
        m_delete = new IconButton(QStringLiteral("trash"), tr("Delete project"), 32, 16, this);
        m_delete->setObjectName(QStringLiteral("deleteProject"));
        m_delete->setColor(BrandPalette::textSecondary);
        // Makes Qt repaint the button when the pointer enters or leaves. The change of colour
        // itself comes from eventFilter(), which sees the button's events because of the next
        // line.
        m_delete->setAttribute(Qt::WA_Hover);
        m_delete->installEventFilter(this);
        connect(m_delete, &IconButton::clicked, this, [this] { m_actions.remove(); });
        row->addWidget(m_delete);
    }
    row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), BrandPalette::textTertiary, 14, this));
    // Only properties the row depends on trigger a refresh; a new one that it displays must be
    // added here. The row is the connection's context object, so the connection ends when the row
    // is destroyed.
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("name") || property == QLatin1String("platforms")
            || property == QLatin1String("iconRelativePath") || property == QLatin1String("updatedAt"))
            sync();
    });
    sync();
}

// Sorts a local list, leaving the project's own untouched. The same platforms stored in another
// order therefore give the same symbols, and sync() sees no change.
QStringList ProjectRow::platformSymbols() const
{
    QList<TargetPlatform> platforms = m_project->platforms();
    // Declaration order is the fixed order: Apple platforms first, then Google's.
    std::sort(platforms.begin(), platforms.end());
    QStringList symbols;
    for (TargetPlatform platform : platforms)
        symbols << sfSymbol(platform);
    return symbols;
}

void ProjectRow::sync()
{
    if (m_name->text() != m_project->name())
        m_name->setText(m_project->name());
    const QStringList symbols = platformSymbols();
    // The icons are rebuilt only when the symbols differ, so a rename leaves them alone.
    if (symbols != m_shownSymbols) {
        m_shownSymbols = symbols;
        // Deleting a layout item doesn't delete its widget, so the widget goes first; otherwise
        // the old symbols would stay behind in m_platforms.
        while (QLayoutItem *item = m_platformLine->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QList<TargetPlatform> platforms = m_project->platforms();
        // Must be the same order as in platformSymbols(), so that the icons shown match the list
        // remembered in m_shownSymbols.
        std::sort(platforms.begin(), platforms.end());
        for (TargetPlatform platform : platforms) {
            auto *symbol = new SymbolIcon(sfSymbol(platform), BrandPalette::textSecondary, 13, m_platforms);
            symbol->setToolTip(displayName(platform));
            m_platformLine->addWidget(symbol);
        }
    }
    // Only a stored path that names a file inside the project folder counts.
    m_icon->setPath(ScreenshotImport::projectIconURL(*m_project, m_folder));
}

void ProjectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 wide and centred on the path, so half of it falls outside. In a row 400
    // wide the path runs from 0.5 to 399.5 and the stroke from 0 to 400; without the inset its
    // outer half would be cut off.
    const QPainterPath shape = ContinuousCorners::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    painter.fillPath(shape, GlassPanel::materialFill());
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.drawPath(shape);
}

void ProjectRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // bounds check lets the user back out: in a row 400 wide, letting go at x = 420 opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.open)
        m_actions.open();
}

void ProjectRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Popped up, not run in a loop of its own; it deletes itself once closed.
    auto *menu = new QMenu(this);
    // The row is the menu's parent, so without this each right click would leave another closed
    // menu behind until the row itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_actions.edit)
        connect(menu->addAction(tr("Edit Project")), &QAction::triggered, this, [this] { m_actions.edit(); });
    if (m_actions.backUp)
        connect(menu->addAction(tr("Back Up Project\u2026")), &QAction::triggered, this, [this] { m_actions.backUp(); });
    if (m_actions.remove)
        connect(menu->addAction(tr("Delete Project")), &QAction::triggered, this, [this] { m_actions.remove(); });
    menu->popup(event->globalPos());
}

// Reddens the trash button while the pointer is over it, then restores the colour set in the
// constructor. The event is only observed: the base class's result is returned, so the button
// still handles it.
bool ProjectRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_delete) {
        if (event->type() == QEvent::Enter)
            m_delete->setColor(BrandPalette::systemRed);
        else if (event->type() == QEvent::Leave)
            m_delete->setColor(BrandPalette::textSecondary);
    }
    return QWidget::eventFilter(watched, event);
}
