#include "app/compose/BandedDrawing.h"

#include "app/compose/OffscreenLayer.h"

#include <QPaintDevice>
#include <QThread>
#include <QThreadPool>

namespace BandedDrawing {

namespace {

// Qt splits a batch of about a hundred spans; an anti-aliased fill gives a few spans a line, so
// a band of 16 lines stays below that.
constexpr int bandLines = 16;

} // namespace

void draw(QPainter &painter, const QRectF &bounds, const std::function<void(QPainter &)> &draw)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const QPaintDevice *device = painter.device();
    // Only for axis-aligned drawing: under a rotation Qt's edge coverage depends on the clip.
    if (!pool || pool->contains(QThread::currentThread()) || !device || painter.viewTransformEnabled()
        || painter.deviceTransform().type() > QTransform::TxScale) {
        draw(painter);
        return;
    }
    // The device's pixels as the layers measure them (a widget gives its size in points, also at
    // a fractional ratio).
    const QRect area = painter.deviceTransform()
                           .mapRect(bounds)
                           .toAlignedRect()
                           .intersected(OffscreenLayer::devicePixels(painter).toAlignedRect());
    if (area.height() <= bandLines) {
        draw(painter);
        return;
    }
    const QTransform world = painter.worldTransform();
    for (int top = area.top(); top <= area.bottom(); top += bandLines) {
        painter.save();
        // The band in device pixels: no transform but the one that undoes the device's own scale.
        painter.resetTransform();
        bool invertible = false;
        const QTransform toPixels = painter.deviceTransform().inverted(&invertible);
        painter.setWorldTransform(invertible ? toPixels : QTransform());
        painter.setClipRect(QRect(area.left(), top, area.width(), std::min(bandLines, area.bottom() + 1 - top)),
            Qt::IntersectClip);
        painter.setWorldTransform(world);
        draw(painter);
        painter.restore();
    }
}

} // namespace BandedDrawing
