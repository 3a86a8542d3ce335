#pragma once

#include "app/core/CrashReportingClient.h"
#include "app/core/Telemetry.h"
#include "app/model/TargetPlatform.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>

// Small helpers the store run and the export share.
namespace publishrun {

// The platforms' raw values sorted as text and joined with "," (the start event's "platforms").
inline QString platformList(const QSet<TargetPlatform> &platforms)
{
    QStringList names;
    for (TargetPlatform platform : platforms)
        names.append(rawValue(platform));
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char(','));
}

inline void crashLog(const QString &line)
{
    if (const auto reporter = Telemetry::backends().crashReporting)
        reporter->log(line);
}

} // namespace publishrun
