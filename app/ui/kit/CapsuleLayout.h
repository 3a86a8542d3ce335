#pragma once

#include <optional>

class KitButton;
class QFrame;
class QLayoutItem;
class QMargins;
class QWidget;

// The kit's buttons keep room around their capsule for the glow and the shadow. Sideways, a brand
// button is laid out by its capsule wherever it is placed: its capsule lines up with the text and
// fields of its column, and its glow reaches into the space beside it. A plain container between
// the button and the nearest padding (a row or a wrapper with no margins of its own) would cut the
// glow there, so the container is made to reach past its column by the glow's room, its content
// staying where it was. The container is placed once a pass at its reaching width, so every
// layout settles after its first pass.
//
// Two kit buttons side by side stand at least `buttonGap` pixels apart, capsule to capsule, or
// their layout's spacing where it is more, in whatever layout places them: a row (and a row
// nested in a row), a grid, or the kit's flow (ChipFlow); a press on the room around a capsule
// reaches the control under it (KitButton).
namespace CapsuleLayout {

inline constexpr int buttonGap = 8;

// How far in from the leading (or trailing) edge of a laid out item the capsule of a kit button
// standing on that edge lies: the button itself, or a container or nested layout whose content
// starts (or ends) with one. None when no kit button stands on that edge.
std::optional<int> capsuleInset(const QLayoutItem *item, bool leading);
// The room a layout keeps between two neighbours on a line, whose own spacing is `spacing`: more
// where two kit buttons would otherwise stand closer than `buttonGap`, capsule to capsule.
int spacingBetween(const QLayoutItem *before, const QLayoutItem *after, int spacing);

// Called by the brand buttons as they are made.
void follow(KitButton *button);

// Lays the button out by its capsule above and below too, so the rows around it keep their usual
// gaps to the capsule itself.
void byCapsule(KitButton *button);

// Lets a container reach `room` pixels past its column on the left and the right (into the
// padding of what holds it) and pads its own layout by as much, so what it holds stays where it
// was and a glow up to `room` wide fits inside it. The kit does this by itself for plain
// containers; a container class of a screen that paints nothing of its own says so with
// `holdsGlows`, and is then held like them.
void holdGlows(QWidget *wrapper, int room);
void holdsGlows(QWidget *container);
// The reach is sideways only (up or down it would take the clicks of the rows around). A wrapper
// that starts or ends with a button laid out `byCapsule` keeps the glow's room above or below it
// as padding instead: `glow` is the button's room around its capsule.
void padForGlow(QWidget *wrapper, const QMargins &glow, bool above, bool below);

} // namespace CapsuleLayout
