/*
 * Holds the state and rules behind the editor of one release: which language, store and Apple
 * device are shown, what the boxes read and write, and which questions come before text is lost.
 * The texts and numbers live in the Release; edits go straight there, many inside a named undo
 * group, and changed() tells the view to read everything again. Getters and setters for Apple
 * fields go through shownDevice(), so one box serves each device. Risky steps run in two halves: a
 * request keeps what is pending and signals a question, and an answer method finishes or drops it.
 * Two coroutines fetch AI text and first-version data.
 */
#include "app/ui/releases/ReleaseEditor.h"

#include "app/ai/PromoTextGenerator.h"
#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/LanguageNames.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/releases/ReleasesTab.h"

#include <QLocale>

namespace {

using Part = Release::DevicePart;

// Fills just the callbacks the caller left empty, so a test or another host can replace one and
// keep the rest.
ReleaseEditor::Services withDefaults(ReleaseEditor::Services services, const std::shared_ptr<Release> &release)
{
    if (!services.credentials) {
        // Held weakly, so the callback doesn't keep the release alive. A release that is gone or
        // has no context gives empty credentials.
        std::weak_ptr<Release> weak = release;
        services.credentials = [weak]() -> ReleaseRunner::Credentials {
            const auto release = weak.lock();
            ModelContext *context = release ? release->modelContext() : nullptr;
            return context ? context->fetch<CredentialSet>() : ReleaseRunner::Credentials {};
        };
    }
    if (!services.editablePlatforms) {
        services.editablePlatforms = [](ASCUploader::Credentials key, QString bundleID) {
            return ASCUploader::editablePlatforms(std::move(key), std::move(bundleID), {});
        };
    }
    if (!services.promoText)
        services.promoText = PromoTextGenerator::generate;
    if (!services.reportAIError) {
        services.reportAIError = [](const std::exception &error) {
            return UserFacing::report(error, UserFacing::Activity::ai);
        };
    }
    return services;
}

QString joinedWithAnd(const QList<AppleDevice> &devices)
{
    QStringList titles;
    for (const AppleDevice device : devices)
        titles << title(device);
    // The sentences are English; without a user language the list is joined the English way.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    return locale.createSeparatedList(titles);
}

// Callers take an empty text to mean that the language has none.
QString entry(const LocaleTexts &texts, const LocaleCode &locale)
{
    return texts.value(locale);
}

// The Edit menu's name for linking or unlinking a device.
QString linkStepName(bool linked, AppleDevice device)
{
    // Uses ReleaseEditor::tr because a free function has no tr() of its own; the strings stay in
    // the editor's translation context.
    return linked ? ReleaseEditor::tr("Link %1").arg(title(device)) : ReleaseEditor::tr("Unlink %1").arg(title(device));
}

} // namespace

// Release and project must not be null, as both are dereferenced here without a check. Members
// initialise in the order they are declared, and this list needs m_release before m_services, and
// m_project before m_locale and m_shownStore.
ReleaseEditor::ReleaseEditor(std::shared_ptr<Release> release, std::shared_ptr<Project> project,
    std::function<void()> onClose, Services services, QObject *parent)
    : QObject(parent)
    , m_release(std::move(release))
    , m_project(std::move(project))
    , m_onClose(std::move(onClose))
    , m_services(withDefaults(std::move(services), m_release))
    , m_locale(m_project->defaultLocale())
    , m_shownStore(ReleasesTab::mainStore(*m_project))
{
    connect(m_release.get(), &PersistentObject::changed, this, &ReleaseEditor::changed);
    // The language is put right before changed() goes out, so a listener that reads the editor
    // doesn't meet a language the project has just dropped.
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("locales"))
            localesChanged();
        Q_EMIT changed();
    });
}

// Cancels an AI text still being written. The coroutines may resume after this, and they check a
// QPointer before touching the editor again.
ReleaseEditor::~ReleaseEditor()
{
    if (m_cancel)
        m_cancel->cancel();
}

void ReleaseEditor::close()
{
    if (m_onClose)
        m_onClose();
}

void ReleaseEditor::setLocale(const LocaleCode &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    Q_EMIT changed();
}

void ReleaseEditor::setShownStore(PlatformFamily store)
{
    if (store == m_shownStore)
        return;
    m_shownStore = store;
    Q_EMIT changed();
}

