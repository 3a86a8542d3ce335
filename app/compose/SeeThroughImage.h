#pragma once

#include "app/compose/SeeThroughScreen.h"

#include <QImage>
#include <QObject>
#include <QString>

// The see-through version of an image file, loaded off the main thread for on-screen drawing
// (the live canvas). Until the first result arrives there is no image; afterwards the latest
// result for the current file and kind stays until a newer one replaces it.
class SeeThroughImage : public QObject
{
    Q_OBJECT
public:
    // The longest side a file is decoded to before the pass.
    static constexpr int maxPixelSize = 1600;

    explicit SeeThroughImage(QObject *parent = nullptr);

    // Starts a load when the file or the kind differs from the current one. The picture shown
    // so far stays until the new one is ready.
    void setSource(const QString &path, SeeThroughScreen::Kind kind);

    QString path() const { return m_path; }
    SeeThroughScreen::Kind kind() const { return m_kind; }
    // Null while nothing has loaded, or after the latest load failed.
    QImage image() const { return m_image; }
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    void changed();

private:
    void deliver(quint64 generation, const QImage &image);

    QString m_path;
    SeeThroughScreen::Kind m_kind = SeeThroughScreen::Kind::white;
    QImage m_image;
    quint64 m_generation = 0;
    bool m_loading = false;
};
