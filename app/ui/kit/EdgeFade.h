#pragma once

class QAbstractScrollArea;

// Fades the leading and trailing edges of a horizontally scrolling strip while more content lies
// beyond them, so a cut item reads as "there is more" and not as a clipped word.
namespace EdgeFade {

// Follows the area's size and scroll position from now on; `width` is the length of the fade.
void attach(QAbstractScrollArea *area, int width = 36);
// The same for a vertically scrolling area: its top and bottom edges fade while more lies beyond.
void attachVertical(QAbstractScrollArea *area, int height = 28);
// For a page scrolling straight over the window's or a sheet's background: the background itself
// is laid over its top and bottom edges in a ramp while more lies beyond, so the content fades
// into it. Nothing is drawn again while the page stands still (unlike `attachVertical`, which
// renders the whole page anew for every change inside it).
void attachOverBackground(QAbstractScrollArea *area, int height = 28);

} // namespace EdgeFade
