/*
 * Copies projects and their files out to a dated folder and restores such folders into a profile.
 * Export first turns the model objects into plain snapshots, then awaits one background job at a
 * time: the folder, each project, and last the index. Sealing the store keys is a separate call
 * that writes into the folder the export returned. Import looks for manifests and key files, drops
 * ids that are already taken and passes the rest one by one to the restore, which stages the
 * files, saves the model and only then moves the files into place. One project that fails to
 * import is counted and does not stop the others.
 */
#include "app/secrets/DataExport.h"

#include "app/model/SaveFile.h"

#include "app/core/Background.h"
#include "app/core/BoundedFile.h"
#include "app/core/ProfileStore.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/KeyBundle.h"
#include "app/secrets/KeyBundleProfile.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/ProjectBackup.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcDataExport, "brevano.secrets.dataexport")

namespace DataExport {

namespace {

// What the background work needs of one project; no model object crosses threads.
struct Snapshot
{
    QUuid id;
    QString name;
    // Encoded before the first background job starts, so what is written is the project as it was
    // when the export began.
    QByteArray manifest;
    // May name a folder that does not exist; the background job checks before it copies.
    QString libraryFolder;
};

// QUuid prints lower-case digits, so 1a2b3c4d-... becomes 1A2B3C4D-... here. Folder names use the
// lower-case form instead.
QString upperID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void makeFolder(const QString &path)
{
    // mkpath also creates missing parents and succeeds when the folder is already there, so an
    // existing folder is no error.
    if (!QDir().mkpath(path))
        throw FileError(path, QStringLiteral("the folder could not be created"));
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A throw before
    // that drops the temporary file and leaves an earlier file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(path, file.errorString());
    // A short write counts as a failure too, not only the -1 of an outright error.
    if (file.write(bytes) != bytes.size())
        throw FileError(path, file.errorString());
    if (!commitWhole(file))
        throw FileError(path, file.errorString());
}

// A real folder, not a link to one: a linked folder could lead anywhere on the disk.
bool isPlainFolder(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links and is true for a link to a folder, so the link test is needed as well.
    return !info.isSymLink() && info.isDir();
}

// Non-hidden entries in name order; an unlistable folder gives none.
QFileInfoList listing(const QString &folder, QDir::Filters filters)
{
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return {};
    return dir.entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes a restored project and its releases out again, so a failed restore leaves no trace.
void takeBack(ModelContext &context, const std::shared_ptr<Project> &project)
{
    // Called on both failure paths of restoreProject. An error from the save is logged and goes no
    // further, so the caller can still rethrow the failure that started the undo.
    context.remove(project.get());
    try {
        context.save();
    } catch (const std::exception &error) {
        // The objects are gone from memory; nothing of them was stored.
        qCWarning(lcDataExport) << "saving after taking back a restored project failed:" << error.what();
    }
}

} // namespace

QString exportFolderPrefix()
{
    return QStringLiteral("Brevano Export ");
}

QString indexFileName()
{
    return QStringLiteral("export.json");
}

QString manifestFileName()
{
    return QStringLiteral("project.json");
}

QString assetsFolderName()
{
    return QStringLiteral("assets");
}

ExportError::ExportError(Kind kind)
    : BrevanoError(QStringLiteral("There are no projects to export yet."))
    , m_kind(kind)
{ }

// The first text shows just the last part of the path; the second keeps the full path and the
// reason.
FileError::FileError(QString path, QString reason)
    : BrevanoError(QStringLiteral("The file “%1” could not be written.").arg(QFileInfo(path).fileName()),
        QStringLiteral("%1: %2").arg(path, reason))
{ }

namespace {

QString importErrorText(ImportError::Kind kind)
{
    switch (kind) {
    case ImportError::Kind::nothingFound:
        return QStringLiteral("That folder has no Brevano projects or store keys in it.");
    case ImportError::Kind::libraryUnreadable:
        return QStringLiteral("The projects of this profile could not be read, so nothing was imported. Try again "
                              "after restarting Brevano.");
    }
    return {};
}

} // namespace

ImportError::ImportError(Kind kind, QString detail)
    : BrevanoError(importErrorText(kind), std::move(detail))
    , m_kind(kind)
{ }

QJsonObject toJson(const Index &index)
{
    QJsonArray projects;
    for (const Index::Entry &entry : index.projects) {
        projects.append(QJsonObject {
            {QStringLiteral("folder"), entry.folder},
            {QStringLiteral("id"), upperID(entry.id)},
            {QStringLiteral("name"), entry.name},
        });
    }
    // Rebuilding the time from hour, minute and second drops the milliseconds. For example,
    // 14:05:09.730 at UTC+2 becomes 12:05:09 and is written with a trailing Z.
    QDateTime exportedAt = index.exportedAt.toUTC();
    exportedAt.setTime(QTime(exportedAt.time().hour(), exportedAt.time().minute(), exportedAt.time().second()));
    return QJsonObject {
        {QStringLiteral("exportedAt"), exportedAt.toString(Qt::ISODate)},
        {QStringLiteral("formatVersion"), index.formatVersion},
        {QStringLiteral("projects"), projects},
    };
}

// Room for the suffix that keeps a name unique ("-" + six id characters + "-" + a counter).
constexpr qsizetype maxBaseNameLength = ProjectBackupService::maxFolderNameBytes - 24;

// The set holds lower-case names while the returned name keeps its case, so two folders cannot
// collide on a file system that ignores case. Given "App", "app" and "APP", where the last two ids
// both begin 1a2b3c, the results are "App", "app-1a2b3c" and "APP-1a2b3c-2". The same set must be
// passed for every project of one export.
QString uniqueFolderName(const QString &safeName, const QUuid &id, QSet<QString> &usedLowerCase)
{
    QString name = safeName;
    if (usedLowerCase.contains(name.toLower())) {
        const QString prefixed = safeName + QLatin1Char('-') + id.toString(QUuid::WithoutBraces).left(6).toLower();
        name = prefixed;
        // Even the id prefix can be taken (a project literally named "my-app-1a2b3c", or ids
        // sharing their first characters): count on until the name is free.
        for (int counter = 2; usedLowerCase.contains(name.toLower()); ++counter)
            name = prefixed + QLatin1Char('-') + QString::number(counter);
    }
    usedLowerCase.insert(name.toLower());
    return name;
}

QCoro::Task<ExportResult> exportProjects(QList<std::shared_ptr<Project>> projects, bool hasKeys, QString parentFolder,
    ProgressCallback progress, std::function<QDateTime()> now)
{
    if (!now)
        now = [] { return QDateTime::currentDateTime(); };
    const auto report = [&progress](const Progress &value) {
        if (progress)
            progress(value);
    };
    // With keys but no projects the export goes on: it creates the folder and an index with an
    // empty list, which gives addKeys a place to write.
    if (projects.isEmpty() && !hasKeys)
        throw ExportError(ExportError::Kind::nothingToExport);

    // The model is read here, on the main thread, and nowhere else.
    QList<Snapshot> snapshots;
    for (const auto &project : projects) {
        Snapshot snapshot;
        snapshot.id = project->id();
        snapshot.name = project->name();
        snapshot.manifest = ProjectBackupService::encode(ProjectBackup::capture(*project));
        snapshot.libraryFolder = ProfileStore::projectFolder(*project);
        snapshots.append(std::move(snapshot));
    }
    // Drops this coroutine's references to the model objects before its first suspension; from
    // here on only the snapshots are used.
    projects.clear();

    const int total = int(snapshots.size());
    const QString dateText = now().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QString exportFolder = QDir(parentFolder).filePath(exportFolderPrefix() + dateText);
    const Progress starting {0, total, std::nullopt};
    report(starting);

    auto createFolder = [exportFolder] { makeFolder(exportFolder); };
    co_await runInBackground(std::move(createFolder));

    Index index;
    QSet<QString> usedNames;
    for (int i = 0; i < total; ++i) {
        const Snapshot snapshot = snapshots.at(i);
        const Progress step {i, total, snapshot.name};
        report(step);
        // The length limit holds back 24: the dash, six id characters and second dash take 8,
        // which leaves 16 for the counter's digits.
        const QString folderName = uniqueFolderName(
            ProjectBackupService::fileSafeName(snapshot.name, maxBaseNameLength), snapshot.id, usedNames);
        const QString projectFolder = QDir(exportFolder).filePath(folderName);
        // Captures copies, because the job runs on another thread. The manifest is written after
        // the assets, so a copy that fails midway leaves a folder without project.json, which the
        // import search does not take for a project.
        auto writeProject = [snapshot, projectFolder] {
            makeFolder(projectFolder);
            if (isPlainFolder(snapshot.libraryFolder))
                FolderCopy::copyTree(snapshot.libraryFolder, QDir(projectFolder).filePath(assetsFolderName()));
            writeAtomically(QDir(projectFolder).filePath(manifestFileName()), snapshot.manifest);
        };
        co_await runInBackground(std::move(writeProject));
        // Reached only once the project is fully written, so the index lists no folder that
        // failed.
        Index::Entry entry {folderName, snapshot.id, snapshot.name};
        index.projects.append(std::move(entry));
    }

    // The clock is read a second time: the folder name carries the start of the export, the index
    // the moment its projects were done.
    index.exportedAt = now();
    const QByteArray indexBytes = ProjectBackupService::encodeDocument(toJson(index));
    const QString indexPath = QDir(exportFolder).filePath(indexFileName());
    auto writeIndex = [indexPath, indexBytes] { writeAtomically(indexPath, indexBytes); };
    co_await runInBackground(std::move(writeIndex));

    const Progress finished {total, total, std::nullopt};
    report(finished);
    const ExportResult result {exportFolder, int(index.projects.size())};
    co_return result;
}

QCoro::Task<bool> addKeys(QString password, ModelContext &context, QString folder)
{
    // The profile lives in this coroutine's frame and is passed on by reference, so the inner call
    // must be awaited here and not returned unawaited.
    KeyBundleProfile profile(context, KeychainStore::subscriptionTokenAccess());
    const bool written
        = co_await addKeys(std::move(password), static_cast<KeyBundle::ProfileAccess &>(profile), std::move(folder));
    co_return written;
}

QCoro::Task<bool> addKeys(QString password, KeyBundle::ProfileAccess &profile, QString folder)
{
    // Gathering happens before the background job, which then receives the payload by value and
    // never touches the profile.
    const KeyBundle::Payload payload = KeyBundle::gather(profile);
    if (payload.isEmpty())
        co_return false;
    const QString path = QDir(folder).filePath(KeyBundle::fileName());
    // Sealing derives the key over many rounds: off the main thread.
    auto sealAndWrite = [payload, password, path] { writeAtomically(path, KeyBundle::seal(payload, password)); };
    co_await runInBackground(std::move(sealAndWrite));
    co_return true;
}

// Starts at depth 0 and still tests folders at depth 2 but lists nothing below them, enough for a
// folder of exports: exports, one export, one project. A folder with a manifest ends the search on
// that branch, so nothing inside a project is taken for another one.
QStringList findProjectFolders(const QString &folder, int depth)
{
    if (FolderCopy::exists(QDir(folder).filePath(manifestFileName())))
        return {folder};
    if (depth > 1)
        return {};
    QStringList found;
    for (const QFileInfo &entry : listing(folder, QDir::Dirs))
        found += findProjectFolders(entry.filePath(), depth + 1);
    return found;
}

// Unlike the project search, a match does not end the walk, so keys beside and below each other
// are all returned, a folder's own before those of its subfolders. Matching is by name alone;
// whether an entry can be read is settled when importFolder reads it.
QStringList findKeyFiles(const QString &folder, int depth)
{
    QStringList found;
    const QFileInfoList entries = listing(folder, QDir::AllEntries | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == KeyBundle::fileName())
            found.append(entry.filePath());
    }
    if (depth > 1)
        return found;
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            found += findKeyFiles(entry.filePath(), depth + 1);
    }
    return found;
}

