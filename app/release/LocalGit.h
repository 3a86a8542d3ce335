#pragma once

#include "app/core/BrevanoError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;

// Runs this computer's git inside one code folder. Git never prompts: a missing login fails at
// once instead of waiting for an answer nobody can give. A GitHub token reaches git only through
// the child's environment, and only for the commands that talk to GitHub.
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
        QString output; // as `attempt` returned it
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
        QString output; // standard output and error together, trimmed
    };

    // A stored folder opened again: the folder and, when the stored record had to be renewed,
    // the record to store in its place.
    struct OpenedFolder {
        QString folder;
        std::optional<QByteArray> refreshedBookmark;
    };

    // What a chosen folder is, as far as GitHub goes.
    struct FolderState {
        enum class Kind {
            otherRemote, // a work tree whose remotes name no GitHub repository; `text` is the first remote's URL, user-info removed
            gitHub, // `text` is the repository's full name
            notRepository,
            noRemote,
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
    // Stops a running command (git is killed) and makes the call throw `Cancelled`.
    std::shared_ptr<CancelToken> cancel;
    // Receives git's own output lines while a command runs (split at line feeds and carriage
    // returns), so a long fetch or push can show where it is. Never receives `credential` output.
    std::function<void(const QString &line)> outputLine;

    // git on PATH, then /usr/bin/git and /usr/local/bin/git: the first executable file.
    static std::optional<QString> gitExecutable();
    // Tests only: the candidate paths to try instead (an empty list restores the default search).
    static void setExecutableCandidates(QStringList candidates);

    // The child's environment for a command with these arguments: never interactive; with a
    // token, an emptied credential helper and, for fetch, push and ls-remote only, GitHub's
    // authorization header.
    QProcessEnvironment environment(const QStringList &arguments) const;

    // Runs git with the arguments in the folder; standard input is the given text, else the null
    // device. A non-zero status is a result, not an error. Throws `Missing`, `LaunchFailed`,
    // `TimedOut` or `Cancelled`.
    QCoro::Task<Result> attempt(QStringList arguments, std::optional<QString> input = std::nullopt) const;
    // As `attempt`, but the output keeps its blanks at both ends (git's porcelain forms start with one).
    QCoro::Task<Result> attemptUntrimmed(QStringList arguments) const;
    // As `attempt`; a non-zero status throws `Failure`.
    QCoro::Task<QString> run(QStringList arguments, std::optional<QString> input = std::nullopt) const;

    // The GitHub password git's own credential configuration holds, or nothing. Never throws;
    // the password is never logged.
    static QCoro::Task<std::optional<QString>> storedGitHubToken(QString folder);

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
    // Sorts a chosen folder into one of the four cases; never throws.
    static QCoro::Task<FolderState> folderRepository(QString folder);
    // Adds the remote "origin" at the repository's HTTPS address; a refused add throws `Failure`.
    static QCoro::Task<void> addGitHubRemote(QString folder, QString repoFullName);
    // Checks that git reaches the repository on GitHub (with the token when one is given);
    // throws the problems of `LocalRelease::remoteGit`.
    static QCoro::Task<void> remoteBranches(QString folder, QString repoFullName, std::optional<QString> token);

    // A remote URL for showing or logging: any user name and password removed.
    static QString withoutUserInfo(const QString &url);
};
