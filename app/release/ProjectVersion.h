#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The app's own project file in a code folder (an XcodeGen spec, an Xcode project or a Gradle
// build file), where it sits, and the version and build number written into it.
namespace ProjectVersion {

struct AppleLocation {
    QString folder; // relative to the code folder, empty for the folder itself
    bool xcodeGen = false;
    bool operator==(const AppleLocation &) const = default;
};

struct GradleLayout {
    QString root; // relative to the code folder, empty for the folder itself
    QString module; // such as ":app"
    bool operator==(const GradleLayout &) const = default;
};

// Walks at most five levels, skipping hidden entries and dependency or build folders.
std::optional<QString> findProjectFile(const QString &folder, bool android, const std::optional<QString> &bundleID = std::nullopt);
std::optional<AppleLocation> appleProjectSubpath(const QString &folder, const std::optional<QString> &bundleID = std::nullopt);
std::optional<GradleLayout> androidProjectLayout(const QString &folder);

// Writes the version (and build) into the project file; the changed file's path relative to the
// folder, or nothing when there is no file or nothing changes. Throws `BrevanoError` when the
// file cannot be written, or when the version or build would break the file.
std::optional<QString> writeProjectVersion(const QString &folder, bool android, const std::optional<QString> &bundleID,
    const QString &version, std::optional<qint64> build);

QString setXcodeGenVersion(const QString &text, const QString &version, std::optional<qint64> build);
QString setGradleVersion(const QString &text, const QString &version, std::optional<qint64> build);

struct Section {
    qsizetype start = 0;
    qsizetype end = 0;
};
QList<Section> buildSettingsSections(const QString &pbxproj);
QList<Section> appBuildSettings(const QString &pbxproj, const std::optional<QString> &bundleID);
QString replaceBuildSetting(const QString &section, const QString &key, const QString &value);
QString setXcodeProjectVersion(const QString &pbxproj, const std::optional<QString> &bundleID, const QString &version, std::optional<qint64> build);

// The version after this one: the last dot-separated number plus one.
QString nextVersion(const QString &version);

} // namespace ProjectVersion
