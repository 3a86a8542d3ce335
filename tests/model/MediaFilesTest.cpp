/*
 * Exercises how screenshots and videos are found by the number at the start of their names, and
 * how ScreenFiles moves, swaps and deletes them on disk. The tests build real trees in temporary
 * folders with touch() and mostly compare the whole tree through files(), so a leftover shows up
 * as well as a missing file. The contents written into a file identify it after a rename. The last
 * test reads kept listings, which have to follow the program's own operations and changes made
 * outside it.
 */
#include "app/model/MediaFiles.h"

#include "MediaTree.h"
#include "app/model/ScreenFiles.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using mediatree::files;
using mediatree::touch;

TEST(MediaFiles, ReadsScreenNumbersFromTheLeadingDigits)
{
    struct Case
    {
        const char16_t *name;
        std::optional<int> screen;
        std::optional<int> preview;
    };
    // screenNumber() reads the whole run of leading digits, previewNumber() exactly two. So
    // "120-screen.png" is screen 120 but preview 12, "7-x.png" has no preview number, and
    // "99999999999" is too large for an int yet still gives preview 99.
    const Case cases[] = {
        {u"07-screen.png", 7, 7},
        {u"7-x.png", 7, std::nullopt},
        {u"120-screen.png", 120, 12},
        {u"screen.png", std::nullopt, std::nullopt},
        {u"03-preview.mov", 3, 3},
        {u"\u0663-arabic.png", std::nullopt, std::nullopt}, // a numeral of another script does not read
        {u"99999999999-huge.png", std::nullopt, 99},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MediaFiles::screenNumber(c.name), c.screen) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(MediaFiles::previewNumber(c.name), c.preview) << QString::fromUtf16(c.name).toStdString();
    }
    // Pads to two digits at least and lets longer numbers keep their width.
    EXPECT_EQ(MediaFiles::screenPrefix(3), "03-");
    EXPECT_EQ(MediaFiles::screenPrefix(100), "100-");
}

TEST(MediaFiles, ListsOnlyVisibleFilesWithAcceptedExtensions)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("shots");
    // Six of these count as screenshots: 12, 120, 04 with its upper-case extension, both 03 files,
    // and "notes.png", which has no number but an accepted extension. The hidden file and the text
    // file drop out.
    for (const char *name : {"12-screen.png", "120-screen.png", "04-screen.HEIC", "notes.png", ".05-hidden.png",
             "06-readme.txt", "03-screen.jpg", "03-screen.png"})
        touch(folder, name);
    EXPECT_EQ(MediaFiles::highestScreenNumber(folder), 120);
    // Screen 12 must not be answered with "120-screen.png", which starts with the same two digits.
    EXPECT_EQ(MediaFiles::screenshotFile(folder, 12), QDir(folder).filePath("12-screen.png"));
    // With two files for one screen, the first by name is taken: ".jpg" before ".png".
    EXPECT_EQ(MediaFiles::screenshotFile(folder, 3), QDir(folder).filePath("03-screen.jpg"));
    EXPECT_FALSE(MediaFiles::screenshotFile(folder, 5).has_value());
    // "06-readme.txt" carries the number but not an image extension.
    EXPECT_FALSE(MediaFiles::screenshotFile(folder, 6).has_value());
    EXPECT_EQ(MediaFiles::list(folder, MediaFiles::screenshotExtensions()).size(), 6);
    // A missing folder reads like an empty one; 0 means that no numbered screen was found.
    EXPECT_EQ(MediaFiles::highestScreenNumber(dir.filePath("missing")), 0);
    EXPECT_TRUE(MediaFiles::list(dir.filePath("missing"), MediaFiles::previewExtensions()).isEmpty());
}

