#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/TargetPlatform.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ModelContext;
class Project;

// Where the application's cloud container lies: the vault folder the user chose. The answer is
// kept while that setting stays as it was; choosing, changing or clearing the folder is seen by the
// next call, so a running program backs up to the new folder at once. Main thread.
class ContainerResolver
{
public:
    using Lookup = std::function<std::optional<QString>(const QString &identifier)>;

    static ContainerResolver &shared();

    // The container root, from the cache or from a lookup on the thread pool. A call that comes
    // while another one waits does its own lookup; each stores its answer.
    QCoro::Task<std::optional<QString>> resolve(QString identifier);

    // Tests: forget the answer, and replace the lookup (an empty one restores the vault folder
    // setting's).
    void reset();
    void setLookup(Lookup lookup);

private:
    struct Answer
    {
        std::optional<QString> setting; // the folder setting's text the answer was looked up for
        std::optional<QString> root;
    };

    QMutex m_mutex;
    std::optional<Answer> m_cached;
    Lookup m_lookup;
};

// Copies of the active profile's projects in the cloud container, one backup folder per project
// ("project.json" beside "assets"), to restore on another computer or after a local loss.
//
//   <root>/Projects/<project id>                       default profile
//   <root>/Profiles/<profile id>/Projects/<project id> any other profile
//
// Ids in paths are lower case. Every operation starts and ends on the main thread; file work
// runs on the thread pool.
namespace ICloudVault {

QString containerIdentifier();

// One project found in the vault.
struct VaultedProject
{
    QUuid id;
    QString name; // "Untitled Project" when the stored name is empty
    QDateTime updatedAt;
    QList<TargetPlatform> platforms;
    qint64 screenshotCount = 0; // files under assets/screenshots/source
    std::optional<QString> bundleID;
    std::optional<QString> packageName;
};

class VaultError : public BrevanoError
{
public:
    enum class Kind { unavailable, downloadTimeout };

    explicit VaultError(Kind kind);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The active profile's vault folder; nothing without a container.
QCoro::Task<std::optional<QString>> vaultFolder();

// Replaces the project's copy with a fresh backup. The new copy is complete in a hidden staging
// folder before it takes the old one's place, so a failed upload leaves the previous copy.
// Throws VaultError (unavailable) before touching a file, else the writer's or copy's error.
QCoro::Task<void> upload(std::shared_ptr<Project> project);

// A project folder in the vault whose backup could not be read, with why (a user-facing
// sentence).
struct UnreadableBackup
{
    QString folder; // the folder's name (the project's id in lower case)
    QString reason;
    // The project's name when that much of a damaged record could be read, else empty.
    QString name;
    QString path; // the folder itself
};

// What one read of the vault found: the backups it could read and the project folders it could
// not.
struct VaultListing
{
    QList<VaultedProject> projects;
    QList<UnreadableBackup> unreadable;
};

// Reads the vault: the vaulted projects, latest `updatedAt` first (ties keep the folder's order).
// Entries that are hidden or not folders are left out. A folder named like a project's id that
// holds something but no readable `project.json` (one that cannot be opened, that has none in
// time, or whose record is damaged) is reported as unreadable; any other folder without one is
// left out. A damaged record still gives its project's name when it is a JSON object with one. Each
// file is waited for at most a bounded time. Throws VaultError (unavailable), and
// VaultFolder::Error when the vault folder exists but cannot be read.
QCoro::Task<VaultListing> readVault();

// The projects of `readVault`, without the unreadable ones.
QCoro::Task<QList<VaultedProject>> listVaulted();

// The first listed project whose bundle id, else package name, matches (spaces and tabs trimmed,
// case ignored). Nothing when neither is given, nothing matches or the vault cannot be listed.
QCoro::Task<std::optional<VaultedProject>> findVaulted(
    std::optional<QString> bundleID, std::optional<QString> packageName);

// Brings the project's copy in as a project of the context, keeping its id when free. Throws
// VaultError (unavailable, downloadTimeout) or the backup restore's errors.
QCoro::Task<std::shared_ptr<Project>> restore(QUuid projectID, ModelContext &context);

// Copies the files of the project's copy into `destination`, the project's own folder, which is
// gone: its record in the library stays as it is. A folder that came back meanwhile is left as it
// is. Throws as `restore` does.
QCoro::Task<void> restoreFiles(QUuid projectID, QString destination);

// Removes a project's copy, or a whole non-default profile's folder; one that is gone already is
// success. `removeProfile` of the default profile does nothing, even without a container.
QCoro::Task<void> remove(QUuid projectID);
QCoro::Task<void> removeProfile(QUuid profileID);

// Removes what copies cut short (a quit past its limit, a crash) left behind: their staging copies
// in the temporary folder, and in the current profile's vault folder the hidden staging and
// set-aside folders, empty project folders and lock files. A project whose copy was cut between
// putting the old copy aside and the new one in place gets its old copy back. Whatever a running
// copy (of this or another process) still holds stays. Never fails.
QCoro::Task<void> sweepLeftovers();

// Whether a container is known (answered from the resolver's cache while the setting is unchanged).
QCoro::Task<bool> refreshContainer();

// Steps of the operations above, exposed for their callers' tests.

// The trimmed (spaces and tabs only), lower-cased identifier; empty when nothing is left.
QString normalizedIdentifier(const std::optional<QString> &identifier);
// Waits until the file is on this computer; VaultError (downloadTimeout) after `limit`.
QCoro::Task<void> waitForDownload(QString file, std::chrono::milliseconds limit);
// Waits until every item below the folder is on this computer; a folder that cannot be read
// passes at once.
QCoro::Task<void> downloadFolder(QString folder, std::chrono::milliseconds limit);
// Files below <project folder>/assets/screenshots/source (hidden ones left out); 0 when absent.
qint64 screenshotCount(const QString &projectFolder);
// Blocking: the staged replace and the delete, each under the target's coordinated write. The
// replace makes the folders between the vault folder `root` and the target, never `root` itself.
// The delete removes the folder at the names `below` the vault folder, reached through no link.
void coordinatedReplace(const QString &root, const QString &target, const QString &source);
void coordinatedDelete(const QString &root, const QStringList &below);
// Blocking steps of `sweepLeftovers`: the upload staging folders in `temporaryFolder` that no
// running copy holds and that have not changed for `quietFor`, and one vault folder.
void sweepTemporary(const QString &temporaryFolder, std::chrono::seconds quietFor);
void sweepVaultFolder(const QString &vaultFolder);
// The prefix of an upload's staging folder in the temporary folder.
QString stagingPrefix();

} // namespace ICloudVault
