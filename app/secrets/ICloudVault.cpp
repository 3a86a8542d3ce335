#include "app/secrets/ICloudVault.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/FileLock.h"
#include "app/core/OwnFolder.h"
#include "app/core/ProjectFolders.h"
#include "app/core/UserDefaults.h"
#include "app/model/JsonCoding.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/DataExport.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/ProjectBackupService.h"
#include "app/secrets/VaultErasures.h"
#include "app/secrets/VaultFolder.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QTemporaryDir>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <exception>
#include <type_traits>
#include <variant>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The vault's own threads: a copy into a slow or hung folder must not hold the program's exit,
// which waits for the shared pool.
template <typename Work> auto onVaultThreads(Work work)
{
    return runInBackground(std::move(work), VaultFolder::pool());
}

constexpr auto listingWait = std::chrono::milliseconds(20s);
constexpr auto restoreWait = std::chrono::milliseconds(120s);
constexpr auto filePollInterval = 400ms;
constexpr auto folderPollInterval = 500ms;

QString projectFolderIn(const QString &vaultFolder, const QUuid &projectID)
{
    return vaultFolder + QLatin1Char('/') + ProfileSpace::lowerID(projectID);
}

QString parentOf(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

bool isEmptyFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// One folder of the vault folder, as the listing first sees it.
struct FolderEntry
{
    QString path;
    // Named like a project's id and not empty: a backup, so one that cannot be read is reported.
    bool backup = false;
    bool opens = true;
};

// The vault folder's project folders in name order: hidden entries, plain files and links left
// out. A folder that is missing gives none; one that is there but cannot be read throws, so an
// unreadable vault never looks like an empty one.
QList<FolderEntry> projectFolders(const QString &vaultFolder)
{
    QList<FolderEntry> folders;
    const QDir dir(vaultFolder);
    if (!dir.exists())
        return folders;
    if (!dir.isReadable()) {
        throw VaultFolder::Error(QCoreApplication::translate("ICloudVault",
                                     "The vault folder could not be read. Check that it can be opened, then try again."),
            QStringLiteral("the vault folder cannot be listed"));
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir() || entry.isSymLink())
            continue;
        FolderEntry folder;
        folder.path = entry.absoluteFilePath();
        folder.opens = entry.isReadable() && entry.isExecutable();
        folder.backup = !QUuid::fromString(entry.fileName()).isNull() && (!folder.opens || !isEmptyFolder(folder.path));
        folders.append(folder);
    }
    return folders;
}

// Why a folder's record could not be read, with the project's name when that could.
struct Unread
{
    QString reason;
    QString name;
};

// A row, or why the folder's record could not be read.
using RowOrReason = std::variant<ICloudVault::VaultedProject, Unread>;

// The name a damaged record still holds: its top-level "name", when the record is a JSON object
// at all. Nothing is guessed from a record that does not parse.
QString nameOfDamaged(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return {};
    return document.object().value(QStringLiteral("name")).toString().trimmed();
}

RowOrReason readRow(const QString &projectFolder)
{
    const QString path = projectFolder + QStringLiteral("/project.json");
    if (!FolderCopy::exists(path))
        return Unread {QCoreApplication::translate("ICloudVault", "It holds no project record."), {}};
    const QString damaged = QCoreApplication::translate("ICloudVault", "Its project record is damaged or cannot be read.");
    QByteArray bytes;
    try {
        bytes = ProjectBackupService::readDocument(path);
    } catch (const std::exception &) {
        return Unread {damaged, {}};
    }
    ProjectBackup backup;
    try {
        backup = ProjectBackupService::decode(bytes);
    } catch (const std::exception &) {
        return Unread {damaged, nameOfDamaged(bytes)};
    }
    ICloudVault::VaultedProject row;
    row.id = backup.id;
    row.name = backup.name.isEmpty() ? QCoreApplication::translate("ICloudVault", "Untitled Project") : backup.name;
    row.updatedAt = backup.updatedAt;
    row.platforms = backup.platforms;
    row.screenshotCount = ICloudVault::screenshotCount(projectFolder);
    row.bundleID = backup.bundleID;
    row.packageName = backup.packageName;
    return row;
}

