/*
 * Draws the controls that show a release's status: a badge, a list row and a button that opens a
 * menu. The row and the button each share ownership of the release and copy its values into child
 * widgets in sync(), so a later change to the release shows only once sync() runs again. Wording
 * and colours come from ReleasesTab's static functions, which keeps badge, menu and list alike. A
 * choice in the menu writes to the release, runs the callback and then syncs the button.
 */
#include "app/ui/releases/ReleaseRow.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/model/Release.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/releases/ReleasesTab.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

StatusBadge::StatusBadge(ReleaseStatus status, QWidget *parent)
    : StatusPill(ReleasesTab::statusLabel(status), ReleasesTab::statusColor(status), parent)
{
    setObjectName(QStringLiteral("statusBadge"));
}

void StatusBadge::setStatus(ReleaseStatus status)
{
    // Text and tint are set together, because the pill takes them separately and would otherwise
    // keep the old status's colour.
    setText(ReleasesTab::statusLabel(status));
    setTint(ReleasesTab::statusColor(status));
}

// --- ReleaseRow ----------------------------------------------------------------------------------

namespace {
// Shared by the left margin, the size hint and the painting, so the labels stay clear of the tile
// if it changes.
constexpr int tileSize = 32;

// Where the keyboard is: the kit's ring just inside the control's edge.
void paintFocusRing(QPainter &painter, const QRectF &bounds, qreal radius)
{
    FocusRing::paint(painter, ContinuousCorners::roundedRect(bounds.adjusted(1, 1, -1, -1), radius));
}
} // namespace

ReleaseRow::ReleaseRow(std::shared_ptr<Release> release, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_release(std::move(release))
    , m_selected(selected)
{
    setObjectName(QStringLiteral("releaseRow"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    // The tile is painted and is no widget, so the layout must leave its place free: 8 before it,
    // 32 for it and 10 after it make 50. The 8 has to match the tile's x in paintEvent().
    row->setContentsMargins(8 + tileSize + 10, 6, 8, 6);
    row->setSpacing(10);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_version = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    m_version->setObjectName(QStringLiteral("version"));
    column->addWidget(m_version);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    m_badge = new StatusBadge(m_release->status(), this);
    line->addWidget(m_badge);
    m_build = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textSecondary, std::nullopt, this);
    m_build->setObjectName(QStringLiteral("build"));
    line->addWidget(m_build);
    line->addStretch(1);
    column->addLayout(line);
    row->addLayout(column, 1);
    // Lets clicks on the labels and the badge reach the button itself. This has to follow the
    // creation of the children, since findChildren() sees only those that exist by now.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    sync();
}

void ReleaseRow::sync()
{
    m_version->setText(m_release->versionLabel());
    setAccessibleName(m_release->versionLabel());
    m_badge->setStatus(m_release->status());
    const QString build = m_release->buildLabel();
    // Without a build number the whole label is hidden, or the bare word "build" would show.
    m_build->setVisible(!build.isEmpty());
    m_build->setText(tr("build %1").arg(build));
}

QSize ReleaseRow::sizeHint() const
{
    const QSize inner = layout()->sizeHint();
    // The layout knows nothing of the painted tile, so the height is kept to at least 32 + 12 =
    // 44, which leaves 6 above and below it.
    return {inner.width(), std::max(inner.height(), tileSize + 12)};
}

void ReleaseRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        // The half-pixel inset centres the 1 wide outline on whole pixels, which keeps it sharp
        // and inside the widget.
        const QPainterPath shape = ContinuousCorners::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        painter.fillPath(shape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.55), 1));
        painter.drawPath(shape);
    }
    // Dividing by 2.0 keeps the tile centred at odd heights too: 45 gives 6.5, where whole-number
    // division would give 6.
    const QRectF tile(8, (height() - tileSize) / 2.0, tileSize, tileSize);
    const QPainterPath tileShape = ContinuousCorners::roundedRect(tile, 7);
    if (m_selected) {
        QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
        gradient.setColorAt(0, BrandPalette::brandViolet);
        gradient.setColorAt(1, BrandPalette::brandBlue);
        painter.fillPath(tileShape, gradient);
    } else {
        painter.fillPath(tileShape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
    }
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.drawPath(tileShape);
    SymbolCatalog::paint(painter, u"shippingbox", tile.adjusted(8, 8, -8, -8),
        m_selected ? QColor(Qt::white) : BrandPalette::brandViolet);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 10);
}

// --- StatusMenu ----------------------------------------------------------------------------------

StatusMenu::StatusMenu(std::shared_ptr<Release> release, std::function<void()> onChange, QWidget *parent)
    : QAbstractButton(parent)
    , m_release(std::move(release))
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("statusMenu"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(tr("Which version is on the store. Uploads happen outside the app, so this is set by hand."));
    // The chevron is painted as well: the right margin of 12 keeps 8 for it and 4 between it and
    // the badge.
    auto *row = new QHBoxLayout(this);
    // Room around the badge for the focus ring.
    row->setContentsMargins(2, 2, 8 + 4, 2);
    row->setSpacing(4);
    m_badge = new StatusBadge(m_release->status(), this);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_badge);
    connect(this, &QAbstractButton::clicked, this, &StatusMenu::openMenu);
    sync();
}

void StatusMenu::sync()
{
    m_badge->setStatus(m_release->status());
    setAccessibleName(tr("Status: %1").arg(ReleasesTab::statusLabel(m_release->status())));
    // The size policy is fixed, so the parent layout must ask for the size hint again when the new
    // label has another width.
    updateGeometry();
}

QSize StatusMenu::sizeHint() const
{
    return layout()->sizeHint();
}

void StatusMenu::choose(ReleaseStatus status)
{
    // The release must hold the new status before the callback runs, so that the callback can read
    // or save it.
    m_release->setStatus(status);
    if (m_onChange)
        m_onChange();
    sync();
}

void StatusMenu::openMenu()
{
    // popup() returns at once, so the menu has to outlive this call; it deletes itself when it
    // closes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An action group is exclusive by default, so at most one entry is checked. A status that is
    // not offered, such as rendered, leaves them all unchecked.
    auto *group = new QActionGroup(menu);
    for (const ReleaseStatus status : ReleasesTab::offeredStatuses()) {
        QAction *action = menu->addAction(ReleasesTab::statusLabel(status));
        action->setCheckable(true);
        action->setChecked(status == m_release->status());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, status] { choose(status); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void StatusMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(painter, u"chevron.down", QRectF(width() - 8, (height() - 8) / 2.0, 8, 8),
        BrandPalette::textTertiary);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), height() / 2.0);
}
