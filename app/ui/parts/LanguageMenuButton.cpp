/*
 * Draws a tool button as a glass capsule with its text on the left and an up-down chevron on the
 * right, sized so that the whole text fits at its size hint.
 */
#include "app/ui/parts/LanguageMenuButton.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/TextStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

LanguageMenuButton::LanguageMenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LanguageMenuButton::sizeHint() const
{
    // The sum mirrors the insets in paintEvent: 12 left, 6 gap, 10 chevron, 12 right, plus 1 spare
    // pixel. Text 80.3 wide gives 81 + 41 = 122, and the text rectangle there gets 122 - 40 = 82.
    // Change both together, or the text gets elided.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 12 + 6 + 10 + 12 + 1,
        int(std::ceil(metrics.height())) + 12};
}

void LanguageMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so no side is clipped.
    const QPainterPath shape = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(shape, GlassPanel::materialFill());
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.drawPath(shape);
    painter.setPen(BrandPalette::textPrimary);
    painter.setFont(font());
    const QRectF textRect(12, 0, width() - 12 - 6 - 10 - 12, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    SymbolCatalog::paint(painter, u"chevron.up.chevron.down",
        QRectF(width() - 12 - 10, (height() - 10) / 2.0, 10, 10), BrandPalette::textSecondary);
}
