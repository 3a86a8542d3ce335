/*
 * Holds the state of a form that imports an app's listing from App Store Connect, Google Play or
 * both. Choosing a platform picks credentials, a changed credential loads that store's app list,
 * and a new bundle ID or list fills in the project and package names unless the user wrote their
 * own. Labels, menus and rows are worked out on each read, and changed() tells listeners to read
 * again. buildInput() turns the form into the importer's input, or throws a SetupError that says
 * what is wanting.
 */
#include "app/ui/import/ImportFromStoreView.h"

#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Release.h"
#include "app/core/KeyringAnswers.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QPointer>

#include <algorithm>


namespace {

// Both an absent value and one made only of spaces count as not set.
bool isSet(const std::optional<QString> &text)
{
    return text && !trimSpaceSeparators(*text).isEmpty();
}

// Gives each service left empty its real function, so a caller can replace just a few and the rest
// of the class can call any of them without a null check.
ImportFromStoreView::Services withDefaults(ImportFromStoreView::Services services)
{
    if (!services.listAppleApps)
        services.listAppleApps = &ASCDownloader::listApps;
    if (!services.listPlayApps)
        services.listPlayApps = &PlayAppLister::listApps;
    if (!services.probePackage)
        services.probePackage = &PlayAppLister::probeEditAccess;
    if (!services.runImport)
        services.runImport = &StoreImporter::run;
    if (!services.findVaulted)
        services.findVaulted = &ICloudVault::findVaulted;
    if (!services.restore)
        services.restore = &ICloudVault::restore;
    if (!services.actOnKeyring)
        services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    if (!services.restoreCredentials)
        services.restoreCredentials = &CredentialSync::restoreMissingCredentials;
    if (!services.haptic)
        services.haptic = &Haptics::perform;
    return services;
}

} // namespace

void ImportFromStoreView::TaskHandle::cancel()
{
    if (token)
        token->cancel();
    // With the token dropped, a second cancel() does nothing.
    token.reset();
}

// The token is shared with the caller, so the work can go on asking it after the handle has let
// go. An earlier token is replaced here, not cancelled; that takes a cancel() first.
std::shared_ptr<CancelToken> ImportFromStoreView::TaskHandle::start()
{
    token = CancelToken::make();
    return token;
}

// The model context is held by reference and has to outlive this object.
ImportFromStoreView::ImportFromStoreView(
    ModelContext &context, Callbacks callbacks, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_callbacks(std::move(callbacks))
    , m_services(withDefaults(std::move(services)))
{
    // The credential menus follow the store, like a live query.
    connect(&m_context, &ModelContext::objectInserted, this, &ImportFromStoreView::changed);
    connect(&m_context, &ModelContext::objectRemoved, this, &ImportFromStoreView::changed);
    // App lists the keyring kept from loading are loaded once it answers.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // The flag is cleared before the loads, so a load that meets a silent keyring again can
        // raise it for the next answer. When no read was in doubt, an answer reloads nothing.
        if (!std::exchange(m_keyringDoubted, false))
            return;
        if (m_ascCredentialID)
            loadAppleApps();
        if (m_playCredentialID)
            loadPlayApps();
    });
    // The sections name a missing keyring, and come back once one is made.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, &ImportFromStoreView::changed);
}

ImportFromStoreView::~ImportFromStoreView()
{
    // Work still running may hold its own share of a token, so each is cancelled and not merely
    // released.
    m_task.cancel();
    m_appleListTask.cancel();
    m_playListTask.cancel();
    m_guessTask.cancel();
}

void ImportFromStoreView::appear()
{
    // Runs before changed(), so the menus are read with the restored credentials already in the
    // store.
    m_services.restoreCredentials(m_context);
    Q_EMIT changed();
}

// --- Derived values ---

QList<std::shared_ptr<CredentialSet>> ImportFromStoreView::credentials() const
{
    auto list = m_context.fetch<CredentialSet>();
    // Oldest first, and equal times keep the order of the fetch. choosePlatform() takes the first
    // entry, so this order also decides which credential is preselected.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a->createdAt() < b->createdAt(); });
    return list;
}

QList<std::shared_ptr<CredentialSet>> ImportFromStoreView::ascCredentialList() const
{
    auto list = credentials();
    list.removeIf([](const auto &c) { return c->type() != CredentialType::appStoreConnect; });
    return list;
}

