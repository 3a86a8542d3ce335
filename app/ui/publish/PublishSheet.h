#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/SecretRead.h"
#include "app/model/AppleDevice.h"
#include "app/model/CredentialType.h"
#include "app/model/ListingViolation.h"
#include "app/model/LocaleCode.h"
#include "app/model/PublishManifest.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayUploadError.h"
#include "app/publish/PublishExporter.h"
#include "app/publish/StoreRun.h"
#include "app/publish/UploadBoard.h"
#include "app/publish/UploadItems.h"
#include "app/publish/UploadRetry.h"
#include "app/secrets/StoreAccessGap.h"
#include "app/ui/publish/FlowChips.h"
#include "app/ui/publish/ListingAutoFix.h"
#include "app/ui/publish/PublishStart.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class CredentialSet;
class ModelContext;
class ProfileStore;
class Project;
class Release;
class ScreenReview;

// What the choosing form reaches outside the sheet.
struct PublishSheetChoiceServices
{
    std::function<SecretPresence()> aiReady; // AIClient::isReady
    ListingAutoFix::Services autoFix;
    // App name, description, privacy URL, current text, language (TVPrivacyPolicyWriter).
    std::function<QCoro::Task<QString>(QString, QString, QString, QString, QString)> writeTVPrivacyPolicy;
    std::function<void(const std::shared_ptr<Project> &)> scheduleVault; // VaultSync
    std::function<QDateTime()> now; // the current time, UTC
    // Whether screenshots were sent to a store before (PublishedScreens::hasRecords).
    std::function<bool(const QString &projectFolder)> hasPublishedScreens;
};

// What the sheet reaches outside itself. Every member left empty is the real one: the sheet's
// constructor fills its own, the store run fills the ones it is handed, and the shared profile
// store is taken when a run first needs it.
struct PublishSheetServices
{
    // The project's folder (ProfileStore::projectFolder when unset).
    std::function<QString(const Project &)> projectFolder;
    // Where the run's working folders go (the user's temporary folder when empty).
    QString temporaryFolder;
    // The profile store whose busy count runs raise and whose prompt unlocks or makes the keyring
    // (ProfileStore::shared when unset).
    ProfileStore *profiles = nullptr;
    // Options handed to every export (translation, threads); the cancel token is the run's.
    PublishExporter::RunOptions exportOptions;
    // A stored secret of a credential (data-protection keychain or the older one), and the
    // copy into the data-protection keychain. CredentialSync when unset.
    std::function<SecretRead<QByteArray>(const QUuid &, SecretStore::Keychain)> lookupSecret;
    std::function<void(const QByteArray &, const QUuid &)> writeSecret;
    // The clock of the store steps' waits and tokens (the system clock when unset).
    std::shared_ptr<Clock> clock;
    // Lets the Google sign-in and the review's preview downloads reach a loopback host over
    // plain http. Only tests set it.
    bool allowLoopbackPeers = false;
    // The Google Play back-off jitter (random when unset).
    std::function<double()> jitter;
    // Checks an app preview against its rule: problem messages; throws when it is no video
    // (the App Store rules of AppPreviewCheck when unset).
    UploadItems::PreviewChecker previewCheck;
    // The choosing form's services.
    PublishSheetChoiceServices choice;
};

namespace publishsheet {
// Whether two values of a piece of sheet state can be compared (std::optional's comparison does
// not say so for a type without one).
template <typename T> struct Comparable : std::bool_constant<std::equality_comparable<T>>
{ };
template <typename T> struct Comparable<std::optional<T>> : Comparable<T>
{ };
template <typename T> bool same(const T &held, const T &value)
{
    if constexpr (Comparable<T>::value)
        return held == value;
    else
        return false;
}
} // namespace publishsheet

