#pragma once

#include "Internal.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vandrel {

// A file the framework kept for itself (its defaults, a crash report), read back at start. Someone
// else may have put something in its place: only the file itself is read (never through a link),
// never waiting on a pipe, and only up to `maxBytes`. Nothing for anything else.
VANDREL_INTERNAL std::optional<QByteArray> readKeptFile(const QString &path, qint64 maxBytes);
// Before a kept file is written: a link at its name is removed, so the write (which would follow
// it) never lands where the link leads.
VANDREL_INTERNAL void unlinkStandIn(const QString &path);

} // namespace vandrel