QList<std::shared_ptr<CredentialSet>> ImportFromStoreView::playCredentialList() const
{
    auto list = credentials();
    list.removeIf([](const auto &c) { return c->type() != CredentialType::googlePlay; });
    return list;
}

// Looks the credential up on each call instead of keeping a pointer. If it was deleted meanwhile
// the result is null: the labels then read as if none was chosen, and buildInput() throws.
std::shared_ptr<CredentialSet> ImportFromStoreView::credential(const std::optional<QUuid> &id) const
{
    if (!id)
        return nullptr;
    for (const auto &set : credentials()) {
        if (set->id() == *id)
            return set;
    }
    return nullptr;
}

QString ImportFromStoreView::ascCredentialLabel() const
{
    const auto set = credential(m_ascCredentialID);
    return set ? set->name() : tr("Don't import from Apple");
}

QString ImportFromStoreView::playCredentialLabel() const
{
    const auto set = credential(m_playCredentialID);
    return set ? set->name() : tr("Don't import from Play");
}

// Step 1 is the form without a platform, step 2 the form with one, and step 3 any other phase.
std::pair<int, QString> ImportFromStoreView::headerStep() const
{
    if (m_phase != Phase::form)
        return {3, tr("Import")};
    return m_platform ? std::pair {2, tr("App Details")} : std::pair {1, tr("Store")};
}

std::optional<QString> ImportFromStoreView::pickedAppleAppName() const
{
    if (m_bundleID.isEmpty())
        return std::nullopt;
    for (const auto &app : m_appleApps) {
        if (app.bundleID == m_bundleID)
            return app.name;
    }
    return std::nullopt;
}

std::optional<QString> ImportFromStoreView::pickedPlayAppName() const
{
    for (const auto &app : m_playApps) {
        if (app.packageName == m_packageName)
            return app.name;
    }
    return std::nullopt;
}

// An ID that the list lacks turns the menu off, since the menu could not show it. With only
// com.acme.app listed, an empty ID or com.acme.app gives the menu, and com.acme.other gives the
// text field.
bool ImportFromStoreView::showsPlayAppPicker() const
{
    if (m_playAppsState != PlayListState::loaded || m_playApps.isEmpty() || m_playManualEntry)
        return false;
    return m_packageName.isEmpty()
        || std::any_of(m_playApps.begin(), m_playApps.end(), [&](const auto &app) { return app.packageName == m_packageName; });
}

// Yields an empty row or exactly one of loading, picker and manual. For example, two loaded Apple
// apps with manual entry on give manual with the link back to the menu and no hint, while a failed
// listing gives manual with the hint and no link.
ImportFromStoreView::AppRow ImportFromStoreView::appRow(CredentialType store) const
{
    const bool apple = store == CredentialType::appStoreConnect;
    const bool hasCredentials = !(apple ? ascCredentialList() : playCredentialList()).isEmpty();
    const bool chosen = (apple ? m_ascCredentialID : m_playCredentialID).has_value();
    // The row shows once a credential is chosen.
    if (!hasCredentials || !chosen)
        return {};
    bool loading = false;
    bool picker = false;
    QString hint;
    bool pickInstead = false;
    if (apple) {
        using Kind = AppListState::Kind;
        // Nothing shows before the list was asked for.
        if (m_appleAppsState.kind == Kind::idle)
            return {};
        loading = m_appleAppsState.kind == Kind::loading;
        picker = m_appleAppsState.kind == Kind::loaded && !m_appleApps.isEmpty() && !m_appleManualEntry;
        if (m_appleAppsState.kind == Kind::failed)
            hint = tr("Couldn't list your apps. Type the bundle ID instead.");
        else if (!m_appleApps.isEmpty())
            pickInstead = true;
        else
            hint = tr("This key can't see any apps yet. Type the bundle ID, or check the key has App Manager access.");
    } else {
        // Google Play has no loading row: until its list is loaded, the manual field is shown with
        // its hint.
        picker = showsPlayAppPicker();
        hint = tr("It's the app's ID in the Play Console URL.");
        pickInstead = !m_playApps.isEmpty();
    }
    AppRow row;
    row.loading = loading;
    row.picker = picker;
    row.manual = !loading && !picker;
    if (row.manual) {
        // Where the menu is one click away, its link stands in for the App Store's note.
        if (!apple || !pickInstead)
            row.manualHint = hint;
        row.pickInstead = pickInstead;
    }
    return row;
}

