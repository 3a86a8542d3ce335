#pragma once

#include "app/model/ReleasePlatform.h"

#include <QString>
#include <QStringView>

#include <optional>

// Small text helpers of the release engine and the code-folder readers.
namespace ReleaseText {

// Largest file of each kind read from a code folder: far above any real one, far below what a
// link to a device or a made-up file could make the program hold.
inline constexpr qint64 maxXcodeProjectBytes = 64LL * 1024 * 1024; // project.pbxproj
inline constexpr qint64 maxBuildFileBytes = 4LL * 1024 * 1024; // project.yml, build.gradle(.kts)
inline constexpr qint64 maxWorkflowBytes = 1024LL * 1024; // .github/workflows/*.yml
inline constexpr qint64 maxFastfileBytes = 1024LL * 1024; // fastlane/Fastfile
inline constexpr qint64 maxReleaseFileBytes = 16LL * 1024 * 1024; // the release's own files
// The App Store's limit for What's New, in user-perceived characters as the release editor counts
// them; a release carries no more than that.
inline constexpr int whatsNewCharacters = 4000;

// A regular file inside the code folder (links resolved must stay inside it; see FolderFile) as
// UTF-8 text; nothing when it is refused, cannot be read or is not valid UTF-8.
std::optional<QString> readUtf8File(const QString &folder, const QString &path, qint64 maxBytes);
// "ios" or "android", as tags, workflows and Fastfiles name the platform.
QString platformWord(ReleasePlatform platform);

} // namespace ReleaseText
