// The publish sheet's choosing form: its opening rules, what may be sent where, the devices and
// languages with their upload marks, the destination, the credential rows and the main button.

#include "app/ui/publish/PublishSheet.h"

#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/publish/RelativeDate.h"

#include <algorithm>

namespace {

// Lists at most six names and counts the rest, so a tooltip stays short: 8 names give the first
// six followed by " (+2 more)", while exactly 6 give no suffix. The order is the caller's, so both
// badge methods sort before they build the list.
QString badgeNames(QStringList names)
{
    const qsizetype shown = std::min<qsizetype>(6, names.size());
    QString text = QStringList(names.mid(0, shown)).join(QStringLiteral(", "));
    if (names.size() > 6)
        text += QStringLiteral(" (+%1 more)").arg(names.size() - 6);
    return text;
}

ChipBadge uploadedBadge(const QString &help)
{
    return {QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, help, QStringLiteral("Uploaded")};
}

} // namespace

// ---- Opening.

void PublishSheet::prepare()
{
    // The manifest has to be loaded before the selection rules run, because initialLocales() and
    // initialPlatforms() choose by what it lacks. The members are written directly, not through
    // their setters, so the view hears one changed() at the end instead of one for each field.
    m_manifest = PublishManifest::load(projectFolder());
    applyInitialSelection();
    if (m_services.choice.hasPublishedScreens(projectFolder()))
        m_existingMode = PublishExporter::ExistingMode::changedOnly;
    // Linking comes before the statuses are worked out, so that a credential linked here already
    // counts in the rows shown at opening.
    linkSoleCredentials();
    refreshCredentialStatuses();
    Q_EMIT changed();
}

// Picks one locale to start with: the default locale while it has no entry for the project's
// platforms, otherwise the first project locale without one. With en as the default and entries
// for en and de but not fr, the result is {fr}. When each locale has an entry the set is empty,
// and canPublish() stays false until the user picks a language.
QSet<LocaleCode> PublishSheet::initialLocales() const
{
    const QSet<TargetPlatform> platforms(m_project->platforms().begin(), m_project->platforms().end());
    const LocaleCode defaultLocale = m_project->defaultLocale();
    if (!m_manifest.hasEntry(defaultLocale, platforms))
        return {defaultLocale};
    for (const LocaleCode &locale : m_project->locales())
        if (!m_manifest.hasEntry(locale, platforms))
            return {locale};
    return {};
}

// Keeps the project's platforms that have no entry for the given locales. The result can be empty
// when all of them have been sent, so callers must not rely on at least one device being selected.
QSet<TargetPlatform> PublishSheet::initialPlatforms(const QSet<LocaleCode> &locales) const
{
    QSet<TargetPlatform> platforms;
    for (const TargetPlatform platform : m_project->platforms())
        if (!m_manifest.hasEntry(platform, locales))
            platforms.insert(platform);
    return platforms;
}

// The steps build on each other: locales come first because the platform choice and the
// translation switch are both judged against them. Locales already chosen are kept, and the
// release block comes last because it sets the destination from the note choices.
void PublishSheet::applyInitialSelection()
{
    if (m_selectedLocales.isEmpty())
        m_selectedLocales = initialLocales();
    // The opener's store hint is ignored for a release, whose destination follows from its notes,
    // and also when that store is not offered, for example Google Play while the remote flag is
    // off. The destination then keeps its present value.
    if (!m_release && m_startStore) {
        const QList<Destination> offered = offeredDestinations();
        if (*m_startStore == PlatformFamily::apple && offered.contains(Destination::appStore))
            m_destination = Destination::appStore;
        else if (*m_startStore == PlatformFamily::google && offered.contains(Destination::googlePlay))
            m_destination = Destination::googlePlay;
    }
    // Start devices are cut down to those the project has. If some remain they replace an existing
    // selection; if none do, the selection is filled from the manifest only when it is still
    // empty.
    QSet<TargetPlatform> common;
    for (const TargetPlatform platform : m_project->platforms())
        if (m_startDevices.contains(platform))
            common.insert(platform);
    if (!common.isEmpty())
        m_selectedPlatforms = common;
    else if (m_selectedPlatforms.isEmpty())
        m_selectedPlatforms = initialPlatforms(m_selectedLocales);
    // Translation is switched off only when something was already sent for the selected locales
    // and none of their texts is outdated. A first upload, or a stale translation, leaves
    // translating on.
    bool anySent = false;
    for (const TargetPlatform platform : m_project->platforms())
        anySent = anySent || m_manifest.hasEntry(platform, m_selectedLocales);
    m_neverTranslate = anySent
        && !m_project->listing().hasOutdatedTranslations(m_selectedLocales, m_project->defaultLocale());
    if (m_startWith == PublishStart::screenshots)
        m_includeScreenshots = true;
    if (m_startWith == PublishStart::listing) {
        m_includeListingCopy = true;
        m_includePrivacyPolicy = true;
    }
    if (m_release) {
        m_includeReleaseNotes = true;
        // All Apple devices are ticked before the destination is worked out, because
        // releaseNotesDestination() reads an empty device choice as nothing to send to Apple.
        const QList<AppleDevice> devices = appleDevices();
        m_noteDeviceChoice = QSet<AppleDevice>(devices.begin(), devices.end());
        m_destination = releaseNotesDestination();
    }
}

