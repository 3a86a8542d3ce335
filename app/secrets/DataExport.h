#pragma once

#include "app/core/BrevanoError.h"
#include "app/secrets/KeyBundle.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ModelContext;
class Project;
struct ProjectBackup;

// Writes every project of the active profile, with all its files, into a new folder the user
// picked (plus, as a separate later step, the store keys sealed with a password), and brings such
// folders back into the active profile. Stateless. Model objects are read and changed only on the
// main thread; copies, sealing and writes run on the thread pool and receive plain values only.
//
// Export folder layout:
//   "Brevano Export yyyy-MM-dd HHmmss"/
//     export.json                  informational index, never read back
//     <file-safe name>/project.json
//     <file-safe name>/assets/     copy of the project's library folder, absent when it has none
//     credentials.encrypted.json   after addKeys
namespace DataExport {

QString exportFolderPrefix(); // "Brevano Export "
QString indexFileName(); // "export.json"
QString manifestFileName(); // "project.json"
QString assetsFolderName(); // "assets"

struct Progress
{
    int done = 0;
    int total = 0;
    // The project being written; absent at the start and at the end.
    std::optional<QString> current;

    friend bool operator==(const Progress &, const Progress &) = default;
};
using ProgressCallback = std::function<void(const Progress &)>;

struct ExportResult
{
    QString folder;
    int projectCount = 0;
};

class ExportError : public BrevanoError
{
public:
    enum class Kind { nothingToExport };
    explicit ExportError(Kind kind);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// A folder or file of an export (or of an imported project's staging) could not be written.
class FileError : public BrevanoError
{
public:
    FileError(QString path, QString reason);
};

// The index file "export.json".
struct Index
{
    struct Entry
    {
        QString folder;
        QUuid id;
        QString name;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    QDateTime exportedAt;
    qint64 formatVersion = 1;
    QList<Entry> projects;
};
// Dates ISO 8601 in UTC with whole seconds, ids upper case.
QJsonObject toJson(const Index &index);

// The folder name of each project: its file-safe name, unique among the given names without
// regard to case; a taken name gets "-" and the first six characters of the lower-case id, and
// if even that is taken, a further "-2", "-3", ...
QString uniqueFolderName(const QString &safeName, const QUuid &id, QSet<QString> &usedLowerCase);

// Writes the projects (main-thread objects of the active profile) and the index into a new folder
// inside `parentFolder`. Throws ExportError when there are no projects and no keys (nothing is
// written then), FileError or FolderCopy::CopyError when a folder or file cannot be written (what
// was written stays; no index). `progress` is called on the main thread. `now` names the folder
// (local time) and dates the index.
QCoro::Task<ExportResult> exportProjects(QList<std::shared_ptr<Project>> projects, bool hasKeys, QString parentFolder,
    ProgressCallback progress, std::function<QDateTime()> now = nullptr);

// Seals the profile's store keys with the password into "credentials.encrypted.json" in the
// export folder (replacing an earlier one). False, and nothing written, when there are no keys.
// Throws KeyBundle::KeyError, Crypto::Error or FileError, and SecretStoreError (nothing written)
// when the keyring cannot tell a kept key: a keys file without it would pass for a whole one.
QCoro::Task<bool> addKeys(QString password, ModelContext &context, QString folder);
QCoro::Task<bool> addKeys(QString password, KeyBundle::ProfileAccess &profile, QString folder);

struct ImportOutcome
{
    // Every readable keys file found, in the order found; never opened here.
    QList<QByteArray> keyFiles;
    int imported = 0;
    // Already in the library, restored earlier in this run, or whose id could not be checked.
    int skipped = 0;
    // project.json missing, unreadable or undecodable, or the restore failed.
    int unreadable = 0;
};

class ImportError : public BrevanoError
{
public:
    enum class Kind { nothingFound, libraryUnreadable };
    explicit ImportError(Kind kind, QString detail = {});
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Restores every project found in `folder` (an export, a folder of exports, one project folder
// or a backup folder) into the context's profile, never replacing a project already there, and
// returns the keys files met on the way. Throws ImportError before anything changes when nothing
// is found or the library's projects cannot be read.
QCoro::Task<ImportOutcome> importFolder(QString folder, ModelContext &context);

// Folders holding "project.json": the folder itself, else its non-hidden subfolders and theirs.
QStringList findProjectFolders(const QString &folder, int depth = 0);
// "credentials.encrypted.json" files in the folder, its non-hidden subfolders and theirs.
QStringList findKeyFiles(const QString &folder, int depth = 0);

// Restores one project under its stored id with its releases and its "assets" (symbolic links
// left out). The files are staged beside the library folder first and put in place only after
// the project is saved; a failed save or a failed move takes the project out again, so nothing
// is half-restored. The caller has checked that the id is free.
QCoro::Task<std::shared_ptr<Project>> restoreProject(ProjectBackup backup, QString folder, ModelContext &context);

} // namespace DataExport
