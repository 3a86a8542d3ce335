#pragma once

#include "app/model/AppStoreReleaseMode.h"
#include "app/model/LocalPackageLink.h"
#include "app/model/PersistentCoding.h"
#include "app/model/PersistentObject.h"
#include "app/model/ReleasePlatform.h"
#include "app/model/ReleaseSubmission.h"
#include "app/model/ReleaseTrigger.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One automated build set-up: one platform of one project, built on GitHub Actions from one
// repository. Projects and credential sets are linked by their ids. Texts such as repository
// names, branches and paths are kept exactly as given; they are checked where they reach git,
// the shell or a workflow file.
class ReleaseTarget final : public PersistentObject
{
public:
    static constexpr EntityKind kind = EntityKind::releaseTarget;
    EntityKind entityKind() const override { return kind; }

    struct Setup
    {
        ReleasePlatform platform = ReleasePlatform::ios;
        QString displayName;
        std::optional<QUuid> projectID;
        QUuid githubAccountID;
        QString repoFullName;
        QString repoOwner;
        QString repoName;
        QString defaultBranch;
        std::optional<QString> subPath;
        std::optional<QString> scheme;
        std::optional<QString> bundleID;
        std::optional<QString> teamID;
        QString xcodeVersion = QStringLiteral("26.0");
        QString exportMethod = QStringLiteral("app-store-connect");
        std::optional<QString> moduleGradlePath;
        std::optional<QString> packageName;
        QString javaVersion = QStringLiteral("17");
        QString playTrack = QStringLiteral("internal");
        std::optional<QString> androidKeyAlias;
        std::optional<QUuid> storeCredentialID;
        QUuid id = QUuid::createUuid();
        QDateTime createdAt = QDateTime::currentDateTimeUtc();
    };
    // A new, free-standing target; every property not in `setup` takes its default.
    static std::shared_ptr<ReleaseTarget> make(const Setup &setup);

