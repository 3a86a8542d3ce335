#pragma once

#include "app/model/StyleVocabulary.h"

#include <QString>

// The label of a gradient direction in direction pickers ("↓ Vertical", …): the screen editor's
// background panels and the feature-graphic generator share it.
QString gradientDirectionLabel(GradientDirection direction);