// Items below the folder (hidden ones included) that are not yet on this computer; each gets a
// download request. A folder that cannot be read counts none.
int itemsNotCurrent(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return 0;
    int waiting = 0;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto status = VaultFolder::downloadStatus(path);
        if (!status) {
            VaultFolder::startDownloading(path);
            ++waiting;
            continue;
        }
        if (it.fileInfo().isDir() || *status == VaultFolder::DownloadStatus::current)
            continue;
        VaultFolder::startDownloading(path);
        ++waiting;
    }
    return waiting;
}

// One look at a file: ready when current, or when its status cannot be read but it exists;
// otherwise its download is requested.
bool fileReady(const QString &file)
{
    const auto status = VaultFolder::downloadStatus(file);
    if (status == VaultFolder::DownloadStatus::current)
        return true;
    if (!status && FolderCopy::exists(file))
        return true;
    VaultFolder::startDownloading(file);
    return false;
}

// A kernel lock on a folder, taken without waiting and held until destroyed: an upload holds its
// staging folder so that a sweep (in this or another process) leaves it alone. The system drops
// the lock with its holder however it ends, which tells a sweep the folder is left over.
class FolderHold
{
public:
    explicit FolderHold(const QString &folder)
        : m_lock(FileLock::onFolder(folder, std::chrono::milliseconds(0), FileLock::Links::refuse))
    { }
    bool held() const { return m_lock.isHeld(); }

private:
    FileLock m_lock;
};

// The target name in ".staging-<name>-<tag>" or ".replaced-<name>-<tag>" (tag: 32 hex digits);
// empty when the name is not of that form.
QString leftoverTarget(const QString &entry, const QString &prefix)
{
    if (!entry.startsWith(prefix))
        return {};
    const QString rest = entry.mid(prefix.size());
    constexpr int tagLength = 32;
    if (rest.size() < tagLength + 2 || rest.at(rest.size() - tagLength - 1) != QLatin1Char('-'))
        return {};
    for (const QChar c : QStringView(rest).right(tagLength)) {
        if (!isxdigit(c.toLatin1()))
            return {};
    }
    return rest.left(rest.size() - tagLength - 1);
}

[[noreturn]] void throwVaultWrite(const QString &userText, const QString &detail)
{
    throw VaultFolder::Error(userText, detail);
}

// Before reading the chosen folder: its drive is there (not the bare mount point it leaves), and
// the folder at its place carries the vault's mark (not another drive's, none, or a damaged one).
void checkReadable(const QString &root, const std::optional<VaultFolder::Record> &recorded)
{
    const std::optional<QString> mount
        = recorded && !recorded->mount.isEmpty() ? std::optional<QString>(recorded->mount) : std::nullopt;
    VaultFolder::checkMounted(root, mount);
    VaultFolder::checkNotAnotherFolder(root, recorded, VaultFolder::Purpose::read);
}

} // namespace

// ---- ContainerResolver

ContainerResolver &ContainerResolver::shared()
{
    static ContainerResolver resolver;
    return resolver;
}

QCoro::Task<std::optional<QString>> ContainerResolver::resolve(QString identifier)
{
    // The folder is the user's setting: an answer holds only for the setting it was found for.
    const std::optional<QString> setting = UserDefaults::standard().stringValue(VaultFolder::settingKey());
    std::optional<Answer> cached;
    Lookup lookup;
    {
        QMutexLocker locker(&m_mutex);
        cached = m_cached;
        lookup = m_lookup;
    }
    if (cached && cached->setting == setting)
        co_return cached->root;
    // The lookup may be slow, so it runs on the pool; other callers are not held back meanwhile.
    auto lookingUp = onVaultThreads([lookup, identifier]() -> std::optional<QString> {
        return lookup ? lookup(identifier) : VaultFolder::containerLocation(identifier);
    });
    std::optional<QString> answer = co_await std::move(lookingUp);
    {
        QMutexLocker locker(&m_mutex);
        m_cached = Answer {setting, answer};
    }
    co_return answer;
}

void ContainerResolver::reset()
{
    QMutexLocker locker(&m_mutex);
    m_cached.reset();
}

