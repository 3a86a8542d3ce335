#pragma once

#include "app/core/CrashReportingClient.h"
#include "app/core/Telemetry.h"
#include "app/model/TargetPlatform.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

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

// The "publish_started" event of a run or an export.
inline void started(const QString &destination, const QSet<TargetPlatform> &platforms, int localeCount)
{
    Telemetry::event(Telemetry::Event::publishStarted,
        {{QStringLiteral("destination"), destination}, {QStringLiteral("platforms"), platformList(platforms)},
            {QStringLiteral("locale_count"), localeCount}});
}

// The "publish_finished" event; the file count goes only with a completed run.
inline void finished(const QString &destination, const QString &outcome, std::optional<int> fileCount = std::nullopt)
{
    QVariantMap properties {{QStringLiteral("destination"), destination}, {QStringLiteral("outcome"), outcome}};
    if (fileCount)
        properties.insert(QStringLiteral("file_count"), *fileCount);
    Telemetry::event(Telemetry::Event::publishFinished, properties);
}

inline void crashLog(const QString &line)
{
    if (const auto reporter = Telemetry::backends().crashReporting)
        reporter->log(line);
}

} // namespace publishrun
