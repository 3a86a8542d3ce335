#pragma once

#include <QString>
#include <QtGlobal>

namespace testsupport {

// A small memory-backed file system (tmpfs) mounted over a folder, so a test can fill the disk or
// make it read-only for real. Mounting needs the right to mount (root in most CI containers);
// where it is refused `mounted()` is false and the test skips. Unmounted again on destruction.
class SmallDisk
{
public:
    // Mounts over `folder` (created when missing); `inodes`, when given, is how many files (and
    // folders, sockets) it holds at most, so a test can fill it up that way too.
    SmallDisk(const QString &folder, qint64 bytes, qint64 inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }
    // Takes every byte that is left with one hidden file, so the next write finds no space.
    void fill();
    // Gives back what `fill` took.
    void release();
    // Mounts the disk again read-only, or writable.
    bool setReadOnly(bool readOnly);
    // Takes the disk away as an unplugged drive goes, leaving its bare folder; `mountAgain` brings
    // an empty disk of the same size back at the same place.
    void unmount();
    bool mountAgain();
    // Takes the disk away with what it holds kept (held at a hidden place beside it), as an
    // unplugged drive keeps its files; `plugBackIn` brings that same disk back at its place.
    bool unplug();
    bool plugBackIn();

private:
    QString m_folder;
    QString m_filler;
    QByteArray m_options;
    QString m_keptAt;
    bool m_kept = false;
    bool m_mounted = false;
};

} // namespace testsupport