// The pick is stored unchecked; shownDevice() decides whether the project still has that device.
void ReleaseEditor::setPickedDevice(AppleDevice device)
{
    if (device == m_pickedDevice)
        return;
    m_pickedDevice = device;
    Q_EMIT changed();
}

// Emits nothing itself, because its caller emits changed() right after.
void ReleaseEditor::localesChanged()
{
    if (!m_project->locales().contains(m_locale))
        m_locale = m_project->defaultLocale();
}

// --- Header --------------------------------------------------------------------------------------

PlatformFamily ReleaseEditor::mainStore() const
{
    return ReleasesTab::mainStore(*m_project);
}

// Having Google platforms is not enough: the remote flag must also be on, or the texts speak of a
// single store.
bool ReleaseEditor::showsBothStores() const
{
    return m_project->hasApplePlatforms() && RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
}

QString ReleaseEditor::title() const
{
    return tr("Release %1").arg(m_release->storeVersion(mainStore()));
}

// No line when one store is shown or both versions agree. With 1.2 on the App Store and 1.3 on the
// Play Store the line names both.
std::optional<QString> ReleaseEditor::storesLine() const
{
    const QString apple = m_release->storeVersion(PlatformFamily::apple);
    const QString google = m_release->storeVersion(PlatformFamily::google);
    if (!showsBothStores() || apple == google)
        return std::nullopt;
    return tr("App Store %1 · Play Store %2").arg(apple, google);
}

// --- Apple devices -------------------------------------------------------------------------------

QList<AppleDevice> ReleaseEditor::appleDevices() const
{
    // The leading :: picks the free function; without it the name would find this method. The same
    // goes for ::title() further down.
    return ::appleDevices(m_project->platforms());
}

// Falls back to the first Apple device when the picked one is not in the project, and to iPhone
// when there is none, so callers get a usable value in each case. The pick itself is kept: if its
// platform returns, it is shown again.
AppleDevice ReleaseEditor::shownDevice() const
{
    const auto devices = appleDevices();
    if (devices.contains(m_pickedDevice))
        return m_pickedDevice;
    return devices.isEmpty() ? AppleDevice::iphone : devices.first();
}

bool ReleaseEditor::showsDeviceBox() const
{
    return appleDevices().size() >= 2;
}

// iPhone is the source the other devices follow, so its tab explains choosing followers and
// another tab explains leaving or joining.
QString ReleaseEditor::deviceBoxCaption() const
{
    const AppleDevice device = shownDevice();
    if (device == AppleDevice::iphone) {
        return tr("Linked means the other Apple devices use what you write here. Click Linked on a box below to "
                  "choose which devices follow it.");
    }
    const QString name = ::title(device);
    return tr("Linked means %1 uses what you write for iPhone and iPad. Click Linked on a box below to write %1's own.")
        .arg(name);
}

