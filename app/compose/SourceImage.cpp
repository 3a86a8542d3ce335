#include "app/compose/SourceImage.h"

#include "app/core/BoundedFile.h"
#include "app/core/HeicImage.h"
#include "app/core/PngDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace SourceImage {

QImage read(const QString &path)
{
    // Opened the bounded way: a named pipe or a device in the project folder must not block the
    // renderer or feed it without end.
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return {};
    // Common PNG screenshots through the fast decoder (the same pixels; Qt's reader applies no
    // orientation to PNG files), the rest through Qt's readers.
    if (hasPngSignature(file->peek(8))) {
        if (auto image = decodeCommonPng(file->readAll()))
            return *image;
        file->seek(0);
    }
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // Qt's smooth scaling loses a one-bit picture's colour table (a two-colour screenshot turns
    // black and white): the composition gets such a picture as 32-bit pixels.
    if (!image.isNull())
        return image.depth() == 1 ? image.convertToFormat(QImage::Format_ARGB32) : image;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("heic") || suffix == QStringLiteral("heif")) {
        file->seek(0);
        return HeicImage::read(file->readAll());
    }
    return image;
}

} // namespace SourceImage
