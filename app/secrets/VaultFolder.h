#pragma once

#include "app/core/BrevanoError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class UserDefaults;

// The cloud drive the vault keeps its copies in. On this platform it is a plain folder the user
// picks in the settings (a synced or network folder, for instance); every item in it is on this
// computer, so it always counts as current, and writers serialise through a lock file beside
// their target, which also keeps other processes out.
class VaultFolder
{
public:
    // A lock that could not be taken, or a folder that could not be prepared for a write.
    class Error : public BrevanoError
    {
    public:
        using BrevanoError::BrevanoError;
    };

    enum class DownloadStatus { notDownloaded, downloaded, current };
    enum class Intent { replacing, deleting };

    // The text setting that names the folder; unset or empty means there is no container.
    static QString settingKey() { return QStringLiteral("vaultFolderPath"); }

    // The container root for an identifier: the chosen folder as an absolute, clean path, or
    // nothing when no folder is set (a relative path counts as unset: it would depend on the
    // working folder). Reads the standard defaults unless others are given. Any thread.
    static std::optional<QString> containerLocation(const QString &identifier, UserDefaults *defaults = nullptr);

    // The item's downloading status; nothing when it cannot be read (no item at the path).
    static std::optional<DownloadStatus> downloadStatus(const QString &path);
    // Asks for the item to be brought to this computer. Everything already is; kept so the wait
    // loops read as they would against a remote drive. Failures are ignored by callers.
    static void startDownloading(const QString &path);

    // Runs `writer` with the target's location while holding "<target>.lock" in the target's
    // parent folder, so two writers of the same target (in any process) never overlap. The
    // parent must exist. Throws Error when the lock cannot be taken; the writer's own exceptions
    // pass through after the lock is released.
    static void coordinateWriting(
        const QString &target, Intent intent, const std::function<void(const QString &)> &writer);

    // The clock of the download waits (the system clock unless a test sets another).
    static std::shared_ptr<Clock> clock();
    static void setClock(std::shared_ptr<Clock> clock);
};
