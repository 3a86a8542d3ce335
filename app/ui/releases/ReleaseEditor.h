#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/model/AppleDevice.h"
#include "app/model/LocaleCode.h"
#include "app/model/Release.h"
#include "app/model/ReleaseField.h"
#include "app/release/ReleaseRunner.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class Project;

// Whether the shown Apple device follows iPhone and iPad for one part of a release, with the
// sentence and tooltip that say so and what a tap on the link chip does. Built afresh on every
// read, so it always matches the stored plans.
struct DeviceLink
{
    struct Other
    {
        AppleDevice device;
        bool linked;
        friend bool operator==(const Other &, const Other &) = default;
    };
    bool linked = true;
    QString note;
    QString help;
    // Only for iPhone and iPad: every other Apple device of the project and whether it follows.
    std::optional<QList<Other>> others;
    std::function<void(AppleDevice, bool)> setOther;
    std::function<void()> toggle;
};

// The editor of one release of a project: one language and one store side at a time, the version
// and build per store and Apple device, What's New and Promotional Text per language, the copy
// from the previous release, the Apple devices that follow iPhone and iPad, and the AI fill of
// promotional text. Edits go straight into the release; discrete actions save the context.
class ReleaseEditor : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The stored credential sets (the release's context by default).
        std::function<ReleaseRunner::Credentials()> credentials;
        // Platform codes on which the app's only App Store version is still editable
        // (ASCUploader::editablePlatforms by default).
        std::function<QCoro::Task<QSet<QString>>(ASCUploader::Credentials, QString bundleID)> editablePlatforms;
        // Writes promotional text (PromoTextGenerator::generate by default).
        std::function<QCoro::Task<QString>(QString appName, QString about, QString storeDescription,
            QString whatsNew, QString version, QString locale, std::shared_ptr<CancelToken>)>
            promoText;
        // Turns a failed AI fill into the text shown (UserFacing::report for AI by default).
        std::function<QString(const std::exception &)> reportAIError;
    };

    ReleaseEditor(std::shared_ptr<Release> release, std::shared_ptr<Project> project, std::function<void()> onClose,
        Services services = {}, QObject *parent = nullptr);
    ~ReleaseEditor() override;

    const std::shared_ptr<Release> &release() const { return m_release; }
    const std::shared_ptr<Project> &project() const { return m_project; }
    void close();

    // View state.
    const LocaleCode &locale() const { return m_locale; }
    void setLocale(const LocaleCode &locale);
    PlatformFamily shownStore() const { return m_shownStore; }
    void setShownStore(PlatformFamily store);
    AppleDevice pickedDevice() const { return m_pickedDevice; }
    void setPickedDevice(AppleDevice device);
    std::optional<ReleaseField> pendingCopyField() const { return m_pendingCopyField; }
    std::optional<Release::DevicePart> relinkPart() const { return m_relinkPart; }
    std::optional<AppleDevice> relinkDevice() const { return m_relinkDevice; }
    bool promoGenerating() const { return m_promoGenerating; }
    const std::optional<QString> &promoError() const { return m_promoError; }
    const QSet<AppleDevice> &firstVersionDevices() const { return m_firstVersionDevices; }

    // Header.
    PlatformFamily mainStore() const;
    bool showsBothStores() const;
    QString title() const;
    // "App Store 1.4.0 · Play Store 1.4.1" while both stores show and their versions differ.
    std::optional<QString> storesLine() const;

    // Apple devices and their links.
    QList<AppleDevice> appleDevices() const;
    AppleDevice shownDevice() const;
    bool showsDeviceBox() const;
    QString deviceBoxCaption() const;
    std::optional<DeviceLink> deviceLink(Release::DevicePart part) const;
    bool inheritsFromIPhone(Release::DevicePart part) const;
    void toggleLink(bool linked, Release::DevicePart part);
    void setOtherLink(AppleDevice device, bool linked, Release::DevicePart part);
    // The relink question while `relinkPart` is set; button 0 links and drops the typed text.
    Alert relinkQuestion() const;
    void answerRelink(bool link);

    // Version boxes. Typed build numbers keep their digits only.
    QString playVersionHeading() const;
    QString playVersion() const;
    void setPlayVersion(const QString &typed);
    QString playBuild() const;
    void setPlayBuild(const QString &typed);
    QString appleVersionHeading() const;
    QString appleVersion() const;
    void setAppleVersion(const QString &typed);
    QString appleBuild() const;
    void setAppleBuild(const QString &typed);
    static QString digitsOnly(const QString &typed);

    // Copy from the previous release.
    std::shared_ptr<Release> previousRelease() const;
    static QString fieldTitle(ReleaseField field);
    // The copy button's label and tooltip; nothing when there is no previous release.
    std::optional<QString> copyButtonTitle() const;
    QString copyButtonHelp(ReleaseField field) const;
    bool hasCurrentText(ReleaseField field) const;
    void requestCopy(ReleaseField field);
    void copyFromPrevious(ReleaseField field);
    Alert copyQuestion() const;
    void answerCopy(bool replace);

    // What's New.
    QString whatsNewTitle() const;
    LocaleTexts appleWhatsNew() const;
    void setAppleWhatsNew(const LocaleTexts &texts);
    QString appleWhatsNewHint() const;
    bool copyWhatsNewEnabled() const;
    std::optional<QString> firstVersionNote() const;
    LocaleTexts playWhatsNew() const;
    void setPlayWhatsNew(const LocaleTexts &texts);
    bool showsSameAsAppStore() const;
    bool sameAsAppStore() const;
    QString sameAsAppStoreDetail() const;
    bool playRowEnabled() const;
    // Turning "Same as the App Store" back on empties the Play Store text in every language; when
    // it has text the answer is the question to ask first (button 0 goes on with
    // `confirmSameAsAppStore`).
    std::optional<Alert> setSameAsAppStore(bool same);
    void confirmSameAsAppStore();

    // Promotional Text.
    QString promoTitle() const;
    QString promoHint() const;
    LocaleTexts promoTexts() const;
    void setPromoTexts(const LocaleTexts &texts);
    bool promoControlsEnabled() const;
    QCoro::Task<void> fillPromoText();

    // Runs when the editor is shown: the devices on which this is the app's first App Store version.
    QCoro::Task<void> lookUpFirstVersions();

Q_SIGNALS:
    void changed();
    void copyQuestionRequested();
    void relinkQuestionRequested();

private:
    void localesChanged();
    void linkNow(AppleDevice device, bool linked, Release::DevicePart part);
    QString previousVersion() const;
    QString languageName() const;

    std::shared_ptr<Release> m_release;
    std::shared_ptr<Project> m_project;
    std::function<void()> m_onClose;
    Services m_services;
    LocaleCode m_locale;
    PlatformFamily m_shownStore;
    AppleDevice m_pickedDevice = AppleDevice::iphone;
    std::optional<ReleaseField> m_pendingCopyField;
    std::optional<Release::DevicePart> m_relinkPart;
    std::optional<AppleDevice> m_relinkDevice;
    bool m_promoGenerating = false;
    std::optional<QString> m_promoError;
    QSet<AppleDevice> m_firstVersionDevices;
    std::shared_ptr<CancelToken> m_cancel;
};
