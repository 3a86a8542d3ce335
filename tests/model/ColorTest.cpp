/*
 * Checks the conversion between colours and hex texts in both directions. Reading accepts any text
 * and falls back to opaque black; writing gives six digits without the opacity, so a round trip
 * keeps red, green and blue only.
 */
#include "app/model/Color.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The trace adds the input text to a failure, since the line reported here is the same for every
// case.
void expectColor(const Color &c, double r, double g, double b, double a, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_DOUBLE_EQ(c.red, r);
    EXPECT_DOUBLE_EQ(c.green, g);
    EXPECT_DOUBLE_EQ(c.blue, b);
    EXPECT_DOUBLE_EQ(c.alpha, a);
}

} // namespace

TEST(Color, FromHexReadsSixAndEightDigitTextsAndNeverFails)
{
    struct Case
    {
        const char16_t *text;
        double r, g, b, a;
    };
    // Channels are the byte divided by 255: 88 in hex is 136, and a last pair of 80 gives an alpha
    // of 128/255. Spaces and line ends around the text are ignored.
    const Case cases[] = {
        {u"  #ff8800 \n", 1, 136 / 255.0, 0, 1},
        {u"ff8800", 1, 136 / 255.0, 0, 1},
        {u"#FF880080", 1, 136 / 255.0, 0, 128 / 255.0},
        {u"#000000", 0, 0, 0, 1},
        {u"#FFFFFF00", 1, 1, 1, 0},
        // Wrong lengths are opaque black.
        {u"#FFF", 0, 0, 0, 1},
        {u"#", 0, 0, 0, 1},
        {u"", 0, 0, 0, 1},
        {u"#FF88001", 0, 0, 0, 1},
        {u"##ff8800", 0, 0, 0, 1},
        // Six characters, but reading stops at the G: only 0x12.
        {u"#12G456", 0, 0, 18 / 255.0, 1},
        {u"zzzzzz", 0, 0, 0, 1},
        // An 0x prefix is read as such; eight characters make it RRGGBBAA.
        {u"0x123456", 0, 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0},
    };
    for (const Case &c : cases) {
        const std::string what = QString::fromUtf16(c.text).toStdString();
        expectColor(Color::fromHex(QStringView(c.text)), c.r, c.g, c.b, c.a, what.c_str());
    }
}

TEST(Color, HexStringRoundsHalvesUpAndIgnoresOpacity)
{
    // 0.5 times 255 is 127.5, which rounds up to 128, written 80.
    EXPECT_EQ((Color {1, 0.5, 0, 1}).hexString(), QString("#FF8000"));
    EXPECT_EQ((Color {1, 0.5, 0, 0.5}).hexString(), QString("#FF8000"));
    EXPECT_EQ((Color {0, 0, 0, 1}).hexString(), QString("#000000"));
    EXPECT_EQ((Color {18 / 255.0, 171 / 255.0, 205 / 255.0, 1}).hexString(), QString("#12ABCD"));
    // Text → colour → text keeps the six digits.
    EXPECT_EQ(Color::fromHex(u"#a1b2c3").hexString(), QString("#A1B2C3"));
}

TEST(Color, HexStringClampsComponentsSoTheTextReadsBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Color color;
        const char *text;
    };
    // NaN becomes 0 and the infinities go to the nearest end of the range. 0.0019 times 255 is
    // about 0.48 and rounds down to 00.
    const Case cases[] = {
        {{1.5, -0.2, 0.5, 1}, "#FF0080"},
        {{nan, 1, nan, 1}, "#00FF00"},
        {{inf, -inf, 2, 1}, "#FF00FF"},
        {{1.0000001, -0.0000001, 0.0019, 1}, "#FF0000"},
    };
    for (const Case &c : cases) {
        const QString text = c.color.hexString();
        EXPECT_EQ(text, QString(c.text));
        // Unclamped, 1.5 would write "#17F…", which reads back as opaque black.
        EXPECT_EQ(Color::fromHex(text).hexString(), text);
    }
}
