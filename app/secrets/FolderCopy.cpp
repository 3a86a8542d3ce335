#include "app/secrets/FolderCopy.h"

#include "app/core/DiskTrouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace FolderCopy {

namespace {

fs::path nativePath(const QString &path)
{
    return fs::path(QFile::encodeName(QDir::cleanPath(path)).toStdString());
}

QString displayPath(const fs::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// `written` is the place being written when the failure came (empty when only reading): a full
// disk or a folder that refuses is said in words a person can act on. The error code alone
// does not tell (a copy that runs out of space can report an I/O error).
[[noreturn]] void fail(
    const QString &userText, const fs::path &path, const std::error_code &error, const fs::path &written = {})
{
    QString text = userText;
    if (!written.empty()) {
        QString cause = DiskTrouble::explain(displayPath(written));
        if (cause.isEmpty() && (error == std::errc::no_space_on_device || error.value() == EDQUOT))
            cause = DiskTrouble::sentence({DiskTrouble::Finding::diskFull, displayPath(written.parent_path())});
        if (!cause.isEmpty())
            text += QLatin1Char(' ') + cause;
    }
    throw CopyError(text, displayPath(path) + QStringLiteral(": ") + QString::fromStdString(error.message()));
}

QString copyFailedText()
{
    return QStringLiteral("The project's files could not be copied.");
}

// Copies the folder `source` (already known to be a real folder) into `destination`, which must
// not exist. Links and special files are left out; nothing is followed.
void copyFolder(const fs::path &source, const fs::path &destination)
{
    std::error_code error;
    if (!fs::create_directory(destination, error)) {
        if (!error)
            error = std::make_error_code(std::errc::file_exists);
        fail(copyFailedText(), destination, error, destination);
    }
    fs::directory_iterator it(source, fs::directory_options::none, error);
    if (error)
        fail(copyFailedText(), source, error);
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            fail(copyFailedText(), source, error);
        const fs::path from = it->path();
        const fs::path to = destination / from.filename();
        const fs::file_status status = it->symlink_status(error);
        if (error)
            fail(copyFailedText(), from, error);
        if (fs::is_directory(status)) {
            copyFolder(from, to);
        } else if (fs::is_regular_file(status)) {
            if (!fs::copy_file(from, to, fs::copy_options::none, error))
                fail(copyFailedText(), from, error, to);
        }
        // Symbolic links, sockets, pipes and devices are not part of a project's files.
    }
    if (error)
        fail(copyFailedText(), source, error);
}

} // namespace

void copyTree(const QString &source, const QString &destination)
{
    const fs::path from = nativePath(source);
    const fs::path to = nativePath(destination);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (!fs::is_directory(status))
        throw CopyError(copyFailedText(), displayPath(from) + QStringLiteral(": not a folder"));
    if (exists(destination))
        throw CopyError(copyFailedText(), displayPath(to) + QStringLiteral(": already exists"));
    if (to.has_parent_path()) {
        fs::create_directories(to.parent_path(), error);
        if (error)
            fail(copyFailedText(), to.parent_path(), error);
    }
    try {
        copyFolder(from, to);
    } catch (...) {
        removeTree(destination);
        throw;
    }
}

QString stage(const QString &source, const QString &destination)
{
    const QFileInfo target(QDir::cleanPath(destination));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw CopyError(copyFailedText(), parent + QStringLiteral(": the folder could not be created"));
    const QString staged = parent + QStringLiteral("/.") + target.fileName() + QStringLiteral(".staging-")
        + QUuid::createUuid().toString(QUuid::Id128);
    copyTree(source, staged);
    return staged;
}

void commit(const QString &staged, const QString &destination)
{
    const fs::path from = nativePath(staged);
    const fs::path to = nativePath(destination);
    std::error_code error;
    // The old copy steps aside until the new one is in place, so a failed rename loses nothing.
    fs::path aside;
    if (exists(destination)) {
        aside = to.parent_path()
            / (std::string(".") + to.filename().native() + ".old-"
                + QUuid::createUuid().toString(QUuid::Id128).toStdString());
        fs::rename(to, aside, error);
        if (error)
            fail(copyFailedText(), to, error);
    }
    fs::rename(from, to, error);
    if (error) {
        if (!aside.empty()) {
            std::error_code ignored;
            fs::rename(aside, to, ignored);
        }
        fail(copyFailedText(), to, error);
    }
    if (!aside.empty())
        removeTree(displayPath(aside));
}

void discard(const QString &staged) noexcept
{
    removeTree(staged);
}

void removeTree(const QString &path) noexcept
{
    try {
        std::error_code error;
        // remove_all removes a link as a link and never descends through one.
        fs::remove_all(nativePath(path), error);
    } catch (...) { }
}

bool exists(const QString &path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(nativePath(path), error);
    return fs::exists(status);
}

} // namespace FolderCopy
