#include "app/secrets/VaultFolder.h"

#include "app/core/BoundedFile.h"
#include "app/core/Clock.h"
#include "app/core/DiskTrouble.h"
#include "app/core/ProcessExit.h"
#include "app/core/FileLock.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcVaultFolder, "brevano.vault.folder")

namespace {

// Writers of one target inside this process: each waits for the one before it. The kernel lock
// alone would turn them away (two descriptors of one process conflict like two processes).
class TargetGates
{
public:
    std::shared_ptr<std::mutex> acquire(const QString &target)
    {
        std::shared_ptr<std::mutex> gate;
        {
            QMutexLocker locker(&m_mutex);
            gate = m_gates.value(target);
            if (!gate) {
                gate = std::make_shared<std::mutex>();
                m_gates.insert(target, gate);
            }
        }
        gate->lock();
        return gate;
    }

    void release(const QString &target, const std::shared_ptr<std::mutex> &gate)
    {
        gate->unlock();
        QMutexLocker locker(&m_mutex);
        // Only this call and the table still know it: nobody waits.
        if (gate.use_count() == 2 && m_gates.value(target) == gate)
            m_gates.remove(target);
    }

private:
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<std::mutex>> m_gates;
};

TargetGates &targetGates()
{
    static TargetGates gates;
    return gates;
}

QString lockName(const QString &lockPath)
{
    return QFileInfo(lockPath).fileName();
}

[[noreturn]] void throwBusy(const QString &lockPath)
{
    throw VaultFolder::Error(QCoreApplication::translate("VaultFolder",
                                 "Another copy of the project is still being written to the vault folder. Try again "
                                 "later."),
        QStringLiteral("lock %1 held by another process").arg(lockName(lockPath)));
}

// A place in the vault folder that cannot be written: the real cause, in words the user can act on.
QString unwritableText(const QString &place, int error)
{
    QString text = QCoreApplication::translate("VaultFolder", "The vault folder could not be written.");
    QString cause = DiskTrouble::explainFailure(place, error);
    if (cause.isEmpty() && error != 0)
        cause = qt_error_string(error) + QLatin1Char('.');
    if (!cause.isEmpty())
        text += QLatin1Char(' ') + cause;
    return text;
}

// A lock file that cannot be made or locked.
[[noreturn]] void throwUnwritable(const QString &lockPath, int error)
{
    throw VaultFolder::Error(unwritableText(lockPath, error),
        QStringLiteral("lock %1 not taken: %2").arg(lockName(lockPath), error ? qt_error_string(error) : QStringLiteral("not a file")));
}

// The kernel lock on "<target>.lock", taken without waiting. The file is removed again by its
// holder, so a lock taken on a file that was removed meanwhile (its holder done) does not count:
// the next attempt opens the file that is there now.
class TargetLock
{
public:
    explicit TargetLock(QString path)
        : m_path(std::move(path))
    {
        for (int attempt = 0;; ++attempt) {
            m_lock = FileLock::onFile(m_path);
            switch (m_lock.outcome()) {
            case FileLock::Outcome::held:
                break;
            case FileLock::Outcome::busy:
                throwBusy(m_path);
            case FileLock::Outcome::unsupported:
                // A folder without kernel locks (some network and user-space file systems):
                // writers of this process still take turns; other processes cannot be kept out.
                qCWarning(lcVaultFolder) << "the vault folder cannot be locked:" << qt_error_string(m_lock.error());
                return;
            case FileLock::Outcome::notAFile:
            case FileLock::Outcome::failed:
                throwUnwritable(m_path, m_lock.error());
            }
            if (m_lock.isAt(m_path))
                return;
            m_lock.release();
            // The file keeps being replaced under us: writers come and go faster than we can look.
            if (attempt >= 20)
                throwBusy(m_path);
        }
    }

    ~TargetLock()
    {
        // Removed while still held, so no one locks the old file after us; the lock goes after.
        if (m_lock.isHeld())
            ::unlink(QFile::encodeName(m_path).constData());
    }

