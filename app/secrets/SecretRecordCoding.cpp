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

SecretRead<QByteArray> secret(const QUuid &slot)
{
    return CredentialSync::lookupSecret(slot);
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
