// The store run as the sheet starts and shows it: the plan taken from the choices, the credential
// lookups, and the sheet's state from what the run reports.

#include "app/core/Utf8.h"
#include "app/ui/publish/PublishSheet.h"

#include "app/core/KeepAwake.h"
#include "app/core/PrivateFolder.h"
#include "app/core/ProfileStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/Haptics.h"
#include "app/publish/PublishRunSupport.h"

#include <QDir>
#include <QPointer>
#include <QStringDecoder>

using Job = UploadBoard::Job;
using Store = UploadBoard::Store;

namespace {

// Reads the secret from the newer keychain and falls back to the legacy one. The result keeps
// three outcomes apart: found, none, and cannot tell. Callers rely on that, because none leads to
// the setup wizard while cannot tell stops the run with an error.
SecretRead<QByteArray> readStoredSecret(const PublishSheet::Services &services, const QUuid &id)
{
    const auto read = [&services](const QUuid &credential, SecretStore::Keychain keychain) {
        return services.lookupSecret ? services.lookupSecret(credential, keychain)
                                     : CredentialSync::lookupSecretIn(keychain, credential);
    };
    auto secret = read(id, SecretStore::Keychain::dataProtection);
    // Only a keychain that answered "none" sends the read on to the older one: an older copy is
    // never carried over a secret the keyring could not show just now.
    if (!secret.isNone())
        return secret;
    auto legacy = read(id, SecretStore::Keychain::legacy);
    // Covers both none and cannot tell, so a legacy keychain that fails to answer is not reported
    // as a missing secret.
    if (!legacy.isFound())
        return legacy;
    // Carry an older item over, so the next run finds it where it belongs.
    try {
        // A failed copy is swallowed on purpose: the secret is already in hand and this run can
        // use it. The next read then finds nothing in the newer keychain and comes through here
        // again.
        if (services.writeSecret)
            services.writeSecret(legacy.value(), id);
        else
            CredentialSync::writeSecret(legacy.value(), id);
    } catch (...) {
    }
    return legacy;
}

} // namespace

// Finds the row by id, first directly and then by scanning a checked fetch of the rows. The scan
// tells a store that could not be read (fetchFailed) from a row that is gone (rowMissing), which a
// throwing or empty direct find cannot do.
PublishSheet::Lookup<std::shared_ptr<CredentialSet>> PublishSheet::credentialRow(const QUuid &id)
{
    try {
        if (auto row = m_context.find<CredentialSet>(id))
            return row;
    } catch (...) {
    }
    QList<std::shared_ptr<CredentialSet>> rows;
    try {
        rows = m_context.fetchChecked<CredentialSet>();
    } catch (const std::exception &error) {
        return CredentialLookupFailure(
            CredentialLookupFailure::Kind::fetchFailed, UserFacing::report(error, UserFacing::Activity::general));
    }
    for (const auto &row : rows) {
        if (row->id() == id)
            return row;
    }
    return CredentialLookupFailure(CredentialLookupFailure::Kind::rowMissing);
}

// Collects the three parts of the App Store key and stops at the first that is missing. The row's
// fields are checked before the secret, so the keychain is not read for a row without a key ID or
// issuer ID. An unset field and an empty one count the same.
PublishSheet::Lookup<ASCUploader::Credentials> PublishSheet::ascCredentials()
{
    using Kind = CredentialLookupFailure::Kind;
    const std::optional<QUuid> id = m_project->ascCredentialID();
    if (!id)
        return CredentialLookupFailure(Kind::noProjectLink);
    auto row = credentialRow(*id);
    if (const auto *failure = std::get_if<CredentialLookupFailure>(&row))
        return *failure;
    const auto &credential = std::get<std::shared_ptr<CredentialSet>>(row);
    const QString keyID = credential->ascKeyID().value_or(QString());
    if (keyID.isEmpty())
        return CredentialLookupFailure(Kind::missingKeyID);
    const QString issuerID = credential->ascIssuerID().value_or(QString());
    if (issuerID.isEmpty())
        return CredentialLookupFailure(Kind::missingIssuerID);
    const auto secret = readStoredSecret(m_services, *id);
    // This test comes first, then none; only a found secret reaches value() below.
    if (secret.cannotTell())
        return CredentialLookupFailure::keyring(secret.status());
    if (secret.isNone())
        return CredentialLookupFailure(Kind::missingSecret);
    // The key is passed on as text, so bytes that are not valid UTF-8 end here as malformedSecret
    // instead of being altered by a lenient conversion.
    const std::optional<QString> pem = strictUtf8(secret.value());
    if (!pem)
        return CredentialLookupFailure(Kind::malformedSecret);
    return ASCUploader::Credentials {keyID, issuerID, *pem};
}

