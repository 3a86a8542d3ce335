#include "app/model/SaveFile.h"

#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// A small file's bytes wait in QSaveFile's buffer until the commit; on a full disk they never
// land, and the old file must stay rather than be replaced by an empty one.
TEST(SaveFile, OnAFullDiskTheOldFileStaysAndTheCommitFails)
{
    QTemporaryDir dir;
    testsupport::SmallDisk disk(dir.filePath("disk"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const QString path = disk.folder() + "/settings.json";
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"old\":true}");
        ASSERT_TRUE(commitWhole(file));
    }
    disk.fill();
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write("{\"new\":true}"), 12);
        EXPECT_FALSE(commitWhole(file));
        EXPECT_FALSE(file.errorString().isEmpty());
    }
    EXPECT_EQ(contentOf(path), "{\"old\":true}");
    disk.release();
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"new\":true}");
        EXPECT_TRUE(commitWhole(file));
    }
    EXPECT_EQ(contentOf(path), "{\"new\":true}");
}
