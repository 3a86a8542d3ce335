#pragma once

#include "app/compose/ComposedScreen.h"

class QPainter;

// The poster drawn for a marketing screen until the marketing design area supplies its own: the
// app icon (when the template and style show the logo), the headline and the subtitle, centred.
class PlainPoster
{
public:
    static void paint(QPainter &painter, const ComposedScreen::PosterInput &input);
};
