#pragma once

#include "Internal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vandrel::signatures {

VANDREL_INTERNAL quint64 fnv1a64(const QString &text);

// Hash of class | kind | the first three non-empty stack lines, as 16 lower-case hex digits.
// Callers pass stable lines (see `stableFrames`), not raw addresses.
VANDREL_INTERNAL QString crashSignature(
    const std::optional<QString> &exceptionClass, const QString &kind, const std::optional<QString> &stackTrace);
// Hash of endpoint | status (or "no-response"), as at least 12 lower-case hex digits.
VANDREL_INTERNAL QString networkErrorSignature(const QString &endpoint, std::optional<int> httpStatus);

// The calling thread's stack as the platform prints it, one frame a line, skipping `skip` frames.
VANDREL_INTERNAL QStringList currentStackSymbols(int skip = 0);
// Frames that stay the same from run to run: a frame "module(symbol+0x1a) [0x7f…]" becomes
// "module symbol+0x1a" (or "module +0x1234" without a symbol); the load address and the
// framework's own frames are dropped, so the same failure groups under one signature.
VANDREL_INTERNAL QStringList stableFrames(const QStringList &symbols);

} // namespace vandrel::signatures
