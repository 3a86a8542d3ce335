#include "app/secrets/GitHubTokenRecord.h"

#include "app/model/JsonCoding.h"
#include "app/secrets/CredentialSync.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

QJsonValue toJson(const GitHubTokenBlob &blob)
{
    QJsonObject object {{QStringLiteral("accessToken"), blob.accessToken}};
    JsonCoding::writeOptional(object, QStringLiteral("refreshToken"), blob.refreshToken);
    if (blob.expiresAt)
        object.insert(
            QStringLiteral("expiresAt"), static_cast<double>(referenceDate().msecsTo(*blob.expiresAt)) / 1000.0);
    return object;
}

void fromJson(const QJsonValue &json, GitHubTokenBlob &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a token record"));
    const QJsonObject object = json.toObject();
    GitHubTokenBlob blob;
    JsonCoding::readRequired(object, QStringLiteral("accessToken"), blob.accessToken);
    JsonCoding::readOptional(object, QStringLiteral("refreshToken"), blob.refreshToken);
    if (const auto it = object.constFind(QStringLiteral("expiresAt")); it != object.constEnd() && !it->isNull()) {
        if (!it->isDouble() || !std::isfinite(it->toDouble()))
            throw JsonDecodeError(QStringLiteral("expiresAt: expected a number"));
        blob.expiresAt = referenceDate().addMSecs(std::llround(it->toDouble() * 1000.0));
    }
    out = std::move(blob);
}

std::optional<GitHubTokenBlob> GitHubTokenBlob::load(const QUuid &credentialID)
{
    const auto secret = CredentialSync::loadSecret(credentialID);
    if (!secret)
        return std::nullopt;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(*secret, &parse);
    if (parse.error != QJsonParseError::NoError)
        return std::nullopt;
    try {
        return fromJson<GitHubTokenBlob>(document.object());
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

void GitHubTokenBlob::save(const QUuid &credentialID) const
{
    CredentialSync::writeSecret(QJsonDocument(toJson(*this).toObject()).toJson(QJsonDocument::Compact), credentialID);
}

void GitHubTokenBlob::savePlainToken(const QString &token, const QUuid &credentialID)
{
    CredentialSync::writeSecret(token.toUtf8(), credentialID);
}
