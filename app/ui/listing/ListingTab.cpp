/*
 * Keeps the view state of the listing editor (language, store, picked device, AI sheet) and turns
 * edits into changes of the shared project. Form edits pass through the App Store or Play setter
 * into storeListing, which skips an equal listing, stores a different one and queues the vault
 * upload. A change signal from the project is passed on as changed, which views redraw from. The
 * AI path runs from openAIBrief to requestGeneration, which either starts generate at once or
 * waits for answerRegenerate. generate is a coroutine, so the project, the language and even the
 * tab can change while it is suspended.
 */
#include "app/ui/listing/ListingTab.h"

#include "app/ui/kit/AISettingsOpener.h"

#include "app/ai/AIClient.h"
#include "app/core/CancelToken.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/parts/LocalizedFieldRow.h"

#include <QLocale>
#include <QPointer>

namespace {

// The App Store Connect platform of a platform's copy: one per Apple device.
std::optional<AppleDevice> storeDevice(TargetPlatform platform)
{
    // Several platforms share one device's copy: ios, iphoneDuo, ipados and watchos are all edited
    // as iphone.
    switch (platform) {
    case TargetPlatform::ios:
    case TargetPlatform::iphoneDuo:
    case TargetPlatform::ipados:
    case TargetPlatform::watchos:
        return AppleDevice::iphone;
    case TargetPlatform::macos:
        return AppleDevice::mac;
    case TargetPlatform::tvos:
        return AppleDevice::tv;
    case TargetPlatform::visionos:
        return AppleDevice::vision;
    default:
        // An empty optional equals no AppleDevice, so the comparisons in appleDevicesOf and
        // publishDevices drop these platforms without a test of their own.
        return std::nullopt;
    }
}

// generate pairs this list by index with its own array of texts, so order and length must match
// there. hasCopyInLocale looks at the same fields, so the replace question is asked exactly when
// one of them holds text. No URL field is listed, which keeps the promise made in
// regenerateQuestion.
const Listing::Field generatedFields[] = {Listing::Field::name, Listing::Field::subtitle, Listing::Field::shortDescription,
    Listing::Field::fullDescription, Listing::Field::keywords, Listing::Field::promotionalText};

} // namespace

// The later initialisers read m_project, as the project argument has been moved from by then. This
// relies on m_project being declared before m_locale and m_family in the class.
ListingTab::ListingTab(std::shared_ptr<Project> project, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_services(std::move(services))
    , m_locale(m_project->defaultLocale())
    , m_family(m_project->hasApplePlatforms() ? PlatformFamily::apple : PlatformFamily::google)
{
    // Each service is filled in only when the caller left it empty, so one can be replaced on its
    // own. The methods below call them without a null check and depend on this.
    if (!m_services.generate)
        m_services.generate = [](QString name, QString brief, QString locale) {
            return ListingGenerator::generate(name, brief, locale, 3, nullptr, nullptr);
        };
    if (!m_services.aiReady)
        m_services.aiReady = [] { return AIClient::isReady(); };
    if (m_services.projectFolder.isEmpty())
        m_services.projectFolder = ProfileStore::projectFolder(*m_project);
    if (!m_services.scheduleVault)
        m_services.scheduleVault = &VaultSync::scheduleShared;
    if (!m_services.openAISettings)
        m_services.openAISettings = [] { AISettingsOpener::open(); };
    connect(&KeyringAnswers::shared(), &KeyringAnswers::doubtChanged, this, [this] {
        if (m_showingAI)
            readAIReadiness();
        // A generation that failed only because the keyring could not tell is not a failure to
        // show once it answers: the user can simply generate again.
        if (m_genErrorFromKeyring && !KeyringAnswers::shared().inDoubt()) {
            m_genError.reset();
            m_genErrorFromKeyring = false;
            Q_EMIT changed();
        }
    });
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        // The language is corrected before changed goes out, so listeners do not redraw with a
        // language the project has just lost.
        if (property == QLatin1String("locales"))
            localesChanged();
        Q_EMIT changed();
    });
}

