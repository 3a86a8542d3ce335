#include "app/model/Color.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads a hexadecimal number from the start of the text the way the colour texts were always
// read: leading white space skipped, an optional 0x/0X, digits until the first non-digit, 0 when
// nothing could be read, and saturation instead of wrap-around on overflow.
std::uint64_t scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
        i += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            break;
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

// User-perceived characters, so a stray accented or emoji character counts once.
qsizetype characterCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int byteOf(double component)
{
    if (std::isnan(component))
        component = 0;
    component = std::clamp(component, 0.0, 1.0);
    return int(std::round(component * 255.0));
}

} // namespace

Color Color::fromHex(QStringView text)
{
    QStringView hex = text.trimmed();
    if (hex.startsWith(u'#'))
        hex = hex.mid(1);
    const std::uint64_t n = scanHex(hex);
    switch (characterCount(hex)) {
    case 8:
        return Color {double((n >> 24) & 0xFF) / 255.0, double((n >> 16) & 0xFF) / 255.0,
            double((n >> 8) & 0xFF) / 255.0, double(n & 0xFF) / 255.0};
    case 6:
        return Color {double((n >> 16) & 0xFF) / 255.0, double((n >> 8) & 0xFF) / 255.0, double(n & 0xFF) / 255.0, 1.0};
    default:
        return Color {};
    }
}

QString Color::hexString() const
{
    return QString::asprintf("#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
}
