/*
 * Implements the project object: creation, its releases, platform queries, the icon path and row
 * coding. The column list in eachColumn drives both saving and loading through the base class,
 * with a special column type for the orientation map. Releases are held here but filtered by
 * context on reading, and are attached through the release's own setter. The icon path is resolved
 * against a folder given by the caller and refused if it leads outside.
 */
#include "app/model/Project.h"

#include "app/model/ModelContext.h"
#include "app/model/PathSafety.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"

#include <QDir>
#include <QFileInfo>

// Orientations per platform are an object keyed by the platform's raw value.
template <> struct PersistentColumn<QMap<TargetPlatform, Orientation>>
{
    // Specialised here because the map's keys are enum values, while JSON object keys must be
    // text.
    static QJsonValue encode(const QMap<TargetPlatform, Orientation> &map)
    {
        QJsonObject object;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(rawValue(it.key()), toJson(it.value()));
        return object;
    }

    static QMap<TargetPlatform, Orientation> decode(const QJsonValue &json)
    {
        if (!json.isObject())
            throw JsonDecodeError(QStringLiteral("expected an object"));
        QMap<TargetPlatform, Orientation> map;
        const QJsonObject object = json.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const auto platform = fromRaw<TargetPlatform>(it.key());
            // One unknown platform rejects the whole map. decodeProperty then marks the property
            // unreadable, and its stored JSON is written back on save instead of losing that
            // entry.
            if (!platform)
                throw JsonDecodeError(QStringLiteral("unknown platform \"%1\"").arg(it.key()));
            map.insert(*platform, fromJson<Orientation>(it.value()));
        }
        return map;
    }
};

Project::Project(QUuid id)
    : PersistentObject(id)
{ }

// Fills the members directly instead of through the setters, so a new project emits no change
// signals, is not marked dirty and records no undo steps. Both dates start equal.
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

// Leaves the properties at their initial values. A key missing from the row that is loaded next
// keeps that value, since decodeProperty skips it.
std::shared_ptr<Project> Project::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<Project>(new Project(id));
}

QList<std::shared_ptr<Release>> Project::releases() const
{
    ModelContext *context = modelContext();
    // Without a live context there is nothing to load or to filter by, so the list is returned as
    // held.
    if (!context)
        return m_releases;
    // Must come before m_releases is read, so that releases still in the store are loaded first.
    context->ensureLoaded(EntityKind::release);
    QList<std::shared_ptr<Release>> live;
    for (const auto &release : m_releases) {
        // A deleted release reports no context and is left out, although it can stay in m_releases
        // for an undo to bring back.
        if (release->modelContext() == context)
            live.append(release);
    }
    return live;
}

// Goes through setProject so that the release, which owns the relationship, makes the change. Null
// is ignored. The project must already be held by a shared_ptr, or shared_from_this throws.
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

// Filters on reading and leaves m_platforms untouched, so the hidden platforms return in their old
// order once the flag is on.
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

// Returns nothing when no icon is set, the stored path is refused, or it resolves outside the
// project folder. A returned path need not exist, so callers must still handle a missing file.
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
    // Climbs towards the project folder until something exists. A dangling link counts as not
    // existing, so isSymLink is asked as well; otherwise the loop would step over the link and
    // check its parent instead.
    while (!existing.exists() && !existing.isSymLink() && existing.absoluteFilePath() != folder.absolutePath())
        existing = QFileInfo(existing.absolutePath());
    if (existing.exists() || existing.isSymLink()) {
        const QString real = existing.canonicalFilePath();
        // The canonical path is empty for a dangling link, which is refused. The added slash keeps
        // siblings out: with root "/work/app", "/work/app/icons" passes but "/work/app2/icons"
        // does not, though it begins with the same text.
        if (real.isEmpty() || root.isEmpty() || (real != root && !real.startsWith(root + QLatin1Char('/'))))
            return std::nullopt;
    }
    return path;
}

// Self is const when writing and mutable when reading, so one list serves both directions and they
// cannot drift apart. The texts are the keys in stored rows: after renaming one, existing rows
// would no longer fill that property. A new persisted member must be added here to be saved.
template <typename Self, typename Visit> void Project::eachColumn(Self &self, Visit visit)
{
    visit(QStringLiteral("name"), self.m_name);
    visit(QStringLiteral("iconRelativePath"), self.m_iconRelativePath);
    visit(QStringLiteral("platforms"), self.m_platforms);
    visit(QStringLiteral("bundleID"), self.m_bundleID);
    visit(QStringLiteral("packageName"), self.m_packageName);
    visit(QStringLiteral("ascAppID"), self.m_ascAppID);
    visit(QStringLiteral("ascCredentialID"), self.m_ascCredentialID);
    visit(QStringLiteral("playCredentialID"), self.m_playCredentialID);
    visit(QStringLiteral("locales"), self.m_locales);
    visit(QStringLiteral("defaultLocale"), self.m_defaultLocale);
    visit(QStringLiteral("templateID"), self.m_templateID);
    visit(QStringLiteral("templateIDByScreen"), self.m_templateIDByScreen);
    visit(QStringLiteral("screenNames"), self.m_screenNames);
    visit(QStringLiteral("templateOverrides"), self.m_templateOverrides);
    visit(QStringLiteral("templateOverridesByDeviceScreen"), self.m_templateOverridesByDeviceScreen);
    visit(QStringLiteral("headlineByScreenLocale"), self.m_headlineByScreenLocale);
    visit(QStringLiteral("subtitleByScreenLocale"), self.m_subtitleByScreenLocale);
    visit(QStringLiteral("marketingTextByScreenLocale"), self.m_marketingTextByScreenLocale);
    visit(QStringLiteral("creativeLineByPlacementLocale"), self.m_creativeLineByPlacementLocale);
    visit(QStringLiteral("brief"), self.m_brief);
    visit(QStringLiteral("platformOrientations"), self.m_platformOrientations);
    visit(QStringLiteral("listing"), self.m_listing);
    visit(QStringLiteral("createdAt"), self.m_createdAt);
    visit(QStringLiteral("updatedAt"), self.m_updatedAt);
}

void Project::encodeProperties(QJsonObject &row) const
{
    writeColumns(*this, row);
}

void Project::decodeProperties(const QJsonObject &row)
{
    readColumns(*this, row);
}

PersistentObject::RowKeys Project::rowKeys() const
{
    // A project has no owning project, so that key stays empty. The dates are the same
    // milliseconds that the JSON columns hold.
    return {std::nullopt, m_createdAt.toMSecsSinceEpoch(), m_updatedAt.toMSecsSinceEpoch()};
}