    // Raw value of the target's ReleasePlatform ("ios" or "android").
    const QString &platformRaw() const { return m_platformRaw; }
    void setPlatformRaw(QString value) { assign(m_platformRaw, std::move(value), QStringLiteral("platformRaw")); }
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(QString value) { assign(m_displayName, std::move(value), QStringLiteral("displayName")); }
    // The project the target belongs to; absent for a target tied to none.
    const std::optional<QUuid> &projectID() const { return m_projectID; }
    void setProjectID(std::optional<QUuid> value)
    {
        assign(m_projectID, std::move(value), QStringLiteral("projectID"));
    }
    // The GitHub credential set whose token reaches the repository.
    const QUuid &githubAccountID() const { return m_githubAccountID; }
    void setGithubAccountID(QUuid value)
    {
        assign(m_githubAccountID, std::move(value), QStringLiteral("githubAccountID"));
    }
    // owner/name
    const QString &repoFullName() const { return m_repoFullName; }
    void setRepoFullName(QString value) { assign(m_repoFullName, std::move(value), QStringLiteral("repoFullName")); }
    const QString &repoOwner() const { return m_repoOwner; }
    void setRepoOwner(QString value) { assign(m_repoOwner, std::move(value), QStringLiteral("repoOwner")); }
    const QString &repoName() const { return m_repoName; }
    void setRepoName(QString value) { assign(m_repoName, std::move(value), QStringLiteral("repoName")); }
    const QString &defaultBranch() const { return m_defaultBranch; }
    void setDefaultBranch(QString value) { assign(m_defaultBranch, std::move(value), QStringLiteral("defaultBranch")); }
    // Branch to release from when it differs from the default branch.
    const std::optional<QString> &releaseBranch() const { return m_releaseBranch; }
    void setReleaseBranch(std::optional<QString> value)
    {
        assign(m_releaseBranch, std::move(value), QStringLiteral("releaseBranch"));
    }
    // Folder of the app's project inside the repository.
    const std::optional<QString> &subPath() const { return m_subPath; }
    void setSubPath(std::optional<QString> value) { assign(m_subPath, std::move(value), QStringLiteral("subPath")); }
    bool usesXcodeGen() const { return m_usesXcodeGen; }
    void setUsesXcodeGen(bool value) { assign(m_usesXcodeGen, std::move(value), QStringLiteral("usesXcodeGen")); }
    const std::optional<QString> &gradleRoot() const { return m_gradleRoot; }
    void setGradleRoot(std::optional<QString> value)
    {
        assign(m_gradleRoot, std::move(value), QStringLiteral("gradleRoot"));
    }
    // Bookmark of a local clone of the repository.
    const std::optional<QByteArray> &localFolderBookmark() const { return m_localFolderBookmark; }
    void setLocalFolderBookmark(std::optional<QByteArray> value)
    {
        assign(m_localFolderBookmark, std::move(value), QStringLiteral("localFolderBookmark"));
    }
    const std::optional<QString> &localFolderPath() const { return m_localFolderPath; }
    void setLocalFolderPath(std::optional<QString> value)
    {
        assign(m_localFolderPath, std::move(value), QStringLiteral("localFolderPath"));
    }
    const std::optional<QString> &scheme() const { return m_scheme; }
    void setScheme(std::optional<QString> value) { assign(m_scheme, std::move(value), QStringLiteral("scheme")); }
    const std::optional<QString> &bundleID() const { return m_bundleID; }
    void setBundleID(std::optional<QString> value) { assign(m_bundleID, std::move(value), QStringLiteral("bundleID")); }
    const std::optional<QString> &teamID() const { return m_teamID; }
    void setTeamID(std::optional<QString> value) { assign(m_teamID, std::move(value), QStringLiteral("teamID")); }
    const QString &xcodeVersion() const { return m_xcodeVersion; }
    void setXcodeVersion(QString value) { assign(m_xcodeVersion, std::move(value), QStringLiteral("xcodeVersion")); }
    const QString &exportMethod() const { return m_exportMethod; }
    void setExportMethod(QString value) { assign(m_exportMethod, std::move(value), QStringLiteral("exportMethod")); }
    // Raw value of the ReleaseSigning choice.
    const std::optional<QString> &signingRaw() const { return m_signingRaw; }
    void setSigningRaw(std::optional<QString> value)
    {
        assign(m_signingRaw, std::move(value), QStringLiteral("signingRaw"));
    }
    const std::optional<QString> &moduleGradlePath() const { return m_moduleGradlePath; }
    void setModuleGradlePath(std::optional<QString> value)
    {
        assign(m_moduleGradlePath, std::move(value), QStringLiteral("moduleGradlePath"));
    }
    const std::optional<QString> &packageName() const { return m_packageName; }
    void setPackageName(std::optional<QString> value)
    {
        assign(m_packageName, std::move(value), QStringLiteral("packageName"));
    }
    const QString &javaVersion() const { return m_javaVersion; }
    void setJavaVersion(QString value) { assign(m_javaVersion, std::move(value), QStringLiteral("javaVersion")); }
    const QString &playTrack() const { return m_playTrack; }
    void setPlayTrack(QString value) { assign(m_playTrack, std::move(value), QStringLiteral("playTrack")); }
    const std::optional<QString> &androidKeyAlias() const { return m_androidKeyAlias; }
    void setAndroidKeyAlias(std::optional<QString> value)
    {
        assign(m_androidKeyAlias, std::move(value), QStringLiteral("androidKeyAlias"));
    }
    // The store credential set (App Store Connect key or Play service account) the workflow uses.
    const std::optional<QUuid> &storeCredentialID() const { return m_storeCredentialID; }
    void setStoreCredentialID(std::optional<QUuid> value)
    {
        assign(m_storeCredentialID, std::move(value), QStringLiteral("storeCredentialID"));
    }
    const std::optional<QDateTime> &lastSetupAt() const { return m_lastSetupAt; }
    void setLastSetupAt(std::optional<QDateTime> value)
    {
        assign(m_lastSetupAt, std::move(value), QStringLiteral("lastSetupAt"));
    }
    const std::optional<qint64> &lastBuildNumber() const { return m_lastBuildNumber; }
    void setLastBuildNumber(std::optional<qint64> value)
    {
        assign(m_lastBuildNumber, std::move(value), QStringLiteral("lastBuildNumber"));
    }
    // The store credential for which the user confirmed Play testing-track access.
    const std::optional<QUuid> &playPermissionConfirmedFor() const { return m_playPermissionConfirmedFor; }
    void setPlayPermissionConfirmedFor(std::optional<QUuid> value)
    {
        assign(m_playPermissionConfirmedFor, std::move(value), QStringLiteral("playPermissionConfirmedFor"));
    }
    const std::optional<QString> &releaseTriggerRaw() const { return m_releaseTriggerRaw; }
    void setReleaseTriggerRaw(std::optional<QString> value)
    {
        assign(m_releaseTriggerRaw, std::move(value), QStringLiteral("releaseTriggerRaw"));
    }
    const std::optional<QString> &releaseSubmissionRaw() const { return m_releaseSubmissionRaw; }
    void setReleaseSubmissionRaw(std::optional<QString> value)
    {
        assign(m_releaseSubmissionRaw, std::move(value), QStringLiteral("releaseSubmissionRaw"));
    }
    const std::optional<QString> &appStoreReleaseRaw() const { return m_appStoreReleaseRaw; }
    void setAppStoreReleaseRaw(std::optional<QString> value)
    {
        assign(m_appStoreReleaseRaw, std::move(value), QStringLiteral("appStoreReleaseRaw"));
    }
    const std::optional<QDateTime> &appStoreReleaseDate() const { return m_appStoreReleaseDate; }
    void setAppStoreReleaseDate(std::optional<QDateTime> value)
    {
        assign(m_appStoreReleaseDate, std::move(value), QStringLiteral("appStoreReleaseDate"));
    }
    bool appStorePhasedRelease() const { return m_appStorePhasedRelease; }
    void setAppStorePhasedRelease(bool value)
    {
        assign(m_appStorePhasedRelease, std::move(value), QStringLiteral("appStorePhasedRelease"));
    }
    const std::optional<QString> &lastRunURL() const { return m_lastRunURL; }
    void setLastRunURL(std::optional<QString> value)
    {
        assign(m_lastRunURL, std::move(value), QStringLiteral("lastRunURL"));
    }
    // As GitHub reports it ("completed" once finished).
    const std::optional<QString> &lastRunStatus() const { return m_lastRunStatus; }
    void setLastRunStatus(std::optional<QString> value)
    {
        assign(m_lastRunStatus, std::move(value), QStringLiteral("lastRunStatus"));
    }
    const std::optional<qint64> &lastRunID() const { return m_lastRunID; }
    void setLastRunID(std::optional<qint64> value)
    {
        assign(m_lastRunID, std::move(value), QStringLiteral("lastRunID"));
    }
    // As GitHub reports it ("success" when it succeeded).
    const std::optional<QString> &lastRunConclusion() const { return m_lastRunConclusion; }
    void setLastRunConclusion(std::optional<QString> value)
    {
        assign(m_lastRunConclusion, std::move(value), QStringLiteral("lastRunConclusion"));
    }
    const std::optional<QDateTime> &lastRunRequestedAt() const { return m_lastRunRequestedAt; }
    void setLastRunRequestedAt(std::optional<QDateTime> value)
    {
        assign(m_lastRunRequestedAt, std::move(value), QStringLiteral("lastRunRequestedAt"));
    }
    // The LocalPackageLink list as JSON (see localPackages).
    const std::optional<QString> &localPackagesJSON() const { return m_localPackagesJSON; }
    void setLocalPackagesJSON(std::optional<QString> value)
    {
        assign(m_localPackagesJSON, std::move(value), QStringLiteral("localPackagesJSON"));
    }
    const QDateTime &createdAt() const { return m_createdAt; }
    void setCreatedAt(QDateTime value) { assign(m_createdAt, std::move(value), QStringLiteral("createdAt")); }

