/*
 * Brings pictures and videos from outside into a project's own folders, under names the rest of
 * the program can find: numbered screenshots and previews, one feature graphic per language, one
 * project icon. The two screenshot imports, blocking and coroutine, share the same steps: check
 * the extension, work out the size, make sure the project folder still stands, record the
 * orientation, write the file, then mark the platform and language in the publish manifest. They
 * report failures through onError and return false, while the other functions that write let
 * exceptions reach the caller. Where a new file replaces others, it is written first and the
 * others are removed afterwards, so a failed write leaves them alone.
 */
#include "app/publish/ScreenshotImport.h"

#include "app/core/Background.h"
#include "app/core/PngEncoding.h"
#include "app/core/ProjectFolders.h"
#include "app/core/UserFacing.h"
#include "app/model/MediaFiles.h"
#include "app/model/PathSafety.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/PublishManifest.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/FolderEntries.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/ProjectMediaError.h"
#include "app/publish/ScreenshotConformer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ScreenshotImport {

namespace {

// The extension after the last dot of the file name, case kept; empty when there is none.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Cuts at the same last dot as extensionOf, so the two halves always fit together: "a.b.png" gives
// "a.b" here and "png" there. A name without a dot comes back whole.
QString baseNameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// An outside file's extension, or `fallback` when it has none; refused unless the allow-list
// has it (compared lower-cased).
QString allowedExtension(const QString &path, const QStringList &allowed, const QString &fallback, bool lowerCase)
{
    QString extension = extensionOf(path);
    if (extension.isEmpty())
        extension = fallback;
    // Only the comparison is lower-cased here; the returned text keeps its case unless lowerCase
    // is set, so "JPG" passes the list and can still come back as "JPG".
    if (!allowed.contains(extension.toLower()))
        throw ProjectMediaError(
            QStringLiteral("“%1” is not a kind of file this place takes.").arg(QFileInfo(path).fileName()), path);
    return lowerCase ? extension.toLower() : extension;
}

QString goneFolderMessage()
{
    return QStringLiteral("This project's folder is gone, so nothing was added to it. Put the folder back first.");
}

// An empty optional stands for a language that could not be turned into a folder name, which lets
// callers pass the result of a path lookup straight in. A folder that already exists counts as
// success, so repeated imports pass through. `what` completes the message the user sees.
QString makeFolder(const std::optional<QString> &folder, const QString &what)
{
    if (!folder)
        throw ProjectMediaError(QStringLiteral("This language code can't be used as a folder name."), what);
    if (!QDir().mkpath(*folder))
        throw ProjectMediaError(QStringLiteral("Couldn't create the folder for the %1.").arg(what), *folder);
    return *folder;
}

std::optional<QString> featureFolder(const QString &projectFolder, const LocaleCode &locale)
{
    // The language goes into the path only in the form pathComponent gives; when it gives none
    // there is no folder, and makeFolder turns that into an error while the lookup and the removal
    // treat it as nothing to do.
    const auto language = locale.pathComponent();
    if (!language)
        return std::nullopt;
    return QDir(projectFolder).filePath(QStringLiteral("feature-graphic/") + *language);
}

// A download's base name with everything but letters, marks, digits, "-" and "_" made "-", at
// most 40 characters.
QString cleanedDownloadName(const QString &base)
{
    QString cleaned;
    int count = 0;
    // Walks whole code points rather than UTF-16 units, so the limit never splits a surrogate
    // pair. Each code point yields exactly one, kept or replaced, and runs of "-" are not merged:
    // "My shot (1)" becomes "My-shot--1-".
    for (const char32_t c : base.toUcs4()) {
        if (count == 40)
            break;
        const bool keep = QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'_';
        if (keep)
            cleaned.append(QString::fromUcs4(&c, 1));
        else
            cleaned.append(QLatin1Char('-'));
        ++count;
    }
    return cleaned;
}

} // namespace

QString unsupportedScreenshotMessage()
{
    return QStringLiteral("Only PNG, JPEG and HEIC are accepted for screenshots.");
}

