#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/design/QuickDesign.h"
#include "app/design/QuickStyle.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/PublishManifest.h"
#include "tests/ai/AITestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <gtest/gtest.h>

using aitest::runTask;
using testsupport::FakeResponse;

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");

// A picture with stripes, so colour and detail readers find something.
void writeImage(const QString &path, QSize size = {60, 130}, QColor colour = QColor(40, 120, 220))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    for (int x = 0; x < size.width(); x += 7)
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(image.save(path, "PNG"));
}

QString headlineAnswer(const QString &headline)
{
    return QStringLiteral("{\"headline\": \"%1\", \"subtitle\": \"Sub %1\"}").arg(headline);
}

class QuickDesignTest : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
        project = Project::make("Pocket Focus", {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en,
            "A calm focus timer.");
        folder = ProfileStore::projectFolder(*project);
        slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait),
            DeviceSlot::make(TargetPlatform::android, Orientation::portrait)};
    }
    void shot(const DeviceSlot &slot, const LocaleCode &locale, int screen, QColor colour = QColor(40, 120, 220))
    {
        writeImage(QStringLiteral("%1/screenshots/source/%2/%3/%4-screen.png")
                       .arg(folder, slot.orientedSize.id, locale.rawValue)
                       .arg(screen, 2, 10, QChar('0')),
            {60, 130}, colour);
    }
    TemplateOverrides style(TargetPlatform platform, int screen) const
    {
        return ProjectScreens::screenOverrides(*project, platform, screen);
    }

    std::shared_ptr<Project> project;
    QString folder;
    QList<DeviceSlot> slots;
    std::shared_ptr<aitest::RecordingClock> clock = std::make_shared<aitest::RecordingClock>();
};

} // namespace

TEST(QuickDesignFiles, ScreenNumberFromFileName)
{
    const struct
    {
        const char *name;
        std::optional<int> number;
    } rows[] = {
        {"03-screen.png", 3},
        {"Screen 12.png", 12},
        {"Photo 4821.jpg", std::nullopt},
        {"Screenshot 2025-06-01 at 10.42.17.png", std::nullopt},
        {"Screen 3 copy 2.png", 2},
        {"0B3F1C2D-9A8B-4C7D-8E6F-0123456789AB.png", std::nullopt},
        {"home.png", std::nullopt},
        {"shot 00.png", 0},
        {"12:05.png", std::nullopt},
        {"v2 final 7.heic", 7},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuickDesign::screenNumber(QString::fromUtf8(row.name)), row.number);
    }
}

TEST_F(QuickDesignTest, ImageFilesKeepDropOrderAndSortFoldersLikeAFileBrowser)
{
    const QString drop = folders.path("drop");
    writeImage(drop + "/set/10.png");
    writeImage(drop + "/set/2.png");
    writeImage(drop + "/set/.hidden.png");
    writeImage(drop + "/set/inner/Shot 1.JPG");
    QFile(drop + "/set/notes.txt").open(QIODevice::WriteOnly);
    writeImage(drop + "/loose.png");
    QFile(drop + "/movie.gif").open(QIODevice::WriteOnly);
    const QStringList files
        = QuickDesign::imageFiles({drop + "/loose.png", drop + "/movie.gif", drop + "/set", drop + "/missing"});
    EXPECT_EQ(files.join(" | ").toStdString(), (QStringList {drop + "/loose.png", drop + "/set/2.png", drop + "/set/10.png", drop + "/set/inner/Shot 1.JPG"}).join(" | ").toStdString());
}

TEST_F(QuickDesignTest, ImageFilesNameEachPictureOnceWhateverTheDropRepeats)
{
    const QString drop = folders.path("drop");
    writeImage(drop + "/shots/shot-01.png");
    writeImage(drop + "/shots/shot-02.png");
    writeImage(drop + "/shots/more/shot-03.png");
    ASSERT_TRUE(QFile::link(drop + "/shots/shot-01.png", drop + "/link-01.png"));
    ASSERT_TRUE(QFile::link(drop + "/shots", drop + "/linked-shots"));
    const QString one = drop + "/shots/shot-01.png", two = drop + "/shots/shot-02.png",
                  three = drop + "/shots/more/shot-03.png";
    struct Row
    {
        const char *name;
        QStringList dropped;
        QStringList files;
    };
    const Row rows[] = {
        {"a folder, then the files inside it", {drop + "/shots", one, two}, {three, one, two}},
        {"files, then their folder", {two, drop + "/shots"}, {two, three, one}},
        {"the same file twice", {one, one}, {one}},
        {"another spelling of the same path", {one, drop + "/shots/./more/../shot-01.png"}, {one}},
        {"a link to a file already named", {one, drop + "/link-01.png"}, {one}},
        {"a folder and a link to it", {drop + "/shots", drop + "/linked-shots"}, {three, one, two}},
        {"a folder and a folder inside it", {drop + "/shots/more", drop + "/shots"}, {three, one, two}},
        {"different files stay", {one, two}, {one, two}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuickDesign::imageFiles(row.dropped).join(" | ").toStdString(), row.files.join(" | ").toStdString());
    }
}

