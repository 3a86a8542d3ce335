/*
 * Answers what the Quick Design card shows and enables, by combining the staged shots, the tab's
 * inputs and the running phase. Derived values are worked out again on each call from m_staged,
 * m_inputs, m_phase and m_isReplacing, so a state change needs just a `changed` signal for the
 * widget to ask again. The constructor fills the empty services before a run can use them.
 * setStaged tells the tab when shots begin or cease to wait, and notifyChange reports changed
 * project content or, without a tab callback, moves the refresh counter that cachedImage depends
 * on.
 */
#include "app/ui/screenshots/QuickDesignCard.h"

#include "app/compose/SourceImage.h"
#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/ScreenshotImport.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

// Returns a height, not a ratio: the tallest shot's height when drawn 150 wide, capped at 240. A
// 1290 by 2796 shot would need 325 and gets 240; a 2880 by 1800 one gives 93.75. Shots without a
// preview or with zero width are skipped, which also avoids a division by zero, and if none is
// left the height is 240.
double tallestRatio(const QList<QuickDesignCard::Staged> &shots)
{
    double ratio = 0;
    for (const auto &shot : shots) {
        if (shot.thumbnail && shot.thumbnail->width() > 0)
            ratio = std::max(ratio, double(shot.thumbnail->height()) / shot.thumbnail->width());
    }
    return ratio > 0 ? std::min(240.0, 150 * ratio) : 240.0;
}

} // namespace

// --- statics ---

QString QuickDesignCard::designKey()
{
    return QStringLiteral("design");
}

QString QuickDesignCard::anotherStyleKey()
{
    return QStringLiteral("anotherStyle");
}

QString QuickDesignCard::headlinesKey()
{
    return QStringLiteral("headlines");
}

const QStringList &QuickDesignCard::restyleChips()
{
    // Built on the first call and kept for the life of the process, so the texts stay in the
    // language that was active then.
    static const QStringList chips {tr("A different colour"), tr("Light background"), tr("Flat, no tilt"),
        tr("Bigger headline"), tr("Headline at the bottom")};
    return chips;
}

QString QuickDesignCard::collapsedKey()
{
    return QStringLiteral("quickDesign.collapsed");
}

QString QuickDesignCard::dragMimeType()
{
    return QStringLiteral("application/x-brevano-quick-design");
}

QString QuickDesignCard::itemPayload(const QUuid &id)
{
    // The id is written in upper case without braces; code that compares payloads as text must use
    // the same form.
    return QStringLiteral("item:") + id.toString(QUuid::WithoutBraces).toUpper();
}

QString QuickDesignCard::screenPayload(int screen)
{
    return QStringLiteral("screen:") + QString::number(screen);
}

int QuickDesignCard::firstFreeScreen(const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale)
{
    const QString folder = ProfileStore::projectFolder(project);
    // Starting from 0 makes screen 1 the answer when there are no slots. The maximum runs over all
    // slots, so a new screen number is free on every device: with shots up to 3 on one slot and 5
    // on another, the result is 6.
    int highest = 0;
    for (const DeviceSlot &slot : slots)
        highest = std::max(highest, MediaFiles::highestSourceScreenNumber(folder, slot.orientedSize.id, locale));
    return highest + 1;
}

QuickDesignCard::Inputs QuickDesignCard::Inputs::forProject(const Project &project, const LocaleCode &locale)
{
    Inputs inputs;
    inputs.slots = DeviceSlot::slots(project);
    inputs.locale = locale;
    // Needs the slots set above. The refresh counter stays 0 and the callbacks stay empty, so a
    // card built from these inputs alone keeps its own counter.
    inputs.firstFreeScreen = QuickDesignCard::firstFreeScreen(project, inputs.slots, locale);
    inputs.maxScreens = StoreScreenLimit::of(project);
    return inputs;
}

// --- life ---

