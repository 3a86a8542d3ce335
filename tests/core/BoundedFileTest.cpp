// Files read where a user or another program can put something else: the reader tells what stands
// there at once, never waiting on a pipe nor reading a device or a huge file whole.
#include "app/core/BoundedFile.h"

#include "tests/support/StandIns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::StandIn;

TEST(BoundedFile, WhatStandsInAFilesPlaceIsToldWithoutWaitingOrReadingItWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir().mkpath(folder.filePath("elsewhere")));
    const qint64 before = testsupport::peakResidentBytes();
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QString::fromLatin1(row.name).replace('/', '_'));
        testsupport::putStandIn(row.kind, path, folder.filePath("elsewhere"), "outside bytes");
        try {
            BoundedFile::read(path, BoundedFile::maxSigningFileBytes, BoundedFile::Links::refuse);
            ADD_FAILURE() << "read";
        } catch (const BoundedFile::ReadError &error) {
            EXPECT_TRUE(error.userMessage().startsWith(QString::fromUtf8(row.told))) << error.userMessage().toStdString();
            EXPECT_EQ(error.kind(),
                row.kind == StandIn::huge ? BoundedFile::ReadError::Kind::tooLarge
                                          : BoundedFile::ReadError::Kind::notRegularFile);
        }
        // Followed, a link is judged by what it leads to.
        const auto followed = [&]() -> QString {
            try {
                return QString::fromUtf8(BoundedFile::read(path, BoundedFile::maxSigningFileBytes));
            } catch (const BoundedFile::ReadError &error) {
                return error.userMessage();
            }
        }();
        switch (row.kind) {
        case StandIn::pipe:
        case StandIn::linkToPipe:
            EXPECT_TRUE(followed.startsWith("That is a named pipe, not a file")) << followed.toStdString();
            break;
        case StandIn::linkToZero:
            EXPECT_TRUE(followed.startsWith("That is a device, not a file")) << followed.toStdString();
            break;
        case StandIn::linkOutside:
            EXPECT_EQ(followed, "outside bytes");
            break;
        case StandIn::huge:
            EXPECT_TRUE(followed.startsWith("The file is too large")) << followed.toStdString();
            break;
        }
    }
    EXPECT_LT(testsupport::peakResidentBytes() - before, 16LL * 1024 * 1024) << "nothing was read whole";

    // A folder is named as one; the file itself is read, with where it lies.
    try {
        BoundedFile::read(folder.path(), 16, BoundedFile::Links::refuse);
        ADD_FAILURE() << "read";
    } catch (const BoundedFile::ReadError &error) {
        EXPECT_EQ(error.userMessage(), "That is a folder, not a file, so it wasn't read.");
    }
    const QString plain = folder.filePath("plain.p12");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("p12");
    file.close();
    BoundedFile::Identity identity;
    EXPECT_EQ(BoundedFile::read(plain, 16, BoundedFile::Links::refuse, &identity), "p12");
    EXPECT_NE(identity.inode, 0u);
}
