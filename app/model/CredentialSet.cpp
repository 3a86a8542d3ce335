#include "app/model/CredentialSet.h"

#include "app/model/CredentialSecretLookup.h"

CredentialSet::CredentialSet(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<CredentialSet> CredentialSet::make(QString name, CredentialType type, QDateTime createdAt, QUuid id)
{
    std::shared_ptr<CredentialSet> set(new CredentialSet(id));
    set->m_name = std::move(name);
    set->m_type = type;
    set->m_createdAt = std::move(createdAt);
    return set;
}

std::shared_ptr<CredentialSet> CredentialSet::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<CredentialSet>(new CredentialSet(id));
}

bool CredentialSet::isComplete() const
{
    if (m_type == CredentialType::github && m_githubAuthModeRaw == QStringLiteral("gitKeychain"))
        return true;
    const auto lookup = CredentialSecretLookup::installed();
    if (!lookup || !lookup->migrateSecret(id()))
        return false;
    if (m_type != CredentialType::appStoreConnect)
        return true;
    // Emptiness is tested on the stored text, untrimmed: a single space counts as a value.
    return m_ascKeyID && !m_ascKeyID->isEmpty() && m_ascIssuerID && !m_ascIssuerID->isEmpty();
}

void CredentialSet::encodeProperties(QJsonObject &row) const
{
    row.insert(QStringLiteral("name"), QJsonValue(m_name));
    row.insert(QStringLiteral("type"), toJson(m_type));
    row.insert(QStringLiteral("createdAt"), PersistentCoding::date(m_createdAt));
    PersistentCoding::put(row, QStringLiteral("ascKeyID"), m_ascKeyID, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("ascIssuerID"), m_ascIssuerID, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("ascTeamName"), m_ascTeamName, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("githubLogin"), m_githubLogin, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("githubUserID"), m_githubUserID,
        [](const auto &v) { return PersistentCoding::integer(v); });
    PersistentCoding::put(
        row, QStringLiteral("githubAuthModeRaw"), m_githubAuthModeRaw, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("githubTokenExpiresAt"), m_githubTokenExpiresAt,
        [](const auto &v) { return PersistentCoding::date(v); });
    PersistentCoding::put(row, QStringLiteral("lastVerifiedAt"), m_lastVerifiedAt,
        [](const auto &v) { return PersistentCoding::date(v); });
}

void CredentialSet::decodeProperties(const QJsonObject &row)
{
    decodeProperty(row, QStringLiteral("name"), [this](const QJsonValue &json) { m_name = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("type"), [this](const QJsonValue &json) { m_type = fromJson<CredentialType>(json); });
    decodeProperty(row, QStringLiteral("createdAt"),
        [this](const QJsonValue &json) { m_createdAt = PersistentCoding::dateFrom(json); });
    decodeProperty(
        row, QStringLiteral("ascKeyID"), [this](const QJsonValue &json) { m_ascKeyID = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("ascIssuerID"),
        [this](const QJsonValue &json) { m_ascIssuerID = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("ascTeamName"),
        [this](const QJsonValue &json) { m_ascTeamName = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("githubLogin"),
        [this](const QJsonValue &json) { m_githubLogin = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("githubUserID"),
        [this](const QJsonValue &json) { m_githubUserID = PersistentCoding::integerFrom(json); });
    decodeProperty(row, QStringLiteral("githubAuthModeRaw"),
        [this](const QJsonValue &json) { m_githubAuthModeRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("githubTokenExpiresAt"),
        [this](const QJsonValue &json) { m_githubTokenExpiresAt = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("lastVerifiedAt"),
        [this](const QJsonValue &json) { m_lastVerifiedAt = PersistentCoding::dateFrom(json); });
}

PersistentObject::RowKeys CredentialSet::rowKeys() const
{
    return {std::nullopt, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
