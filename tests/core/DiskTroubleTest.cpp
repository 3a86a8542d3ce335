#include "app/core/DiskTrouble.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <cerrno>
#include <gtest/gtest.h>

using testsupport::TempProfileTest;

class DiskTroubleTest : public TempProfileTest
{
};

// A failed call's own error says what looking at the place afterwards may miss: a read-only file
// system is said as such (not as a folder the user may not write), a full disk or quota as a full
// disk; other errors leave it to what the place shows.
TEST_F(DiskTroubleTest, TheFailedCallsErrorNamesTheCause)
{
    const QString folder = folders.path(QStringLiteral("vault"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/project.lock");
    const QString shown = QDir::toNativeSeparators(folder);
    struct Case
    {
        const char *name;
        int error;
        QString cause;
    };
    const Case cases[] = {
        {"read-only file system", EROFS,
            QStringLiteral("The folder \u201C%1\u201D can't be written: the disk that holds it is read-only.").arg(shown)},
        {"no space", ENOSPC,
            QStringLiteral("There is no space left on the disk that holds \u201C%1\u201D: free some space first.")
                .arg(shown)},
        {"quota", EDQUOT,
            QStringLiteral("There is no space left on the disk that holds \u201C%1\u201D: free some space first.")
                .arg(shown)},
        {"nothing the place shows", EIO, QString()},
        {"no error", 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiskTrouble::explainFailure(file, c.error), c.cause);
    }
}

// A read-only disk found by looking at the place is said as such too, for a folder, a file on it
// and a place not made yet.
TEST_F(DiskTroubleTest, AReadOnlyDiskIsSaidAsSuch)
{
    testsupport::SmallDisk disk(folders.path(QStringLiteral("disk")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    ASSERT_TRUE(QDir().mkpath(disk.folder() + QStringLiteral("/inner")));
    ASSERT_TRUE(disk.setReadOnly(true));
    for (const QString &path : {disk.folder() + QStringLiteral("/inner"), disk.folder() + QStringLiteral("/inner/new.json"),
             disk.folder() + QStringLiteral("/inner/not/made/yet.json")}) {
        SCOPED_TRACE(path.toStdString());
        const DiskTrouble::Diagnosis found = DiskTrouble::diagnose(path);
        EXPECT_EQ(found.finding, DiskTrouble::Finding::readOnlyDisk);
        EXPECT_EQ(found.place, disk.folder() + QStringLiteral("/inner"));
    }
    ASSERT_TRUE(disk.setReadOnly(false));
}
