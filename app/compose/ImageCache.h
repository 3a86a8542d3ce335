#pragma once

#include "app/compose/SeeThroughScreen.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

// Decoded image files for on-screen drawing (screenshots and backgrounds given by path), kept up
// to a byte limit, least recently used first out. A lookup of a file not yet decoded starts a
// decode off the main thread and answers "loading"; `loaded` tells when to draw again. Keys hold
// the file's modification time, so an edited file is decoded anew.
class ImageCache : public QObject
{
    Q_OBJECT
public:
    enum class Phase { loading, loaded, failed };

    struct Lookup
    {
        Phase phase = Phase::loading;
        QImage image;
    };

    static constexpr qint64 defaultLimit = 256LL * 1024 * 1024;

    // The process-wide cache (main thread).
    static ImageCache &shared();

    explicit ImageCache(qint64 limitBytes = defaultLimit, QObject *parent = nullptr);
    ~ImageCache() override;

    // The phase of `path`; starts a background decode when the file is neither cached, failed
    // nor in progress.
    Lookup lookup(const QString &path);

    // The see-through version of `path` (SeeThroughScreen::load at 1600 pixels), loaded the same
    // way; its results live in SeeThroughScreen's own byte-bounded cache.
    Lookup seeThrough(const QString &path, SeeThroughScreen::Kind kind);

    // Decodes now (on this thread) unless cached; the result is cached. Null when unreadable.
    QImage loadNow(const QString &path);

    qint64 bytes() const;
    qint64 limit() const;
    void setLimit(qint64 bytes);
    void clear();

    // A file decoded upright, as its orientation tag says; null when it is no image.
    static QImage decode(const QString &path);

Q_SIGNALS:
    void loaded(const QString &path);

private:
    QString keyFor(const QString &path) const;
    void store(const QString &key, const QImage &image);

    struct Impl;
    std::unique_ptr<Impl> d;
};
