// A listing in any store language shows its headline: every character has a glyph in the family
// the style names or in a Noto face of the same kind, and right-to-left scripts run right to left.
#include "app/compose/FontCatalog.h"
#include "app/compose/HeadlineText.h"
#include "app/compose/ScreenshotRenderer.h"

#include "tests/compose/TestImages.h"

#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the table that the tests below walk through. The locale matters as well as the
// letters, because Chinese, Japanese and Korean share characters but are drawn from different
// faces.
struct Script
{
    const char *name;
    const char *locale;
    const char *headline;
    const char *sansFace; // the face drawing the script's letters for the system family
    bool rightToLeft = false;
};

const Script scripts[] = {
    {"Latin", "en-US", "Plan your whole week", "Inter"},
    {"Cyrillic", "ru", "Планируйте всю неделю", "Inter"},
    {"Greek", "el", "Σχεδιάστε όλη την εβδομάδα", "Inter"},
    {"Arabic", "ar-SA", "خطط لأسبوعك بالكامل", "Noto Sans Arabic", true},
    {"Hebrew", "he", "תכננו את כל השבוע", "Noto Sans Hebrew", true},
    {"Devanagari", "hi", "अपने पूरे सप्ताह की योजना बनाएं", "Noto Sans Devanagari"},
    {"Thai", "th", "วางแผนทั้งสัปดาห์ของคุณ", "Noto Sans Thai"},
    {"Hangul", "ko", "한 주를 한눈에 계획하세요", "Noto Sans CJK KR"},
    {"Japanese", "ja", "一週間をまとめて計画しよう", "Noto Sans CJK JP"},
    {"Simplified Chinese", "zh-Hans", "规划你的一整周", "Noto Sans CJK SC"},
    {"Traditional Chinese", "zh-Hant", "規劃你的一整週", "Noto Sans CJK TC"},
};

// Builds a headline directly, without a style or a project. The text has to be read as UTF-8,
// while locale codes are plain ASCII.
HeadlineText text(const Script &script, HeadlineFont family)
{
    HeadlineText t;
    t.text = QString::fromUtf8(script.headline);
    t.locale = LocaleCode(QString::fromLatin1(script.locale));
    t.family = family;
    t.pixelSize = 100;
    t.lineLimit = 6;
    t.alignment = HeadlineAlignment::leading;
    return t;
}

} // namespace

TEST(StoreScripts, EveryFamilyHasAGlyphForEveryCharacter)
{
    for (const Script &script : scripts) {
        for (HeadlineFont family : allCases<HeadlineFont>()) {
            SCOPED_TRACE(std::string(script.name) + " in " + rawValue(family).toStdString());
            // At 100 pixels, 4000 is wide enough for each headline to fit on one line, so the
            // first line holds the whole text.
            const auto lines = text(script, family).lines(4000);
            ASSERT_EQ(lines.size(), 1u);
            int glyphs = 0;
            for (const QGlyphRun &run : lines.front().glyphs) {
                for (quint32 index : run.glyphIndexes()) {
                    // Glyph 0 is the font's placeholder for a character it does not have.
                    EXPECT_NE(index, 0u) << "missing glyph in " << run.rawFont().familyName().toStdString();
                    ++glyphs;
                }
            }
            // Keeps the test from passing on an empty line. The shortest headlines have 7
            // characters, and the lower bound leaves room for letters that join into one glyph.
            EXPECT_GE(glyphs, 5);
            // Every family has the Latin letters itself.
            if (QLatin1String(script.name) == u"Latin") {
                // No fallback is accepted here: every run must use the very family that the
                // catalog gives for this name.
                for (const QGlyphRun &run : lines.front().glyphs)
                    EXPECT_EQ(run.rawFont().familyName().toStdString(), FontCatalog::family(rawValue(family)).toStdString());
            }
        }
    }
}

