#pragma once

#include "app/core/BrevanoError.h"
#include "app/secrets/ProjectBackup.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>

class ModelContext;
class Project;

// Turns a project into a self-contained backup folder ("project.json" beside "assets", a copy
// of the project's folder) and such a folder back into a project of the active profile.
// Synchronous; main thread (it reads and creates persistent objects).
namespace ProjectBackupService {

class BackupError : public BrevanoError
{
public:
    enum class Kind { notABackup };

    explicit BackupError(Kind kind, QString detail = {});
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Writes the backup into a new folder "<file-safe name>-backup-<timestamp>" inside destination;
// returns that folder. Throws FolderCopy::CopyError for any file-system failure (a partial
// folder then stays).
QString backup(const Project &project, const QString &destination);

// Writes the backup into folder (created when needed); an earlier "assets" there is replaced.
// Throws FolderCopy::CopyError.
void write(const Project &project, const QString &folder);

// What a backup needs of a project as plain values, read on the main thread, so that the files
// can be written on another thread with `writeSnapshot`.
struct Snapshot
{
    QByteArray document; // the encoded project.json
    QString projectFolder; // the project's folder in the library, copied as "assets"
};
Snapshot snapshot(const Project &project);
// `write` without the model: safe on any thread. Throws FolderCopy::CopyError.
void writeSnapshot(const Snapshot &snapshot, const QString &folder);

// A "project.json" larger than this is refused rather than read into memory.
constexpr qint64 maxDocumentBytes = 64 * 1024 * 1024;

// The backup document of folder, read and decoded; any thread. Only a regular file within
// `maxDocumentBytes` is read. Throws BackupError (notABackup), JsonDecodeError or
// FolderCopy::CopyError.
ProjectBackup read(const QString &folder);
// A "project.json" file's bytes under the same rules. Throws FolderCopy::CopyError.
QByteArray readDocument(const QString &path);

// Restores the backup read from folder as a new project of the context, saved with its releases
// and its files in place. Keeps the stored id when asked and free. Throws what `read` throws,
// PersistenceError or FolderCopy::CopyError; on failure the store and the library are left as
// they were. The folder overload reads the document on the calling thread.
std::shared_ptr<Project> restore(const QString &folder, ModelContext &context, bool keepStoredID);
std::shared_ptr<Project> restore(
    const ProjectBackup &backup, const QString &folder, ModelContext &context, bool keepStoredID);

// The longest file name the file systems in use take (255 bytes).
constexpr qsizetype maxFolderNameBytes = 255;

// Only ASCII letters, digits, "-" and "_"; runs of other characters become one "-", trimmed;
// cut to at most maxLength characters (one byte each); "project" when nothing is left.
QString fileSafeName(const QString &text, qsizetype maxLength = maxFolderNameBytes);

// "yyyy-MM-dd-HHmmss" of the local time.
QString timestamp(const QDateTime &localTime = QDateTime::currentDateTime());

// The backup writer: pretty-printed, keys sorted, dates as whole-second UTC ISO 8601.
QByteArray encode(const ProjectBackup &backup);
// Same writer settings for other documents (the export index).
QByteArray encodeDocument(const QJsonObject &object);
// Throws JsonDecodeError, also for bytes that are not a JSON object.
ProjectBackup decode(const QByteArray &bytes);

} // namespace ProjectBackupService