namespace {

// What an import writes: the picture conformed to the slot's size in the orientation taken.
struct ScreenshotTarget
{
    // The orientation is what the project should record; width and height below are already turned
    // to match it, so they go to the conformer as they are.
    Orientation orientation;
    int width;
    int height;
};

// The picture decides the orientation, not the slot: for a 1290 x 2796 slot, a 2796 x 1290 picture
// is landscape and the target becomes 2796 x 1290. A square picture counts as portrait. When the
// size can't be read, the slot's own orientation stands and the import goes on to fail or succeed
// in storeConformed.
ScreenshotTarget screenshotTarget(const QString &picture, const DeviceSlot &slot)
{
    Orientation orientation = slot.orientation;
    // Watch and Vision slots keep the orientation they come with, whatever the picture's shape;
    // adoptOrientation leaves out the same two platforms, and the two lists must agree.
    if (slot.platform != TargetPlatform::watchos && slot.platform != TargetPlatform::visionos) {
        if (const auto size = ImageFiles::imagePixelSize(picture))
            orientation = size->width() > size->height() ? Orientation::landscape : Orientation::portrait;
    }
    const int w = slot.baseSize.width;
    const int h = slot.baseSize.height;
    // The base size may be given either way round, so the sides are swapped only when its own
    // shape (landscape when h < w) differs from the wanted one. A base that is already landscape
    // is not turned for a landscape picture.
    const bool turn = (orientation == Orientation::landscape) != (h < w);
    return {orientation, turn ? h : w, turn ? w : h};
}

// Orientation is kept per platform, not per slot, so one import sets it for the whole platform.
// The project is left untouched when the value is already right.
void adoptOrientation(Project &project, const DeviceSlot &slot, Orientation orientation)
{
    if (slot.platform == TargetPlatform::watchos || slot.platform == TargetPlatform::visionos)
        return;
    if (orientation != ProjectPlatforms::orientation(project, slot.platform))
        ProjectPlatforms::setOrientation(project, orientation, slot.platform);
}

// The blocking part: folder, conformed PNG, the screen's pictures in other formats removed once
// the new one is in place. Plain values only, so it may run on a worker thread.
//
// `projectFolder` is set when the project's folder was there as the import began: one that goes
// meanwhile is not made again below it.
void storeConformed(const QString &picture, const std::optional<QString> &sourceFolder, int screen, int width, int height,
    const std::optional<QString> &projectFolder)
{
    // Checked again here because time may pass between standingFolder and this call when it runs
    // on a worker. It has to come before makeFolder, whose mkpath creates missing parents and
    // would bring the project folder back.
    if (projectFolder && !QFileInfo(*projectFolder).isDir())
        throw ProjectMediaError(goneFolderMessage(), *projectFolder);
    const QString folder = makeFolder(sourceFolder, QStringLiteral("screenshot"));
    const QString prefix = MediaFiles::screenPrefix(screen) + QStringLiteral("screen.");
    // A throw here skips the removals below, so the screen's earlier picture stays in whichever
    // format it had.
    ScreenshotConformer::conform(picture, width, height, QDir(folder).filePath(prefix + QStringLiteral("png")));
    for (const QString &extension : MediaFiles::screenshotExtensions()) {
        if (extension != QLatin1String("png"))
            QFile::remove(QDir(folder).filePath(prefix + extension));
    }
    MediaFiles::sourceFoldersChanged();
}

// Where the project's folder must stay for the import to write: its path while it is there; none
// for a project with nothing on disk yet (its folder is made with the first file). Throws when it
// is gone.
std::optional<QString> standingFolder(const Project &project, const QString &projectFolder)
{
    // A folder that is there but unreadable is treated like a missing one. The empty result for
    // notMadeYet is what tells storeConformed to skip its own check, since the folder is about to
    // be created.
    switch (ProjectFolders().state(project, projectFolder)) {
    case ProjectFolders::State::present:
        return projectFolder;
    case ProjectFolders::State::notMadeYet:
        return std::nullopt;
    case ProjectFolders::State::missing:
    case ProjectFolders::State::unreadable:
        break;
    }
    throw ProjectMediaError(goneFolderMessage(), projectFolder);
}

// Goes by the file name alone and does not open the picture; content that can't be decoded is
// caught later, when the conformer throws.
bool acceptedScreenshot(const QString &picture, const std::function<void(const QString &)> &onError)
{
    if (MediaFiles::screenshotExtensions().contains(MediaFiles::lowerExtension(QFileInfo(picture).fileName())))
        return true;
    onError(unsupportedScreenshotMessage());
    return false;
}

} // namespace

bool importScreenshots(const QString &picture, Project &project, const QString &projectFolder, const DeviceSlot &slot,
    const LocaleCode &locale, int screen, const std::function<void(const QString &)> &onError)
{
    if (!acceptedScreenshot(picture, onError))
        return false;
    const ScreenshotTarget target = screenshotTarget(picture, slot);
    try {
        // Comes before adoptOrientation so that a project whose folder is gone is refused with its
        // orientation unchanged.
        const std::optional<QString> standing = standingFolder(project, projectFolder);
        adoptOrientation(project, slot, target.orientation);
        storeConformed(picture, MediaFiles::sourceFolder(projectFolder, slot.baseSize.id, locale), screen,
            target.width, target.height, standing);
    } catch (const std::exception &error) {
        onError(UserFacing::report(error, UserFacing::Activity::file));
        return false;
    }
    // Reached only once the picture is on disk, as every failure has returned by now; the manifest
    // is therefore not marked for an import that wrote nothing.
    PublishManifest::mark(projectFolder, slot.platform, locale);
    return true;
}