// ---- What to publish.

QString PublishSheet::headerTitle() const
{
    return m_release ? QStringLiteral("Publish What's New for ") + m_release->versionLabel() : QStringLiteral("Publish");
}

QString PublishSheet::headerSubtitle() const
{
    return m_release ? QStringLiteral("Choose what goes to each store, and in which languages.")
                     : QStringLiteral("Choose what to upload and where to send it.");
}

// The first result is provisional: Google Play alone, or both stores when Apple has a text to send
// and a device to send it to. It counts only if Play can take notes; otherwise the answer is the
// App Store. With all notes on, a project for both families gives both; turning off the Play notes
// gives appStore, and clearing the Apple devices instead gives googlePlay. When neither store has
// anything to send it still returns appStore, and canPublish() is what blocks that case.
PublishSheet::Destination PublishSheet::releaseNotesDestination() const
{
    Destination result = Destination::googlePlay;
    if (m_project->hasApplePlatforms() && (m_sendWhatsNewApple || m_sendPromoText) && !m_noteDeviceChoice.isEmpty())
        result = Destination::both;
    if (RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms() && m_sendWhatsNewPlay)
        return result;
    return Destination::appStore;
}

// Only Google Play as the sole destination rules previews out; a folder export can include them.
// Beyond that, one available platform from the fixed set is enough.
bool PublishSheet::canSendAppPreviews() const
{
    if (m_destination == Destination::googlePlay)
        return false;
    static const QSet<TargetPlatform> withPreviews {TargetPlatform::ios, TargetPlatform::iphoneDuo, TargetPlatform::ipados,
        TargetPlatform::macos, TargetPlatform::tvos, TargetPlatform::visionos};
    const QList<TargetPlatform> platforms = m_project->availablePlatforms();
    return std::any_of(platforms.begin(), platforms.end(), [](TargetPlatform p) { return withPreviews.contains(p); });
}

// Tests for "not App Store only", so the Play images can also go into a folder export, provided
// Google is enabled and the project has a Google platform.
bool PublishSheet::canSendPlayImages() const
{
    return RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms() && m_destination != Destination::appStore;
}

bool PublishSheet::hasTVPrivacyText() const
{
    const auto &map = m_project->listing().tvPrivacyPolicy;
    return map && std::any_of(map->cbegin(), map->cend(), [](const QString &text) { return !text.isEmpty(); });
}

void PublishSheet::chooseListingCopy(bool on)
{
    m_includeListingCopy = on;
    if (on)
        m_includePrivacyPolicy = true;
    Q_EMIT changed();
}