void ContainerResolver::setLookup(Lookup lookup)
{
    QMutexLocker locker(&m_mutex);
    m_lookup = std::move(lookup);
}

// ---- ICloudVault

namespace ICloudVault {

QString containerIdentifier()
{
    return QStringLiteral("iCloud.com.vandrelstudio.VandrelBrevano");
}

VaultError::VaultError(Kind kind)
    : BrevanoError(kind == Kind::unavailable
            ? QCoreApplication::translate("ICloudVault",
                "The vault folder isn't available. Check that it exists and can be written, then try again.")
            : QCoreApplication::translate(
                "ICloudVault", "Timed out reading the vault folder. Check that it can be reached and try again."),
        kind == Kind::unavailable ? QStringLiteral("vault unavailable") : QStringLiteral("vault download timeout"))
    , m_kind(kind)
{ }

QCoro::Task<std::optional<QString>> vaultFolder()
{
    // The profile of the call, not the one current when the lookup answers.
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root)
        co_return std::nullopt;
    co_return space.projectsFolder(*root);
}

namespace {

// Checks on the vault's threads that the chosen folder is still the one chosen and is the vault
// (see VaultFolder::checkIdentity); keeps the record it answers while the folder is still the
// chosen one. Answers that record.
QCoro::Task<VaultFolder::Record> checkChosenFolder(QString root, QString profileVault)
{
    const std::optional<VaultFolder::Record> recorded = VaultFolder::record(root);
    auto checking = onVaultThreads(
        [root, recorded, profileVault]() { return VaultFolder::checkIdentity(root, recorded, profileVault); });
    const VaultFolder::Record established = co_await std::move(checking);
    // Another folder chosen meanwhile keeps its own record.
    if (established != recorded && VaultFolder::containerLocation(QString()) == root)
        VaultFolder::storeRecord(established);
    co_return established;
}

} // namespace