void ListingTab::localesChanged()
{
    if (!m_project->locales().contains(m_locale))
        m_locale = m_project->defaultLocale();
}

void ListingTab::setLocale(const LocaleCode &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    Q_EMIT changed();
}

void ListingTab::setFamily(PlatformFamily family)
{
    // A store picker that is set from changed may report the same value back; this test ends that
    // round.
    if (family == m_family)
        return;
    m_family = family;
    Q_EMIT changed();
}

void ListingTab::setPickedAppleDevice(AppleDevice device)
{
    // The pick is kept even if the project does not ship to the device. shownAppleDevice decides
    // what is really shown.
    if (device == m_pickedAppleDevice)
        return;
    m_pickedAppleDevice = device;
    Q_EMIT changed();
}

void ListingTab::setShowingAI(bool showing)
{
    if (showing == m_showingAI)
        return;
    m_showingAI = showing;
    Q_EMIT changed();
}

void ListingTab::readAIReadiness()
{
    const SecretPresence now = m_services.aiReady();
    // No token is kept because there is no keyring yet to keep one in: told as such.
    const bool noKeyring = now.isNone() && KeyringDoubt::ofNone().has_value();
    // Both values are compared because the presence can stay none while a keyring appears. The
    // advice then changes from the keyring to pasting a token, and the views must hear of it.
    if (now == m_aiReadiness && noKeyring == m_aiNoKeyring)
        return;
    m_aiReadiness = now;
    m_aiNoKeyring = noKeyring;
    Q_EMIT changed();
}

std::optional<SecretStore::Status> ListingTab::aiKeyringDoubt() const
{
    // Four cases come out of here: a found token gives nothing, none with a keyring gives nothing,
    // none without a keyring gives noKeyring, and an undecided keyring gives its own status.
    if (m_aiReadiness.isNone() && m_aiNoKeyring)
        return SecretStore::Status::noKeyring;
    return m_aiReadiness.cannotTell() ? std::optional(m_aiReadiness.status()) : std::nullopt;
}

QString ListingTab::aiNotReadyText() const
{
    // Asked first because none without a keyring would otherwise reach the advice to paste a
    // token, with no keyring to keep it in.
    if (const std::optional<SecretStore::Status> why = aiKeyringDoubt())
        return KeyringDoubt::message(*why);
    // No included AI is served to this build and no token is kept: waiting brings nothing, the
    // user's own token does.
    return m_aiReadiness.match([](std::monostate) { return QString(); },
        [] { return QStringLiteral("Brevano writes with your own Claude token. Paste one in Settings → AI."); },
        [](SecretStore::Status why) { return KeyringDoubt::message(why); });
}

bool ListingTab::aiNeedsToken() const
{
    // With no keyring the presence is also none, but aiKeyringDoubt then has a value, so the token
    // step is not offered.
    return m_aiReadiness.isNone() && !aiKeyringDoubt();
}

void ListingTab::openAISettings()
{
    m_services.openAISettings();
}

void ListingTab::lookAgainAtAI()
{
    // With the sheet closed nothing is read; openAIBrief reads afresh before the sheet opens.
    if (m_showingAI)
        readAIReadiness();
}

void ListingTab::actOnAIKeyring()
{
    const std::optional<SecretStore::Status> why = aiKeyringDoubt();
    if (!why)
        return;
    // A keyring that answers now changes its doubt, which reads the readiness again; one that still
    // cannot tell may say so differently (locked, then not answering).
    KeyringDoubt::actFor(this, *why, [this] {
        // The sheet may have been closed by the time the keyring action reports back.
        if (m_showingAI)
            readAIReadiness();
    });
}

