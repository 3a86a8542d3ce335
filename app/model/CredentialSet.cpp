/*
 * Builds credential sets, judges whether they are usable and maps their properties to a stored
 * row. Completeness combines the set's own fields with the answer of the installed secret lookup,
 * while a single column list serves both writing and reading. The creation time also goes into the
 * row keys.
 */
#include "app/model/CredentialSet.h"

#include "app/model/CredentialSecretLookup.h"

CredentialSet::CredentialSet(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<CredentialSet> CredentialSet::make(QString name, CredentialType type, QDateTime createdAt, QUuid id)
{
    // The constructor is private, which rules out std::make_shared here.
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

bool CredentialSet::needsSecret() const
{
    // An absent auth mode compares unequal to the text, so a GitHub set without one still needs a
    // secret.
    return !(m_type == CredentialType::github && m_githubAuthModeRaw == QStringLiteral("gitKeychain"));
}

CredentialSet::Completeness CredentialSet::completeness() const
{
    // Returning here spares a set without a secret the call to the lookup.
    if (!needsSecret())
        return Completeness::complete;
    // The local shared_ptr keeps the lookup alive during the call even if another one is installed
    // meanwhile.
    const auto lookup = CredentialSecretLookup::installed();
    return completeness(lookup ? lookup->secretKept(id()) : CredentialSecretLookup::Kept::no);
}

CredentialSet::Completeness CredentialSet::completeness(CredentialSecretLookup::Kept secret) const
{
    if (!needsSecret())
        return Completeness::complete;
    // Emptiness is tested on the stored text, untrimmed: a single space counts as a value.
    const bool idsPresent = m_type != CredentialType::appStoreConnect
        || (m_ascKeyID && !m_ascKeyID->isEmpty() && m_ascIssuerID && !m_ascIssuerID->isEmpty());
    // Missing ids are tested before the uncertain answer: an App Store Connect set without an
    // issuer id is incomplete even when the keyring cannot tell.
    if (!idsPresent || secret == CredentialSecretLookup::Kept::no)
        return Completeness::incomplete;
    return secret == CredentialSecretLookup::Kept::yes ? Completeness::complete : Completeness::cannotTell;
}

// Self is deduced as const when encoding and non-const when decoding, so one list covers both. The
// texts are the keys of stored rows; renaming one would leave existing rows unread under the new
// key.
template <typename Self, typename Visit> void CredentialSet::eachColumn(Self &self, Visit visit)
{
    visit(QStringLiteral("name"), self.m_name);
    visit(QStringLiteral("type"), self.m_type);
    visit(QStringLiteral("createdAt"), self.m_createdAt);
    visit(QStringLiteral("ascKeyID"), self.m_ascKeyID);
    visit(QStringLiteral("ascIssuerID"), self.m_ascIssuerID);
    visit(QStringLiteral("ascTeamName"), self.m_ascTeamName);
    visit(QStringLiteral("githubLogin"), self.m_githubLogin);
    visit(QStringLiteral("githubUserID"), self.m_githubUserID);
    visit(QStringLiteral("githubAuthModeRaw"), self.m_githubAuthModeRaw);
    visit(QStringLiteral("githubTokenExpiresAt"), self.m_githubTokenExpiresAt);
    visit(QStringLiteral("lastVerifiedAt"), self.m_lastVerifiedAt);
}

void CredentialSet::encodeProperties(QJsonObject &row) const
{
    writeColumns(*this, row);
}

void CredentialSet::decodeProperties(const QJsonObject &row)
{
    readColumns(*this, row);
}

PersistentObject::RowKeys CredentialSet::rowKeys() const
{
    return {std::nullopt, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