QuickDesignCard::QuickDesignCard(
    std::shared_ptr<Project> project, ModelContext *context, Inputs inputs, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_context(context)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
{
    // The clock comes first because the default style and headline runs below capture it; filling
    // it later would hand them a null clock.
    if (!m_services.clock)
        m_services.clock = Clock::system();
    const std::shared_ptr<Clock> runClock = m_services.clock;
    if (!m_services.chooseStyle) {
        m_services.chooseStyle = [runClock](std::shared_ptr<Project> project, QList<DeviceSlot> slots,
                                     LocaleCode locale, QList<int> screens, QSet<QString> used, bool thenHeadlines,
                                     QuickDesign::Progress progress, std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::chooseStyle(std::move(project), std::move(slots), std::move(locale),
                std::move(screens), std::move(used), thenHeadlines, std::move(progress), std::move(cancel), runClock);
        };
    }
    if (!m_services.refine) {
        m_services.refine = [](std::shared_ptr<Project> project, QList<DeviceSlot> slots, LocaleCode locale,
                                QList<int> screens, QString instruction, std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::refine(std::move(project), std::move(slots), std::move(locale), std::move(screens),
                std::move(instruction), std::move(cancel));
        };
    }
    if (!m_services.writeHeadlines) {
        m_services.writeHeadlines = [runClock](std::shared_ptr<Project> project, QList<DeviceSlot> slots,
                                        LocaleCode locale, QList<int> screens, QuickDesign::Progress progress,
                                        std::shared_ptr<CancelToken> cancel) {
            return QuickDesign::writeHeadlines(std::move(project), std::move(slots), std::move(locale),
                std::move(screens), std::move(progress), std::move(cancel), runClock);
        };
    }
    if (!m_services.importScreenshot) {
        // Captures the shared project rather than the card, so the function stays valid on its
        // own. It reads m_project because the `project` parameter has already been moved from.
        m_services.importScreenshot = [project = m_project](const QString &file, const DeviceSlot &slot,
                                          const LocaleCode &locale, int screen,
                                          const std::function<void(const QString &)> &onError) {
            return ScreenshotImport::importScreenshots(
                file, *project, ProfileStore::projectFolder(*project), slot, locale, screen, onError);
        };
    }
}

QuickDesignCard::~QuickDesignCard()
{
    // Cancels the token of the current run. The run's coroutine may resume after the card is gone,
    // which is why it checks its QPointer before it touches a member.
    stopRun();
}

void QuickDesignCard::setFirstFreeScreen(int screen)
{
    // Setting the same value again is silent, here and in the setters below, so a tab that pushes
    // its values after each `changed` does not start a loop.
    if (m_inputs.firstFreeScreen == screen)
        return;
    m_inputs.firstFreeScreen = screen;
    Q_EMIT changed();
}

void QuickDesignCard::setRefreshToken(int token)
{
    if (m_inputs.refreshToken == token)
        return;
    m_inputs.refreshToken = token;
    Q_EMIT changed();
}

void QuickDesignCard::setLocale(const LocaleCode &locale)
{
    if (m_inputs.locale == locale)
        return;
    m_inputs.locale = locale;
    Q_EMIT changed();
}

void QuickDesignCard::setSlots(const QList<DeviceSlot> &slots, int maxScreens)
{
    if (m_inputs.slots == slots && m_inputs.maxScreens == maxScreens)
        return;
    m_inputs.slots = slots;
    m_inputs.maxScreens = maxScreens;
    Q_EMIT changed();
}

// Call this after the project's files or looks have changed. It does not emit `changed`; callers
// do that once the rest of their state is settled.
void QuickDesignCard::notifyChange()
{
    if (m_inputs.onChange) {
        m_inputs.onChange();
        return;
    }
    // Hosted without a tab: keep the counter and the first free screen current ourselves.
    m_inputs.firstFreeScreen = firstFreeScreen(*m_project, m_inputs.slots, m_inputs.locale);
    // The new counter value makes cachedImage drop its pictures, so files replaced under the same
    // path are read again.
    ++m_inputs.refreshToken;
}

void QuickDesignCard::setStaged(QList<Staged> staged)
{
    // The old state must be read before the move. The tab hears about the switch between empty and
    // not empty, not about each shot: going from 0 to 3 shots reports true once, from 3 to 2
    // reports nothing.
    const bool wasEmpty = m_staged.isEmpty();
    m_staged = std::move(staged);
    if (wasEmpty != m_staged.isEmpty() && m_inputs.onPendingChanged)
        m_inputs.onPendingChanged(!m_staged.isEmpty());
}

bool QuickDesignCard::collapsedPreference() const
{
    return UserDefaults::standard().boolValue(collapsedKey()).value_or(false);
}

// --- derived ---

QList<int> QuickDesignCard::designableScreens() const
{
    return QuickDesign::designableScreens(*m_project, m_inputs.slots, m_inputs.locale, m_inputs.maxScreens);
}

bool QuickDesignCard::hasScreensAndNothingStaged() const
{
    return m_staged.isEmpty() && !designableScreens().isEmpty();
}

bool QuickDesignCard::isCollapsed() const
{
    // The stored preference is a wish: a run in progress, a replacement, waiting shots or a
    // project without designable screens keeps the card open. The preference itself is untouched,
    // so the card folds again when these conditions end.
    return collapsedPreference() && !m_phase && !m_isReplacing && hasScreensAndNothingStaged();
}

int QuickDesignCard::unsortedCount() const
{
    // Shots without a device block the design and placement buttons, since placeStaged leaves them
    // out and finishPlacing then empties the list.
    return int(std::count_if(m_staged.begin(), m_staged.end(), [](const Staged &s) { return !s.device; }));
}

// Several slots can share a platform; each platform is listed once, at the position of its first
// slot.
QList<TargetPlatform> QuickDesignCard::cardDevices() const
{
    QList<TargetPlatform> devices;
    for (const DeviceSlot &slot : m_inputs.slots) {
        if (!devices.contains(slot.platform))
            devices.append(slot.platform);
    }
    return devices;
}

QString QuickDesignCard::summaryText() const
{
    QStringList names;
    for (TargetPlatform device : cardDevices())
        names.append(displayName(device));
    const int count = int(designableScreens().size());
    const QString screens = count == 1 ? tr("1 screen") : tr("%1 screens").arg(count);
    return tr("%1 designed for %2.").arg(screens, QLocale(QLocale::English).createSeparatedList(names));
}

bool QuickDesignCard::showsStartOverMenu() const
{
    return hasScreensAndNothingStaged() && !isCollapsed() && !m_isReplacing;
}

bool QuickDesignCard::showsDropZone() const
{
    return !hasScreensAndNothingStaged() || m_isReplacing;
}

bool QuickDesignCard::showsStatusRow() const
{
    return showsDropZone();
}

bool QuickDesignCard::largeDropZone() const
{
    // The large form needs an empty staged list; after the first drop the zone turns compact to
    // make way for the grid, also while replacing.
    return m_staged.isEmpty() && (designableScreens().isEmpty() || m_isReplacing);
}

QString QuickDesignCard::dropZoneTitle() const
{
    if (largeDropZone())
        return m_isReplacing ? tr("Drop the new screenshots or a folder here") : tr("Drop your screenshots or a folder here");
    return m_isReplacing ? tr("Drop more new screenshots") : tr("Drop more screenshots or a folder to add screens");
}

QString QuickDesignCard::dropZoneCaption() const
{
    if (!largeDropZone())
        return {};
    return m_isReplacing ? tr("or click to choose. They go on screen 1, 2, 3 in order. Headlines and style stay as they are.")
                         : tr("or click to choose. Pick as many as you like, in the order you want them.");
}

// --- staged grid ---

QList<TargetPlatform> QuickDesignCard::stagedDevices() const
{
    // Walks the card's devices rather than the shots, so rows keep the slot order whatever order
    // the files were dropped in. A staged shot whose device has no slot gets no row.
    QList<TargetPlatform> devices;
    for (TargetPlatform device : cardDevices()) {
        if (std::any_of(m_staged.begin(), m_staged.end(), [&](const Staged &s) { return s.device == device; }))
            devices.append(device);
    }
    return devices;
}

// Lists the grid's columns: from the first screen to be filled up to one past the last occupied,
// which leaves an empty column to drop on. With first free screen 4 and shots on 4 and 5 this
// gives 4, 5, 6; with nothing sorted yet it gives 4, 5.
QList<int> QuickDesignCard::stagedScreens() const
{
    const int start = m_isReplacing ? 1 : m_inputs.firstFreeScreen;
    int last = start;
    bool any = false;
    for (const Staged &s : m_staged) {
        if (s.device) {
            // The first sorted shot replaces the starting value instead of being compared with it,
            // so `last` is the highest screen really in use.
            last = any ? std::max(last, s.screen) : s.screen;
            any = true;
        }
    }
    QList<int> screens;
    for (int n = start; n <= std::max(start, last + 1); ++n)
        screens.append(n);
    return screens;
}

int QuickDesignCard::screenLimit(TargetPlatform device) const
{
    // The stricter of the two limits wins: the tab's limit for the project or the store's limit
    // for this device.
    return std::min(m_inputs.maxScreens, QuickDesign::storeLimit(device));
}

std::optional<QuickDesignCard::Staged> QuickDesignCard::stagedShot(TargetPlatform device, int screen) const
{
    for (const Staged &s : m_staged) {
        if (s.device == device && s.screen == screen)
            return s;
    }
    return std::nullopt;
}

double QuickDesignCard::tileHeight(TargetPlatform device) const
{
    QList<Staged> shots;
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(shots), [&](const Staged &s) { return s.device == device; });
    return tallestRatio(shots);
}

