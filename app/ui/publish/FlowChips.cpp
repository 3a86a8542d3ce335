/*
 * Draws toggle chips by hand and lays them out in a wrapping flow. setItems() is the one way in:
 * it throws away the old chips, stores the items and builds one chip per item, with its check mark
 * set from the caller's set of ids. A press travels back as toggledItem(id), and nothing here
 * keeps the chosen set; a caller can work out its next set with toggled() and pass it in again.
 * The item list and the chip list run in parallel by index, and chip() depends on that.
 */
#include "app/ui/publish/FlowChips.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandStyle.h"
#include "app/ui/kit/ChipFlow.h"
#include "app/ui/kit/TextStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int gap = 6;

// Draws itself completely from its own copy of the item, so a changed item needs a new chip. It
// adds no signals or slots of its own and gets by without Q_OBJECT.
class Chip : public QAbstractButton
{
public:
    Chip(const FlowChipItem &item, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(item)
    {
        setObjectName(QStringLiteral("chip-") + item.id);
        setCursor(Qt::PointingHandCursor);
        setText(item.title);
        setAccessibleName(item.title);
        // Being checkable, the button flips its own check mark on a press, before clicked is
        // emitted and before the owner of the set has answered.
        setCheckable(true);
        setChecked(selected);
        setToolTip(item.badge ? item.badge->help : QString());
        setFont(TextStyles::font(TextStyle::callout));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Adds up the same pieces, in the same order, as paintEvent() lays out, so a change to one
    // needs the same change in the other. A plain chip whose title is 180.4 wide gives 8 + 16 + 6
    // + 180.4 + 8 = 218.4, rounded up to 219, plus 1 = 220. A 40 wide title gives 79 and is raised
    // to minimumChipWidth, 150.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const QFont small = TextStyles::font(TextStyle::caption2);
        const QFontMetricsF smallMetrics(small);
        double width = 8 + glyph() + gap;
        if (m_item.leadingEmoji)
            width += metrics.horizontalAdvance(*m_item.leadingEmoji) + gap;
        width += metrics.horizontalAdvance(m_item.title);
        if (m_item.badge) {
            width += gap + smallMetrics.height();
            if (m_item.badge->label)
                width += 3 + smallMetrics.horizontalAdvance(*m_item.badge->label);
        }
        width += 8;
        return {std::max(int(std::ceil(width)) + 1, FlowChips::minimumChipWidth),
            int(std::ceil(std::max<double>(metrics.height(), glyph()))) + 8};
    }

protected:
    // The box has the side of the kit's stock check boxes, so a screen shows one size.
    static int glyph() { return 16; }

    // The check box as the kit's style draws one, in the chip's colour.
    static void paintBox(QPainter &painter, const QRectF &box, bool on, const QColor &color)
    {
        painter.save();
        const double radius = 4.5;
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(box, radius, radius);
            BrandStyle::paintCheckMark(painter, box);
        } else {
            painter.setBrush(BrandPalette::withOpacity(Qt::white, 0.06));
            painter.setPen(QPen(color, 1.5));
            // The 1.5 wide outline is centred on its path, so the path moves in by half of that,
            // 0.75, and the stroke ends at the box edge. The radius shrinks by the same amount to
            // keep the corners concentric with the filled form.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
        }
        painter.restore();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool muted = m_item.muted;
        const bool selected = isChecked();
        // Half a pixel in on each side, so that the 1 pixel border falls inside the widget and is
        // not cut off at its edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = ContinuousCorners::roundedRect(frame, 6);
        const QColor green = BrandPalette::systemGreen;
        // Muted wins over selected for the background: a chip that is both gets the green fill and
        // border, and its selection shows only in the box.
        if (muted) {
            painter.fillPath(shape, BrandPalette::withOpacity(green, 0.12));
            painter.setPen(QPen(BrandPalette::withOpacity(green, 0.35), 1));
            painter.drawPath(shape);
        } else if (selected) {
            painter.fillPath(shape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.12));
        }
        const QColor check = muted ? green : (selected ? BrandPalette::brandViolet : BrandPalette::textSecondary);
        const QColor title = muted ? BrandPalette::textSecondary : BrandPalette::textPrimary;
        // From here x is the left edge of the next piece: 8 for the box, then 8 + 16 + 6 = 30 for
        // the emoji or, without one, the title.
        double x = 8;
        const int side = glyph();
        const QColor outline = muted ? BrandPalette::withOpacity(green, 0.7) : BrandPalette::withOpacity(Qt::white, 0.45);
        paintBox(painter, QRectF(x, (height() - side) / 2.0, side, side), selected, selected ? check : outline);
        x += side + gap;
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        if (m_item.leadingEmoji) {
            const double width = metrics.horizontalAdvance(*m_item.leadingEmoji);
            const QRectF box(x, 0, width + 1, height());
            if (muted) {
                // Grey scale at 45 %: drawn into an image, then desaturated.
                QImage image(QSize(int(std::ceil(box.width())), height()) * devicePixelRatioF(),
                    QImage::Format_ARGB32_Premultiplied);
                // Set before painting, so the text is laid out in logical units while the image
                // holds device pixels: at a ratio of 2, a 20 by 24 box is drawn into 40 by 48
                // pixels.
                image.setDevicePixelRatio(devicePixelRatioF());
                image.fill(Qt::transparent);
                QPainter emoji(&image);
                emoji.setFont(font());
                emoji.setPen(title);
                emoji.drawText(QRectF(0, 0, box.width(), height()), Qt::AlignVCenter | Qt::AlignLeft, *m_item.leadingEmoji);
                emoji.end();
                // The 8-bit grey format has no alpha, so the emoji's transparency is taken from
                // the first image and put back; without it a solid rectangle would be drawn around
                // the emoji.
                QImage grey = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
                grey.setAlphaChannel(image.convertToFormat(QImage::Format_Alpha8));
                grey.setDevicePixelRatio(devicePixelRatioF());
                painter.save();
                painter.setOpacity(0.45);
                painter.drawImage(box.topLeft(), grey);
                painter.restore();
            } else {
                painter.setPen(title);
                painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, *m_item.leadingEmoji);
            }
            x += width + gap;
        }
        painter.setPen(title);
        const double titleWidth = metrics.horizontalAdvance(m_item.title);
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_item.title);
        x += titleWidth + gap;
        if (m_item.badge) {
            const QFont small = TextStyles::font(TextStyle::caption2);
            const QFontMetricsF smallMetrics(small);
            const double side2 = smallMetrics.height() * 0.9;
            SymbolCatalog::paint(painter, m_item.badge->icon, QRectF(x, (height() - side2) / 2.0, side2, side2),
                m_item.badge->tint);
            x += side2 + 3;
            if (m_item.badge->label) {
                painter.setFont(small);
                painter.setPen(m_item.badge->tint);
                painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, *m_item.badge->label);
            }
        }
    }

