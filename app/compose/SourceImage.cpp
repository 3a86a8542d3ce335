#include "app/compose/SourceImage.h"

#include "app/core/HeicImage.h"

#include <QFileInfo>
#include <QImageReader>

namespace SourceImage {

QImage read(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("heic") || suffix == QStringLiteral("heif"))
        return HeicImage::read(path);
    return image;
}

} // namespace SourceImage
