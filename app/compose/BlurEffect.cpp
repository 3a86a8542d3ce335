#include "app/compose/BlurEffect.h"

#include "app/compose/BandedDrawing.h"
#include "app/compose/OffscreenLayer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// One box pass along rows (horizontal) of `src` into `dst`, window `size` (odd), edges clear.
void boxPass(const uchar *src, uchar *dst, int width, int height, qsizetype stride, int size, bool horizontal)
{
    const int r = size / 2;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const qsizetype step = horizontal ? 1 : stride;
    const qsizetype lineStep = horizontal ? stride : 1;
    // Rounded division by the window size; the sum of 255s over a window fits easily.
    const uint64_t scale = (uint64_t(1) << 24) / uint64_t(size);
    for (int line = 0; line < lines; ++line) {
        const uchar *in = src + line * lineStep;
        uchar *out = dst + line * lineStep;
        uint64_t sum = 0;
        for (int i = 0; i <= r && i < length; ++i)
            sum += in[i * step];
        for (int i = 0; i < length; ++i) {
            out[i * step] = uchar(std::min<uint64_t>(255, (sum * scale + (uint64_t(1) << 23)) >> 24));
            const int add = i + r + 1;
            const int drop = i - r;
            if (add < length)
                sum += in[add * step];
            if (drop >= 0)
                sum -= in[drop * step];
        }
    }
}

} // namespace

std::array<int, 3> BlurEffect::boxSizes(double sigma)
{
    // Three boxes whose combined variance matches sigma² (the usual "boxes for Gauss" split).
    std::array<int, 3> sizes {1, 1, 1};
    if (!(sigma > 0))
        return sizes;
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m
        = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
    for (int i = 0; i < 3; ++i)
        sizes[size_t(i)] = std::max(1, i < m ? lower : upper);
    return sizes;
}

void BlurEffect::blurAlpha(QImage &alpha, double sigma)
{
    if (alpha.isNull() || !(sigma > 0.2))
        return;
    Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
    const int w = alpha.width(), h = alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    std::vector<uchar> scratch(size_t(stride) * size_t(h));
    uchar *data = alpha.bits();
    for (int size : boxSizes(sigma)) {
        if (size <= 1)
            continue;
        boxPass(data, scratch.data(), w, h, stride, size, true);
        boxPass(scratch.data(), data, w, h, stride, size, false);
    }
}

double BlurEffect::clampedRadius(double radius, const QSizeF &deviceSize)
{
    if (!(radius > 0) || !std::isfinite(radius))
        return std::isfinite(radius) ? 0.0 : std::max(deviceSize.width(), deviceSize.height()) * 2.0;
    // Beyond twice the canvas a shadow is an even, faint tint whatever the radius.
    return std::min(radius, std::max(deviceSize.width(), deviceSize.height()) * 2.0);
}

QRectF BlurEffect::shadowReach(const QRectF &deviceBounds, double radius, QPointF offset)
{
    const double spread = 3.0 * std::max(0.0, radius);
    return deviceBounds.adjusted(-spread, -spread, spread, spread).translated(offset);
}

void BlurEffect::paintShadow(QPainter &painter, const QRectF &deviceBounds, const Painting &paint, const QColor &color,
    double radius, QPointF offset)
{
    if (color.alpha() == 0 || deviceBounds.isEmpty() || !painter.device())
        return;
    const QRectF visible = OffscreenLayer::devicePixels(painter);
    const double sigma = clampedRadius(radius, visible.size());
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;

    // The part of the shadow that can land on the device, and the silhouette area that feeds it.
    const QRectF target = shadowReach(deviceBounds, sigma, offset).intersected(visible);
    if (target.isEmpty())
        return;
    const double spread = 3.0 * sigma;
    const QRectF source = target.translated(-offset)
                              .adjusted(-spread, -spread, spread, spread)
                              .intersected(deviceBounds.adjusted(-1, -1, 1, 1));
    if (source.isEmpty())
        return;
    const QRectF area = source.adjusted(-spread, -spread, spread, spread);

    // Work at about four pixels of blur; the result is smooth, so upscaling it loses nothing.
    const double k = std::max(1.0, sigma / 4.0);
    const int lw = std::max(1, int(std::ceil(area.width() / k)));
    const int lh = std::max(1, int(std::ceil(area.height() / k)));
    QImage layer(lw, lh, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        QPainter q(&layer);
        // Only coverage matters here: smooth edges, but no filtered image sampling.
        q.setRenderHint(QPainter::Antialiasing);
        q.scale(1.0 / k, 1.0 / k);
        q.translate(-area.topLeft());
        q.setTransform(painter.deviceTransform(), true);
        paint(q);
    }
    // The coverage, taken on this thread (Qt's conversion hands large images to its pool).
    QImage alpha(lw, lh, QImage::Format_Alpha8);
    if (alpha.isNull())
        return;
    for (int y = 0; y < lh; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        uchar *out = alpha.scanLine(y);
        for (int x = 0; x < lw; ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    layer = QImage();
    blurAlpha(alpha, sigma / k);

    // Tint: premultiplied colour scaled by the blurred coverage.
    QImage tinted(lw, lh, QImage::Format_ARGB32_Premultiplied);
    if (tinted.isNull())
        return;
    const uint32_t ca = uint32_t(color.alpha());
    const uint32_t cr = uint32_t(color.red()), cg = uint32_t(color.green()), cb = uint32_t(color.blue());
    for (int y = 0; y < lh; ++y) {
        const uchar *a = alpha.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < lw; ++x) {
            const uint32_t alphaOut = (uint32_t(a[x]) * ca + 127) / 255;
            out[x] = qRgba(int((cr * alphaOut + 127) / 255), int((cg * alphaOut + 127) / 255),
                int((cb * alphaOut + 127) / 255), int(alphaOut));
        }
    }

    painter.save();
    // Draw in device pixels: undo the world transform and any device-pixel-ratio scaling.
    painter.resetTransform();
    bool invertible = false;
    const QTransform toPixels = painter.deviceTransform().inverted(&invertible);
    if (invertible)
        painter.setWorldTransform(toPixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF shadow(area.topLeft() + offset, QSizeF(lw * k, lh * k));
    BandedDrawing::draw(painter, shadow, [&](QPainter &p) { p.drawImage(shadow, tinted); });
    painter.restore();
}
