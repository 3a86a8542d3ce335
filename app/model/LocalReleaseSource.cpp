#include "app/model/LocalReleaseSource.h"

LocalReleaseSource::LocalReleaseSource(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<LocalReleaseSource> LocalReleaseSource::make(
    QUuid projectID, ReleasePlatform platform, QByteArray folderBookmark, QString folderPath, QString repoFullName)
{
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
    if (!url.isValid() || m_repoFullName.isEmpty() || url.path() != path || path.contains(QStringLiteral("/../"))
        || path.contains(QStringLiteral("/./")) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return std::nullopt;
    return url;
}

bool LocalReleaseSource::isRunInProgress() const
{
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
    const QString conclusion = m_lastRunConclusion.value_or(QStringLiteral("success"));
    return conclusion != QStringLiteral("success") && conclusion != QStringLiteral("cancelled");
}

void LocalReleaseSource::encodeProperties(QJsonObject &row) const
{
    row.insert(QStringLiteral("projectID"), PersistentCoding::uuid(m_projectID));
    row.insert(QStringLiteral("platformRaw"), QJsonValue(m_platformRaw));
    row.insert(QStringLiteral("folderBookmark"), PersistentCoding::bytes(m_folderBookmark));
    row.insert(QStringLiteral("folderPath"), QJsonValue(m_folderPath));
    row.insert(QStringLiteral("repoFullName"), QJsonValue(m_repoFullName));
    PersistentCoding::put(row, QStringLiteral("lastTag"), m_lastTag, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("lastTagPushedAt"), m_lastTagPushedAt,
        [](const auto &v) { return PersistentCoding::date(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunID"), m_lastRunID, [](const auto &v) { return PersistentCoding::integer(v); });
    PersistentCoding::put(row, QStringLiteral("lastRunURL"), m_lastRunURL, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunStatus"), m_lastRunStatus, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunConclusion"), m_lastRunConclusion, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("createdAt"), PersistentCoding::date(m_createdAt));
}

void LocalReleaseSource::decodeProperties(const QJsonObject &row)
{
    decodeProperty(row, QStringLiteral("projectID"),
        [this](const QJsonValue &json) { m_projectID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("platformRaw"),
        [this](const QJsonValue &json) { m_platformRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("folderBookmark"),
        [this](const QJsonValue &json) { m_folderBookmark = PersistentCoding::bytesFrom(json); });
    decodeProperty(
        row, QStringLiteral("folderPath"), [this](const QJsonValue &json) { m_folderPath = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("repoFullName"),
        [this](const QJsonValue &json) { m_repoFullName = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("lastTag"), [this](const QJsonValue &json) { m_lastTag = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastTagPushedAt"),
        [this](const QJsonValue &json) { m_lastTagPushedAt = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("lastRunID"),
        [this](const QJsonValue &json) { m_lastRunID = PersistentCoding::integerFrom(json); });
    decodeProperty(
        row, QStringLiteral("lastRunURL"), [this](const QJsonValue &json) { m_lastRunURL = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastRunStatus"),
        [this](const QJsonValue &json) { m_lastRunStatus = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastRunConclusion"),
        [this](const QJsonValue &json) { m_lastRunConclusion = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("createdAt"),
        [this](const QJsonValue &json) { m_createdAt = PersistentCoding::dateFrom(json); });
}

PersistentObject::RowKeys LocalReleaseSource::rowKeys() const
{
    return {m_projectID, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
