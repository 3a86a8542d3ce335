#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

// The named text styles every screen uses, one table over the fonts of FontCatalog (the same
// open families the renderer draws with). Sizes are in device-independent pixels.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

namespace TextStyles {

struct Spec
{
    TextStyle style;
    const char *name;
    int pixelSize;
    QFont::Weight weight; // the style's own weight, used when the caller names none
};

const QList<Spec> &table();
const Spec &spec(TextStyle style);

// The font of `style`, at the style's weight unless `weight` names another; `monospaced` keeps
// the size and weight in the monospaced family.
QFont font(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt, bool monospaced = false);

// Sets `widget`'s font to the style.
void apply(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

} // namespace TextStyles