QCoro::Task<std::shared_ptr<Project>> restoreProject(ProjectBackup backup, QString folder, ModelContext &context)
{
    const QString source = QDir(folder).filePath(assetsFolderName());
    const QString destination = ProfileStore::projectFolder(backup.id);

    // Files first, beside their final place, so a failed save leaves the library as it was.
    std::optional<QString> staged;
    // Without a plain assets folder nothing is staged, and the project is restored with no files.
    if (isPlainFolder(source)) {
        auto stage = [source, destination] { return FolderCopy::stage(source, destination); };
        staged = co_await runInBackground(std::move(stage));
    }

    const std::shared_ptr<Project> project = backup.makeProject(true);
    try {
        context.insert(project);
        for (const ReleaseBackup &record : backup.releases) {
            const std::shared_ptr<Release> release = record.makeRelease();
            context.insert(release);
            release->setProject(project);
        }
        // One save covers the project and all its releases, so they are stored together or the
        // catch below undoes them.
        context.save();
    } catch (...) {
        takeBack(context, project);
        if (staged)
            FolderCopy::discard(*staged);
        throw;
    }

    if (staged) {
        const QString stagedFolder = *staged;
        // Holds the failed move's exception until the handler has ended, so the cleanup runs first
        // and the caller still gets the original error.
        std::exception_ptr failure;
        try {
            auto commit = [stagedFolder, destination] { FolderCopy::commit(stagedFolder, destination); };
            co_await runInBackground(std::move(commit));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            FolderCopy::discard(stagedFolder);
            takeBack(context, project);
            std::rethrow_exception(failure);
        }
    }
    co_return project;
}

