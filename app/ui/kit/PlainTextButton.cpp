#include "app/ui/kit/PlainTextButton.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"

#include <QPainter>
#include <QStyleOption>
#include <cmath>

PlainTextButton::PlainTextButton(const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setText(text);
    setAccessibleName(text);
    setFont(TextStyles::font(style, weight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainTextButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

QSize PlainTextButton::sizeHint() const
{
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    const int glyph = m_symbol.isEmpty() ? 0 : fontMetrics().height() + 4;
    return {textWidth + glyph + 2, fontMetrics().height() + 2};
}

void PlainTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled, a link reads as plain grey text rather than its colour faded into the dark: its words
    // (often the reason it is disabled) stay legible.
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    const QColor ink = isEnabled() ? m_color : BrandPalette::textSecondary;
    double x = 1;
    if (!m_symbol.isEmpty()) {
        const double side = fontMetrics().height() - 2;
        SymbolCatalog::paint(painter, m_symbol, QRectF(x, (height() - side) / 2, side, side), ink);
        x += side + 6;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // Only a focus that came by keyboard is marked, not the one the window hands out as it comes up.
    QStyleOption option;
    option.initFrom(this);
    if (hasFocus() && (option.state & QStyle::State_KeyboardFocusChange)) {
        painter.setPen(QPen(BrandPalette::withOpacity(m_color, 0.6), 1));
        painter.drawLine(QPointF(x, height() - 0.5), QPointF(width() - 1, height() - 0.5));
    }
}