TEST(MediaFiles, RefusesUnsafeDeviceAndLocaleNames)
{
    QTemporaryDir dir;
    touch(dir.path(), "screenshots/source/iphone/en-US/01-screen.png");
    touch(dir.path(), "screenshots/01-outside.png");
    EXPECT_EQ(MediaFiles::sourceScreenshotFiles(dir.path(), "iphone", LocaleCode("en-US")).size(), 1);
    // Joined as it stands, this locale would lead from the iphone folder up to screenshots/source.
    // The listing answers such names with no files, while the folder functions below return no
    // path at all.
    EXPECT_TRUE(MediaFiles::sourceScreenshotFiles(dir.path(), "iphone", LocaleCode("..")).isEmpty());
    EXPECT_TRUE(MediaFiles::sourceScreenshotFiles(dir.path(), "..", LocaleCode("..")).isEmpty());
    EXPECT_FALSE(MediaFiles::sourceFolder(dir.path(), "iphone", LocaleCode("en/../..")).has_value());
    EXPECT_FALSE(MediaFiles::videoFolder(dir.path(), "../iphone", LocaleCode("en-US")).has_value());
}

// Gives a test its own temporary project with one platform and one locale. The iOS platform's
// files live under "iphone", which is why the two path strings below agree with the folder pairs.
class ScreenFilesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    const QList<ScreenFiles::FolderPair> pairs = ScreenFiles::folderPairs({TargetPlatform::ios}, {LocaleCode("en-US")});
    const QString source = "screenshots/source/iphone/en-US/";
    const QString videos = "videos/iphone/en-US/";
};

TEST_F(ScreenFilesTest, MoveRenamesByPrefixAndReplacesTheTarget)
{
    touch(root(), source + "03-screen.heic", "three");
    touch(root(), source + "02-screen.heic", "two");
    // One digit, so it lacks the prefix "03-" and must stay where it is.
    touch(root(), source + "3-screen.png", "one-digit");
    touch(root(), videos + "03-preview.mov", "video three");
    touch(root(), source + "100-screen.png", "hundred");
    // Screen 3 replaces the old screen 2, whose content "two" is gone afterwards, and its video
    // moves along. Going from 100 to 99 also changes the width of the prefix.
    ScreenFiles::moveScreenFiles(root(), pairs, {{3, 2}, {100, 99}});
    EXPECT_EQ(files(root()),
        (QMap<QString, QByteArray> {{source + "02-screen.heic", "three"}, {source + "3-screen.png", "one-digit"},
            {source + "99-screen.png", "hundred"}, {videos + "02-preview.mov", "video three"}}));
    ScreenFiles::moveScreenFiles(root(), pairs, {{99, 100}});
    EXPECT_TRUE(files(root()).contains(source + "100-screen.png"));
    // Onto its own number: the file stays (it is not taken for a target to replace).
    ScreenFiles::moveScreenFiles(root(), pairs, {{100, 100}});
    EXPECT_EQ(files(root()).value(source + "100-screen.png"), QByteArray("hundred"));
}

TEST_F(ScreenFilesTest, SwapWithOnlyOneSideHoldingFiles)
{
    touch(root(), source + "02-screen.png", "two");
    // Nothing holds number 4, so the swap amounts to a move and leaves no file at 2.
    ScreenFiles::swapScreenFiles(root(), 2, 4, pairs);
    EXPECT_EQ(files(root()), (QMap<QString, QByteArray> {{source + "04-screen.png", "two"}}));
}

TEST_F(ScreenFilesTest, DeleteClosesTheGapOnceEvenWhenAFolderIsNamedTwice)
{
    for (int n = 1; n <= 4; ++n)
        touch(root(), source + MediaFiles::screenPrefix(n) + "screen.png", QByteArray::number(n));
    touch(root(), videos + "04-preview.mov", "video 4");
    // The same pair given twice: the folder is still handled once.
    const auto twice = pairs + pairs;
    // Deletes screen 2 of 4, then shifts 3 to 2 and 4 to 3, videos included. A second pass over
    // the same folder would delete the former screen 3, by then numbered 2, and shift the rest
    // once more.
    ScreenFiles::deleteAndCloseGap(root(), 2, 4, twice);
    EXPECT_EQ(files(root()),
        (QMap<QString, QByteArray> {{source + "01-screen.png", "1"}, {source + "02-screen.png", "3"},
            {source + "03-screen.png", "4"}, {videos + "03-preview.mov", "video 4"}}));
}

