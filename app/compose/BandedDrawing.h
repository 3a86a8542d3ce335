#pragma once

#include <QPainter>
#include <QRectF>
#include <functional>

// Qt's raster engine cuts a fill of more than about a hundred spans into tasks for its global
// thread pool, and waits for them, whenever the drawing thread is not one of that pool's own
// threads: on the editor's canvas (the main thread) that is dozens of wake-ups a frame for the
// screenshot, the glow, the reflection and the vignette. Drawn here in bands of 16 device
// lines, each clipped to its band, every fill stays on the calling thread; each pixel is
// still drawn once, by the same per-pixel code. On the pool's own threads (exports), for small
// areas and under a rotation or perspective the drawing runs once, as it always did.
namespace BandedDrawing {

// Runs `draw` (one primitive that sets no clip of its own) over `bounds`, in the painter's
// logical coordinates.
void draw(QPainter &painter, const QRectF &bounds, const std::function<void(QPainter &)> &draw);

} // namespace BandedDrawing
