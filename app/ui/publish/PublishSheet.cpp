/*
 * Keeps the state behind the publish sheet and derives from it the current step, the platforms and
 * devices a destination covers, and the choices handed to the upload. beginRun() resets the run's
 * state and supplies the cancel token, launch() sees the coroutine through to its end, and
 * logProgress() and recordUploads() take in what happens on the way. Views follow the changed()
 * signal, and the same signal drives announceRequests(), which raises errors, access gaps and
 * dialogs once each. Code that sets these fields therefore has to emit changed() before anyone
 * notices.
 */
#include "app/ui/publish/PublishSheet.h"

#include "app/ai/AIClient.h"
#include "app/ai/TVPrivacyPolicyWriter.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/Project.h"
#include "app/model/PublishedScreens.h"
#include "app/model/Release.h"
#include "app/publish/LengthRejection.h"
#include "app/publish/StoreCodes.h"
#include "app/secrets/VaultSync.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

// There is no default case, so compilers that warn about unhandled enumerators can point here when
// a destination is added. The last return covers only a value outside the enum.
QString rawValue(PublishSheet::Destination destination)
{
    switch (destination) {
    case PublishSheet::Destination::appStore:
        return QStringLiteral("appStore");
    case PublishSheet::Destination::googlePlay:
        return QStringLiteral("googlePlay");
    case PublishSheet::Destination::both:
        return QStringLiteral("both");
    case PublishSheet::Destination::download:
        return QStringLiteral("download");
    }
    return {};
}

// Turns the failure into text for the user. Only two kinds carry details of their own: fetchFailed
// uses m_fetchText and keyringCannotTell uses m_keyring; the others are fixed sentences.
QString PublishSheet::CredentialLookupFailure::description() const
{
    switch (m_kind) {
    case Kind::fetchFailed:
        return QStringLiteral("Couldn't load the linked credential from the local store (") + m_fetchText
            + QStringLiteral("). Try restarting Brevano.");
    case Kind::noProjectLink:
        return QStringLiteral("No credentials are linked to this project for this store. Open Project settings → "
                              "Credentials and pick one.");
    case Kind::rowMissing:
        return QStringLiteral("The credential linked to this project is no longer in the local store — it may have "
                              "been deleted. Re-link one in Project settings → Credentials.");
    case Kind::missingKeyID:
        return QStringLiteral("The linked App Store Connect credential is missing its Key ID. Edit it in Project "
                              "settings → Credentials.");
    case Kind::missingIssuerID:
        return QStringLiteral("The linked App Store Connect credential is missing its Issuer ID. Edit it in Project "
                              "settings → Credentials.");
    case Kind::missingSecret:
        return QStringLiteral("The linked credential is missing its secret in the system keyring. This can happen after "
                              "restoring to a new computer or if the keyring item was deleted. Open Project settings → "
                              "Credentials and re-upload the .p8 / service-account JSON.");
    // Kept apart from missingSecret: here the keyring gave no answer, so advice to upload the key
    // again would be misleading.
    case Kind::keyringCannotTell:
        return SecretStore::describe(m_keyring);
    case Kind::malformedSecret:
        return QStringLiteral(
            "The stored .p8 key isn't valid UTF-8 text. Re-upload it in Project settings → Credentials.");
    }
    return {};
}

PublishSheet::PublishSheet(std::shared_ptr<Project> project, ModelContext &context, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_context(context)
    , m_services(std::move(services))
{
    // Each service the caller left empty gets its default, and one that was supplied is kept. The
    // folder function has to be set before the manifest is loaded below, because projectFolder()
    // calls it.
    if (!m_services.projectFolder)
        m_services.projectFolder = [](const Project &project) { return ProfileStore::projectFolder(project); };
    ChoiceServices &choice = m_services.choice;
    if (!choice.aiReady)
        choice.aiReady = [] { return AIClient::isReady(); };
    if (!choice.writeTVPrivacyPolicy)
        choice.writeTVPrivacyPolicy = [](QString name, QString does, QString url, QString current, QString language) {
            return TVPrivacyPolicyWriter::write(name, does, url, current, language, nullptr);
        };
    if (!choice.scheduleVault)
        choice.scheduleVault = &VaultSync::scheduleShared;
    if (!choice.now)
        choice.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!choice.hasPublishedScreens)
        choice.hasPublishedScreens = [](const QString &folder) { return PublishedScreens::hasRecords(folder); };
    m_manifest = PublishManifest::load(projectFolder());
    // Every state change passes here, whichever code path set the value.
    connect(this, &PublishSheet::changed, this, &PublishSheet::announceRequests);
    // A key the keyring could not tell about is looked up again once it answers, and a ready key
    // is looked up again when the keyring is heard locked or silent, or without a keyring yet
    // (that news comes with a change of the doubt too): the rows say what is true now.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::doubtChanged, this, [this] {
        // Both are refreshed before the signal, so views reading the sheet in response already see
        // the new state.
        refreshCredentialStatuses();
        readAutoFixReadiness();
        Q_EMIT changed();
    });
}

