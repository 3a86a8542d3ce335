#pragma once

#include "app/model/Listing.h"
#include "app/model/LocaleCode.h"
#include "app/model/Orientation.h"
#include "app/model/PersistentCoding.h"
#include "app/model/PersistentObject.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

class Release;

// One app whose store presence the user prepares: identity on both stores, platforms and
// languages, the listing, the design choices and texts of its screenshots, the AI brief and its
// releases (deleted with it). Credential sets are linked by id.
//
// Optional maps stay absent rather than empty: an operation that empties one stores it absent.
class Project final : public PersistentObject
{
public:
    static constexpr EntityKind kind = EntityKind::project;
    EntityKind entityKind() const override { return kind; }

    // A new, free-standing project: fresh id, `createdAt` = `updatedAt` = now, every optional
    // property absent and no releases.
    static std::shared_ptr<Project> make(QString name, QList<TargetPlatform> platforms, QList<LocaleCode> locales,
        LocaleCode defaultLocale, QString brief, Listing listing = Listing::empty(), QUuid id = QUuid::createUuid(),
        QDateTime createdAt = QDateTime::currentDateTimeUtc());

    // The app's name as the user knows it.
    BREVANO_PERSISTED(name, setName, QString)
    // Icon image path relative to the project folder; resolve it with iconFilePath.
    BREVANO_PERSISTED(iconRelativePath, setIconRelativePath, std::optional<QString>)
    // The platforms the app ships on, in the order they were added.
    BREVANO_PERSISTED(platforms, setPlatforms, QList<TargetPlatform>)
    BREVANO_PERSISTED(bundleID, setBundleID, std::optional<QString>)
    BREVANO_PERSISTED(packageName, setPackageName, std::optional<QString>)
    BREVANO_PERSISTED(ascAppID, setAscAppID, std::optional<QString>)
    // The App Store Connect credential set, linked by id.
    BREVANO_PERSISTED(ascCredentialID, setAscCredentialID, std::optional<QUuid>)
    // The Google Play credential set, linked by id.
    BREVANO_PERSISTED(playCredentialID, setPlayCredentialID, std::optional<QUuid>)
    BREVANO_PERSISTED(locales, setLocales, QList<LocaleCode>)
    // Per-locale texts fall back to it.
    BREVANO_PERSISTED(defaultLocale, setDefaultLocale, LocaleCode)
    // Project-wide template id; kept for backups, no screen reads it.
    BREVANO_PERSISTED(templateID, setTemplateID, std::optional<QUuid>)
    // Per-screen template, keyed by screen number.
    BREVANO_PERSISTED(templateIDByScreen, setTemplateIDByScreen, std::optional<QMap<QString, QUuid>>)
    BREVANO_PERSISTED(screenNames, setScreenNames, std::optional<QMap<QString, QString>>)
    // Project-wide style overrides.
    BREVANO_PERSISTED(templateOverrides, setTemplateOverrides, std::optional<TemplateOverrides>)
    // Keyed by platform raw value and screen number joined by "|".
    BREVANO_PERSISTED(templateOverridesByDeviceScreen, setTemplateOverridesByDeviceScreen,
        std::optional<QMap<QString, TemplateOverrides>>)
    // Keyed by screen number and locale code joined by "|".
    BREVANO_PERSISTED(headlineByScreenLocale, setHeadlineByScreenLocale, std::optional<QMap<QString, QString>>)
    BREVANO_PERSISTED(subtitleByScreenLocale, setSubtitleByScreenLocale, std::optional<QMap<QString, QString>>)
    // Keyed by screen, locale and marketing field joined by "|".
    BREVANO_PERSISTED(
        marketingTextByScreenLocale, setMarketingTextByScreenLocale, std::optional<QMap<QString, QString>>)
    // Keyed by creative placement and locale joined by "|".
    BREVANO_PERSISTED(
        creativeLineByPlacementLocale, setCreativeLineByPlacementLocale, std::optional<QMap<QString, QString>>)
    // What the AI helpers write from.
    BREVANO_PERSISTED(brief, setBrief, QString)
    // Platforms without an entry use their default orientation.
    BREVANO_PERSISTED(platformOrientations, setPlatformOrientations, std::optional<QMap<TargetPlatform, Orientation>>)
    BREVANO_PERSISTED(listing, setListing, Listing)
    BREVANO_PERSISTED(createdAt, setCreatedAt, QDateTime)
    // Set to now by operations that change the project; the browser sorts by it.
    BREVANO_PERSISTED(updatedAt, setUpdatedAt, QDateTime)

    // The project's releases (inside a store: those live in it), in store order.
    QList<std::shared_ptr<Release>> releases() const;
    // Attaches a release to this project (Release::setProject).
    void appendRelease(const std::shared_ptr<Release> &release);

    // At least one platform of the Apple, or of the Google, family.
    bool hasApplePlatforms() const;
    bool hasGooglePlatforms() const;
    // `platforms`, without the Google family while the remote switch "enable_google" is off.
    QList<TargetPlatform> availablePlatforms() const;

    // The icon file inside `projectFolder`, or nothing when there is no icon path or the stored
    // path would lead outside the folder (absolute, "..", or a symbolic link pointing out).
    std::optional<QString> iconFilePath(const QString &projectFolder) const;

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
    friend class PersistentObject;
    // Calls `visit(key, member)` for every persisted property (row coding).
    template <typename Self, typename Visit> static void eachColumn(Self &self, Visit visit);
    friend class Release;
    explicit Project(QUuid id);
    static std::shared_ptr<Project> makeForLoading(const QUuid &id);

    QString m_name;
    std::optional<QString> m_iconRelativePath;
    QList<TargetPlatform> m_platforms;
    std::optional<QString> m_bundleID;
    std::optional<QString> m_packageName;
    std::optional<QString> m_ascAppID;
    std::optional<QUuid> m_ascCredentialID;
    std::optional<QUuid> m_playCredentialID;
    QList<LocaleCode> m_locales;
    LocaleCode m_defaultLocale;
    std::optional<QUuid> m_templateID;
    std::optional<QMap<QString, QUuid>> m_templateIDByScreen;
    std::optional<QMap<QString, QString>> m_screenNames;
    std::optional<TemplateOverrides> m_templateOverrides;
    std::optional<QMap<QString, TemplateOverrides>> m_templateOverridesByDeviceScreen;
    std::optional<QMap<QString, QString>> m_headlineByScreenLocale;
    std::optional<QMap<QString, QString>> m_subtitleByScreenLocale;
    std::optional<QMap<QString, QString>> m_marketingTextByScreenLocale;
    std::optional<QMap<QString, QString>> m_creativeLineByPlacementLocale;
    QString m_brief;
    std::optional<QMap<TargetPlatform, Orientation>> m_platformOrientations;
    Listing m_listing;
    QDateTime m_createdAt;
    QDateTime m_updatedAt;
    QList<std::shared_ptr<Release>> m_releases;
};