// Unlike the App Store lookup this one never reads the credential's row: the project's link and
// the stored bytes are enough, and the bytes are passed on undecoded.
PublishSheet::Lookup<PlayUploader::Credentials> PublishSheet::playCredentials()
{
    using Kind = CredentialLookupFailure::Kind;
    const std::optional<QUuid> id = m_project->playCredentialID();
    if (!id)
        return CredentialLookupFailure(Kind::noProjectLink);
    auto secret = readStoredSecret(m_services, *id);
    if (secret.cannotTell())
        return CredentialLookupFailure::keyring(secret.status());
    if (secret.isNone())
        return CredentialLookupFailure(Kind::missingSecret);
    return PlayUploader::Credentials {std::move(secret).value()};
}

void PublishSheet::applyProgress(const PublishExporter::Progress &progress)
{
    // Newest message first; the step and total simply replace the last ones.
    m_progressLog.prepend(progress.message);
    m_progressCompleted = progress.step;
    m_progressTotal = progress.total;
    Q_EMIT changed();
}

// Gathers what a retry has to send: the board's unfinished cells, plus locales that failed before
// upload and so may not show on the board. Nullopt means nothing is left. Don't hand that result
// straight to runStoreUpload, where nullopt stands for a full run.
std::optional<UploadRetry> PublishSheet::retryCells(const PublishExporter::Summary &summary) const
{
    UploadRetry retry = m_board ? m_board->unfinishedCells() : UploadRetry();
    // A locale without a translation lacks its listing in both stores and its screenshots on each
    // selected platform. With two platforms selected, one failed locale makes four inserts: two
    // listings and two screenshot rows.
    for (const PublishExporter::LocaleFailure &failure : summary.translationFailures) {
        retry.insert(Store::apple, Job::listing(), failure.locale.rawValue);
        retry.insert(Store::google, Job::listing(), failure.locale.rawValue);
        for (TargetPlatform platform : m_selectedPlatforms)
            retry.insert(storeOf(platform), Job::screenshots(platform), failure.locale.rawValue);
    }
    for (const auto &[platform, stats] : summary.perPlatform) {
        for (const LocaleCode &locale : stats.failedLocales)
            retry.insert(storeOf(platform), Job::screenshots(platform), locale.rawValue);
    }
    if (retry.isEmpty())
        return std::nullopt;
    return retry;
}

