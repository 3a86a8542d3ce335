// Images drawn turned or tilted are looked up by our own code: the pixels must be those Qt's own
// drawing gives, up to the rounding of a smooth lookup.
#include "app/compose/ProjectedImage.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace {

// Soft bands of colour, so a lookup a fraction of a pixel off shows as a small difference only.
QImage source(QImage::Format format)
{
    QImage image(240, 400, format);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    g.setColorAt(0, QColor(250, 60, 40));
    g.setColorAt(0.5, QColor(40, 200, 90, format == QImage::Format_RGB32 ? 255 : 140));
    g.setColorAt(1, QColor(30, 60, 240));
    p.fillRect(image.rect(), g);
    return image;
}

struct Drawn
{
    QImage qt;
    QImage ours;
};

Drawn drawBoth(const QTransform &transform, const QImage &image, bool withClipPath, double opacity = 1.0)
{
    const QRectF target(20, 30, 180, 300);
    QPainterPath clip;
    clip.addRoundedRect(target.adjusted(6, 6, -6, -6), 30, 30);
    Drawn d {QImage(400, 480, QImage::Format_RGB32), QImage()};
    d.qt.fill(QColor(20, 20, 30));
    d.ours = d.qt;
    for (QImage *canvas : {&d.qt, &d.ours}) {
        QPainter p(canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(opacity);
        p.setTransform(transform);
        if (withClipPath)
            p.setClipPath(clip, Qt::IntersectClip);
        if (canvas == &d.qt)
            p.drawImage(target, image);
        else
            ProjectedImage::draw(p, target, image, withClipPath ? clip.boundingRect() : QRectF());
    }
    return d;
}

struct Difference
{
    int largest = 0;
    double mean = 0;
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int e = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
            d.largest = std::max(d.largest, e);
            sum += e;
        }
    }
    d.mean = double(sum) / double(a.width() * a.height());
    return d;
}

} // namespace

TEST(ProjectedImage, LooksLikeQtsOwnDrawingUnderEveryKindOfTransform)
{
    QTransform tilt;
    tilt.translate(200, 240);
    tilt.rotate(18, Qt::YAxis);
    tilt.rotate(-4, Qt::XAxis);
    tilt.translate(-110, -180);
    QTransform turned;
    turned.translate(200, 240);
    turned.rotate(-7);
    turned.scale(1.2, 1.2);
    turned.translate(-110, -180);
    const struct
    {
        const char *name;
        QTransform transform;
        QImage::Format format;
        bool clipPath;
        double opacity;
    } cases[] = {
        {"tilted, clipped to the screen", tilt, QImage::Format_RGB32, true, 1.0},
        {"tilted, its own outline", tilt, QImage::Format_RGB32, false, 1.0},
        {"turned and scaled", turned, QImage::Format_RGB32, true, 1.0},
        {"see-through image at half opacity", tilt, QImage::Format_ARGB32_Premultiplied, false, 0.5},
        {"twice the device's scale", QTransform::fromScale(2, 2) * tilt, QImage::Format_RGB32, true, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = drawBoth(c.transform, source(c.format), c.clipPath, c.opacity);
        const Difference diff = compare(d.qt, d.ours);
        QImage untouched(d.qt.size(), d.qt.format());
        untouched.fill(QColor(20, 20, 30));
        EXPECT_GT(compare(untouched, d.ours).mean, 5) << "the image was not drawn";
        // A bilinear lookup rounds differently by a level or two; a lookup half a pixel off
        // would differ by far more on these gradients, a missing or misplaced image by hundreds.
        EXPECT_LE(diff.largest, 12);
        EXPECT_LT(diff.mean, 0.5);
    }
}
