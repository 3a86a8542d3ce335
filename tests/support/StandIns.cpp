/*
 * Puts awkward things at a path where a file is expected and gives the table that tests loop over
 * to try each kind. The peak memory figure lets a test see whether reading one of them took much
 * memory.
 */
#include "tests/support/StandIns.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

const std::vector<StandInRow> &standIns()
{
    // A new kind needs a row here as well as a case in putStandIn.
    static const std::vector<StandInRow> rows = {
        {StandIn::pipe, "a named pipe", "That is a named pipe, not a file"},
        {StandIn::linkToPipe, "a link to a named pipe", "That is a link to another place"},
        {StandIn::linkToZero, "a link to /dev/zero", "That is a link to another place"},
        {StandIn::linkOutside, "a link to a file elsewhere", "That is a link to another place"},
        {StandIn::huge, "a 100 MB file", "The file is too large"},
    };
    return rows;
}

void putStandIn(StandIn kind, const QString &path, const QString &elsewhere, const QByteArray &outside)
{
    const QByteArray at = QFile::encodeName(path);
    const QByteArray other = QFile::encodeName(elsewhere + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::Id128));
    switch (kind) {
    case StandIn::pipe:
        // Creating fails when something is already at the path, as it does for the links and the
        // huge file, so the path must be free.
        ASSERT_EQ(::mkfifo(at.constData(), 0600), 0) << path.toStdString();
        return;
    case StandIn::linkToPipe:
        ASSERT_EQ(::mkfifo(other.constData(), 0600), 0);
        ASSERT_EQ(::symlink(other.constData(), at.constData()), 0);
        return;
    case StandIn::linkToZero:
        ASSERT_EQ(::symlink("/dev/zero", at.constData()), 0);
        return;
    case StandIn::linkOutside: {
        QFile file(QFile::decodeName(other));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(outside);
        // Closing writes out the buffered bytes before the link can lead anyone to them.
        file.close();
        ASSERT_EQ(::symlink(other.constData(), at.constData()), 0);
        return;
    }
    case StandIn::huge: {
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Sparse: no disk is used for the 100 MB.
        const bool sized = ::ftruncate(fd, 100LL * 1000 * 1000) == 0;
        ::close(fd);
        // Checked only after the close, since a failed assertion returns at once and would leave
        // the descriptor open.
        ASSERT_TRUE(sized);
        return;
    }
    }
}

qint64 peakResidentBytes()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux counts this in KiB, so 2048 becomes 2097152 bytes. The peak never falls, so a test
    // compares it before and after a step.
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace testsupport
