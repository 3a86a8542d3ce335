/*
 * Keeps a project's own creative images as PNG files, by locale and placement, and decides what a
 * placement shows. source is the central lookup: a stored file beats a stored line, and the
 * default locale is consulted when the requested one has neither. Reading, writing, copying and
 * removing all go through filePath, so they agree on where an image lives. Nothing is cached; a
 * change on disk shows at the next call.
 */
#include "app/design/CreativeAssetStore.h"

#include "app/model/SaveFile.h"

#include "app/core/BoundedFile.h"
#include "app/model/PathSafety.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

namespace CreativeAssetStore {

namespace {

CreativePlacement other(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? CreativePlacement::searchResults : CreativePlacement::header;
}

// inherited is passed through unchanged so the caller can tell a language's own image from a
// borrowed one. Something other than a regular file at the path doesn't count, and the line is
// tried next.
std::optional<Resolved> inLocale(
    const Project &project, const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale, bool inherited)
{
    if (const auto path = filePath(projectFolder, placement, locale); path && QFileInfo(*path).isFile())
        return Resolved {Source::file(*path), inherited};
    if (const auto line = ProjectScreens::creativeLine(project, placement, locale))
        return Resolved {Source::drawn(*line), inherited};
    return std::nullopt;
}

} // namespace

ImportError::ImportError()
    : BrevanoError(QCoreApplication::translate(
        "CreativeAssetStore", "That file couldn't be read as an image. Try a PNG or JPEG."))
{ }

// These names are part of the stored layout: if they change, images already saved are no longer
// found.
QString fileName(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? QStringLiteral("header.png") : QStringLiteral("search.png");
}

// For a locale folder "de" the header lies at creative-assets/de/header.png. Callers must handle
// an empty result, which means the locale has no usable folder name or the join gave none.
std::optional<QString> filePath(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale)
{
    const auto folder = locale.pathComponent();
    if (!folder)
        return std::nullopt;
    return PathSafety::join(QDir(projectFolder), QStringLiteral("creative-assets/") + *folder + u'/' + fileName(placement));
}

std::optional<Resolved> source(
    const Project &project, const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale)
{
    if (auto own = inLocale(project, projectFolder, placement, locale, false))
        return own;
    // The default locale has nothing further to fall back on; searching again would repeat the
    // same lookup and mark the result as inherited.
    if (locale == project.defaultLocale())
        return std::nullopt;
    return inLocale(project, projectFolder, placement, project.defaultLocale(), true);
}

std::optional<QSize> pixelSize(const QString &path)
{
    // A picked file: a named pipe or a device must not block the reader.
    const auto file = BoundedFile::tryOpen(path, BoundedFile::maxPictureBytes);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    // Asks the reader for the size instead of decoding the picture. Formats that can't tell it
    // give an invalid size, which ends as no result.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

// Fills the target completely and keeps the proportions, so whatever overhangs is cropped equally
// on both sides. An image that already fits is returned as it is, without resampling.
std::optional<QImage> resized(const QImage &image, int width, int height)
{
    if (image.width() == width && image.height() == height)
        return image;
    if (image.isNull() || width <= 0 || height <= 0)
        return std::nullopt;
    QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull())
        return std::nullopt;
    surface.fill(Qt::transparent);
    // The larger ratio covers both sides. 1000 × 1000 into 3840 × 2560 gives 3.84 and a drawn size
    // of 3840 × 3840; the top offset is -640, so 640 pixels are lost above and below.
    const double scale = std::max(double(width) / image.width(), double(height) / image.height());
    const double w = image.width() * scale, h = image.height() * scale;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((width - w) / 2, (height - h) / 2, w, h), image);
    // Painting has to end before surface is moved into the result.
    painter.end();
    return surface;
}

void write(const QByteArray &png, const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale)
{
    const auto path = filePath(projectFolder, placement, locale);
    if (!path)
        throw FileError(QCoreApplication::translate("CreativeAssetStore", "This language can't be used as a folder name."),
            locale.rawValue);
    const QFileInfo info(*path);
    // QSaveFile doesn't create folders, so this comes first. mkpath also succeeds when the folder
    // already exists.
    if (!QDir().mkpath(info.absolutePath()))
        throw FileError(QCoreApplication::translate("CreativeAssetStore", "Couldn't create the folder for “%1”.")
                            .arg(info.fileName()),
            info.absolutePath());
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !commitWhole(file))
        throw FileError(
            QCoreApplication::translate("CreativeAssetStore", "Couldn't write “%1”.").arg(info.fileName()),
            *path + QStringLiteral(": ") + file.errorString());
}

// The outcome isn't reported, and removing an absent image does nothing. Afterwards source falls
// back to the line or the default locale.
void remove(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale)
{
    if (const auto path = filePath(projectFolder, placement, locale))
        QFile::remove(*path);
}

// The bytes are copied unchanged, without fitting them to the other placement, and replace any
// image there. A missing original is no error, an unreadable one throws.
void copyToOtherPlacement(const QString &projectFolder, CreativePlacement placement, const LocaleCode &locale)
{
    const auto path = filePath(projectFolder, placement, locale);
    if (!path || !QFileInfo(*path).isFile())
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QCoreApplication::translate("CreativeAssetStore", "Couldn't read “%1”.")
                            .arg(QFileInfo(*path).fileName()),
            *path + QStringLiteral(": ") + file.errorString());
    write(file.readAll(), projectFolder, other(placement), locale);
}

// Stored lines count as well as files, and are tested first because that needs no disk access.
// Only the project's current locales are searched.
bool hasFiles(const Project &project, const QString &projectFolder)
{
    if (const auto &lines = project.creativeLineByPlacementLocale(); lines && !lines->isEmpty())
        return true;
    for (const LocaleCode &locale : project.locales()) {
        for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
            if (const auto path = filePath(projectFolder, placement, locale); path && QFileInfo(*path).isFile())
                return true;
        }
    }
    return false;
}

} // namespace CreativeAssetStore