// Builds one of two shapes. On another device's tab the link has a single toggle for that device.
// On the iPhone tab it lists the other devices, each switched through setOther. With no iPhone or
// fewer than two Apple devices there is nothing to link and the result is empty.
std::optional<DeviceLink> ReleaseEditor::deviceLink(Release::DevicePart part) const
{
    const AppleDevice device = shownDevice();
    // The callbacks may be called after the editor is gone, so they hold a QPointer and do nothing
    // then. It points to const because this method is const, hence the const_cast where they
    // change the link.
    QPointer<const ReleaseEditor> self(this);
    DeviceLink link;
    if (device != AppleDevice::iphone) {
        const QString name = ::title(device);
        link.linked = m_release->isDevicePartLinked(part, device);
        // Each tail starts with a space because the device name is put directly before it in the
        // note.
        QString tail;
        switch (part) {
        case Part::numbers:
            tail = link.linked ? tr(" gets the same version and build, so you change them on iPhone and iPad.")
                               : tr(" is built and sent with the version and build you type here. Changes on iPhone "
                                    "and iPad don't reach it.");
            break;
        case Part::whatsNew:
            tail = link.linked ? tr(" shows the same What's New, so you change it on iPhone and iPad.")
                               : tr(" shows the What's New you type here. Changes on iPhone and iPad don't reach it.");
            break;
        case Part::promoText:
            tail = link.linked ? tr(" shows the same Promotional Text, so you change it on iPhone and iPad.")
                               : tr(" shows the Promotional Text you type here. Changes on iPhone and iPad don't "
                                    "reach it.");
            break;
        }
        link.note = (link.linked ? tr("Linked to iPhone and iPad. ") : tr("Not linked. ")) + name + tail;
        link.help = link.linked ? tr("Click to write %1's own.").arg(name)
                                : tr("Click to link %1 to iPhone and iPad again.").arg(name);
        // The toggle acts on the state at the time the link was built. After changed(), ask for a
        // new link; an old one would repeat the same step.
        const bool linked = link.linked;
        link.toggle = [self, linked, part]() {
            if (self)
                const_cast<ReleaseEditor *>(self.data())->toggleLink(linked, part);
        };
        return link;
    }
    const auto devices = appleDevices();
    if (!devices.contains(AppleDevice::iphone) || devices.size() < 2)
        return std::nullopt;
    QList<DeviceLink::Other> others;
    QList<AppleDevice> own;
    for (const AppleDevice other : devices) {
        if (other == AppleDevice::iphone)
            continue;
        const bool follows = m_release->isDevicePartLinked(part, other);
        others.append({other, follows});
        if (!follows)
            own.append(other);
    }
    // Counts as linked while at least one device follows. With two others, one on its own gives 1
    // < 2 and the note names the exception; both on their own gives 2 < 2, which is not linked.
    link.linked = own.size() < others.size();
    if (own.isEmpty())
        link.note = tr("Linked. Every other Apple device uses what you write here.");
    else if (own.size() == others.size())
        link.note = tr("Not linked. %1 keeps its own, typed on its tab.").arg(joinedWithAnd(own));
    else
        link.note = tr("Linked, except %1, which keeps its own, typed on its tab.").arg(joinedWithAnd(own));
    link.help = tr("Choose which Apple devices use what you write here.");
    link.others = others;
    link.setOther = [self, part](AppleDevice other, bool linked) {
        if (self)
            const_cast<ReleaseEditor *>(self.data())->setOtherLink(other, linked, part);
    };
    // An empty function rather than none: calling an unset std::function throws.
    link.toggle = [] {};
    return link;
}

// True only on another device's tab whose part is linked. iPhone itself inherits from nobody.
bool ReleaseEditor::inheritsFromIPhone(Release::DevicePart part) const
{
    const AppleDevice device = shownDevice();
    return device != AppleDevice::iphone && m_release->isDevicePartLinked(part, device);
}

// The single path for a link change that needs no question. toggleLink() and setOtherLink() come
// here after their checks.
void ReleaseEditor::linkNow(AppleDevice device, bool linked, Release::DevicePart part)
{
    {
        // The inner scope ends the undo group before the release is saved and listeners are told.
        ModelContext::UndoGroup step(m_release->modelContext(), linkStepName(linked, device));
        m_release->setDevicePartLinked(linked, part, device);
    }
    ReleasesTab::saveQuietly(m_release.get());
    Q_EMIT changed();
}

// Here linked is the state before the click, so true means unlink. Unlinking goes ahead at once;
// linking again asks first if the device's content differs.
void ReleaseEditor::toggleLink(bool linked, Release::DevicePart part)
{
    const AppleDevice device = shownDevice();
    if (linked) {
        linkNow(device, false, part);
        return;
    }
    if (m_release->devicePartDiffers(part, device)) {
        // Device and part are kept, as the user may move to another tab before answering. They
        // must be set before the signals, because relinkQuestion() reads them.
        m_relinkDevice = device;
        m_relinkPart = part;
        Q_EMIT changed();
        Q_EMIT relinkQuestionRequested();
        return;
    }
    linkNow(device, true, part);
}

// Here linked is the state wanted, the opposite sense of toggleLink(). It changes a device other
// than the one shown, so the device comes from the caller.
void ReleaseEditor::setOtherLink(AppleDevice device, bool linked, Release::DevicePart part)
{
    if (linked && m_release->devicePartDiffers(part, device)) {
        m_relinkDevice = device;
        m_relinkPart = part;
        Q_EMIT changed();
        Q_EMIT relinkQuestionRequested();
        return;
    }
    linkNow(device, linked, part);
}

