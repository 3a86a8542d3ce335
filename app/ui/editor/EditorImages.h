#pragma once

#include "app/compose/ComposedScreen.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <optional>

// Decoded picture files for the editor (screenshots, backgrounds, icons), keyed by path and
// modification time so an edited file is read again. A file not decoded yet is read on the thread
// pool; `loaded` says when to draw again. Decoding goes through the renderer's own reader, so the
// canvas draws exactly the pixels the export draws. Main thread.
class EditorImages : public QObject
{
    Q_OBJECT
public:
    enum class Phase { loading, loaded, failed };

    static EditorImages &shared();
    explicit EditorImages(QObject *parent = nullptr);

    // The decoded image, or nothing while it loads or when it cannot be read.
    std::optional<QImage> image(const QString &path);
    Phase phase(const QString &path);
    // Decodes now unless cached (tests, benchmarks, the first frame of a sheet).
    std::optional<QImage> loadNow(const QString &path);
    void clear();

Q_SIGNALS:
    void loaded(const QString &path);

private:
    QString keyFor(const QString &path) const;
    void trim();

    QHash<QString, QImage> m_images; // null image: unreadable
    QSet<QString> m_pending;
    QList<QString> m_order;
};

// Composed screens drawn into images on the thread pool (template cards, design versions,
// lightbox pages): the caller names each picture by a key that changes whenever what it shows
// changes, and gets nothing (a placeholder) until the picture is ready. The screens must carry
// their images preloaded (`preloadedOnly`). Main thread.
class ScreenRenders : public QObject
{
    Q_OBJECT
public:
    static ScreenRenders &shared();
    explicit ScreenRenders(QObject *parent = nullptr);

    std::optional<QImage> picture(const QString &key, const ComposedScreen &screen, const QSize &pixels);
    // Drawn on this thread: the same picture the pool would give.
    static QImage draw(const ComposedScreen &screen, const QSize &pixels);

Q_SIGNALS:
    void ready(const QString &key);

private:
    QHash<QString, QImage> m_pictures;
    QList<QString> m_order;
    QSet<QString> m_pending;
};
