#pragma once

#include <functional>

// Opens the settings at their AI page, where the user pastes a Claude token. The application puts
// its settings window in place; tests put a recorder.
namespace AISettingsOpener {

using Handler = std::function<void()>;

// Replaces the opener and returns the previous one.
Handler setHandler(Handler handler);
// False when nothing is there to open the page.
bool open();

} // namespace AISettingsOpener
