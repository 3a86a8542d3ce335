#pragma once

#include "Internal.h"

#include <QString>
#include <functional>

namespace vandrel::console {

// The framework's debug lines: printed to standard output, each beginning "[VandrelAnalytics] ",
// and only while debug logging is on (a debug configuration).
VANDREL_INTERNAL void setDebugLogging(bool on);
VANDREL_INTERNAL bool debugLogging();

// Prints "[VandrelAnalytics] " + message.
VANDREL_INTERNAL void log(const QString &message);
// Prints at most once per process for `key`.
VANDREL_INTERNAL void logOnce(const QString &key, const QString &message);

// Tests capture the lines instead of printing them; an empty function restores printing, and
// also forgets the once-per-process keys.
VANDREL_INTERNAL void setSinkForTesting(std::function<void(const QString &)> sink);

} // namespace vandrel::console
