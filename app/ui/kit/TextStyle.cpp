/*
 * Maps each named style to a pixel size and weight and builds fonts from that table. apply() goes
 * through font(), which looks up its entry with spec(), so a change in the table reaches every
 * font made here. The family names come from FontCatalog.
 */
#include "app/ui/kit/TextStyle.h"

#include "app/compose/FontCatalog.h"

#include <QWidget>

namespace TextStyles {

// The rows must stay in the order of the TextStyle enum, because spec() uses the enum value as
// index. callout, for example, is value 6 and has to remain the seventh row.
const QList<Spec> &table()
{
    // A little larger than the same styles on a Mac: desktop Linux screens are read from further.
    static const QList<Spec> specs {
        {TextStyle::largeTitle, "largeTitle", 28, QFont::Normal},
        {TextStyle::title, "title", 24, QFont::Normal},
        {TextStyle::title2, "title2", 20, QFont::Normal},
        {TextStyle::title3, "title3", 17, QFont::Normal},
        {TextStyle::headline, "headline", 14, QFont::DemiBold},
        {TextStyle::body, "body", 14, QFont::Normal},
        {TextStyle::callout, "callout", 13, QFont::Normal},
        {TextStyle::subheadline, "subheadline", 12, QFont::Normal},
        {TextStyle::footnote, "footnote", 12, QFont::Normal},
        {TextStyle::caption, "caption", 12, QFont::Normal},
        {TextStyle::caption2, "caption2", 11, QFont::Normal},
    };
    return specs;
}

const Spec &spec(TextStyle style)
{
    return table().at(int(style));
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight, bool monospaced)
{
    const Spec &entry = spec(style);
    QFont result;
    result.setFamilies(FontCatalog::screenFamilies(monospaced ? u"Menlo" : u"system"));
    result.setPixelSize(entry.pixelSize);
    result.setWeight(weight.value_or(entry.weight));
    // If none of the families is installed, the hint steers Qt to another fixed-width font.
    if (monospaced)
        result.setStyleHint(QFont::Monospace);
    return result;
}

void apply(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight)
{
    widget->setFont(font(style, weight));
}

} // namespace TextStyles
