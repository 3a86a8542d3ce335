#include "app/ui/editor/EditorPanelParts.h"

#include "app/model/Color.h"

#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>

namespace editorpanels {

namespace {

QColor qColor(const Color &c)
{
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

} // namespace

QColor hexOr(const std::optional<QString> &hex, const QColor &fallback)
{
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
    line->addStretch(1);
    return box;
}

} // namespace editorpanels
