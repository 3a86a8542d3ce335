#pragma once

// Haptic feedback. Desktop Linux has no haptic device; the call does nothing but is counted,
// so tests can check that feedback was (or was not) asked for.
namespace Haptics {

// The platform's generic feedback.
void perform();
int performedCount();
void resetCount();

} // namespace Haptics
