#pragma once

#include "app/appstore/ASCUploadError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/model/CreativePlacement.h"
#include "app/model/ExistingContentMode.h"
#include "app/model/LiveSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/ScreenChangeGroup.h"
#include "app/model/ScreenChangeOutcome.h"
#include "app/model/StoreSlot.h"
#include "app/model/TargetPlatform.h"
#include "app/model/UploadMark.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The App Store publish steps: listing copy, privacy policy, release notes, screenshots (whole
// sets or only the reviewed changes), app previews and the header and search images, plus the
// live-screenshot read for the changed-screens review and the editable-platforms check. Each
// step makes its own App Store Connect client from the key it is given, sends one request at a
// time and keeps nothing after it returns. Main thread.
namespace ASCUploader {

// An App Store Connect API key as the clients use it. `p8PEM` is the private key: it goes to
// the token signer only, never into a log, a setting or an error text.
struct Credentials
{
    QString keyID;
    QString issuerID;
    QString p8PEM;
};

// One app of an account.
struct AppSummary
{
    QString id;
    QString name;
    QString bundleID;

    friend bool operator==(const AppSummary &, const AppSummary &) = default;
};

// One progress report of an App Store step. An empty message adds no log line; no mark means
// the locale or group is under way.
struct Progress
{
    QString message;
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    std::optional<UploadMark> mark;
};

// Awaited before the step goes on, so the run's log and board stay in step with the requests.
using ProgressHandler = std::function<QCoro::Task<void>(Progress)>;

// What every step needs besides its inputs: the publish's cancel token (checked between steps
// and aborting the request in flight) and the clock its waits and tokens run on.
// Operations take it without a default: a left-out `= {}` argument in a `co_await` statement is
// destroyed twice by GCC 12, so every caller names the context it passes.
struct StepContext
{
    std::shared_ptr<CancelToken> cancel;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The copy of one locale; an empty text is not sent.
struct ListingItem
{
    LocaleCode locale;
    QString name;
    QString subtitle;
    QString description;
    QString keywords;
    QString promotionalText;
    QString marketingURL;
    QString supportURL;
    QString privacyURL;
    QString tvPrivacyPolicy;
};

struct ListingPlan
{
    QList<ListingItem> items;
};

struct ReleaseNoteItem
{
    LocaleCode locale;
    // Empty means not sent.
    QString whatsNew;
    QString promotionalText;
};

struct LocaleFailure
{
    LocaleCode locale;
    QString message;

    friend bool operator==(const LocaleFailure &, const LocaleFailure &) = default;
};

// The result of the copy steps: locales that went through, and one failure per failed locale.
struct CopyResult
{
    int updated = 0;
    QList<LocaleFailure> failures;
};

struct ScreenshotItem
{
    // File URL of the rendered image.
    QUrl url;
    // Sent to App Store Connect as the file name.
    QString displayName;
};

struct PreviewItem
{
    QUrl url;
    QString displayName;
};

struct PlatformLocaleGroup
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QList<ScreenshotItem> screenshots;
};

struct PreviewGroup
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QList<PreviewItem> previews;
};

struct CreativeItem
{
    LocaleCode locale;
    CreativePlacement placement = CreativePlacement::header;
    QUrl url;
};

struct GroupFailure
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QString message;

    friend bool operator==(const GroupFailure &, const GroupFailure &) = default;
};

struct ScreenshotResult
{
    // Screenshots sent by groups that completed.
    int sentCount = 0;
    QList<GroupFailure> failures;
    // One per rewritten set, in group order.
    QList<ScreenChangeOutcome> outcomes;
};

// A preview sent and committed, watched until Apple has processed it.
struct PendingPreview
{
    QString previewID;
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QString displayName;
};

struct PreviewResult
{
    int sentCount = 0;
    QList<GroupFailure> failures;
};

struct CreativeResult
{
    int placedCount = 0;
    QList<GroupFailure> failures;
};

// One (device slot, locale) pair of the live read.
struct PlatformLocale
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
};

// --- Device slots -------------------------------------------------------------------------

// The screenshot display type of an Apple slot ("APP_IPHONE_67" …); none for Google platforms.
std::optional<QString> displayType(TargetPlatform platform);
// The App Store Connect platform code a slot's version lives under ("IOS", "MAC_OS", …).
std::optional<QString> platformCode(TargetPlatform platform);
// The app preview type of a slot ("IPHONE_67" …); none for Apple Watch and Google platforms.
std::optional<QString> previewType(TargetPlatform platform);
// "iPhone and iPad", "Mac", "Apple TV", "Vision Pro"; any other code as it is.
QString platformName(const QString &code);

// --- Texts --------------------------------------------------------------------------------

// Lower-case hexadecimal of a digest, two digits per byte.
QString md5Hex(QByteArrayView digest);

// The text shown for an error on a platform's screenshot or preview set.
QString failureMessage(const std::exception &error, TargetPlatform platform);
// The sentence shown for a failed copy request of one locale.
QString userMessage(const std::exception &error, const QString &localeCode);
// The text recorded for a failed header or search image.
QString creativeFailureMessage(const std::exception &error);

// --- Steps --------------------------------------------------------------------------------

// Writes each locale's version-localization copy on every editable version of `platforms`
// (one version of any platform when empty) and its app-info name, subtitle and privacy fields.
QCoro::Task<CopyResult> uploadListing(Credentials credentials, QString bundleID, ListingPlan plan,
    QStringList platforms, QHash<QString, QList<ListingItem>> platformItems, ProgressHandler progress,
    StepContext context);

// Writes each locale's privacy policy URL and Apple TV privacy text on the app info.
QCoro::Task<CopyResult> sendPrivacyPolicy(Credentials credentials, QString bundleID, QList<ListingItem> items,
    ProgressHandler progress, StepContext context);

// Writes What's New and promotional text of one platform group (any platform when none).
QCoro::Task<CopyResult> uploadReleaseNotes(Credentials credentials, QString bundleID, QList<ReleaseNoteItem> items,
    std::optional<QString> platform, ProgressHandler progress, StepContext context);

// The screenshots live in each (slot, locale); throws only when the app lookup fails or on
// cancellation, every other failure is recorded against its slot.
QCoro::Task<QHash<StoreSlot, LiveSet>> liveScreenshots(
    Credentials credentials, QString bundleID, QList<PlatformLocale> pairs, StepContext context);

// Sends whole screenshot sets, appended or (mode `replace`) replacing what the store holds.
QCoro::Task<ScreenshotResult> uploadScreenshots(Credentials credentials, QString bundleID,
    QList<PlatformLocaleGroup> groups, ExistingContentMode mode, ProgressHandler progress, StepContext context);

// Applies a reviewed screen-sync plan: takes down, sends, then orders each set.
QCoro::Task<ScreenshotResult> applyScreenshotChanges(Credentials credentials, QString bundleID,
    QList<ScreenChangeGroup> changes, ProgressHandler progress, StepContext context);

// Sends app previews and watches them until Apple has processed them (at most 180 seconds).
QCoro::Task<PreviewResult> uploadPreviews(Credentials credentials, QString bundleID, QList<PreviewGroup> groups,
    ExistingContentMode mode, ProgressHandler progress, StepContext context);

// Uploads and places the product-page header and search-results images.
QCoro::Task<CreativeResult> uploadCreativeAssets(Credentials credentials, QString bundleID, QList<CreativeItem> items,
    ProgressHandler progress, StepContext context);

// Platform codes whose only App Store version is still editable; empty on any failure.
QCoro::Task<QSet<QString>> editablePlatforms(Credentials credentials, QString bundleID, StepContext context);

} // namespace ASCUploader
