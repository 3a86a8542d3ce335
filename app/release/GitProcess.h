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