// Built from the pending device and part. The fallbacks keep the wording whole if nothing is
// pending; the answer goes to answerRelink().
Alert ReleaseEditor::relinkQuestion() const
{
    Alert alert;
    switch (m_relinkPart.value_or(Part::whatsNew)) {
    case Part::numbers:
        alert.title = tr("Link the version and build to iPhone and iPad again?");
        break;
    case Part::whatsNew:
        alert.title = tr("Link What's New to iPhone and iPad again?");
        break;
    case Part::promoText:
        alert.title = tr("Link Promotional Text to iPhone and iPad again?");
        break;
    }
    alert.message = tr("What you typed for %1 is removed, and it gets iPhone and iPad's again.")
                        .arg(::title(m_relinkDevice.value_or(shownDevice())));
    alert.buttons = {{tr("Link & Remove This Text"), Alert::Button::Role::destructive},
        {tr("Cancel"), Alert::Button::Role::cancel}};
    return alert;
}

// The pending part doubles as the sign that a question is open. It is cleared for either answer,
// so a second call changes no link.
void ReleaseEditor::answerRelink(bool link)
{
    if (link && m_relinkPart) {
        const AppleDevice device = m_relinkDevice.value_or(shownDevice());
        {
            ModelContext::UndoGroup step(m_release->modelContext(), linkStepName(true, device));
            m_release->setDevicePartLinked(true, *m_relinkPart, device);
        }
        ReleasesTab::saveQuietly(m_release.get());
    }
    m_relinkPart.reset();
    Q_EMIT changed();
}

// --- Version boxes -------------------------------------------------------------------------------

QString ReleaseEditor::digitsOnly(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        if (c.isNumber())
            out.append(c);
    }
    return out;
}

QString ReleaseEditor::playVersionHeading() const
{
    return showsBothStores() ? tr("Version on the %1").arg(tr("Play Store")) : tr("Version");
}

QString ReleaseEditor::playVersion() const
{
    return m_release->storeVersion(PlatformFamily::google);
}

// The version is passed on as typed, unlike the build, which goes through digitsOnly().
void ReleaseEditor::setPlayVersion(const QString &typed)
{
    ModelContext::UndoGroup step(m_release->modelContext(), tr("Version"));
    m_release->setPlayStoreVersion(typed);
}

QString ReleaseEditor::playBuild() const
{
    return m_release->storeBuildNumber(PlatformFamily::google);
}

void ReleaseEditor::setPlayBuild(const QString &typed)
{
    // Compares after filtering, so typing a letter behind 12 leaves 12 and adds no undo step.
    if (digitsOnly(typed) == playBuild())
        return;
    ModelContext::UndoGroup step(m_release->modelContext(), tr("Build"));
    m_release->setStoreBuildNumber(digitsOnly(typed), PlatformFamily::google);
}

// The device is named only when the numbers are not linked. On the iPhone tab that means each
// other Apple device keeps its own; with one follower left, the general heading stays.
QString ReleaseEditor::appleVersionHeading() const
{
    const auto link = deviceLink(Part::numbers);
    if (!link || link->linked)
        return showsBothStores() ? tr("Version on the App Store") : tr("Version");
    return tr("Version for %1").arg(::title(shownDevice()));
}

QString ReleaseEditor::appleVersion() const
{
    return m_release->deviceVersion(shownDevice());
}

// Writes to the shown device.
void ReleaseEditor::setAppleVersion(const QString &typed)
{
    ModelContext::UndoGroup step(m_release->modelContext(), tr("Version"));
    m_release->setDeviceVersion(typed, shownDevice());
}

QString ReleaseEditor::appleBuild() const
{
    return m_release->deviceBuildNumber(shownDevice());
}

void ReleaseEditor::setAppleBuild(const QString &typed)
{
    // As for the Play Store build, a change that filters down to the present number makes no undo
    // step.
    if (digitsOnly(typed) == appleBuild())
        return;
    ModelContext::UndoGroup step(m_release->modelContext(), tr("Build"));
    m_release->setDeviceBuildNumber(digitsOnly(typed), shownDevice());
}

// --- Copy from the previous release --------------------------------------------------------------

std::shared_ptr<Release> ReleaseEditor::previousRelease() const
{
    // The list runs from newest to oldest, so the release before this one is at the next index.
    // With 3.0, 2.0, 1.0, editing 2.0 gives 1.0, and editing 1.0 gives null. Releases are matched
    // by id; one that is not in the project also gives null.
    const auto releases = ReleasesTab::newestFirst(m_project->releases());
    for (qsizetype i = 0; i < releases.size(); ++i) {
        if (releases[i]->id() == m_release->id())
            return i + 1 < releases.size() ? releases[i + 1] : nullptr;
    }
    return nullptr;
}