// Asks the writing service for a policy in the default locale and stores it in the project's
// listing. The project is held by its own shared pointer, so a text that arrives after the sheet
// was closed is still saved; only the sheet's own state is skipped then.
QCoro::Task<void> PublishSheet::writeTVPrivacyPolicy()
{
    if (m_writingTVPrivacyPolicy)
        co_return;
    // Set before the first suspension, so a second call made while the text is being written
    // returns at once.
    m_writingTVPrivacyPolicy = true;
    m_tvPrivacyWriteProblem.reset();
    Q_EMIT changed();
    QPointer self(this);
    const std::shared_ptr<Project> project = m_project;
    const LocaleCode locale = project->defaultLocale();
    const Listing listing = project->listing();
    const QString name = listing.name.contains(locale) ? listing.name.value(locale) : project->name();
    std::optional<QString> written;
    std::optional<QString> problem;
    // A cancelled request leaves both `written` and `problem` empty: nothing is stored and no
    // error is shown. Other exceptions become the message under the field.
    try {
        auto task = m_services.choice.writeTVPrivacyPolicy(name, project->brief(), listing.privacyURL, QString(), locale.rawValue);
        written = co_await std::move(task);
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        problem = UserFacing::report(error, UserFacing::Activity::ai);
    }
    if (written) {
        // The listing is read again after the wait, because the copy taken at the start may be out
        // of date by now. Writing that copy back would undo edits made while the service was
        // working.
        Listing latest = project->listing();
        LocaleTexts map = latest.tvPrivacyPolicy.value_or(LocaleTexts());
        map.insert(locale, *written);
        latest.tvPrivacyPolicy = map;
        project->setListing(latest);
    }
    // The sheet may have been destroyed during the wait, so from here its members are reached only
    // through the checked pointer.
    if (!self)
        co_return;
    self->m_tvPrivacyWriteProblem = problem;
    self->m_writingTVPrivacyPolicy = false;
    Q_EMIT self->changed();
}

// ---- Devices and languages.

QList<PlatformFamily> PublishSheet::destinationFamilies() const
{
    switch (m_destination) {
    case Destination::appStore:
        return {PlatformFamily::apple};
    case Destination::googlePlay:
        return {PlatformFamily::google};
    case Destination::both:
        return {PlatformFamily::apple, PlatformFamily::google};
    case Destination::download:
        break;
    }
    return {};
}

// Describes which of the selected languages were already sent for this device, or returns nothing
// when the manifest has none. The manifest is looked up per store, platform and locale, so a
// language without its own entry is left out of the tooltip.
std::optional<ChipBadge> PublishSheet::deviceUploadBadge(TargetPlatform platform) const
{
    if (!m_manifest.hasEntry(platform, m_selectedLocales))
        return std::nullopt;
    QList<QPair<QString, PublishManifest::Entry>> found;
    for (const LocaleCode &locale : m_selectedLocales) {
        const auto it = m_manifest.entries.constFind(PublishManifest::entryKey(publishStore(platform), platform, locale));
        if (it != m_manifest.entries.cend())
            found.append({locale.rawValue, it.value()});
    }
    // Newest upload first, with ties ordered by locale code. The set has no fixed order, so
    // without the tie-break the names could swap places between calls. The first element then also
    // supplies the "Last" time: de sent yesterday and fr today gives "fr, de" with the time of fr.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.second.uploadedAt != b.second.uploadedAt ? a.second.uploadedAt > b.second.uploadedAt : a.first < b.first;
    });
    QStringList names;
    for (const auto &pair : found)
        names << pair.first;
    const QString when = found.isEmpty() ? QString() : RelativeDate::format(found.first().second.uploadedAt, m_services.choice.now());
    const QString store = family(platform) == PlatformFamily::apple ? QStringLiteral("App Store") : QStringLiteral("Google Play");
    return uploadedBadge(QStringLiteral("Uploaded to ") + store + QStringLiteral(" for ") + badgeNames(names)
        + QStringLiteral(". Last: ") + when + QStringLiteral("."));
}

// The counterpart of deviceUploadBadge() with the roles exchanged: one locale is looked up across
// the selected platforms, and the tooltip names devices instead of languages.
std::optional<ChipBadge> PublishSheet::localeUploadBadge(const LocaleCode &locale) const
{
    if (!m_manifest.hasEntry(locale, m_selectedPlatforms))
        return std::nullopt;
    QList<QPair<TargetPlatform, PublishManifest::Entry>> found;
    for (const TargetPlatform platform : m_selectedPlatforms) {
        const auto it = m_manifest.entries.constFind(PublishManifest::entryKey(publishStore(platform), platform, locale));
        if (it != m_manifest.entries.cend())
            found.append({platform, it.value()});
    }
    // The same ordering rule as for devices, newest first, with ties settled by the platform's
    // order. The tooltip's "Last" time relies on it.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.second.uploadedAt != b.second.uploadedAt ? a.second.uploadedAt > b.second.uploadedAt : a.first < b.first;
    });
    QStringList names;
    for (const auto &pair : found)
        names << displayName(pair.first);
    const QString when = found.isEmpty() ? QString() : RelativeDate::format(found.first().second.uploadedAt, m_services.choice.now());
    return uploadedBadge(QStringLiteral("Uploaded for ") + badgeNames(names) + QStringLiteral(". Last: ") + when
        + QStringLiteral("."));
}

