#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// A profile's workspace as storage sees it: where its store file and folders lie and under which
// names its settings and keyring items are kept. Paths are plain folder and file paths without a
// trailing separator. Nothing here creates a folder.
//
//   default space:  <base>/VandrelStore-v2.store, <base>/Library
//   other spaces:   <base>/Profiles/<lower-case id>/VandrelStore.store, .../Library
struct ProfileSpace
{
    QUuid id;

    ProfileSpace()
        : id(defaultID())
    { }
    explicit ProfileSpace(const QUuid &profileID)
        : id(profileID)
    { }

    // 00000000-0000-0000-0000-000000000001, the default ("Personal") profile.
    static QUuid defaultID();
    bool isDefault() const { return id == defaultID(); }

    // The process-wide active space, guarded by a lock: any thread may read a copy; only the
    // profile store writes it, on the main thread. Starts as the default space. Read it at the
    // moment of use; do not keep it.
    static ProfileSpace current();
    static void setCurrent(const ProfileSpace &space);

    // The user's data folder followed by "VandrelStore" (on Linux the XDG data folder).
    static QString baseFolder();
    // Absent for the default space, else <base>/Profiles/<lower-case id>.
    std::optional<QString> folder() const;
    // `folder`, or the base folder for the default space.
    QString rootFolder() const;
    QString storePath() const;
    // Project copies under another root (the vault's): root/Projects for the default space, else
    // root/Profiles/<lower-case id>/Projects.
    QString projectsFolder(const QString &root) const;
    // A setting key or keyring service name of this workspace: unchanged in the default space,
    // else followed by ".profile." and the lower-case id.
    QString scopedKey(const QString &name) const;
    // `scopedKey` in the current space.
    static QString currentScopedKey(const QString &name) { return current().scopedKey(name); }

    // The lower-case canonical text of an id, as used in paths and scoped names.
    static QString lowerID(const QUuid &id);

    friend bool operator==(const ProfileSpace &, const ProfileSpace &) = default;
};

inline size_t qHash(const ProfileSpace &space, size_t seed = 0) noexcept
{
    return qHash(space.id, seed);
}
