/*
 * Turns a project and its releases into a plain value, that value into JSON, and both steps back
 * again. Export runs capture and then encode; import runs decode and then makeProject. Decoding is
 * strict about structure, where a wrong JSON type throws JsonDecodeError with the path to the bad
 * entry, but lenient about platform and orientation names it does not know, which are dropped.
 * makeProject builds the project alone: the decoded releases stay in the backup for the caller to
 * handle.
 */
#include "app/secrets/ProjectBackup.h"

#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/BackupCoding.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>

using BackupCoding::optional;
using BackupCoding::putText;
using BackupCoding::putUuid;
using BackupCoding::required;

namespace {

// An unset value leaves its key out, while a map that is set but empty is still written, so the
// two states stay distinct in the file.
template <typename T> void putMap(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, toJson(*value));
}

QJsonValue uuidMap(const QMap<QString, QUuid> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), BackupCoding::uuid(it.value()));
    return object;
}

// One bad id fails the whole map; no entry is skipped.
QMap<QString, QUuid> uuidMapFrom(const QJsonValue &json)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected an object"));
    const QJsonObject object = json.toObject();
    QMap<QString, QUuid> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        try {
            map.insert(it.key(), BackupCoding::uuidFrom(it.value()));
        } catch (const JsonDecodeError &error) {
            // Puts the map key in front of the message so the bad entry can be found: an error
            // "bad id" under the key "home" becomes "home: bad id".
            throw JsonDecodeError(it.key() + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    return map;
}

// Strict on purpose of its callers' leniency: they may skip a text they do not know, but an
// element that is no text at all still fails the whole list.
QStringList textsFrom(const QJsonValue &json)
{
    if (!json.isArray())
        throw JsonDecodeError(QStringLiteral("expected an array of texts"));
    QStringList texts;
    for (const QJsonValue &element : json.toArray()) {
        if (!element.isString())
            throw JsonDecodeError(QStringLiteral("expected an array of texts"));
        texts.append(element.toString());
    }
    return texts;
}

// Unknown platform names are skipped; duplicates stay.
QList<TargetPlatform> lossyPlatformsFrom(const QJsonValue &json)
{
    QList<TargetPlatform> platforms;
    for (const QString &text : textsFrom(json)) {
        if (const auto platform = fromRaw<TargetPlatform>(text))
            platforms.append(*platform);
    }
    return platforms;
}

// Pairs of platform and orientation; a pair with an unknown text is skipped, a trailing unpaired
// text ignored, and a later pair for a platform wins.
QMap<TargetPlatform, Orientation> lossyOrientationsFrom(const QJsonValue &json)
{
    const QStringList texts = textsFrom(json);
    QMap<TargetPlatform, Orientation> map;
    // Steps by two even when a pair is skipped, so later pairs stay aligned. With five texts the
    // loop reads 0 and 1, then 2 and 3, and stops at i = 4 because 4 + 1 is not below 5.
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2) {
        const auto platform = fromRaw<TargetPlatform>(texts.at(i));
        const auto orientation = fromRaw<Orientation>(texts.at(i + 1));
        if (platform && orientation)
            map.insert(*platform, *orientation);
    }
    return map;
}

// Writes the map as one flat array, platform then orientation, the layout lossyOrientationsFrom
// reads: two entries give four elements. An unset map becomes null and an empty one an empty
// array. QMap iterates in key order, so equal maps give equal arrays.
QJsonValue orientationsJson(const std::optional<QMap<TargetPlatform, Orientation>> &map)
{
    if (!map)
        return QJsonValue::Null;
    QJsonArray array;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        array.append(rawValue(it.key()));
        array.append(rawValue(it.value()));
    }
    return array;
}

qint64 integerFrom(const QJsonValue &json)
{
    if (!json.isDouble())
        throw JsonDecodeError(QStringLiteral("expected an integer"));
    const double number = json.toDouble();
    // JSON numbers arrive as doubles. 3.0 passes as 3, while 3.5 is refused because its
    // truncation, 3, differs. The bound of 9.0e15 lies just under 2^53 (about 9.007e15), below
    // which a double holds each whole number exactly; it also keeps the cast to qint64 in range.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        throw JsonDecodeError(QStringLiteral("expected an integer"));
    return static_cast<qint64>(number);
}

} // namespace