QCoro::Task<void> upload(std::shared_ptr<Project> project)
{
    // Only the snapshot reads the model, and it does so at once, before anything else can run on
    // the main thread: what the caller saw (saved work only) is what is copied.
    std::optional<ProjectBackupService::Snapshot> snapshot;
    std::exception_ptr snapshotFailure;
    try {
        snapshot = ProjectBackupService::snapshot(*project);
    } catch (...) {
        snapshotFailure = std::current_exception();
    }
    // A project whose folder is gone would replace its copy with one without its files: the copy
    // may be the way back to them, so it stays as it is.
    if (snapshot && ProjectFolders::isGone(*project, snapshot->projectFolder)) {
        qWarning("a project's vault copy is kept as it was: its folder is gone");
        co_return;
    }
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root)
        throw VaultError(VaultError::Kind::unavailable);
    if (snapshotFailure)
        std::rethrow_exception(snapshotFailure);
    // A drive that is gone, or another one in its place, fails the copy before anything is
    // written anywhere.
    const QString profileVault = space.projectsFolder(*root);
    auto checking = checkChosenFolder(*root, profileVault);
    const VaultFolder::Record recorded = co_await std::move(checking);
    const QString target = projectFolderIn(profileVault, project->id());
    // The copy holds the project's files and waits in the shared temporary folder: in a folder
    // that only this user may enter (mkdtemp makes it 0700).
    QTemporaryDir privateFolder(QDir::tempPath() + QLatin1Char('/') + stagingPrefix() + QStringLiteral("XXXXXX"));
    if (!privateFolder.isValid()) {
        throwVaultWrite(QCoreApplication::translate("ICloudVault", "The project could not be copied for the vault."),
            QStringLiteral("no private temporary folder: ") + privateFolder.errorString());
    }
    // Removed below off the main thread, not by the destructor.
    privateFolder.setAutoRemove(false);
    const QString staging = privateFolder.path();
    const QString temporary = staging + QStringLiteral("/project");
    // Held until the copy is done with it; a copy cut short leaves it to the next sweep.
    const auto hold = std::make_shared<FolderHold>(staging);

    std::exception_ptr failure;
    bool copied = false;
    try {
        // Copying the project's files can take a while and runs off the main thread, as the
        // replace does.
        auto writing = onVaultThreads(
            [written = *snapshot, temporary]() { ProjectBackupService::writeSnapshot(written, temporary); });
        co_await std::move(writing);
        // Deleted while its copy was made: no copy of it goes in (an erase may wait for it).
        if (!project->isDeleted()) {
            // The project is in the library (again): this copy takes the place of any copy an
            // erase waits for.
            VaultErasures::supersede(space.id, project->id());
            // Checked again right before the copy goes in: the drive may have gone, or been
            // swapped, while it was made.
            auto replacing = onVaultThreads([root = *root, recorded, profileVault, target, temporary]() {
                VaultFolder::checkIdentity(root, recorded, profileVault);
                coordinatedReplace(root, target, temporary);
            });
            co_await std::move(replacing);
            copied = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The temporary copy goes in every case, also after a failed write; removing a whole project's
    // files is file work like the copy, so it runs off the main thread too.
    auto cleaning = onVaultThreads([staging]() { FolderCopy::removeTree(staging); });
    co_await std::move(cleaning);
    if (failure)
        std::rethrow_exception(failure);
    // The vault's folder answers: erases that wait for it may go now.
    if (copied && !VaultErasures::waiting().isEmpty())
        VaultErasures::shared().finishWaiting();
}

QCoro::Task<VaultListing> readVault()
{
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> chosen = co_await std::move(resolving);
    if (!chosen)
        throw VaultError(VaultError::Kind::unavailable);
    // The bare mount point of an unplugged drive is not an empty vault, and another drive at its
    // place is not the vault.
    auto checking = onVaultThreads([chosen = *chosen, recorded = VaultFolder::record(*chosen)]() {
        checkReadable(chosen, recorded);
    });
    co_await std::move(checking);
    // Copies the user asked to erase are never offered, while their erase waits for the drive.
    const QSet<QUuid> erased = VaultErasures::heldFor(space.id);
    const QString root = space.projectsFolder(*chosen);
    auto scanning = onVaultThreads([root]() { return projectFolders(root); });
    const QList<FolderEntry> entries = co_await std::move(scanning);

    VaultListing listing;
    const auto unreadable = [&listing](const FolderEntry &entry, const QString &reason, const QString &name = {}) {
        if (entry.backup)
            listing.unreadable.append({QFileInfo(entry.path).fileName(), reason, name, entry.path});
    };
    for (const FolderEntry &entry : entries) {
        if (erased.contains(QUuid::fromString(QFileInfo(entry.path).fileName())))
            continue;
        // A folder that cannot be opened will not open by waiting.
        if (!entry.opens) {
            unreadable(entry, QCoreApplication::translate("ICloudVault", "Its folder cannot be opened."));
            continue;
        }
        bool ready = true;
        try {
            auto waiting = waitForDownload(entry.path + QStringLiteral("/project.json"), listingWait);
            co_await std::move(waiting);
        } catch (const VaultError &) {
            ready = false;
        }
        if (!ready) {
            unreadable(entry, QCoreApplication::translate("ICloudVault", "Its project record did not arrive in time."));
            continue;
        }
        auto reading = onVaultThreads([path = entry.path]() { return readRow(path); });
        const RowOrReason row = co_await std::move(reading);
        if (const auto *project = std::get_if<VaultedProject>(&row)) {
            if (!erased.contains(project->id))
                listing.projects.append(*project);
        } else {
            unreadable(entry, std::get<Unread>(row).reason, std::get<Unread>(row).name);
        }
    }
    std::stable_sort(listing.projects.begin(), listing.projects.end(),
        [](const VaultedProject &a, const VaultedProject &b) { return a.updatedAt > b.updatedAt; });
    co_return listing;
}

QCoro::Task<QList<VaultedProject>> listVaulted()
{
    auto reading = readVault();
    const VaultListing listing = co_await std::move(reading);
    co_return listing.projects;
}

QString normalizedIdentifier(const std::optional<QString> &identifier)
{
    if (!identifier)
        return {};
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const QString &text = *identifier;
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toLower();
}

QCoro::Task<std::optional<VaultedProject>> findVaulted(
    std::optional<QString> bundleID, std::optional<QString> packageName)
{
    const QString bundle = normalizedIdentifier(bundleID);
    const QString package = normalizedIdentifier(packageName);
    if (bundle.isEmpty() && package.isEmpty())
        co_return std::nullopt;

    QList<VaultedProject> rows;
    bool listed = true;
    try {
        rows = co_await listVaulted();
    } catch (const std::exception &) {
        listed = false;
    }
    if (!listed)
        co_return std::nullopt;
    for (const VaultedProject &row : rows) {
        if (!bundle.isEmpty() && normalizedIdentifier(row.bundleID) == bundle)
            co_return row;
        if (!package.isEmpty() && normalizedIdentifier(row.packageName) == package)
            co_return row;
    }
    co_return std::nullopt;
}

namespace {

// The project's copy in the active profile's vault, checked and downloaded to be restored from.
QCoro::Task<QString> copyToRestore(QUuid projectID)
{
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root)
        throw VaultError(VaultError::Kind::unavailable);
    if (VaultErasures::heldFor(space.id).contains(projectID)) {
        throw VaultFolder::Error(QCoreApplication::translate("ICloudVault",
                                     "This vault backup is erased as you asked when you deleted its project, so it "
                                     "can't be restored."),
            QStringLiteral("the copy waits to be erased"));
    }
    auto checking = onVaultThreads(
        [root = *root, recorded = VaultFolder::record(*root)]() { checkReadable(root, recorded); });
    co_await std::move(checking);
    const QString projectFolder = projectFolderIn(space.projectsFolder(*root), projectID);
    auto downloading = downloadFolder(projectFolder, restoreWait);
    co_await std::move(downloading);
    co_return projectFolder;
}

} // namespace