TEST_F(QuickDesignTest, PlaceCrossCopiesPhonesAndKeepsStoreLimits)
{
    using QuickDesign::Placement;
    const auto ios = TargetPlatform::ios, android = TargetPlatform::android;
    struct Row
    {
        const char *name;
        QList<Placement> placements;
        bool replacing;
        QList<std::pair<TargetPlatform, int>> imported;
        QList<int> placed;
    };
    const Row rows[] = {
        {"iPhone shots go to Android too", {{"a", ios, 1}, {"b", ios, 2}, {"c", ios, 3}}, false,
            {{ios, 1}, {android, 1}, {ios, 2}, {android, 2}, {ios, 3}, {android, 3}}, {1, 2, 3}},
        {"each phone keeps its own shot", {{"a", ios, 1}, {"b", android, 1}}, false, {{ios, 1}, {android, 1}}, {1}},
        {"screen 9 only on the iPhone", {{"a", ios, 9}}, false, {{ios, 9}}, {9}},
        {"screen 11 nowhere", {{"a", ios, 11}}, false, {}, {}},
        {"screen 0 nowhere", {{"a", ios, 0}, {"b", android, -1}}, false, {}, {}},
        {"a device without a slot", {{"a", TargetPlatform::ipados, 1}}, false, {}, {}},
        {"replacing keeps the other phone's screen", {{"a", ios, 2}, {"b", ios, 4}}, true, {{ios, 2}, {ios, 4}, {android, 4}}, {2, 4}},
    };
    shot(slots[1], en, 2);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<std::pair<TargetPlatform, int>> imported;
        const auto placed = QuickDesign::place(row.placements, *project, slots, en, row.replacing,
            [&](const QString &, const DeviceSlot &slot, const LocaleCode &locale, int screen) {
                EXPECT_EQ(locale, en);
                imported.append({slot.platform, screen});
                return true;
            });
        EXPECT_EQ(imported, row.imported);
        EXPECT_EQ(placed, row.placed);
    }
    // A failed import is not reported as placed.
    const auto placed = QuickDesign::place({{"a", ios, 1}, {"b", android, 2}}, *project, slots, en, false,
        [](const QString &, const DeviceSlot &slot, const LocaleCode &, int) { return slot.platform == android; });
    EXPECT_EQ(placed, QList<int> {2});
}

TEST_F(QuickDesignTest, DesignableScreensAndTheSourceLookup)
{
    EXPECT_EQ(QuickDesign::designableScreens(*project, slots, de, 0), QList<int> {});
    shot(slots[0], en, 1);
    EXPECT_EQ(QuickDesign::designableScreens(*project, slots, de, 0), QList<int> {1}); // count 0 still looks at 1
    shot(slots[1], de, 2);
    shot(slots[0], en, 3);
    shot(slots[0], en, 11);
    EXPECT_EQ(QuickDesign::designableScreens(*project, slots, de, 10), (QList<int> {1, 2, 3}));
    // The default language's file stands in for the chosen language's.
    EXPECT_EQ(QuickDesign::firstSourceShot(*project, slots, de, 1), folder + "/screenshots/source/iphone/en-US/01-screen.png");
    EXPECT_EQ(QuickDesign::firstSourceShot(*project, slots, de, 2), folder + "/screenshots/source/android-phone/de-DE/02-screen.png");
    TemplateOverrides poster;
    poster.isMarketingRaw = true;
    ProjectScreens::setScreenOverrides(*project, folder, poster, TargetPlatform::android, 3);
    EXPECT_EQ(QuickDesign::designableScreens(*project, slots, de, 10), (QList<int> {1, 2}));
}

