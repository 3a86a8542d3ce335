#pragma once

#include "app/github/GitHubRepo.h"
#include "app/github/GitTreeEntry.h"
#include "app/model/ReleasePlatform.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Finds the app projects inside a GitHub repository from its default branch's tree, and reads an
// app's identifier and local package references from that project's own files.
namespace RepoProjectScanner {

struct SubProject
{
    ReleasePlatform platform = ReleasePlatform::ios;
    // Folder relative to the repository root, no leading or trailing "/"; empty is the root.
    QString subPath;
    QString displayName;
    std::optional<QString> schemeGuess; // Apple only
    std::optional<QString> moduleGradlePath; // Android only

    // platform raw value + "|" + subPath + "|" + displayName
    QString id() const;
    friend bool operator==(const SubProject &, const SubProject &) = default;
};

struct ScanResult
{
    QList<SubProject> subProjects; // ascending by subPath
    bool truncated = false;
};

QCoro::Task<ScanResult> scan(QString token, GitHubRepo repo, ReleasePlatform platform);
// Xcode projects and workspaces, from paths alone.
QList<SubProject> appleProjects(const QList<GitTreeEntry> &entries);
// Gradle modules whose build file mentions "applicationId"; reads each build file.
QCoro::Task<QList<SubProject>> androidProjects(QString token, GitHubRepo repo, QList<GitTreeEntry> entries);
// The bundle identifier or application id found in the sub-project's files.
QCoro::Task<std::optional<QString>> identifier(QString token, GitHubRepo repo, SubProject subProject);
// Local package paths the Apple project refers to outside its own folder ("../…").
QCoro::Task<QStringList> localPackagePaths(QString token, GitHubRepo repo, SubProject subProject);
// Group 1 of the pattern's first match in the file, trimmed; nothing when anything is missing.
QCoro::Task<std::optional<QString>> firstCapture(QString token, GitHubRepo repo, QString path, QString pattern);

QString joinPath(const QString &folder, const QString &fileName);
QString lastPathComponent(const QString &path);
// The Gradle project path of the module in `folder`, relative to the build whose settings file
// lies in `gradleRoot` (both relative to the repository): "android/app" under "android" is
// ":app"; the build's root project itself has the empty path.
QString gradlePath(const QString &folder, const QString &gradleRoot = QString());
// The nearest of `settingsFolders` at or above `folder`; the repository root when none is.
QString gradleRootOf(const QString &folder, const QSet<QString> &settingsFolders);

} // namespace RepoProjectScanner

size_t qHash(const RepoProjectScanner::SubProject &project, size_t seed = 0) noexcept;
