#pragma once

// The child-process side of `LocalGit`, shared by its runner and by the private repository the
// commands with the login run in. Not for other callers: they go through `LocalGit`.
#include "app/release/LocalGit.h"

#include <QTemporaryDir>

struct BorrowedRepository;

namespace GitProcess {

// The git subcommand: the first argument that is not a leading "-c name=value" option.
QString subcommand(const QStringList &arguments);

// The address a fetch, push or ls-remote is given: its first argument that is not an option.
QString remoteAddress(const QStringList &arguments);

// What a command keeps of each of its streams: its words (standard error: progress, a hook's
// text) keep their first and last MiB, with a line in between that says how much was left out;
// its output is kept whole up to `keptOutputBytes`, a listing of refs (every branch, tag and
// remote-tracking ref of a large monorepo: two million refs and more) up to `keptListingBytes`, and past
// that the command counts as failed with nothing of its output kept, so no cut listing is ever
// read as whole.
inline constexpr qsizetype keptErrorBytes = 1024 * 1024; // at each end
inline constexpr qsizetype keptOutputBytes = 16 * 1024 * 1024;
inline constexpr qsizetype keptListingBytes = 256 * 1024 * 1024;

// How much of its output a command keeps: `keptListingBytes` for the commands that list refs.
qsizetype outputBound(const QStringList &arguments);

// The first and the last bytes of a stream, and how many went by between them.
class KeptStream
{
public:
    KeptStream(qsizetype first, qsizetype last);
    void append(QByteArrayView chunk);
    qint64 total() const { return m_total; }
    qint64 leftOut() const;
    // What is kept, with the line that says how much was left out where something was; cut
    // between characters, so kept UTF-8 stays UTF-8.
    QByteArray bytes() const;

private:
    qsizetype m_first = 0;
    qsizetype m_last = 0;
    qint64 m_total = 0;
    QByteArray m_head;
    QByteArray m_tail;
};

// Runs one git command. `untranslated`: git's messages in English, for output that is read by
// its words. `borrowed`: the command runs in that private repository instead of the folder.
QCoro::Task<LocalGit::Result> run(const LocalGit &git, QStringList arguments, std::optional<QByteArray> input,
    bool trim, bool untranslated = false, const BorrowedRepository *borrowed = nullptr);

// The standard output of a command that must succeed, as git wrote it; nothing otherwise.
QCoro::Task<std::optional<QByteArray>> readBytes(
    const LocalGit &git, QStringList arguments, const BorrowedRepository *borrowed = nullptr);

// The same folder as `git`, read without a login and without showing git's lines.
LocalGit reader(const LocalGit &git);

// A private folder that lives as long as its owner; throws `LocalGit::LaunchFailed`.
std::unique_ptr<QTemporaryDir> privateFolder();

// Removes a folder of ours with everything in it, names that are not UTF-8 included, following
// no link; false when something stayed.
bool removeTree(const QString &path);

} // namespace GitProcess
