#include "app/model/Project.h"

#include "app/model/ModelContext.h"
#include "app/model/PathSafety.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"

#include <QDir>
#include <QFileInfo>

namespace {

QJsonValue orientationsToJson(const QMap<TargetPlatform, Orientation> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(rawValue(it.key()), toJson(it.value()));
    return object;
}

QMap<TargetPlatform, Orientation> orientationsFromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected an object"));
    QMap<TargetPlatform, Orientation> map;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto platform = fromRaw<TargetPlatform>(it.key());
        if (!platform)
            throw JsonDecodeError(QStringLiteral("unknown platform \"%1\"").arg(it.key()));
        map.insert(*platform, fromJson<Orientation>(it.value()));
    }
    return map;
}

} // namespace

Project::Project(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<Project> Project::make(QString name, QList<TargetPlatform> platforms, QList<LocaleCode> locales,
    LocaleCode defaultLocale, QString brief, Listing listing, QUuid id, QDateTime createdAt)
{
    std::shared_ptr<Project> project(new Project(id));
    project->m_name = std::move(name);
    project->m_platforms = std::move(platforms);
    project->m_locales = std::move(locales);
    project->m_defaultLocale = std::move(defaultLocale);
    project->m_brief = std::move(brief);
    project->m_listing = std::move(listing);
    project->m_createdAt = createdAt;
    project->m_updatedAt = createdAt;
    return project;
}

std::shared_ptr<Project> Project::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<Project>(new Project(id));
}

QList<std::shared_ptr<Release>> Project::releases() const
{
    ModelContext *context = modelContext();
    if (!context)
        return m_releases;
    context->ensureLoaded(EntityKind::release);
    QList<std::shared_ptr<Release>> live;
    for (const auto &release : m_releases) {
        if (release->modelContext() == context)
            live.append(release);
    }
    return live;
}

void Project::appendRelease(const std::shared_ptr<Release> &release)
{
    if (release)
        release->setProject(std::static_pointer_cast<Project>(shared_from_this()));
}

bool Project::hasApplePlatforms() const
{
    return std::any_of(
        m_platforms.begin(), m_platforms.end(), [](TargetPlatform p) { return family(p) == PlatformFamily::apple; });
}

bool Project::hasGooglePlatforms() const
{
    return std::any_of(
        m_platforms.begin(), m_platforms.end(), [](TargetPlatform p) { return family(p) == PlatformFamily::google; });
}

QList<TargetPlatform> Project::availablePlatforms() const
{
    if (RemoteFlags::enableGoogle())
        return m_platforms;
    QList<TargetPlatform> result;
    for (TargetPlatform p : m_platforms) {
        if (family(p) != PlatformFamily::google)
            result.append(p);
    }
    return result;
}

std::optional<QString> Project::iconFilePath(const QString &projectFolder) const
{
    if (!m_iconRelativePath)
        return std::nullopt;
    const QDir folder(projectFolder);
    const auto path = PathSafety::join(folder, *m_iconRelativePath);
    if (!path)
        return std::nullopt;
    // Neither the file nor a folder on the way may be a link that leads out of the project folder:
    // check the deepest part of the path that exists.
    const QString root = QFileInfo(projectFolder).canonicalFilePath();
    QFileInfo existing(*path);
    while (!existing.exists() && !existing.isSymLink() && existing.absoluteFilePath() != folder.absolutePath())
        existing = QFileInfo(existing.absolutePath());
    if (existing.exists() || existing.isSymLink()) {
        const QString real = existing.canonicalFilePath();
        if (real.isEmpty() || root.isEmpty() || (real != root && !real.startsWith(root + QLatin1Char('/'))))
            return std::nullopt;
    }
    return path;
}