TEST(QuickDesignStyle, BriefOfAnEmptyStyle)
{
    const QuickStyle::Spec spec {"clean", "deep", 0.6, 0.5};
    const QString colour = QuickStyle::hsbHex(0.6, 0.5, 0.9);
    EXPECT_EQ(QuickDesign::styleBrief({}, spec),
        "look: clean, palette: deep, brand colour: " + colour
            + "\nfont: system, headlineSize: 16, position: top\nframe: black, tilt: 0, tiltX: 0, rotation: 0\n"
              "depth: 0.3, glow: 0.25, reflection: 0.0, vignette: 0.0\ngradient: topLeadingToBottomTrailing");
    TemplateOverrides set;
    set.headlineFontRaw = HeadlineFont::avenirNext;
    set.headlinePreviewSizeRaw = 19.8;
    set.headlinePositionRaw = HeadlinePosition::bottom;
    set.frameTilt3DRaw = -12.7;
    set.frameDepthRaw = 0.35;
    set.vignetteRaw = 0;
    set.gradientDirectionRaw = GradientDirection::topToBottom;
    const QStringList lines = QuickDesign::styleBrief(set, spec).split('\n');
    EXPECT_EQ(lines[1], "font: Avenir Next, headlineSize: 19, position: bottom");
    EXPECT_EQ(lines[2], "frame: black, tilt: -12, tiltX: 0, rotation: 0");
    EXPECT_EQ(lines[3], "depth: 0.35, glow: 0.25, reflection: 0.0, vignette: 0.0");
    EXPECT_EQ(lines[4], "gradient: topToBottom");
}

TEST(QuickDesignStyle, StyleNumbers)
{
    const QJsonObject reply {{"n", 5}, {"low", -45}, {"text", "-3.5"}, {"spaced", " 4"}, {"word", "four"},
        {"yes", true}, {"list", QJsonArray {1}}, {"trail", "4 "}};
    const struct
    {
        const char *key;
        std::optional<double> value;
    } rows[] = {{"n", 1}, {"low", -1}, {"text", -1}, {"spaced", std::nullopt}, {"word", std::nullopt}, {"yes", 1},
        {"list", std::nullopt}, {"missing", std::nullopt}, {"trail", std::nullopt}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(QuickDesign::styleNumber(row.key, reply, -1, 1), row.value);
    }
    EXPECT_EQ(QuickDesign::styleNumber("text", reply, -10, 10), -3.5);
}

TEST(QuickDesignStyle, ReplyKeys)
{
    const QuickStyle::Spec spec {"clean", "deep", 0.6, 0.5};
    const auto palettes = QuickStyle::palettes(spec.hue, spec.saturation);
    TemplateOverrides current;
    current.backgroundPrimaryHex = "#111111";
    current.backgroundSecondaryHex = "#222222";
    current.headlineColorHex = "#333333";
    current.subtitleColorHex = "#444444";
    current.frameGlowColorHex = "#555555";
    current.frameTilt3DRaw = 4;
    const QuickStyle::Look &stage = *std::find_if(QuickStyle::looks().begin(), QuickStyle::looks().end(),
        [](const QuickStyle::Look &l) { return l.id == "stage"; });

    {
        SCOPED_TRACE("clamped numbers");
        const auto out = QuickDesign::applyReply({{"glow", 5}, {"tilt", "-45"}}, current, spec, palettes);
        EXPECT_TRUE(out.usable);
        EXPECT_EQ(out.style.frameGlowRaw, 1.0);
        EXPECT_EQ(out.style.frameTilt3DRaw, -30.0);
        EXPECT_EQ(out.spec, spec);
    }
    {
        SCOPED_TRACE("ids compare exactly");
        const auto out = QuickDesign::applyReply({{"look", "Clean"}, {"font", "avenir next"}, {"frame", 3}}, current, spec, palettes);
        EXPECT_FALSE(out.usable);
        EXPECT_EQ(out.style, current);
    }
    {
        SCOPED_TRACE("a new look keeps the set's colours");
        const auto out = QuickDesign::applyReply({{"look", "stage"}}, current, spec, palettes);
        TemplateOverrides expected = QuickStyle::overrides(stage, palettes[0]);
        expected.backgroundPrimaryHex = "#111111";
        expected.backgroundSecondaryHex = "#222222";
        expected.headlineColorHex = "#333333";
        expected.subtitleColorHex = "#444444";
        expected.frameGlowColorHex = "#555555";
        EXPECT_EQ(out.style, expected);
        EXPECT_EQ(out.spec.lookID, "stage");
    }
    {
        SCOPED_TRACE("a look and a colour recolour from the new colour's palette");
        const auto out = QuickDesign::applyReply({{"look", "stage"}, {"color", "#FF8800"}}, current, spec, palettes);
        const auto colour = *QuickStyle::hueAndSaturation("#FF8800");
        const QuickStyle::Palette deep = QuickStyle::palettes(colour.hue, colour.saturation)[0];
        EXPECT_EQ(out.style.frameStyleRaw, stage.frameStyle);
        EXPECT_EQ(out.style.backgroundModeRaw, BackgroundMode::gradient);
        EXPECT_EQ(out.style.backgroundPrimaryHex, deep.backgroundTopHex);
        EXPECT_EQ(out.style.headlineColorHex, deep.textHex);
        EXPECT_EQ(out.style.frameGlowColorHex, deep.glowHex);
        EXPECT_DOUBLE_EQ(out.spec.hue, colour.hue);
    }
    {
        SCOPED_TRACE("palette light");
        const auto out = QuickDesign::applyReply({{"palette", "light"}}, current, spec, palettes);
        EXPECT_EQ(out.spec.paletteID, "light");
        EXPECT_EQ(out.style.backgroundPrimaryHex, palettes[2].backgroundTopHex);
        EXPECT_EQ(out.style.subtitleColorHex, palettes[2].textHex);
    }
    {
        SCOPED_TRACE("a stored palette the list lacks keeps the colours, not the hue");
        const QuickStyle::Spec odd {"clean", "retro", 0.6, 0.5};
        const auto out = QuickDesign::applyReply({{"color", "#00FF00"}}, current, odd, palettes);
        EXPECT_TRUE(out.usable);
        EXPECT_EQ(out.style, current);
        EXPECT_NE(out.spec.hue, 0.6);
    }
}

