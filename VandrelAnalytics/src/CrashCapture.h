#pragma once

#include "Internal.h"

#include <QString>
#include <array>
#include <optional>

namespace vandrel::crash {

// Fatal signals end the process with a corrupt heap and held locks, so their crash file is written
// by code that allocates nothing and calls only async-signal-safe functions, from buffers made
// before any handler is armed. The next launch completes and queues the file's row.

// The signals caught, in this order; a signal set to be ignored is left alone.
VANDREL_INTERNAL const std::array<int, 8> &crashSignals();

// Copies the pending-crash folder's path and allocates the fixed buffers (once).
VANDREL_INTERNAL void prepareSignalSafeBuffers(const QString &folderPath);

// Installs the handler for every crash signal on an alternate stack, keeping the handlers that
// were there before so they still run after ours. Once per process.
VANDREL_INTERNAL void armSignalHandlers();

// Writes "crash_signal_<T>_<N>.json" unless a fatal crash was already captured. Signal-safe.
VANDREL_INTERNAL void writeSignalCrashFile(int signalNumber);

// The one-shot flag shared with the uncaught-exception handler.
VANDREL_INTERNAL bool crashCaptured();
VANDREL_INTERNAL void setCrashCaptured();
VANDREL_INTERNAL void resetCrashCapturedForTesting();

// The current screen, kept where the crash writers can copy it without allocating.
VANDREL_INTERNAL void setCrashScreen(const std::optional<QString> &name);
VANDREL_INTERNAL QString sanitizeCrashScreenName(const std::optional<QString> &name);
// The active slot's text (empty when none).
VANDREL_INTERNAL QString currentCrashScreen();

// The platform has no Mach exception ports; faults arrive as signals only, which the signal
// handlers capture. Kept so `install` reads as on the original platform.
VANDREL_INTERNAL void startMachExceptionThread();
// Whether a debugger traces this process (TracerPid in /proc/self/status).
VANDREL_INTERNAL bool isDebuggerAttached();

} // namespace vandrel::crash
