/*
 * Answers requests for decoded images without blocking the drawing thread: a miss queues a job on
 * the global thread pool, the job posts its result back to the application's thread, and only
 * there is the state changed and the signal sent. The path is asked for again after the signal and
 * then hits. Plain images and see-through ones follow the same course, but the latter are kept in
 * SeeThroughScreen and only their progress and failures are tracked here. No lock guards the
 * state, so the instance methods must be called on the application's thread.
 */
#include "app/compose/ImageCache.h"

#include "app/compose/SeeThroughScreen.h"
#include "app/compose/SourceImage.h"

#include <QCache>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

// Private state, read and changed without a lock; pool jobs carry copies of what they need and
// never touch it.
struct ImageCache::Impl
{
    // The cost of an entry is its size in bytes. The cache owns the images it holds and may delete
    // them on an insert or a lower limit, so callers get a QImage copy (which shares the pixels)
    // and never the pointer.
    QCache<QString, QImage> images;
    // Keys of decodes under way, so that repeated lookups during redraws don't queue the same file
    // again.
    QSet<QString> pending;
    // Keys whose decode gave a null image; lookup doesn't try them again. An edited file gets a
    // new key through its modification time, and so a new attempt.
    QSet<QString> failed;
    // One image too large for the limit, so the file being shown is not decoded over and over.
    QString oversizeKey;
    // Replaced by the next oversized image and not counted in bytes().
    QImage oversize;
    // Kept apart from the sets above because these keys come from SeeThroughScreen::cacheKey and
    // depend on the kind as well as on the file.
    QSet<QString> seeThroughPending;
    QSet<QString> seeThroughFailed;
};

// Created on first use with the application object as parent, which deletes it along with itself.
// The first call therefore has to come while the application exists, and no call may come after it
// is gone.
ImageCache &ImageCache::shared()
{
    static ImageCache *instance = new ImageCache(defaultLimit, QCoreApplication::instance());
    return *instance;
}

ImageCache::ImageCache(qint64 limitBytes, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    // A negative limit counts as 0. At 0 every image is over the limit, since a cost is at least
    // 1, so only the single oversize slot holds anything.
    d->images.setMaxCost(std::max<qint64>(0, limitBytes));
}

// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it.
ImageCache::~ImageCache() = default;

// Joins path and modification time, for example "a.png|1700000000.25". The shortest exact form of
// the number keeps fractions of a second, so two saves within one second still get different keys.
// The time is asked for on each call, and an image under an outdated key stays until it is pushed
// out.
QString ImageCache::keyFor(const QString &path) const
{
    QString time = QString::number(SeeThroughScreen::modificationSeconds(path), 'f', QLocale::FloatingPointShortest);
    return path + u'|' + time;
}

// Static and free of cache state, which is what lets a pool thread run it.
QImage ImageCache::decode(const QString &path)
{
    return SourceImage::read(path);
}

// Ends a decode by filing its result in one of three places: the failed set, the oversize slot or
// the byte-limited cache. The pending mark goes first, whatever the outcome.
void ImageCache::store(const QString &key, const QImage &image)
{
    d->pending.remove(key);
    if (image.isNull()) {
        d->failed.insert(key);
        return;
    }
    // A 4000 × 3000 image at 4 bytes a pixel costs 48,000,000. The default limit of 268,435,456
    // holds five of those, and a sixth pushes out the least recently used.
    const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
    // This has to be tested before the insert: QCache deletes an object at once when its cost is
    // above the maximum, and the image would be decoded anew on every draw.
    if (cost > d->images.maxCost()) {
        d->oversizeKey = key;
        d->oversize = image;
        return;
    }
    // The cache takes ownership of the heap copy; the copy shares its pixels with `image`, so no
    // pixel data is duplicated.
    d->images.insert(key, new QImage(image), cost);
}

