/*
 * Maps each gradient direction to a short translated label with an arrow, all under one
 * translation context, by a plain switch.
 */
#include "app/design/GradientDirectionLabel.h"

#include <QCoreApplication>

QString gradientDirectionLabel(GradientDirection direction)
{
    switch (direction) {
    case GradientDirection::topLeadingToBottomTrailing:
        return QCoreApplication::translate("GradientDirection", "↘ Diagonal");
    case GradientDirection::topToBottom:
        return QCoreApplication::translate("GradientDirection", "↓ Vertical");
    case GradientDirection::leadingToTrailing:
        return QCoreApplication::translate("GradientDirection", "→ Horizontal");
    case GradientDirection::bottomLeadingToTopTrailing:
        return QCoreApplication::translate("GradientDirection", "↗ Diagonal up");
    }
    // The switch has no default, so a value outside the four cases ends here with an empty label.
    return {};
}
