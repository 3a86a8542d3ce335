#pragma once

// The three phases of an action that takes a while: a model keeps one per such action, and a
// work button shows it.
enum class WorkPhase { idle, working, done };
