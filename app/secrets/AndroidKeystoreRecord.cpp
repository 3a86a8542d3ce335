/*
 * Turns an Android upload keystore into JSON and back, and stores it as one record per target id.
 * Saving goes through the same JSON form that the decoder expects, so the key names in both
 * functions must stay equal or kept records can no longer be read.
 */
#include "app/secrets/AndroidKeystoreRecord.h"

#include "app/model/JsonCoding.h"
#include "app/secrets/Crypto.h"
#include "app/secrets/SecretRecordCoding.h"

#include <QJsonObject>
#include <algorithm>

QJsonValue toJson(const ReleaseKeystore &keystore)
{
    return QJsonObject {{QStringLiteral("jksBase64"), keystore.jksBase64},
        {QStringLiteral("storePassword"), keystore.storePassword},
        {QStringLiteral("keyPassword"), keystore.keyPassword}, {QStringLiteral("keyAlias"), keystore.keyAlias}};
}

void fromJson(const QJsonValue &json, ReleaseKeystore &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a keystore record"));
    const QJsonObject object = json.toObject();
    // Decoded into a local first, so the caller's keystore stays unchanged when a required field
    // throws.
    ReleaseKeystore keystore;
    JsonCoding::readRequired(object, QStringLiteral("jksBase64"), keystore.jksBase64);
    JsonCoding::readRequired(object, QStringLiteral("storePassword"), keystore.storePassword);
    JsonCoding::readRequired(object, QStringLiteral("keyPassword"), keystore.keyPassword);
    JsonCoding::readRequired(object, QStringLiteral("keyAlias"), keystore.keyAlias);
    out = std::move(keystore);
}

bool ReleaseKeystore::isComplete() const
{
    // An alias made of spaces and tabs alone counts as unset, while a password of blanks counts as
    // set.
    const bool aliasSet = std::any_of(
        keyAlias.cbegin(), keyAlias.cend(), [](QChar c) { return c != QLatin1Char(' ') && c != QLatin1Char('\t'); });
    return !jksBase64.isEmpty() && !storePassword.isEmpty() && !keyPassword.isEmpty() && aliasSet;
}

RecordRead<ReleaseKeystore> ReleaseKeystore::read(const QUuid &targetID)
{
    return SecretRecordCoding::read<ReleaseKeystore>(targetID, QStringLiteral("upload keystore"));
}

void ReleaseKeystore::save(const QUuid &targetID) const
{
    SecretRecordCoding::save(toJson(*this), targetID);
}

QString ReleaseKeystore::randomPassword(qsizetype length)
{
    return Crypto::randomPassword(length);
}
