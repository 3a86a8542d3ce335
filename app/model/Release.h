#pragma once

#include "app/model/AppleDevice.h"
#include "app/model/LocaleCode.h"
#include "app/model/PersistentCoding.h"
#include "app/model/PersistentObject.h"
#include "app/model/ReleaseStatus.h"
#include "app/model/TargetPlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>

class Project;

// One version of a project's app on its way to the stores: version and build numbers (shared, and
// optionally per store), release notes and promotional text per locale, optional plans that give
// the Mac, Apple TV and Vision Pro their own numbers and texts, a status and two timestamps. It
// belongs to one project (Project::releases, deleted with it).
//
// None of the operations below saves the store or reports an error; saving is the caller's.
class Release final : public PersistentObject
{
public:
    static constexpr EntityKind kind = EntityKind::release;
    EntityKind entityKind() const override { return kind; }

    // The parts of a release an Apple device can set apart.
    enum class DevicePart { numbers, whatsNew, promoText };

    // One device's own values; a field with a value means the part is set apart (for `numbers`
    // the version decides and the build follows it).
    struct AppleDevicePlan
    {
        std::optional<QString> version;
        std::optional<QString> build;
        std::optional<LocaleTexts> whatsNew;
        std::optional<LocaleTexts> promoText;

        friend bool operator==(const AppleDevicePlan &, const AppleDevicePlan &) = default;
    };
    // Device key ("mac", "tv", "vision") to plan.
    using DevicePlans = QMap<QString, AppleDevicePlan>;

    struct Values
    {
        QString version;
        QUuid id = QUuid::createUuid();
        std::optional<QString> buildNumber;
        std::optional<QString> appStoreVersion;
        std::optional<QString> appStoreBuildNumber;
        std::optional<QString> playStoreVersion;
        std::optional<QString> playStoreBuildNumber;
        LocaleTexts whatsNew;
        bool whatsNewSeparated = false;
        LocaleTexts whatsNewPlay;
        LocaleTexts promoText;
        std::optional<QUuid> templateID;
        ReleaseStatus status = ReleaseStatus::draft;
        QDateTime createdAt = QDateTime::currentDateTimeUtc();
        std::optional<QDateTime> updatedAt; // the creation time when not given
    };
    // A new, free-standing release with no project, no device plans and no numbering.
    static std::shared_ptr<Release> make(Values values);
    static std::shared_ptr<Release> make(const QString &version);

    // The shared version; the fall-back of each store's version.
    BREVANO_PERSISTED(version, setVersion, QString)
    // The shared build number; the fall-back of each store's build number.
    BREVANO_PERSISTED(buildNumber, setBuildNumber, std::optional<QString>)
    BREVANO_PERSISTED(appStoreVersion, setAppStoreVersion, std::optional<QString>)
    BREVANO_PERSISTED(appStoreBuildNumber, setAppStoreBuildNumber, std::optional<QString>)
    BREVANO_PERSISTED(playStoreVersion, setPlayStoreVersion, std::optional<QString>)
    BREVANO_PERSISTED(playStoreBuildNumber, setPlayStoreBuildNumber, std::optional<QString>)
    // Release notes per locale: the App Store's always, Google Play's unless kept apart.
    BREVANO_PERSISTED(whatsNew, setWhatsNew, LocaleTexts)
    // Google Play keeps its own notes in whatsNewPlay.
    bool whatsNewSeparated() const { return m_whatsNewSeparated; }
    // Google Play's own notes; consulted only while whatsNewSeparated is set.
    BREVANO_PERSISTED(whatsNewPlay, setWhatsNewPlay, LocaleTexts)
    // Promotional text per locale, shared by every Apple device without its own.
    BREVANO_PERSISTED(promoText, setPromoText, LocaleTexts)
    // The encoded device plans; absent while no device has a plan.
    BREVANO_PERSISTED(appleDevicePlansData, setAppleDevicePlansData, std::optional<QByteArray>)
    // Kept for backups; nothing here reads it.
    BREVANO_PERSISTED(templateID, setTemplateID, std::optional<QUuid>)
    // Kept in the schema; nothing sets or reads it.
    BREVANO_PERSISTED(numberingRaw, setNumberingRaw, std::optional<QString>)
    // `setStoredStatus` stores the status without the one-live-release rule; screens use `setStatus`.
    BREVANO_PERSISTED(status, setStoredStatus, ReleaseStatus)
    BREVANO_PERSISTED(createdAt, setCreatedAt, QDateTime)
    BREVANO_PERSISTED(updatedAt, setUpdatedAt, QDateTime)

