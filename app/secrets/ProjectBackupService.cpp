/*
 * Carries a project out to a folder, as one JSON document beside a copy of its files, and builds a
 * project from such a folder again. On the way out the model is first reduced to plain values and
 * the disk work uses only those, so the two halves can run on different threads. On the way in the
 * document is decoded, the files are staged, the objects are inserted and saved, and the staged
 * files are committed last. Both directions clean up after a failed step and rethrow the error
 * that caused it.
 */
#include "app/secrets/ProjectBackupService.h"

#include "app/model/SaveFile.h"

#include "app/core/BoundedFile.h"
#include "app/core/DiskTrouble.h"
#include "app/core/ProfileStore.h"
#include "app/model/JsonWriter.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QSaveFile>

namespace ProjectBackupService {

namespace {

QString jsonFileName()
{
    return QStringLiteral("project.json");
}

QString assetsFolderName()
{
    return QStringLiteral("assets");
}

// The fixed text, then the cause a person can act on (a full disk, a folder that refuses).
QString withCause(const QString &text, const QString &path, qint64 neededBytes = 0)
{
    const QString cause = DiskTrouble::explain(path, neededBytes);
    return cause.isEmpty() ? text : text + QLatin1Char(' ') + cause;
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The order matters: a failed open or a short write skips the commit, so the bytes stay in
    // QSaveFile's temporary file and an earlier file at `path` keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitWhole(file))
        throw FolderCopy::CopyError(withCause(QStringLiteral("The backup could not be written."), path, bytes.size()),
            path + QStringLiteral(": ") + file.errorString());
}

// Takes the restored objects out of the context again; their insertion and removal share the
// caller's undo step, so nothing of the attempt is left to undo.
void takeOut(ModelContext &context, const std::shared_ptr<Project> &project,
    const QList<std::shared_ptr<Release>> &releases) noexcept
{
    // Called while another error is being handled. An exception leaving this noexcept function
    // would end the program, so it is dropped and the caller can still rethrow the first error.
    try {
        for (const auto &release : releases)
            context.remove(release.get());
        context.remove(project.get());
    } catch (...) { }
}

} // namespace

BackupError::BackupError(Kind kind, QString detail)
    : BrevanoError(
        QStringLiteral("That folder isn't a Brevano backup \u2014 it has no project.json."), std::move(detail))
    , m_kind(kind)
{ }

QString backup(const Project &project, const QString &destination)
{
    const QString name = project.name().isEmpty() ? QStringLiteral("project") : project.name();
    const QString suffix = QStringLiteral("-backup-") + timestamp();
    // The suffix is kept whole and the name gives way. It has 25 characters (8 for "-backup-", 17
    // for the time), which leaves 255 - 25 = 230 for the name.
    const QString folder = QDir(destination).filePath(fileSafeName(name, maxFolderNameBytes - suffix.size()) + suffix);
    write(project, folder);
    return folder;
}

void write(const Project &project, const QString &folder)
{
    writeSnapshot(snapshot(project), folder);
}

Snapshot snapshot(const Project &project)
{
    // The document is fully encoded here, so later edits to the project do not reach it. The
    // folder is only a path: its files are read when `writeSnapshot` runs.
    return Snapshot {encode(ProjectBackup::capture(project)), ProfileStore::projectFolder(project)};
}

void writeSnapshot(const Snapshot &snapshot, const QString &folder)
{
    // Must be asked before `mkpath`, after which the folder exists either way and the cleanup
    // below could not tell a new folder from the user's own.
    const bool existed = FolderCopy::exists(folder);
    if (!QDir().mkpath(folder))
        throw FolderCopy::CopyError(withCause(QStringLiteral("The backup folder could not be created."), folder),
            folder + QStringLiteral(": the folder could not be created"));
    try {
        const QString assets = QDir(folder).filePath(assetsFolderName());
        // Removed even when there is nothing to copy, so files since deleted from the project, or
        // a whole earlier copy, do not linger beside the new document.
        FolderCopy::removeTree(assets);
        if (FolderCopy::exists(snapshot.projectFolder))
            FolderCopy::copyTree(snapshot.projectFolder, assets);
        // Written last, so a folder created by this call gets its project.json only after the
        // assets are completely copied.
        writeAtomically(QDir(folder).filePath(jsonFileName()), snapshot.document);
    } catch (...) {
        // A failed backup leaves no half-made folder behind; a folder that was there stays.
        if (!existed)
            FolderCopy::removeTree(folder);
        throw;
    }
}

ProjectBackup read(const QString &folder)
{
    const QString jsonPath = QDir(folder).filePath(jsonFileName());
    // Checked apart from reading, so that a folder without the document is reported as "not a
    // backup" and an unreadable document as a read failure.
    if (!FolderCopy::exists(jsonPath))
        throw BackupError(BackupError::Kind::notABackup, jsonPath);
    return decode(readDocument(jsonPath));
}

QByteArray readDocument(const QString &path)
{
    try {
        return BoundedFile::read(path, maxDocumentBytes);
    } catch (const BoundedFile::ReadError &error) {
        throw FolderCopy::CopyError(QStringLiteral("The backup could not be read."), error.detail());
    }
}

std::shared_ptr<Project> restore(const QString &folder, ModelContext &context, bool keepStoredID)
{
    return restore(read(folder), folder, context, keepStoredID);
}

std::shared_ptr<Project> restore(
    const ProjectBackup &backup, const QString &folder, ModelContext &context, bool keepStoredID)
{

    // An identifier that cannot be checked counts as taken: a second project under a live id
    // would be refused by the store anyway.
    bool taken = true;
    // When the lookup throws, `taken` keeps its initial true and the project gets a fresh id.
    try {
        taken = context.find<Project>(backup.id) != nullptr;
    } catch (...) { }
    auto project = backup.makeProject(keepStoredID && !taken);

    // The files are staged first, so a failure here changes nothing in the store or the library.
    // An `assets` that is itself a link is not copied: it could lead anywhere.
    const QString assets = QDir(folder).filePath(assetsFolderName());
    const QFileInfo assetsInfo(assets);
    const bool hasAssets = FolderCopy::exists(assets) && !assetsInfo.isSymLink();
    // Taken from the new project, whose id may differ from the stored one.
    const QString destination = ProfileStore::projectFolder(*project);
    QString staged;
    if (hasAssets)
        staged = FolderCopy::stage(assets, destination);

    QList<std::shared_ptr<Release>> releases;
    // Lives until the function returns, so both failure paths below remove their objects within
    // the same undo step as the insertion.
    ModelContext::UndoGroup group(&context, QStringLiteral("Restore Project"));
    try {
        context.insert(project);
        for (const ReleaseBackup &stored : backup.releases) {
            auto release = stored.makeRelease();
            context.insert(release);
            release->setProject(project);
            releases.append(release);
        }
        // Saved before the files are committed: if the store refuses, only the staged copy has to
        // be discarded and the destination was never touched.
        context.save();
    } catch (...) {
        takeOut(context, project, releases);
        if (hasAssets)
            FolderCopy::discard(staged);
        throw;
    }

    if (hasAssets) {
        try {
            FolderCopy::commit(staged, destination);
        } catch (...) {
            FolderCopy::discard(staged);
            // At this point the project is already saved, so removing it from the context is not
            // enough; the second save carries the removal to the store.
            takeOut(context, project, releases);
            // A failure of this save is swallowed so that the caller receives the commit error,
            // which came first.
            try {
                context.save();
            } catch (...) { }
            throw;
        }
    }
    return project;
}

// Works on code points, so a character outside the basic plane counts as one. With " My App! 2"
// the loop yields "-My-App-2", and trimming gives "My-App-2".
QString fileSafeName(const QString &text, qsizetype maxLength)
{
    QString result;
    bool lastWasDash = false;
    const auto ucs4 = text.toUcs4();
    for (const char32_t scalar : ucs4) {
        const bool allowed = (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z')
            || (scalar >= U'0' && scalar <= U'9') || scalar == U'_';
        if (allowed) {
            result.append(QChar(static_cast<char16_t>(scalar)));
            lastWasDash = false;
        } else if (!lastWasDash) {
            result.append(QLatin1Char('-'));
            lastWasDash = true;
        }
    }
    while (result.startsWith(QLatin1Char('-')))
        result.remove(0, 1);
    if (result.size() > maxLength)
        result.truncate(maxLength);
    // Trimmed after the cut, because the cut can expose a dash: "My-App-2" limited to 3 is "My-",
    // which ends as "My".
    while (result.endsWith(QLatin1Char('-')))
        result.chop(1);
    return result.isEmpty() ? QStringLiteral("project") : result;
}

QString timestamp(const QDateTime &localTime)
{
    // The C locale keeps the digits ASCII whatever the user's language. A time passed in UTC is
    // converted to local time first.
    return QLocale::c().toString(localTime.toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QByteArray encode(const ProjectBackup &backup)
{
    return encodeDocument(backup.encode());
}

QByteArray encodeDocument(const QJsonObject &object)
{
    JsonWriter::Options options;
    options.pretty = true;
    return JsonWriter::write(object, options);
}

ProjectBackup decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
    // Valid JSON need not be an object: "[1]" parses without error and is refused here.
    if (!document.isObject())
        throw JsonDecodeError(QStringLiteral("expected a JSON object"));
    return ProjectBackup::decode(document.object());
}

} // namespace ProjectBackupService