    TargetLock(const TargetLock &) = delete;
    TargetLock &operator=(const TargetLock &) = delete;

private:
    QString m_path;
    FileLock m_lock;
};

QMutex clockMutex;
std::shared_ptr<Clock> &clockSlot()
{
    static std::shared_ptr<Clock> slot;
    return slot;
}

} // namespace

namespace {

// A mount table's field with its octal escapes ("\040" for a space) turned back into characters.
QString unescapedField(QStringView field)
{
    const QByteArray bytes = field.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\\' && i + 3 < bytes.size()) {
            bool ok = false;
            const int value = bytes.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}

bool holds(const QString &mount, const QString &path)
{
    if (mount == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mount || path.startsWith(mount + QLatin1Char('/'));
}

// The nearest existing folder at or above `path`, with its links resolved.
QString nearestExistingFolder(QString path)
{
    while (true) {
        const QFileInfo info(path);
        if (info.isDir())
            return info.canonicalFilePath();
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QStringLiteral("/");
        path = parent;
    }
}

[[noreturn]] void throwDriveGone(const QString &root, const QString &recorded)
{
    throw VaultFolder::Error(QCoreApplication::translate("VaultFolder",
                                 "The vault folder's drive isn't connected. Connect it, and the copies go on by "
                                 "themselves."),
        QStringLiteral("%1 no longer lies on the mount at %2").arg(root, recorded));
}

[[noreturn]] void throwNotWritable(const QString &place, int error)
{
    throw VaultFolder::Error(
        unwritableText(place, error), QStringLiteral("cannot write in the vault folder: %1").arg(qt_error_string(error)));
}

[[noreturn]] void throwFolderMissing(const QString &folder)
{
    throw VaultFolder::Error(QCoreApplication::translate("VaultFolder",
                                 "The vault folder isn't there any more. Put it back, or choose another one in Settings."),
        QStringLiteral("the vault folder %1 is missing").arg(folder));
}

} // namespace

std::optional<VaultFolder::Error> VaultFolder::choose(const QString &folder, UserDefaults *defaults)
{
    return keepChoice(prepareChoice(folder), defaults);
}

VaultFolder::Choice VaultFolder::prepareChoice(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    Choice choice {Record {clean, QString(), QString(), true}, std::nullopt};
    if (QFileInfo(clean).isDir()) {
        if (const QString table = mountTable(); !table.isEmpty())
            choice.record.mount = mountPointOf(nearestExistingFolder(clean), table);
        try {
            // Chosen again over a damaged mark: the user says this is the vault, so it is mended.
            choice.record.mark = placeMark(clean, true);
        } catch (const Error &error) {
            // The user's choice stands in for the mark until the first copy can place it.
            qCWarning(lcVaultFolder) << "the vault folder's mark could not be placed yet:" << error.detail();
            choice.trouble = error;
        }
    }
    return choice;
}

std::optional<VaultFolder::Error> VaultFolder::keepChoice(const Choice &choice, UserDefaults *defaults)
{
    UserDefaults &target = defaults ? *defaults : UserDefaults::standard();
    target.setValue(settingKey(), choice.record.folder);
    storeRecord(choice.record, &target);
    return choice.trouble;
}

std::optional<VaultFolder::Record> VaultFolder::record(const QString &folder, UserDefaults *defaults)
{
    UserDefaults &source = defaults ? *defaults : UserDefaults::standard();
    const std::optional<QJsonValue> value = source.value(volumeKey());
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject stored = value->toObject();
    Record record;
    record.folder = stored.value(QStringLiteral("folder")).toString();
    if (record.folder != QDir::cleanPath(folder))
        return std::nullopt;
    record.mount = stored.value(QStringLiteral("mount")).toString();
    if (!record.mount.startsWith(QLatin1Char('/')))
        record.mount.clear();
    record.mark = stored.value(QStringLiteral("mark")).toString();
    record.confirmed = stored.value(QStringLiteral("confirmed")).toBool(false);
    return record;
}

void VaultFolder::storeRecord(const Record &record, UserDefaults *defaults)
{
    UserDefaults &target = defaults ? *defaults : UserDefaults::standard();
    QJsonObject stored {{QStringLiteral("folder"), QDir::cleanPath(record.folder)}};
    // "mount" stays what earlier versions read; they skip the rest.
    if (!record.mount.isEmpty())
        stored.insert(QStringLiteral("mount"), record.mount);
    if (!record.mark.isEmpty())
        stored.insert(QStringLiteral("mark"), record.mark);
    if (record.confirmed)
        stored.insert(QStringLiteral("confirmed"), true);
    target.setValue(volumeKey(), stored);
}

std::optional<QString> VaultFolder::recordedMount(const QString &folder, UserDefaults *defaults)
{
    const std::optional<Record> recorded = record(folder, defaults);
    if (!recorded || recorded->mount.isEmpty())
        return std::nullopt;
    return recorded->mount;
}

namespace {

QString markPath(const QString &root)
{
    return QDir::cleanPath(root) + QLatin1Char('/') + VaultFolder::markFileName();
}

} // namespace

namespace {

// The mark a file's bytes hold; nothing when they hold none.
std::optional<QString> markOf(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QUuid id(document.object().value(QStringLiteral("vault")).toString());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<QString> VaultFolder::markIn(const QString &root)
{
    const Mark found = markAt(root);
    if (found.state != Mark::State::carried)
        return std::nullopt;
    return found.id;
}

VaultFolder::Mark VaultFolder::markAt(const QString &root)
{
    // Read as the file itself, never through a link (one could lead to a mark of another folder),
    // never waiting on a pipe, and never more than a mark can hold.
    Mark mark;
    const QString path = markPath(root);
    BoundedFile::Identity identity;
    QByteArray bytes;
    try {
        bytes = BoundedFile::read(path, largestMark, BoundedFile::Links::refuse, &identity);
    } catch (const BoundedFile::ReadError &error) {
        switch (error.kind()) {
        case BoundedFile::ReadError::Kind::missing:
            mark.state = Mark::State::missing;
            return mark;
        case BoundedFile::ReadError::Kind::notRegularFile:
        case BoundedFile::ReadError::Kind::tooLarge:
            qCInfo(lcVaultFolder) << "not a mark at" << path << ':' << error.userMessage();
            mark.state = Mark::State::foreign;
            return mark;
        case BoundedFile::ReadError::Kind::unreadable:
            break;
        }
        // A small regular file that cannot be read is a mark a fault damaged; anything else there
        // (or a place that cannot be looked at) is no mark, and nothing to mend.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            mark.state = errno == ENOENT ? Mark::State::missing : Mark::State::foreign;
            return mark;
        }
        if (!S_ISREG(info.st_mode) || info.st_size > largestMark) {
            mark.state = Mark::State::foreign;
            return mark;
        }
        identity = {quint64(info.st_dev), quint64(info.st_ino)};
    }
    if (const std::optional<QString> carried = markOf(bytes)) {
        mark.state = Mark::State::carried;
        mark.id = *carried;
        return mark;
    }
    mark.state = Mark::State::damaged;
    mark.device = identity.device;
    mark.inode = identity.inode;
    return mark;
}

namespace {

// Takes the damaged mark file `found` out of the mark's place: it may be a file of the user's that
// only stands at the mark's name, so it is kept beside it under a new name, never removed. What
// was moved goes back when it is not the very file that was looked at (another process may have
// placed a mark meanwhile). Throws Error when the folder refuses.
void setDamagedMarkAside(const QString &root, const VaultFolder::Mark &found)
{
    const QByteArray path = QFile::encodeName(markPath(root));
    const QByteArray aside
        = QFile::encodeName(markPath(root) + QStringLiteral(".damaged-") + QUuid::createUuid().toString(QUuid::Id128));
    if (::rename(path.constData(), aside.constData()) != 0) {
        if (errno == ENOENT)
            return; // gone meanwhile: nothing to mend
        throwNotWritable(root, errno);
    }
    struct stat moved;
    const bool same = ::lstat(aside.constData(), &moved) == 0 && quint64(moved.st_dev) == found.device
        && quint64(moved.st_ino) == found.inode;
    if (same) {
        qCWarning(lcVaultFolder) << "what stood at the mark's name was kept as" << QFile::decodeName(aside);
        return;
    }
    // Not the file looked at: it goes back, unless its place was taken again meanwhile.
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0)
        qCWarning(lcVaultFolder) << "a mark placed meanwhile was kept aside as" << QFile::decodeName(aside);
}

} // namespace

QString VaultFolder::placeMark(const QString &root, bool mendDamaged)
{
    const Mark found = markAt(root);
    if (found.state == Mark::State::carried)
        return found.id;
    if (found.state == Mark::State::foreign || (found.state == Mark::State::damaged && !mendDamaged))
        throw refusal(root, found, Purpose::copy);
    if (found.state == Mark::State::damaged)
        setDamagedMarkAside(root, found);
    const QString path = markPath(root);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray bytes
        = QJsonDocument(QJsonObject {{QStringLiteral("vault"), id}}).toJson(QJsonDocument::Compact) + '\n';
    // Written whole beside it, then linked into place: a link never replaces a mark that another
    // process placed meanwhile, so every writer ends up with the one mark.
    const QString staging = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    const auto writeNew = [&bytes, &root](const QByteArray &name) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
        const int writeError = written ? 0 : (errno ? errno : EIO);
        ::close(fd);
        if (!written) {
            ::unlink(name.constData());
            throwNotWritable(root, writeError);
        }
        return 0;
    };
    const QByteArray stagingName = QFile::encodeName(staging);
    if (const int error = writeNew(stagingName))
        throwNotWritable(root, error);
    const int linked = ::link(stagingName.constData(), QFile::encodeName(path).constData());
    int error = linked == 0 ? 0 : errno;
    ::unlink(stagingName.constData());
    // A file system without links (FAT drives, some network folders): made in place, never over
    // one that is there.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV)
        error = writeNew(QFile::encodeName(path));
    if (error != 0 && error != EEXIST)
        throwNotWritable(root, error);
    const Mark placed = markAt(root);
    if (placed.state == Mark::State::carried)
        return placed.id;
    // Another process put something that is not a mark at its name meanwhile.
    throw refusal(root, placed, Purpose::copy);
}

