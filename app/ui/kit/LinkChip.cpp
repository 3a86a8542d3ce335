/*
 * Draws a small capsule with a glyph and one line of text, and sizes it to fit them. sizeHint and
 * paintEvent both build on glyphSide and the same padding constants, so a change to the layout in
 * one has to be matched in the other. setChip stores the label and the highlight, and the next
 * paint picks the glyph and colours from them.
 */
#include "app/ui/kit/LinkChip.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/TextStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <cmath>

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
constexpr int gap = 4;

int glyphSide(const QFont &font)
{
    // pixelSize is -1 for a font set in points, which then gets a 12-pixel glyph; a font of 11
    // pixels also gives 12.
    return font.pixelSize() > 0 ? font.pixelSize() + 1 : 12;
}
} // namespace

LinkChip::LinkChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("linkChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click leaves the focus in the field being edited
    setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    // Fixed both ways, so layouts keep the chip at its sizeHint; a new label needs updateGeometry
    // to change the width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkChip::setChip(const QString &label, const QString &help, bool highlighted)
{
    if (label == text() && help == toolTip() && highlighted == m_highlighted)
        return;
    setText(label);
    setToolTip(help);
    setAccessibleName(label);
    setAccessibleDescription(help);
    m_highlighted = highlighted;
    updateGeometry();
    update();
}

QSize LinkChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int side = glyphSide(font());
    // The text's width is rounded up and given a pixel to spare so its end is not cut. A 12-pixel
    // glyph and a text 40.3 wide give 12 + 4 + 41 + 16 + 1 = 74.
    const int width = side + gap + int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * horizontalPadding + 1;
    const int height = std::max<int>(side, int(std::ceil(metrics.height()))) + 2 * verticalPadding;
    return {width, height};
}

void LinkChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-pixel stroke centred on this outline stays within the
    // widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor tint = m_highlighted ? BrandPalette::brandViolet : BrandPalette::textTertiary;
    const QColor fill = m_highlighted ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16) : BrandPalette::glassFill;
    const QColor stroke
        = m_highlighted ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.5) : BrandPalette::glassStroke;
    const QPainterPath shape = ContinuousCorners::capsule(capsule);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
    const int side = glyphSide(font());
    const QRectF glyph(horizontalPadding, (height() - side) / 2.0, side, side);
    // The symbol changes with the highlight too, so the two states differ by more than colour.
    SymbolCatalog::paint(painter, m_highlighted ? u"arrow.triangle.branch" : u"link", glyph, tint);
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(QRectF(glyph.right() + gap, 0, width() - glyph.right() - gap, height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
    // Only a focus that came by keyboard is marked, not the one the window hands out as it comes up.
    QStyleOption option;
    // initFrom brings in the window's keyboard-focus state, which hasFocus alone does not tell.
    option.initFrom(this);
    if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange))
        FocusRing::paint(painter, ContinuousCorners::capsule(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}
