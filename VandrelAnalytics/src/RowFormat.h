#pragma once

#include "Internal.h"

#include <QDateTime>
#include <QString>

namespace vandrel {

// The "platform" of every row: the system the rows come from.
inline QString platformName()
{
    return QStringLiteral("linux");
}

// The framework's one timestamp format: ISO 8601 in UTC with milliseconds and "Z".
VANDREL_INTERNAL QString occurredAt(const QDateTime &moment);

} // namespace vandrel