// Empty when there is no earlier release. The number is the main store's, as in title().
QString ReleaseEditor::previousVersion() const
{
    const auto previous = previousRelease();
    return previous ? previous->storeVersion(mainStore()) : QString();
}

QString ReleaseEditor::languageName() const
{
    return LanguageNames::systemLanguageName(m_locale);
}

QString ReleaseEditor::fieldTitle(ReleaseField field)
{
    return field == ReleaseField::whatsNew ? tr("What's New in This Version") : tr("Promotional Text");
}

// Depends only on an earlier release being there, not on its having text in this language. Without
// such text copyFromPrevious() leaves the field as it is.
std::optional<QString> ReleaseEditor::copyButtonTitle() const
{
    if (!previousRelease())
        return std::nullopt;
    return tr("Copy from %1").arg(previousVersion());
}

QString ReleaseEditor::copyButtonHelp(ReleaseField field) const
{
    return tr("Copy %1 from %2 for %3.").arg(fieldTitle(field), previousVersion(), languageName());
}

// Tells requestCopy() whether a copy would overwrite something. Only the current language counts,
// since the copy touches no other. Promotional Text is checked first because it has no Play Store
// side.
bool ReleaseEditor::hasCurrentText(ReleaseField field) const
{
    const AppleDevice device = shownDevice();
    if (field == ReleaseField::promoText)
        return !entry(m_release->devicePromoText(device), m_locale).isEmpty();
    if (m_shownStore == PlatformFamily::apple)
        return !entry(m_release->deviceWhatsNew(device), m_locale).isEmpty();
    return !entry(m_release->whatsNewText(mainStore()), m_locale).isEmpty();
}

// Copies at once into an empty field and asks first for a filled one. The field is kept before the
// signals go out, because copyQuestion() reads it.
void ReleaseEditor::requestCopy(ReleaseField field)
{
    if (hasCurrentText(field)) {
        m_pendingCopyField = field;
        Q_EMIT changed();
        Q_EMIT copyQuestionRequested();
        return;
    }
    copyFromPrevious(field);
}

// Copies the current language only. An empty text in the previous release is skipped rather than
// copied, so it can't wipe what is here.
void ReleaseEditor::copyFromPrevious(ReleaseField field)
{
    const auto previous = previousRelease();
    if (!previous)
        return;
    const AppleDevice device = shownDevice();
    bool copied = false;
    // One step on the undo stack for the whole copy, only when something is copied.
    std::optional<ModelContext::UndoGroup> step;
    // Opens the undo group just before the first write. With two stores the second call finds it
    // open, so both writes are undone together.
    auto begin = [&] {
        if (!step)
            step.emplace(m_release->modelContext(), tr("Copy from %1").arg(previousVersion()));
    };
    if (field == ReleaseField::promoText) {
        const QString text = entry(previous->devicePromoText(device), m_locale);
        if (!text.isEmpty()) {
            // Starts from all the present texts and replaces one entry, because the setter takes
            // the whole set and the other languages must survive.
            LocaleTexts texts = m_release->devicePromoText(device);
            texts.insert(m_locale, text);
            begin();
            m_release->setDevicePromoText(texts, device);
            copied = true;
        }
    } else if (m_shownStore == PlatformFamily::apple && device != AppleDevice::iphone) {
        // An Apple device other than iPhone is read and written through the device methods, so the
        // text lands on that device.
        const QString text = entry(previous->deviceWhatsNew(device), m_locale);
        if (!text.isEmpty()) {
            LocaleTexts texts = m_release->deviceWhatsNew(device);
            texts.insert(m_locale, text);
            begin();
            m_release->setDeviceWhatsNew(texts, device);
            copied = true;
        }
    } else {
        // While the stores share one text, copying the main store's is enough. Once separated,
        // both are copied, each from its own text in the previous release, and one may be skipped
        // as empty while the other is written.
        QList<PlatformFamily> stores {mainStore()};
        if (m_release->whatsNewSeparated())
            stores = {PlatformFamily::apple, PlatformFamily::google};
        for (const PlatformFamily store : stores) {
            const QString text = entry(previous->whatsNewText(store), m_locale);
            if (text.isEmpty())
                continue;
            LocaleTexts texts = m_release->whatsNewText(store);
            texts.insert(m_locale, text);
            begin();
            m_release->setWhatsNew(texts, store);
            copied = true;
        }
    }
    // Ends the undo group before the save and the signal.
    step.reset();
    if (copied)
        ReleasesTab::saveQuietly(m_release.get());
    Q_EMIT changed();
}