// The manifest mark counts only while screenshots are part of what is sent; for a run of listing
// copy alone the answer is false even if the locale has entries.
bool PublishSheet::isLocaleAlreadyUploaded(const LocaleCode &locale) const
{
    return m_includeScreenshots && m_manifest.hasEntry(locale, m_selectedPlatforms);
}

bool PublishSheet::storeSkipsLocale(const LocaleCode &locale, PlatformFamily family)
{
    return family == PlatformFamily::apple ? !UploadItems::isAppStoreLocale(locale) : !UploadItems::isPlayLocale(locale);
}

// Sorted because the selection is an unordered set, so the notice would otherwise list the same
// locales in a varying order.
QList<LocaleCode> PublishSheet::skippedLocales(PlatformFamily family) const
{
    QList<LocaleCode> skipped;
    for (const LocaleCode &locale : m_selectedLocales)
        if (storeSkipsLocale(locale, family))
            skipped.append(locale);
    std::sort(skipped.begin(), skipped.end());
    return skipped;
}

// The count decides the wording: one locale gives "will skip 1 locale", two give "will skip 2
// locales". An empty list still yields a sentence, so the caller decides whether there is a notice
// to show.
QString PublishSheet::skipNotice(PlatformFamily family, const QList<LocaleCode> &locales)
{
    QStringList items;
    for (const LocaleCode &locale : locales)
        items << LocaleCode::flag(locale) + QLatin1Char(' ') + locale.rawValue;
    const bool apple = family == PlatformFamily::apple;
    return (apple ? QStringLiteral("App Store") : QStringLiteral("Play Store")) + QStringLiteral(" will skip ")
        + QString::number(locales.size()) + (locales.size() == 1 ? QStringLiteral(" locale") : QStringLiteral(" locales"))
        + QStringLiteral(" — ") + items.join(QStringLiteral(", ")) + QStringLiteral(". ")
        + (apple ? QStringLiteral("Apple's localization list is fixed and doesn't include them.")
                 : QStringLiteral("Play's supported language list is fixed and doesn't include them."));
}

// Outdated text matters only while translating is switched off, since a run that may translate can
// refresh it.
bool PublishSheet::showsStaleTranslationWarning() const
{
    return m_neverTranslate
        && m_project->listing().hasOutdatedTranslations(m_selectedLocales, m_project->defaultLocale());
}

QString PublishSheet::staleTranslationWarning() const
{
    const QString name = LocaleCode::displayName(m_project->defaultLocale());
    return QStringLiteral("Your ") + (name.isEmpty() ? m_project->defaultLocale().rawValue : name)
        + QStringLiteral(" text changed after some languages were written. Turn this off to translate them again.");
}

// Counts device and language pairs, not devices or languages. Two Apple devices and three locales
// with one entry present give 2 × 3 − 1 = 5. Selected devices of a family outside the destination
// are not counted.
int PublishSheet::unmarkedCount() const
{
    int count = 0;
    for (const PlatformFamily storeFamily : destinationFamilies())
        for (const TargetPlatform platform : m_selectedPlatforms)
            if (family(platform) == storeFamily)
                for (const LocaleCode &locale : m_selectedLocales)
                    if (!m_manifest.entries.contains(PublishManifest::entryKey(publishStore(platform), platform, locale)))
                        ++count;
    return count;
}

