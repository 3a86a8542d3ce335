/*
 * Converts GitHub token records to and from JSON and passes them to the secret storage helpers. A
 * record is saved as JSON through SecretRecordCoding, while a plain token bypasses JSON and goes
 * to CredentialSync as UTF-8 bytes.
 */
#include "app/secrets/GitHubTokenRecord.h"

#include "app/model/JsonCoding.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"

#include <QJsonObject>

QJsonValue toJson(const GitHubTokenBlob &blob)
{
    QJsonObject object {{QStringLiteral("accessToken"), blob.accessToken}};
    JsonCoding::writeOptional(object, QStringLiteral("refreshToken"), blob.refreshToken);
    // An unknown expiry leaves the key out, which fromJson reads back as no date.
    if (blob.expiresAt)
        object.insert(QStringLiteral("expiresAt"), SecretRecordCoding::secondsSinceReference(*blob.expiresAt));
    return object;
}

void fromJson(const QJsonValue &json, GitHubTokenBlob &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a token record"));
    const QJsonObject object = json.toObject();
    // Filled locally and moved out last, so a decoding error leaves the caller's value unchanged.
    GitHubTokenBlob blob;
    JsonCoding::readRequired(object, QStringLiteral("accessToken"), blob.accessToken);
    JsonCoding::readOptional(object, QStringLiteral("refreshToken"), blob.refreshToken);
    // A missing key and an explicit null both mean no expiry.
    if (const auto it = object.constFind(QStringLiteral("expiresAt")); it != object.constEnd() && !it->isNull())
        blob.expiresAt = SecretRecordCoding::dateFromSeconds(*it, QStringLiteral("expiresAt"));
    out = std::move(blob);
}

RecordRead<GitHubTokenBlob> GitHubTokenBlob::read(const QUuid &credentialID)
{
    return SecretRecordCoding::read<GitHubTokenBlob>(credentialID, noun());
}

void GitHubTokenBlob::save(const QUuid &credentialID) const
{
    SecretRecordCoding::save(toJson(*this), credentialID);
}

void GitHubTokenBlob::savePlainToken(const QString &token, const QUuid &credentialID)
{
    CredentialSync::writeSecret(token.toUtf8(), credentialID);
}
