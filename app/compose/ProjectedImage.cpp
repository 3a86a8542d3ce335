#include "app/compose/ProjectedImage.h"

#include "app/compose/BandedDrawing.h"
#include "app/compose/OffscreenLayer.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ProjectedImage {

namespace {

// Rows looked up and laid down at a time: a band this low keeps the scratch small and gives Qt's
// blending fewer spans than it would hand to its thread pool.
constexpr int bandRows = 16;
// Pixels between exact positions along a row.
constexpr int runLength = 16;
// Pixels looked up beyond the target's outline on each side, for the clip's smooth edge.
constexpr int margin = 2;

// The bilinear mean of four premultiplied pixels (top left, top right, bottom left, bottom right),
// weights `fx` and `fy` of 256 on the right and bottom ones.
inline uint bilinear(uint tl, uint tr, uint bl, uint br, uint fx, uint fy)
{
#if defined(__SSE2__)
    // Each channel in a 16-bit lane: the left and right pixels side by side.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(tl)), _mm_cvtsi32_si128(int(tr))), zero);
    const __m128i bottom
        = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(bl)), _mm_cvtsi32_si128(int(br))), zero);
    const __m128i down = _mm_set1_epi16(short(fy)), up = _mm_set1_epi16(short(256 - fy));
    const __m128i column
        = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, up), _mm_mullo_epi16(bottom, down)), 8);
    const __m128i across = _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - fx)), _mm_set1_epi16(short(fx)));
    const __m128i weighted = _mm_mullo_epi16(column, across);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return uint(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#else
    const auto mix = [](uint a, uint b, uint w) {
        const uint v = 256 - w;
        const uint rb = (((a & 0x00ff00ffu) * v + (b & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
        const uint ag = (((a >> 8) & 0x00ff00ffu) * v + ((b >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
        return rb | ag;
    };
    return mix(mix(tl, bl, fy), mix(tr, br, fy), fx);
#endif
}

// The x range, in device pixels, of the convex quad `quad` between rows `top` and `bottom`.
bool spanOf(const std::array<QPointF, 4> &quad, double top, double bottom, double &left, double &right)
{
    left = std::numeric_limits<double>::infinity();
    right = -left;
    for (size_t i = 0; i < quad.size(); ++i) {
        QPointF a = quad[i];
        QPointF b = quad[(i + 1) % quad.size()];
        if (a.y() > b.y())
            std::swap(a, b);
        if (b.y() < top || a.y() > bottom)
            continue;
        // The edge cut to the rows: where it enters and where it leaves them.
        const auto xAt = [&](double y) {
            return b.y() == a.y() ? a.x() : a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y());
        };
        const double x0 = xAt(std::max(a.y(), top));
        const double x1 = xAt(std::min(b.y(), bottom));
        left = std::min({left, x0, x1});
        right = std::max({right, x0, x1});
    }
    return left <= right;
}

void drawSampled(QPainter &painter, const QRectF &target, const QImage &image)
{
    BandedDrawing::draw(painter, target, [&](QPainter &p) { p.drawImage(target, image); });
}

} // namespace

void draw(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &clipBounds)
{
    if (image.isNull() || target.isEmpty() || !painter.device())
        return;
    const QTransform toDevice = painter.deviceTransform();
    if (!painter.testRenderHint(QPainter::SmoothPixmapTransform) || toDevice.type() <= QTransform::TxScale
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)) {
        drawSampled(painter, target, image);
        return;
    }
    const QRectF part = clipBounds.isEmpty() ? target : target.intersected(clipBounds);
    if (part.isEmpty())
        return;

    // The part's outline in device pixels; a corner at or behind the eye has no place there.
    const std::array<QPointF, 4> corners {part.topLeft(), part.topRight(), part.bottomRight(), part.bottomLeft()};
    std::array<QPointF, 4> quad;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QPointF c = corners[i];
        const double w = toDevice.m13() * c.x() + toDevice.m23() * c.y() + toDevice.m33();
        if (!(w > 1e-9)) {
            drawSampled(painter, target, image);
            return;
        }
        quad[i] = toDevice.map(c);
    }
    bool invertible = false;
    const QTransform toLocal = toDevice.inverted(&invertible);
    if (!invertible) {
        drawSampled(painter, target, image);
        return;
    }
    // Device pixel → image pixel.
    const QTransform toImage = toLocal * QTransform::fromTranslate(-target.left(), -target.top())
        * QTransform::fromScale(image.width() / target.width(), image.height() / target.height());

    double minX = quad[0].x(), maxX = minX, minY = quad[0].y(), maxY = minY;
    for (const QPointF &p : quad) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QRectF outline(QPointF(minX, minY), QPointF(maxX, maxY));
    const QRect area = outline.adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect()
                           .intersected(OffscreenLayer::devicePixels(painter).toAlignedRect());
    if (area.isEmpty())
        return;

    const auto *bits = reinterpret_cast<const uint *>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / 4;
    const int lastX = image.width() - 1, lastY = image.height() - 1;
    const qint64 maxU = qint64(lastX) << 16, maxV = qint64(lastY) << 16;

    QImage band(area.width(), std::min(bandRows, area.height()), QImage::Format_ARGB32_Premultiplied);
    if (band.isNull()) {
        drawSampled(painter, target, image);
        return;
    }
    painter.save();
    if (clipBounds.isEmpty())
        painter.setClipRect(target, Qt::IntersectClip);
    // Bands are laid in device pixels: no transform but the one that undoes the device's own scale.
    painter.resetTransform();
    const QTransform toPixels = painter.deviceTransform().inverted(&invertible);
    painter.setWorldTransform(invertible ? toPixels : QTransform());
    for (int top = area.top(); top <= area.bottom(); top += band.height()) {
        const int rows = std::min(band.height(), area.bottom() + 1 - top);
        band.fill(Qt::transparent);
        for (int r = 0; r < rows; ++r) {
            const int y = top + r;
            double left = 0, right = 0;
            if (!spanOf(quad, y + 0.5 - margin, y + 0.5 + margin, left, right))
                continue;
            const int x0 = std::max(area.left(), int(std::floor(left)) - margin);
            const int x1 = std::min(area.right(), int(std::ceil(right)) + margin);
            auto *line = reinterpret_cast<uint *>(band.scanLine(r));
            // Exact positions every few pixels and even steps between them: over so short a run
            // the perspective bends a position by far less than the lookup's 1/256 of a pixel.
            const double cy = y + 0.5;
            const auto position = [&](double x, qint64 &u, qint64 &v) {
                const double hw = toImage.m13() * x + toImage.m23() * cy + toImage.m33();
                if (!(hw > 1e-12))
                    return false;
                // Image pixel centres sit at +0.5. In 16.16 fixed point, held to a range that
                // cannot overflow (the lookup clamps to the image anyway).
                const auto fixed = [](double t) {
                    return qint64(std::llround(std::clamp(t - 0.5, -65536.0, 65536.0) * 65536.0));
                };
                u = fixed((toImage.m11() * x + toImage.m21() * cy + toImage.m31()) / hw);
                v = fixed((toImage.m12() * x + toImage.m22() * cy + toImage.m32()) / hw);
                return true;
            };
            for (int x = x0; x <= x1; x += runLength) {
                const int n = std::min(runLength, x1 + 1 - x);
                qint64 u = 0, v = 0, uEnd = 0, vEnd = 0;
                if (!position(x + 0.5, u, v) || !position(x + n + 0.5, uEnd, vEnd))
                    continue;
                const qint64 du = (uEnd - u) / n, dv = (vEnd - v) / n;
                for (int i = 0; i < n; ++i, u += du, v += dv) {
                    // Outside the image its edge pixels go on.
                    const qint64 cu = std::clamp<qint64>(u, 0, maxU), cv = std::clamp<qint64>(v, 0, maxV);
                    const int ix = int(cu >> 16), iy = int(cv >> 16);
                    const uint fx = uint(cu >> 8) & 0xffu, fy = uint(cv >> 8) & 0xffu;
                    const uint *row0 = bits + iy * stride;
                    const uint *row1 = bits + std::min(iy + 1, lastY) * stride;
                    const int ix1 = std::min(ix + 1, lastX);
                    line[x - area.left() + i] = bilinear(row0[ix], row0[ix1], row1[ix], row1[ix1], fx, fy);
                }
            }
        }
        if (rows == band.height())
            painter.drawImage(QPointF(area.left(), top), band);
        else
            painter.drawImage(QRectF(area.left(), top, band.width(), rows), band, QRectF(0, 0, band.width(), rows));
    }
    painter.restore();
}

} // namespace ProjectedImage