double QuickDesignCard::trayHeight() const
{
    QList<Staged> shots;
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(shots), [](const Staged &s) { return !s.device; });
    return tallestRatio(shots);
}

bool QuickDesignCard::isBeyondEverywhere(int screen) const
{
    const QList<TargetPlatform> devices = stagedDevices();
    // The empty check is needed because all_of is true for an empty list, which would mark every
    // screen as beyond the limit when nothing is sorted. With limits of 10 and 8, screen 9 is not
    // beyond everywhere, but screen 11 is.
    return !devices.isEmpty()
        && std::all_of(devices.begin(), devices.end(), [&](TargetPlatform d) { return screen > screenLimit(d); });
}

int QuickDesignCard::beyondCount(TargetPlatform device) const
{
    return int(std::count_if(m_staged.begin(), m_staged.end(),
        [&](const Staged &s) { return s.device == device && s.screen > screenLimit(device); }));
}

// Continues after the device's highest staged screen and does not fill gaps: shots on 4 and 6 give
// 7. The result can exceed screenLimit, and beyondCount then counts such shots.
int QuickDesignCard::nextScreen(TargetPlatform device) const
{
    std::optional<int> highest;
    for (const Staged &s : m_staged) {
        if (s.device == device)
            highest = std::max(highest.value_or(s.screen), s.screen);
    }
    if (highest)
        return *highest + 1;
    return m_isReplacing ? 1 : m_inputs.firstFreeScreen;
}

