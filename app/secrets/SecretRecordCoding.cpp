#include "app/secrets/SecretRecordCoding.h"

#include "app/secrets/CredentialSync.h"

#include <QJsonDocument>
#include <cmath>

namespace SecretRecordCoding {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

namespace {

std::optional<QJsonObject> objectOf(const std::optional<QByteArray> &secret)
{
    if (!secret)
        return std::nullopt;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(*secret, &parse);
    if (parse.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QJsonObject> loadObject(const QUuid &slot)
{
    auto read = CredentialSync::lookupSecret(slot);
    return read.isFound() ? objectOf(std::move(read).value()) : std::nullopt;
}

std::optional<QJsonObject> fetchObject(const QUuid &slot)
{
    return objectOf(CredentialSync::lookupSecret(slot).valueOrThrow());
}

void save(const QJsonValue &record, const QUuid &slot)
{
    CredentialSync::writeSecret(QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact), slot);
}

double secondsSinceReference(const QDateTime &date)
{
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime dateFromSeconds(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw JsonDecodeError(key + QStringLiteral(": expected a number"));
    return referenceDate().addMSecs(std::llround(value.toDouble() * 1000.0));
}

} // namespace SecretRecordCoding
