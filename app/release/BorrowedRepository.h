#pragma once

#include "app/release/LocalGit.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A private repository of ours in which the commands that carry the token run: it borrows the
// code folder's object store and a copy of its refs, and its settings are ours, so nothing the
// folder's own settings name is read, let alone run, while the login exists. Ref names are kept
// as git wrote them: they need not be UTF-8.
struct BorrowedRepository {
    std::unique_ptr<QTemporaryDir> dir; // the git folder
    std::optional<QString> objects; // the folder's object store, for a fetch or push
    QHash<QByteArray, QByteArray> refs; // the folder's plain refs as copied in: name → object
    QHash<QByteArray, QByteArray> symbolic; // its symbolic refs, copied as such: name → the ref named
    QSet<QByteArray> checkedOut; // the refs the folder's work trees have checked out, links followed
    QString commonDir; // the folder's git folder that its work trees share, where its refs are kept
    QString shallowFile; // the folder's list of cut-off commits (a shallow clone's)
    std::optional<QByteArray> shallow; // its contents as copied in, when it exists

    BorrowedRepository() = default;
    ~BorrowedRepository();
    BorrowedRepository(const BorrowedRepository &) = delete;
    BorrowedRepository &operator=(const BorrowedRepository &) = delete;

    // Makes the private repository for a command. A fetch or push borrows the folder's object
    // store (fetched objects land in it, as a fetch in the folder would put them) and gets a copy
    // of its refs, symbolic ones as symbolic, and of its list of cut-off commits; an ls-remote
    // needs neither. Reading them runs none of the folder's programs and happens before any login
    // exists. Throws `LocalGit::LaunchFailed` when the folder cannot be read so.
    static QCoro::Task<std::unique_ptr<BorrowedRepository>> borrowFolder(const LocalGit &git, bool withObjects);

    // Sets in the folder what a fetch here changed, once the login is gone: what a fetch in the
    // folder would move and nothing else: no branch, and no ref a work tree has checked out;
    // nothing through a link among the folder's ref files, and nothing when a work tree's HEAD
    // would move with it. Returns the fetch's result, failed when it cannot.
    QCoro::Task<LocalGit::Result> settleFetch(const LocalGit &git, const QStringList &arguments, LocalGit::Result result) const;

    // Puts the list of cut-off commits in place whole, or removes it.
    static bool replaceShallow(const QString &path, const std::optional<QByteArray> &contents);
};
