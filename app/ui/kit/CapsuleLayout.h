#pragma once

class KitButton;

// The kit's buttons keep room around their capsule for the glow and the shadow. A button handed to
// `byCapsule` is laid out by its capsule instead: it lines up with the text and fields of its
// column, and its glow reaches into the space around it.
namespace CapsuleLayout {

void byCapsule(KitButton *button);

} // namespace CapsuleLayout