TEST_F(QuickDesignTest, RefineWritesEveryScreenAndDeviceAndRemembersTheStyle)
{
    EXPECT_EQ(runTask(QuickDesign::refine(project, slots, en, {}, "warmer")), QString());
    EXPECT_TRUE(server.requests().isEmpty());

    shot(slots[0], en, 1);
    shot(slots[1], en, 2);
    anthropicAnswers(R"({"glow": 5, "tilt": "-45", "palette": "vivid", "note": "More glow."})");
    const QString note = runTask(QuickDesign::refine(project, slots, en, {1, 2}, "more glow"));
    EXPECT_EQ(note, "More glow.");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(sentPrompts()[0].first.contains("look: clean, palette: deep"));
    for (TargetPlatform platform : {TargetPlatform::ios, TargetPlatform::android}) {
        for (int screen : {1, 2}) {
            EXPECT_EQ(style(platform, screen).frameGlowRaw, 1.0);
            EXPECT_EQ(style(platform, screen).frameTilt3DRaw, -30.0);
        }
    }
    EXPECT_EQ(project->templateOverrides()->frameGlowRaw, 1.0);
    ASSERT_TRUE(QuickStyle::load(project->id()));
    EXPECT_EQ(QuickStyle::load(project->id())->paletteID, "vivid");
    EXPECT_EQ(QuickStyle::load(project->id())->lookID, "clean");
}

TEST_F(QuickDesignTest, RefineWithAnUnreadableAnswerWritesNothing)
{
    shot(slots[0], en, 1);
    const auto before = project->templateOverridesByDeviceScreen();
    for (const QString &answer : {QStringLiteral("I can't do that."), QStringLiteral(R"({"look": "Clean", "note": "Done"})")}) {
        SCOPED_TRACE(answer.toStdString());
        server.clearRequests();
        anthropicAnswers(answer);
        aitest::errorOf<QuickDesign::ReplyError>(QuickDesign::refine(project, slots, en, {1}, "whatever"));
        EXPECT_EQ(project->templateOverridesByDeviceScreen(), before);
        EXPECT_FALSE(project->templateOverrides());
        EXPECT_FALSE(QuickStyle::load(project->id()));
    }
}

