// A write into a chosen folder that fails because of the disk says so: a full disk, a read-only
// disk, each named with the place, whether the file or a folder on its way was being made.
#include "app/core/FolderFile.h"

#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Each row breaks the mounted disk, tries one write, mends the disk, and then checks both the
// message and the file that was there before. The message has two parts: a fixed sentence with the
// relative path, then the cause with the absolute folder.
TEST(FolderFileDisk, AFailedWriteNamesTheDisksTrouble)
{
    // Declared before the disk object, so it is destroyed after it and the folder around the mount
    // point outlives the disk.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testsupport::SmallDisk disk(dir.filePath(QStringLiteral("code")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const QString code = disk.folder();
    ASSERT_TRUE(QDir(code).mkpath(QStringLiteral("fastlane")));
    // Written while the disk still works; every row later expects these bytes unchanged.
    FolderFile::write(code, QStringLiteral("fastlane/metadata.txt"), "before");

    struct Case
    {
        const char *name;
        std::function<void()> breakDisk;
        std::function<void()> mendDisk;
        QString path;
        QString fixedText;
        QString cause;
    };
    // The causes name this folder in the third row too: android doesn't exist yet, so the place
    // that refuses the new entry is its parent, fastlane.
    const QString fastlane = code + QStringLiteral("/fastlane");
    const QString full = QStringLiteral("There is no space left on the disk that holds \u201C%1\u201D").arg(fastlane);
    const QString readOnly = QStringLiteral("The folder \u201C%1\u201D can't be written").arg(fastlane);
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, QStringLiteral("fastlane/metadata.txt"),
            QStringLiteral("Couldn't write fastlane/metadata.txt."), full},
        {"read-only disk", [&] { ASSERT_TRUE(disk.setReadOnly(true)); }, [&] { ASSERT_TRUE(disk.setReadOnly(false)); },
            QStringLiteral("fastlane/metadata.txt"), QStringLiteral("Couldn't write fastlane/metadata.txt."), readOnly},
        {"a folder on the way, read-only", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
            [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, QStringLiteral("fastlane/android/notes.txt"),
            QStringLiteral("Couldn't create the folder for fastlane/android/notes.txt."), readOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakDisk();
        // Stays empty if the write throws nothing, and the prefix check below then fails.
        QString message;
        try {
            FolderFile::write(code, c.path, QByteArray(1024, 'x'));
        } catch (const BrevanoError &error) {
            message = error.userMessage();
        }
        // Mended before anything is checked, so a failed expectation can't leave the disk broken
        // for the next row.
        c.mendDisk();
        EXPECT_TRUE(message.startsWith(c.fixedText + u' ')) << message.toStdString();
        EXPECT_TRUE(message.contains(c.cause)) << message.toStdString();
        QFile kept(code + QStringLiteral("/fastlane/metadata.txt"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "before");
    }
}
