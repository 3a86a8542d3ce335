/*
 * Sets up a caption label through KitLabels::setUp, under a fixed object name for finding it.
 */
#include "app/ui/kit/BrandFieldLabel.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/TextStyle.h"

BrandFieldLabel::BrandFieldLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("brandFieldLabel"));
    KitLabels::setUp(this, TextStyle::caption, BrandPalette::textSecondary, QFont::DemiBold);
}