std::optional<SecretStore::Status> ImportFromStoreView::keyringDoubt() const
{
    return KeyringDoubt::ofNone();
}

QString ImportFromStoreView::keyringMessage() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::message(*why) : QString();
}

QString ImportFromStoreView::keyringActionTitle() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::actionTitle(*why) : QString();
}

// The field may be overwritten while it is blank or still holds the last automatic value. After a
// fill with com.acme.app, an edit to com.acme.app2 makes it the user's own, and later bundle IDs
// leave it alone.
bool ImportFromStoreView::canAutoFillPackageName() const
{
    const QString trimmed = trimSpaceSeparators(m_packageName);
    return trimmed.isEmpty() || (m_autoFilledPackageName && *m_autoFilledPackageName == trimmed);
}

// One store with a credential and a nonblank ID is enough here. buildInput() goes further and
// wants an ID for each store that has a credential chosen.
bool ImportFromStoreView::canImport() const
{
    return (m_ascCredentialID && !trimSpaceSeparators(m_bundleID).isEmpty())
        || (m_playCredentialID && !trimSpaceSeparators(m_packageName).isEmpty());
}

QString ImportFromStoreView::projectFootnote() const
{
    return pickedAppleAppName() ? tr("Taken from the app you picked. Change it to anything, since it's only the label "
                                     "inside Brevano and is never published.")
                                : tr("Just for organizing inside Brevano. We'll fill it from the store name if you "
                                     "leave it blank.");
}

QString ImportFromStoreView::projectNamePrompt() const
{
    // Only a prompt: the picked app's name is suggested here without being written to the project
    // name.
    return pickedAppleAppName().value_or(tr("My Awesome App"));
}

QString ImportFromStoreView::scopeFootnote() const
{
    QString text = tr("Listing text, keywords, and release notes are always imported.");
    if (m_platform == ImportPlatform::both)
        text += tr(" Apple keywords have no Play equivalent.");
    return text + tr(" Preview videos aren't imported yet.");
}

QString ImportFromStoreView::screenshotsToggleTitle() const
{
    // The || binds tighter than the ?:, so the short title is used for iOS and also while no
    // platform is chosen.
    return !m_platform || *m_platform == ImportPlatform::ios ? tr("Screenshots") : tr("Screenshots & feature graphics");
}

QString ImportFromStoreView::restoreDialogMessage() const
{
    if (!m_vaultMatch)
        return {};
    const qint64 count = m_vaultMatch->screenshotCount;
    return u"\u201C"_qs + m_vaultMatch->name + u"\u201D was backed up with "_qs + QString::number(count)
        + (count == 1 ? u" screenshot"_qs : u" screenshots"_qs)
        + u" and all of its framing and styles. Restoring keeps that work; downloading from the store brings only the "
          u"plain store listing."_qs;
}

QString ImportFromStoreView::restoreActionTitle() const
{
    return m_vaultMatch ? u"Restore \u201C"_qs + m_vaultMatch->name + u"\u201D from the vault"_qs : QString();
}

SecretRead<QByteArray> ImportFromStoreView::secretFor(const QUuid &id) const
{
    // A secret still in the legacy keychain is moved across on the way.
    auto read = CredentialSync::lookupSecret(id);
    // Only ever raised here, so a later clear read does not wipe out an earlier doubt. The handler
    // for the keyring's next answer lowers it.
    m_keyringDoubted = m_keyringDoubted || read.cannotTell();
    return read;
}