VaultFolder::Error VaultFolder::refusal(const QString &root, const Mark &found, Purpose purpose)
{
    // What the refusal kept from happening: the same words whatever stopped it.
    const QString withheld = purpose == Purpose::copy
        ? QCoreApplication::translate("VaultFolder", "Nothing was copied to it.")
        : QCoreApplication::translate("VaultFolder", "No backup is restored from it.");
    const auto told = [&withheld](const QString &cause, const QString &wayOn) {
        return cause + QLatin1Char(' ') + withheld + QLatin1Char(' ') + wayOn;
    };
    switch (found.state) {
    case Mark::State::carried:
        break;
    case Mark::State::missing:
        return Error(Error::Kind::markMissing,
            told(QCoreApplication::translate("VaultFolder",
                     "The folder at the vault folder's place doesn't carry the vault's mark (its hidden file "
                     "\u201C.brevano-vault\u201D): it may be another drive, or the mark was removed."),
                QCoreApplication::translate(
                    "VaultFolder", "Connect the vault's drive, or choose the vault folder again to mark it anew.")),
            QStringLiteral("%1 carries no vault mark").arg(root));
    case Mark::State::damaged:
        return Error(Error::Kind::markDamaged,
            told(QCoreApplication::translate("VaultFolder",
                     "The vault folder's mark (its hidden file \u201C.brevano-vault\u201D) is damaged, so Brevano "
                     "can't tell the folder is the one you chose."),
                QCoreApplication::translate("VaultFolder", "Choose the vault folder again to mend the mark.")),
            QStringLiteral("%1 holds a damaged vault mark").arg(root));
    case Mark::State::foreign:
        return Error(Error::Kind::markDamaged,
            told(QCoreApplication::translate("VaultFolder",
                     "Something that isn't Brevano's mark stands at \u201C.brevano-vault\u201D in the vault folder, "
                     "so Brevano can't tell the folder is the one you chose."),
                QCoreApplication::translate("VaultFolder", "Move that item away, then choose the vault folder again.")),
            QStringLiteral("%1 holds something that is not a vault mark at the mark's name").arg(root));
    }
    return Error(Error::Kind::notTheVault,
        told(QCoreApplication::translate("VaultFolder", "The drive at the vault folder's place isn't the one you chose."),
            QCoreApplication::translate("VaultFolder", "Connect the vault's drive, or choose the vault folder again.")),
        QStringLiteral("%1 does not carry the recorded vault mark").arg(root));
}