// Copies the project's values as they are, without checks or clean-up. A new project field needs a
// line here and in makeProject, encode and decode, or it is lost on the way through a backup.
ProjectBackup ProjectBackup::capture(const Project &project)
{
    ProjectBackup backup;
    backup.formatVersion = 1;
    backup.id = project.id();
    backup.name = project.name();
    backup.iconRelativePath = project.iconRelativePath();
    backup.platforms = project.platforms();
    backup.bundleID = project.bundleID();
    backup.packageName = project.packageName();
    backup.ascAppID = project.ascAppID();
    backup.ascCredentialID = project.ascCredentialID();
    backup.playCredentialID = project.playCredentialID();
    backup.locales = project.locales();
    backup.defaultLocale = project.defaultLocale();
    backup.templateID = project.templateID();
    backup.templateIDByScreen = project.templateIDByScreen();
    backup.screenNames = project.screenNames();
    backup.templateOverrides = project.templateOverrides();
    backup.templateOverridesByDeviceScreen = project.templateOverridesByDeviceScreen();
    backup.headlineByScreenLocale = project.headlineByScreenLocale();
    backup.subtitleByScreenLocale = project.subtitleByScreenLocale();
    backup.creativeLineByPlacementLocale = project.creativeLineByPlacementLocale();
    backup.brief = project.brief();
    backup.platformOrientations = project.platformOrientations();
    backup.listing = project.listing();
    backup.createdAt = project.createdAt();
    backup.updatedAt = project.updatedAt();
    // Releases are captured by value in the project's order, and encode and decode keep that
    // order.
    for (const auto &release : project.releases())
        backup.releases.append(ReleaseBackup::capture(*release));
    backup.marketingTextByScreenLocale = project.marketingTextByScreenLocale();
    return backup;
}

// With keepStoredID the project takes the id from the backup; otherwise it gets a fresh one and
// can stand beside the project it was captured from. The credential and template ids are carried
// over unchanged in both cases, so they may name things the receiving profile does not have.
std::shared_ptr<Project> ProjectBackup::makeProject(bool keepStoredID, const QDateTime &now) const
{
    // Decoding keeps repeated platforms, so they are dropped here. The first occurrence sets the
    // position: A, B, A becomes A, B.
    QList<TargetPlatform> uniquePlatforms;
    for (const TargetPlatform platform : platforms) {
        if (!uniquePlatforms.contains(platform))
            uniquePlatforms.append(platform);
    }
    auto project = Project::make(name, uniquePlatforms, locales, defaultLocale, brief, listing,
        keepStoredID ? id : QUuid::createUuid(), createdAt);
    project->setIconRelativePath(iconRelativePath);
    project->setBundleID(bundleID);
    project->setPackageName(packageName);
    project->setAscAppID(ascAppID);
    project->setAscCredentialID(ascCredentialID);
    project->setPlayCredentialID(playCredentialID);
    project->setTemplateID(templateID);
    project->setTemplateIDByScreen(templateIDByScreen);
    project->setScreenNames(screenNames);
    project->setTemplateOverrides(templateOverrides);
    project->setTemplateOverridesByDeviceScreen(templateOverridesByDeviceScreen);
    project->setHeadlineByScreenLocale(headlineByScreenLocale);
    project->setSubtitleByScreenLocale(subtitleByScreenLocale);
    project->setMarketingTextByScreenLocale(marketingTextByScreenLocale);
    project->setCreativeLineByPlacementLocale(creativeLineByPlacementLocale);
    project->setPlatformOrientations(platformOrientations);
    // The restored project counts as changed at the moment of the import, so the stored updatedAt
    // is not used, whereas createdAt above is kept. Set last, so this date stands whatever the
    // earlier setters do to it.
    project->setUpdatedAt(now);
    return project;
}