// Compares each request with the one raised last and signals only on a difference. Clearing a
// request also counts as a difference but emits nothing; it just makes the next one new. An error
// that is cleared and set again with the same text is raised a second time only if changed() came
// in between.
void PublishSheet::announceRequests()
{
    // Each is noted before it is raised: a view that answers at once re-enters with the new state.
    if (m_hardError != m_raisedError) {
        m_raisedError = m_hardError;
        if (m_hardError)
            Q_EMIT hardErrorRaised(*m_hardError);
    }
    // Gaps are told apart by id alone, so altering the contents of a gap under the same id does
    // not raise it again.
    const std::optional<QUuid> gap = m_accessGap ? std::optional(m_accessGap->id) : std::nullopt;
    if (gap != m_raisedGap) {
        m_raisedGap = gap;
        if (m_accessGap)
            Q_EMIT accessGapRaised(*m_accessGap);
    }
    if (m_wizardStore != m_raisedWizard) {
        m_raisedWizard = m_wizardStore;
        if (m_wizardStore)
            Q_EMIT wizardRequested(*m_wizardStore);
    }
    // The flag has to drop to false, with a changed() seen, before the folder can be asked for
    // again.
    if (m_isPickingExportFolder != m_raisedFolderPick) {
        m_raisedFolderPick = m_isPickingExportFolder;
        if (m_isPickingExportFolder)
            Q_EMIT exportFolderRequested();
    }
}

PublishSheet::~PublishSheet()
{
    // A run still going on holds the sheet through a guarded pointer and ends at its next step.
    if (m_exportTask)
        m_exportTask->cancel();
}

QString PublishSheet::projectFolder() const
{
    return m_services.projectFolder(*m_project);
}

ProfileStore &PublishSheet::profiles() const
{
    // Taken when first needed: the shared store opens the profiles' secrets.
    return m_services.profiles ? *m_services.profiles : ProfileStore::shared();
}

// An identifier that was never set and one that is an empty string both count as missing. GitHub
// needs none here, so it never does.
bool PublishSheet::isAppIdentifierMissing(CredentialType store) const
{
    switch (store) {
    case CredentialType::appStoreConnect:
        return m_project->bundleID().value_or(QString()).isEmpty();
    case CredentialType::googlePlay:
        return m_project->packageName().value_or(QString()).isEmpty();
    case CredentialType::github:
        return false;
    }
    return false;
}

// Choosing both stores is not enough: a project without Apple platforms still gives false.
bool PublishSheet::uploadsToAppStore() const
{
    return m_project->hasApplePlatforms()
        && (m_destination == Destination::appStore || m_destination == Destination::both);
}

// Looks at the disk on each call and stops at the first file found. With three locales that is at
// most six lookups. A path alone does not count, since the file behind it may be gone.
bool PublishSheet::canSendCreativeAssets() const
{
    if (!ProjectPlatforms::hasIPhoneOrIPad(*m_project))
        return false;
    if (m_destination == Destination::googlePlay)
        return false;
    const QString folder = projectFolder();
    for (const LocaleCode &locale : m_project->locales()) {
        for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
            const auto path = CreativeAssetStore::filePath(folder, placement, locale);
            if (path && QFileInfo(*path).isFile())
                return true;
        }
    }
    return false;
}

// A text already in the listing keeps this true even when the project has no tvOS platform.
bool PublishSheet::needsTVPrivacyPolicy() const
{
    return m_project->platforms().contains(TargetPlatform::tvos) || m_project->listing().tvPrivacyPolicy.has_value();
}

QList<AppleDevice> PublishSheet::appleDevices() const
{
    return ::appleDevices(m_project->platforms());
}

// Depends on the destination and the project only, not on the devices the user ticked. For two
// Apple platforms and one other, both stores and download give three, the App Store two and Google
// Play one.
QList<TargetPlatform> PublishSheet::destinationPlatforms() const
{
    QList<TargetPlatform> result;
    for (TargetPlatform platform : m_project->platforms()) {
        const bool apple = family(platform) == PlatformFamily::apple;
        switch (m_destination) {
        case Destination::both:
        case Destination::download:
            result.append(platform);
            break;
        case Destination::appStore:
            if (apple)
                result.append(platform);
            break;
        case Destination::googlePlay:
            if (!apple)
                result.append(platform);
            break;
        }
    }
    return result;
}

// With fewer than two platforms there is nothing to choose. Screenshots or previews are then
// enough by themselves, while listing copy alone needs two Apple devices and a destination other
// than Google Play. One Apple device plus one other platform, sending only copy, offers no choice.
bool PublishSheet::offersDeviceChoice() const
{
    if (destinationPlatforms().size() < 2)
        return false;
    return m_includeScreenshots || m_includeAppPreviews
        || (m_includeListingCopy && m_destination != Destination::googlePlay && appleDevices().size() >= 2);
}