QString VaultFolder::mountPointOf(const QString &path, const QString &mountTable)
{
    QString best;
    for (const QStringView line : QStringView(mountTable).split(QLatin1Char('\n'))) {
        // "36 35 98:0 /root /mount/point options ... - type source options"
        const QList<QStringView> fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 5)
            continue;
        const QString mount = unescapedField(fields.at(4));
        if (!mount.startsWith(QLatin1Char('/')) || !holds(mount, path))
            continue;
        // The longest holder; of two at one place the later, which covers the earlier.
        if (best.isEmpty() || mount.size() >= best.size())
            best = mount;
    }
    return best;
}

QString VaultFolder::mountTable()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString VaultFolder::checkMounted(const QString &root, const std::optional<QString> &recorded, const QString &table)
{
    const QString mounts = table.isEmpty() ? mountTable() : table;
    if (mounts.isEmpty())
        return recorded.value_or(QString());
    // A mount that held the folder when it was chosen and holds it no longer: the folder now
    // falls through to the disk below, where an unmounted drive leaves its mount point.
    const QString now = mountPointOf(nearestExistingFolder(root), mounts);
    if (recorded && !now.isEmpty() && *recorded != now && holds(now, *recorded))
        throwDriveGone(root, *recorded);
    return now.isEmpty() ? recorded.value_or(QString()) : now;
}

