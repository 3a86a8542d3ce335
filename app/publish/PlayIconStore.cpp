/*
 * Keeps a project's Play icon and the marker of its origin in one folder. An import decodes,
 * squares and encodes the picture in memory, writes the icon, then clears out the other entries,
 * while the marker is written last. Lookups accept any picture in the folder, not just the name an
 * import writes.
 */
#include "app/publish/PlayIconStore.h"

#include "app/core/PngEncoding.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/FolderEntries.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/ProjectMediaError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PlayIconStore {

namespace {

QString folder(const QString &projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral("play-icon"));
}

QString iconPath(const QString &projectFolder)
{
    return QDir(folder(projectFolder)).filePath(QStringLiteral("icon.png"));
}

QString markerPath(const QString &projectFolder)
{
    return QDir(folder(projectFolder)).filePath(QStringLiteral("from-logo"));
}

} // namespace

ImportError::ImportError()
    : BrevanoError(QCoreApplication::translate("PlayIconStore", "That file couldn't be read as an image. Try a PNG or JPEG."),
        QStringLiteral("unreadable"))
{ }

std::optional<QString> iconURL(const QString &projectFolder)
{
    return FolderEntries::firstPicture(folder(projectFolder));
}

bool isFromLogo(const QString &projectFolder)
{
    // A marker left without a picture counts for nothing, so both must exist.
    return iconURL(projectFolder).has_value() && QFileInfo::exists(markerPath(projectFolder));
}

void remove(const QString &projectFolder)
{
    FolderEntries::removeEntries(folder(projectFolder), [](const QString &) { return true; });
}

void importIcon(const QString &picture, const QString &projectFolder)
{
    const QImage image = ImageFiles::read(picture);
    const auto square = ImageFiles::squareImage(image, 512);
    // An unreadable picture comes as a null image, which squareImage answers with nothing, so a
    // failed read, crop or encode all end in the one throw below, before the folder is touched.
    const auto png = square ? pngData(*square, false) : std::nullopt;
    if (!png)
        throw ImportError();
    if (!QDir().mkpath(folder(projectFolder)))
        throw ProjectMediaError(QStringLiteral("Couldn't create the Google Play icon folder."), folder(projectFolder));
    // The new icon first; only then do the old files and the marker go.
    AtomicFile::write(*png, iconPath(projectFolder));
    FolderEntries::removeEntries(
        folder(projectFolder), [](const QString &entry) { return entry != QLatin1String("icon.png"); });
}

void importFromLogo(const QString &picture, const QString &projectFolder)
{
    // The import removes everything but icon.png, so a marker written before it would be lost.
    importIcon(picture, projectFolder);
    QFile marker(markerPath(projectFolder));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();
}

} // namespace PlayIconStore
