/*
 * Hashes a screenshot size and converts it to and from a JSON object, with the same four keys in
 * both directions.
 */
#include "app/model/ScreenshotSize.h"

// Covers the same fields as the defaulted comparison, so equal sizes hash equally.
size_t qHash(const ScreenshotSize &size, size_t seed) noexcept
{
    return qHashMulti(seed, size.id, size.label, size.width, size.height);
}

QJsonValue toJson(const ScreenshotSize &size)
{
    return QJsonObject {
        {QStringLiteral("id"), size.id},
        {QStringLiteral("label"), size.label},
        {QStringLiteral("width"), size.width},
        {QStringLiteral("height"), size.height},
    };
}

void fromJson(const QJsonValue &json, ScreenshotSize &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a screenshot size object"));
    const QJsonObject object = json.toObject();
    // Filled separately and moved to out at the end, so an exception on the way leaves out
    // unchanged.
    ScreenshotSize size;
    JsonCoding::readRequired(object, QStringLiteral("id"), size.id);
    JsonCoding::readRequired(object, QStringLiteral("label"), size.label);
    JsonCoding::readRequired(object, QStringLiteral("width"), size.width);
    JsonCoding::readRequired(object, QStringLiteral("height"), size.height);
    out = std::move(size);
}
