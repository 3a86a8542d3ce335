#pragma once

class QAbstractScrollArea;

// Fades the leading and trailing edges of a horizontally scrolling strip while more content lies
// beyond them, so a cut item reads as "there is more" and not as a clipped word.
namespace EdgeFade {

// Follows the area's size and scroll position from now on; `width` is the length of the fade.
void attach(QAbstractScrollArea *area, int width = 36);
// The same for a vertically scrolling area: its top and bottom edges fade while more lies beyond.
void attachVertical(QAbstractScrollArea *area, int height = 28);

} // namespace EdgeFade