TEST_F(QuickDesignTest, HeadlinesRunInBatchesOfThree)
{
    for (int n = 1; n <= 7; ++n)
        shot(n == 4 ? slots[1] : slots[0], n == 5 ? en : de, n);
    anthropicAnswers(headlineAnswer("Focus"));
    QStringList progress;
    runTask(QuickDesign::writeHeadlines(project, slots, de, {1, 2, 3, 4, 5, 6, 7, 9}, [&](const QString &text) { progress << text; },
        nullptr, clock));
    EXPECT_EQ(progress, (QStringList {"Writing headlines…", "Writing headlines… 3 of 7", "Writing headlines… 6 of 7",
                            "Writing headlines… 7 of 7"}));
    EXPECT_EQ(server.requests("POST", "/v1/messages").size(), 7);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(ProjectScreens::headline(*project, n, de), "Focus");
        EXPECT_EQ(ProjectScreens::subtitle(*project, n, de), "Sub Focus");
    }
    // Texts are stored for the card's language, also where the screenshot is the default language's.
    EXPECT_TRUE(project->headlineByScreenLocale()->contains("5|de-DE"));
    EXPECT_FALSE(project->headlineByScreenLocale()->contains("5|en-US"));
}

TEST_F(QuickDesignTest, AFailedHeadlineKeepsTheOthersAndIsThrownAtTheEnd)
{
    for (int n = 1; n <= 3; ++n)
        shot(slots[0], en, n);
    anthropicAnswersInTurn({headlineAnswer("One"), headlineAnswer("Two")});
    server.on("POST", "/v1/messages", FakeResponse::json(400, R"({"error": {"message": "bad request"}})"));
    EXPECT_THROW(runTask(QuickDesign::writeHeadlines(project, slots, en, {1, 2, 3}, {}, nullptr, clock)), std::exception);
    EXPECT_EQ(project->headlineByScreenLocale()->size(), 2);

    // Cancelled before the first batch: nothing is asked.
    server.clearRequests();
    auto token = CancelToken::make();
    token->cancel();
    aitest::errorOf<Cancelled>(QuickDesign::writeHeadlines(project, slots, en, {1, 2, 3}, {}, token, clock));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(QuickDesignTest, StyleRunAppliesTheChosenLookAndRemembersIt)
{
    shot(slots[0], en, 1, QColor(220, 60, 40));
    shot(slots[1], en, 2, QColor(220, 60, 40));
    anthropicAnswersInTurn({R"({"look": "stage", "palette": "light"})", headlineAnswer("A"), headlineAnswer("B")});
    QStringList progress;
    const auto choice = runTask(QuickDesign::chooseStyle(project, slots, en, {1, 2}, {"clean"}, true,
        [&](const QString &text) { progress << text; }, nullptr, clock));
    EXPECT_EQ(choice, std::make_pair(QString("stage"), QString("light")));
    EXPECT_EQ(progress.first(), "Choosing a style…");
    EXPECT_EQ(progress.last(), "Writing headlines… 2 of 2");
    const auto spec = QuickStyle::load(project->id());
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->lookID, "stage");
    EXPECT_EQ(spec->paletteID, "light");
    const auto palette = QuickStyle::palettes(spec->hue, spec->saturation)[2];
    const auto &stage = *std::find_if(QuickStyle::looks().begin(), QuickStyle::looks().end(),
        [](const QuickStyle::Look &l) { return l.id == "stage"; });
    EXPECT_EQ(style(TargetPlatform::android, 1), QuickStyle::overrides(stage, palette));
    EXPECT_EQ(project->templateOverrides(), QuickStyle::overrides(stage, palette));
    EXPECT_EQ(project->headlineByScreenLocale()->size(), 2);
    // The used look was named to AI as one to avoid.
    EXPECT_FALSE(sentPrompts()[0].first.contains("- clean: "));
}

TEST_F(QuickDesignTest, SnapshotRestoreBringsBackAbsentMapsAndEmptiesTheManifest)
{
    const auto before = QuickDesign::Snapshot::capture(*project);
    ProjectScreens::setHeadline(*project, folder, "New", 1, en);
    TemplateOverrides style;
    style.frameGlowRaw = 0.5;
    QuickDesign::writeStyle(*project, style, slots, {1});
    PublishManifest manifest;
    manifest.entries.insert(PublishManifest::entryKey(PublishStore::asc, TargetPlatform::ios, en), {});
    PublishManifest::save(manifest, folder);

    QuickDesign::Snapshot::restore(before, *project);
    EXPECT_EQ(QuickDesign::Snapshot::capture(*project), before);
    EXPECT_FALSE(project->headlineByScreenLocale());
    EXPECT_FALSE(project->templateOverrides());
    EXPECT_TRUE(PublishManifest::load(folder).entries.isEmpty());
}