private:
    FlowChipItem m_item;
};

} // namespace

FlowChips::FlowChips(QWidget *parent)
    : QWidget(parent)
    , m_flow(new ChipFlow(gap, this))
{
    setObjectName(QStringLiteral("flowChips"));
    m_flow->setContentsMargins(0, 0, 0, 0);
}

QSet<QString> FlowChips::toggled(QSet<QString> selected, const QString &id)
{
    if (selected.contains(id))
        selected.remove(id);
    else
        selected.insert(id);
    return selected;
}

// Finds the index by id in m_items and reads the same index in m_chips. With duplicate ids the
// first one is returned.
QAbstractButton *FlowChips::chip(const QString &id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return m_chips.value(i);
    return nullptr;
}

void FlowChips::setItems(const QList<FlowChipItem> &items, const QSet<QString> &selected)
{
    for (QAbstractButton *old : std::as_const(m_chips)) {
        m_flow->removeWidget(old);
        old->hide();
        // This may run inside the clicked signal of one of these very chips, when the caller
        // answers toggledItem by setting new items. Deleting at once would destroy the sender in
        // the middle of its signal, so the chip is only hidden now and goes when the event loop
        // gets to it.
        old->deleteLater();
    }
    m_chips.clear();
    m_items = items;
    for (const FlowChipItem &item : items) {
        auto *chip = new Chip(item, selected.contains(item.id), this);
        const QString id = item.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { Q_EMIT toggledItem(id); });
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    updateGeometry();
}
