/*
 * Shows the current choice as one custom-painted button row under an optional caption and pops up
 * a menu when that row is clicked. The setters write straight into the row's public fields and
 * then ask for a repaint, so the row itself holds the only copy of the state and the getters read
 * it back from there. Setters whose value changes the row's height also have to announce new
 * geometry. Choosing a menu item changes nothing here by itself: whoever fills the menu must call
 * the setters.
 */
#include "app/ui/kit/BrandMenuField.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/LiquidSurface.h"
#include "app/ui/kit/TextStyle.h"

#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The clickable row: painted in one piece so the value and detail can be cut as the field asks
// (the value at its end, the detail in its middle).
class MenuFieldRow : public QAbstractButton
{
public:
    // Plain fields without change notice: whoever writes one must call update(), and
    // updateGeometry() too for `detail` and `compact`, which sizeHint() reads.
    QString value;
    QString detail;
    QString icon;
    bool placeholder = false;
    bool compact = false;

    explicit MenuFieldRow(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The fixed vertical policy makes sizeHint() the exact height, so the text lines must be
        // fully counted there.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // With a value line of 17 and a detail line of 14, `lines` is 32 and the normal row is 52
        // high; without detail 17 + 20 falls below the minimum and gives 48.
        const int lines = QFontMetrics(valueFont()).height()
            + (detail.isEmpty() ? 0 : 1 + QFontMetrics(detailFont()).height());
        if (compact)
            return {240, std::max(32, lines + 12)};
        return {240, std::max(48, lines + 20)};
    }

    // Shared by sizeHint() and paintEvent(), so the measured and the drawn heights agree.
    static QFont valueFont() { return TextStyles::font(TextStyle::body); }
    static QFont detailFont() { return TextStyles::font(TextStyle::caption); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity stays set for the rest of this paint, dimming surface, badge and text
        // together.
        if (isDown())
            painter.setOpacity(0.85);
        LiquidSurface::paint(painter, rect(), 12);
        if (hasFocus()) {
            painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.7), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        }
        const int inset = compact ? 6 : 10;
        QRectF area = QRectF(rect()).adjusted(12, inset, -12, -inset);
        // The chevron badge at the trailing end.
        const double side = compact ? 20 : 24;
        const QRectF badge(area.right() - side, rect().center().y() - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.drawEllipse(badge);
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.3), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
        const QRectF glyph = compact ? badge.adjusted(6, 5, -6, -5) : badge.adjusted(7, 6, -7, -6);
        SymbolCatalog::paint(painter, u"chevron.up.chevron.down", glyph, BrandPalette::brandViolet);
        // From here `area` is the text's room. In a row 240 wide it starts as 12 to 228, the
        // normal badge begins at 204, and the text ends at 196.
        area.setRight(badge.left() - 8);
        if (!icon.isEmpty()) {
            const QRectF box(area.left() + 2, rect().center().y() - 8, 16, 16);
            SymbolCatalog::paint(painter, icon, box, BrandPalette::brandViolet);
            // A 20 wide icon column plus a gap of 12: the text then starts at 44 instead of 12.
            area.setLeft(area.left() + 20 + 12);
        }
        const QFontMetrics valueMetrics(valueFont());
        const QFontMetrics detailMetrics(detailFont());
        const bool hasDetail = !detail.isEmpty();
        // Same sum as in sizeHint(), including the 1 pixel between the lines; the block is centred
        // as a whole.
        const double block = valueMetrics.height() + (hasDetail ? 1 + detailMetrics.height() : 0);
        double y = rect().center().y() - block / 2;
        painter.setFont(valueFont());
        painter.setPen(placeholder ? BrandPalette::textTertiary : BrandPalette::textPrimary);
        painter.drawText(QRectF(area.left(), y, area.width(), valueMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            valueMetrics.elidedText(value, Qt::ElideRight, int(area.width())));
        if (hasDetail) {
            y += valueMetrics.height() + 1;
            painter.setFont(detailFont());
            painter.setPen(BrandPalette::textTertiary);
            painter.drawText(QRectF(area.left(), y, area.width(), detailMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideMiddle, int(area.width())));
        }
    }
};

} // namespace

// The children are parented to this widget, which deletes them.
BrandMenuField::BrandMenuField(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new BrandFieldLabel(label, this))
    , m_row(new MenuFieldRow(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("brandMenuField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_row);
    // Without a caption (a section header already names the field) the row stands alone.
    m_label->setVisible(!label.isEmpty());
    m_row->setObjectName(QStringLiteral("brandMenuFieldRow"));
    m_row->setAccessibleName(label);
    m_menu->setObjectName(QStringLiteral("brandMenuFieldMenu"));
    connect(m_row, &QAbstractButton::clicked, this, [this] {
        // popup() takes global coordinates and returns at once; the menu opens 2 pixels below the
        // row.
        m_menu->popup(m_row->mapToGlobal(QPoint(0, m_row->height() + 2)));
    });
}

void BrandMenuField::setValue(const QString &value, bool isPlaceholder)
{
    // The cast holds because the constructor alone sets `m_row`, and to a MenuFieldRow; the header
    // knows just the base class.
    auto *row = static_cast<MenuFieldRow *>(m_row);
    row->value = value;
    row->placeholder = isPlaceholder;
    row->setAccessibleDescription(value);
    // A repaint is enough, as the size hint does not depend on the value's text.
    row->update();
}

void BrandMenuField::setDetail(const QString &detail)
{
    auto *row = static_cast<MenuFieldRow *>(m_row);
    row->detail = detail;
    // Going between empty and filled adds or removes a line, so the layout must ask for the height
    // again.
    row->updateGeometry();
    row->update();
}

void BrandMenuField::setCompact(bool compact)
{
    auto *row = static_cast<MenuFieldRow *>(m_row);
    row->compact = compact;
    row->updateGeometry();
    row->update();
}

void BrandMenuField::setIcon(const QString &symbol)
{
    auto *row = static_cast<MenuFieldRow *>(m_row);
    row->icon = symbol;
    row->update();
}

QString BrandMenuField::value() const
{
    // The full text, even where the row draws it cut.
    return static_cast<MenuFieldRow *>(m_row)->value;
}

QString BrandMenuField::detail() const
{
    return static_cast<MenuFieldRow *>(m_row)->detail;
}

bool BrandMenuField::isPlaceholder() const
{
    return static_cast<MenuFieldRow *>(m_row)->placeholder;
}
