#pragma once

class KitButton;
class QFrame;
class QMargins;

// The kit's buttons keep room around their capsule for the glow and the shadow. A button handed to
// `byCapsule` is laid out by its capsule instead: it lines up with the text and fields of its
// column, and its glow reaches into the space around it.
namespace CapsuleLayout {

void byCapsule(KitButton *button);

// A wrapper with no padding of its own between a column and such a button would cut the button's
// glow at its sides. `holdGlows` lets the wrapper reach `room` pixels past its column on the left
// and the right (into the padding of what holds it) and pads its own layout by as much, so what it
// holds stays where it was and a glow up to `room` wide fits inside it. Call it once the wrapper
// has its layout.
void holdGlows(QFrame *wrapper, int room);
// The reach is sideways only (up or down it would take the clicks of the rows around). A wrapper
// that starts or ends with such a button keeps the glow's room above or below it as padding
// instead: `glow` is the button's room around its capsule.
void padForGlow(QFrame *wrapper, const QMargins &glow, bool above, bool below);

} // namespace CapsuleLayout
