#pragma once

#include "app/core/BrevanoError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class QThreadPool;
class UserDefaults;

// The cloud drive the vault keeps its copies in. On this platform it is a plain folder the user
// picks in the settings (a synced or network folder, for instance); every item in it is on this
// computer, so it always counts as current. Writers of one target serialise: inside the process
// they wait for each other, and another process is kept out by a kernel lock on a file beside the
// target, which the system drops with its holder however it ends (so a file left by a crash or
// brought over from another computer never blocks).
class VaultFolder
{
public:
    // A lock that could not be taken, or a folder that could not be prepared for a write.
    class Error : public BrevanoError
    {
    public:
        enum class Kind {
            other,
            // The folder at the chosen path is not the vault: another drive, or a folder without
            // the vault's mark. Only the user can settle it, by choosing the folder again.
            notTheVault,
            // Chosen with an earlier version, holding nothing that proves it is the vault: its
            // drive may be away. The user confirms it by choosing it again.
            unconfirmed,
            // The folder carries no mark where the vault's was recorded: another drive without
            // one, or the mark was removed.
            markMissing,
            // What stands at the mark's name holds no mark: a damaged mark file (choosing the
            // folder again mends it), or something else that is not a mark at all.
            markDamaged,
        };
        using BrevanoError::BrevanoError;
        Error(Kind kind, QString userMessage, QString detail)
            : BrevanoError(std::move(userMessage), std::move(detail))
            , m_kind(kind)
        { }
        Kind kind() const noexcept { return m_kind; }
        // Whether choosing the vault folder again is the way on.
        bool asksForFolder() const noexcept { return m_kind != Kind::other; }
        // Whether trying the same again can help (the vault's drive may come back): not where only
        // the user settles it, by choosing the folder again or moving an item away.
        bool retryHelps() const noexcept { return m_kind != Kind::unconfirmed && m_kind != Kind::markDamaged; }

    private:
        Kind m_kind = Kind::other;
    };

    enum class DownloadStatus { notDownloaded, downloaded, current };
    enum class Intent { replacing, deleting };

    // The text setting that names the folder; unset or empty means there is no container.
    static QString settingKey() { return QStringLiteral("vaultFolderPath"); }

    // The setting that records where the chosen folder stood when it was chosen and what tells it
    // from any other folder at its path: {"folder": <the folder's path>, "mount": <the mount point
    // that held it>, "mark": <the id of its mark>, "confirmed": <chosen by the user with marks in
    // use>}. A drive that is unmounted leaves its mount point behind as a plain, empty folder of
    // the disk below, and another drive may be mounted at the same place: neither carries the mark.
    // Records of earlier versions have only "folder" and "mount" (or no record at all).
    static QString volumeKey() { return QStringLiteral("vaultFolderVolume"); }
    // The file in the chosen folder that carries its mark: {"vault": <a random id>}.
    static QString markFileName() { return QStringLiteral(".brevano-vault"); }
    // A mark file is a few bytes; a larger file at its name was never one.
    static constexpr qint64 largestMark = 4096;

    // What stands at the mark's name in a folder.
    struct Mark
    {
        enum class State {
            missing, // nothing
            carried, // a mark: `id`
            // A small regular file that holds no mark (empty, garbled or unreadable): a mark a
            // fault damaged, or a small file of the user's. Only such a file is ever taken out of
            // the mark's place, only when the user chooses the folder again, and it is kept
            // beside it under a new name ("<mark>.damaged-<id>"), never removed.
            damaged,
            // Something that was never a mark (a folder, a link, a pipe or device, a large file):
            // left as it is.
            foreign,
        };
        State state = State::missing;
        QString id;
        // The damaged file's identity, so that only the very file looked at is replaced.
        quint64 device = 0;
        quint64 inode = 0;
    };

    // What is refused, for the refusal's words.
    enum class Purpose { copy, read };

    struct Record
    {
        QString folder;
        QString mount; // empty when not known
        QString mark; // empty: chosen before folders were marked, or the mark not placed yet
        bool confirmed = false; // the user chose it with this version: a mark may go in unproven
        friend bool operator==(const Record &, const Record &) = default;
    };

    // Makes `folder` the chosen one: its clean absolute path, the mount that holds it now, and its
    // mark (the one it carries already, else a new one in place of a missing or damaged one;
    // placed at the first copy when it cannot be placed now). The choice is kept in every case;
    // answers why the folder could not be marked now (the copies will fail the same way), or
    // nothing.
    static std::optional<Error> choose(const QString &folder, UserDefaults *defaults = nullptr);
    // `choose` in its two halves, so that its file work runs off the window's thread: what choosing
    // `folder` finds and places there (blocking), then the choice kept in the settings.
    struct Choice
    {
        Record record;
        std::optional<Error> trouble;
    };
    static Choice prepareChoice(const QString &folder);
    static std::optional<Error> keepChoice(const Choice &choice, UserDefaults *defaults = nullptr);
    // The record of `folder`; nothing when the record is of another folder or none.
    static std::optional<Record> record(const QString &folder, UserDefaults *defaults = nullptr);
    static void storeRecord(const Record &record, UserDefaults *defaults = nullptr);
    // The mount point recorded for `folder`; nothing when the record is of another folder or none.
    static std::optional<QString> recordedMount(const QString &folder, UserDefaults *defaults = nullptr);

