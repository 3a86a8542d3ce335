#pragma once

#include <QString>
#include <chrono>

// An advisory kernel lock on a file or a folder, held for as long as the object lives (or until
// `release`). The system drops it with its holder however that ends, so a lock never outlives its
// process, whatever is left on disk. Two opens of one place conflict like two processes, also
// inside one process. A wait for a lock always has a bound: a holder that is stopped or hung keeps
// its lock for as long as it likes, and nobody may wait for it for ever.
class FileLock
{
public:
    enum class Outcome {
        held, // taken
        busy, // another holder kept it for the whole wait
        unsupported, // the place was opened, but its file system takes no kernel locks
        notAFile, // (files only) a link, a folder, a pipe or a device stands at the place
        failed, // the place could not be opened, or the lock failed otherwise: see `error`
    };
    // Whether a link at a folder's place is followed to the folder it names.
    enum class Links { follow, refuse };
    // Shared holders keep only an exclusive one out (and are kept out by it), not each other.
    enum class Mode { exclusive, shared };

    // Locks the file at `path`, made (readable and writable by the owner only) when missing.
    // Nothing at the place is followed, read or waited on: a link, a pipe or a device there is
    // `notAFile` at once. Waits up to `wait` for another holder to let go (zero: not at all).
    static FileLock onFile(const QString &path, std::chrono::milliseconds wait = std::chrono::milliseconds(0),
        Mode mode = Mode::exclusive);
    // Locks the existing folder at `path`.
    static FileLock onFolder(const QString &path, std::chrono::milliseconds wait = std::chrono::milliseconds(0),
        Links links = Links::follow);

    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    Outcome outcome() const { return m_outcome; }
    bool isHeld() const { return m_fd >= 0 && m_outcome == Outcome::held; }
    // The system's error number of an `unsupported`, `notAFile` (0 when the place was opened and
    // found to be no file) or `failed` outcome; 0 otherwise.
    int error() const { return m_error; }
    // The place opened (held or busy) belongs to this process's user. A lock on another user's
    // file says nothing about this user's programs, whoever holds it.
    bool isOwnedByUser() const { return m_ownedByUser; }
    // The locked file or folder is still the one at `path`: not removed or replaced since.
    bool isAt(const QString &path) const;
    // Lets go of the lock. Safe to call more than once.
    void release();

private:
    static FileLock take(const QString &path, int flags, bool file, std::chrono::milliseconds wait, Mode mode);

    int m_fd = -1;
    Outcome m_outcome = Outcome::failed;
    int m_error = 0;
    bool m_ownedByUser = false;
};