QList<TargetPlatform> QuickDesignCard::deviceMenuDevices(const Staged &shot) const
{
    // Devices that detection found possible come first, followed by the card's other devices, so
    // the user can still overrule the detection.
    QList<TargetPlatform> devices = shot.options;
    for (TargetPlatform device : cardDevices()) {
        if (!devices.contains(device))
            devices.append(device);
    }
    return devices;
}

QList<QuickDesignCard::MoveItem> QuickDesignCard::moveMenuItems(const Staged &shot) const
{
    QList<MoveItem> items;
    for (int n : stagedScreens()) {
        if (n == shot.screen)
            continue;
        // An unsorted shot has no row to collide with, so none of its items is marked as a swap.
        const bool taken = shot.device && stagedShot(*shot.device, n);
        items.append({n, taken ? tr("Screen %1 (swap)").arg(n) : tr("Screen %1").arg(n)});
    }
    return items;
}

QList<QuickDesignCard::ViewerShot> QuickDesignCard::viewerShots(const Staged &shot) const
{
    QList<Staged> same;
    // Comparing the optionals also matches none with none, so opening an unsorted shot pages
    // through the unsorted tray. Shots without a preview are left out because the image is
    // dereferenced below.
    std::copy_if(m_staged.begin(), m_staged.end(), std::back_inserter(same),
        [&](const Staged &s) { return s.device == shot.device && s.thumbnail; });
    // A stable sort keeps the staged order for shots on the same screen number.
    std::stable_sort(same.begin(), same.end(), [](const Staged &a, const Staged &b) { return a.screen < b.screen; });
    QList<ViewerShot> shots;
    for (const Staged &s : same) {
        ViewerShot v;
        v.id = s.id;
        v.image = *s.thumbnail;
        v.file = s.url;
        // The real size is read from the file, since the thumbnail is a reduced copy.
        if (const auto size = ImageFiles::imagePixelSize(s.url))
            v.pixels = QSizeF(*size);
        if (s.device) {
            v.title = displayName(*s.device) + QStringLiteral(" · ");
            v.screen = s.screen;
        }
        shots.append(v);
    }
    return shots;
}

