#pragma once

#include "app/model/ProfileSpace.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running Brevano per profile, so two writers never meet on one store. The holder keeps a
// lock file beside the profile's store (a lock left by a process that is gone is taken over) and
// listens on a local socket, where a second start asks it to bring its window forward.
class ProfileLock : public QObject
{
    Q_OBJECT
public:
    ~ProfileLock() override;

    // The space's lock, or null when a running process holds it.
    static std::unique_ptr<ProfileLock> tryTake(const ProfileSpace &space);
    // Asks the running holder of the space's lock to come forward; false when none answered.
    static bool askHolderToComeForward(const ProfileSpace &space);

    // The lock file and the socket's name of a space.
    static QString lockPath(const ProfileSpace &space);
    static QString socketName(const ProfileSpace &space);

    const ProfileSpace &space() const { return m_space; }

Q_SIGNALS:
    // A second start of the same profile asked for this one's window.
    void comeForwardRequested();

private:
    explicit ProfileLock(const ProfileSpace &space);

    ProfileSpace m_space;
    std::unique_ptr<QLockFile> m_file;
    QLocalServer *m_server = nullptr;
};
