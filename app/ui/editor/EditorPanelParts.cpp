/*
 * Converts stored hex colours to Qt colours and builds the control row and gradient direction menu
 * that inspector panels share; the menu works in list indexes, so its labels, reader and writer
 * must follow the same allCases order.
 */
#include "app/ui/editor/EditorPanelParts.h"

#include "app/model/Color.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TemplateOverrides.h"
#include "app/ui/editor/InspectorRows.h"
#include "app/ui/editor/ScreenPreview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>

namespace editorpanels {

namespace {

QColor qColor(const Color &c)
{
    // Clamping keeps each channel within 0 to 1, so 1.2 becomes 1.0 and -0.1 becomes 0.0.
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

} // namespace

QColor hexOr(const std::optional<QString> &hex, const QColor &fallback)
{
    // The fallback covers an empty optional; a stored text, even a malformed one, goes through
    // Color::fromHex.
    return hex ? qColor(Color::fromHex(*hex)) : fallback;
}

QColor defaultBackground()
{
    return QColor::fromRgbF(0.18f, 0.20f, 0.26f, 1.0f);
}

QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget *w : widgets)
        line->addWidget(w);
    // The trailing stretch takes the spare width, which keeps the widgets packed to the left.
    line->addStretch(1);
    return box;
}

QWidget *directionMenu(InspectorRows &rows, ScreenPreview *model, const QString &name, std::function<bool()> visible)
{
    QStringList directions;
    for (GradientDirection d : allCases<GradientDirection>())
        directions << gradientDirectionLabel(d);
    return rows.menu(name, QCoreApplication::translate("ScreenPreviewWidget", "Direction"), directions,
        [model] { return int(allCases<GradientDirection>().indexOf(model->currentStyle().gradientDirection())); },
        [model](int i) {
            model->editStyle([&](TemplateOverrides &s) { s.setGradientDirection(allCases<GradientDirection>().at(i)); });
        },
        std::move(visible));
}

} // namespace editorpanels
