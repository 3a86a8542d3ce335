#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// File-system links among the files in which a git folder keeps its refs. Git follows them
// without a word: a ref written through a folder link lands wherever the link leads (another
// clone's branches, a folder outside the repository), and a branch that is a link to GitHub's
// copy moves whenever a fetch sets that copy. Git itself makes none there. A file with a second
// name (a hard link) is refused as well: the other name may belong to another clone, whose git
// then moves this folder's ref, and a ref log is appended to in place, through every name. So is
// anything that is neither a file nor a folder (a named pipe, a socket, a device): git reading it
// would wait for good or read what it makes. Entries are looked at by lstat alone, never opened.
namespace RefLinks {

struct Found {
    enum class Kind {
        link, // a symbolic link
        sharedFile, // a file with more than one name
        pipe, // a named pipe: git reading it waits for a writer, for good
        socket,
        device, // a character or block device: reading it gives what the device makes
    };
    Kind kind = Kind::link;
    QString path; // absolute
    QString target; // what a link says it leads to, as written
};

// The first link, shared file or other entry that is no file or folder, by name order, under the git folder's refs/, its ref logs
// (logs/) and its list of packed refs, and under each linked work tree's own refs and ref logs
// (worktrees/<name>/refs, …/logs). Walked without following any link; nothing when there is none
// or the folder cannot be read.
std::optional<Found> firstIn(const QString &commonDir);

// The first link, shared file or other entry that is no file or folder on the way to the files git writes when it sets these refs (each
// ref's file and its log, every folder above them from refs/ and logs/ on) and, when `packed`, the
// list of packed refs, which a deletion rewrites.
std::optional<Found> onTheWay(const QString &commonDir, const QList<QByteArray> &refs, bool packed);

} // namespace RefLinks
