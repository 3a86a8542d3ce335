#include "app/compose/SourceImage.h"

#include "app/core/BoundedFile.h"
#include "app/core/HeicImage.h"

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
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("heic") || suffix == QStringLiteral("heif")) {
        file->seek(0);
        return HeicImage::read(file->readAll());
    }
    return image;
}

} // namespace SourceImage