// Keys set without a condition here are the ones decode asks for with `required`, apart from
// platformOrientations. The order of the inserts carries no meaning, since a QJsonObject does not
// keep it.
QJsonObject ProjectBackup::encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("formatVersion"), formatVersion);
    object.insert(QStringLiteral("id"), BackupCoding::uuid(id));
    object.insert(QStringLiteral("name"), name);
    putText(object, QStringLiteral("iconRelativePath"), iconRelativePath);
    QJsonArray platformArray;
    for (const TargetPlatform platform : platforms)
        platformArray.append(rawValue(platform));
    object.insert(QStringLiteral("platforms"), platformArray);
    putText(object, QStringLiteral("bundleID"), bundleID);
    putText(object, QStringLiteral("packageName"), packageName);
    putText(object, QStringLiteral("ascAppID"), ascAppID);
    putUuid(object, QStringLiteral("ascCredentialID"), ascCredentialID);
    putUuid(object, QStringLiteral("playCredentialID"), playCredentialID);
    object.insert(QStringLiteral("locales"), toJson(locales));
    object.insert(QStringLiteral("defaultLocale"), toJson(defaultLocale));
    putUuid(object, QStringLiteral("templateID"), templateID);
    // Does not go through putMap because the ids must take the same BackupCoding form as the
    // single ids, which uuidMap sees to.
    if (templateIDByScreen)
        object.insert(QStringLiteral("templateIDByScreen"), uuidMap(*templateIDByScreen));
    putMap(object, QStringLiteral("screenNames"), screenNames);
    putMap(object, QStringLiteral("templateOverrides"), templateOverrides);
    putMap(object, QStringLiteral("templateOverridesByDeviceScreen"), templateOverridesByDeviceScreen);
    putMap(object, QStringLiteral("headlineByScreenLocale"), headlineByScreenLocale);
    putMap(object, QStringLiteral("subtitleByScreenLocale"), subtitleByScreenLocale);
    putMap(object, QStringLiteral("creativeLineByPlacementLocale"), creativeLineByPlacementLocale);
    object.insert(QStringLiteral("brief"), brief);
    // Unlike the other optional maps, this key is present even when the value is unset, and then
    // holds null.
    object.insert(QStringLiteral("platformOrientations"), orientationsJson(platformOrientations));
    object.insert(QStringLiteral("listing"), toJson(listing));
    object.insert(QStringLiteral("createdAt"), BackupCoding::date(createdAt));
    object.insert(QStringLiteral("updatedAt"), BackupCoding::date(updatedAt));
    QJsonArray releaseArray;
    for (const ReleaseBackup &release : releases)
        releaseArray.append(release.encode());
    object.insert(QStringLiteral("releases"), releaseArray);
    putMap(object, QStringLiteral("marketingTextByScreenLocale"), marketingTextByScreenLocale);
    return object;
}

