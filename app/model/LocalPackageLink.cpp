/*
 * Names, hashes and converts package links to and from JSON, with the same four keys in both
 * directions.
 */
#include "app/model/LocalPackageLink.h"

QString LocalPackageLink::folderName() const
{
    // Empty parts are skipped, so a trailing slash does no harm: "../Packages/Core/" gives "Core".
    // A path of "/" alone has no parts and comes back as it is.
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? relativePath : parts.last();
}

size_t qHash(const LocalPackageLink &link, size_t seed) noexcept
{
    return qHashMulti(seed, link.relativePath, link.repoFullName, link.branch, link.isPrivate);
}

QJsonValue toJson(const LocalPackageLink &link)
{
    return QJsonObject {
        {QStringLiteral("relativePath"), link.relativePath},
        {QStringLiteral("repoFullName"), link.repoFullName},
        {QStringLiteral("branch"), link.branch},
        {QStringLiteral("isPrivate"), link.isPrivate},
    };
}

void fromJson(const QJsonValue &json, LocalPackageLink &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a package link object"));
    const QJsonObject object = json.toObject();
    // Filled apart from `out`, so a missing or wrong field that throws leaves the caller's link
    // unchanged.
    LocalPackageLink link;
    JsonCoding::readRequired(object, QStringLiteral("relativePath"), link.relativePath);
    JsonCoding::readRequired(object, QStringLiteral("repoFullName"), link.repoFullName);
    JsonCoding::readRequired(object, QStringLiteral("branch"), link.branch);
    JsonCoding::readRequired(object, QStringLiteral("isPrivate"), link.isPrivate);
    out = std::move(link);
}