QCoro::Task<std::shared_ptr<Project>> restore(QUuid projectID, ModelContext &context)
{
    QPointer<ModelContext> guard(&context);
    auto fetching = copyToRestore(projectID);
    const QString projectFolder = co_await std::move(fetching);
    auto reading = onVaultThreads([projectFolder]() { return ProjectBackupService::read(projectFolder); });
    const ProjectBackup backup = co_await std::move(reading);
    // The profile may have been switched (and its store closed) during the waits.
    if (!guard)
        throw Cancelled();
    co_return ProjectBackupService::restore(backup, projectFolder, *guard, true);
}

QCoro::Task<void> restoreFiles(QUuid projectID, QString destination)
{
    auto fetching = copyToRestore(projectID);
    const QString projectFolder = co_await std::move(fetching);
    auto copying = onVaultThreads([projectFolder, destination]() {
        // The backup must be one: its document is read (and checked) before any file is copied.
        ProjectBackupService::read(projectFolder);
        const QString assets = QDir(projectFolder).filePath(DataExport::assetsFolderName());
        if (!FolderCopy::exists(assets) || QFileInfo(assets).isSymLink()) {
            QDir().mkpath(destination);
            return;
        }
        const QString staged = FolderCopy::stage(assets, destination);
        // The user may have put the folder back while the copy was made: theirs stays.
        if (FolderCopy::exists(destination)) {
            FolderCopy::discard(staged);
            return;
        }
        FolderCopy::commit(staged, destination);
    });
    co_await std::move(copying);
}

QCoro::Task<void> remove(QUuid projectID)
{
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root)
        throw VaultError(VaultError::Kind::unavailable);
    QStringList below;
    if (!space.isDefault())
        below << QStringLiteral("Profiles") << ProfileSpace::lowerID(space.id);
    below << QStringLiteral("Projects") << ProfileSpace::lowerID(projectID);
    // Nothing is removed from another drive that stands at the vault folder's place.
    auto deleting = onVaultThreads([root = *root, recorded = VaultFolder::record(*root), below]() {
        VaultFolder::checkNotAnotherFolder(root, recorded);
        coordinatedDelete(root, below);
    });
    co_await std::move(deleting);
}

QCoro::Task<void> removeProfile(QUuid profileID)
{
    if (profileID == ProfileSpace::defaultID())
        co_return;
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root)
        throw VaultError(VaultError::Kind::unavailable);
    const QStringList below {QStringLiteral("Profiles"), ProfileSpace::lowerID(profileID)};
    auto deleting = onVaultThreads([root = *root, recorded = VaultFolder::record(*root), below]() {
        VaultFolder::checkNotAnotherFolder(root, recorded);
        coordinatedDelete(root, below);
    });
    co_await std::move(deleting);
}