// Checks Apple first, then Google Play, and throws at the first problem. A store without a chosen
// credential is skipped, whatever its ID field holds.
StoreImporter::Input ImportFromStoreView::buildInput() const
{
    StoreImporter::Input input;
    input.projectName = m_projectName;
    input.includeScreenshots = m_includeScreenshots;
    input.includePreviews = false;
    if (m_ascCredentialID) {
        const auto set = credential(m_ascCredentialID);
        if (!set)
            throw SetupError(tr("The selected App Store Connect credential is no longer available. Pick another in "
                                "Settings \u2192 Credentials."));
        // Both this check and the next must pass before the values are dereferenced for the
        // credentials below.
        if (!isSet(set->ascKeyID()))
            throw SetupError(u"App Store Connect credential \u201C"_qs + set->name()
                + u"\u201D is missing its Key ID. Edit it in Settings \u2192 Credentials."_qs);
        if (!isSet(set->ascIssuerID()))
            throw SetupError(u"App Store Connect credential \u201C"_qs + set->name()
                + u"\u201D is missing its Issuer ID. Edit it in Settings \u2192 Credentials."_qs);
        const auto secret = secretFor(set->id());
        // A key the keyring cannot show now may well be kept: the keyring is named, not a re-upload.
        if (secret.cannotTell())
            throw SetupError(u"Couldn\u2019t read the .p8 key for \u201C"_qs + set->name() + u"\u201D. "_qs + secret.describe());
        // A key that was not found and bytes that are not valid UTF-8 both leave this empty, and
        // an empty text is refused below as well.
        const auto pem = secret.isFound() ? strictUtf8(secret.value()) : std::nullopt;
        // Comes before the re-upload message: while the keyring itself is the trouble, the user is
        // told about that and not asked for the file again.
        if (const auto none = keyringDoubt(); none && !secret.isFound())
            throw SetupError(u"Couldn\u2019t read the .p8 key for \u201C"_qs + set->name() + u"\u201D. "_qs
                + KeyringDoubt::message(*none));
        if (!pem || pem->isEmpty())
            throw SetupError(u"Couldn\u2019t read the .p8 key for \u201C"_qs + set->name()
                + u"\u201D from the system keyring. Open it in Settings \u2192 Credentials and re-upload the .p8 file, then "
                  u"try again."_qs);
        const QString bundle = trimSpaceSeparators(m_bundleID);
        if (bundle.isEmpty())
            throw SetupError(u"Enter the app\u2019s Bundle Identifier to import from App Store Connect."_qs);
        input.ascCredentials
            = ASCUploader::Credentials {trimSpaceSeparators(*set->ascKeyID()), trimSpaceSeparators(*set->ascIssuerID()), *pem};
        input.bundleID = bundle;
        input.ascCredentialID = m_ascCredentialID;
    }
    if (m_playCredentialID) {
        const auto set = credential(m_playCredentialID);
        if (!set)
            throw SetupError(tr("The selected Play Store credential is no longer available. Pick another in Settings "
                                "\u2192 Credentials."));
        const auto secret = secretFor(set->id());
        if (secret.cannotTell())
            throw SetupError(u"Couldn\u2019t read the service-account JSON for \u201C"_qs + set->name() + u"\u201D. "_qs
                + secret.describe());
        if (const auto none = keyringDoubt(); none && !secret.isFound())
            throw SetupError(u"Couldn\u2019t read the service-account JSON for \u201C"_qs + set->name() + u"\u201D. "_qs
                + KeyringDoubt::message(*none));
        // The JSON is only checked for being there. Its bytes are passed on as read, without the
        // UTF-8 conversion that the Apple key goes through.
        if (!secret.isFound() || secret.value().isEmpty())
            throw SetupError(u"Couldn\u2019t read the service-account JSON for \u201C"_qs + set->name()
                + u"\u201D from the system keyring. Open it in Settings \u2192 Credentials and re-upload the JSON, then try "
                  u"again."_qs);
        const QString package = trimSpaceSeparators(m_packageName);
        if (package.isEmpty())
            throw SetupError(tr("Choose the app to import from the Play Store."));
        input.playCredentials = PlayUploader::Credentials {secret.value()};
        input.packageName = package;
        input.playCredentialID = m_playCredentialID;
    }
    // Reached with neither store only when no credential was chosen, because each block above
    // either fills in its credentials or throws.
    if (!input.ascCredentials && !input.playCredentials)
        throw SetupError(tr("Pick at least one store (App Store Connect or Play Store) to import from."));
    return input;
}

// --- Form actions and their reactions ---

