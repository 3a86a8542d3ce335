// A text's outline is kept per thread between drawings: what comes back for a text is always
// that text's own outline, whichever texts were outlined before it.
#include "app/compose/HeadlineText.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

TEST(HeadlineText, AKeptOutlineIsTheOutlineOfThatTextAlone)
{
    HeadlineText plain;
    plain.text = QStringLiteral("Plan your whole week in seconds");
    plain.pixelSize = 18;
    plain.padding = 14;
    const double width = 194;
    const struct
    {
        const char *name;
        std::function<void(HeadlineText &)> change;
        double width;
    } variants[] = {
        {"plain", [](HeadlineText &) {}, width},
        {"narrower", [](HeadlineText &) {}, width - 40},
        {"other words", [](HeadlineText &t) { t.text = QStringLiteral("Plan your whole day in seconds"); }, width},
        {"other family", [](HeadlineText &t) { t.family = HeadlineFont::georgia; }, width},
        {"larger", [](HeadlineText &t) { t.pixelSize = 19; }, width},
        {"regular", [](HeadlineText &t) { t.bold = false; }, width},
        {"italic", [](HeadlineText &t) { t.italic = true; }, width},
        {"trailing", [](HeadlineText &t) { t.alignment = HeadlineAlignment::trailing; }, width},
        {"wider padding", [](HeadlineText &t) { t.padding = 20; }, width},
        {"one line at most", [](HeadlineText &t) { t.lineLimit = 1; }, width},
        {"Han forms of Japanese", [](HeadlineText &t) { t.text = QStringLiteral("直角"); t.locale = LocaleCode(QStringLiteral("ja")); }, width},
        {"Han forms of Chinese", [](HeadlineText &t) { t.text = QStringLiteral("直角"); t.locale = LocaleCode(QStringLiteral("zh-Hans")); }, width},
    };
    std::vector<HeadlineText> texts;
    for (const auto &variant : variants) {
        HeadlineText t = plain;
        variant.change(t);
        texts.push_back(t);
    }
    // Each outline made on a thread that has drawn nothing before.
    std::vector<QPainterPath> fresh(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        std::thread([&, i] { fresh[i] = texts[i].outline(variants[i].width); }).join();
    // Here every text twice over, in turns, so kept ones are found and pushed out again.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(variants[i].name);
            EXPECT_FALSE(fresh[i].isEmpty());
            EXPECT_TRUE(texts[i].outline(variants[i].width) == fresh[i]);
            EXPECT_TRUE(texts[i].outline(variants[i].width) == fresh[i]) << "kept";
        }
    }
    // The colour is not part of the shape.
    HeadlineText red = plain;
    red.colour = Qt::red;
    EXPECT_TRUE(red.outline(width) == fresh[0]);
}