// The first field that fails throws, and the half-filled backup is discarded with it, so callers
// get a whole value or none.
ProjectBackup ProjectBackup::decode(const QJsonObject &object)
{
    ProjectBackup backup;
    // The number is kept as read and not compared with the 1 that capture writes; a caller that
    // depends on the version has to look at it.
    required(object, QStringLiteral("formatVersion"),
        [&](const QJsonValue &json) { backup.formatVersion = integerFrom(json); });
    required(object, QStringLiteral("id"), [&](const QJsonValue &json) { backup.id = BackupCoding::uuidFrom(json); });
    required(object, QStringLiteral("name"), [&](const QJsonValue &json) { fromJson(json, backup.name); });
    optional(object, QStringLiteral("iconRelativePath"),
        [&](const QJsonValue &json) { backup.iconRelativePath = fromJson<QString>(json); });
    // A platform name this build does not know does not fail the import. If none of the names is
    // known, the list is simply empty.
    required(object, QStringLiteral("platforms"),
        [&](const QJsonValue &json) { backup.platforms = lossyPlatformsFrom(json); });
    optional(
        object, QStringLiteral("bundleID"), [&](const QJsonValue &json) { backup.bundleID = fromJson<QString>(json); });
    optional(object, QStringLiteral("packageName"),
        [&](const QJsonValue &json) { backup.packageName = fromJson<QString>(json); });
    optional(
        object, QStringLiteral("ascAppID"), [&](const QJsonValue &json) { backup.ascAppID = fromJson<QString>(json); });
    optional(object, QStringLiteral("ascCredentialID"),
        [&](const QJsonValue &json) { backup.ascCredentialID = BackupCoding::uuidFrom(json); });
    optional(object, QStringLiteral("playCredentialID"),
        [&](const QJsonValue &json) { backup.playCredentialID = BackupCoding::uuidFrom(json); });
    required(object, QStringLiteral("locales"), [&](const QJsonValue &json) { fromJson(json, backup.locales); });
    required(
        object, QStringLiteral("defaultLocale"), [&](const QJsonValue &json) { fromJson(json, backup.defaultLocale); });
    optional(object, QStringLiteral("templateID"),
        [&](const QJsonValue &json) { backup.templateID = BackupCoding::uuidFrom(json); });
    optional(object, QStringLiteral("templateIDByScreen"),
        [&](const QJsonValue &json) { backup.templateIDByScreen = uuidMapFrom(json); });
    optional(object, QStringLiteral("screenNames"),
        [&](const QJsonValue &json) { backup.screenNames = fromJson<QMap<QString, QString>>(json); });
    optional(object, QStringLiteral("templateOverrides"),
        [&](const QJsonValue &json) { backup.templateOverrides = fromJson<TemplateOverrides>(json); });
    optional(object, QStringLiteral("templateOverridesByDeviceScreen"), [&](const QJsonValue &json) {
        backup.templateOverridesByDeviceScreen = fromJson<QMap<QString, TemplateOverrides>>(json);
    });
    optional(object, QStringLiteral("headlineByScreenLocale"),
        [&](const QJsonValue &json) { backup.headlineByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    optional(object, QStringLiteral("subtitleByScreenLocale"),
        [&](const QJsonValue &json) { backup.subtitleByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    optional(object, QStringLiteral("creativeLineByPlacementLocale"),
        [&](const QJsonValue &json) { backup.creativeLineByPlacementLocale = fromJson<QMap<QString, QString>>(json); });
    required(object, QStringLiteral("brief"), [&](const QJsonValue &json) { fromJson(json, backup.brief); });
    // encode writes null for an unset map, and lossyOrientationsFrom throws on anything but an
    // array. Reading back such a file therefore relies on `optional` not passing null to this
    // reader.
    optional(object, QStringLiteral("platformOrientations"),
        [&](const QJsonValue &json) { backup.platformOrientations = lossyOrientationsFrom(json); });
    required(object, QStringLiteral("listing"), [&](const QJsonValue &json) { fromJson(json, backup.listing); });
    required(object, QStringLiteral("createdAt"),
        [&](const QJsonValue &json) { backup.createdAt = BackupCoding::dateFrom(json); });
    required(object, QStringLiteral("updatedAt"),
        [&](const QJsonValue &json) { backup.updatedAt = BackupCoding::dateFrom(json); });
    // One release that cannot be decoded fails the whole project, so a backup is never restored
    // with a release silently left out.
    required(object, QStringLiteral("releases"), [&](const QJsonValue &json) {
        if (!json.isArray())
            throw JsonDecodeError(QStringLiteral("expected an array of releases"));
        const QJsonArray array = json.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                backup.releases.append(ReleaseBackup::decode(array.at(i)));
            } catch (const JsonDecodeError &error) {
                // Adds the zero-based position, so a failure in the third release starts with
                // "[2]: ". The message goes in with the last arg call, so a percent marker inside
                // it is not taken for a placeholder.
                throw JsonDecodeError(QStringLiteral("[%1]: %2").arg(i).arg(QString::fromUtf8(error.what())));
            }
        }
    });
    optional(object, QStringLiteral("marketingTextByScreenLocale"),
        [&](const QJsonValue &json) { backup.marketingTextByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    return backup;
}
