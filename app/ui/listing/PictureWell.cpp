/*
 * Loads a picture in the background and paints one of four phases. `setPicture` sets the phase at
 * once to empty or loading, and the answer of the background read later turns loading into shown
 * or unreadable; each change asks for a repaint, and `paintEvent` only reads what is stored. A
 * generation counter ties an answer to its request, so calls may follow each other faster than
 * files decode.
 */
#include "app/ui/listing/PictureWell.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/core/Background.h"
#include "app/publish/ImageFiles.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/TextStyle.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

PictureWell::PictureWell(QSize size, double cornerRadius, QString placeholderSymbol, QString placeholderText,
    QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
    , m_symbol(std::move(placeholderSymbol))
    , m_text(std::move(placeholderText))
    , m_outline(BrandPalette::withOpacity(Qt::gray, 0.3))
{
    setFixedSize(size);
}

// Whole seconds cannot tell two writes within one second apart; the refresh counter does that.
// Counter 3 with no path, or with a file that has no valid time, gives "3-0".
QString PictureWell::key(int refreshToken, const std::optional<QString> &path)
{
    qint64 seconds = 0;
    if (path) {
        const QDateTime modified = QFileInfo(*path).lastModified();
        if (modified.isValid())
            seconds = modified.toSecsSinceEpoch();
    }
    return QString::number(refreshToken) + QLatin1Char('-') + QString::number(seconds);
}

void PictureWell::setPicture(const std::optional<QString> &path, const QString &key)
{
    // The path is compared too, since two files modified in the same second share a key under one
    // counter.
    if (path == m_path && key == m_key)
        return;
    m_path = path;
    m_key = key;
    m_image = {};
    // Raised before the branch for no file as well: otherwise a load still running for the
    // previous file would land and replace the placeholder.
    const int generation = ++m_generation;
    if (!path) {
        m_phase = Phase::empty;
        update();
        return;
    }
    m_phase = Phase::loading;
    update();
    // Decoding stays off the main thread; only the newest request may land.
    QPointer self(this);
    const QString file = *path;
    QCoro::connect(runInBackground([file] { return ImageFiles::read(file); }), this,
        [self, generation](const QImage &image) {
            // With file A asked for as generation 1 and B as 2, a late A finds 1 against 2 and is
            // dropped, whichever finishes first.
            if (!self || generation != self->m_generation)
                return;
            self->m_image = image;
            self->m_phase = image.isNull() ? Phase::unreadable : Phase::shown;
            self->update();
        });
}

void PictureWell::setOutline(const QColor &color, double width)
{
    m_outline = color;
    m_outlineWidth = width;
    update();
}

void PictureWell::mouseReleaseEvent(QMouseEvent *event)
{
    // A press let go outside the well is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void PictureWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = ContinuousCorners::roundedRect(frame, m_radius);
    switch (m_phase) {
    case Phase::shown: {
        // The clip must end with the picture, or it would also cut the outline drawn after the
        // switch.
        painter.save();
        painter.setClipPath(shape);
        // Expanding covers the frame and lets the longer side overhang, for the clip to cut. In a
        // 100 by 100 well the frame is 98 by 98 with its centre at 50; a 200 by 100 picture scales
        // to 196 by 98 and starts at x = -48.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(frame.center().x() - scaled.width() / 2, frame.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        painter.restore();
        break;
    }
    case Phase::loading:
        painter.fillPath(shape, BrandPalette::withOpacity(Qt::gray, 0.15));
        break;
    case Phase::unreadable: {
        painter.fillPath(shape, BrandPalette::withOpacity(Qt::gray, 0.15));
        const QRectF glyph(frame.center().x() - 12, frame.center().y() - 12, 24, 24);
        SymbolCatalog::paint(painter, u"exclamationmark.triangle", glyph, BrandPalette::systemOrange);
        break;
    }
    case Phase::empty: {
        painter.fillPath(shape, BrandPalette::withOpacity(Qt::white, 0.05));
        const QFont font = TextStyles::font(TextStyle::caption2, std::nullopt, true);
        const int textHeight = QFontMetrics(font).height();
        // Symbol 22, gap 3 and one text line are centred as one block. A text height of 13 makes
        // 38, so the symbol starts 19 above the centre and the text 25 below that start.
        const double block = 22 + 3 + textHeight;
        const double top = frame.center().y() - block / 2;
        SymbolCatalog::paint(painter, m_symbol, QRectF(frame.center().x() - 11, top, 22, 22), BrandPalette::textSecondary);
        painter.setFont(font);
        painter.setPen(BrandPalette::textSecondary);
        painter.drawText(QRectF(frame.left(), top + 25, frame.width(), textHeight), Qt::AlignCenter, m_text);
        break;
    }
    }
    painter.setPen(QPen(m_outline, m_outlineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so moving the path in by half the width keeps the stroke's outer
    // edge on the frame: a width of 3 moves it by 1.5.
    const double inset = m_outlineWidth / 2;
    painter.drawPath(ContinuousCorners::roundedRect(frame.adjusted(inset, inset, -inset, -inset), m_radius));
}
