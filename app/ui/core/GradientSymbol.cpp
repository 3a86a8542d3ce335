/*
 * Draws a catalogue symbol in a violet-to-blue diagonal gradient: its shape is painted on an
 * off-screen image, recoloured there, then placed on the caller's painter.
 */
#include "app/ui/core/GradientSymbol.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

void paintGradientSymbol(QPainter &painter, QStringView name, const QRectF &rect)
{
    // The glyph's coverage as a mask, then the gradient drawn through it.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Two spare device pixels keep rounding from cutting the edge: a width of 20.3 at ratio 1.5 is
    // 30.45, rounds to 30 and becomes 32.
    QImage layer((rect.size() * ratio).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    const QRectF local(0, 0, rect.width(), rect.height());
    {
        QPainter mask(&layer);
        mask.setRenderHint(QPainter::Antialiasing);
        SymbolCatalog::paint(mask, name, local, Qt::white);
        // SourceIn scales the gradient by the alpha already painted, so only the glyph's coverage
        // survives, not its white.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(local.topLeft(), local.bottomRight());
        gradient.setColorAt(0, BrandPalette::brandViolet);
        gradient.setColorAt(1, BrandPalette::brandBlue);
        mask.fillRect(local, gradient);
    }
    painter.drawImage(rect.topLeft(), layer);
}
