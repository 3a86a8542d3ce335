/*
 * Picks the back-off jitter and clamps injected values, such as 2.0 to 0.5.
 */
#include "app/play/PlayContext.h"

#include <QRandomGenerator>
#include <algorithm>

double PlayContext::nextJitter() const
{
    const double value = jitter ? jitter() : QRandomGenerator::global()->bounded(0.5);
    return std::clamp(value, 0.0, 0.5);
}
