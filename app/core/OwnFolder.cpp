/*
 * Finds and deletes one folder that lies a fixed list of names below a root, working from open
 * descriptors rather than from paths resolved anew. The constructor checks the names and keeps the
 * root open; `openParent` walks down from there, and both `look` and `remove` build on it.
 * `remove` goes ahead only when the folder's device and inode match the identity recorded earlier,
 * which `toJson` and `identityFrom` carry through JSON.
 */
#include "app/core/OwnFolder.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// `O_NOFOLLOW` covers only the last step of a path, so below the root each name is opened alone,
// from its parent's descriptor.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

OwnFolder::Identity identityOf(const struct stat &status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

bool isPlainName(const QString &name)
{
    // One path step only: a slash or ".." could lead elsewhere, and a zero character would cut the
    // name short in the system call.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Empties the open folder `dir`. A link is removed as a link; a folder on another device (a mount
// inside) is left as it is. Whether all of it went.
bool removeContents(int dir, dev_t device)
{
    std::vector<std::string> names;
    {
        // `closedir` also closes the descriptor beneath it, so it gets a duplicate and `dir` stays
        // the caller's. The names are gathered first, so no deletion disturbs the listing and no
        // stream stays open during the recursion.
        const int listing = ::dup(dir);
        if (listing < 0)
            return false;
        DIR *entries = ::fdopendir(listing);
        if (!entries) {
            ::close(listing);
            return false;
        }
        while (const dirent *entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(entries);
    }
    bool whole = true;
    for (const std::string &name : names) {
        struct stat status {};
        if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = whole && errno == ENOENT;
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT)
                whole = false;
            continue;
        }
        if (status.st_dev != device) {
            whole = false;
            continue;
        }
        const int child = ::openat(dir, name.c_str(), folderFlags);
        if (child < 0) {
            // Swapped for a link or a file since it was looked at: that goes as it is.
            if ((errno == ELOOP || errno == ENOTDIR) && ::unlinkat(dir, name.c_str(), 0) == 0)
                continue;
            whole = whole && errno == ENOENT;
            continue;
        }
        struct stat opened {};
        // A mount may have appeared since the name was looked at, so the device is checked again
        // on what was opened.
        const bool same = ::fstat(child, &opened) == 0 && opened.st_dev == device;
        const bool emptied = same && removeContents(child, device);
        ::close(child);
        if (!emptied || (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT))
            whole = false;
    }
    return whole;
}

} // namespace

QJsonObject OwnFolder::toJson(const Identity &identity)
{
    // Strings, because a number held as a double is exact only up to 2^53: 9007199254740993 would
    // come back as 9007199254740992.
    return {{QStringLiteral("device"), QString::number(identity.device)},
        {QStringLiteral("inode"), QString::number(identity.inode)}};
}

std::optional<OwnFolder::Identity> OwnFolder::identityFrom(const QJsonValue &value)
{
    bool deviceRead = false;
    bool inodeRead = false;
    const Identity identity {value[QStringLiteral("device")].toString().toULongLong(&deviceRead),
        value[QStringLiteral("inode")].toString().toULongLong(&inodeRead)};
    if (!value.isObject() || !deviceRead || !inodeRead)
        return std::nullopt;
    return identity;
}

OwnFolder::OwnFolder(const QString &root, QStringList below)
    : m_rootPath(root)
    , m_below(std::move(below))
{
    m_plain = !m_below.isEmpty() && !root.isEmpty();
    for (const QString &name : std::as_const(m_below))
        m_plain = m_plain && isPlainName(name);
    if (!m_plain)
        return;
    m_root = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OwnFolder::~OwnFolder()
{
    if (m_root >= 0)
        ::close(m_root);
}

bool OwnFolder::rootStillThere() const
{
    // The open descriptor keeps the old inode from being reused, so equal identities mean the path
    // still leads to that folder.
    struct stat opened {};
    struct stat atPath {};
    return m_root >= 0 && ::fstat(m_root, &opened) == 0
        && ::stat(QFile::encodeName(m_rootPath).constData(), &atPath) == 0
        && identityOf(opened) == identityOf(atPath);
}

QString OwnFolder::path() const
{
    return m_rootPath + QLatin1Char('/') + m_below.join(QLatin1Char('/'));
}

// Returns the parent's descriptor, which the caller must close, or -1 with the state in `look`.
int OwnFolder::openParent(Look &look) const
{
    look = {};
    if (!m_plain)
        look.state = State::notOwn;
    if (m_root < 0)
        return -1;
    int parent = ::dup(m_root);
    // Stops before the last name: for {a, b, c} it opens a, then b, and c is only examined from b.
    for (qsizetype i = 0; parent >= 0 && i + 1 < m_below.size(); ++i) {
        const int next = ::openat(parent, QFile::encodeName(m_below.at(i)).constData(), folderFlags);
        // Saved first, since `close` may overwrite `errno`.
        const int error = errno;
        ::close(parent);
        parent = next;
        if (next < 0 && error != ENOENT)
            look.state = State::notOwn;
    }
    if (parent < 0)
        return -1;
    struct stat above {};
    struct stat status {};
    if (::fstat(parent, &above) != 0
        || ::fstatat(parent, QFile::encodeName(m_below.last()).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        look.state = errno == ENOENT ? State::absent : State::notOwn;
        ::close(parent);
        return -1;
    }
    // The link was not followed, so it fails as no directory; another user's folder and a mount
    // point are refused too.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || status.st_dev != above.st_dev) {
        look.state = State::notOwn;
        ::close(parent);
        return -1;
    }
    look = {State::folder, identityOf(status)};
    return parent;
}

OwnFolder::Look OwnFolder::look() const
{
    Look found;
    if (const int parent = openParent(found); parent >= 0)
        ::close(parent);
    return found;
}

OwnFolder::Outcome OwnFolder::remove(const Identity &recorded) const
{
    Look found;
    const int parent = openParent(found);
    if (parent < 0)
        return found.state == State::absent ? Outcome::removed : Outcome::refused;
    const QByteArray name = QFile::encodeName(m_below.last());
    const int target = found.identity == recorded ? ::openat(parent, name.constData(), folderFlags) : -1;
    struct stat status {};
    // The name may have been swapped between the look and the open, so the opened folder itself is
    // compared before anything is deleted.
    if (target < 0 || ::fstat(target, &status) != 0 || identityOf(status) != recorded) {
        if (target >= 0)
            ::close(target);
        ::close(parent);
        return Outcome::refused;
    }
    const bool emptied = removeContents(target, status.st_dev);
    ::close(target);
    // Only the very folder emptied goes, and only once it is empty.
    struct stat still {};
    bool gone = false;
    if (emptied && ::fstatat(parent, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0
        && identityOf(still) == recorded)
        gone = ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
    ::close(parent);
    // `partly` also covers a folder that was emptied but whose name now leads elsewhere or could
    // not be removed.
    return gone ? Outcome::removed : Outcome::partly;
}
