#pragma once

class KitButton;
class QFrame;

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

} // namespace CapsuleLayout
