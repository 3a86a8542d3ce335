/*
 * Checks how an image is shrunk to a raw-pixel thumbnail and compared block by block, and how sets
 * of sent screenshots are recorded per store, slot and locale. The thumbnail tests work in memory;
 * the fixture tests hand thumbnails to `record`, which writes numbered PNG files beside a
 * shots.json, and then read both back from disk.
 */
#include "app/model/PublishedScreens.h"
#include "app/model/ScreenThumbnail.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ScreenThumbnailTest, ScalesTheLongerSideTo384)
{
    struct Row
    {
        const char *name;
        QSize image;
        QSize thumbnail;
    };
    // The shorter side follows the longer one's factor: 1290 × 384 / 2796 = 177.2, so 177. For the
    // line, 1 × 384 / 4000 would round to 0 and is held at 1.
    const Row rows[] {
        {"portrait phone", {1290, 2796}, {177, 384}},
        {"landscape, scaled up", {100, 50}, {384, 192}},
        {"a thin line keeps one pixel", {4000, 1}, {384, 1}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto thumbnail = ScreenThumbnail::fromImage(filled(row.image, Qt::red));
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(QSize(thumbnail->width, thumbnail->height), row.thumbnail);
        EXPECT_EQ(thumbnail->pixels.size(), row.thumbnail.width() * row.thumbnail.height() * 4);
        // Pixels are four bytes each with red first. The cast matters because plain char may be
        // signed, and 255 would then read as -1.
        EXPECT_EQ(uchar(thumbnail->pixels[0]), 255);
        EXPECT_EQ(uchar(thumbnail->pixels[1]), 0);
    }
    EXPECT_FALSE(ScreenThumbnail::fromImage(QImage()));
    EXPECT_FALSE(ScreenThumbnail::fromData("not an image"));
}

TEST(ScreenThumbnailTest, DiffersByBlockMeanAgainstTheThreshold)
{
    ScreenThumbnail base {16, 16, QByteArray(16 * 16 * 4, char(50))};
    ScreenThumbnail spot = base;
    // One pixel of one 8 × 8 block off by 192 in red: block mean 192 / (3 × 64) = 1.0.
    spot.pixels[0] = char(50 + 192);
    // Averaged over the whole image the same change would be only 192 / (3 × 256) = 0.25;
    // comparing per block lets a small local change count.
    EXPECT_FALSE(base.differs(spot, 1.0)); // strictly greater only
    EXPECT_TRUE(base.differs(spot, 0.99));
    ScreenThumbnail fourthByte = base;
    fourthByte.pixels[3] = char(0);
    // The fourth byte takes no part in the comparison: even a change from 50 to 0 stays at a
    // difference of 0.
    EXPECT_FALSE(base.differs(fourthByte, 0.0));
    // The last column of blocks is narrower: 9 wide gives a 1-pixel-wide block of 8 pixels.
    ScreenThumbnail narrow {9, 8, QByteArray(9 * 8 * 4, char(0))};
    ScreenThumbnail edge = narrow;
    edge.pixels[8 * 4] = char(24); // red of pixel (8, 0): 24 / (3 × 8) = 1.0
    // Dividing by a full block of 64 pixels would give 24 / 192 = 0.125 and miss this edge.
    EXPECT_TRUE(narrow.differs(edge, 0.99));
    ScreenThumbnail damaged = base;
    damaged.pixels.chop(1);
    // A buffer that does not fit its width and height counts as different whatever the threshold,
    // and `makeImage` refuses it below.
    EXPECT_TRUE(base.differs(damaged, 100));
    // 8 × 32 holds the same 256 pixels and identical bytes as 16 × 16, so only the dimensions tell
    // these two apart.
    EXPECT_TRUE(base.differs(ScreenThumbnail {8, 32, QByteArray(8 * 32 * 4, char(50))}, 100));
    EXPECT_FALSE(damaged.makeImage());
    const auto image = base.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelColor(0, 0), QColor(50, 50, 50));
}

class PublishedScreensTest : public testsupport::TempProfileTest
{ };

TEST_F(PublishedScreensTest, RecordReplacesTheSlotWholeAndReadsBack)
{
    const QString project = folders.path("project");
    const LocaleCode en("en-US");
    EXPECT_FALSE(PublishedScreens::hasRecords(project));
    const auto thumbnail = ScreenThumbnail::fromImage(filled({40, 80}, Qt::blue));
    const QList<PublishedScreens::Shot> four {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
    PublishedScreens::record(project, PublishStore::asc, "APP_IPHONE_67", en, four,
        {thumbnail, thumbnail, thumbnail, thumbnail});
    const QList<PublishedScreens::Shot> three {{"x/1", "ff"}, {"y", ""}, {"z", "aa"}};
    // The second record is shorter, so the old 04.png must disappear. File numbers follow the
    // shot's position: the second shot has no thumbnail, which leaves a gap at 02 instead of
    // moving the third up. The surplus fourth thumbnail is ignored.
    PublishedScreens::record(project, PublishStore::asc, "APP_IPHONE_67", en, three,
        {thumbnail, std::nullopt, thumbnail, thumbnail});

    const QString folder = project + "/published-screens/asc-APP_IPHONE_67-en-US";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
        (QStringList {"01.png", "03.png", "shots.json"}));
    const auto file = PublishedScreens::read(project, PublishStore::asc, "APP_IPHONE_67", en);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->shots, three);
    EXPECT_EQ(file->version, 1);
    EXPECT_LE(qAbs(file->sentAt.secsTo(QDateTime::currentDateTimeUtc())), 5);
    const auto saved = ScreenThumbnail::fromFile(folder + "/01.png");
    ASSERT_TRUE(saved);
    // PNG is lossless, so even a threshold of 0 finds no difference.
    EXPECT_FALSE(saved->differs(*thumbnail, 0.0));
    EXPECT_TRUE(PublishedScreens::hasRecords(project));

    QFile json(folder + "/shots.json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QByteArray text = json.readAll();
    EXPECT_TRUE(text.startsWith("{\n  \"sentAt\" : \""));
    EXPECT_TRUE(text.contains("\"remoteID\" : \"x\\/1\""));
    EXPECT_TRUE(text.endsWith("\"version\" : 1\n}"));
}

TEST_F(PublishedScreensTest, UnsafeNamesAndDamagedFilesAreNoRecord)
{
    const QString project = folders.path("project");
    // The locale becomes part of a folder name, so one containing a path step is not recorded; the
    // call returns without throwing.
    PublishedScreens::record(project, PublishStore::play, "phoneScreenshots", LocaleCode("../x"), {{"a", "b"}}, {});
    EXPECT_FALSE(PublishedScreens::hasRecords(project));
    EXPECT_FALSE(PublishedScreens::decodeFile("{\"version\":1,\"sentAt\":\"2025-01-01T00:00:00Z\",\"shots\":[{\"remoteID\":\"a\"}]}"));
    EXPECT_FALSE(PublishedScreens::decodeFile("{\"version\":1,\"shots\":[]}"));
    // `hasRecords` is satisfied by a bare folder, without a shots.json in it.
    QDir().mkpath(project + "/published-screens/stray");
    EXPECT_TRUE(PublishedScreens::hasRecords(project));
}

} // namespace