std::optional<QuickDesignCard::Staged> QuickDesignCard::find(const QUuid &id) const
{
    for (const Staged &s : m_staged) {
        if (s.id == id)
            return s;
    }
    return std::nullopt;
}

// --- screens strip ---

QList<DeviceSlot> QuickDesignCard::slotsWithShots() const
{
    // Computed once, before the loop, because the list does not depend on the slot.
    const QList<int> screens = designableScreens();
    QList<DeviceSlot> slots;
    for (const DeviceSlot &slot : m_inputs.slots) {
        if (std::any_of(screens.begin(), screens.end(), [&](int n) { return sourceScreenshot(slot, n).has_value(); }))
            slots.append(slot);
    }
    return slots;
}

std::optional<QString> QuickDesignCard::sourceScreenshot(const DeviceSlot &slot, int screen) const
{
    return QuickDesign::sourceShot(*m_project, slot, m_inputs.locale, screen);
}

// Fixes the height by orientation and derives the width: 1290 by 2796 gives about 106 by 230, and
// 2880 by 1800 gives 272 by 170. A square counts as landscape. A slot without a valid size yields
// an invalid QSizeF.
QSizeF QuickDesignCard::tileSize(const DeviceSlot &slot)
{
    const double w = slot.orientedSize.width, h = slot.orientedSize.height;
    if (w <= 0 || h <= 0)
        return {};
    const double ratio = w / h;
    const double height = ratio < 1 ? 230 : 170;
    return {ratio * height, height};
}

std::optional<QImage> QuickDesignCard::cachedImage(const QString &file, int refreshToken, QSize size)
{
    struct Cache
    {
        std::optional<int> token;
        QHash<QString, QImage> images;
    };
    // One cache serves all cards, with one token for all its pictures: a call with a different
    // token empties it whole. It has no lock, so calls must stay on the main thread.
    static Cache cache;
    if (cache.token != refreshToken) {
        cache.images.clear();
        cache.token = refreshToken;
    }
    // The size is part of the key, so the same file can be kept at several sizes side by side.
    const QString key = file + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (const auto it = cache.images.constFind(key); it != cache.images.constEnd())
        return *it;
    QImage image = SourceImage::read(file);
    // A failed read is not remembered, so the next call tries the file again.
    if (image.isNull())
        return std::nullopt;
    // Pictures are scaled down but not up, and an empty size keeps the full picture.
    if (!size.isEmpty() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache.images.insert(key, image);
    return image;
}

// --- action row ---

QuickDesignCard::ActionForm QuickDesignCard::actionForm() const
{
    if (m_isReplacing)
        return ActionForm::replace;
    return hasScreensAndNothingStaged() ? ActionForm::none : ActionForm::design;
}

bool QuickDesignCard::replaceEnabled() const
{
    // The button is disabled for a reason just while the import phase is idle. During a placement
    // it stays enabled so that it can show its progress; runPlacement itself turns away a second
    // start.
    return !(m_importPhase == WorkPhase::idle && (m_phase || m_staged.isEmpty() || unsortedCount() > 0));
}

bool QuickDesignCard::designEnabled() const
{
    return !m_phase && !m_staged.isEmpty() && unsortedCount() == 0;
}

bool QuickDesignCard::justAddEnabled() const
{
    // Follows replaceEnabled, except that an empty staged list does not disable it.
    return !(m_importPhase == WorkPhase::idle && (m_phase || unsortedCount() > 0));
}

QString QuickDesignCard::designTitle() const
{
    if (m_phase)
        return tr("Designing…");
    return m_staged.isEmpty() ? tr("Design with AI") : tr("Add all and design with AI");
}

bool QuickDesignCard::canApplyRefine() const
{
    return !m_phase && !m_refineText.trimmed().isEmpty();
}

WorkPhase QuickDesignCard::actionPhase(const QString &key) const
{
    // m_activeAction keeps its key after a run ends, so it means "working" just together with
    // m_phase.
    if (m_activeAction == key && m_phase)
        return WorkPhase::working;
    if (m_doneAction == key)
        return WorkPhase::done;
    return WorkPhase::idle;
}
