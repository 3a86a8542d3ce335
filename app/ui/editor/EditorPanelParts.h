#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class InspectorRows;
class QWidget;
class ScreenPreview;

// What the inspector's panels share: colours read from stored hex texts and a row of controls.
namespace editorpanels {

// The colour of a stored hex text, or `fallback` when none is stored.
QColor hexOr(const std::optional<QString> &hex, const QColor &fallback);
// The background colour a screen has before the user picks one.
QColor defaultBackground();
// The widgets side by side, left-aligned.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, int spacing = 6);
// The gradient's direction menu over the edited style, named `name`.
QWidget *directionMenu(InspectorRows &rows, ScreenPreview *model, const QString &name, std::function<bool()> visible = {});

} // namespace editorpanels
