/*
 * Reduces a JSON array of App Store versions to one row per platform, the most recently created,
 * in a fixed platform order. versionRows picks the winners by platform text and creation date,
 * sorts them with platformOrder, which relies on targetPlatform, and only then turns them into
 * rows. Fields of the wrong type are read as absent, so odd input yields emptier rows or skipped
 * entries, not errors.
 */
#include "app/appstore/ASCPlatforms.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ASCPlatforms {

namespace {

// An internet date-time with a zone and whole seconds; fractions and other forms don't read.
std::optional<QDateTime> createdDate(const QJsonObject &version)
{
    // The pattern checks only the shape: "2024-05-01T10:00:00-07:00" passes and
    // "2024-05-01T10:00:00.000Z" does not. A month of 13 passes here and is caught by isValid
    // below.
    static const QRegularExpression form(u"\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\\z"_s);
    const QJsonValue value = attributes(version).value("createdDate"_L1);
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Whether a date is later than another; a missing date is the distant past.
bool laterThan(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // Equal dates, or two absent ones, give false, so the entry listed first is kept.
    if (!a)
        return false;
    if (!b)
        return true;
    return *a > *b;
}

QString textAttribute(const QJsonObject &attrs, QLatin1StringView key)
{
    const QJsonValue value = attrs.value(key);
    return value.isString() ? value.toString() : QString();
}

VersionRow makeRow(const QJsonObject &version, const QString &platform)
{
    const QJsonObject attrs = attributes(version);
    QString state = textAttribute(attrs, "appVersionState"_L1);
    // Tests the type, not the text: an empty appVersionState is kept, and only an absent or
    // non-string one falls back to appStoreState.
    if (!attrs.value("appVersionState"_L1).isString())
        state = textAttribute(attrs, "appStoreState"_L1);
    return {version.value("id"_L1).toString(), textAttribute(attrs, "versionString"_L1), platform, state};
}

} // namespace

std::optional<TargetPlatform> targetPlatform(const QString &ascPlatform)
{
    const QString upper = ascPlatform.toUpper();
    if (upper == u"IOS")
        return TargetPlatform::ios;
    if (upper == u"MAC_OS" || upper == u"MACOS" || upper == u"OSX")
        return TargetPlatform::macos;
    if (upper == u"TV_OS" || upper == u"TVOS")
        return TargetPlatform::tvos;
    if (upper == u"VISION_OS" || upper == u"VISIONOS" || upper == u"XROS")
        return TargetPlatform::visionos;
    return std::nullopt;
}

int platformOrder(const QString &ascPlatform)
{
    // Unknown names are mapped to android, which has no case of its own here, so they reach the
    // default and sort last.
    switch (targetPlatform(ascPlatform).value_or(TargetPlatform::android)) {
    case TargetPlatform::ios:
        return 0;
    case TargetPlatform::macos:
        return 1;
    case TargetPlatform::tvos:
        return 2;
    case TargetPlatform::visionos:
        return 3;
    default:
        return 9;
    }
}

QJsonObject attributes(const QJsonObject &resource)
{
    const QJsonValue value = resource.value("attributes"_L1);
    return value.isObject() ? value.toObject() : QJsonObject();
}

QList<VersionRow> versionRows(const QJsonArray &versions)
{
    struct Kept
    {
        // Compared as exact text, so "MAC_OS" and "OSX" would give two rows, both with order 1.
        QString platform;
        QJsonObject version;
        std::optional<QDateTime> created;
    };
    QList<Kept> kept;
    for (const QJsonValue &element : versions) {
        const QJsonObject version = element.toObject();
        // Elements that aren't objects become empty objects and are dropped here too.
        if (!version.value("id"_L1).isString())
            continue;
        const QJsonValue platformValue = attributes(version).value("platform"_L1);
        const QString platform = platformValue.isString() ? platformValue.toString() : u"IOS"_s;
        const auto created = createdDate(version);
        const auto existing
            = std::find_if(kept.begin(), kept.end(), [&](const Kept &k) { return k.platform == platform; });
        if (existing == kept.end())
            kept.append({platform, version, created});
        else if (laterThan(created, existing->created))
            *existing = {platform, version, created};
    }
    // Stable, so platforms of equal order keep the order in which they first appeared.
    std::stable_sort(kept.begin(), kept.end(),
        [](const Kept &a, const Kept &b) { return platformOrder(a.platform) < platformOrder(b.platform); });
    QList<VersionRow> rows;
    rows.reserve(kept.size());
    for (const Kept &k : kept)
        rows.append(makeRow(k.version, k.platform));
    return rows;
}

} // namespace ASCPlatforms