QList<AppleDevice> ListingTab::appleDevicesOf(const QList<TargetPlatform> &platforms)
{
    QList<AppleDevice> devices;
    // Looping over the devices rather than the platforms gives a fixed order without duplicates:
    // tvos, ios and ipados yield iphone and tv once each, in the order of allCases.
    for (const AppleDevice device : allCases<AppleDevice>()) {
        const bool ships = std::any_of(platforms.begin(), platforms.end(),
            [device](TargetPlatform platform) { return storeDevice(platform) == device; });
        if (ships)
            devices.append(device);
    }
    return devices;
}

QList<AppleDevice> ListingTab::projectAppleDevices() const
{
    return appleDevicesOf(m_project->platforms());
}

AppleDevice ListingTab::shownAppleDevice() const
{
    const QList<AppleDevice> devices = projectAppleDevices();
    // A pick that no longer ships is passed over but not forgotten. If mac is picked and macos
    // leaves the project, the first remaining device is shown; if macos returns, mac is shown
    // again.
    if (devices.contains(m_pickedAppleDevice))
        return m_pickedAppleDevice;
    return devices.isEmpty() ? AppleDevice::iphone : devices.first();
}

bool ListingTab::showsStorePicker() const
{
    return m_project->hasApplePlatforms() && m_project->hasGooglePlatforms();
}

bool ListingTab::showsDeviceCard() const
{
    // Devices are counted, not platforms: ios with watchos is one device and shows no card, ios
    // with macos is two and does.
    return m_family == PlatformFamily::apple && projectAppleDevices().size() >= 2;
}

Listing ListingTab::appStoreListing() const
{
    return m_project->listing().forAppleDevice(shownAppleDevice());
}

void ListingTab::setAppStoreListing(const Listing &edited)
{
    // The edited listing is one device's view, so it is merged into a fresh read of the stored
    // one. Storing it directly would put that device's texts in the place of the shared ones.
    Listing stored = m_project->listing();
    stored.applyDeviceEdits(edited, shownAppleDevice());
    storeListing(stored);
}

Listing ListingTab::playListing() const
{
    return m_project->listing();
}

void ListingTab::setPlayListing(const Listing &edited)
{
    storeListing(edited);
}

void ListingTab::storeListing(const Listing &listing)
{
    // A form that writes back what it shows changes nothing and sends nothing to the vault.
    if (listing == m_project->listing())
        return;
    // The project takes the listing first, so the project handed to the vault service already
    // holds the edit.
    m_project->setListing(listing);
    scheduleVault();
}

void ListingTab::setBrief(const QString &brief)
{
    if (brief == m_project->brief())
        return;
    m_project->setBrief(brief);
    scheduleVault();
}

void ListingTab::scheduleVault()
{
    m_services.scheduleVault(m_project);
}

bool ListingTab::deviceHasOwnCopy() const
{
    return m_project->listing().deviceCopy(shownAppleDevice()).has_value();
}

QSet<TargetPlatform> ListingTab::publishDevices() const
{
    QSet<TargetPlatform> devices;
    const AppleDevice shown = shownAppleDevice();
    for (const TargetPlatform platform : m_project->platforms()) {
        // The leading colons are needed: inside the class, plain family means the member function.
        // For Apple only the shown device's platforms count, so with ios, ipados and macos the set
        // is ios and ipados while iphone is shown, and macos alone while mac is.
        if (m_family == PlatformFamily::google ? ::family(platform) == PlatformFamily::google
                                               : storeDevice(platform) == shown)
            devices.insert(platform);
    }
    return devices;
}