TEST(StoreScripts, ScriptsTakeTheirNotoFaceAndHanTheListingLanguagesForms)
{
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        const auto lines = text(script, HeadlineFont::system).lines(4000);
        ASSERT_EQ(lines.size(), 1u);
        QStringList faces;
        for (const QGlyphRun &run : lines.front().glyphs) {
            faces << run.rawFont().familyName();
            // A fallback face must keep the size asked for, or mixed lines would have uneven
            // letters.
            EXPECT_DOUBLE_EQ(run.rawFont().pixelSize(), 100) << faces.back().toStdString();
        }
        // A line can be split into runs from several faces, so the script's face only has to be
        // among them.
        EXPECT_TRUE(faces.contains(QString::fromLatin1(script.sansFace))) << faces.join(", ").toStdString();
    }
    // A serif family falls back to serif faces.
    const QStringList taiwan = FontCatalog::scriptFallbacks(u"Georgia", u"zh-TW");
    // The list covers other scripts too, not just the one of the locale it is made for.
    EXPECT_TRUE(taiwan.contains("Noto Serif Hebrew"));
    EXPECT_LT(taiwan.indexOf("Noto Serif CJK TC"), taiwan.indexOf("Noto Serif CJK JP"));
    // Hong Kong and Macau have their own forms; Korean comes before the others for "ko-KR".
    const QStringList hongKong = FontCatalog::scriptFallbacks(u"system", u"zh-HK");
    const QStringList korean = FontCatalog::scriptFallbacks(u"system", u"ko-KR");
    EXPECT_LT(hongKong.indexOf("Noto Sans CJK HK"), hongKong.indexOf("Noto Sans CJK TC"));
    EXPECT_LT(korean.indexOf("Noto Sans CJK KR"), korean.indexOf("Noto Sans CJK JP"));
}

TEST(StoreScripts, RightToLeftRunsFromTheRightAndLeadsThere)
{
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        HeadlineText t = text(script, HeadlineFont::system);
        t.padding = 10;
        EXPECT_EQ(t.rightToLeft(), script.rightToLeft);
        const auto lines = t.lines(4000);
        ASSERT_EQ(lines.size(), 1u);
        const HeadlineText::Line &line = lines.front();
        // With no runs the loop below would check nothing and pass.
        ASSERT_FALSE(line.glyphs.isEmpty());
        for (const QGlyphRun &run : line.glyphs) {
            // Only runs in the script's own face are checked for direction; runs from other faces
            // are passed over.
            if (run.rawFont().familyName().startsWith(QLatin1String(script.sansFace)))
                EXPECT_EQ(run.isRightToLeft(), script.rightToLeft);
        }
        // Leading alignment is the side the text starts from.
        const double startEdge = script.rightToLeft ? line.baseline.x() + line.width : line.baseline.x();
        // With a padding of 10, left-to-right text starts at 10. Right-to-left text starts at its
        // right end, baseline x plus width, which must be 4000 - 10 = 3990.
        EXPECT_NEAR(startEdge, script.rightToLeft ? 4000 - 10 : 10, 0.01);
    }
}

TEST(StoreScripts, EveryScriptRendersAtTheSlotSize)
{
    QTemporaryDir dir;
    // This one file serves all scripts: none but "en-US" has a folder of its own, so the rest take
    // it through the default locale.
    writeImage(dir.filePath("screenshots/source/iphone/en-US/01-screen.png"), QSize(129, 280), Qt::white);
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        // Platform, orientation and screen keep their default values, which lead to the iPhone
        // portrait canvas and screen 1.
        ScreenshotRenderer::Slot slot;
        slot.projectFolder = dir.path();
        slot.locale = LocaleCode(QString::fromLatin1(script.locale));
        slot.defaultLocale = LocaleCode(QStringLiteral("en-US"));
        slot.headline = QString::fromUtf8(script.headline);
        slot.subtitle = QString::fromUtf8(script.headline);
        const auto screen = ScreenshotRenderer::composedScreen(slot);
        // Renders to memory, so no output file is involved. Bytes that do not decode give a null
        // image and fail the size check.
        const QImage image = QImage::fromData(ScreenshotRenderer::render(screen, screen.canvasSize), "PNG");
        EXPECT_EQ(image.size(), QSize(1290, 2796));
    }
}