// Walks the same pairs as unmarkedCount(), so a change to one loop belongs in the other too.
// Afterwards that count is zero for the current selection.
void PublishSheet::markSelectedAsUploaded()
{
    for (const PlatformFamily storeFamily : destinationFamilies())
        for (const TargetPlatform platform : m_selectedPlatforms)
            if (family(platform) == storeFamily)
                for (const LocaleCode &locale : m_selectedLocales) {
                    const QString key = PublishManifest::entryKey(publishStore(platform), platform, locale);
                    // An existing entry is left alone, so the time and source of a real upload are
                    // not replaced by a manual mark.
                    if (!m_manifest.entries.contains(key))
                        m_manifest.entries.insert(key, {m_services.choice.now(), 0, PublishManifest::Source::manual});
                }
    // Cleared before the attempt, so that an earlier failure does not stay on screen after a
    // successful save.
    m_manifestSaveError.reset();
    try {
        PublishManifest::save(m_manifest, projectFolder());
    } catch (const std::exception &error) {
        // The marks stay on screen, so say that they were not kept.
        m_manifestSaveError = UserFacing::report(error, UserFacing::Activity::file);
    }
    Q_EMIT changed();
}

// ---- Destination and the bottom bar.

QList<PublishSheet::Destination> PublishSheet::offeredDestinations() const
{
    const bool apple = m_project->hasApplePlatforms();
    const bool google = RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
    QList<Destination> offered;
    if (apple)
        offered.append(Destination::appStore);
    if (google)
        offered.append(Destination::googlePlay);
    if (apple && google)
        offered.append(Destination::both);
    offered.append(Destination::download);
    return offered;
}

// The view should change the destination through here: setDestination() stores the value but does
// not adjust the devices and content switches that depend on it.
void PublishSheet::selectDestination(Destination destination)
{
    m_destination = destination;
    destinationChanged();
}

// Brings the rest of the form in line with the new destination. Selected devices that it still
// offers are kept; if none is left, all offered ones are selected. Switching from {ios} to a
// destination without ios therefore selects each of its devices instead of leaving an empty
// choice.
void PublishSheet::destinationChanged()
{
    const QList<TargetPlatform> offeredList = destinationPlatforms();
    const QSet<TargetPlatform> offered(offeredList.begin(), offeredList.end());
    m_selectedPlatforms.intersect(offered);
    if (m_selectedPlatforms.isEmpty())
        m_selectedPlatforms = offered;
    // Content the destination cannot take is switched off, not merely hidden, because
    // hasSomethingToSend() and hasFolderContent() read these flags and would otherwise enable the
    // button for it. Switching back does not turn them on again.
    if (!canSendPlayImages()) {
        m_includeFeatureGraphic = false;
        m_includeAppIcon = false;
    }
    if (!canSendAppPreviews())
        m_includeAppPreviews = false;
    if (!canSendCreativeAssets())
        m_includeCreativeAssets = false;
    refreshCredentialStatuses();
    Q_EMIT changed();
}

QList<CredentialType> PublishSheet::credentialStores() const
{
    switch (m_destination) {
    case Destination::appStore:
        return {CredentialType::appStoreConnect};
    case Destination::googlePlay:
        return {CredentialType::googlePlay};
    case Destination::both:
        return {CredentialType::appStoreConnect, CredentialType::googlePlay};
    case Destination::download:
        break;
    }
    return {};
}

// The privacy policy alone is enough only when the run goes to the App Store; for other
// destinations it needs company from the rest of the content.
bool PublishSheet::hasSomethingToSend() const
{
    return m_includeReleaseNotes || m_includeScreenshots || m_includeAppPreviews || m_includeCreativeAssets
        || m_includeListingCopy || m_includeFeatureGraphic || m_includeAppIcon
        || (m_includePrivacyPolicy && uploadsToAppStore());
}

// Narrower than hasSomethingToSend(): release notes and the privacy policy do not count, since
// neither justifies a folder export by itself.
bool PublishSheet::hasFolderContent() const
{
    return m_includeScreenshots || m_includeAppPreviews || m_includeCreativeAssets || m_includeListingCopy
        || m_includeFeatureGraphic || m_includeAppIcon;
}

// A release is judged by its note switches and Apple devices, not by the device selection. The two
// conditions mirror those in releaseNotesDestination() and have to stay in step with them, or the
// button could be enabled for a store with nothing to receive.
bool PublishSheet::canPublish() const
{
    if (m_inFlight || m_selectedLocales.isEmpty())
        return false;
    if (m_release) {
        const bool apple = m_project->hasApplePlatforms() && (m_sendWhatsNewApple || m_sendPromoText)
            && !m_noteDeviceChoice.isEmpty();
        const bool play = RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms() && m_sendWhatsNewPlay;
        return apple || play;
    }
    return hasSomethingToSend() && (!offersDeviceChoice() || !m_selectedPlatforms.isEmpty());
}

