#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/model/AppPreviewSpec.h"
#include "app/model/AppleDevice.h"
#include "app/model/LocaleCode.h"
#include "app/model/ScreenChangeGroup.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayUploadPlan.h"
#include "app/play/PlayUploader.h"
#include "app/publish/StoreCodes.h"
#include "app/publish/UploadRetry.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;
class Release;

// The lists the store uploaders take, built from the render folder, the project and the publish
// sheet's choices. Builders only read (the drawn header and search images are written to the
// user's private temporary folder by the creative-asset maker) and never throw.
namespace UploadItems {

// What the builders read of the sheet, taken when they are called.
struct Choices
{
    std::shared_ptr<Project> project;
    QString projectFolder;
    std::shared_ptr<Release> release;
    QSet<LocaleCode> selectedLocales;
    QSet<TargetPlatform> selectedPlatforms;
    bool includePrivacyPolicy = false;
    bool sendWhatsNewApple = false;
    bool sendPromoText = false;
    QSet<AppleDevice> noteDeviceChoice;
    bool uploadsToAppStore = false;
    bool needsTVPrivacyPolicy = false;
};

// Whether a locale code is one of the App Store's, or one whose Google Play code is Google's.
bool isAppStoreLocale(const LocaleCode &locale);
bool isPlayLocale(const LocaleCode &locale);

// The one scan of the rendered screenshots: per platform, per store locale folder, its PNG files
// sorted by name.
QList<StoreCodes::RenderedGroup> renderedScreenshots(
    const QString &screenshotsFolder, const QList<TargetPlatform> &platforms, bool forPlay);
QList<ASCUploader::PlatformLocaleGroup> appStoreScreenshotGroups(
    const QString &screenshotsFolder, const QList<TargetPlatform> &platforms);
PlayUploader::UploadPlan playScreenshotPlan(const QString &screenshotsFolder, const QList<TargetPlatform> &platforms);
// The first PNG or JPEG of each locale folder of "feature-graphic".
QList<PlayUploader::FeatureGraphicItem> featureGraphicItems(const QString &renderFolder);

// Checks one video against a rule: the problem messages (empty when it passes); throws when the
// file cannot be read as a video.
using PreviewChecker = std::function<QCoro::Task<QStringList>(QString path, AppPreviewSpec spec)>;
// The App Store's preview rules: the video's facts read off the main thread, then its problems.
PreviewChecker appPreviewCheck();

struct SkippedPreview
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QString message;
};

struct PreviewGroups
{
    QList<ASCUploader::PreviewGroup> groups;
    QList<SkippedPreview> skipped;
};

// The previews of the selected Apple platforms that pass their checks, one video at a time
// (`check` unset: appPreviewCheck).
QCoro::Task<PreviewGroups> appPreviewGroups(Choices choices, QSet<LocaleCode> locales, PreviewChecker check);

// Stored or drawn header and search images per App Store locale, header first.
QList<ASCUploader::CreativeItem> creativeItems(const Choices &choices, const QSet<LocaleCode> &locales);

QList<ASCUploader::ListingItem> appStoreListingItems(
    const Choices &choices, const QSet<LocaleCode> &locales, AppleDevice device);
bool hasDeviceCopy(const Choices &choices, AppleDevice device);
QList<ASCUploader::ListingItem> appStorePrivacyItems(const Choices &choices, const QSet<LocaleCode> &locales);

// One device's release notes for the App Store.
struct ReleaseNoteEntry
{
    AppleDevice device = AppleDevice::iphone;
    QString code;
    QList<ASCUploader::ReleaseNoteItem> items;
};

QList<QPair<AppleDevice, QString>> releaseNoteDevices(const Choices &choices);
ReleaseNoteEntry releaseNoteEntry(const Choices &choices, const QPair<AppleDevice, QString> &device,
    const std::shared_ptr<Release> &release, const std::optional<UploadRetry> &retry);
QList<ASCUploader::ReleaseNoteItem> appStoreReleaseNoteItems(const Choices &choices,
    const std::shared_ptr<Release> &release, const QSet<LocaleCode> &locales, AppleDevice device);
QList<ReleaseNoteEntry> nonEmptyNoteEntries(const QList<ReleaseNoteEntry> &entries);
QList<ASCUploader::ReleaseNoteItem> allReleaseNoteItems(const QList<ReleaseNoteEntry> &entries);
QString promotionalText(
    const Choices &choices, const LocaleCode &locale, const std::shared_ptr<Release> &release, AppleDevice device);

QList<PlayUploader::ListingItem> playListingItems(const Choices &choices, const QSet<LocaleCode> &locales);
QList<PlayUploader::ReleaseNote> playReleaseNotes(
    const Choices &choices, const std::shared_ptr<Release> &release, const QSet<LocaleCode> &locales);
// Pairs whose text is not blank, untrimmed.
QList<PlayUploader::ReleaseNote> nonBlankNotes(const QList<PlayUploader::ReleaseNote> &notes);

// Items grouped by locale, in item order within a locale; cells are one per locale by code.
QMap<LocaleCode, QList<ASCUploader::ReleaseNoteItem>> releaseNotesByLocale(
    const QList<ASCUploader::ReleaseNoteItem> &items);
QMap<LocaleCode, QList<ASCUploader::CreativeItem>> creativesByLocale(const QList<ASCUploader::CreativeItem> &items);

} // namespace UploadItems
