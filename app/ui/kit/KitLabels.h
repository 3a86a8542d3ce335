#pragma once

#include "app/ui/kit/TextStyle.h"

#include <QColor>
#include <QLabel>

// Labels of the kit: plain text always (texts from projects, stores, AI or files must never be
// read as markup), a text style and a colour.
namespace KitLabels {

// Sets `label` up as plain text in `style` and `color`.
void setUp(QLabel *label, TextStyle style, const QColor &color, std::optional<QFont::Weight> weight = std::nullopt);
// A new plain-text label.
QLabel *make(const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight = std::nullopt, QWidget *parent = nullptr);
// A new wrapping plain-text label (never cut; grows in height).
QLabel *wrapping(const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight = std::nullopt, QWidget *parent = nullptr);
void setColor(QLabel *label, const QColor &color);

} // namespace KitLabels