// For a release the destination is worked out again here, because the note switches may have
// changed since the sheet opened. That rule never yields a download, so the folder branch is
// reached only without a release.
void PublishSheet::primaryAction()
{
    if (m_release)
        m_destination = releaseNotesDestination();
    if (m_destination != Destination::download) {
        publish();
        return;
    }
    if (hasFolderContent()) {
        m_lastRunWasStoreUpload = false;
        // Only asks for a folder; the export itself starts in exportFolderChosen() once the user
        // has picked one.
        m_isPickingExportFolder = true;
    } else {
        m_hardError = QStringLiteral("Release notes can only be published to a store (App Store / Play Store), not "
                                     "downloaded to a folder. Pick a store destination, or also select Screenshots / "
                                     "Listing copy to download those.");
    }
    Q_EMIT changed();
}

// Listing copy is checked against the limits of the chosen stores and languages before anything is
// sent. A violation fills the listing check and returns without starting a run; content without
// listing copy skips the check.
void PublishSheet::publish()
{
    if (m_includeListingCopy) {
        const QList<ListingViolation> violations = m_project->listing().violations(destinationFamilies(), m_selectedLocales);
        if (!violations.isEmpty()) {
            m_listingViolations = violations;
            Q_EMIT changed();
            return;
        }
    }
    runStoreUpload(std::nullopt);
}

void PublishSheet::exportFolderChosen(const QStringList &folders)
{
    // Reset for a cancelled chooser too, so that the next press of the main button is a new
    // request. An empty list or an empty path counts as cancelled.
    m_isPickingExportFolder = false;
    if (folders.isEmpty() || folders.first().isEmpty()) {
        Q_EMIT changed();
        return;
    }
    // There is no security-scoped access on this platform: the folder is only remembered.
    m_scopedExportFolder = folders.first();
    startExport(folders.first(), std::nullopt);
}

void PublishSheet::releaseExportFolder()
{
    m_scopedExportFolder.reset();
}

// ---- Store credential rows.

QList<std::shared_ptr<CredentialSet>> PublishSheet::credentials(CredentialType store) const
{
    QList<std::shared_ptr<CredentialSet>> all = m_context.fetch<CredentialSet>();
    // Oldest first, and stable, so credentials created at the same moment keep the order in which
    // they were fetched.
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->createdAt() < b->createdAt(); });
    QList<std::shared_ptr<CredentialSet>> matching;
    for (const auto &credential : all)
        if (credential->type() == store)
            matching.append(credential);
    return matching;
}

std::optional<QUuid> PublishSheet::linkedCredentialID(CredentialType store) const
{
    return store == CredentialType::googlePlay ? m_project->playCredentialID() : m_project->ascCredentialID();
}

// Passing no id removes the link. A failed save does not stop the vault from being scheduled or
// the rows from being refreshed, as both work with the link already set on the project.
void PublishSheet::linkCredential(CredentialType store, std::optional<QUuid> id)
{
    if (store == CredentialType::googlePlay)
        m_project->setPlayCredentialID(id);
    else
        m_project->setAscCredentialID(id);
    try {
        m_context.save();
    } catch (const std::exception &) {
        // The link stays in memory; the context saves it again later on its own.
    }
    m_services.choice.scheduleVault(m_project);
    refreshCredentialStatuses();
    Q_EMIT changed();
}

// Reads the stored result only. Before the first refreshCredentialStatuses() the answer is a
// default status: notConnected with no text.
PublishSheet::CredentialStatus PublishSheet::credentialStatus(CredentialType store) const
{
    return m_credentialStatuses.value(store);
}