    // True only for the exact text "android"; anything else is treated as iOS.
    bool isAndroid() const { return m_platformRaw == QStringLiteral("android"); }
    bool isSetUp() const { return m_lastSetupAt.has_value(); }
    bool hasLocalFolder() const { return m_localFolderBookmark.has_value(); }
    std::optional<ReleaseTrigger> releaseTrigger() const;
    std::optional<ReleaseSubmission> releaseSubmission() const;
    // "automatic" and "scheduled" give their cases; absent or any other text gives `manual`.
    AppStoreReleaseMode appStoreRelease() const;
    // `releaseBranch` without surrounding blanks (line breaks stay), else `defaultBranch`.
    QString effectiveBranch() const;
    bool lastRunSucceeded() const;

    // The package list stored in `localPackagesJSON`; unreadable JSON reads as an empty list.
    QList<LocalPackageLink> localPackages() const;
    // An empty list stores no value.
    void setLocalPackages(const QList<LocalPackageLink> &links);

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
    explicit ReleaseTarget(QUuid id);
    static std::shared_ptr<ReleaseTarget> makeForLoading(const QUuid &id);

    QString m_platformRaw;
    QString m_displayName;
    std::optional<QUuid> m_projectID;
    QUuid m_githubAccountID;
    QString m_repoFullName;
    QString m_repoOwner;
    QString m_repoName;
    QString m_defaultBranch;
    std::optional<QString> m_releaseBranch;
    std::optional<QString> m_subPath;
    bool m_usesXcodeGen = false;
    std::optional<QString> m_gradleRoot;
    std::optional<QByteArray> m_localFolderBookmark;
    std::optional<QString> m_localFolderPath;
    std::optional<QString> m_scheme;
    std::optional<QString> m_bundleID;
    std::optional<QString> m_teamID;
    QString m_xcodeVersion;
    QString m_exportMethod;
    std::optional<QString> m_signingRaw;
    std::optional<QString> m_moduleGradlePath;
    std::optional<QString> m_packageName;
    QString m_javaVersion;
    QString m_playTrack;
    std::optional<QString> m_androidKeyAlias;
    std::optional<QUuid> m_storeCredentialID;
    std::optional<QDateTime> m_lastSetupAt;
    std::optional<qint64> m_lastBuildNumber;
    std::optional<QUuid> m_playPermissionConfirmedFor;
    std::optional<QString> m_releaseTriggerRaw;
    std::optional<QString> m_releaseSubmissionRaw;
    std::optional<QString> m_appStoreReleaseRaw;
    std::optional<QDateTime> m_appStoreReleaseDate;
    bool m_appStorePhasedRelease = false;
    std::optional<QString> m_lastRunURL;
    std::optional<QString> m_lastRunStatus;
    std::optional<qint64> m_lastRunID;
    std::optional<QString> m_lastRunConclusion;
    std::optional<QDateTime> m_lastRunRequestedAt;
    std::optional<QString> m_localPackagesJSON;
    QDateTime m_createdAt;
};
