/*
 * Turns screenshots into premultiplied pictures with transparency and keeps the results in one
 * process-wide cache. A load builds its key from the file's state, looks in the cache, and on a
 * miss reads and shrinks the file before the keyed process runs the pixel pass and stores the
 * result. One mutex guards the cache and is not held while files are read or pixels converted, so
 * two threads missing the same key may both do the work; the later insert replaces the earlier
 * one.
 */
#include "app/compose/SeeThroughScreen.h"

#include "app/compose/SourceImage.h"

#include <QCache>
#include <QColorSpace>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace {

struct Cache
{
    QMutex mutex;
    QCache<QString, QImage> images {SeeThroughScreen::defaultCacheLimit};
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

qint64 costOf(const QImage &image)
{
    // At least 1, so that with a limit of 0 even an empty image is not kept.
    return std::max<qint64>(1, image.sizeInBytes());
}

} // namespace

QString rawValue(SeeThroughScreen::Kind kind)
{
    return kind == SeeThroughScreen::Kind::dark ? QStringLiteral("dark") : QStringLiteral("white");
}

std::optional<SeeThroughScreen::Kind> seeThroughKindFromRaw(QStringView text)
{
    if (text == u"dark")
        return SeeThroughScreen::Kind::dark;
    if (text == u"white")
        return SeeThroughScreen::Kind::white;
    return std::nullopt;
}

std::optional<QImage> SeeThroughScreen::process(const QImage &image, Kind kind)
{
    if (image.isNull())
        return std::nullopt;
    QImage source = image;
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        source = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
        if (source.isNull())
            return std::nullopt;
    }
    // Bytes in memory: red, green, blue, alpha, premultiplied.
    QImage bitmap = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull() || bitmap.size() != image.size())
        return std::nullopt;
    // When the format already matches, convertToFormat returns an image sharing the caller's
    // pixels; the pass below writes in place and needs its own copy.
    bitmap.detach();
    if (bitmap.isNull())
        return std::nullopt;
    const int w = bitmap.width(), h = bitmap.height();
    for (int y = 0; y < h; ++y) {
        uchar *p = bitmap.scanLine(y);
        if (kind == Kind::white) {
            for (int x = 0; x < w; ++x, p += 4) {
                // Pixels that already have transparency stay as they are.
                if (p[3] != 255)
                    continue;
                // Removes as much white as the darkest channel allows: (200, 220, 255) gives d =
                // 200 and becomes (0, 20, 55) with alpha 55. Over white, 200 comes back to each
                // channel. Pure white becomes fully transparent.
                const uchar d = std::min({p[0], p[1], p[2]});
                p[0] = uchar(p[0] - d);
                p[1] = uchar(p[1] - d);
                p[2] = uchar(p[2] - d);
                p[3] = uchar(255 - d);
            }
        } else {
            // The colours stay and alpha drops to the brightest channel, so no channel exceeds
            // alpha, as premultiplied pixels require: (10, 40, 30) gets alpha 40.
            for (int x = 0; x < w; ++x, p += 4)
                p[3] = std::max({p[0], p[1], p[2]});
        }
    }
    bitmap.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return bitmap;
}

std::optional<QImage> SeeThroughScreen::process(const QImage &image, Kind kind, const QString &key)
{
    {
        QMutexLocker lock(&cache().mutex);
        // Copied while locked: the cache owns the pointer, and another thread's insert could
        // delete the image.
        if (const QImage *hit = cache().images.object(key))
            return *hit;
    }
    auto result = process(image, kind);
    if (!result)
        return std::nullopt;
    QMutexLocker lock(&cache().mutex);
    // An image larger than the whole cache is returned but not kept.
    cache().images.insert(key, new QImage(*result), costOf(*result));
    return result;
}

double SeeThroughScreen::modificationSeconds(const QString &path)
{
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return 0;
    return double(modified.toMSecsSinceEpoch()) / 1000.0;
}

QString SeeThroughScreen::cacheKey(const QString &path, double modifiedSeconds, int maxPixelSize, Kind kind)
{
    // Fixed notation avoids an exponent; a whole number such as 12 comes out without a point and
    // becomes "12.0" below.
    QString time = QString::number(modifiedSeconds, 'f', QLocale::FloatingPointShortest);
    if (!time.contains(u'.'))
        time += QStringLiteral(".0");
    return path + u'|' + time + u'|' + QString::number(maxPixelSize) + u'|' + rawValue(kind);
}

std::optional<QImage> SeeThroughScreen::load(const QString &path, int maxPixelSize, Kind kind)
{
    // An edited file has a new modification time and so a new key; its old entry is left to be
    // evicted.
    const QString key = cacheKey(path, modificationSeconds(path), maxPixelSize, kind);
    {
        QMutexLocker lock(&cache().mutex);
        if (const QImage *hit = cache().images.object(key))
            return *hit;
    }
    QImage image = SourceImage::read(path);
    if (image.isNull())
        return std::nullopt;
    const int longer = std::max(image.width(), image.height());
    if (maxPixelSize > 0 && longer > maxPixelSize) {
        // With a limit of 1600, 3200 x 1000 becomes 1600 x 500. A 5000 x 1 image would round to
        // height 0, hence the minimum of 1.
        const double f = double(maxPixelSize) / double(longer);
        const QSize size(
            std::max(1, int(std::lround(image.width() * f))), std::max(1, int(std::lround(image.height() * f))));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return std::nullopt;
    }
    return process(image, kind, key);
}

bool SeeThroughScreen::isCached(const QString &key)
{
    QMutexLocker lock(&cache().mutex);
    return cache().images.contains(key);
}

qint64 SeeThroughScreen::cacheBytes()
{
    QMutexLocker lock(&cache().mutex);
    return cache().images.totalCost();
}

void SeeThroughScreen::setCacheLimit(qint64 bytes)
{
    QMutexLocker lock(&cache().mutex);
    cache().images.setMaxCost(std::max<qint64>(0, bytes));
}

void SeeThroughScreen::clearCache()
{
    QMutexLocker lock(&cache().mutex);
    cache().images.clear();
}
