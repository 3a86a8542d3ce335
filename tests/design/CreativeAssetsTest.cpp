#include "app/design/CreativeArt.h"
#include "app/design/CreativeAssetMaker.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "tests/support/TempProfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

QImage detailed(QSize size, QColor colour, int stripe = 9)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < size.width(); x += stripe)
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, Qt::white);
    return image;
}

void save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(image.save(path, "PNG"));
}

class CreativeAssetsTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        folder = folders.path("project");
        project = Project::make("Focus Timer - Deep Work", {TargetPlatform::ios, TargetPlatform::ipados}, {en, de}, en, "");
    }
    void shot(const QString &device, const LocaleCode &locale, int n, QSize size = {129, 280})
    {
        save(detailed(size, QColor(30 * n, 90, 140)),
            folder + QString("/screenshots/source/%1/%2/%3-screen.png").arg(device, locale.rawValue).arg(n, 2, 10, QChar('0')));
    }
    QString folder;
    std::shared_ptr<Project> project;
};

TEST_F(CreativeAssetsTest, SourcePrefersPicturesThenLinesThenTheDefaultLocale)
{
    using CreativeAssetStore::Source;
    EXPECT_FALSE(CreativeAssetStore::source(*project, folder, CreativePlacement::header, en));
    EXPECT_FALSE(CreativeAssetStore::hasFiles(*project, folder));
    ProjectScreens::setCreativeLine(*project, QString("Focus, daily"), CreativePlacement::header, en);
    EXPECT_TRUE(CreativeAssetStore::hasFiles(*project, folder));
    auto inherited = CreativeAssetStore::source(*project, folder, CreativePlacement::header, de);
    ASSERT_TRUE(inherited);
    EXPECT_EQ(inherited->source, Source::drawn("Focus, daily"));
    EXPECT_TRUE(inherited->inherited);
    CreativeAssetStore::write("png", folder, CreativePlacement::header, en);
    auto own = CreativeAssetStore::source(*project, folder, CreativePlacement::header, en);
    EXPECT_EQ(own->source.kind, Source::Kind::file);
    EXPECT_FALSE(own->inherited);
    EXPECT_TRUE(CreativeAssetStore::source(*project, folder, CreativePlacement::header, de)->inherited);
    EXPECT_FALSE(CreativeAssetStore::source(*project, folder, CreativePlacement::searchResults, en));

    CreativeAssetStore::copyToOtherPlacement(folder, CreativePlacement::searchResults, en); // none: nothing
    EXPECT_FALSE(QFile::exists(folder + "/creative-assets/en-US/search.png"));
    CreativeAssetStore::copyToOtherPlacement(folder, CreativePlacement::header, en);
    EXPECT_TRUE(QFile::exists(folder + "/creative-assets/en-US/search.png"));
    CreativeAssetStore::remove(folder, CreativePlacement::header, en);
    CreativeAssetStore::remove(folder, CreativePlacement::header, en);
    EXPECT_FALSE(QFile::exists(folder + "/creative-assets/en-US/header.png"));
    EXPECT_FALSE(CreativeAssetStore::filePath(folder, CreativePlacement::header, LocaleCode("../x")));
}

TEST_F(CreativeAssetsTest, ResizedCoversTheTargetCentred)
{
    QImage square(1000, 1000, QImage::Format_RGB32);
    square.fill(Qt::blue);
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            if (y < 285 || y >= 715)
                square.setPixelColor(x, y, Qt::red);
    const auto out = CreativeAssetStore::resized(square, 3840, 1646);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), QSize(3840, 1646));
    // Drawn 3840 high from 1097 above the top: the middle band is kept (blue from source rows 285 to 714).
    EXPECT_EQ(out->pixelColor(1920, 10).blue(), 255);
    EXPECT_EQ(out->pixelColor(1920, 1630).blue(), 255);
    const auto same = CreativeAssetStore::resized(square, 1000, 1000);
    EXPECT_EQ(same->constBits(), square.constBits());
}

