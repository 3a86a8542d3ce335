#pragma once

#include "app/core/ComeForward.h"
#include "app/core/FileLock.h"
#include "app/model/ProfileSpace.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// One running Brevano per profile, so two writers never meet on one store. The holder keeps an
// advisory lock on an open lock file beside the profile's store, and another on the folder that
// holds the store: the system drops both the moment the holder ends, however it ends, so a lock
// never outlives its process (whatever the file still says, wherever it was copied from). The
// file itself stays; only the lock on it counts. A lock file removed while its holder runs (a
// clean-up, a synced or restored data folder) frees nothing: the folder's lock still stands. The
// holder also listens on a local socket, where a second start asks it to bring its window forward,
// and locks a file beside that socket, which is named after the store's path: a data folder swapped
// whole under its holder (renamed away and replaced) frees nothing either.
class ProfileLock : public QObject
{
    Q_OBJECT
public:
    // Lets go of the lock, as `release` does.
    ~ProfileLock() override;

    // Why a lock was not taken.
    enum class Refusal {
        held, // another process holds it
        notAFile, // the lock's place holds a link, a folder, a pipe or a device
        cannotWrite, // the file cannot be made or opened there (a full disk, a folder that cannot be written)
    };
    struct Attempt
    {
        std::unique_ptr<ProfileLock> lock; // set when taken
        Refusal refusal = Refusal::held;
        int error = 0; // the system's error number of a `cannotWrite` refusal
    };
    // Takes the space's lock without waiting. Nothing is followed or read at the lock's place, so a
    // link, a pipe or a device there is refused at once.
    static Attempt take(const ProfileSpace &space);
    // Answers second starts of the profile (`comeForwardRequested`) for as long as the lock is held.
    // Until then a second start finds nobody listening and waits: the holder is still starting.
    void listenForSecondStarts();
    // The holder is quitting: a second start hears so (no window comes forward) and its connection
    // stays open until the lock goes, which is when that start can go on.
    void answerQuitting();
    // Lets go of the lock and stops listening; the file stays. Safe to call more than once.
    void release();
    bool isHeld() const { return m_fileLock.isHeld(); }

    // What the holder of a space's lock said when a second start asked it to come forward.
    using Answer = ComeForwardServer::Answer;
    // `waiting` is called once a quitting holder has answered and the wait for it begins, so the
    // asker can say what it waits for; `where` names the session of a holder that runs elsewhere.
    static Answer askHolderToComeForward(const ProfileSpace &space, std::chrono::milliseconds patience,
        const std::function<void()> &waiting = {}, QString *where = nullptr);

    // Where the holder of a space's lock runs, as seen from here: it keeps a lock beside its socket
    // in its runtime folder, so a holder that locked this process's runtime folder listens where
    // this one asks. One started in another session (another login, su, ssh: another runtime
    // folder) or one whose runtime folder takes no lock cannot be reached from here.
    enum class Reach {
        here, // it holds the lock beside the socket this process asks on
        elsewhere, // it holds no lock here: another runtime folder
        unknown, // the runtime folder takes no lock from here (read-only, missing, not a folder)
    };
    static Reach holderReach(const ProfileSpace &space);

    // The lock file, the socket's name and the lock beside the socket of a space.
    static QString lockPath(const ProfileSpace &space);
    static QString socketName(const ProfileSpace &space);
    static QString runtimeLockPath(const ProfileSpace &space);

    const ProfileSpace &space() const { return m_space; }

Q_SIGNALS:
    // A second start of the same profile asked for this one's window.
    void comeForwardRequested();

private:
    ProfileLock(const ProfileSpace &space, FileLock fileLock, FileLock folderLock, FileLock runtimeLock);
    // The lock beside the second-start socket, in the user's runtime folder.
    static FileLock takeRuntimeLock(const ProfileSpace &space);

    ProfileSpace m_space;
    FileLock m_fileLock;
    FileLock m_folderLock; // not held where the folder cannot be locked (then the file's lock alone counts)
    FileLock m_runtimeLock; // not held where the runtime folder cannot take it
    ComeForwardServer *m_server = nullptr;
    bool m_quitting = false;
};
