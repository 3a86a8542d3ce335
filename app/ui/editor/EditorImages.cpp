/*
 * Two main-thread caches that fill themselves from the global thread pool, one with decoded files
 * and one with drawn screens. A request returns the cached picture, or nothing after marking its
 * key pending and starting a job; the result is queued back to the application object's thread,
 * stored, trimmed and announced by a signal, on which the caller asks again. Workers never touch
 * the hashes, so these need no lock.
 */
#include "app/ui/editor/EditorImages.h"

#include "app/compose/SourceImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <cmath>

namespace {

// Both limits count entries, not bytes. The entry added first goes first; being read again does
// not keep one longer.
constexpr int keptImages = 48;
constexpr int keptPictures = 96;

} // namespace

EditorImages &EditorImages::shared()
{
    static auto *images = new EditorImages();
    return *images;
}

EditorImages::EditorImages(QObject *parent)
    : QObject(parent)
{ }

QString EditorImages::keyFor(const QString &path) const
{
    // An edited file gets a new key, such as "/a/b.png|1700000000000|2048", and the entry under
    // its old key stays until it is trimmed.
    const QFileInfo info(path);
    return path + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|'
        + QString::number(info.size());
}

// Only reports and never starts a load: a file that exists but is not cached is `loading` even if
// image() was not called for it.
EditorImages::Phase EditorImages::phase(const QString &path)
{
    const QString key = keyFor(path);
    if (const auto it = m_images.constFind(key); it != m_images.constEnd())
        return it->isNull() ? Phase::failed : Phase::loaded;
    if (!QFileInfo::exists(path))
        return Phase::failed;
    return Phase::loading;
}

std::optional<QImage> EditorImages::image(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString key = keyFor(path);
    if (const auto it = m_images.constFind(key); it != m_images.constEnd())
        return it->isNull() ? std::nullopt : std::optional<QImage>(*it);
    // A pending key keeps repeated paints from starting a second job. A missing file is not
    // remembered, so it is found as soon as it exists.
    if (!QFileInfo::exists(path) || m_pending.contains(key))
        return std::nullopt;
    m_pending.insert(key);
    QPointer<EditorImages> self(this);
    QThreadPool::globalInstance()->start([self, key, path] {
        QImage decoded = SourceImage::read(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, path, decoded = std::move(decoded)] {
                if (!self)
                    return;
                self->m_pending.remove(key);
                self->m_images.insert(key, decoded);
                self->m_order.append(key);
                self->trim();
                Q_EMIT self->loaded(path);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

std::optional<QImage> EditorImages::loadNow(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString key = keyFor(path);
    auto it = m_images.constFind(key);
    if (it == m_images.constEnd()) {
        it = m_images.insert(key, SourceImage::read(path));
        m_order.append(key);
        trim();
        // trim() may have changed the hash, so the earlier iterator must not be used any more.
        it = m_images.constFind(key);
    }
    return it->isNull() ? std::nullopt : std::optional<QImage>(*it);
}

// Leaves m_pending alone: a job under way still delivers its result and removes its own key.
void EditorImages::clear()
{
    m_images.clear();
    m_order.clear();
}

void EditorImages::trim()
{
    while (m_order.size() > keptImages)
        m_images.remove(m_order.takeFirst());
}

ScreenRenders &ScreenRenders::shared()
{
    static auto *renders = new ScreenRenders();
    return *renders;
}

ScreenRenders::ScreenRenders(QObject *parent)
    : QObject(parent)
{ }

QImage ScreenRenders::draw(const ComposedScreen &screen, const QSize &pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    const double w = screen.canvasSize.width();
    if (w > 0) {
        QPainter painter(&image);
        // Both axes use the width's factor, so the proportions hold: a canvas 1000 wide in 250
        // pixels is drawn at 0.25. Height left over stays black.
        painter.scale(pixels.width() / w, pixels.width() / w);
        screen.paint(painter);
    }
    return image;
}

std::optional<QImage> ScreenRenders::picture(const QString &key, const ComposedScreen &screen, const QSize &pixels)
{
    // A hit looks at the key alone, not at `screen` or `pixels`, so the key has to tell different
    // sizes apart as well.
    if (const auto it = m_pictures.constFind(key); it != m_pictures.constEnd())
        return *it;
    if (m_pending.contains(key) || pixels.isEmpty())
        return std::nullopt;
    m_pending.insert(key);
    QPointer<ScreenRenders> self(this);
    // The job holds its own copy of the screen, so the caller may change or drop its one
    // meanwhile.
    QThreadPool::globalInstance()->start([self, key, screen, pixels] {
        QImage drawn = draw(screen, pixels);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, drawn = std::move(drawn)] {
                if (!self)
                    return;
                self->m_pending.remove(key);
                self->m_pictures.insert(key, drawn);
                self->m_order.append(key);
                while (self->m_order.size() > keptPictures)
                    self->m_pictures.remove(self->m_order.takeFirst());
                Q_EMIT self->ready(key);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}
