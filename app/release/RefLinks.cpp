// Finding file-system links among a git folder's ref files, by lstat alone: nothing is followed.
#include "app/release/RefLinks.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RefLinks {

namespace {

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return length < 0 ? QByteArray() : target.left(length);
}

Found found(Found::Kind kind, const QByteArray &path)
{
    return Found {kind, QFile::decodeName(path), kind == Found::Kind::link ? QFile::decodeName(linkTarget(path)) : QString()};
}

// What an entry is when it is in the way; nothing for a plain folder, a plain file of one name or nothing at all.
std::optional<Found> inTheWay(const QByteArray &path, struct stat *info = nullptr)
{
    struct stat own = {};
    struct stat &entry = info ? *info : own;
    if (::lstat(path.constData(), &entry) != 0)
        return std::nullopt;
    if (S_ISLNK(entry.st_mode))
        return found(Found::Kind::link, path);
    if (S_ISREG(entry.st_mode) && entry.st_nlink > 1)
        return found(Found::Kind::sharedFile, path);
    if (S_ISFIFO(entry.st_mode))
        return found(Found::Kind::pipe, path);
    if (S_ISSOCK(entry.st_mode))
        return found(Found::Kind::socket, path);
    if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode))
        return found(Found::Kind::device, path);
    return std::nullopt;
}

// The names in a folder, sorted, without "." and "..".
QList<QByteArray> entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The first entry in the way at or below `root`, depth first.
std::optional<Found> walk(const QByteArray &root)
{
    QList<QByteArray> pending {root};
    while (!pending.isEmpty()) {
        const QByteArray path = pending.takeLast();
        struct stat info = {};
        if (std::optional<Found> hit = inTheWay(path, &info))
            return hit;
        if (!S_ISDIR(info.st_mode))
            continue;
        QList<QByteArray> names = entries(path);
        // Taken from the end: pushed in reverse, so the first name is looked at first.
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            pending << path + '/' + *it;
    }
    return std::nullopt;
}

} // namespace

std::optional<Found> firstIn(const QString &commonDir)
{
    const QByteArray common = QFile::encodeName(commonDir);
    for (const char *name : {"refs", "logs", "packed-refs"}) {
        if (std::optional<Found> hit = walk(common + '/' + name))
            return hit;
    }
    const QByteArray trees = common + "/worktrees";
    if (std::optional<Found> hit = inTheWay(trees))
        return hit;
    for (const QByteArray &tree : entries(trees)) {
        const QByteArray folder = trees + '/' + tree;
        if (std::optional<Found> hit = inTheWay(folder))
            return hit;
        for (const char *name : {"refs", "logs"}) {
            if (std::optional<Found> hit = walk(folder + '/' + name))
                return hit;
        }
    }
    return std::nullopt;
}

std::optional<Found> onTheWay(const QString &commonDir, const QList<QByteArray> &refs, bool packed)
{
    const QByteArray common = QFile::encodeName(commonDir);
    if (packed) {
        if (std::optional<Found> hit = inTheWay(common + "/packed-refs"))
            return hit;
    }
    // The logs folder itself is on the way to every log.
    if (!refs.isEmpty()) {
        if (std::optional<Found> hit = inTheWay(common + "/logs"))
            return hit;
    }
    for (const QByteArray &ref : refs) {
        for (const QByteArray &base : {common, common + "/logs"}) {
            QByteArray path = base;
            for (const QByteArray &part : ref.split('/')) {
                path += '/' + part;
                struct stat info = {};
                if (std::optional<Found> hit = inTheWay(path, &info))
                    return hit;
                // Git makes the folders that are missing, and makes them plain.
                if (!S_ISDIR(info.st_mode))
                    break;
            }
        }
    }
    return std::nullopt;
}

} // namespace RefLinks