// The model of the publish sheet: what the user chose (destination, locales, devices, content,
// what to do with what the stores hold), the progress of the run or export going on, and what it
// left behind (board, screen review, summary, errors). The store run is a StoreRun with a plan
// fixed when it starts (PublishSheetRun.cpp); the export to a folder is PublishSheetExport.cpp.
// Main thread only; one run or export at a time.
class PublishSheet : public QObject
{
    Q_OBJECT

// One piece of view state: a getter, a setter that announces a change (a value that compares
// equal to the one held is no change), and the member.
#define BREVANO_SHEET_STATE(Type, name, setter, ...)                                                                   \
public:                                                                                                                \
    const Type &name() const { return m_##name; }                                                                     \
    void setter(Type value)                                                                                            \
    {                                                                                                                  \
        if (publishsheet::same(m_##name, value))                                                                       \
            return;                                                                                                    \
        m_##name = std::move(value);                                                                                   \
        Q_EMIT changed();                                                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name {__VA_ARGS__};

public:
    enum class Destination { appStore, googlePlay, both, download };

    // The store-access notice the sheet shows while it is set; a new id for each notice.
    struct AccessGapItem
    {
        QUuid id = QUuid::createUuid();
        StoreAccessGap gap;
    };

    // Why a store's credentials could not be read for a run.
    class CredentialLookupFailure
    {
    public:
        // `keyringCannotTell`: the keyring could not tell whether the secret is kept (locked, not
        // answering): not a missing secret, and never a reason to ask for a new key.
        enum class Kind { fetchFailed, noProjectLink, rowMissing, missingKeyID, missingIssuerID, missingSecret,
            malformedSecret, keyringCannotTell };
        CredentialLookupFailure(Kind kind, QString fetchText = {})
            : m_kind(kind)
            , m_fetchText(std::move(fetchText))
        { }
        static CredentialLookupFailure keyring(SecretStore::Status why)
        {
            CredentialLookupFailure failure(Kind::keyringCannotTell);
            failure.m_keyring = why;
            return failure;
        }
        Kind kind() const { return m_kind; }
        // Why the keyring could not tell (keyringCannotTell only).
        SecretStore::Status keyringStatus() const { return m_keyring; }
        // The user-facing description.
        QString description() const;
        friend bool operator==(const CredentialLookupFailure &, const CredentialLookupFailure &) = default;

    private:
        Kind m_kind;
        QString m_fetchText; // fetchFailed only
        SecretStore::Status m_keyring = SecretStore::Status::success;
    };

    template <typename T> using Lookup = std::variant<T, CredentialLookupFailure>;

    using Services = PublishSheetServices;

    PublishSheet(std::shared_ptr<Project> project, ModelContext &context, Services services = {},
        QObject *parent = nullptr);
    ~PublishSheet() override;

    const std::shared_ptr<Project> &project() const { return m_project; }
    ModelContext &modelContext() const { return m_context; }
    const Services &services() const { return m_services; }
    QString projectFolder() const;

    // The user's choices.
    BREVANO_SHEET_STATE(Destination, destination, setDestination, Destination::download)
    BREVANO_SHEET_STATE(QSet<LocaleCode>, selectedLocales, setSelectedLocales)
    BREVANO_SHEET_STATE(QSet<TargetPlatform>, selectedPlatforms, setSelectedPlatforms)
    BREVANO_SHEET_STATE(PublishExporter::ExistingMode, existingMode, setExistingMode,
        PublishExporter::ExistingMode::replace)
    BREVANO_SHEET_STATE(bool, neverTranslate, setNeverTranslate, false)
    BREVANO_SHEET_STATE(bool, includeScreenshots, setIncludeScreenshots, false)
    BREVANO_SHEET_STATE(bool, includeAppPreviews, setIncludeAppPreviews, false)
    BREVANO_SHEET_STATE(bool, includeCreativeAssets, setIncludeCreativeAssets, false)
    BREVANO_SHEET_STATE(bool, includeListingCopy, setIncludeListingCopy, false)
    BREVANO_SHEET_STATE(bool, includePrivacyPolicy, setIncludePrivacyPolicy, false)
    BREVANO_SHEET_STATE(bool, includeReleaseNotes, setIncludeReleaseNotes, false)
    BREVANO_SHEET_STATE(bool, includeFeatureGraphic, setIncludeFeatureGraphic, false)
    BREVANO_SHEET_STATE(bool, includeAppIcon, setIncludeAppIcon, false)
    BREVANO_SHEET_STATE(bool, sendWhatsNewApple, setSendWhatsNewApple, true)
    BREVANO_SHEET_STATE(bool, sendPromoText, setSendPromoText, true)
    BREVANO_SHEET_STATE(bool, sendWhatsNewPlay, setSendWhatsNewPlay, true)
    BREVANO_SHEET_STATE(bool, createReleaseForNotes, setCreateReleaseForNotes, false)
    BREVANO_SHEET_STATE(QSet<AppleDevice>, noteDeviceChoice, setNoteDeviceChoice)
    BREVANO_SHEET_STATE(std::shared_ptr<Release>, release, setRelease)

    // What a run or an export leaves for the sheet to show.
    BREVANO_SHEET_STATE(std::optional<CredentialType>, wizardStore, setWizardStore)
    BREVANO_SHEET_STATE(bool, inFlight, setInFlight, false)
    // Newest line first.
    BREVANO_SHEET_STATE(QStringList, progressLog, setProgressLog)
    BREVANO_SHEET_STATE(int, progressCompleted, setProgressCompleted, 0)
    BREVANO_SHEET_STATE(int, progressTotal, setProgressTotal, 0)
    BREVANO_SHEET_STATE(std::shared_ptr<UploadBoard>, board, setBoard)
    BREVANO_SHEET_STATE(std::shared_ptr<ScreenReview>, review, setReview)
    BREVANO_SHEET_STATE(std::optional<PublishExporter::Summary>, summary, setSummary)
    BREVANO_SHEET_STATE(std::optional<QString>, hardError, setHardError)
    BREVANO_SHEET_STATE(std::optional<AccessGapItem>, accessGap, setAccessGap)
    BREVANO_SHEET_STATE(QList<ListingViolation>, listingViolations, setListingViolations)
    BREVANO_SHEET_STATE(PublishManifest, manifest, setManifest)
    // The running run or export: cancelling it is the sheet's cancel control.
    BREVANO_SHEET_STATE(std::shared_ptr<CancelToken>, exportTask, setExportTask)
    BREVANO_SHEET_STATE(bool, lastRunWasStoreUpload, setLastRunWasStoreUpload, false)
    BREVANO_SHEET_STATE(std::optional<QString>, lastParentFolder, setLastParentFolder)
    BREVANO_SHEET_STATE(std::optional<QString>, lastExportFolder, setLastExportFolder)
    BREVANO_SHEET_STATE(std::optional<QString>, scopedExportFolder, setScopedExportFolder)

    // The opener's hints and the state of the choosing form, the listing check and the progress
    // view (PublishSheetChoice.cpp, PublishSheetSteps.cpp).
    BREVANO_SHEET_STATE(QSet<TargetPlatform>, startDevices, setStartDevices)
    BREVANO_SHEET_STATE(std::optional<PlatformFamily>, startStore, setStartStore)
    BREVANO_SHEET_STATE(std::optional<PublishStart>, startWith, setStartWith)
    BREVANO_SHEET_STATE(bool, includeReleaseBuild, setIncludeReleaseBuild, false)
    BREVANO_SHEET_STATE(bool, writingTVPrivacyPolicy, setWritingTVPrivacyPolicy, false)
    BREVANO_SHEET_STATE(std::optional<QString>, tvPrivacyWriteProblem, setTvPrivacyWriteProblem)
    BREVANO_SHEET_STATE(bool, isPickingExportFolder, setIsPickingExportFolder, false)
    BREVANO_SHEET_STATE(bool, showLog, setShowLog, false)
    BREVANO_SHEET_STATE(bool, autoFixRunning, setAutoFixRunning, false)
    BREVANO_SHEET_STATE(std::optional<QString>, autoFixError, setAutoFixError)
    // Why the last auto-fix changed nothing: the keyring could not tell whether the AI's token is
    // kept. Read again as the keyring's answer changes; gone once it answers.
    BREVANO_SHEET_STATE(std::optional<SecretStore::Status>, autoFixKeyringDoubt, setAutoFixKeyringDoubt)
    // Why the last "Mark selected as already uploaded" could not be saved.
    BREVANO_SHEET_STATE(std::optional<QString>, manifestSaveError, setManifestSaveError)

#undef BREVANO_SHEET_STATE

public:
    // The page the sheet shows: the choosing form until a run starts, its progress (with the
    // screen review while that waits for an answer), the listing check when a store rejected
    // lengths, and what the run left (a success, or results with what failed).
    enum class Step { choosing, listingCheck, review, progress, success, results };
    Step step() const;
    // The bottom bar (cancel, the primary action) shows under the choosing form and the progress.
    bool showsBottomBar() const;

    // Derived values.
    bool isAppIdentifierMissing(CredentialType store) const;
    bool uploadsToAppStore() const;
    bool canSendCreativeAssets() const;
    bool needsTVPrivacyPolicy() const;
    QList<AppleDevice> appleDevices() const;
    QList<TargetPlatform> destinationPlatforms() const;
    bool offersDeviceChoice() const;

    // The Apple devices whose listing copy a run publishes.
    QList<AppleDevice> appleDevicesToPublish() const;
    // What the item builders read of the sheet now.
    UploadItems::Choices itemChoices() const;
    // A store's "too long" rejection as the over-limit panel's violation.
    std::optional<QList<ListingViolation>> tooLongViolations(const QString &errorText) const;
    // Writes manifest entries for the sent groups that did not fail, into the sheet and the
    // project folder (a save error is ignored).
    using SentGroup = StoreRun::SentGroup;
    void recordUploads(PublishStore store, const QList<SentGroup> &groups,
        const QList<QPair<TargetPlatform, LocaleCode>> &failed);

    // Adds a line at the front of the progress log.
    void logProgress(const QString &line);
    // Cancels the running run or export, if any.
    void cancel();

    // The store run (PublishSheetRun.cpp).
    void runStoreUpload(std::optional<UploadRetry> retry = std::nullopt);
    Lookup<ASCUploader::Credentials> ascCredentials();
    Lookup<PlayUploader::Credentials> playCredentials();
    Lookup<std::shared_ptr<CredentialSet>> credentialRow(const QUuid &id);
    void applyProgress(const PublishExporter::Progress &progress);
    std::optional<UploadRetry> retryCells(const PublishExporter::Summary &summary) const;
    // Runs the plan with the sheet's services, showing what the run reports.
    QCoro::Task<void> performStoreUpload(StoreRun::Plan plan);
    // The sheet's state after a store run's ending.
    void endStoreRun(const StoreRun::Ending &ending);
    // The release build after a finished store run (`includeReleaseBuild`): the project's set-up
    // targets released through GitHub Actions; the counts and failures go into the summary.
    QCoro::Task<void> performReleaseBuild(PublishExporter::Summary *summary);

    // The export to a folder (PublishSheetExport.cpp).
    void startExport(const QString &parentFolder, std::optional<QSet<LocaleCode>> locales = std::nullopt);
    static QSet<LocaleCode> failedExportLocales(const PublishExporter::Summary &summary);

    // Whether a launched run or export has not ended yet.
    bool isTaskRunning() const { return m_taskRunning; }

    // ---- The choosing form, its opening, the listing check and the results (PublishSheetChoice.cpp,
    // PublishSheetSteps.cpp).

    using ChoiceServices = PublishSheetChoiceServices;

    // Opening.
    void prepare();
    void applyInitialSelection();
    QSet<LocaleCode> initialLocales() const;
    QSet<TargetPlatform> initialPlatforms(const QSet<LocaleCode> &locales) const;

    // What to publish.
    QString headerTitle() const;
    QString headerSubtitle() const;
    Destination releaseNotesDestination() const;
    bool canSendAppPreviews() const;
    bool canSendPlayImages() const;
    bool hasTVPrivacyText() const;
    // Listing copy turns the privacy policy on with it; off leaves the privacy choice.
    void chooseListingCopy(bool on);
    QCoro::Task<void> writeTVPrivacyPolicy();

    // Devices and languages.
    QList<PlatformFamily> destinationFamilies() const;
    std::optional<ChipBadge> deviceUploadBadge(TargetPlatform platform) const;
    std::optional<ChipBadge> localeUploadBadge(const LocaleCode &locale) const;
    bool isLocaleAlreadyUploaded(const LocaleCode &locale) const;
    static bool storeSkipsLocale(const LocaleCode &locale, PlatformFamily family);
    QList<LocaleCode> skippedLocales(PlatformFamily family) const;
    static QString skipNotice(PlatformFamily family, const QList<LocaleCode> &locales);
    bool showsStaleTranslationWarning() const;
    QString staleTranslationWarning() const;
    int unmarkedCount() const;
    void markSelectedAsUploaded();

    // Destination and the bottom bar.
    QList<Destination> offeredDestinations() const;
    void selectDestination(Destination destination);
    void destinationChanged();
    QList<CredentialType> credentialStores() const;
    bool hasSomethingToSend() const;
    bool hasFolderContent() const;
    bool canPublish() const;
    void primaryAction();
    void publish();
    void exportFolderChosen(const QStringList &folders);
    void releaseExportFolder();

    // Store credential rows; the statuses read the keyring, so they are worked out when
    // something they depend on changes (refreshCredentialStatuses), not when drawn.
    struct CredentialStatus
    {
        // `keyringCannotTell`: the linked key may be kept, the keyring cannot say (see `keyring`);
        // also with no keyring yet (`keyring` is then `noKeyring`: Create Keyring).
        enum class Kind { ready, notConnected, chooseCredential, needsIdentifier, keyringCannotTell };
        Kind kind = Kind::notConnected;
        QString text;
        SecretStore::Status keyring = SecretStore::Status::success;
        bool ready() const { return kind == Kind::ready; }
    };
    QList<std::shared_ptr<CredentialSet>> credentials(CredentialType store) const;
    std::optional<QUuid> linkedCredentialID(CredentialType store) const;
    void linkCredential(CredentialType store, std::optional<QUuid> id);
    CredentialStatus credentialStatus(CredentialType store) const;
    void refreshCredentialStatuses();
    // Unlock or Try Again for a store whose key the keyring could not tell about; the statuses
    // are worked out again once it answers.
    void actOnKeyring(CredentialType store);
    void linkSoleCredentials();

    // Listing-length check and its AI auto-fix.
    void backToEdit();
    void startAutoFix();
    QCoro::Task<void> autoFixListing(QList<ListingViolation> violations);
    // Unlock or Try Again for the keyring the auto-fix waits on.
    void actOnAutoFixKeyring();
    // The keyring's answer changed: the doubt that stopped the auto-fix is read again.
    void readAutoFixReadiness();
    void skipOverLimitLocales(const QSet<LocaleCode> &keeping);
    // The locales with a field over a store's limit, and the selected ones left when those are skipped.
    QSet<LocaleCode> localesOverLimits() const;
    QSet<LocaleCode> localesWithinLimits() const;

    // After a run.
    QString finishedTitle(const PublishExporter::Summary &summary) const;
    QString finishedMessage(const PublishExporter::Summary &summary) const;
    void retryFailed(const PublishExporter::Summary &summary);
    void revealFolder(const QString &folder);
    void closeAfterRun();
    // The progress log's shown rows (the newest 400).
    static constexpr int shownLogRows = 400;

Q_SIGNALS:
    void changed();
    // A launched run or export has ended (after its last state change).
    void taskEnded();
    // The sheet asks to be closed (Done after a run).
    void closeRequested();
    // One-shot requests to the view, each raised once when its state takes a new value (after the
    // `changed()` that set it): the "Publish failed" alert, the access-gap notice, the credential
    // wizard of a store and the folder chooser of an export.
    void hardErrorRaised(const QString &message);
    void accessGapRaised(const PublishSheet::AccessGapItem &gap);
    void wizardRequested(CredentialType store);
    void exportFolderRequested();

private:
    void announceRequests();
    // The progress state at the start of a run or an export; returns the new task's token.
    std::shared_ptr<CancelToken> beginRun();
    QCoro::Task<void> runExport(PublishExporter::Selection selection, QString parentFolder,
        std::optional<QString> intoFolder, std::shared_ptr<CancelToken> cancel);
    ProfileStore &profiles() const;
    void launch(QCoro::Task<void> task);

    std::shared_ptr<Project> m_project;
    ModelContext &m_context;
    Services m_services;
    bool m_taskRunning = false;
    QHash<CredentialType, CredentialStatus> m_credentialStatuses;
    // What was last raised, so that each new value is raised once.
    std::optional<QString> m_raisedError;
    std::optional<QUuid> m_raisedGap;
    std::optional<CredentialType> m_raisedWizard;
    bool m_raisedFolderPick = false;
};

QString rawValue(PublishSheet::Destination destination);
