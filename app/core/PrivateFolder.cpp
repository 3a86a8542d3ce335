/*
 * Creates folders and files that only their owner can use, and narrows the mode of ones already
 * there. The temporary side is strict: each level goes through one check that accepts a real
 * folder of the effective user and nothing else. The user's data folders take a looser path that
 * creates missing parents and leaves the modes of existing ones alone.
 */
#include "app/core/PrivateFolder.h"

#include "app/model/PathSafety.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

// Makes `path` a folder of this user with mode 0700, or says it cannot be one.
bool ensurePrivate(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST passes because the checks below judge whatever already stands there; creating first
    // leaves no gap between looking and making.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // An existing 0755 folder is narrowed here, and a new one that a umask of 0277 cut to 0500
    // gets its bits back.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::optional<QString> temporary()
{
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("brevano-%1").arg(::geteuid()));
    if (!ensurePrivate(path))
        return std::nullopt;
    return path;
}

std::optional<QString> temporarySubfolder(const QStringList &segments)
{
    auto folder = temporary();
    if (!folder)
        return std::nullopt;
    QString path = *folder;
    // For {"a", "b"} this makes a, then a/b; an empty list returns the private folder itself, and
    // a failure leaves earlier levels in place.
    for (const QString &segment : segments) {
        const auto component = PathSafety::component(segment);
        if (!component)
            return std::nullopt;
        path = QDir(path).filePath(*component);
        if (!ensurePrivate(path))
            return std::nullopt;
    }
    return path;
}

bool makeOwnerOnly(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (const QString &part : parts) {
        at += u'/' + part;
        const QByteArray native = QFile::encodeName(at);
        if (::mkdir(native.constData(), 0700) == 0) {
            // The umask may have taken bits; never given any.
            ::chmod(native.constData(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    // Unlike lstat, stat follows links, so a link to a folder is accepted here.
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

bool restrictFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails with EEXIST on anything present, even a dangling link, so success means a new
    // file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0600)
        return ::chmod(native.constData(), 0600) == 0;
    return true;
}

} // namespace PrivateFolder
