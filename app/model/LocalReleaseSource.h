#pragma once

#include "app/model/PersistentCoding.h"
#include "app/model/PersistentObject.h"
#include "app/model/ReleasePlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

// Links a code folder on this computer to a GitHub repository for one platform of one project, so
// a release can be committed, tagged and pushed from it. The project is linked by its id; the
// folder path and repository name are kept as given and checked where git uses them.
class LocalReleaseSource final : public PersistentObject
{
public:
    static constexpr EntityKind kind = EntityKind::localReleaseSource;
    EntityKind entityKind() const override { return kind; }

    static std::shared_ptr<LocalReleaseSource> make(
        QUuid projectID, ReleasePlatform platform, QByteArray folderBookmark, QString folderPath, QString repoFullName);

    // The project whose app the folder holds.
    const QUuid &projectID() const { return m_projectID; }
    void setProjectID(QUuid value) { assign(m_projectID, std::move(value), QStringLiteral("projectID")); }
    // Raw value of the ReleasePlatform released from this folder.
    const QString &platformRaw() const { return m_platformRaw; }
    void setPlatformRaw(QString value) { assign(m_platformRaw, std::move(value), QStringLiteral("platformRaw")); }
    // Bookmark of the code folder, to open it again in later launches.
    const QByteArray &folderBookmark() const { return m_folderBookmark; }
    void setFolderBookmark(QByteArray value)
    {
        assign(m_folderBookmark, std::move(value), QStringLiteral("folderBookmark"));
    }
    const QString &folderPath() const { return m_folderPath; }
    void setFolderPath(QString value) { assign(m_folderPath, std::move(value), QStringLiteral("folderPath")); }
    // The GitHub repository the folder pushes to, owner/name.
    const QString &repoFullName() const { return m_repoFullName; }
    void setRepoFullName(QString value) { assign(m_repoFullName, std::move(value), QStringLiteral("repoFullName")); }
    // The last release tag pushed from this folder.
    const std::optional<QString> &lastTag() const { return m_lastTag; }
    void setLastTag(std::optional<QString> value) { assign(m_lastTag, std::move(value), QStringLiteral("lastTag")); }
    const std::optional<QDateTime> &lastTagPushedAt() const { return m_lastTagPushedAt; }
    void setLastTagPushedAt(std::optional<QDateTime> value)
    {
        assign(m_lastTagPushedAt, std::move(value), QStringLiteral("lastTagPushedAt"));
    }
    // GitHub's id of the workflow run the tag started.
    const std::optional<qint64> &lastRunID() const { return m_lastRunID; }
    void setLastRunID(std::optional<qint64> value)
    {
        assign(m_lastRunID, std::move(value), QStringLiteral("lastRunID"));
    }
    const std::optional<QString> &lastRunURL() const { return m_lastRunURL; }
    void setLastRunURL(std::optional<QString> value)
    {
        assign(m_lastRunURL, std::move(value), QStringLiteral("lastRunURL"));
    }
    // "pushed" once the tag is pushed and no run is known, then the run's status, "completed" once finished.
    const std::optional<QString> &lastRunStatus() const { return m_lastRunStatus; }
    void setLastRunStatus(std::optional<QString> value)
    {
        assign(m_lastRunStatus, std::move(value), QStringLiteral("lastRunStatus"));
    }
    const std::optional<QString> &lastRunConclusion() const { return m_lastRunConclusion; }
    void setLastRunConclusion(std::optional<QString> value)
    {
        assign(m_lastRunConclusion, std::move(value), QStringLiteral("lastRunConclusion"));
    }
    const QDateTime &createdAt() const { return m_createdAt; }
    void setCreatedAt(QDateTime value) { assign(m_createdAt, std::move(value), QStringLiteral("createdAt")); }

    bool isAndroid() const { return m_platformRaw == QStringLiteral("android"); }
    // First and last non-empty "/" components of `repoFullName`; "" when there are none.
    QString repoOwner() const;
    QString repoName() const;
    // The repository's Actions page on GitHub; nothing when the name does not make a valid address.
    std::optional<QUrl> actionsURL() const;
    bool isRunInProgress() const;
    bool didSucceed() const;
    bool wasCancelled() const;
    bool didFail() const;

    // GitHub's web host, the base of `actionsURL`.
    static QUrl webHost();

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
    explicit LocalReleaseSource(QUuid id);
    static std::shared_ptr<LocalReleaseSource> makeForLoading(const QUuid &id);

    QUuid m_projectID;
    QString m_platformRaw;
    QByteArray m_folderBookmark;
    QString m_folderPath;
    QString m_repoFullName;
    std::optional<QString> m_lastTag;
    std::optional<QDateTime> m_lastTagPushedAt;
    std::optional<qint64> m_lastRunID;
    std::optional<QString> m_lastRunURL;
    std::optional<QString> m_lastRunStatus;
    std::optional<QString> m_lastRunConclusion;
    QDateTime m_createdAt;
};
