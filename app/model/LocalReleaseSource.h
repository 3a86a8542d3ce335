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
    BREVANO_PERSISTED(projectID, setProjectID, QUuid)
    // Raw value of the ReleasePlatform released from this folder.
    BREVANO_PERSISTED(platformRaw, setPlatformRaw, QString)
    // Bookmark of the code folder, to open it again in later launches.
    BREVANO_PERSISTED(folderBookmark, setFolderBookmark, QByteArray)
    BREVANO_PERSISTED(folderPath, setFolderPath, QString)
    // The GitHub repository the folder pushes to, owner/name.
    BREVANO_PERSISTED(repoFullName, setRepoFullName, QString)
    // The last release tag pushed from this folder.
    BREVANO_PERSISTED(lastTag, setLastTag, std::optional<QString>)
    BREVANO_PERSISTED(lastTagPushedAt, setLastTagPushedAt, std::optional<QDateTime>)
    // GitHub's id of the workflow run the tag started.
    BREVANO_PERSISTED(lastRunID, setLastRunID, std::optional<qint64>)
    BREVANO_PERSISTED(lastRunURL, setLastRunURL, std::optional<QString>)
    // "pushed" once the tag is pushed and no run is known, then the run's status, "completed" once finished.
    BREVANO_PERSISTED(lastRunStatus, setLastRunStatus, std::optional<QString>)
    BREVANO_PERSISTED(lastRunConclusion, setLastRunConclusion, std::optional<QString>)
    BREVANO_PERSISTED(createdAt, setCreatedAt, QDateTime)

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
    friend class PersistentObject;
    // Calls `visit(key, member)` for every persisted property (row coding).
    template <typename Self, typename Visit> static void eachColumn(Self &self, Visit visit);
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