// Tries the stores in order: cache, oversize slot, failures. Only a key found in none of them and
// not already pending starts a job.
ImageCache::Lookup ImageCache::lookup(const QString &path)
{
    const QString key = keyFor(path);
    // A hit also marks the entry as most recently used. It is copied into the result at once,
    // while the pointer is still valid.
    if (const QImage *hit = d->images.object(key))
        return {Phase::loaded, *hit};
    if (key == d->oversizeKey)
        return {Phase::loaded, d->oversize};
    if (d->failed.contains(key))
        return {Phase::failed, {}};
    if (!d->pending.contains(key)) {
        d->pending.insert(key);
        // The cache may be destroyed while the job runs. The guarded pointer is only carried along
        // by the job and is looked at on the application's thread.
        QPointer<ImageCache> guard(this);
        QThreadPool::globalInstance()->start([guard, key, path] {
            const QImage image = decode(path);
            // Posted to the application object and not to the cache, since the cache may no longer
            // exist when the decode ends.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, key, path, image] {
                    if (!guard)
                        return;
                    // Storing comes before the signal, so a slot that looks the path up again
                    // finds the image or the failure and not "loading".
                    guard->store(key, image);
                    Q_EMIT guard->loaded(path);
                },
                Qt::QueuedConnection);
        });
    }
    return {Phase::loading, {}};
}

// Same course as lookup, but the job passes back only whether it worked: the image itself stays in
// SeeThroughScreen's cache, where the next call finds it.
ImageCache::Lookup ImageCache::seeThrough(const QString &path, SeeThroughScreen::Kind kind)
{
    // The key and both loads have to use the same size, or the finished image would be looked for
    // under another key.
    constexpr int maxPixelSize = 1600;
    const QString key
        = SeeThroughScreen::cacheKey(path, SeeThroughScreen::modificationSeconds(path), maxPixelSize, kind);
    // The image can still be missing after this test, for example if it is dropped in between; the
    // call then falls through to the failure and pending checks below.
    if (SeeThroughScreen::isCached(key)) {
        // Cached: the load answers from memory at once.
        if (auto image = SeeThroughScreen::load(path, maxPixelSize, kind))
            return {Phase::loaded, *image};
    }
    if (d->seeThroughFailed.contains(key))
        return {Phase::failed, {}};
    if (!d->seeThroughPending.contains(key)) {
        d->seeThroughPending.insert(key);
        QPointer<ImageCache> guard(this);
        QThreadPool::globalInstance()->start([guard, key, path, kind] {
            // The loaded image is let go here on purpose; loading it is what fills the cache that
            // isCached asks.
            const bool ok = SeeThroughScreen::load(path, maxPixelSize, kind).has_value();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, key, path, ok] {
                    if (!guard)
                        return;
                    // Both sets change on the application's thread and before the signal, so a
                    // redraw it triggers sees the final state.
                    guard->d->seeThroughPending.remove(key);
                    if (!ok)
                        guard->d->seeThroughFailed.insert(key);
                    Q_EMIT guard->loaded(path);
                },
                Qt::QueuedConnection);
        });
    }
    return {Phase::loading, {}};
}

// Blocks the caller for the length of the decode and sends no signal. It doesn't consult the
// failed set, so an unreadable file is tried again on each call. If a background decode of the
// same key is under way, its result is stored again when it arrives.
QImage ImageCache::loadNow(const QString &path)
{
    const QString key = keyFor(path);
    if (const QImage *hit = d->images.object(key))
        return *hit;
    if (key == d->oversizeKey)
        return d->oversize;
    const QImage image = decode(path);
    store(key, image);
    return image;
}

// Counts the byte-limited cache only; the oversize image and the see-through images are not
// included.
qint64 ImageCache::bytes() const
{
    return d->images.totalCost();
}

qint64 ImageCache::limit() const
{
    return d->images.maxCost();
}

// A lower limit drops the least recently used images at once until the rest fits. The oversize
// image stays as it is.
void ImageCache::setLimit(qint64 bytes)
{
    d->images.setMaxCost(std::max<qint64>(0, bytes));
}

// Forgets images and failures, so failed files are tried again. The pending sets are left alone
// because their jobs are still running: each removes its own key when it ends, and a plain image
// decoded that way enters the cache after the clear. SeeThroughScreen's cache is not emptied.
void ImageCache::clear()
{
    d->images.clear();
    d->oversizeKey.clear();
    d->oversize = QImage();
    d->failed.clear();
    d->seeThroughFailed.clear();
}