// Has fallback wording for a question built with no field pending or no earlier release, so the
// title and message stay readable.
Alert ReleaseEditor::copyQuestion() const
{
    Alert alert;
    const QString version = previousRelease() ? previousVersion() : tr("the previous release");
    if (m_pendingCopyField) {
        const QString name = fieldTitle(*m_pendingCopyField);
        alert.title = tr("Replace %1?").arg(name);
        alert.message = tr("This overwrites %1 for %2 with the text from %3.").arg(name, languageName(), version);
    } else {
        alert.title = tr("Replace?");
        alert.message = tr("This overwrites this field for %1 with the text from %2.").arg(languageName(), version);
    }
    alert.buttons = {{tr("Replace"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
    return alert;
}

void ReleaseEditor::answerCopy(bool replace)
{
    // Takes the pending field out before copying, because copyFromPrevious() emits changed() and a
    // listener must not find the question still open.
    const auto field = std::exchange(m_pendingCopyField, std::nullopt);
    if (replace && field)
        copyFromPrevious(*field);
    Q_EMIT changed();
}

// --- What's New ----------------------------------------------------------------------------------

QString ReleaseEditor::whatsNewTitle() const
{
    if (m_shownStore == PlatformFamily::google)
        return tr("What's New");
    const auto link = deviceLink(Part::whatsNew);
    if (!link || link->linked)
        return tr("What's New");
    return tr("What's New on %1").arg(::title(shownDevice()));
}

LocaleTexts ReleaseEditor::appleWhatsNew() const
{
    return m_release->deviceWhatsNew(shownDevice());
}

// Writing back the same texts is ignored, so a view that only repeats what it read adds no undo
// step.
void ReleaseEditor::setAppleWhatsNew(const LocaleTexts &texts)
{
    if (texts == appleWhatsNew())
        return;
    ModelContext::UndoGroup step(m_release->modelContext(), tr("What's New"));
    m_release->setDeviceWhatsNew(texts, shownDevice());
}

// A linked device shows iPhone's text, so it gets the general hint; only a device with its own
// text is named.
QString ReleaseEditor::appleWhatsNewHint() const
{
    const AppleDevice device = shownDevice();
    if (device == AppleDevice::iphone || inheritsFromIPhone(Part::whatsNew))
        return tr("Shown on the App Store. Plain text, max 4000 characters.");
    return tr("Shown on the App Store for %1 only. Plain text, max 4000 characters.").arg(::title(device));
}

// A linked device on the App Store side has no text of its own to copy into. The Play Store side
// is not held back by a device link.
bool ReleaseEditor::copyWhatsNewEnabled() const
{
    return !(m_shownStore == PlatformFamily::apple && inheritsFromIPhone(Part::whatsNew));
}

// Warns about devices whose What's New will not be sent. It relies on lookUpFirstVersions(); until
// that has finished the set is empty and there is no note.
std::optional<QString> ReleaseEditor::firstVersionNote() const
{
    const AppleDevice device = shownDevice();
    QList<AppleDevice> covered;
    if (device != AppleDevice::iphone) {
        covered = {device};
    } else {
        // The iPhone text also speaks for the devices linked to it. If Mac is linked, TV is not
        // and both are first versions, the iPhone tab names Mac, and TV is named on its own tab.
        for (const AppleDevice other : appleDevices()) {
            if (other == AppleDevice::iphone || m_release->isDevicePartLinked(Part::whatsNew, other))
                covered.append(other);
        }
    }
    QList<AppleDevice> first;
    for (const AppleDevice each : covered) {
        if (m_firstVersionDevices.contains(each))
            first.append(each);
    }
    if (first.isEmpty())
        return std::nullopt;
    return tr("First App Store version for %1: Apple shows no What's New there, so none is sent. Promotional Text "
              "still goes.")
        .arg(joinedWithAnd(first));
}

LocaleTexts ReleaseEditor::playWhatsNew() const
{
    return m_release->whatsNewText(PlatformFamily::google);
}

void ReleaseEditor::setPlayWhatsNew(const LocaleTexts &texts)
{
    if (texts == playWhatsNew())
        return;
    ModelContext::UndoGroup step(m_release->modelContext(), tr("What's New"));
    m_release->setWhatsNew(texts, PlatformFamily::google);
}

bool ReleaseEditor::showsSameAsAppStore() const
{
    return m_project->hasApplePlatforms();
}

// The release stores the opposite, whether the texts are separated, so the value is turned round
// here and in setSameAsAppStore().
bool ReleaseEditor::sameAsAppStore() const
{
    return !m_release->whatsNewSeparated();
}

QString ReleaseEditor::sameAsAppStoreDetail() const
{
    return sameAsAppStore() ? tr("The Play Store gets the same text as the App Store. Turn this off to write its own.")
                            : tr("The Play Store gets the text below. Turn this on to use the App Store's again.");
}

// A project without Apple platforms has no App Store text to follow, so its row stays open
// whatever the separated setting says.
bool ReleaseEditor::playRowEnabled() const
{
    return !(m_project->hasApplePlatforms() && sameAsAppStore());
}

// A returned alert means nothing has changed yet: the caller shows it and calls
// confirmSameAsAppStore() if the user agrees. An empty result means the switch is done, or already
// stood that way.
std::optional<Alert> ReleaseEditor::setSameAsAppStore(bool same)
{
    if (same == sameAsAppStore())
        return std::nullopt;
    if (same) {
        // Going back to the App Store's text empties the Play Store's own in every language.
        bool hasText = false;
        // Entries may exist with empty texts, so the set being non-empty proves nothing. A set
        // holding only an empty English text needs no question.
        for (const QString &text : m_release->whatsNewPlay())
            hasText = hasText || !text.isEmpty();
        // A Play Store text equal to the App Store's loses nothing by being removed, so it is not
        // asked about.
        if (hasText && m_release->whatsNewPlay() != m_release->whatsNew()) {
            Alert alert;
            alert.title = tr("Use the App Store's What's New again?");
            alert.message = tr("The Play Store's own What's New is removed in every language.");
            alert.buttons = {{tr("Use the App Store's"), Alert::Button::Role::destructive},
                {tr("Cancel"), Alert::Button::Role::cancel}};
            return alert;
        }
    }
    m_release->setWhatsNewSeparated(!same);
    ReleasesTab::saveQuietly(m_release.get());
    Q_EMIT changed();
    return std::nullopt;
}

// The second half of setSameAsAppStore(): it doesn't ask again, so call it only after the user has
// agreed.
void ReleaseEditor::confirmSameAsAppStore()
{
    ModelContext::UndoGroup group(m_release->modelContext(), tr("Same as the App Store"));
    m_release->setWhatsNewSeparated(false);
    ReleasesTab::saveQuietly(m_release.get());
    Q_EMIT changed();
}

// --- Promotional Text ----------------------------------------------------------------------------

QString ReleaseEditor::promoTitle() const
{
    const AppleDevice device = shownDevice();
    if (device != AppleDevice::iphone && !inheritsFromIPhone(Part::promoText))
        return tr("Promotional Text on %1").arg(::title(device));
    return tr("Promotional Text (App Store)");
}

QString ReleaseEditor::promoHint() const
{
    const AppleDevice device = shownDevice();
    if (device != AppleDevice::iphone && !inheritsFromIPhone(Part::promoText)) {
        return tr("Shown on the App Store for %1 only. Can be updated without resubmitting the app, so it suits "
                  "limited-time announcements.")
            .arg(::title(device));
    }
    return tr("App Store only. Can be updated without resubmitting the app, so it suits limited-time announcements.");
}

LocaleTexts ReleaseEditor::promoTexts() const
{
    return m_release->devicePromoText(shownDevice());
}

// Takes the texts of all languages for the shown device, not just the current one.
void ReleaseEditor::setPromoTexts(const LocaleTexts &texts)
{
    if (texts == promoTexts())
        return;
    ModelContext::UndoGroup step(m_release->modelContext(), tr("Promotional Text"));
    m_release->setDevicePromoText(texts, shownDevice());
}

// Off on a linked device, whose text comes from iPhone and is edited there.
bool ReleaseEditor::promoControlsEnabled() const
{
    return !inheritsFromIPhone(Part::promoText);
}

// Writes one Promotional Text with AI for the language and device shown at the start. Failures end
// up in m_promoError instead of being thrown on, and the busy flag falls again whether the text
// came, failed or was cancelled.
QCoro::Task<void> ReleaseEditor::fillPromoText()
{
    // The flag is set before the first wait, so a second tap while one text is being written does
    // nothing.
    if (m_promoGenerating)
        co_return;
    m_promoError.reset();
    m_promoGenerating = true;
    Q_EMIT changed();
    // The language and device of the tap, whatever the user picks meanwhile.
    const LocaleCode locale = m_locale;
    const AppleDevice device = shownDevice();
    const LocaleCode fallback = m_project->defaultLocale();
    const LocaleTexts whatsNewTexts = m_release->deviceWhatsNew(device);
    // Each input is read in the chosen language first, then in the default one. The app name has a
    // last resort in the project's name; the other two may stay empty.
    QString whatsNew = whatsNewTexts.value(locale);
    if (whatsNew.isEmpty())
        whatsNew = whatsNewTexts.value(fallback);
    const Listing &listing = m_project->listing();
    QString appName = listing.name.value(locale);
    if (appName.isEmpty())
        appName = listing.name.value(fallback);
    if (appName.isEmpty())
        appName = m_project->name();
    QString description = listing.fullDescription.value(locale);
    if (description.isEmpty())
        description = listing.fullDescription.value(fallback);
    // A fresh token for each run; the destructor cancels through it.
    m_cancel = CancelToken::make();
    QPointer<ReleaseEditor> self(this);
    const auto release = m_release;
    try {
        const QString text = co_await m_services.promoText(
            appName, m_project->brief(), description, whatsNew, release->version(), locale.rawValue, m_cancel);
        // The editor may have been destroyed during the wait. From here on no member may be
        // touched before this check.
        if (!self)
            co_return;
        // Read again after the wait rather than before it, so edits made meanwhile in other
        // languages are not overwritten.
        LocaleTexts texts = release->devicePromoText(device);
        texts.insert(locale, text);
        // Opened only now, so the user's own edits during the wait don't fall into this undo step.
        // It ends with the try block, before changed() is emitted.
        ModelContext::UndoGroup step(release->modelContext(), tr("Fill with AI"));
        release->setDevicePromoText(texts, device);
        Haptics::perform();
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        // A cancelled run is caught before this and leaves no error. For the rest, the error text
        // is kept only if the editor still exists.
        if (self) {
            m_promoError = m_services.reportAIError(error);
            Haptics::perform();
        }
    }
    if (!self)
        co_return;
    m_promoGenerating = false;
    Q_EMIT changed();
}

// Finds which Apple devices have no released version yet, for firstVersionNote(). The result is
// kept in the editor and not written to the release.
QCoro::Task<void> ReleaseEditor::lookUpFirstVersions()
{
    if (!m_project->hasApplePlatforms())
        co_return;
    // No key to read (none kept, or the keyring cannot tell): nothing to look up now.
    const auto read = ReleaseRunner::ascAccess(m_project.get(), nullptr, m_services.credentials());
    if (!read.isFound())
        co_return;
    const auto access = std::optional<ReleaseRunner::ASCAccess>(read.value());
    QPointer<ReleaseEditor> self(this);
    const QSet<QString> codes
        = co_await m_services.editablePlatforms({access->keyID, access->issuerID, access->privateKey}, access->bundleID);
    // As in fillPromoText(), the editor may be gone after the wait, so this comes before any
    // member is used.
    if (!self)
        co_return;
    // Pairs the editor's devices with App Store Connect's platform codes. A device not listed here
    // never counts as a first version, and an unknown code is ignored.
    static const std::pair<AppleDevice, const char *> table[] = {{AppleDevice::iphone, "IOS"},
        {AppleDevice::mac, "MAC_OS"}, {AppleDevice::tv, "TV_OS"}, {AppleDevice::vision, "VISION_OS"}};
    QSet<AppleDevice> first;
    for (const auto &[device, code] : table) {
        if (codes.contains(QLatin1String(code)))
            first.insert(device);
    }
    // Replaces the whole set, so a device that has since had its release drops out. The codes IOS
    // and TV_OS give iPhone and TV.
    m_firstVersionDevices = first;
    Q_EMIT changed();
}
