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
    BREVANO_PERSISTED(platformRaw, setPlatformRaw, QString)
    BREVANO_PERSISTED(displayName, setDisplayName, QString)
    // The project the target belongs to; absent for a target tied to none.
    BREVANO_PERSISTED(projectID, setProjectID, std::optional<QUuid>)
    // The GitHub credential set whose token reaches the repository.
    BREVANO_PERSISTED(githubAccountID, setGithubAccountID, QUuid)
    // owner/name
    BREVANO_PERSISTED(repoFullName, setRepoFullName, QString)
    BREVANO_PERSISTED(repoOwner, setRepoOwner, QString)
    BREVANO_PERSISTED(repoName, setRepoName, QString)
    BREVANO_PERSISTED(defaultBranch, setDefaultBranch, QString)
    // Branch to release from when it differs from the default branch.
    BREVANO_PERSISTED(releaseBranch, setReleaseBranch, std::optional<QString>)
    // Folder of the app's project inside the repository.
    BREVANO_PERSISTED(subPath, setSubPath, std::optional<QString>)
    BREVANO_PERSISTED(usesXcodeGen, setUsesXcodeGen, bool)
    BREVANO_PERSISTED(gradleRoot, setGradleRoot, std::optional<QString>)
    // Bookmark of a local clone of the repository.
    BREVANO_PERSISTED(localFolderBookmark, setLocalFolderBookmark, std::optional<QByteArray>)
    BREVANO_PERSISTED(localFolderPath, setLocalFolderPath, std::optional<QString>)
    BREVANO_PERSISTED(scheme, setScheme, std::optional<QString>)
    BREVANO_PERSISTED(bundleID, setBundleID, std::optional<QString>)
    BREVANO_PERSISTED(teamID, setTeamID, std::optional<QString>)
    BREVANO_PERSISTED(xcodeVersion, setXcodeVersion, QString)
    BREVANO_PERSISTED(exportMethod, setExportMethod, QString)
    // Raw value of the ReleaseSigning choice.
    BREVANO_PERSISTED(signingRaw, setSigningRaw, std::optional<QString>)
    BREVANO_PERSISTED(moduleGradlePath, setModuleGradlePath, std::optional<QString>)
    BREVANO_PERSISTED(packageName, setPackageName, std::optional<QString>)
    BREVANO_PERSISTED(javaVersion, setJavaVersion, QString)
    BREVANO_PERSISTED(playTrack, setPlayTrack, QString)
    BREVANO_PERSISTED(androidKeyAlias, setAndroidKeyAlias, std::optional<QString>)
    // The store credential set (App Store Connect key or Play service account) the workflow uses.
    BREVANO_PERSISTED(storeCredentialID, setStoreCredentialID, std::optional<QUuid>)
    BREVANO_PERSISTED(lastSetupAt, setLastSetupAt, std::optional<QDateTime>)
    BREVANO_PERSISTED(lastBuildNumber, setLastBuildNumber, std::optional<qint64>)
    // The store credential for which the user confirmed Play testing-track access.
    BREVANO_PERSISTED(playPermissionConfirmedFor, setPlayPermissionConfirmedFor, std::optional<QUuid>)
    BREVANO_PERSISTED(releaseTriggerRaw, setReleaseTriggerRaw, std::optional<QString>)
    BREVANO_PERSISTED(releaseSubmissionRaw, setReleaseSubmissionRaw, std::optional<QString>)
    BREVANO_PERSISTED(appStoreReleaseRaw, setAppStoreReleaseRaw, std::optional<QString>)
    BREVANO_PERSISTED(appStoreReleaseDate, setAppStoreReleaseDate, std::optional<QDateTime>)
    BREVANO_PERSISTED(appStorePhasedRelease, setAppStorePhasedRelease, bool)
    BREVANO_PERSISTED(lastRunURL, setLastRunURL, std::optional<QString>)
    // As GitHub reports it ("completed" once finished).
    BREVANO_PERSISTED(lastRunStatus, setLastRunStatus, std::optional<QString>)
    BREVANO_PERSISTED(lastRunID, setLastRunID, std::optional<qint64>)
    // As GitHub reports it ("success" when it succeeded).
    BREVANO_PERSISTED(lastRunConclusion, setLastRunConclusion, std::optional<QString>)
    BREVANO_PERSISTED(lastRunRequestedAt, setLastRunRequestedAt, std::optional<QDateTime>)
    // The LocalPackageLink list as JSON (see localPackages).
    BREVANO_PERSISTED(localPackagesJSON, setLocalPackagesJSON, std::optional<QString>)
    BREVANO_PERSISTED(createdAt, setCreatedAt, QDateTime)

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
    friend class PersistentObject;
    // Calls `visit(key, member)` for every persisted property (row coding).
    template <typename Self, typename Visit> static void eachColumn(Self &self, Visit visit);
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