QCoro::Task<ImportOutcome> importFolder(QString folder, ModelContext &context)
{
    const QStringList projectFolders = findProjectFolders(folder);
    const QStringList keyFiles = findKeyFiles(folder);
    if (projectFolders.isEmpty() && keyFiles.isEmpty())
        throw ImportError(ImportError::Kind::nothingFound);

    // An unreadable library must not look empty: a project in the folder could then be restored
    // over a live one with the same id.
    QSet<QUuid> libraryIDs;
    try {
        for (const auto &project : context.fetchChecked<Project>())
            libraryIDs.insert(project->id());
    } catch (const std::exception &error) {
        throw ImportError(ImportError::Kind::libraryUnreadable, QString::fromUtf8(error.what()));
    }

    ImportOutcome outcome;
    // Outside files: read off the main thread, only plain files of a size their format can have.
    auto readingKeys = runInBackground([keyFiles]() {
        // A key file that cannot be read is logged and left out of the list; it does not add to
        // the unreadable count, which is for projects.
        QList<QByteArray> read;
        for (const QString &path : keyFiles) {
            try {
                read.append(BoundedFile::read(path, KeyBundle::maxFileBytes));
            } catch (const BoundedFile::ReadError &error) {
                qCInfo(lcDataExport) << "skipping a key file:" << error.detail();
            }
        }
        return read;
    });
    outcome.keyFiles = co_await std::move(readingKeys);

    QSet<QUuid> restoredThisRun;
    for (const QString &projectFolder : projectFolders) {
        const QString manifestPath = QDir(projectFolder).filePath(manifestFileName());
        std::optional<ProjectBackup> backup;
        try {
            auto reading = runInBackground([manifestPath]() {
                return ProjectBackupService::decode(ProjectBackupService::readDocument(manifestPath));
            });
            backup = co_await std::move(reading);
        } catch (const std::exception &error) {
            qCInfo(lcDataExport) << "skipping an unreadable project.json:" << error.what();
            ++outcome.unreadable;
            continue;
        }
        if (libraryIDs.contains(backup->id)) {
            ++outcome.skipped;
            continue;
        }
        // A second look at the live store: an id that cannot be checked counts as taken.
        bool taken = true;
        // Each awaited step lets other main-thread work run, so the ids collected at the start may
        // be out of date by now.
        try {
            taken = context.find<Project>(backup->id) != nullptr;
        } catch (const std::exception &error) {
            qCWarning(lcDataExport) << "checking a project id failed:" << error.what();
        }
        if (taken || restoredThisRun.contains(backup->id)) {
            ++outcome.skipped;
            continue;
        }
        // Recorded before the restore is tried, so a second folder with the same id is skipped
        // even if the first one fails. Two such folders then give one unreadable and one skipped.
        restoredThisRun.insert(backup->id);

        std::shared_ptr<Project> project;
        try {
            project = co_await restoreProject(std::move(*backup), projectFolder, context);
        } catch (const std::exception &error) {
            qCWarning(lcDataExport) << "restoring a project failed:" << error.what();
        }
        // Still null only when the restore threw; by then it has undone its own changes, so the
        // loop can go on to the next folder.
        if (!project) {
            ++outcome.unreadable;
            continue;
        }
        VaultSync::shared().schedule(project);
        ++outcome.imported;
    }
    co_return outcome;
}

} // namespace DataExport
