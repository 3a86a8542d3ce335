/*
 * Creates release sources, derives repository names and the Actions link from `repoFullName`, and
 * reads the state of the last run from its stored status and conclusion. New objects come from
 * make(), stored ones from makeForLoading() with their fields left for decodeProperties() to fill.
 * Saving and loading go through the one column list in eachColumn().
 */
#include "app/model/LocalReleaseSource.h"

LocalReleaseSource::LocalReleaseSource(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<LocalReleaseSource> LocalReleaseSource::make(
    QUuid projectID, ReleasePlatform platform, QByteArray folderBookmark, QString folderPath, QString repoFullName)
{
    // The constructor is private, so std::make_shared could not call it. The tag and run fields
    // stay absent until a release sets them.
    std::shared_ptr<LocalReleaseSource> source(new LocalReleaseSource(QUuid::createUuid()));
    source->m_projectID = projectID;
    source->m_platformRaw = rawValue(platform);
    source->m_folderBookmark = std::move(folderBookmark);
    source->m_folderPath = std::move(folderPath);
    source->m_repoFullName = std::move(repoFullName);
    source->m_createdAt = QDateTime::currentDateTimeUtc();
    return source;
}

std::shared_ptr<LocalReleaseSource> LocalReleaseSource::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<LocalReleaseSource>(new LocalReleaseSource(id));
}

QString LocalReleaseSource::repoOwner() const
{
    // A name without a slash is both owner and name: "app" gives "app" from repoOwner() and from
    // repoName().
    const QStringList parts = m_repoFullName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}

QString LocalReleaseSource::repoName() const
{
    const QStringList parts = m_repoFullName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

QUrl LocalReleaseSource::webHost()
{
    return QUrl(QStringLiteral("https://github.com"));
}

std::optional<QUrl> LocalReleaseSource::actionsURL() const
{
    // The name is one path of the web host; anything that does not make a clean address there
    // (spaces, "..", a query) gives no link rather than a link somewhere else.
    QUrl url = webHost();
    const QString path = QStringLiteral("/") + m_repoFullName + QStringLiteral("/actions");
    url.setPath(path, QUrl::StrictMode);
    // "owner/app" becomes "/owner/app/actions". Comparing the path read back with the one put in
    // rejects names the URL would hold in another form. Because the path starts with "/" and ends
    // in "/actions", a "." or ".." component in the name has a slash on both sides, so the two
    // searches find it.
    if (!url.isValid() || m_repoFullName.isEmpty() || url.path() != path || path.contains(QStringLiteral("/../"))
        || path.contains(QStringLiteral("/./")) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return std::nullopt;
    return url;
}

bool LocalReleaseSource::isRunInProgress() const
{
    // "pushed" means no run is known yet, so it does not count as running; another status such as
    // "queued" does.
    return m_lastTag && m_lastRunStatus && *m_lastRunStatus != QStringLiteral("completed")
        && *m_lastRunStatus != QStringLiteral("pushed");
}

bool LocalReleaseSource::didSucceed() const
{
    return m_lastRunStatus == QStringLiteral("completed") && m_lastRunConclusion == QStringLiteral("success");
}

bool LocalReleaseSource::wasCancelled() const
{
    return m_lastRunStatus == QStringLiteral("completed") && m_lastRunConclusion == QStringLiteral("cancelled");
}

bool LocalReleaseSource::didFail() const
{
    if (m_lastRunStatus != QStringLiteral("completed"))
        return false;
    // A completed run without a conclusion is taken as "success" here, so it has not failed;
    // didSucceed() is false for it too, as an absent value equals no text.
    const QString conclusion = m_lastRunConclusion.value_or(QStringLiteral("success"));
    return conclusion != QStringLiteral("success") && conclusion != QStringLiteral("cancelled");
}

// `Self` is const when encoding and mutable when decoding, so one list serves both. The keys name
// the columns of saved rows: renaming one cuts it off from values already stored.
template <typename Self, typename Visit> void LocalReleaseSource::eachColumn(Self &self, Visit visit)
{
    visit(QStringLiteral("projectID"), self.m_projectID);
    visit(QStringLiteral("platformRaw"), self.m_platformRaw);
    visit(QStringLiteral("folderBookmark"), self.m_folderBookmark);
    visit(QStringLiteral("folderPath"), self.m_folderPath);
    visit(QStringLiteral("repoFullName"), self.m_repoFullName);
    visit(QStringLiteral("lastTag"), self.m_lastTag);
    visit(QStringLiteral("lastTagPushedAt"), self.m_lastTagPushedAt);
    visit(QStringLiteral("lastRunID"), self.m_lastRunID);
    visit(QStringLiteral("lastRunURL"), self.m_lastRunURL);
    visit(QStringLiteral("lastRunStatus"), self.m_lastRunStatus);
    visit(QStringLiteral("lastRunConclusion"), self.m_lastRunConclusion);
    visit(QStringLiteral("createdAt"), self.m_createdAt);
}

void LocalReleaseSource::encodeProperties(QJsonObject &row) const
{
    writeColumns(*this, row);
}

void LocalReleaseSource::decodeProperties(const QJsonObject &row)
{
    readColumns(*this, row);
}

PersistentObject::RowKeys LocalReleaseSource::rowKeys() const
{
    return {m_projectID, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
