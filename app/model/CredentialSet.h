#pragma once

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
    const QString &name() const { return m_name; }
    void setName(QString value) { assign(m_name, std::move(value), QStringLiteral("name")); }
    CredentialType type() const { return m_type; }
    void setType(CredentialType value) { assign(m_type, value, QStringLiteral("type")); }
    const QDateTime &createdAt() const { return m_createdAt; }
    void setCreatedAt(QDateTime value) { assign(m_createdAt, std::move(value), QStringLiteral("createdAt")); }
    // App Store Connect API key identifier.
    const std::optional<QString> &ascKeyID() const { return m_ascKeyID; }
    void setAscKeyID(std::optional<QString> value) { assign(m_ascKeyID, std::move(value), QStringLiteral("ascKeyID")); }
    // App Store Connect issuer identifier.
    const std::optional<QString> &ascIssuerID() const { return m_ascIssuerID; }
    void setAscIssuerID(std::optional<QString> value)
    {
        assign(m_ascIssuerID, std::move(value), QStringLiteral("ascIssuerID"));
    }
    // App Store Connect team name, for display.
    const std::optional<QString> &ascTeamName() const { return m_ascTeamName; }
    void setAscTeamName(std::optional<QString> value)
    {
        assign(m_ascTeamName, std::move(value), QStringLiteral("ascTeamName"));
    }
    const std::optional<QString> &githubLogin() const { return m_githubLogin; }
    void setGithubLogin(std::optional<QString> value)
    {
        assign(m_githubLogin, std::move(value), QStringLiteral("githubLogin"));
    }
    const std::optional<qint64> &githubUserID() const { return m_githubUserID; }
    void setGithubUserID(std::optional<qint64> value)
    {
        assign(m_githubUserID, std::move(value), QStringLiteral("githubUserID"));
    }
    // "oauth", "pat" or "gitKeychain" (the computer's own git login, no secret of ours).
    const std::optional<QString> &githubAuthModeRaw() const { return m_githubAuthModeRaw; }
    void setGithubAuthModeRaw(std::optional<QString> value)
    {
        assign(m_githubAuthModeRaw, std::move(value), QStringLiteral("githubAuthModeRaw"));
    }
    const std::optional<QDateTime> &githubTokenExpiresAt() const { return m_githubTokenExpiresAt; }
    void setGithubTokenExpiresAt(std::optional<QDateTime> value)
    {
        assign(m_githubTokenExpiresAt, std::move(value), QStringLiteral("githubTokenExpiresAt"));
    }
    // When the set last passed a verification; absent when never verified.
    const std::optional<QDateTime> &lastVerifiedAt() const { return m_lastVerifiedAt; }
    void setLastVerifiedAt(std::optional<QDateTime> value)
    {
        assign(m_lastVerifiedAt, std::move(value), QStringLiteral("lastVerifiedAt"));
    }

    // `lastVerifiedAt` is present.
    bool isVerified() const { return m_lastVerifiedAt.has_value(); }
    // Whether the set can be used: a GitHub set on the computer's git login always can; any other
    // needs a stored secret, and an App Store Connect set also non-empty key and issuer ids.
    bool isComplete() const;

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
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
