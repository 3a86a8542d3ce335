#include "app/secrets/VaultFolder.h"

#include "app/core/Clock.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Long enough for a large project's copy by another process; a lock left by a process that is
// gone is taken over at once.
constexpr int lockTimeoutMs = 5 * 60 * 1000;

QMutex clockMutex;
std::shared_ptr<Clock> &clockSlot()
{
    static std::shared_ptr<Clock> slot;
    return slot;
}

} // namespace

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
    QLockFile lock(cleaned + QStringLiteral(".lock"));
    // Only a dead owner makes a lock stale: a slow copy by a live process must not be broken.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(lockTimeoutMs)) {
        throw Error(QCoreApplication::translate("VaultFolder",
                        "Another copy of the project is still being written to the vault folder. Try again "
                        "later."),
            QStringLiteral("lock %1 not taken (QLockFile error %2)")
                .arg(QFileInfo(cleaned).fileName())
                .arg(int(lock.error())));
    }
    writer(cleaned);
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
