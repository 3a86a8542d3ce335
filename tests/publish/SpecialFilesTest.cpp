// Pictures and movies a user picks (or a folder scan finds) that are no plain files: each reader
// refuses them at once instead of blocking on a pipe or reading a device without end.
#include "app/core/BoundedFile.h"
#include "app/model/DeviceSlot.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/publish/AppPreviewCheck.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/ProjectMediaError.h"
#include "app/publish/ScreenshotImport.h"
#include "app/publish/VideoThumbnail.h"
#include "tests/core/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Covers two different traps. Opening a pipe for reading can wait for a writer that never comes,
// while /dev/zero opens at once but never reaches an end.
class SpecialFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A pipe no one writes to, named like the media it pretends to be.
        for (const char *name : {"pipe.png", "pipe.heic", "pipe.mov"})
            ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0) << name;
        // Reached through a link, so the name has a picture's extension while the target is a
        // device.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.png")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.mov")));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SpecialFiles, PicturesAreRefusedWithoutBlocking)
{
    for (const char *name : {"pipe.png", "pipe.heic", "zero.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ImageFiles::imagePixelSize(path(name)), std::nullopt);
        EXPECT_TRUE(ImageFiles::read(path(name)).isNull());
        EXPECT_THROW(AtomicFile::copy(path(name), path("copy.png")), ProjectMediaError);
        // The refused copy must not leave an empty or partial target behind.
        EXPECT_FALSE(QFile::exists(path("copy.png")));
    }

    auto project = Project::make("Hiker", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), "");
    QStringList errors;
    const DeviceSlot slot
        = DeviceSlot::make(TargetPlatform::ios, ProjectPlatforms::defaultOrientation(TargetPlatform::ios));
    // The import turns the refusal into false and a single message, so nothing is thrown at the
    // caller.
    EXPECT_FALSE(ScreenshotImport::importScreenshots(path("pipe.png"), *project, path("project"), slot,
        LocaleCode("en-US"), 1, [&](const QString &message) { errors.append(message); }));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(SpecialFiles, MoviesAreRefusedWithoutBlocking)
{
    for (const char *name : {"pipe.mov", "zero.mov"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(coretest::runTask(AppPreviewCheck::readFacts(path(name))), AppPreviewCheck::ReadError);
        EXPECT_THROW(coretest::runTask(VideoThumbnail::read(path(name))), AppPreviewCheck::ReadError);
        // The same movie is reported as ProjectMediaError here, not as the ReadError that the two
        // readers above throw.
        EXPECT_THROW(ScreenshotImport::importPreviews({path(name)}, path("project"), "iphone", LocaleCode("en-US")),
            ProjectMediaError);
    }
}

TEST(BoundedFileOpen, ReadsAPlainFileAndStopsOneThatGrowsPastItsCap)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("shot.png");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("0123456789");
    // Flushed but left open: the reader must see the ten bytes now, and the same handle makes the
    // file grow later.
    out.flush();
    auto in = BoundedFile::open(file, 16);
    EXPECT_EQ(in->readAll(), "0123456789");
    // Ten bytes are already over a cap of four, so opening itself fails.
    EXPECT_THROW(BoundedFile::open(file, 4), BoundedFile::ReadError);

    // Grown after the check: reading ends one byte past the cap.
    auto capped = BoundedFile::open(file, 12);
    out.write(QByteArray(100, 'x'));
    out.flush();
    // The file passed the check with 10 bytes against a cap of 12 and then grew to 110. Reading
    // stops at 13, and that one extra byte lets a caller tell an overgrown file from one that just
    // fits.
    EXPECT_EQ(capped->readAll().size(), 13);
}
