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
    const QString &name() const { return m_name; }
    void setName(QString value) { assign(m_name, std::move(value), QStringLiteral("name")); }
    // Icon image path relative to the project folder; resolve it with iconFilePath.
    const std::optional<QString> &iconRelativePath() const { return m_iconRelativePath; }
    void setIconRelativePath(std::optional<QString> value)
    {
        assign(m_iconRelativePath, std::move(value), QStringLiteral("iconRelativePath"));
    }
    // The platforms the app ships on, in the order they were added.
    const QList<TargetPlatform> &platforms() const { return m_platforms; }
    void setPlatforms(QList<TargetPlatform> value)
    {
        assign(m_platforms, std::move(value), QStringLiteral("platforms"));
    }
    const std::optional<QString> &bundleID() const { return m_bundleID; }
    void setBundleID(std::optional<QString> value) { assign(m_bundleID, std::move(value), QStringLiteral("bundleID")); }
    const std::optional<QString> &packageName() const { return m_packageName; }
    void setPackageName(std::optional<QString> value)
    {
        assign(m_packageName, std::move(value), QStringLiteral("packageName"));
    }
    const std::optional<QString> &ascAppID() const { return m_ascAppID; }
    void setAscAppID(std::optional<QString> value) { assign(m_ascAppID, std::move(value), QStringLiteral("ascAppID")); }
    // The App Store Connect credential set, linked by id.
    const std::optional<QUuid> &ascCredentialID() const { return m_ascCredentialID; }
    void setAscCredentialID(std::optional<QUuid> value)
    {
        assign(m_ascCredentialID, std::move(value), QStringLiteral("ascCredentialID"));
    }
    // The Google Play credential set, linked by id.
    const std::optional<QUuid> &playCredentialID() const { return m_playCredentialID; }
    void setPlayCredentialID(std::optional<QUuid> value)
    {
        assign(m_playCredentialID, std::move(value), QStringLiteral("playCredentialID"));
    }
    const QList<LocaleCode> &locales() const { return m_locales; }
    void setLocales(QList<LocaleCode> value) { assign(m_locales, std::move(value), QStringLiteral("locales")); }
    // Per-locale texts fall back to it.
    const LocaleCode &defaultLocale() const { return m_defaultLocale; }
    void setDefaultLocale(LocaleCode value)
    {
        assign(m_defaultLocale, std::move(value), QStringLiteral("defaultLocale"));
    }
    // Project-wide template id; kept for backups, no screen reads it.
    const std::optional<QUuid> &templateID() const { return m_templateID; }
    void setTemplateID(std::optional<QUuid> value)
    {
        assign(m_templateID, std::move(value), QStringLiteral("templateID"));
    }
    // Per-screen template, keyed by screen number.
    const std::optional<QMap<QString, QUuid>> &templateIDByScreen() const { return m_templateIDByScreen; }
    void setTemplateIDByScreen(std::optional<QMap<QString, QUuid>> value)
    {
        assign(m_templateIDByScreen, std::move(value), QStringLiteral("templateIDByScreen"));
    }
    const std::optional<QMap<QString, QString>> &screenNames() const { return m_screenNames; }
    void setScreenNames(std::optional<QMap<QString, QString>> value)
    {
        assign(m_screenNames, std::move(value), QStringLiteral("screenNames"));
    }
    // Project-wide style overrides.
    const std::optional<TemplateOverrides> &templateOverrides() const { return m_templateOverrides; }
    void setTemplateOverrides(std::optional<TemplateOverrides> value)
    {
        assign(m_templateOverrides, std::move(value), QStringLiteral("templateOverrides"));
    }
    // Keyed by platform raw value and screen number joined by "|".
    const std::optional<QMap<QString, TemplateOverrides>> &templateOverridesByDeviceScreen() const
    {
        return m_templateOverridesByDeviceScreen;
    }
    void setTemplateOverridesByDeviceScreen(std::optional<QMap<QString, TemplateOverrides>> value)
    {
        assign(m_templateOverridesByDeviceScreen, std::move(value), QStringLiteral("templateOverridesByDeviceScreen"));
    }
    // Keyed by screen number and locale code joined by "|".
    const std::optional<QMap<QString, QString>> &headlineByScreenLocale() const { return m_headlineByScreenLocale; }
    void setHeadlineByScreenLocale(std::optional<QMap<QString, QString>> value)
    {
        assign(m_headlineByScreenLocale, std::move(value), QStringLiteral("headlineByScreenLocale"));
    }
    const std::optional<QMap<QString, QString>> &subtitleByScreenLocale() const { return m_subtitleByScreenLocale; }
    void setSubtitleByScreenLocale(std::optional<QMap<QString, QString>> value)
    {
        assign(m_subtitleByScreenLocale, std::move(value), QStringLiteral("subtitleByScreenLocale"));
    }
    // Keyed by screen, locale and marketing field joined by "|".
    const std::optional<QMap<QString, QString>> &marketingTextByScreenLocale() const
    {
        return m_marketingTextByScreenLocale;
    }
    void setMarketingTextByScreenLocale(std::optional<QMap<QString, QString>> value)
    {
        assign(m_marketingTextByScreenLocale, std::move(value), QStringLiteral("marketingTextByScreenLocale"));
    }
    // Keyed by creative placement and locale joined by "|".
    const std::optional<QMap<QString, QString>> &creativeLineByPlacementLocale() const
    {
        return m_creativeLineByPlacementLocale;
    }
    void setCreativeLineByPlacementLocale(std::optional<QMap<QString, QString>> value)
    {
        assign(m_creativeLineByPlacementLocale, std::move(value), QStringLiteral("creativeLineByPlacementLocale"));
    }
    // What the AI helpers write from.
    const QString &brief() const { return m_brief; }
    void setBrief(QString value) { assign(m_brief, std::move(value), QStringLiteral("brief")); }
    // Platforms without an entry use their default orientation.
    const std::optional<QMap<TargetPlatform, Orientation>> &platformOrientations() const
    {
        return m_platformOrientations;
    }
    void setPlatformOrientations(std::optional<QMap<TargetPlatform, Orientation>> value)
    {
        assign(m_platformOrientations, std::move(value), QStringLiteral("platformOrientations"));
    }
    const Listing &listing() const { return m_listing; }
    void setListing(Listing value) { assign(m_listing, std::move(value), QStringLiteral("listing")); }
    const QDateTime &createdAt() const { return m_createdAt; }
    void setCreatedAt(QDateTime value) { assign(m_createdAt, std::move(value), QStringLiteral("createdAt")); }
    // Set to now by operations that change the project; the browser sorts by it.
    const QDateTime &updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(QDateTime value) { assign(m_updatedAt, std::move(value), QStringLiteral("updatedAt")); }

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
