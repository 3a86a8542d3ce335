/*
 * Keeps a symbol, a colour and two sizes, and draws from them on each paint. The setters for
 * symbol and colour store the value and ask for a repaint, or return at once when nothing changes.
 * Neither touches the geometry, as the square is fixed at construction.
 */
#include "app/ui/kit/IconButton.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"

#include <QPainter>
#include <QStyleOption>

IconButton::IconButton(const QString &symbol, const QString &label, int size, int glyphSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(BrandPalette::textSecondary)
    , m_size(size)
    , m_glyph(glyphSize)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
}

void IconButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void IconButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconButton::setLabel(const QString &label)
{
    setToolTip(label);
    setAccessibleName(label);
}

QSize IconButton::sizeHint() const
{
    return {m_size, m_size};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity stays on the painter, so a held button dims its focus ring along with its
    // symbol.
    if (isDown())
        painter.setOpacity(0.7);
    // Centres the symbol: a 14 glyph in a 24 square starts 5 in from the left and top.
    const QRectF box(QPointF((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0), QSizeF(m_glyph, m_glyph));
    SymbolCatalog::paint(painter, m_symbol, box, isEnabled() ? m_color : BrandPalette::withOpacity(m_color, 0.4));
    // Only a focus that came by keyboard shows: a window coming up hands its first control the
    // focus, and a ring on one icon of a row reads as a selection.
    QStyleOption option;
    option.initFrom(this);
    if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange)) {
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.8), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 leaves room for the outer half of the 1.5-wide line.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