TEST_F(ScreenFilesTest, RemovingPlatformFoldersLeavesOthersAndLinkedFolders)
{
    QTemporaryDir outside;
    touch(outside.path(), "keep.png");
    touch(root(), "screenshots/source/ipad/en-US/01-screen.png");
    touch(root(), "screenshots/rendered/ipad/old.png");
    touch(root(), "videos/ipad/en-US/01-preview.mov");
    touch(root(), source + "01-screen.png");
    QDir().mkpath(QDir(root()).filePath("videos"));
    // For iPadOS this clears the "ipad" folder in three places: the source screenshots, the
    // rendered ones and the videos. The iphone file has to remain.
    ScreenFiles::removePlatformFolders(root(), TargetPlatform::ipados);
    EXPECT_EQ(files(root()).keys(), QStringList {source + "01-screen.png"});

    // A device folder that is a link to somewhere else: the link goes, its target stays.
    QDir().mkpath(QDir(root()).filePath("screenshots/source"));
    // Without the link the checks below would prove nothing, so a failure to create it ends the
    // test.
    ASSERT_TRUE(QFile::link(outside.path(), QDir(root()).filePath("screenshots/source/ipad")));
    ScreenFiles::removePlatformFolders(root(), TargetPlatform::ipados);
    EXPECT_TRUE(QFile::exists(QDir(outside.path()).filePath("keep.png")));
    // Looks at the link itself, so a link left behind is noticed whatever has become of its
    // target.
    EXPECT_FALSE(QFileInfo(QDir(root()).filePath("screenshots/source/ipad")).isSymLink());

    // Nothing there: nothing happens, nothing fails.
    ScreenFiles::removePlatformFolders(dir.filePath("nowhere"), TargetPlatform::ios);
}

TEST_F(ScreenFilesTest, KeptListingsFollowScreenOperationsAndOutsideChanges)
{
    // Keeps the slash at the end of the relative path, so a file name can be appended directly in
    // the comparisons below.
    const QString folder = QDir(root()).filePath(source);
    touch(root(), source + "01-screen.png");
    touch(root(), source + "02-screen.heic");
    const auto kept = [&](int screen) { return MediaFiles::keptScreenshotFile(folder, screen); };
    // This first query reads the folder; the steps after it check that the answers don't go stale.
    EXPECT_EQ(kept(2), folder + "02-screen.heic");
    EXPECT_FALSE(kept(3));

    // Screen operations right after the listing are seen at once.
    ScreenFiles::moveScreenFiles(root(), pairs, {{2, 3}});
    // Expected without touching the folder's time stamp, which could still show the same value
    // when two changes fall close together.
    EXPECT_FALSE(kept(2));
    EXPECT_EQ(kept(3), folder + "03-screen.heic");
    ScreenFiles::deleteScreenFiles(root(), 1, pairs);
    ScreenFiles::deleteScreenFiles(root(), 3, pairs);
    EXPECT_FALSE(MediaFiles::hasKeptScreenshots(folder));

    // A file added outside the program shows once the folder's stamp moved.
    touch(root(), source + "05-screen.jpg");
    // Leaves the access time alone and puts the modification time a minute ahead, so that the
    // stamp differs from the one seen before however coarse the file system's clock is.
    const timespec later[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), later, 0), 0);
    EXPECT_EQ(kept(5), folder + "05-screen.jpg");
    EXPECT_TRUE(MediaFiles::hasKeptScreenshots(folder));

    // A folder that is not there has no screenshots, and shows them once made.
    const QString missing = QDir(root()).filePath("screenshots/source/ipad/en-US/");
    EXPECT_FALSE(MediaFiles::hasKeptScreenshots(missing));
    touch(root(), "screenshots/source/ipad/en-US/01-screen.png");
    EXPECT_EQ(MediaFiles::keptScreenshotFile(missing, 1), missing + "01-screen.png");
}