// Parameters are taken by value because a coroutine outlives the call that started it: references
// could dangle after the first suspension. The shared pointer keeps the project alive for the same
// reason.
QCoro::Task<bool> importScreenshotsInBackground(QString picture, std::shared_ptr<Project> project,
    QString projectFolder, DeviceSlot slot, LocaleCode locale, int screen, std::function<void(const QString &)> onError)
{
    if (!acceptedScreenshot(picture, onError))
        co_return false;
    const ScreenshotTarget target = screenshotTarget(picture, slot);
    std::optional<QString> standing;
    try {
        standing = standingFolder(*project, projectFolder);
    } catch (const std::exception &error) {
        onError(UserFacing::report(error, UserFacing::Activity::file));
        co_return false;
    }
    // The project is changed before the await, outside the worker, which is never handed the
    // project itself.
    adoptOrientation(*project, slot, target.orientation);
    const auto folder = MediaFiles::sourceFolder(projectFolder, slot.baseSize.id, locale);
    std::optional<QString> failure;
    try {
        // Captures copies of plain values only, so nothing the caller may change meanwhile is
        // shared with the worker. An exception thrown inside comes out of the co_await and is
        // turned into a message below.
        co_await runInBackground([picture, folder, screen, target, standing] {
            storeConformed(picture, folder, screen, target.width, target.height, standing);
        });
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::file);
    }
    if (failure) {
        onError(*failure);
        co_return false;
    }
    PublishManifest::mark(projectFolder, slot.platform, locale);
    co_return true;
}

QStringList saveDownloadedScreenshots(
    const QStringList &downloads, const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    const QString folder
        = makeFolder(MediaFiles::sourceFolder(projectFolder, deviceFolder, locale), QStringLiteral("screenshots"));
    // New files are numbered after the highest one present, so nothing is overwritten and the
    // order of `downloads` is kept: with 3 as the highest, two downloads become 4 and 5. The
    // number is read once, before the loop, and the index does the counting.
    const int highest = MediaFiles::highestScreenNumber(folder);
    QStringList saved;
    for (qsizetype i = 0; i < downloads.size(); ++i) {
        const QString &download = downloads.at(i);
        const QString extension
            = allowedExtension(download, MediaFiles::screenshotExtensions(), QStringLiteral("png"), false);
        const QString name = MediaFiles::screenPrefix(highest + int(i) + 1) + cleanedDownloadName(baseNameOf(download))
            + QLatin1Char('.') + extension;
        // The finished name is checked as a single path component before it is joined to the
        // folder, since part of it comes from the download's own name.
        const auto safe = PathSafety::component(name);
        if (!safe)
            throw ProjectMediaError(QStringLiteral("Couldn't name the downloaded screenshot."), name);
        const QString target = QDir(folder).filePath(*safe);
        AtomicFile::copy(download, target);
        // Called after each copy rather than once at the end, so files already saved are announced
        // even if a later one throws.
        MediaFiles::sourceFoldersChanged();
        saved.append(target);
    }
    return saved;
}

QStringList importPreviews(
    const QStringList &videos, const QString &projectFolder, const QString &deviceFolder, const LocaleCode &locale)
{
    const QString folder
        = makeFolder(MediaFiles::videoFolder(projectFolder, deviceFolder, locale), QStringLiteral("previews"));
    int highest = 0;
    // Files without a preview number count as 0 and do not raise the maximum; an empty folder
    // therefore starts at 1.
    for (const QString &file : MediaFiles::list(folder, MediaFiles::previewExtensions()))
        highest = std::max(highest, MediaFiles::previewNumber(QFileInfo(file).fileName()).value_or(0));
    QStringList saved;
    for (qsizetype i = 0; i < videos.size(); ++i) {
        const QString extension
            = allowedExtension(videos.at(i), MediaFiles::previewExtensions(), QStringLiteral("mov"), false);
        // The number is padded to two digits, so after a highest of 2 the first video becomes
        // "03-preview.mov"; from 100 on it simply grows wider.
        const QString name
            = QStringLiteral("%1-preview.%2").arg(highest + int(i) + 1, 2, 10, QLatin1Char('0')).arg(extension);
        const QString target = QDir(folder).filePath(name);
        AtomicFile::copy(videos.at(i), target);
        saved.append(target);
    }
    return saved;
}

