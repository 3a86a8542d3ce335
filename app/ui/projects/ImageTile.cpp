/*
 * Shows a picture file in a fixed square without decoding it on the calling thread. `setPath`
 * compares the path and modification time with what is already shown and starts `load` only on a
 * difference; a background read then moves the state from loading to loaded or failed. A
 * generation counter ties each result to the request that started it. Painting only reads the
 * current state and image.
 */
#include "app/ui/projects/ImageTile.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/core/Background.h"
#include "app/core/BoundedFile.h"
#include "app/core/HeicImage.h"
#include "app/ui/kit/BrandPalette.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace {

// Reads the picture at about `side` pixels (HEIC through our decoder, the rest through Qt's).
QImage readPicture(const QString &path, int side)
{
    // A picked file: a named pipe or a device must not block the reader.
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return {};
    QImageReader reader(file.get());
    QImage image;
    if (reader.canRead()) {
        const QSize full = reader.size();
        // Qt's reduced-size reading and smooth scaling lose a one-bit picture's colour table: such
        // a picture is read whole (it is small at full size) and made 32-bit.
        const bool oneBit = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
        // Only pictures over four times the side are read reduced, to twice the side along the
        // shorter edge. With a side of 48, a 400x300 picture is read at 128x96, while a 150x150
        // one is read whole. An unknown size also means a full read.
        if (!oneBit && full.isValid() && (full.width() > side * 4 || full.height() > side * 4))
            reader.setScaledSize(full.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding));
        image = reader.read();
        if (oneBit && !image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32);
    }
    // The HEIC decoder is a fallback, used only when Qt produced no image and the name ends in
    // ".heic" in any letter case.
    if (image.isNull() && path.endsWith(QStringLiteral(".heic"), Qt::CaseInsensitive))
        image = HeicImage::read(path); // bounded the same way
    return image;
}

} // namespace

ImageTile::ImageTile(int side, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_radius(cornerRadius)
{
    setFixedSize(side, side);
}

void ImageTile::setPlaceholder(const QString &symbol, int symbolSize)
{
    m_placeholder = symbol;
    m_placeholderSize = symbolSize;
    update();
}

void ImageTile::setPath(const std::optional<QString> &path)
{
    const QDateTime modified = path ? QFileInfo(*path).lastModified() : QDateTime();
    // Callers may set the same path often, as the icon well does on every hover change; an
    // unchanged file is not read again. This covers the failed state too: a broken picture is
    // retried only once its modification time or path changes.
    if (path == m_path && modified == m_modified && m_state != State::empty)
        return;
    if (!path && !m_path && m_state == State::empty)
        return;
    m_path = path;
    m_modified = modified;
    load();
}

void ImageTile::load()
{
    // Each load takes a new number, which makes any read still running stale, including when the
    // path is being cleared.
    const quint64 generation = ++m_generation;
    m_image = QImage();
    m_state = m_path ? State::loading : State::empty;
    update();
    Q_EMIT stateChanged();
    if (!m_path)
        return;
    QPointer<ImageTile> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame while the lambda object itself is gone after the first
    // suspension. The side passed in is in device pixels with the ratio rounded: 48 at a ratio of
    // 1.5 becomes 96.
    [](QPointer<ImageTile> self, QString path, int side, quint64 generation) -> QCoro::Task<void> {
        auto reading = runInBackground([path, side] { return readPicture(path, side); });
        const QImage image = co_await std::move(reading);
        // The tile may have been deleted during the read, or given another path. If load 2 starts
        // before load 1 finishes, the result of 1 is discarded here whichever ends first.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_image = image;
        self->m_state = image.isNull() ? State::failed : State::loaded;
        self->update();
        Q_EMIT self->stateChanged();
    }(self, *m_path, m_side * qMax(1, int(devicePixelRatioF() + 0.5)), generation);
}

void ImageTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so its straight sides stay
    // sharp and are not cut off at the widget's edge.
    const QRectF box(0.5, 0.5, width() - 1.0, height() - 1.0);
    const QPainterPath shape = ContinuousCorners::roundedRect(box, m_radius);
    switch (m_state) {
    case State::empty: {
        painter.fillPath(shape, BrandPalette::glassFill);
        const double s = m_placeholderSize;
        SymbolCatalog::paint(painter, m_placeholder, QRectF((width() - s) / 2, (height() - s) / 2, s, s),
            BrandPalette::textSecondary);
        break;
    }
    case State::loading:
        painter.fillPath(shape, BrandPalette::withOpacity(Qt::gray, 0.15));
        break;
    case State::loaded: {
        painter.save();
        painter.setClipPath(shape);
        // Scaling by expansion fills the box and lets the longer side overflow evenly: in a 47x47
        // box a 200x100 picture becomes 94x47, and the clip removes 23.5 from the left and right.
        const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                              size.width(), size.height()),
            m_image);
        painter.restore();
        break;
    }
    case State::failed: {
        const double s = m_side * 0.4;
        SymbolCatalog::paint(painter, QStringLiteral("exclamationmark.triangle"),
            QRectF((width() - s) / 2, (height() - s) / 2, s, s), BrandPalette::systemOrange);
        break;
    }
    }
    if (m_outlined) {
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    // Comes last so that subclass drawing lies above both picture and outline. The painter keeps
    // the pen and brush set earlier, so an override has to choose its own.
    paintOverlay(painter);
}