    // The owning project (inverse of Project::releases); null when there is none.
    std::shared_ptr<Project> project() const { return m_project.lock(); }
    // Moves the release to another project (or none). Inside a store, the other side joins it.
    void setProject(const std::shared_ptr<Project> &project);

    // Store numbers, notes, labels and status.
    QString storeVersion(PlatformFamily family) const;
    QString storeBuildNumber(PlatformFamily family) const;
    void setStoreBuildNumber(const QString &text, PlatformFamily family);
    LocaleTexts whatsNewText(PlatformFamily family) const;
    void setWhatsNew(const LocaleTexts &texts, PlatformFamily family);
    void setWhatsNewSeparated(bool separated);
    QString versionLabel() const;
    QString buildLabel() const;
    // Changes the status; going live demotes the project's other live release to `released`.
    void setStatus(ReleaseStatus status);
    void markLive();

    // Device plans (decoded afresh on every call).
    DevicePlans appleDevicePlans() const;
    void storeAppleDevicePlans(const DevicePlans &plans);
    std::optional<AppleDevicePlan> appleDevicePlan(AppleDevice device) const;
    bool isDevicePartLinked(DevicePart part, AppleDevice device) const;
    QString deviceVersion(AppleDevice device) const;
    QString deviceBuildNumber(AppleDevice device) const;
    LocaleTexts deviceWhatsNew(AppleDevice device) const;
    LocaleTexts devicePromoText(AppleDevice device) const;
    void setDeviceVersion(const QString &text, AppleDevice device);
    void setDeviceBuildNumber(const QString &text, AppleDevice device);
    void setDeviceWhatsNew(const LocaleTexts &texts, AppleDevice device);
    void setDevicePromoText(const LocaleTexts &texts, AppleDevice device);
    void setDevicePartLinked(bool linked, DevicePart part, AppleDevice device);
    bool devicePartDiffers(DevicePart part, AppleDevice device) const;
    // Changes one field of one device's plan and stamps `updatedAt`.
    void updateDevicePlan(AppleDevice device, const std::function<void(AppleDevicePlan &)> &change);

    // The device plans' byte format: a JSON object of device key to plan object.
    static QByteArray encodePlans(const DevicePlans &plans);
    static std::optional<DevicePlans> decodePlans(const QByteArray &data);

protected:
    void encodeProperties(QJsonObject &row) const override;
    void decodeProperties(const QJsonObject &row) override;
    RowKeys rowKeys() const override;

private:
    friend class ModelContext;
    friend class PersistentObject;
    // Calls `visit(key, member)` for every persisted property (row coding).
    template <typename Self, typename Visit> static void eachColumn(Self &self, Visit visit);
    friend class Project;
    explicit Release(QUuid id);
    static std::shared_ptr<Release> makeForLoading(const QUuid &id);
    void attachLoaded(const std::shared_ptr<Project> &project);
    void touch();

    QString m_version;
    std::optional<QString> m_buildNumber;
    std::optional<QString> m_appStoreVersion;
    std::optional<QString> m_appStoreBuildNumber;
    std::optional<QString> m_playStoreVersion;
    std::optional<QString> m_playStoreBuildNumber;
    LocaleTexts m_whatsNew;
    bool m_whatsNewSeparated = false;
    LocaleTexts m_whatsNewPlay;
    LocaleTexts m_promoText;
    std::optional<QByteArray> m_appleDevicePlansData;
    std::optional<QUuid> m_templateID;
    std::optional<QString> m_numberingRaw;
    // A stored status that matches no case keeps its text and reads as `draft` until edited.
    ReleaseStatus m_status = ReleaseStatus::draft;
    QDateTime m_createdAt;
    QDateTime m_updatedAt;
    std::weak_ptr<Project> m_project;
};