TEST_F(CreativeAssetsTest, ShortNames)
{
    EXPECT_EQ(CreativeAssetMaker::shortName("Focus Timer - Deep Work"), "Focus Timer");
    EXPECT_EQ(CreativeAssetMaker::shortName("Notes: Quick & Simple"), "Notes");
    EXPECT_EQ(CreativeAssetMaker::shortName(": Notes"), ": Notes");
    EXPECT_EQ(CreativeAssetMaker::shortName(" Plain name "), " Plain name ");
}

TEST_F(CreativeAssetsTest, PickShotsDropsNearlyBlankPictures)
{
    QImage blank(100, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QList<QImage> six;
    for (int i = 0; i < 6; ++i)
        six.append(i == 1 ? blank : detailed({100, 200}, QColor(20 * i, 0, 0), 7 + i));
    const auto picked = CreativeAssetMaker::pickShots(six);
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[0], six[0]);
    EXPECT_EQ(picked[1], six[2]);
    EXPECT_DOUBLE_EQ(CreativeAssetMaker::detailScore(blank), 0);
    EXPECT_EQ(CreativeAssetMaker::pickShots({blank}).size(), 1);
}

TEST_F(CreativeAssetsTest, ArtChoosesDevicesAndTheStyleScreen)
{
    // Only iPad screenshots: the iPad is the main device.
    shot("ipad", en, 1, {275, 206});
    EXPECT_TRUE(CreativeAssetMaker::canMakeArt(*project, folder, DeviceSlot::slots(*project)));
    auto art = CreativeAssetMaker::art(*project, folder, en);
    ASSERT_TRUE(art);
    EXPECT_EQ(art->main.platform, TargetPlatform::ipados);
    EXPECT_FALSE(art->tablet);
    EXPECT_EQ(art->appName, "Focus Timer");

    // A phone appears with its screens 3 (style screen) onwards; the iPad stands behind.
    shot("iphone", en, 3);
    TemplateOverrides third;
    third.backgroundPrimaryHex = "#112233";
    ProjectScreens::setScreenOverrides(*project, folder, third, TargetPlatform::ios, 3);
    art = CreativeAssetMaker::art(*project, folder, de);
    ASSERT_TRUE(art);
    EXPECT_EQ(art->main.platform, TargetPlatform::ios);
    ASSERT_TRUE(art->tablet);
    EXPECT_EQ(art->style.backgroundPrimaryHex, "#112233");

    // The Duo counts only without a plain iPhone slot.
    auto duo = Project::make("D", {TargetPlatform::ios, TargetPlatform::iphoneDuo}, {en}, en, "");
    shot("iphone-duo", en, 1);
    EXPECT_FALSE(CreativeAssetMaker::canMakeArt(*duo, folder + "/none", DeviceSlot::slots(*duo)));
}

