#include "app/secrets/VaultFolder.h"

#include "app/core/Clock.h"
#include "app/core/DiskTrouble.h"
#include "app/core/FileLock.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <cerrno>
#include <mutex>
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

void VaultFolder::choose(const QString &folder, UserDefaults *defaults)
{
    UserDefaults &target = defaults ? *defaults : UserDefaults::standard();
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    target.setValue(settingKey(), clean);
    const QString table = mountTable();
    if (table.isEmpty() || !QFileInfo(clean).isDir()) {
        target.remove(volumeKey());
        return;
    }
    recordMount(clean, mountPointOf(nearestExistingFolder(clean), table), &target);
}

std::optional<QString> VaultFolder::recordedMount(const QString &folder, UserDefaults *defaults)
{
    UserDefaults &source = defaults ? *defaults : UserDefaults::standard();
    const std::optional<QJsonValue> value = source.value(volumeKey());
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject record = value->toObject();
    const QString mount = record.value(QStringLiteral("mount")).toString();
    if (record.value(QStringLiteral("folder")).toString() != QDir::cleanPath(folder) || !mount.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return mount;
}

void VaultFolder::recordMount(const QString &folder, const QString &mount, UserDefaults *defaults)
{
    UserDefaults &target = defaults ? *defaults : UserDefaults::standard();
    target.setValue(volumeKey(),
        QJsonObject {{QStringLiteral("folder"), QDir::cleanPath(folder)}, {QStringLiteral("mount"), mount}});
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
    // Never destroyed: a destroyed pool waits for its threads, and the exit must not.
    static QThreadPool *threads = [] {
        auto *created = new QThreadPool();
        created->setObjectName(QStringLiteral("vault"));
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