    // Blocking (never on a pipe: the mark is read as the file itself, not through a link, without
    // waiting, up to `largestMark`). The mark `root` carries; nothing when it has none (or none
    // that can be read).
    static std::optional<QString> markIn(const QString &root);
    // Blocking, read the same way. What stands at the mark's name in `root`.
    static Mark markAt(const QString &root);
    // Blocking. Gives `root` a new mark unless it carries one already (also one that another
    // process placed at the same moment); answers the mark it carries then. A damaged mark is
    // replaced only when `mendDamaged` says so (the user chose the folder again). Throws Error when
    // the mark cannot be written, or (markDamaged) when what stands at its name is kept.
    static QString placeMark(const QString &root, bool mendDamaged = false);
    // The refusal of a folder at the vault's place that carries `found` where the vault's mark
    // was recorded: another drive's mark, none, a damaged one.
    static Error refusal(const QString &root, const Mark &found, Purpose purpose);

    // The mount point of a mount table (the text of /proc/self/mountinfo) that holds `path`, an
    // absolute path with no symbolic links in it.
    static QString mountPointOf(const QString &path, const QString &mountTable);
    // This process's mount table; empty when it cannot be read.
    static QString mountTable();

    // Blocking; before anything is written into the chosen folder `root`. Checks that it is still
    // there as chosen: an existing folder, on the mount `recorded` names when there is a record
    // (not on a disk below it, where an unmounted drive leaves its bare mount point), and on a
    // disk that can be written. Answers the mount that holds it now, for the caller to record
    // when it differs. Throws Error saying what is wrong ("The vault folder's drive isn't
    // connected." and the like). `table` is the mount table (this process's when empty).
    static QString checkChosen(
        const QString &root, const std::optional<QString> &recorded, const QString &table = QString());
    // Only the first of those checks, for reading the folder: throws Error when the recorded mount
    // no longer holds it ("The vault folder's drive isn't connected."); answers the mount that does.
    static QString checkMounted(
        const QString &root, const std::optional<QString> &recorded, const QString &table = QString());

    // Blocking; before anything is written into the chosen folder `root`: `checkChosen`, then
    // whether it is the vault. With a recorded mark the folder must carry it; without one (a folder
    // chosen with an earlier version) it gets its mark only where that is certain: it carries a
    // mark already, the user chose it with this version, or it holds this profile's vault
    // (`profileVault`, the profile's folder in it, holds a project's copy). Answers the record to
    // keep; throws Error (notTheVault, unconfirmed) with nothing written.
    static Record checkIdentity(const QString &root, const std::optional<Record> &recorded,
        const QString &profileVault, const QString &table = QString());
    // Blocking; before removing or reading anything in `root`: throws Error (`refusal`) when the
    // folder there carries another mark than the recorded one, or none.
    static void checkNotAnotherFolder(
        const QString &root, const std::optional<Record> &recorded, Purpose purpose = Purpose::copy);

    // Makes the folders from `root` (which must exist: it is never made) down to `folder`.
    // Throws Error when one cannot be made.
    static void makeFoldersBelow(const QString &root, const QString &folder);

    // The container root for an identifier: the chosen folder as an absolute, clean path, or
    // nothing when no folder is set (a relative path counts as unset: it would depend on the
    // working folder). Reads the standard defaults unless others are given. Any thread.
    static std::optional<QString> containerLocation(const QString &identifier, UserDefaults *defaults = nullptr);

    // The item's downloading status; nothing when it cannot be read (no item at the path).
    static std::optional<DownloadStatus> downloadStatus(const QString &path);
    // Asks for the item to be brought to this computer. Everything already is; kept so the wait
    // loops read as they would against a remote drive. Failures are ignored by callers.
    static void startDownloading(const QString &path);

    // Runs `writer` with the target's location while holding the target, so two writers of the
    // same target never overlap. A writer of this process waits for the one before it; one of
    // another process holding "<target>.lock" (in the target's parent folder) fails the call at
    // once, never waiting. The parent must exist. Throws Error when the lock cannot be taken,
    // naming the cause (another writer, a full or unwritable folder); the writer's own exceptions
    // pass through after the lock is released and its file removed.
    static void coordinateWriting(
        const QString &target, Intent intent, const std::function<void(const QString &)> &writer);

    // The threads the vault's file work runs on. Not the application's shared pool: a copy into a
    // slow or hung folder must not hold the program's exit, which waits for that pool.
    static QThreadPool *pool();

    // The clock of the download waits (the system clock unless a test sets another).
    static std::shared_ptr<Clock> clock();
    static void setClock(std::shared_ptr<Clock> clock);
};