// When no choice is offered the selection is ignored and all Apple devices go, so leftover ticks
// cannot drop one. Otherwise platforms and devices, being different types, are matched through
// their App Store codes; platforms without a code are skipped, and a selection without Apple
// platforms yields an empty list.
QList<AppleDevice> PublishSheet::appleDevicesToPublish() const
{
    const QList<AppleDevice> devices = appleDevices();
    if (!offersDeviceChoice())
        return devices;
    QSet<QString> codes;
    for (TargetPlatform platform : m_selectedPlatforms) {
        if (const auto code = StoreCodes::appStorePlatformCode(platform))
            codes.insert(*code);
    }
    QList<AppleDevice> kept;
    for (AppleDevice device : devices) {
        if (codes.contains(StoreCodes::appStorePlatformCode(device)))
            kept.append(device);
    }
    return kept;
}

// The order of the tests is the rule: a summary wins over violations, and violations win over a
// run in flight. beginRun() clears the summary but not the violations, so those must be emptied
// before the progress can show.
PublishSheet::Step PublishSheet::step() const
{
    if (m_summary)
        return m_summary->hasProblems() ? Step::results : Step::success;
    if (!m_listingViolations.isEmpty())
        return Step::listingCheck;
    if (m_inFlight)
        return m_review ? Step::review : Step::progress;
    return Step::choosing;
}

bool PublishSheet::showsBottomBar() const
{
    return !m_summary && m_listingViolations.isEmpty() && !m_review;
}

// The fields are copied as they stand now, but the project goes along as a pointer, so later edits
// to it remain visible through the result.
UploadItems::Choices PublishSheet::itemChoices() const
{
    UploadItems::Choices choices;
    choices.project = m_project;
    choices.projectFolder = projectFolder();
    choices.release = m_release;
    choices.selectedLocales = m_selectedLocales;
    choices.selectedPlatforms = m_selectedPlatforms;
    choices.includePrivacyPolicy = m_includePrivacyPolicy;
    choices.sendWhatsNewApple = m_sendWhatsNewApple;
    choices.sendPromoText = m_sendPromoText;
    choices.noteDeviceChoice = m_noteDeviceChoice;
    choices.uploadsToAppStore = uploadsToAppStore();
    choices.needsTVPrivacyPolicy = needsTVPrivacyPolicy();
    return choices;
}

std::optional<QList<ListingViolation>> PublishSheet::tooLongViolations(const QString &errorText) const
{
    return LengthRejection::tooLongViolations(errorText, m_project->listing(), m_project->locales());
}

void PublishSheet::recordUploads(
    PublishStore store, const QList<SentGroup> &groups, const QList<QPair<TargetPlatform, LocaleCode>> &failed)
{
    // Failures are looked up by platform and locale joined with "|". A group found among them is
    // skipped, and an earlier manifest entry for it stays as it was; a group that went through
    // replaces its entry.
    QSet<QString> failedKeys;
    for (const auto &[platform, locale] : failed)
        failedKeys.insert(rawValue(platform) + QLatin1Char('|') + locale.rawValue);
    for (const SentGroup &group : groups) {
        if (failedKeys.contains(rawValue(group.platform) + QLatin1Char('|') + group.locale.rawValue))
            continue;
        m_manifest.entries.insert(PublishManifest::entryKey(store, group.platform, group.locale),
            PublishManifest::Entry {QDateTime::currentDateTimeUtc(), group.count, PublishManifest::Source::upload});
    }
    Q_EMIT changed();
    try {
        PublishManifest::save(m_manifest, projectFolder());
    } catch (...) {
        // Advisory record: the sheet already shows the entries.
    }
}

// Prepending keeps the newest line at index 0, which the progress page relies on for its first
// row.
void PublishSheet::logProgress(const QString &line)
{
    m_progressLog.prepend(line);
    Q_EMIT changed();
}

// The former token is replaced, not cancelled, so cancel() reaches only the latest run and an
// earlier one should be over by now. This sets the in-flight flag but emits no changed().
std::shared_ptr<CancelToken> PublishSheet::beginRun()
{
    m_inFlight = true;
    m_progressLog.clear();
    m_progressCompleted = 0;
    m_progressTotal = 0;
    m_board.reset();
    m_summary.reset();
    m_hardError.reset();
    m_exportTask = CancelToken::make();
    return m_exportTask;
}

// Only asks the run to stop. m_inFlight and the progress stay as they are until the run itself
// ends; before the first run there is no token and nothing happens.
void PublishSheet::cancel()
{
    if (m_exportTask)
        m_exportTask->cancel();
}

void PublishSheet::launch(QCoro::Task<void> task)
{
    // Set before the coroutine starts, since QCoro tasks begin at once and may finish before
    // launch() returns. Setting it afterwards could leave it true for good.
    m_taskRunning = true;
    // The pointer and the task are parameters, not captures: parameters are moved into the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<PublishSheet> self, QCoro::Task<void> inner) -> QCoro::Task<void> {
        // The run and the export end every failure inside themselves.
        try {
            co_await std::move(inner);
        } catch (...) {
        }
        // The sheet may have been destroyed while the task was suspended. The flag is cleared
        // before the signal, so a listener sees the task as ended and can launch the next.
        if (self) {
            self->m_taskRunning = false;
            Q_EMIT self->taskEnded();
        }
    }(QPointer(this), std::move(task));
}
