#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CancelToken;

// Runs this computer's git inside one code folder. Git never prompts: a missing login fails at
// once instead of waiting for an answer nobody can give. A code folder's own git settings (its
// .git/config, work-tree settings and what they include) may name programs (hooks, a file
// monitor, filters, a signature program, an ssh command, a remote's programs, credential helpers,
// a program for borrowed object stores, Git LFS's extensions and agents), files to write (a
// cookie jar) and ways to the network (a proxy, extra headers). What holds:
// - The GitHub token leaves this program only for one fetch, push or ls-remote that goes to
//   GitHub's HTTPS address of the repository it names, and only to that command: as sealed
//   memory with no name in any folder, whose descriptor that command inherits and our credential
//   helper reads (where the system has no such memory, a file in a private folder that exists
//   while the command runs). Nothing on disk holds it, and no argument, environment entry, log or
//   error text. What remains: a process of this user can reach a running git's descriptors and
//   memory through /proc where the system lets it, as it can reach this program's; git takes a
//   login from no place such a process could not. The command runs in a private repository of
//   ours that borrows the folder's object store and a copy of its refs, never in the folder: git
//   reads no setting of the folder and starts no hook of it, so nothing the folder's settings
//   name runs, is written or is reached while the login exists. The system's and the user's own
//   settings apply as always. Once the login is gone, a fetch's new refs are set in the folder
//   as a fetch there would set them: each by its own name without hooks, never through a
//   symbolic ref, never a branch, never a ref that a work tree's HEAD reaches through links (a
//   fetch that would move one fails whole); a ref goes only with --prune, and symbolic refs
//   (origin/HEAD) stay, and no new log is started for them. Right before they are set, no file
//   or folder on the way to a ref, its log or the list of packed refs may be a file-system link,
//   a file with a second name or anything but a file or folder (git would write where it leads);
//   right after, the same holds again (else the fetch fails and says what moved) and every work
//   tree's HEAD must still name what it named, or the refs are set back and the fetch fails.
// - Each command keeps a bounded part of what it prints: its error stream the first and the last
//   MiB with a line between them that says how much was left out, its output whole up to
//   16 MiB, a listing of refs up to 256 MiB (past that the command counts as failed, its output
//   dropped, so no cut listing is read, and says so first). The text is made
//   away from the window's thread.
// - The folder check's reads (status, diff) run no filter, file monitor or transport the folder
//   names (a diff of the work tree still runs the index hook, which git offers no way to stop).
//   Filters the user's own settings define (a large-file store's) do run, unless the folder's
//   settings would steer them.
// - Every other command runs in the folder with no login: staging and committing start the
//   folder's hooks and filters, as git always does.
class LocalGit
{
public:
    // A command that had to succeed exited with another status. No text of its own: callers
    // word their own problem from it.
    class Failure : public BrevanoError
    {
    public:
        Failure(QStringList arguments, qint32 status, QString output);
        QStringList arguments; // without the program path
        qint32 status = 0;
        QString output; // what git said: its output, then its error output
    };

    // No usable git executable was found.
    class Missing : public BrevanoError
    {
    public:
        Missing();
    };

    // Git could not be started at all.
    class LaunchFailed : public BrevanoError
    {
    public:
        explicit LaunchFailed(QString reason);
    };

    // Git ran longer than the command's time-out and was stopped.
    class TimedOut : public BrevanoError
    {
    public:
        TimedOut(QStringList arguments, std::chrono::milliseconds limit);
        QStringList arguments;
    };

    struct Result {
        qint32 status = 0;
        QString output; // standard output, trimmed
        QString error; // standard error, trimmed
        QByteArray bytes; // standard output as git wrote it: names in it need not be UTF-8
        // Both, for telling the user what git said: the output, then the error.
        QString text() const;
    };

    // What the user's own git settings (system and global, never a repository's) say about the
    // ssh program and the stored logins.
    struct OwnSettings {
        std::optional<QString> sshCommand; // core.sshCommand
        QList<std::pair<QString, QString>> credentialHelpers; // every credential.…helper entry, in order
    };

    // A stored folder opened again: the folder and, when the stored record had to be renewed,
    // the record to store in its place.
    struct OpenedFolder {
        QString folder;
        std::optional<QByteArray> refreshedBookmark;
    };

    // Where git really goes for an address once every rewrite of every settings file (the
    // folder's and the user's) is applied.
    struct Destination
    {
        QString fetch; // what fetch and ls-remote reach
        QStringList push; // what push sends to, each in turn
        bool operator==(const Destination &) const = default;
    };

    // What a chosen folder is, as far as GitHub goes.
    struct FolderState {
        enum class Kind {
            otherRemote, // a work tree whose remotes name no GitHub repository; `text` is the first remote's URL, user-info removed
            gitHub, // `text` is the repository's full name
            notRepository,
            noRemote,
            // something other than a plain file stands among the refs (a link, a pipe, ...): `text`
            // is the refusal, title and detail
            refsInTheWay,
        };
        Kind kind = Kind::notRepository;
        QString text;
        bool operator==(const FolderState &) const = default;
    };

    // Time-outs: local commands end quickly; the ones that talk to GitHub may move a whole history.
    static constexpr std::chrono::milliseconds localTimeout = std::chrono::minutes(5);
    static constexpr std::chrono::milliseconds remoteTimeout = std::chrono::minutes(30);

    LocalGit() = default;
    LocalGit(QString folder, std::optional<QString> token = std::nullopt);