QString stagingPrefix()
{
    return QStringLiteral("brevano-vault-upload-");
}

QCoro::Task<void> sweepLeftovers()
{
    const ProfileSpace space = ProfileSpace::current();
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    const std::optional<VaultFolder::Record> recorded = root ? VaultFolder::record(*root) : std::nullopt;
    const QString temporary = QDir::tempPath();
    auto sweeping = onVaultThreads([root, recorded, space, temporary]() {
        // A folder just made may not be held yet: only those quiet for a while are looked at.
        sweepTemporary(temporary, std::chrono::seconds(60));
        if (!root)
            return;
        // Another drive at the vault folder's place keeps what is its own.
        VaultFolder::checkNotAnotherFolder(*root, recorded);
        sweepVaultFolder(space.projectsFolder(*root));
    });
    try {
        co_await std::move(sweeping);
    } catch (const std::exception &error) {
        qWarning("sweeping the vault's leftovers failed: %s", error.what());
    }
}

void sweepTemporary(const QString &temporaryFolder, std::chrono::seconds quietFor)
{
    const QDir dir(temporaryFolder);
    const QFileInfoList entries
        = dir.entryInfoList({stagingPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const QDateTime quietSince = QDateTime::currentDateTimeUtc().addSecs(-quietFor.count());
    for (const QFileInfo &entry : entries) {
        // Only this user's own folders (the shared temporary folder holds other users' too).
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::getuid())
            continue;
        if (entry.lastModified().toUTC() > quietSince)
            continue;
        const QString path = entry.absoluteFilePath();
        const FolderHold hold(path);
        if (hold.held())
            FolderCopy::removeTree(path);
    }
}

void sweepVaultFolder(const QString &vaultFolder)
{
    const QDir dir(vaultFolder);
    if (!dir.exists())
        return;
    struct Leftovers
    {
        QStringList staging;
        QFileInfoList replaced;
    };
    QMap<QString, Leftovers> targets;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (const QString target = leftoverTarget(name, QStringLiteral(".staging-")); !target.isEmpty())
            targets[target].staging.append(entry.absoluteFilePath());
        else if (const QString aside = leftoverTarget(name, QStringLiteral(".replaced-")); !aside.isEmpty())
            targets[aside].replaced.append(entry);
        else if (name.endsWith(QStringLiteral(".lock")) && name.size() > 5 && !name.startsWith(QLatin1Char('.')))
            targets[name.chopped(5)];
        else if (!QUuid::fromString(name).isNull() && isEmptyFolder(entry.absoluteFilePath()))
            targets[name];
    }
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        const QString target = dir.absoluteFilePath(it.key());
        const Leftovers &leftovers = it.value();
        try {
            // Under the target's write: a copy still under way (here or in another process) keeps
            // what is its own.
            VaultFolder::coordinateWriting(target, VaultFolder::Intent::replacing, [&](const QString &location) {
                QFileInfoList replaced = leftovers.replaced;
                if (isEmptyFolder(location))
                    FolderCopy::removeTree(location);
                if (!FolderCopy::exists(location) && !replaced.isEmpty()) {
                    // Cut between the two renames: the newest copy set aside is the last whole one.
                    std::sort(replaced.begin(), replaced.end(),
                        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
                    if (QDir().rename(replaced.first().absoluteFilePath(), location))
                        replaced.removeFirst();
                }
                for (const QString &staging : leftovers.staging)
                    FolderCopy::removeTree(staging);
                for (const QFileInfo &aside : std::as_const(replaced))
                    FolderCopy::removeTree(aside.absoluteFilePath());
            });
        } catch (const std::exception &) {
            // Held by another writer, or the folder refuses: left for a later sweep.
        }
    }
}

