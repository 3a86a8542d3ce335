#pragma once

#include <QString>
#include <QUuid>

class Project;
class UserDefaults;

// What the active profile remembers of its projects' folders on this computer: which ones were
// made. A recorded project whose folder is absent had it taken away (moved, deleted, a drive
// gone); an unrecorded one may simply have nothing on disk yet. The record lives in the profile's
// settings, beside the library rather than in it, so it outlasts the folder it speaks of.
class ProjectFolders
{
public:
    // Profile-scoped: a list of lower-case project ids.
    static QString madeKey() { return QStringLiteral("projectFoldersMade"); }

    enum class State {
        present, // a folder Brevano can read
        missing, // not there, though it was made (or the project's own records say files lived in it)
        unreadable, // something stands there that cannot be read as a folder
        notMadeYet, // not there, and nothing says it ever was
    };

    // Over the standard settings and the profile current now.
    ProjectFolders();
    ProjectFolders(UserDefaults &defaults, QString scopedKey);

    bool isRecorded(const QUuid &id) const;
    void record(const QUuid &id);
    void forget(const QUuid &id);

    // What stands at `folder`, the folder of `project`. A folder found there is recorded.
    //
    // A project kept before folders were recorded has no record: its absent folder counts as
    // missing only when the project names a file inside it (its icon, a background image), so a
    // project that never had files is never locked out.
    State state(const Project &project, const QString &folder);
    // What stands at `folder` by itself: present, unreadable, or absent (told as notMadeYet).
    static State look(const QString &folder);
    // Makes the folder (with the library around it) and records it; false when it cannot be made.
    bool make(const QUuid &id, const QString &folder);

    // Whether the project's folder is gone for good reason to stop writers (the vault copy, the
    // screens): missing or unreadable, over the standard settings.
    static bool isGone(const Project &project, const QString &folder);

private:
    QStringList ids() const;

    UserDefaults &m_defaults;
    QString m_key;
};