// Works out both rows whatever the destination, so switching stores finds them filled. The order
// of the tests matters: keyring trouble comes first, because a key that cannot be read is not a
// missing key. With a credential present, a missing identifier gives needsIdentifier even if the
// lookup failed too; with the identifier set, a failed lookup gives chooseCredential.
void PublishSheet::refreshCredentialStatuses()
{
    for (const CredentialType store : {CredentialType::appStoreConnect, CredentialType::googlePlay}) {
        const bool apple = store == CredentialType::appStoreConnect;
        const QString name = apple ? QStringLiteral("App Store Connect") : QStringLiteral("Google Play Console");
        const bool identifierMissing = isAppIdentifierMissing(store);
        // Generic because the two lookups hold different credential types; only the failure
        // matters here, and the credentials themselves are dropped.
        const auto failureOf = [](const auto &lookup) -> std::optional<CredentialLookupFailure> {
            if (const auto *failure = std::get_if<CredentialLookupFailure>(&lookup))
                return *failure;
            return std::nullopt;
        };
        const std::optional<CredentialLookupFailure> failure
            = apple ? failureOf(ascCredentials()) : failureOf(playCredentials());
        const bool lookupFailed = failure.has_value();
        CredentialStatus status;
        if (failure && failure->kind() == CredentialLookupFailure::Kind::keyringCannotTell)
            // Named per store: both rows can stand one under the other with the same keyring news.
            status = {CredentialStatus::Kind::keyringCannotTell, name + QStringLiteral(": ") + failure->description(),
                failure->keyringStatus()};
        else if (const auto none = KeyringDoubt::ofNone(); none && (lookupFailed || credentials(store).isEmpty()))
            // No key is kept because there is nowhere to keep one yet: Create Keyring, not a new key.
            status = {CredentialStatus::Kind::keyringCannotTell, name + QStringLiteral(": ") + KeyringDoubt::message(*none),
                *none};
        else if (!identifierMissing && !lookupFailed)
            status = {CredentialStatus::Kind::ready, name + QStringLiteral(" is ready to publish")};
        else if (credentials(store).isEmpty())
            status = {CredentialStatus::Kind::notConnected, name + QStringLiteral(" isn't connected yet")};
        else if (!identifierMissing)
            status = {CredentialStatus::Kind::chooseCredential, QStringLiteral("Choose ") + (apple ? QStringLiteral("an ") : QStringLiteral("a ")) + name
                    + QStringLiteral(" credential")};
        else
            status = {CredentialStatus::Kind::needsIdentifier,
                name + QStringLiteral(" needs the app's ") + (apple ? QStringLiteral("Bundle ID") : QStringLiteral("Package Name"))};
        m_credentialStatuses.insert(store, status);
    }
}

void PublishSheet::actOnKeyring(CredentialType store)
{
    const CredentialStatus status = credentialStatus(store);
    if (status.kind != CredentialStatus::Kind::keyringCannotTell)
        return;
    QPointer self(this);
    // The lambda takes its values as parameters, not captures. Parameters are copied into the
    // coroutine's frame, whereas captures live in the temporary lambda object, which is gone by
    // the time the coroutine resumes.
    [](QPointer<PublishSheet> self, SecretStore::Status why) -> QCoro::Task<void> {
        // Through the sheet's profile store: its prompt is the window's.
        auto acting = KeyringDoubt::act(why, self->profiles());
        co_await std::move(acting);
        // The prompt can outlast the sheet, so the pointer is tested before the statuses are
        // worked out again.
        if (!self)
            co_return;
        self->refreshCredentialStatuses();
        Q_EMIT self->changed();
    }(self, status.keyring);
}

// Links a store's credential without asking when there is exactly one to choose from; with two or
// more the choice stays with the user, and an existing link is never replaced. It does not
// announce a change itself: prepare() does that after refreshing the statuses.
void PublishSheet::linkSoleCredentials()
{
    bool linked = false;
    for (const CredentialType store : {CredentialType::appStoreConnect, CredentialType::googlePlay}) {
        if (linkedCredentialID(store))
            continue;
        const auto available = credentials(store);
        if (available.size() != 1)
            continue;
        // Sets the link directly instead of calling linkCredential(), so that linking both stores
        // costs one save and one vault request at the end.
        if (store == CredentialType::googlePlay)
            m_project->setPlayCredentialID(available.first()->id());
        else
            m_project->setAscCredentialID(available.first()->id());
        linked = true;
    }
    // With no new link there is nothing to save, so merely opening the sheet does not schedule the
    // vault.
    if (!linked)
        return;
    // A failed save is tolerated: the links remain set on the project in memory, and the vault is
    // still scheduled.
    try {
        m_context.save();
    } catch (const std::exception &) {
    }
    m_services.choice.scheduleVault(m_project);
}
