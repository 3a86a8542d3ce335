#pragma once

#include "app/model/CredentialSecretLookup.h"
#include "app/model/CredentialType.h"
#include "app/model/PersistentCoding.h"
#include "app/model/PersistentObject.h"

#include <QDateTime>
#include <QString>

// One named account the program can act with: an App Store Connect API key, a Google Play service
// account or a GitHub account. The record holds only public identifiers; the secret lives in the
// keyring under the set's id. Projects and release targets link a set by its id.
class CredentialSet final : public PersistentObject
{
public:
    static constexpr EntityKind kind = EntityKind::credentialSet;
    EntityKind entityKind() const override { return kind; }

    // A new, free-standing set; the eight optional properties start absent.
    static std::shared_ptr<CredentialSet> make(QString name, CredentialType type,
        QDateTime createdAt = QDateTime::currentDateTimeUtc(), QUuid id = QUuid::createUuid());

    // The name the user gave the credential.
    BREVANO_PERSISTED(name, setName, QString)
    BREVANO_PERSISTED(type, setType, CredentialType)
    BREVANO_PERSISTED(createdAt, setCreatedAt, QDateTime)
    // App Store Connect API key identifier.
    BREVANO_PERSISTED(ascKeyID, setAscKeyID, std::optional<QString>)
    // App Store Connect issuer identifier.
    BREVANO_PERSISTED(ascIssuerID, setAscIssuerID, std::optional<QString>)
    // App Store Connect team name, for display.
    BREVANO_PERSISTED(ascTeamName, setAscTeamName, std::optional<QString>)
    BREVANO_PERSISTED(githubLogin, setGithubLogin, std::optional<QString>)
    BREVANO_PERSISTED(githubUserID, setGithubUserID, std::optional<qint64>)
    // "oauth", "pat" or "gitKeychain" (the computer's own git login, no secret of ours).
    BREVANO_PERSISTED(githubAuthModeRaw, setGithubAuthModeRaw, std::optional<QString>)
    BREVANO_PERSISTED(githubTokenExpiresAt, setGithubTokenExpiresAt, std::optional<QDateTime>)
    // When the set last passed a verification; absent when never verified.
    BREVANO_PERSISTED(lastVerifiedAt, setLastVerifiedAt, std::optional<QDateTime>)

    // `lastVerifiedAt` is present.
    bool isVerified() const { return m_lastVerifiedAt.has_value(); }
    // Whether the set can be used: a GitHub set on the computer's git login always can; any other
    // needs a stored secret, and an App Store Connect set also non-empty key and issuer ids. While
    // the keyring cannot tell whether the secret is kept, neither can the set (`cannotTell`),
    // unless its own fields already make it incomplete.
    enum class Completeness { complete, incomplete, cannotTell };
    Completeness completeness() const;
    // The same for a given answer about the secret (for callers that asked the keyring themselves).
    Completeness completeness(CredentialSecretLookup::Kept secret) const;
    // False only for a GitHub set on the computer's git login, which keeps no secret of ours.
    bool needsSecret() const;

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
    friend class PersistentObject;
    // Calls `visit(key, member)` for every persisted property (row coding).
    template <typename Self, typename Visit> static void eachColumn(Self &self, Visit visit);
    explicit CredentialSet(QUuid id);
    static std::shared_ptr<CredentialSet> makeForLoading(const QUuid &id);

    // A stored type that matches no case keeps its text (the property is unreadable) and reads
    // as the first case until edited.
    CredentialType m_type = CredentialType::appStoreConnect;
    QString m_name;
    QDateTime m_createdAt;
    std::optional<QString> m_ascKeyID;
    std::optional<QString> m_ascIssuerID;
    std::optional<QString> m_ascTeamName;
    std::optional<QString> m_githubLogin;
    std::optional<qint64> m_githubUserID;
    std::optional<QString> m_githubAuthModeRaw;
    std::optional<QDateTime> m_githubTokenExpiresAt;
    std::optional<QDateTime> m_lastVerifiedAt;
};
