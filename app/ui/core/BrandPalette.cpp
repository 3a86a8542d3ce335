/*
 * Puts one dark colour scheme on the whole application: the Fusion style is set where Qt can
 * create it, then a palette is built and installed. Without Fusion, the palette still goes on over
 * the current style.
 */
#include "app/ui/core/BrandPalette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace BrandPalette {

void apply(QApplication &app)
{
    // Fusion draws the palette faithfully on every desktop, so the dark scheme looks the same.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QPalette palette;
    const QColor window(0x14, 0x12, 0x1C);
    const QColor base(0x1C, 0x1A, 0x26);
    const QColor text(Qt::white);
    // White at alpha 158 of 255, about 62% opaque, so placeholder and disabled text takes a tint
    // from what lies beneath it.
    const QColor secondary(255, 255, 255, 158);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x26, 0x23, 0x33));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, text);
    palette.setColor(QPalette::Highlight, brandViolet);
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, brandViolet);
    // The calls above name no group and so set the colour for disabled widgets too; these
    // overrides must come after them.
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    app.setPalette(palette);
}

} // namespace BrandPalette
