/*
 * A setSource call that needs a load takes a new generation number and runs SeeThroughScreen::load
 * on the global thread pool. The result is posted to the application object's thread, where
 * deliver accepts it only while its number is still the newest.
 */
#include "app/compose/SeeThroughImage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

SeeThroughImage::SeeThroughImage(QObject *parent)
    : QObject(parent)
{ }

void SeeThroughImage::setSource(const QString &path, SeeThroughScreen::Kind kind)
{
    // After a failed load the image is null, so asking again for the same file and kind retries
    // it.
    if (path == m_path && kind == m_kind && (m_loading || !m_image.isNull()))
        return;
    m_path = path;
    m_kind = kind;
    m_loading = true;
    const quint64 generation = ++m_generation;
    QPointer<SeeThroughImage> guard(this);
    QThreadPool::globalInstance()->start([guard, generation, path, kind] {
        const auto result = SeeThroughScreen::load(path, maxPixelSize, kind);
        const QImage image = result.value_or(QImage());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, generation, image] {
                if (guard)
                    guard->deliver(generation, image);
            },
            Qt::QueuedConnection);
    });
}

void SeeThroughImage::deliver(quint64 generation, const QImage &image)
{
    // A load for a file that is no longer shown must not replace the current picture.
    if (generation != m_generation)
        return;
    m_loading = false;
    m_image = image;
    Q_EMIT changed();
}