QString VaultFolder::checkChosen(const QString &root, const std::optional<QString> &recorded, const QString &table)
{
    const QString now = checkMounted(root, recorded, table);
    if (!QFileInfo(root).isDir())
        throwFolderMissing(root);
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(root).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        throwNotWritable(root, EROFS);
    if (::access(QFile::encodeName(root).constData(), W_OK | X_OK) != 0)
        throwNotWritable(root, errno);
    return now;
}

namespace {

[[noreturn]] void throwUnconfirmed(const QString &root)
{
    throw VaultFolder::Error(VaultFolder::Error::Kind::unconfirmed,
        QCoreApplication::translate("VaultFolder",
            "Brevano can't be sure the vault folder is the one you chose: it holds no backups yet, and its drive "
            "may not be connected. Nothing was copied. Choose the vault folder again to confirm it."),
        QStringLiteral("%1 was chosen before folders were marked and proves nothing").arg(root));
}

// A profile's folder of the vault that holds at least one project's copy: a folder named by an id
// with its record in it.
bool holdsCopies(const QString &projectsFolder)
{
    const QFileInfoList entries
        = QDir(projectsFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    return std::any_of(entries.cbegin(), entries.cend(), [](const QFileInfo &entry) {
        return !QUuid::fromString(entry.fileName()).isNull()
            && QFileInfo(entry.absoluteFilePath() + QStringLiteral("/project.json")).isFile();
    });
}

// The chosen folder holds a vault: this profile's, or any other profile's (the folder is shared by
// every profile, so either proves it is the one the copies went to).
bool holdsVault(const QString &root, const QString &profileVault)
{
    if (holdsCopies(profileVault) || holdsCopies(root + QStringLiteral("/Projects")))
        return true;
    const QFileInfoList profiles = QDir(root + QStringLiteral("/Profiles"))
                                       .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    return std::any_of(profiles.cbegin(), profiles.cend(), [](const QFileInfo &profile) {
        return holdsCopies(profile.absoluteFilePath() + QStringLiteral("/Projects"));
    });
}

} // namespace

VaultFolder::Record VaultFolder::checkIdentity(
    const QString &root, const std::optional<Record> &recorded, const QString &profileVault, const QString &table)
{
    const std::optional<QString> recordedMount
        = recorded && !recorded->mount.isEmpty() ? std::optional<QString>(recorded->mount) : std::nullopt;
    const QString mount = checkChosen(root, recordedMount, table);
    Record result = recorded.value_or(Record {});
    result.folder = QDir::cleanPath(root);
    const Mark carried = markAt(root);
    if (!result.mark.isEmpty()) {
        if (carried.state != Mark::State::carried || carried.id != result.mark)
            throw refusal(root, carried, Purpose::copy);
    } else if (carried.state == Mark::State::carried) {
        // Marked by a Brevano that was sure of it (another profile's, another computer's).
        result.mark = carried.id;
    } else if (result.confirmed || holdsVault(QDir::cleanPath(root), profileVault)) {
        result.mark = placeMark(root);
    } else {
        throwUnconfirmed(root);
    }
    // The mount is recorded only once the folder is known to be the vault: a record made while
    // its drive was away would name the disk below.
    if (!mount.isEmpty())
        result.mount = mount;
    return result;
}

void VaultFolder::checkNotAnotherFolder(const QString &root, const std::optional<Record> &recorded, Purpose purpose)
{
    if (!recorded || recorded->mark.isEmpty() || !QFileInfo(root).isDir())
        return;
    const Mark carried = markAt(root);
    if (carried.state != Mark::State::carried || carried.id != recorded->mark)
        throw refusal(root, carried, purpose);
}

void VaultFolder::makeFoldersBelow(const QString &root, const QString &folder)
{
    const QString base = QDir::cleanPath(root);
    const QString relative = QDir(base).relativeFilePath(QDir::cleanPath(folder));
    if (!QFileInfo(base).isDir() || relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        throwFolderMissing(base);
    QString current = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isDir())
            continue;
        if (::mkdir(QFile::encodeName(current).constData(), 0777) != 0 && !(errno == EEXIST && QFileInfo(current).isDir()))
            throwNotWritable(current, errno);
    }
}