// Checks the credentials, turns the user's choices into a plan, makes the working folder and
// launches the run. The checks that can stop the start all come before beginRun. A retry narrows
// the plan to its own rows; without one the whole selection is sent.
void PublishSheet::runStoreUpload(std::optional<UploadRetry> retry)
{
    using Kind = CredentialLookupFailure::Kind;
    m_lastRunWasStoreUpload = true;
    const bool toAppStore = m_destination == Destination::appStore || m_destination == Destination::both;
    const bool toPlay = m_destination == Destination::googlePlay || m_destination == Destination::both;
    // Used only for the started report and the log line: a retry counts its own locale ids, a full
    // run the selected locales.
    const qsizetype countedLocales = retry ? retry->allIds().size() : m_selectedLocales.size();

    // Sorts a failed lookup into one of two outcomes. A missing link, row, key part or secret
    // opens the wizard for that store, while a lookup that got no answer becomes an error text
    // starting with the store's name.
    const auto stopAtCredentials = [this](const CredentialLookupFailure &failure, CredentialType store,
                                       const QString &prefix) {
        // A key the keyring cannot show now may well be kept: the run stops with the keyring's
        // words, never at the wizard for a new key.
        if (failure.kind() == Kind::fetchFailed || failure.kind() == Kind::keyringCannotTell) {
            // Through the one place that turns failures into shown text (log, diagnostics, telemetry).
            m_hardError = prefix + UserFacing::report(BrevanoError(failure.description()), UserFacing::Activity::credentials);
        } else
            m_wizardStore = store;
        Q_EMIT changed();
    };
    if (toAppStore) {
        if (isAppIdentifierMissing(CredentialType::appStoreConnect)) {
            setWizardStore(CredentialType::appStoreConnect);
            return;
        }
        // The credentials are looked up here only to stop early and are then dropped; the run asks
        // for them again through the services set in performStoreUpload. With both stores chosen,
        // a failure here returns before Google Play is checked.
        const auto lookup = ascCredentials();
        if (const auto *failure = std::get_if<CredentialLookupFailure>(&lookup)) {
            stopAtCredentials(*failure, CredentialType::appStoreConnect, QStringLiteral("App Store Connect: "));
            return;
        }
    }
    if (toPlay) {
        if (isAppIdentifierMissing(CredentialType::googlePlay)) {
            setWizardStore(CredentialType::googlePlay);
            return;
        }
        const auto lookup = playCredentials();
        if (const auto *failure = std::get_if<CredentialLookupFailure>(&lookup)) {
            stopAtCredentials(*failure, CredentialType::googlePlay, QStringLiteral("Google Play: "));
            return;
        }
    }

    // Which steps run: the user's choices, narrowed on a retry to the rows it lists.
    const auto listed = [&retry](Store store, const Job &job) { return !retry || retry->hasRow(store, job); };
    // Screenshot rows are kept per platform, so no single job stands for them; one row of the kind
    // is enough to plan the step.
    const auto listedKind = [&retry](Store store, Job::Kind kind) { return !retry || retry->hasRowOfKind(store, kind); };
    const bool google = RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
    const bool hasRelease = m_release != nullptr;
    StoreRun::Plan plan;
    plan.toAppStore = toAppStore;
    plan.toPlay = toPlay;
    plan.retry = retry;
    // These two flags follow the choice and the retry rows alone; the destination travels
    // separately in toAppStore and toPlay.
    plan.appStoreScreenshots = m_includeScreenshots && listedKind(Store::apple, Job::Kind::screenshots);
    plan.playScreenshots = m_includeScreenshots && listedKind(Store::google, Job::Kind::screenshots);
    plan.anyScreenshots = plan.appStoreScreenshots || plan.playScreenshots;
    plan.playFeatureGraphic = m_includeFeatureGraphic && toPlay && google && listed(Store::google, Job::featureGraphic());
    plan.playIcon = m_includeAppIcon && toPlay && google && listed(Store::google, Job::icon());
    plan.appStorePreviews = m_includeAppPreviews && toAppStore && listedKind(Store::apple, Job::Kind::previews);
    plan.appStoreCreatives
        = m_includeCreativeAssets && toAppStore && canSendCreativeAssets() && listed(Store::apple, Job::creatives());
    plan.appStoreListing = m_includeListingCopy && toAppStore && listed(Store::apple, Job::listing());
    plan.playListing = m_includeListingCopy && toPlay && listed(Store::google, Job::listing());
    // Planned only while listing copy is off, so a plan never holds both this step and the App
    // Store listing.
    plan.appStorePrivacy = m_includePrivacyPolicy && uploadsToAppStore() && toAppStore && !m_includeListingCopy
        && listed(Store::apple, Job::privacy());
    // Needs a release, at least one of the two texts switched on and at least one device chosen
    // for the notes. Play notes have no device choice.
    plan.appStoreNotes = m_includeReleaseNotes && toAppStore && hasRelease && (m_sendWhatsNewApple || m_sendPromoText)
        && !m_noteDeviceChoice.isEmpty() && listed(Store::apple, Job::notes());
    plan.playNotes
        = m_includeReleaseNotes && toPlay && hasRelease && m_sendWhatsNewPlay && listed(Store::google, Job::notes());

    // A plan without a single step stops here, before a folder is made or the run begins. A new
    // step needs its flag in this test too, or choosing it alone would end in this error.
    if (!plan.anyScreenshots && !plan.playFeatureGraphic && !plan.playIcon && !plan.appStorePreviews
        && !plan.appStoreCreatives && !plan.appStoreListing && !plan.playListing && !plan.appStorePrivacy
        && !plan.appStoreNotes && !plan.playNotes) {
        setHardError(QStringLiteral("Pick Release notes, Screenshots, Listing copy, or (for the Play Store) the app icon "
                                    "or feature graphic to upload. App previews still need ‘Download to computer’ for "
                                    "manual upload."));
        return;
    }
    // Previews, creative assets, the privacy policy and notes don't ask for the render pass, so a
    // run with only those skips it.
    plan.renderFirst
        = plan.anyScreenshots || plan.playFeatureGraphic || plan.playIcon || plan.appStoreListing || plan.playListing;

    // The working folder lives in the user's private temporary folder; without one the run could
    // not render or keep its files, so the start stops here.
    const std::optional<QString> base = m_services.temporaryFolder.isEmpty()
        ? PrivateFolder::temporary()
        : std::optional<QString>(m_services.temporaryFolder);
    // A fresh UUID gives each run its own folder, so a retry does not mix its files with those of
    // an earlier run.
    const QString folderName = QStringLiteral("vandrelstore-upload-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The base is tested first, so it is dereferenced only when there is one.
    if (!base || !QDir().mkpath(QDir(*base).filePath(folderName))) {
        setHardError(QStringLiteral("Couldn't make a working folder for the upload in the temporary folder. Free some "
                                    "disk space or check the folder's permissions, then try again."));
        return;
    }
    plan.folder = QDir(*base).filePath(folderName);

    // A retry takes its locales from three kinds of row and ignores the sheet's selection. Listing
    // rows for de and fr and a screenshot row for de give the set {de, fr}. Rows of other kinds,
    // such as notes, add no locale here.
    if (retry) {
        QSet<LocaleCode> locales;
        for (Job::Kind kind : {Job::Kind::screenshots, Job::Kind::listing, Job::Kind::featureGraphic}) {
            for (const QString &id : retry->idsOfKind(kind))
                locales.insert(LocaleCode(id));
        }
        plan.selection.locales = locales;
        plan.selection.platforms = retry->screenshotPlatforms();
    } else {
        plan.selection.locales = m_selectedLocales;
        plan.selection.platforms = m_selectedPlatforms;
    }
    plan.selection.screenshots = plan.anyScreenshots;
    // Previews and creative assets stay out of this selection; the plan's own flags above carry
    // them.
    plan.selection.appPreviews = false;
    plan.selection.listingCopy = plan.appStoreListing || plan.playListing;
    plan.selection.featureGraphic = plan.playFeatureGraphic;
    plan.selection.appIcon = plan.playIcon;
    plan.selection.creativeAssets = false;
    plan.selection.existingMode = m_existingMode;
    plan.selection.neverTranslate = m_neverTranslate;

    plan.destination = rawValue(m_destination);
    plan.projectFolder = projectFolder();
    plan.choices = itemChoices();
    plan.existingMode = m_existingMode;
    plan.appleDevices = appleDevicesToPublish();
    plan.createReleaseForNotes = m_createReleaseForNotes;
    // Keep this after the last early return: endStoreRun clears the in-flight state, and it is
    // called when a StoreRun ends, which a start that stopped above never creates.
    plan.cancel = beginRun();
    Q_EMIT changed();

    publishrun::started(rawValue(m_destination), m_selectedPlatforms, int(countedLocales));
    publishrun::crashLog(
        QStringLiteral("store upload started — %1, %2 locale(s)").arg(rawValue(m_destination)).arg(countedLocales));

    // The lambda captures nothing and takes the sheet and plan as parameters, because a coroutine
    // keeps its parameters in its own frame while captures would go away with the lambda object.
    // The guarded pointer covers a sheet deleted before the body starts, and the keep-awake
    // activity is ended in that case too.
    launch([](QPointer<PublishSheet> self, StoreRun::Plan plan) -> QCoro::Task<void> {
        beginKeepAwakeActivity(QStringLiteral("Uploading to the stores"));
        if (self)
            co_await self->performStoreUpload(std::move(plan));
        endKeepAwakeActivity();
    }(QPointer(this), std::move(plan)));
}

// Runs one StoreRun as a child of the sheet, connects its signals to the sheet's state and then,
// if asked, goes on to the release build. The profile store is marked busy for the whole stretch,
// release build included.
QCoro::Task<void> PublishSheet::performStoreUpload(StoreRun::Plan plan)
{
    // Held as a local so that endBusy at the end can be reached without going through the sheet.
    ProfileStore &profileStore = profiles();
    profileStore.beginBusy();
    StoreRun::Services services;
    services.exportOptions = m_services.exportOptions;
    services.clock = m_services.clock;
    services.allowLoopbackPeers = m_services.allowLoopbackPeers;
    services.jitter = m_services.jitter;
    services.previewCheck = m_services.previewCheck;
    // The run is the sheet's child: it asks only while the sheet is there.
    services.appStoreCredentials = [this]() -> StoreRun::Lookup<ASCUploader::Credentials> {
        auto lookup = ascCredentials();
        if (const auto *failure = std::get_if<CredentialLookupFailure>(&lookup))
            return failure->description();
        return std::get<ASCUploader::Credentials>(std::move(lookup));
    };
    services.playCredentials = [this]() -> StoreRun::Lookup<PlayUploader::Credentials> {
        auto lookup = playCredentials();
        if (const auto *failure = std::get_if<CredentialLookupFailure>(&lookup))
            return failure->description();
        return std::get<PlayUploader::Credentials>(std::move(lookup));
    };
    // The guarded pointer turns null when the sheet takes the run with it, so the deleteLater
    // below cannot hit a deleted object.
    QPointer<StoreRun> run = new StoreRun(std::move(plan), std::move(services), this);
    connect(run, &StoreRun::logged, this, &PublishSheet::logProgress);
    connect(run, &StoreRun::exportProgress, this, &PublishSheet::applyProgress);
    connect(run, &StoreRun::boardReady, this, &PublishSheet::setBoard);
    connect(run, &StoreRun::reviewAsked, this, &PublishSheet::setReview);
    connect(run, &StoreRun::uploadsSent, this, &PublishSheet::recordUploads);
    connect(run, &StoreRun::ended, this, &PublishSheet::endStoreRun);
    QPointer self(this);
    // The sheet may be gone when the run ends (it takes the run with it): only locals from here.
    co_await run->run();
    if (run)
        run->deleteLater();
    // A finished run goes on with the release build when the sheet asks for one.
    if (self && self->m_includeReleaseBuild && self->m_summary) {
        // The release build writes into a copy in this coroutine's frame, which stays valid if the
        // sheet goes away during the wait. The copy is put back only when the sheet is still
        // there.
        PublishExporter::Summary summary = *self->m_summary;
        auto release = self->performReleaseBuild(&summary);
        co_await std::move(release);
        if (self) {
            self->m_summary = summary;
            Q_EMIT self->changed();
        }
    }
    profileStore.endBusy();
}

// Puts the sheet back to idle and shows how the run ended. The review, in-flight mark and task are
// cleared for every kind of ending, before the result is set, so listeners to changed() see both
// together.
void PublishSheet::endStoreRun(const StoreRun::Ending &ending)
{
    using Kind = StoreRun::Ending::Kind;
    m_review.reset();
    m_inFlight = false;
    m_exportTask.reset();
    switch (ending.kind) {
    case Kind::finished:
        // performStoreUpload looks at this summary after the run to decide on the release build.
        m_summary = ending.summary;
        break;
    case Kind::cancelled:
        m_hardError = QStringLiteral("Cancelled. Already-uploaded screenshots remain in the store.");
        break;
    // Nothing is shown here, neither an error nor a summary.
    case Kind::declined:
        break;
    case Kind::accessGap:
        if (ending.gap)
            m_accessGap = AccessGapItem {QUuid::createUuid(), *ending.gap};
        break;
    case Kind::failed:
        // Listing violations take the place of the message; the message is shown only when there
        // are none.
        if (!ending.violations.isEmpty())
            m_listingViolations = ending.violations;
        else
            m_hardError = ending.message;
        break;
    }
    Q_EMIT changed();
    if (ending.kind == Kind::finished || ending.kind == Kind::accessGap)
        Haptics::perform();
}
