#pragma once

#include "app/model/TargetPlatform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// App Store Connect's own platform names ("IOS", "MAC_OS", …, and older spellings) and the
// reduction of an app's version list to its newest version per platform.
namespace ASCPlatforms {

struct VersionRow
{
    QString id;
    QString versionString;
    // As App Store Connect spelt it; "IOS" when the version names no platform.
    QString ascPlatform;
    QString state;

    friend bool operator==(const VersionRow &, const VersionRow &) = default;
};

// The platform a store text names, ignoring letter case; none for texts we don't know.
std::optional<TargetPlatform> targetPlatform(const QString &ascPlatform);

// Where a platform text sorts among the rows: iOS, macOS, tvOS, visionOS, then the rest.
int platformOrder(const QString &ascPlatform);

// The "attributes" object of a resource, or an empty one.
QJsonObject attributes(const QJsonObject &resource);

// One row per platform text (compared exactly), the newest by "createdDate"; the first wins a
// tie, and a missing or unreadable date is older than any date.
QList<VersionRow> versionRows(const QJsonArray &versions);

} // namespace ASCPlatforms