void ImportFromStoreView::choosePlatform(ImportPlatform platform)
{
    // Set first, because fillPackageName() reads the platform and does nothing for iOS or for
    // none.
    m_platform = platform;
    if (platform != ImportPlatform::android) {
        const auto before = m_ascCredentialID;
        if (!m_ascCredentialID) {
            const auto list = ascCredentialList();
            if (!list.isEmpty())
                setAscCredentialID(list.first()->id());
        }
        // A changed credential loaded its list through the reaction; load once either way.
        if (m_ascCredentialID == before)
            loadAppleApps();
        // Everything of Google Play's is dropped, so buildInput() skips that store. Forgetting the
        // automatic value along with the ID leaves the field free to be filled again if the user
        // later switches to both.
        if (platform == ImportPlatform::ios) {
            setPlayCredentialID(std::nullopt);
            m_packageName.clear();
            m_autoFilledPackageName.reset();
            Q_EMIT changed();
            return;
        }
    } else {
        setAscCredentialID(std::nullopt);
        // Goes through the setter so that its reactions run: an automatic package name is emptied
        // along with the bundle ID, while one the user typed stays.
        setBundleID(QString());
    }
    if (!m_playCredentialID) {
        const auto list = playCredentialList();
        if (!list.isEmpty())
            setPlayCredentialID(list.first()->id());
    }
    // The bundle ID may have been entered under iOS, where no package name is filled in, so the
    // fill is repeated for the platform now chosen.
    fillPackageName(m_bundleID);
    Q_EMIT changed();
}

void ImportFromStoreView::setProjectName(const QString &name)
{
    if (m_projectName == name)
        return;
    m_projectName = name;
    Q_EMIT changed();
}

void ImportFromStoreView::setAscCredentialID(const std::optional<QUuid> &id)
{
    // An unchanged credential starts no second listing. choosePlatform() counts on this and asks
    // for the list itself in that case.
    if (m_ascCredentialID == id)
        return;
    m_ascCredentialID = id;
    loadAppleApps();
    Q_EMIT changed();
}

void ImportFromStoreView::setBundleID(const QString &bundleID)
{
    if (m_bundleID == bundleID)
        return;
    m_bundleID = bundleID;
    bundleIDChanged();
    Q_EMIT changed();
}

// The plain copy of the bundle ID is put in the package field before the guess is started.
void ImportFromStoreView::bundleIDChanged()
{
    fillProjectName(m_bundleID);
    fillPackageName(m_bundleID);
    guessPackageFromBundleID();
}

void ImportFromStoreView::setPlayCredentialID(const std::optional<QUuid> &id)
{
    if (m_playCredentialID == id)
        return;
    m_playCredentialID = id;
    loadPlayApps();
    Q_EMIT changed();
}

// Does not touch the remembered automatic value. The difference between the two is how
// canAutoFillPackageName() recognizes the user's own text.
void ImportFromStoreView::setPackageName(const QString &packageName)
{
    if (m_packageName == packageName)
        return;
    m_packageName = packageName;
    Q_EMIT changed();
}

void ImportFromStoreView::setIncludeScreenshots(bool on)
{
    if (m_includeScreenshots == on)
        return;
    m_includeScreenshots = on;
    Q_EMIT changed();
}

void ImportFromStoreView::setAppleManualEntry(bool on)
{
    if (m_appleManualEntry == on)
        return;
    m_appleManualEntry = on;
    Q_EMIT changed();
}

void ImportFromStoreView::setPlayManualEntry(bool on)
{
    if (m_playManualEntry == on)
        return;
    m_playManualEntry = on;
    Q_EMIT changed();
}

void ImportFromStoreView::pickPlayAppInstead()
{
    m_playManualEntry = false;
    // An ID outside the list has to go, or showsPlayAppPicker() would keep answering false and the
    // menu would not come back.
    if (std::none_of(m_playApps.begin(), m_playApps.end(), [&](const auto &app) { return app.packageName == m_packageName; }))
        m_packageName.clear();
    Q_EMIT changed();
}

// Fills the project name again because the bundle ID may have been entered before the list
// arrived. It emits no changed() of its own, so that is left to the caller.
void ImportFromStoreView::setAppleApps(QList<ASCDownloader::AppSummary> apps)
{
    if (m_appleApps == apps)
        return;
    m_appleApps = std::move(apps);
    fillProjectName(m_bundleID);
}

// A new state can make a guess possible that was not before, so it is tried again. Like
// setAppleApps(), this leaves changed() to the caller.
void ImportFromStoreView::setPlayAppsState(PlayListState state)
{
    if (m_playAppsState == state)
        return;
    m_playAppsState = state;
    guessPackageFromBundleID();
}

