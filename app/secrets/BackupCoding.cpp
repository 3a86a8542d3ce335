/*
 * Turns identifiers and dates into strict JSON texts and back, and gives record decoders helpers
 * for present, absent and null keys. Writers leave out absent values; readers check the shape of a
 * text before Qt parses it. A decoder passes a callback to required or optional, and a failure
 * inside it comes back with the key in front.
 */
#include "app/secrets/BackupCoding.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace BackupCoding {

QJsonValue uuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QUuid uuidFrom(const QJsonValue &json)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a UUID text"));
    const QString text = json.toString();
    // Qt's parser accepts other spellings, such as braces, so the canonical form is enforced here
    // first.
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!form.match(text).hasMatch())
        throw JsonDecodeError(QStringLiteral("not a UUID: %1").arg(text.left(64)));
    return QUuid::fromString(text);
}

QJsonValue date(const QDateTime &when)
{
    // The zone is converted before formatting, since the "Z" is simply appended: 10:30:00.900 at
    // +01:00 becomes "09:30:00Z".
    const QDateTime utc = when.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QDateTime dateFrom(const QJsonValue &json)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a date text"));
    const QString text = json.toString();
    static const QRegularExpression form(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\\z"));
    // The pattern checks only the shape; month 13 matches it and is then refused as an invalid
    // date.
    const QDateTime parsed = form.match(text).hasMatch() ? QDateTime::fromString(text, Qt::ISODate) : QDateTime();
    if (!parsed.isValid())
        throw JsonDecodeError(QStringLiteral("not a date: %1").arg(text.left(64)));
    return parsed.toUTC();
}

void putText(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

void putUuid(QJsonObject &object, const QString &key, const std::optional<QUuid> &value)
{
    if (value)
        object.insert(key, uuid(*value));
}

namespace {

void readNamed(const QString &key, const QJsonValue &value, const std::function<void(const QJsonValue &)> &read)
{
    try {
        read(value);
    } catch (const JsonDecodeError &error) {
        // Nested reads each add their key, so the message becomes a path such as "outer: inner:
        // not a date".
        throw JsonDecodeError(key + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

void required(const QJsonObject &object, const QString &key, const std::function<void(const QJsonValue &)> &read)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JsonDecodeError(QStringLiteral("missing key \"%1\"").arg(key));
    readNamed(key, *it, read);
}

void optional(const QJsonObject &object, const QString &key, const std::function<void(const QJsonValue &)> &read)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return;
    readNamed(key, *it, read);
}

} // namespace BackupCoding
