#pragma once

// The GitHub login of a command that talks to GitHub, and the checks that decide whether the
// command may be given it. Part of the runner's child-process side (see GitProcess.h).
#include "app/release/LocalGit.h"

#include <QTemporaryDir>

#include <memory>

class QProcess;
struct BorrowedRepository;

// The login our credential helper answers, held where only the git command it is given to can
// reach it: memory with no name in any folder, sealed against change, whose descriptor that one
// command inherits (the helper opens it again through /dev/fd, so every question git asks gets
// the whole answer). Where the system has no such memory, a file in a private folder that exists
// while the command runs.
class GitLogin
{
public:
    explicit GitLogin(const QString &token);
    ~GitLogin();
    GitLogin(const GitLogin &) = delete;
    GitLogin &operator=(const GitLogin &) = delete;

    // What the helper reads.
    QString path() const;
    // Hands the descriptor to the command about to start, and to nothing else.
    void passTo(QProcess &process) const;

private:
    // A file only this user can read; one that could not be written whole is removed again.
    static QString writeLoginFile(const QTemporaryDir &folder, const QByteArray &bytes);

    int m_descriptor = -1;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_file;
};

namespace GitProcess {

// Where git fetches and pushes `address`, in the folder or in a private repository of ours.
QCoro::Task<std::optional<LocalGit::Destination>> destinationIn(
    const LocalGit &git, QString address, const BorrowedRepository *borrowed);

// Whether git, as the command's settings stand, goes to `address` itself: a push to it alone.
bool goesTo(const std::optional<LocalGit::Destination> &where, const QStringList &arguments, const QString &address);

// Whether a command that talks to GitHub may be handed the token: git heeds the settings that
// keep the login from the folder's programs, the command names GitHub's HTTPS address of a
// repository, git really goes there (every insteadOf, pushInsteadOf and remote entry applied,
// an empty insteadOf included), and the folder changes nothing about how it is reached.
QCoro::Task<bool> tokenMayGo(const LocalGit &git, const QStringList &arguments);

} // namespace GitProcess