    QString folder; // every command runs here
    std::optional<QString> token; // GitHub access token for fetch, push and ls-remote
    // Runs git in `folder` as a folder outside any repository: the search for a repository stops
    // there, so only the user's own settings apply. `folder` must not hold a repository itself.
    bool outsideRepository = false;
    // Stops a running command (git is killed) and makes the call throw `Cancelled`.
    std::shared_ptr<CancelToken> cancel;
    // Receives git's own output lines while a command runs (split at line feeds and carriage
    // returns), so a long fetch or push can show where it is. Never receives `credential` output.
    std::function<void(const QString &line)> outputLine;

    // git on PATH, then /usr/bin/git and /usr/local/bin/git: the first executable file.
    static std::optional<QString> gitExecutable();
    // The oldest git whose settings from the environment (GIT_CONFIG_COUNT) and whose
    // `--end-of-options` the protections here rely on.
    static constexpr int neededMajor = 2;
    static constexpr int neededMinor = 31;
    static QString neededVersion() { return QStringLiteral("%1.%2").arg(neededMajor).arg(neededMinor); }
    // The version `git --version` names ("2.39.5"), asked once per executable; the whole answer
    // when it names none; nothing when git is missing or cannot say.
    static QCoro::Task<std::optional<QString>> version();
    // Whether a version text is at least `neededVersion()`.
    static bool isRecentEnough(const QString &version);
    // Tests only: the candidate paths to try instead (an empty list restores the default search).
    static void setExecutableCandidates(QStringList candidates);

    // The child's environment for a command with these arguments: never interactive, the folder's
    // file monitor off, no signature checks in logs, and no optional index write (so reading the
    // status runs no index hook; a diff of the work tree still writes the index). Commands that
    // talk to GitHub (fetch, push, ls-remote) also run no hooks and no submodules, use the user's
    // own ssh command (else ssh in batch mode) and only the user's own credential helpers; with a
    // token, only a helper of ours that answers GitHub's login from `loginFile` (what the helper
    // reads: the /dev/fd name of a descriptor only that command inherits, or a private file that
    // exists while it runs). The login is made only when git, every rewrite applied,
    // really goes to GitHub's HTTPS address of the repository that the command names (see
    // `destination`) both in the folder and in the private repository the command then runs in
    // (the runner adds GIT_DIR and, for a fetch or push, GIT_OBJECT_DIRECTORY); otherwise the
    // command runs in the folder with no login. Every other command, except those that fill the
    // work tree from commits (switch, checkout, merge, reset), may use no transport at all, so a
    // partial clone never fetches through the folder's remote programs. Commands that only read
    // the work tree (status, diff) also get `filterSettings`: the folder's own filters put out of
    // reach (the runner reads them from the folder's settings).
    QProcessEnvironment environment(const QStringList &arguments, const OwnSettings &own = {},
        const std::optional<QString> &loginFile = std::nullopt,
        const QList<std::pair<QString, QString>> &filterSettings = {}) const;
    // Where git really fetches and pushes `address` in the folder; nothing when git cannot say.
    QCoro::Task<std::optional<Destination>> destination(QString address) const;
    // Removes the private folders of git commands that a crash or a quit mid-command left behind,
    // with any login waiting in them. Called once at start-up.
    static void removeLeftovers();
    // Reads `OwnSettings` outside any repository; nothing when git cannot say.
    static QCoro::Task<OwnSettings> ownSettings();
    // Whether the user's own git settings name a credential helper that may hold a GitHub login.
    // Reads settings only, never a login.
    static QCoro::Task<bool> keepsGitHubLogins();

    // Runs git with the arguments in the folder; standard input is the given text, else the null
    // device. A non-zero status is a result, not an error. Throws `Missing`, `LaunchFailed`,
    // `TimedOut` or `Cancelled`.
    QCoro::Task<Result> attempt(QStringList arguments, std::optional<QString> input = std::nullopt) const;
    // As `attempt`, but the output keeps its blanks at both ends (git's porcelain forms start with one).
    QCoro::Task<Result> attemptUntrimmed(QStringList arguments) const;
    // As `attempt`; a non-zero status throws `Failure`.
    QCoro::Task<QString> run(QStringList arguments, std::optional<QString> input = std::nullopt) const;

    // Git's stored GitHub login as `credential fill` answers it outside any repository, so only
    // the user's own settings answer; nothing when git fails or knows none. Never throws.
    static QCoro::Task<std::optional<Result>> storedGitHubLogin();
    // The GitHub password of that login, or nothing. Never throws; the password is never logged.
    static QCoro::Task<std::optional<QString>> storedGitHubToken();

    // Makes `storedGitHubToken` the GitHub client's fallback login, so an account that uses
    // git's own login works. Called once at start-up.
    static void installAsGitHubLogin();

    // A chosen folder is stored as our own record of its absolute path.
    static QByteArray bookmark(const QString &folder);
    // The folder of a stored record when it is a readable folder; nothing otherwise.
    static std::optional<OpenedFolder> folderURL(const QByteArray &bookmark);
    // Inside Flatpak or an app sandbox.
    static bool isSandboxed();

    // The GitHub repository the folder's remotes name ("origin" lines first), or nothing.
    static QCoro::Task<std::optional<QString>> gitHubRepository(QString folder);
    // Sorts a chosen folder into one of its cases; never throws. No git command reads a ref
    // before the refs are looked at.
    static QCoro::Task<FolderState> folderRepository(QString folder);
    // Adds the remote "origin" at the repository's HTTPS address; a refused add throws `Failure`.
    static QCoro::Task<void> addGitHubRemote(QString folder, QString repoFullName);
    // Checks that git reaches the repository on GitHub (with the token when one is given);
    // throws the problems of `LocalRelease::remoteGit`.
    static QCoro::Task<void> remoteBranches(QString folder, QString repoFullName, std::optional<QString> token);

    // A remote URL for showing or logging: any user name and password removed.
    static QString withoutUserInfo(const QString &url);
};