void Project::encodeProperties(QJsonObject &row) const
{
    row.insert(QStringLiteral("name"), QJsonValue(m_name));
    PersistentCoding::put(
        row, QStringLiteral("iconRelativePath"), m_iconRelativePath, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("platforms"), toJson(m_platforms));
    PersistentCoding::put(row, QStringLiteral("bundleID"), m_bundleID, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("packageName"), m_packageName, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("ascAppID"), m_ascAppID, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("ascCredentialID"), m_ascCredentialID,
        [](const auto &v) { return PersistentCoding::uuid(v); });
    PersistentCoding::put(row, QStringLiteral("playCredentialID"), m_playCredentialID,
        [](const auto &v) { return PersistentCoding::uuid(v); });
    row.insert(QStringLiteral("locales"), toJson(m_locales));
    row.insert(QStringLiteral("defaultLocale"), toJson(m_defaultLocale));
    PersistentCoding::put(
        row, QStringLiteral("templateID"), m_templateID, [](const auto &v) { return PersistentCoding::uuid(v); });
    PersistentCoding::put(row, QStringLiteral("templateIDByScreen"), m_templateIDByScreen,
        [](const auto &v) { return PersistentCoding::uuidMap(v); });
    PersistentCoding::put(row, QStringLiteral("screenNames"), m_screenNames, [](const auto &v) { return toJson(v); });
    PersistentCoding::put(
        row, QStringLiteral("templateOverrides"), m_templateOverrides, [](const auto &v) { return toJson(v); });
    PersistentCoding::put(row, QStringLiteral("templateOverridesByDeviceScreen"), m_templateOverridesByDeviceScreen,
        [](const auto &v) { return toJson(v); });
    PersistentCoding::put(row, QStringLiteral("headlineByScreenLocale"), m_headlineByScreenLocale,
        [](const auto &v) { return toJson(v); });
    PersistentCoding::put(row, QStringLiteral("subtitleByScreenLocale"), m_subtitleByScreenLocale,
        [](const auto &v) { return toJson(v); });
    PersistentCoding::put(row, QStringLiteral("marketingTextByScreenLocale"), m_marketingTextByScreenLocale,
        [](const auto &v) { return toJson(v); });
    PersistentCoding::put(row, QStringLiteral("creativeLineByPlacementLocale"), m_creativeLineByPlacementLocale,
        [](const auto &v) { return toJson(v); });
    row.insert(QStringLiteral("brief"), QJsonValue(m_brief));
    PersistentCoding::put(row, QStringLiteral("platformOrientations"), m_platformOrientations,
        [](const auto &v) { return orientationsToJson(v); });
    row.insert(QStringLiteral("listing"), toJson(m_listing));
    row.insert(QStringLiteral("createdAt"), PersistentCoding::date(m_createdAt));
    row.insert(QStringLiteral("updatedAt"), PersistentCoding::date(m_updatedAt));
}

void Project::decodeProperties(const QJsonObject &row)
{
    decodeProperty(row, QStringLiteral("name"), [this](const QJsonValue &json) { m_name = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("iconRelativePath"),
        [this](const QJsonValue &json) { m_iconRelativePath = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("platforms"),
        [this](const QJsonValue &json) { m_platforms = fromJson<QList<TargetPlatform>>(json); });
    decodeProperty(
        row, QStringLiteral("bundleID"), [this](const QJsonValue &json) { m_bundleID = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("packageName"),
        [this](const QJsonValue &json) { m_packageName = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("ascAppID"), [this](const QJsonValue &json) { m_ascAppID = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("ascCredentialID"),
        [this](const QJsonValue &json) { m_ascCredentialID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("playCredentialID"),
        [this](const QJsonValue &json) { m_playCredentialID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("locales"),
        [this](const QJsonValue &json) { m_locales = fromJson<QList<LocaleCode>>(json); });
    decodeProperty(row, QStringLiteral("defaultLocale"),
        [this](const QJsonValue &json) { m_defaultLocale = fromJson<LocaleCode>(json); });
    decodeProperty(row, QStringLiteral("templateID"),
        [this](const QJsonValue &json) { m_templateID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("templateIDByScreen"),
        [this](const QJsonValue &json) { m_templateIDByScreen = PersistentCoding::uuidMapFrom(json); });
    decodeProperty(row, QStringLiteral("screenNames"),
        [this](const QJsonValue &json) { m_screenNames = fromJson<QMap<QString, QString>>(json); });
    decodeProperty(row, QStringLiteral("templateOverrides"),
        [this](const QJsonValue &json) { m_templateOverrides = fromJson<TemplateOverrides>(json); });
    decodeProperty(row, QStringLiteral("templateOverridesByDeviceScreen"), [this](const QJsonValue &json) {
        m_templateOverridesByDeviceScreen = fromJson<QMap<QString, TemplateOverrides>>(json);
    });
    decodeProperty(row, QStringLiteral("headlineByScreenLocale"),
        [this](const QJsonValue &json) { m_headlineByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    decodeProperty(row, QStringLiteral("subtitleByScreenLocale"),
        [this](const QJsonValue &json) { m_subtitleByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    decodeProperty(row, QStringLiteral("marketingTextByScreenLocale"),
        [this](const QJsonValue &json) { m_marketingTextByScreenLocale = fromJson<QMap<QString, QString>>(json); });
    decodeProperty(row, QStringLiteral("creativeLineByPlacementLocale"),
        [this](const QJsonValue &json) { m_creativeLineByPlacementLocale = fromJson<QMap<QString, QString>>(json); });
    decodeProperty(row, QStringLiteral("brief"), [this](const QJsonValue &json) { m_brief = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("platformOrientations"),
        [this](const QJsonValue &json) { m_platformOrientations = orientationsFromJson(json); });
    decodeProperty(
        row, QStringLiteral("listing"), [this](const QJsonValue &json) { m_listing = fromJson<Listing>(json); });
    decodeProperty(row, QStringLiteral("createdAt"),
        [this](const QJsonValue &json) { m_createdAt = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("updatedAt"),
        [this](const QJsonValue &json) { m_updatedAt = PersistentCoding::dateFrom(json); });
}

PersistentObject::RowKeys Project::rowKeys() const
{
    return {std::nullopt, m_createdAt.toMSecsSinceEpoch(), m_updatedAt.toMSecsSinceEpoch()};
}