TEST_F(CreativeAssetsTest, HeaderLayoutValues)
{
    CreativeArtInput art;
    art.main = {TargetPlatform::ios, Orientation::portrait, {detailed({129, 280}, Qt::red)}};
    art.tablet = CreativeDevice {TargetPlatform::ipados, Orientation::landscape, {detailed({275, 206}, Qt::blue)}};
    art.appName = "Focus";
    auto l = CreativeArt::layout(QSizeF(3840, 1646), CreativePlacement::header, art);
    EXPECT_NEAR(l.deviceArea.width(), 1766.4, 1e-6);
    EXPECT_NEAR(l.deviceArea.height(), 1382.64, 1e-6);
    EXPECT_NEAR(l.text.width(), 1171.2, 1e-6);
    ASSERT_EQ(l.devices.size(), 2);
    EXPECT_EQ(l.devices[0].device->platform, TargetPlatform::ipados); // behind
    EXPECT_NEAR(l.devices[0].box.right(), l.deviceArea.right(), 1e-6);
    EXPECT_NEAR(l.devices[0].box.top(), l.deviceArea.top(), 1e-6);
    EXPECT_NEAR(l.devices[1].box.left(), l.deviceArea.left(), 1e-6);
    EXPECT_NEAR(l.devices[1].box.bottom(), l.deviceArea.bottom(), 1e-6);

    art.tablet.reset();
    art.main.shots = {detailed({129, 280}, Qt::red), detailed({129, 280}, Qt::green), detailed({129, 280}, Qt::blue)};
    l = CreativeArt::layout(QSizeF(3840, 1646), CreativePlacement::header, art);
    EXPECT_NEAR(l.deviceArea.width(), 0.40 * 3840, 1e-6);
    ASSERT_EQ(l.devices.size(), 3);
    EXPECT_EQ(l.devices[0].shot, 1);
    EXPECT_EQ(l.devices[0].rotationDegrees, -6);
    EXPECT_LT(l.devices[0].offset.x(), 0);
    EXPECT_EQ(l.devices[1].rotationDegrees, 6);
    EXPECT_EQ(l.devices[2].shot, 0);
    EXPECT_EQ(l.devices[2].rotationDegrees, 0);

    l = CreativeArt::layout(QSizeF(3840, 2560), CreativePlacement::searchResults, art);
    ASSERT_EQ(l.devices.size(), 3);
    EXPECT_EQ(l.devices[1].shot, 0); // the first stands in the middle and is the tallest
    EXPECT_GT(l.devices[1].box.height(), l.devices[0].box.height());
    EXPECT_NEAR(l.devices[1].area.height(), 0.64 * 2560, 1e-6);
    EXPECT_NEAR(l.devices[0].area.height(), 0.9 * 0.64 * 2560, 1e-6);
    EXPECT_NEAR(l.devices[0].box.bottom(), l.devices[1].box.bottom(), 1e-6);
}

TEST_F(CreativeAssetsTest, RenderPngIsExactOpaqueAndDeterministic)
{
    CreativeArtInput art;
    art.main = {TargetPlatform::ios, Orientation::portrait, {detailed({129, 280}, Qt::red), detailed({129, 280}, Qt::green)}};
    art.appName = "Focus";
    art.style.frameStyleRaw = DeviceFrameStyle::hidden;
    for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
        const QByteArray png = CreativeAssetMaker::renderPNG(art, placement, "Deep work, daily");
        const QByteArray again = CreativeAssetMaker::renderPNG(art, placement, "Deep work, daily");
        EXPECT_EQ(png, again);
        QBuffer buffer;
        buffer.setData(png);
        QImageReader reader(&buffer, "png");
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), CreativeAssetMaker::canvasSize(placement));
        EXPECT_FALSE(image.hasAlphaChannel());
    }
}

TEST_F(CreativeAssetsTest, MakeReturnsStoredPicturesAndWritesDrawnOnesPrivately)
{
    EXPECT_FALSE(CreativeAssetMaker::make(*project, folder, en, CreativePlacement::header));
    ProjectScreens::setCreativeLine(*project, QString("Deep work, daily"), CreativePlacement::header, en);
    EXPECT_THROW(CreativeAssetMaker::make(*project, folder, de, CreativePlacement::header), CreativeAssetMaker::MakeError);
    shot("iphone", en, 1);
    const auto drawn = CreativeAssetMaker::make(*project, folder, de, CreativePlacement::header);
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(drawn->endsWith("/creative-" + project->id().toString(QUuid::WithoutBraces).toUpper() + "/de-DE/header.png"));
    EXPECT_EQ(QImageReader(*drawn).size(), QSize(3840, 1646));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*drawn).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700);

    CreativeAssetStore::write("stored", folder, CreativePlacement::header, en);
    EXPECT_EQ(*CreativeAssetMaker::make(*project, folder, en, CreativePlacement::header),
        folder + "/creative-assets/en-US/header.png");
}

