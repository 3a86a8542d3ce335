/*
 * Paints a text label on a tinted capsule and sizes itself to the text. The font set in the
 * constructor serves both measuring and painting, so the two agree.
 */
#include "app/ui/kit/StatusPill.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/TextStyle.h"

#include <QPainter>

StatusPill::StatusPill(const QString &text, const QColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_tint(tint)
{
    setObjectName(QStringLiteral("statusPill"));
    setAccessibleName(text);
    setFont(TextStyles::font(TextStyle::caption2, QFont::Bold));
    // Layouts hold the pill at its size hint, which is why a text change must call updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusPill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusPill::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 8 units at each side and 3 above and below: text 40 wide and 13 high gives 56 by 19.
    return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 6};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 0.5 pen width, so the outline's outer edge meets the widget's edge and is
    // not clipped.
    const QPainterPath shape = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    painter.fillPath(shape, BrandPalette::withOpacity(m_tint, 0.18));
    painter.setPen(QPen(BrandPalette::withOpacity(m_tint, 0.35), 0.5));
    painter.drawPath(shape);
    painter.setPen(m_tint);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