// Needs a listed app with exactly this bundle ID and a nonblank name; otherwise the project name
// stays as it is.
void ImportFromStoreView::fillProjectName(const QString &bundleID)
{
    const auto app = std::find_if(
        m_appleApps.begin(), m_appleApps.end(), [&](const auto &candidate) { return candidate.bundleID == bundleID; });
    if (app == m_appleApps.end())
        return;
    const QString name = app->name.trimmed();
    if (name.isEmpty())
        return;
    const QString current = m_projectName.trimmed();
    // With "Foo" filled in earlier and still in the field, picking the app "Bar" changes it to
    // "Bar". Had the user made it "My Foo", it would stay.
    if (!current.isEmpty() && (!m_autoFilledProjectName || *m_autoFilledProjectName != current))
        return; // a name of the user's own
    m_projectName = name;
    m_autoFilledProjectName = name;
}

void ImportFromStoreView::fillPackageName(const QString &bundleID)
{
    if (!m_platform || *m_platform == ImportPlatform::ios || !canAutoFillPackageName())
        return;
    // " com.Acme.App " becomes "com.acme.app". The trimmed form is also what
    // canAutoFillPackageName() compares with, so the value is recognized later.
    const QString value = trimSpaceSeparators(bundleID).toLower();
    m_packageName = value;
    // An empty bundle ID empties the field too and leaves no automatic value to remember; the
    // blank field can still be filled next time.
    m_autoFilledPackageName = value.isEmpty() ? std::nullopt : std::optional(value);
}

void ImportFromStoreView::connectStore(CredentialType store)
{
    m_wizardStore = store;
    Q_EMIT changed();
}

void ImportFromStoreView::actOnKeyring()
{
    const auto why = keyringDoubt();
    if (!why)
        return;
    QPointer self(this);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would be lost with the temporary lambda at the end of this
    // statement, while the coroutine may still be waiting.
    [](QPointer<ImportFromStoreView> self, SecretStore::Status why) -> QCoro::Task<void> {
        auto acting = self->m_services.actOnKeyring(why);
        co_await std::move(acting);
        // The form may have been closed while the keyring was being dealt with, so it is checked
        // again after the wait.
        if (self)
            Q_EMIT self->changed();
    }(self, *why);
}

// A null credential only ends the wizard. A saved one is selected for its store, which also loads
// that store's app list through the setter.
void ImportFromStoreView::credentialWizardFinished(const std::shared_ptr<CredentialSet> &saved)
{
    m_wizardStore.reset();
    if (saved) {
        if (saved->type() == CredentialType::appStoreConnect)
            setAscCredentialID(saved->id());
        else if (saved->type() == CredentialType::googlePlay)
            setPlayCredentialID(saved->id());
    }
    Q_EMIT changed();
}

// --- Footer ---

void ImportFromStoreView::cancelOrClose()
{
    // The import is cancelled before the dismiss callback runs, while this object is sure to
    // exist.
    m_task.cancel();
    dismiss();
}

// Clears only the platform. Credentials, IDs and names stay, so the next choice starts from what
// was already entered.
void ImportFromStoreView::backToStoreChoice()
{
    m_platform.reset();
    Q_EMIT changed();
}

void ImportFromStoreView::backToForm()
{
    m_phase = Phase::form;
    Q_EMIT changed();
}

void ImportFromStoreView::dismiss()
{
    if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void ImportFromStoreView::haptic()
{
    m_services.haptic();
}

QString ImportFromStoreView::importPlatformRaw(ImportPlatform platform)
{
    switch (platform) {
    case ImportPlatform::ios:
        return QStringLiteral("ios");
    case ImportPlatform::android:
        return QStringLiteral("android");
    case ImportPlatform::both:
        return QStringLiteral("both");
    }
    // Reached only by a value outside the enumeration. Having no default label lets the compiler
    // warn when a new platform is not handled above.
    return {};
}

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const QList<ImportFromStoreView::ImportPlatform> &ImportFromStoreView::allImportPlatforms()
{
    static const QList<ImportPlatform> all {ImportPlatform::ios, ImportPlatform::android, ImportPlatform::both};
    return all;
}
