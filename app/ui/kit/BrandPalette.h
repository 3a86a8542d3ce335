#pragma once

#include <QColor>
#include <QStringView>

class QApplication;

// The application's look: a dark scheme, white text at fixed opacities, violet and blue accents.
// The constants are built once at start-up and shared; reading one costs no parsing.
namespace BrandPalette {

// An sRGB colour from "#RRGGBB" or "#RRGGBBAA" (blanks around it and one leading "#" ignored).
// The digits are read like a text scanner reads a hexadecimal number: an optional "0x", then
// digits up to the first other character. Any other length gives opaque black; never fails.
QColor colorFromHex(QStringView text);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

inline const QColor brandViolet = colorFromHex(u"#8B5CF6");
inline const QColor brandBlue = colorFromHex(u"#3B82F6");
inline const QColor brandPink = colorFromHex(u"#EC4899");
inline const QColor brandInk = colorFromHex(u"#171327");
inline const QColor brandNight = colorFromHex(u"#100E1B");
inline const QColor brandBlack = colorFromHex(u"#0A0911");
inline const QColor lavenderEdge = withOpacity(colorFromHex(u"#CFC8FF"), 0.2);
inline const QColor textPrimary {255, 255, 255};
inline const QColor textSecondary = withOpacity(Qt::white, 0.62);
inline const QColor textTertiary = withOpacity(Qt::white, 0.4);
inline const QColor glassStroke = withOpacity(Qt::white, 0.1);
inline const QColor glassFill = withOpacity(Qt::white, 0.07);
inline const QColor hairline = withOpacity(Qt::white, 0.08);

// The platform's standard colours the kit names (green seal, orange badge, red dictation).
inline const QColor systemGreen {0x34, 0xC7, 0x59};
inline const QColor systemOrange {0xFF, 0x95, 0x00};
inline const QColor systemRed {0xFF, 0x3B, 0x30};

// The kit's style, the dark palette with the violet accent and the kit's typeface, for the whole
// application.
void apply(QApplication &app);

} // namespace BrandPalette