std::optional<QString> VaultFolder::containerLocation(const QString &identifier, UserDefaults *defaults)
{
    Q_UNUSED(identifier) // one chosen folder serves the application's single container
    UserDefaults &source = defaults ? *defaults : UserDefaults::standard();
    const std::optional<QString> text = source.stringValue(settingKey());
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QString path = QDir::cleanPath(text->trimmed());
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

std::optional<VaultFolder::DownloadStatus> VaultFolder::downloadStatus(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    return DownloadStatus::current;
}

void VaultFolder::startDownloading(const QString &path)
{
    Q_UNUSED(path)
}

void VaultFolder::coordinateWriting(
    const QString &target, Intent intent, const std::function<void(const QString &)> &writer)
{
    Q_UNUSED(intent) // replacing and deleting both need the target to themselves
    const QString cleaned = QDir::cleanPath(target);
    TargetGates &gates = targetGates();
    const std::shared_ptr<std::mutex> gate = gates.acquire(cleaned);
    struct GateRelease
    {
        TargetGates &gates;
        const QString &target;
        const std::shared_ptr<std::mutex> &gate;
        ~GateRelease() { gates.release(target, gate); }
    } releasing {gates, cleaned, gate};
    const TargetLock lock(cleaned + QStringLiteral(".lock"));
    writer(cleaned);
}

QThreadPool *VaultFolder::pool()
{
    // Never destroyed: a destroyed pool waits for its threads for as long as they run. The
    // process's end waits for it within its bound instead.
    static QThreadPool *threads = [] {
        auto *created = new QThreadPool();
        created->setObjectName(QStringLiteral("vault"));
        ProcessExit::waitAtEnd(created);
        return created;
    }();
    return threads;
}

std::shared_ptr<Clock> VaultFolder::clock()
{
    QMutexLocker locker(&clockMutex);
    if (!clockSlot())
        clockSlot() = Clock::system();
    return clockSlot();
}

void VaultFolder::setClock(std::shared_ptr<Clock> clock)
{
    QMutexLocker locker(&clockMutex);
    clockSlot() = std::move(clock);
}
