#include "app/ui/kit/BrandPalette.h"

#include "app/ui/kit/BrandStyle.h"
#include "app/ui/kit/FocusGuard.h"
#include "app/ui/kit/TextStyle.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

namespace BrandPalette {

QColor colorFromHex(QStringView text)
{
    QStringView hex = text.trimmed();
    if (hex.startsWith(u'#'))
        hex = hex.mid(1);
    // Read like a scanner: optional 0x, then hexadecimal digits up to the first other character.
    QStringView digits = hex;
    if (digits.size() >= 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X'))
        digits = digits.mid(2);
    quint64 number = 0;
    for (const QChar c : digits) {
        int value = -1;
        if (c >= u'0' && c <= u'9')
            value = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            value = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value = c.unicode() - u'A' + 10;
        if (value < 0)
            break;
        number = (number << 4) | quint64(value);
    }
    switch (hex.size()) {
    case 8:
        return QColor(int((number >> 24) & 0xFF), int((number >> 16) & 0xFF), int((number >> 8) & 0xFF),
            int(number & 0xFF));
    case 6:
        return QColor(int((number >> 16) & 0xFF), int((number >> 8) & 0xFF), int(number & 0xFF));
    default:
        return QColor(0, 0, 0);
    }
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void apply(QApplication &app)
{
    // The kit's style (over Fusion, which draws the palette faithfully on every desktop), so the
    // dark scheme and the stock controls look the same everywhere.
    app.setStyle(new BrandStyle);
    // Value controls take the wheel once focused: the focus must never reach one on its own.
    FocusGuard::install(app);
    // One typeface for every widget, also those that never name a text style (editors, menus,
    // painted initials).
    QApplication::setFont(TextStyles::font(TextStyle::body));
    QPalette palette;
    const QColor window = brandNight;
    const QColor base(0x1C, 0x1A, 0x26);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, textPrimary);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, QColor(0x1F, 0x1B, 0x2E)); // the panel of the kit's menus
    palette.setColor(QPalette::ToolTipText, textPrimary);
    palette.setColor(QPalette::PlaceholderText, textTertiary);
    palette.setColor(QPalette::Text, textPrimary);
    palette.setColor(QPalette::Button, QColor(0x26, 0x23, 0x33));
    palette.setColor(QPalette::ButtonText, textPrimary);
    palette.setColor(QPalette::BrightText, textPrimary);
    palette.setColor(QPalette::Highlight, brandViolet);
    palette.setColor(QPalette::HighlightedText, textPrimary);
    palette.setColor(QPalette::Link, brandViolet);
    palette.setColor(QPalette::Disabled, QPalette::Text, textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, textTertiary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, textTertiary);
    app.setPalette(palette);
    // Tooltips keep a palette and font of their own, taken from the platform at start (light
    // boxes on most desktops): they get the kit's dark panel and typeface too.
    QToolTip::setPalette(palette);
    QToolTip::setFont(TextStyles::font(TextStyle::caption));
}

} // namespace BrandPalette
