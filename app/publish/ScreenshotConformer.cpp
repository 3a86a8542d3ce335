#include "app/publish/ScreenshotConformer.h"

#include "app/core/DiskTrouble.h"
#include "app/core/PngDecoding.h"
#include "app/core/PngEncoding.h"
#include "app/model/MediaFiles.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/ImageFiles.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QPainter>
#include <cstdlib>

namespace ScreenshotConformer {

namespace {

QString describe(ConformError::Kind kind, const QString &sourcePath)
{
    switch (kind) {
    case ConformError::Kind::unreadable:
        return QStringLiteral("Couldn't read image at %1.").arg(QFileInfo(sourcePath).fileName());
    case ConformError::Kind::contextFailed:
        return QStringLiteral("Couldn't allocate image context for resize.");
    case ConformError::Kind::writeFailed: {
        // The fixed text, then what a person can do about it: a full disk or a folder that
        // cannot be written.
        const QString text = QStringLiteral("Couldn't write resized PNG to disk.");
        const QString cause = sourcePath.isEmpty() ? QString() : DiskTrouble::explain(sourcePath);
        return cause.isEmpty() ? text : text + QLatin1Char(' ') + cause;
    }
    }
    return {};
}

} // namespace

ConformError::ConformError(Kind kind, const QString &path)
    : BrevanoError(describe(kind, path), path)
    , m_kind(kind)
{ }

void conform(const QString &source, int width, int height, const QString &destination)
{
    QSize stored;
    const QImage image = ImageFiles::readToFill(source, QSize(width, height), &stored);
    if (image.isNull())
        throw ConformError(ConformError::Kind::unreadable, source);

    const bool sizeMatches = stored.width() == width && stored.height() == height;
    if (sizeMatches && MediaFiles::lowerExtension(QFileInfo(source).fileName()) == QLatin1String("png")) {
        AtomicFile::copy(source, destination);
        return;
    }

    // In memory that is quick to fault in: the canvas is as large as a screenshot gets.
    uchar *pixels = allocatePicture(size_t(width) * size_t(height) * 4);
    if (!pixels)
        throw ConformError(ConformError::Kind::contextFailed);
    QImage canvas(pixels, width, height, qsizetype(width) * 4, QImage::Format_ARGB32_Premultiplied, std::free, pixels);
    if (canvas.isNull()) {
        std::free(pixels);
        throw ConformError(ConformError::Kind::contextFailed);
    }
    canvas.setColorSpace(QColorSpace::SRgb);
    canvas.fill(Qt::transparent);
    QImage picture = image;
    if (picture.colorSpace().isValid() && picture.colorSpace() != QColorSpace(QColorSpace::SRgb))
        picture.convertToColorSpace(QColorSpace::SRgb);

    // Fill the size: the larger of the two ratios, centred, so both overhangs are equal.
    // Measured on the stored size: a large JPEG may have been decoded at a reduced one.
    const double scale = std::max(double(width) / stored.width(), double(height) / stored.height());
    const double drawnWidth = stored.width() * scale;
    const double drawnHeight = stored.height() * scale;
    const QRectF target((width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.end();

    const auto png = pngData(canvas, false);
    if (!png)
        throw ConformError(ConformError::Kind::writeFailed);
    try {
        AtomicFile::write(*png, destination);
    } catch (const BrevanoError &) {
        throw ConformError(ConformError::Kind::writeFailed, destination);
    }
}

} // namespace ScreenshotConformer
