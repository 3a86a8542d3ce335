/*
 * Keeps a tmpfs in one of several states, tracked by two flags: m_mounted for the disk at its
 * folder, m_kept for the same disk held at the hidden place. The flags change only when the system
 * call succeeded, so a refused mount leaves them true to what is there.
 */
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

// The other members are built from m_folder, so it must stay declared first. For /tmp/a/disk with
// 65536 bytes and 10 inodes the options are "size=65536,mode=0700,nr_inodes=10" and the hidden
// place is /tmp/a/.unplugged-disk.
SmallDisk::SmallDisk(const QString &folder, qint64 bytes, qint64 inodes)
    : m_folder(QDir::cleanPath(folder))
    , m_filler(m_folder + QStringLiteral("/.filler"))
    , m_options("size=" + QByteArray::number(bytes) + ",mode=0700"
          + (inodes > 0 ? ",nr_inodes=" + QByteArray::number(inodes) : QByteArray()))
    , m_keptAt(QFileInfo(m_folder).absolutePath() + QStringLiteral("/.unplugged-") + QFileInfo(m_folder).fileName())
{
    QDir().mkpath(m_folder);
    mountAgain();
}

void SmallDisk::unmount()
{
    // MNT_DETACH takes the disk away even while files on it are open, where a plain unmount would
    // fail as busy.
    if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) == 0)
        m_mounted = false;
}

bool SmallDisk::mountAgain()
{
    if (!m_mounted)
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, m_options.constData()) == 0;
    return m_mounted;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (m_kept)
        ::umount2(QFile::encodeName(m_keptAt).constData(), MNT_DETACH);
}

bool SmallDisk::unplug()
{
    // After unplug and then mountAgain both flags are set; a second unplug would cover the kept
    // disk, so it is refused.
    if (!m_mounted || m_kept)
        return false;
    QDir().mkpath(m_keptAt);
    // A second place for the same file system, so it outlives the unmount at the first.
    if (::mount(QFile::encodeName(m_folder).constData(), QFile::encodeName(m_keptAt).constData(), nullptr, MS_BIND,
            nullptr)
        != 0)
        return false;
    m_kept = true;
    unmount();
    return !m_mounted;
}

bool SmallDisk::plugBackIn()
{
    if (m_mounted || !m_kept)
        return false;
    if (::mount(QFile::encodeName(m_keptAt).constData(), QFile::encodeName(m_folder).constData(), nullptr, MS_BIND,
            nullptr)
        != 0)
        return false;
    m_mounted = true;
    // Should this fail, m_kept stays set and the destructor tries again.
    if (::umount2(QFile::encodeName(m_keptAt).constData(), MNT_DETACH) == 0)
        m_kept = false;
    return true;
}

void SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, '\0');
    // A partly written block still counts as progress; the loop ends at the first write that takes
    // nothing.
    while (::write(fd, block.constData(), block.size()) > 0) { }
    // Whatever is smaller than a block: byte by byte until nothing more goes in.
    while (::write(fd, block.constData(), 1) == 1) { }
    ::close(fd);
}

void SmallDisk::release()
{
    QFile::remove(m_filler);
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags, nullptr) == 0;
}

} // namespace testsupport