// The replacement keeps the old base name, and with it any number in front, but takes the new
// file's extension: "03-preview.mov" replaced by "clip.mp4" becomes "03-preview.mp4". The new file
// is moved, not copied, so it is no longer at its old place afterwards.
QString replaceMediaFile(const QString &oldFile, const QString &newFile)
{
    const QString extension = extensionOf(newFile);
    const QString name = baseNameOf(oldFile) + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    const auto safe = PathSafety::component(name);
    if (!safe)
        throw ProjectMediaError(QStringLiteral("Couldn't name the replacement file."), name);
    const QString target = QFileInfo(oldFile).dir().filePath(*safe);
    // The new file takes its place first; the old one goes only once that worked.
    AtomicFile::move(newFile, target);
    // With an unchanged extension both paths are the same and the file there is already the new
    // one, so it must not be removed. An old file that has gone by itself is no error.
    if (QFileInfo(oldFile).absoluteFilePath() != QFileInfo(target).absoluteFilePath() && QFileInfo::exists(oldFile)
        && !QFile::remove(oldFile))
        throw ProjectMediaError(QStringLiteral("Couldn't remove “%1”.").arg(QFileInfo(oldFile).fileName()), oldFile);
    return target;
}

// A file that does not exist is an error here too, because remove() reports failure for it. The
// system's reason goes into the detail, not into the message.
void removeMediaFile(const QString &file)
{
    QFile entry(file);
    if (!entry.remove())
        throw ProjectMediaError(QStringLiteral("Couldn't remove “%1”.").arg(QFileInfo(file).fileName()),
            file + QStringLiteral(": ") + entry.errorString());
}

std::optional<QString> featureGraphicURL(const QString &projectFolder, const LocaleCode &locale)
{
    const auto folder = featureFolder(projectFolder, locale);
    if (!folder)
        return std::nullopt;
    return FolderEntries::firstPicture(*folder);
}

void removeFeatureGraphic(const QString &projectFolder, const LocaleCode &locale)
{
    // The predicate accepts every entry, so the language's folder is cleared of whatever pictures
    // it holds, not just one named "feature".
    if (const auto folder = featureFolder(projectFolder, locale))
        FolderEntries::removeEntries(*folder, [](const QString &) { return true; });
}

void importFeatureGraphic(const QString &picture, const QString &projectFolder, const LocaleCode &locale)
{
    const QString folder = makeFolder(featureFolder(projectFolder, locale), QStringLiteral("feature graphic"));
    // Lower-cased so that "Photo.JPG" and "photo.jpg" both end up as "feature.jpg" and replace one
    // another.
    const QString extension = allowedExtension(picture, MediaFiles::pictureExtensions(), QStringLiteral("png"), true);
    const QString name = QStringLiteral("feature.") + extension;
    AtomicFile::copy(picture, QDir(folder).filePath(name));
    // Runs after the copy and spares only the new name, which leaves a single graphic for
    // featureGraphicURL to find.
    FolderEntries::removeEntries(folder, [&name](const QString &entry) { return entry != name; });
}

// Gives a path only when the project records an icon and the file is really there, so callers need
// not check for a stale record themselves.
std::optional<QString> projectIconURL(const Project &project, const QString &projectFolder)
{
    const auto &relative = project.iconRelativePath();
    if (!relative || relative->isEmpty())
        return std::nullopt;
    const auto path = project.iconFilePath(projectFolder);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

void removeProjectIcon(Project &project, const QString &projectFolder, const QDateTime &now)
{
    if (const auto icon = projectIconURL(project, projectFolder))
        QFile::remove(*icon);
    // The record is cleared even when no icon file was found, which also tidies up a path whose
    // file has gone.
    project.setIconRelativePath(std::nullopt);
    project.setUpdatedAt(now);
}

void setProjectIcon(const QString &picture, Project &project, const QString &projectFolder, const QDateTime &now)
{
    // The picture is read, squared and encoded in memory before anything on disk is touched, so
    // one that can't be used leaves the current icon and its record as they were.
    const QImage image = ImageFiles::read(picture);
    const auto square = ImageFiles::squareImage(image, 1024);
    const auto png = square ? pngData(*square, true) : std::nullopt;
    if (!png)
        throw PlayIconStore::ImportError();
    // Unlike the screenshot imports, this creates the project folder whenever it is not there.
    if (!QDir().mkpath(projectFolder))
        throw ProjectMediaError(QStringLiteral("Couldn't create the project folder."), projectFolder);
    const QString name = QStringLiteral("icon.png");
    AtomicFile::write(*png, QDir(projectFolder).filePath(name));
    // Icons of other formats go only once the new one is in place.
    FolderEntries::removeEntries(projectFolder,
        [&name](const QString &entry) { return entry != name && entry.startsWith(QLatin1String("icon.")); });
    // Set last, after the steps that can throw, so the project does not point to an icon that was
    // never written.
    project.setIconRelativePath(name);
    project.setUpdatedAt(now);
}

} // namespace ScreenshotImport
