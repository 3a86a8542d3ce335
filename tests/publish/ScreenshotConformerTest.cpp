#include "app/publish/ScreenshotConformer.h"

#include "MediaFixtures.h"
#include "app/publish/ImageFiles.h"

#include <QImageReader>
#include <QTemporaryDir>

using namespace mediafixtures;

namespace {

class Conformer : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString in(const QString &name) const { return dir.filePath("in/" + name); }
    QString out() const { return dir.filePath("out.png"); }
    QImage result() const
    {
        QImageReader reader(out());
        EXPECT_EQ(reader.format(), QByteArray("png"));
        return reader.read();
    }
};

} // namespace

TEST_F(Conformer, APngOfTheRightSizeIsCopiedByteForByte)
{
    QImage image = bands(129, 279, {Qt::red, Qt::blue});
    image.setText("Comment", "kept as it is");
    for (const char *name : {"shot.png", "shot.PNG"}) {
        const QString source = saveImage(dir.filePath("in"), name, image, "png");
        ScreenshotConformer::conform(source, 129, 279, out());
        EXPECT_EQ(read(out()), read(source)) << name;
    }
}

TEST_F(Conformer, OtherFormatsAreRedrawnAsPng)
{
    const QString jpeg = saveImage(dir.filePath("in"), "shot.jpg", bands(129, 279, {Qt::green}), "jpg");
    ScreenshotConformer::conform(jpeg, 129, 279, out());
    const QImage image = result();
    EXPECT_EQ(image.size(), QSize(129, 279));
    EXPECT_TRUE(near(image.pixel(60, 100), Qt::green));
}

TEST_F(Conformer, FillsTheSizeAndCutsEqualOverhangs)
{
    struct Case
    {
        QSize source;
        QSize target;
        QList<int> redColumns, greenColumns, blueColumns;
        const char *format = "png";
    };
    // 1000 × 1000 to 1290 × 2796: scale 2.796, 753 cut on each side; the bands' edges at source x
    // 333 and 667 land at 178 and 1112. 3000 × 1000 to 1920 × 1080: scale 1.08, 660 cut on each
    // side; the edges at 1000 and 2000 land at 420 and 1500. The JPEG to 192 × 108: scale 0.108,
    // 66 cut on each side, the edges at 42 and 150 (decoded at an eighth of its size).
    const Case cases[] = {
        {{1000, 1000}, {1290, 2796}, {0, 170}, {186, 1104}, {1120, 1289}},
        {{3000, 1000}, {1920, 1080}, {0, 410}, {430, 1490}, {1510, 1919}},
        {{3000, 1000}, {192, 108}, {0, 36}, {48, 144}, {156, 191}, "jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString source = saveImage(dir.filePath("in"), QStringLiteral("bands.") + c.format,
            bands(c.source.width(), c.source.height(), {Qt::red, Qt::green, Qt::blue}), c.format);
        ScreenshotConformer::conform(source, c.target.width(), c.target.height(), out());
        const QImage image = result();
        ASSERT_EQ(image.size(), c.target);
        const int y = c.target.height() / 2;
        for (int x : c.redColumns)
            EXPECT_TRUE(near(image.pixel(x, y), Qt::red)) << x;
        for (int x : c.greenColumns)
            EXPECT_TRUE(near(image.pixel(x, y), Qt::green)) << x;
        for (int x : c.blueColumns)
            EXPECT_TRUE(near(image.pixel(x, y), Qt::blue)) << x;
    }
}

TEST_F(Conformer, AnUnreadablePictureFailsAndKeepsTheOldFile)
{
    write(dir.path(), "out.png", "the older screenshot");
    const QString fake = write(dir.filePath("in"), "fake.png", "just text");
    try {
        ScreenshotConformer::conform(fake, 10, 10, out());
        FAIL() << "no error";
    } catch (const ScreenshotConformer::ConformError &error) {
        EXPECT_EQ(error.kind(), ScreenshotConformer::ConformError::Kind::unreadable);
        EXPECT_EQ(error.userMessage(), "Couldn't read image at fake.png.");
    }
    EXPECT_EQ(read(out()), QByteArray("the older screenshot"));
}

TEST_F(Conformer, ReadsHeicPictures)
{
    const QString heic = saveHeic(dir.filePath("in"), "shot.heic", 64, 48, QColor(200, 40, 40));
    if (heic.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    EXPECT_EQ(ImageFiles::imagePixelSize(heic), QSize(64, 48));
    // The same size, but not a PNG: decoded and written as one.
    ScreenshotConformer::conform(heic, 64, 48, out());
    const QImage image = result();
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_TRUE(near(image.pixel(32, 24), QColor(200, 40, 40), 30));
    // A HEIC file under another extension is still recognised by its contents.
    QFile::copy(heic, in("mislabelled.jpg"));
    EXPECT_EQ(ImageFiles::imagePixelSize(in("mislabelled.jpg")), QSize(64, 48));
}

// A picture whose header states a small size while its coded picture is large: the size checks
// would pass one size while the decoder allocates another. Refused before decoding when the coded
// size passes the memory limit, and refused after decoding when the sizes differ.
TEST_F(Conformer, HeicWhoseHeaderUnderstatesItsSizeIsRefused)
{
    const QString honest = saveHeic(dir.filePath("in"), "honest.heic", 1024, 1024, QColor(20, 120, 200));
    if (honest.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    QFile file(honest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The "ispe" property: version and flags, then width and height.
    const qsizetype ispe = bytes.indexOf("ispe");
    ASSERT_GT(ispe, 0);
    for (int i = 0; i < 8; ++i)
        bytes[ispe + 8 + i] = char(i == 3 || i == 7 ? 64 : 0);
    const QString lying = write(dir.filePath("in"), "lying.heic", bytes);
    EXPECT_EQ(ImageFiles::imagePixelSize(lying), QSize(64, 64));

    EXPECT_TRUE(ImageFiles::read(lying).isNull()) << "decoded to another size than it states";
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1); // MiB: 64 × 64 fits, the coded 1024 × 1024 does not
    EXPECT_TRUE(ImageFiles::read(lying).isNull());
    EXPECT_EQ(ImageFiles::read(saveHeic(dir.filePath("in"), "small.heic", 64, 64, Qt::red)).size(), QSize(64, 64));
    QImageReader::setAllocationLimit(limit);
    EXPECT_THROW(ScreenshotConformer::conform(lying, 64, 64, out()), ScreenshotConformer::ConformError);
}