QCoro::Task<bool> refreshContainer()
{
    auto resolving = ContainerResolver::shared().resolve(containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    co_return root.has_value();
}

QCoro::Task<void> waitForDownload(QString file, std::chrono::milliseconds limit)
{
    const std::shared_ptr<Clock> clock = VaultFolder::clock();
    const QDateTime deadline = clock->now().addMSecs(limit.count());
    for (;;) {
        auto looking = onVaultThreads([file]() { return fileReady(file); });
        const bool ready = co_await std::move(looking);
        if (ready)
            co_return;
        if (clock->now() > deadline)
            throw VaultError(VaultError::Kind::downloadTimeout);
        co_await clock->sleep(filePollInterval);
    }
}

QCoro::Task<void> downloadFolder(QString folder, std::chrono::milliseconds limit)
{
    const std::shared_ptr<Clock> clock = VaultFolder::clock();
    const QDateTime deadline = clock->now().addMSecs(limit.count());
    for (;;) {
        auto counting = onVaultThreads([folder]() { return itemsNotCurrent(folder); });
        const int waiting = co_await std::move(counting);
        if (waiting == 0)
            co_return;
        if (clock->now() > deadline)
            throw VaultError(VaultError::Kind::downloadTimeout);
        co_await clock->sleep(folderPollInterval);
    }
}

qint64 screenshotCount(const QString &projectFolder)
{
    const QString folder = projectFolder + QStringLiteral("/assets/screenshots/source");
    const QFileInfo info(folder);
    if (!info.isDir())
        return 0;
    qint64 count = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isDir())
            ++count;
    }
    return count;
}

void coordinatedReplace(const QString &root, const QString &target, const QString &source)
{
    const QString parent = parentOf(target);
    // The chosen folder itself is never made: where it is missing, its drive may be gone.
    VaultFolder::makeFoldersBelow(root, parent);
    VaultFolder::coordinateWriting(target, VaultFolder::Intent::replacing, [&](const QString &location) {
        // The new copy is complete beside the old one before anything of the old one goes.
        const QString name = QFileInfo(location).fileName();
        const QString tag = QUuid::createUuid().toString(QUuid::Id128);
        const QString staging = parent + QStringLiteral("/.staging-") + name + QLatin1Char('-') + tag;
        const QString aside = parent + QStringLiteral("/.replaced-") + name + QLatin1Char('-') + tag;
        FolderCopy::copyTree(source, staging);

        const bool hadCopy = FolderCopy::exists(location);
        if (hadCopy && !QDir().rename(location, aside)) {
            FolderCopy::removeTree(staging);
            throwVaultWrite(QCoreApplication::translate("ICloudVault",
                                "The project's copy in the vault folder "
                                "could not be replaced."),
                QStringLiteral("moving the previous copy aside failed"));
        }
        if (!QDir().rename(staging, location)) {
            if (hadCopy)
                QDir().rename(aside, location);
            FolderCopy::removeTree(staging);
            throwVaultWrite(QCoreApplication::translate("ICloudVault",
                                "The project's copy in the vault folder "
                                "could not be replaced."),
                QStringLiteral("moving the new copy into place failed"));
        }
        if (hadCopy)
            FolderCopy::removeTree(aside);
    });
}

void coordinatedDelete(const QString &root, const QStringList &below)
{
    const OwnFolder folder(root, below);
    const QString target = folder.path();
    const QString parent = parentOf(target);
    // Without its parent folder the target cannot exist, and there is nowhere for a lock.
    if (!QFileInfo(parent).isDir())
        return;
    VaultFolder::coordinateWriting(target, VaultFolder::Intent::deleting, [&folder](const QString &) {
        // Walked from the vault folder without following a link: a link at the target's place or on
        // the way to it (into the user's files) is never taken for the vault's own folder.
        const OwnFolder::Look look = folder.look();
        if (look.state == OwnFolder::State::absent)
            return;
        if (look.state == OwnFolder::State::notOwn) {
            throwVaultWrite(
                QCoreApplication::translate("ICloudVault", "The copy in the vault folder could not be removed."),
                QStringLiteral("a link, a file or another user's folder stands at its place or on the way"));
        }
        if (folder.remove(look.identity) != OwnFolder::Outcome::removed) {
            throwVaultWrite(
                QCoreApplication::translate("ICloudVault", "The copy in the vault folder could not be removed."),
                QStringLiteral("removal left the folder behind"));
        }
    });
}

} // namespace ICloudVault
