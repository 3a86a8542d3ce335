#pragma once

#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"

#include <QDateTime>
#include <QString>

class Project;

// Adding and removing a project's platforms (removing cleans up the platform's styles,
// orientation, device folders and publish-manifest entries) and the orientation of each
// platform's screenshots. Nothing here fails. Main thread only; the project folder is a
// parameter (ProfileStore::projectFolder).
namespace ProjectPlatforms {

// Appends the platform unless the project has it; then `updatedAt` becomes `now`.
void addPlatform(Project &project, TargetPlatform platform, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Removes the platform with its styles, orientation, device folders and manifest entries. False,
// with nothing changed, when the project lacks it or it is the project's last platform.
bool removePlatform(Project &project, const QString &projectFolder, TargetPlatform platform,
    const QDateTime &now = QDateTime::currentDateTimeUtc());

// Whether removing the platform would lose work: a style of its own, or a screenshot or preview in
// its device folder for any of the project's locales.
bool platformHasContent(const Project &project, const QString &projectFolder, TargetPlatform platform);

// The orientation used while a platform has no stored choice.
Orientation defaultOrientation(TargetPlatform platform);
// Watch is always portrait and Vision Pro always landscape; others the stored choice or default.
Orientation orientation(const Project &project, TargetPlatform platform);
// Stored for every platform (where it has no effect too); `updatedAt` stays.
void setOrientation(Project &project, Orientation orientation, TargetPlatform platform);

// An iPhone, iPhone Duo or iPad among the platforms: the App Store creative images need one.
bool hasIPhoneOrIPad(const Project &project);

} // namespace ProjectPlatforms