QString ListingTab::deviceCaption() const
{
    const AppleDevice shown = shownAppleDevice();
    if (shown != AppleDevice::iphone) {
        if (deviceHasOwnCopy())
            return title(shown)
                + QStringLiteral(" shows the description, keywords and Promotional Text below. The name and subtitle "
                                 "are shared by every device.");
        return title(shown)
            + QStringLiteral(" shows the same description, keywords and Promotional Text as iPhone and iPad. Turn this "
                             "off to write its own.");
    }
    // On iphone the caption speaks of the other devices, since iphone's texts are the shared ones.
    // It lists those with a copy of their own, or invites to pick one when there are none.
    QStringList own;
    const Listing listing = m_project->listing();
    for (const AppleDevice device : projectAppleDevices())
        if (device != AppleDevice::iphone && listing.deviceCopy(device))
            own.append(title(device));
    if (own.isEmpty())
        return QStringLiteral("The other devices show the same description, keywords and Promotional Text as iPhone and "
                              "iPad. Pick one to give it its own. The name and subtitle are shared by every device.");
    return QLocale().createSeparatedList(own)
        + QStringLiteral(" has its own description, keywords and Promotional Text. The rest show iPhone and iPad's. The "
                         "name and subtitle are shared by every device.");
}

std::optional<Alert> ListingTab::setSameAsIPhone(bool same)
{
    const AppleDevice device = shownAppleDevice();
    if (device == AppleDevice::iphone)
        return std::nullopt;
    Listing listing = m_project->listing();
    // Switching to own texts removes nothing, so it is stored without a question.
    if (!same) {
        listing.setDeviceOwnCopy(true, device);
        storeListing(listing);
        return std::nullopt;
    }
    const auto copy = listing.deviceCopy(device);
    if (!copy)
        return std::nullopt;
    // Dropping the copy loses the device's own texts of every language: ask when they differ.
    const Listing::AppleDeviceCopy shared {
        listing.fullDescription, listing.keywords, listing.promotionalText.value_or(LocaleTexts())};
    // The comparison covers the texts of every language, not just the shown one. A listing without
    // promotional text was given an empty map above, so it equals a copy whose promotional text is
    // empty.
    if (*copy == shared) {
        useSharedCopy();
        return std::nullopt;
    }
    const QString name = title(device);
    // Nothing has been stored on this path; the caller must call useSharedCopy once the user
    // agrees. The removing button has to stay first, as the caller tests for index 0.
    return Alert {QStringLiteral("Use iPhone and iPad's texts on ") + name + QStringLiteral("?"),
        name
            + QStringLiteral("'s own description, keywords and Promotional Text are removed in every language. This "
                             "can't be undone."),
        {{QStringLiteral("Remove ") + name + QStringLiteral(" Texts"), Alert::Button::Role::destructive},
            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
}

void ListingTab::useSharedCopy()
{
    const AppleDevice device = shownAppleDevice();
    // The iphone texts are the shared ones, so there is no separate copy to drop.
    if (device == AppleDevice::iphone)
        return;
    Listing listing = m_project->listing();
    listing.setDeviceOwnCopy(false, device);
    storeListing(listing);
}

bool ListingTab::hasCopyInLocale() const
{
    const Listing listing = m_project->listing();
    // One filled field is enough. Only the shared texts are looked at, which are also the ones
    // generate writes; a device's own copy does not count.
    return std::any_of(std::begin(generatedFields), std::end(generatedFields),
        [&](Listing::Field field) { return !listing.sharedTexts(field).value(m_locale).isEmpty(); });
}

void ListingTab::openAIBrief()
{
    // Read before the sheet is shown, so that it opens with a current answer. Keyring changes are
    // ignored while showingAI is off, so the last reading may be old.
    readAIReadiness();
    setShowingAI(true);
    Q_EMIT briefRequested();
}

void ListingTab::requestGeneration()
{
    setShowingAI(false);
    if (hasCopyInLocale()) {
        // Set before the signals, so a listener that asks confirmingRegenerate already gets true.
        // generate waits for answerRegenerate.
        m_confirmingRegenerate = true;
        Q_EMIT changed();
        Q_EMIT regenerateQuestionRequested();
        return;
    }
    // The coroutine deals with its own result and errors, so there is nothing left to do when it
    // finishes.
    QCoro::connect(generate(), this, [] {});
}

Alert ListingTab::regenerateQuestion() const
{
    const QString language = LocalizedFieldRow::languageName(m_locale);
    return {QStringLiteral("Replace the ") + language + QStringLiteral(" listing fields?"),
        QStringLiteral("This overwrites the name, subtitle, descriptions, and keywords for ") + language
            + QStringLiteral(" with fresh copy generated from your brief. URLs are left untouched."),
        {{QStringLiteral("Replace"), Alert::Button::Role::destructive},
            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
}

void ListingTab::answerRegenerate(bool replace)
{
    // The flag is cleared for either answer, before a generation may start.
    m_confirmingRegenerate = false;
    Q_EMIT changed();
    if (replace)
        QCoro::connect(generate(), this, [] {});
}

QCoro::Task<void> ListingTab::generate()
{
    if (m_generating)
        co_return;
    // Set before the first suspension, so a second call meanwhile returns at the test above.
    m_generating = true;
    m_genError.reset();
    Q_EMIT changed();
    // The project is held strongly and the tab weakly, and the language is copied. The user can
    // pick another language during the wait, and the texts must still go to the one they were
    // asked for.
    QPointer self(this);
    const std::shared_ptr<Project> project = m_project;
    const LocaleCode target = m_locale;
    const QString listedName = project->listing().name.value(target);
    // The name listed in the target language wins; the project's name stands in when that is
    // empty.
    const QString appName = listedName.isEmpty() ? project->name() : listedName;
    std::optional<ListingGenerator::Generated> result;
    std::optional<QString> failure;
    bool keyringFailure = false;
    try {
        auto task = m_services.generate(appName, project->brief(), target.rawValue);
        // A cancelled request leaves both result and failure empty, so the generation ends without
        // texts and without an error to show.
        result = co_await std::move(task);
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::ai);
        keyringFailure = dynamic_cast<const SecretStoreError *>(&error) != nullptr;
    }
    // If the tab has gone, the texts are dropped and no member may be touched from here on.
    if (!self)
        co_return;
    if (result) {
        // The listing is read again now: edits made meanwhile elsewhere stay.
        Listing listing = project->listing();
        // The old maps must be taken before the loop below replaces them, as trackWrittenFrom is
        // given the old texts next to the updated listing.
        QMap<Listing::Field, LocaleTexts> before;
        for (const Listing::Field field : generatedFields)
            before.insert(field, listing.sharedTexts(field));
        // Same order as generatedFields: index 2, for example, is the short description in both.
        const QString texts[] = {result->name, result->subtitle, result->shortDescription, result->fullDescription,
            result->keywords, result->promotionalText};
        for (int i = 0; i < 6; ++i) {
            // A text the AI left empty does not erase what the field held before.
            if (texts[i].isEmpty())
                continue;
            LocaleTexts map = listing.sharedTexts(generatedFields[i]);
            // Only the target language's entry is replaced; the field's other languages stay in
            // the map.
            map.insert(target, texts[i]);
            listing.setSharedTexts(generatedFields[i], map);
        }
        for (const Listing::Field field : generatedFields)
            listing.trackWrittenFrom(field, before.value(field), project->defaultLocale());
        project->setListing(listing);
        project->setUpdatedAt(QDateTime::currentDateTimeUtc());
        self->scheduleVault();
    }
    // A success or a cancel assigns an empty failure here. All three members are set before the
    // one signal, so a redraw sees them agree.
    self->m_genError = failure;
    self->m_genErrorFromKeyring = keyringFailure;
    self->m_generating = false;
    Q_EMIT self->changed();
}

QString ListingTab::localeMenuRow(const LocaleCode &locale)
{
    return LocaleCode::flag(locale) + QLatin1Char(' ') + LocaleCode::displayName(locale);
}

QString ListingTab::appleDeviceMenuRow(AppleDevice device)
{
    return title(device);
}