TEST(CreativeCopyTest, ParseCopyReadsTheObjectBetweenTheBraces)
{
    const QString reply = "Sure!\n```json\n{\"de-DE\": {\"header\": \" Tief arbeiten \", \"search\": \"\"},"
                          " \"fr-FR\": {\"header\": \"x\", \"search\": \"y\"}, \"en-US\": {\"header\": \"\"}}\n```";
    const auto copy = CreativeAssetMaker::parseCopy(reply, {de, en});
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(copy.value(de), (CreativeAssetMaker::Copy {"Tief arbeiten", "Tief arbeiten"}));
    try {
        CreativeAssetMaker::parseCopy("no json here", {de});
        FAIL();
    } catch (const CreativeAssetMaker::MakeError &e) {
        EXPECT_EQ(e.kind(), CreativeAssetMaker::MakeError::Kind::responseShape);
        EXPECT_EQ(e.excerpt(), "no json here");
        EXPECT_EQ(e.userMessage(), "AI's answer couldn't be read. Try again.");
    }
    EXPECT_THROW(CreativeAssetMaker::parseCopy("} {", {de}), CreativeAssetMaker::MakeError);
}

TEST(CreativeCopyTest, PromptsAndInstruction)
{
    EXPECT_EQ(CreativeAssetMaker::copySystemPrompt().size(), 1288);
    EXPECT_EQ(CreativeAssetMaker::copySystemPrompt().split('\n').size(), 11);
    auto project = Project::make("", {TargetPlatform::ipados, TargetPlatform::watchos}, {en}, en, "");
    const QString prompt = CreativeAssetMaker::copyUserPrompt(*project, {de, LocaleCode("xx-Zz9")},
        CreativeAssetMaker::Approved {en, {"Deep work", "Focus timer"}});
    EXPECT_TRUE(prompt.startsWith("App name: (unspecified)\nWhat the app does: (unspecified)\nRuns on: iPad\n"
                                  "Headlines on its screenshots: (none yet)\n\nLanguages: de-DE (German (Germany)), "));
    EXPECT_TRUE(prompt.endsWith("\n\nThese lines are already approved in en-US. Say the same in each language, adapted "
                                "naturally, within the same length limits:\nheader: Deep work\nsearch: Focus timer"));
    auto android = Project::make("A", {TargetPlatform::android}, {en}, en, "");
    EXPECT_TRUE(CreativeAssetMaker::copyUserPrompt(*android, {en}, std::nullopt).contains("\nRuns on: iPhone\n"));
}

} // namespace

#include "tests/ai/AITestSupport.h"

namespace {

class CreativeCopyWriting : public aitest::AITest
{ };

TEST_F(CreativeCopyWriting, RetriesEmptyRepliesThenReportsTheShape)
{
    storeToken("sk-ant-api-test");
    auto clock = std::make_shared<aitest::RecordingClock>();
    auto project = Project::make("Focus", {TargetPlatform::ios}, {en}, en, "");
    anthropicAnswersInTurn({"{\"fr-FR\":{\"header\":\"x\"}}", "no json", "{}"});
    const auto error = aitest::errorOf<CreativeAssetMaker::MakeError>(
        CreativeAssetMaker::writeCopy(*project, {de}, std::nullopt, nullptr, clock));
    EXPECT_EQ(error.kind(), CreativeAssetMaker::MakeError::Kind::responseShape);
    EXPECT_EQ(error.excerpt(), "empty");
    ASSERT_EQ(clock->pauses.size(), 2u);
    EXPECT_EQ(clock->pauses[0].count() + clock->pauses[1].count(), 1800);
    EXPECT_EQ(bodyOf(server.requests()[0]).value("max_tokens").toInt(), 2048);

    anthropicAnswersInTurn({"{\"de-DE\":{\"header\":\"Tief arbeiten\",\"search\":\"Fokus-Timer\"}}"});
    const auto copy = aitest::runTask(CreativeAssetMaker::writeCopy(*project, {de, LocaleCode("fr-FR")}, std::nullopt, nullptr, clock));
    EXPECT_EQ(copy.size(), 1);
    EXPECT_EQ(copy.value(de).search, "Fokus-Timer");
}

} // namespace
