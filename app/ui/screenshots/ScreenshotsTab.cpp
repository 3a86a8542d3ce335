/*
 * Keeps the state behind the screenshots view, such as the selected screen, the shown language and
 * the open rename or delete question, and works out the strip from the project and the picture
 * files. Nothing stores a screen count: it is derived anew from file numbers, map keys and the
 * selection. Edits go through ProjectScreens, which gets the folder pairs of all the project's
 * platforms and languages, while the picture checks look at the shown language alone. Views listen
 * to changed and read the getters again, so state has to be set before the signal goes out.
 */
#include "app/ui/screenshots/ScreenshotsTab.h"

#include "app/ui/screenshots/DeviceScreenRow.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/design/MarketingScreen.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/PublishManifest.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/ImageFiles.h"
#include "app/secrets/VaultSync.h"
#include "app/model/LanguageNames.h"

#include <QCoreApplication>

namespace {

// Gives nullopt for text that is not a whole number, so a key like "abc" is skipped instead of
// counting as screen 0.
std::optional<int> decimal(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Needs a non-null project. The default language is read through m_project, so that member has to
// be declared before m_locale. Services left empty get the real implementations here, which is why
// later calls do not test them.
ScreenshotsTab::ScreenshotsTab(std::shared_ptr<Project> project, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_services(std::move(services))
    , m_locale(m_project->defaultLocale())
{
    if (!m_services.scheduleVault)
        m_services.scheduleVault = &VaultSync::scheduleShared;
    if (!m_services.migrateDeviceFolders)
        m_services.migrateDeviceFolders = [](const Project &project) { ProfileStore::migrateDeviceFolders(project); };
    connect(m_project.get(), &PersistentObject::changed, this, &ScreenshotsTab::onProjectChanged);
}

QString ScreenshotsTab::projectFolder() const
{
    return ProfileStore::projectFolder(*m_project);
}

void ScreenshotsTab::onProjectChanged()
{
    // A language taken out of the project while the tab shows it: back to the default.
    if (!m_project->locales().contains(m_locale))
        m_locale = m_project->defaultLocale();
    // Passed on for every project change, since names, texts and counts are read from the project
    // on demand.
    Q_EMIT changed();
}

void ScreenshotsTab::setLocale(const LocaleCode &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    Q_EMIT changed();
}

void ScreenshotsTab::setQuickDesignPending(bool pending)
{
    if (pending == m_quickDesignPending)
        return;
    m_quickDesignPending = pending;
    Q_EMIT changed();
}

// A project with no stored value counts as expanded.
bool ScreenshotsTab::screensCollapsed() const
{
    return UserDefaults::standard().boolValue(screensCollapsedKey()).value_or(false);
}

void ScreenshotsTab::setScreensCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(screensCollapsedKey(), collapsed);
    Q_EMIT changed();
}

QList<DeviceSlot> ScreenshotsTab::deviceSlots() const
{
    return DeviceSlot::slots(*m_project);
}

QList<LocaleCode> ScreenshotsTab::languages() const
{
    return m_project->locales();
}

QString ScreenshotsTab::languageLabel(const LocaleCode &code)
{
    return LocaleCode::flag(code) + QLatin1Char(' ') + LanguageNames::systemLanguageName(code);
}

int ScreenshotsTab::maxScreens() const
{
    return StoreScreenLimit::of(*m_project);
}

// Finds the highest screen number that has a picture in the shown language or an entry in one of
// the project's maps, so a screen with nothing but a headline still counts. Map entries count for
// all languages. The result is 0 when there is nothing, and gaps do not matter: screens 1 and 4
// give 4.
int ScreenshotsTab::highestScreen() const
{
    int highest = 0;
    const QString folder = projectFolder();
    for (const DeviceSlot &slot : deviceSlots())
        highest = std::max(highest, MediaFiles::highestSourceScreenNumber(folder, slot.orientedSize.id, m_locale));
    const auto scan = [&](const std::optional<QMap<QString, QString>> &map, bool leading) {
        if (!map)
            return;
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            const QString &key = it.key();
            // In text maps the number stands before the first bar: "2|en" gives 2. A key without a
            // bar is read whole.
            const auto n = leading ? decimal(QStringView(key).left(key.indexOf(u'|') < 0 ? key.size() : key.indexOf(u'|')))
                                   : decimal(key);
            if (n)
                highest = std::max(highest, *n);
        }
    };
    if (const auto &styles = m_project->templateOverridesByDeviceScreen()) {
        for (auto it = styles->cbegin(); it != styles->cend(); ++it) {
            const QString &key = it.key();
            // Here the number comes after the last bar, so "a|b|3" gives 3. Without a bar
            // lastIndexOf returns -1, and the +1 makes that the whole key.
            if (const auto n = decimal(QStringView(key).mid(key.lastIndexOf(u'|') + 1)))
                highest = std::max(highest, *n);
        }
    }
    scan(m_project->headlineByScreenLocale(), true);
    scan(m_project->subtitleByScreenLocale(), true);
    scan(m_project->screenNames(), false);
    if (const auto &templates = m_project->templateIDByScreen()) {
        for (auto it = templates->cbegin(); it != templates->cend(); ++it) {
            if (const auto n = decimal(it.key()))
                highest = std::max(highest, *n);
        }
    }
    return highest;
}

int ScreenshotsTab::screenCount() const
{
    // Counting the selection is what lets a new, still empty screen appear: with content up to 3
    // and screen 4 selected the strip has 4 chips, and it falls back to 3 once a lower screen is
    // selected. There is at least one screen, and the store limit caps the result.
    return std::min(std::max({highestScreen(), m_screenIndex, 1}), maxScreens());
}

// Looks at pictures in the shown language alone, not at texts or names. Gaps are not filled:
// pictures 1 and 4 give 5. The result is not capped, so it can lie above maxScreens.
int ScreenshotsTab::firstFreeScreen() const
{
    int highest = 0;
    const QString folder = projectFolder();
    for (const DeviceSlot &slot : deviceSlots())
        highest = std::max(highest, MediaFiles::highestSourceScreenNumber(folder, slot.orientedSize.id, m_locale));
    return highest + 1;
}

// Slots that can take a picture for the selected screen. A marketing screen has none. Otherwise
// each slot is held to its own platform's limit, so one that allows 8 screens drops out at screen
// 9 while others may stay.
QList<DeviceSlot> ScreenshotsTab::uploadSlots() const
{
    if (MarketingScreen::isMarketingScreen(*m_project, m_screenIndex))
        return {};
    QList<DeviceSlot> out;
    for (const DeviceSlot &slot : deviceSlots()) {
        if (m_screenIndex <= StoreScreenLimit::of(slot.platform))
            out.append(slot);
    }
    return out;
}

bool ScreenshotsTab::showsPlayLimit() const
{
    return RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms()
        && m_screenIndex > StoreScreenLimit::googlePlay;
}

QString ScreenshotsTab::playLimitText() const
{
    return tr("The Play Store takes up to 8 screenshots, so Screen %1 is for Apple devices only.").arg(m_screenIndex);
}

// Depends on the shown language, so the answer for the same slot and screen can change after
// setLocale. A missing folder counts as no picture.
std::optional<QString> ScreenshotsTab::sourceFile(const DeviceSlot &slot, int screen) const
{
    const auto folder = MediaFiles::sourceFolder(projectFolder(), slot.orientedSize.id, m_locale);
    if (!folder)
        return std::nullopt;
    return MediaFiles::keptScreenshotFile(*folder, screen);
}

bool ScreenshotsTab::hasAnyScreenshot(int screen) const
{
    for (const DeviceSlot &slot : deviceSlots()) {
        if (sourceFile(slot, screen))
            return true;
    }
    return false;
}

// One picture of the wrong size in one slot is enough. Slots without a picture are passed over, so
// an incomplete screen is not a refused one.
bool ScreenshotsTab::hasRefusedScreenshot(int screen) const
{
    for (const DeviceSlot &slot : deviceSlots()) {
        const auto file = sourceFile(slot, screen);
        if (!file)
            continue;
        // Only the picture's header is read.
        if (!DeviceScreenRow::fitsSlot(ImageFiles::imagePixelSize(*file), slot))
            return true;
    }
    return false;
}

QString ScreenshotsTab::screenDisplayName(int screen) const
{
    return ProjectScreens::screenName(*m_project, screen);
}

// Counts against uploadSlots, not all device slots, so slots over their limit do not make a screen
// look unfinished. A marketing screen reads "0 of 0 added".
QString ScreenshotsTab::picturesCountText() const
{
    const QList<DeviceSlot> slots = uploadSlots();
    int filled = 0;
    for (const DeviceSlot &slot : slots) {
        if (sourceFile(slot, m_screenIndex))
            ++filled;
    }
    return tr("%1 of %2 added").arg(filled).arg(slots.size());
}

// Covers all platforms and languages of the project, so that copying, moving or deleting a screen
// is not confined to the language on show.
QList<ScreenFiles::FolderPair> ScreenshotsTab::screenSizes() const
{
    return ScreenFiles::folderPairs(m_project->platforms(), m_project->locales());
}

QList<ScreenshotsTab::Chip> ScreenshotsTab::chips() const
{
    const int count = screenCount();
    QList<Chip> out;
    for (int n = 1; n <= count; ++n)
    {
        const bool any = hasAnyScreenshot(n);
        // The refusal check opens picture files, so it is skipped for screens without one. The
        // last two values allow moves: of three screens, the first can go right only, the last
        // left only.
        out.append({n, screenDisplayName(n), n == m_screenIndex, any, any && hasRefusedScreenshot(n), n >= 2, n < count});
    }
    return out;
}

// Does not check the range. addScreen relies on this to select a number one past the present end.
// No file changes, so this signals without bump.
void ScreenshotsTab::selectScreen(int screen)
{
    if (screen == m_screenIndex)
        return;
    m_screenIndex = screen;
    Q_EMIT changed();
}

// Writes nothing to the project; the new screen exists through the selection alone until it gets
// content. At the limit nothing happens: with 10 of 10 screens, next is 11 and is refused.
void ScreenshotsTab::addScreen()
{
    const int next = screenCount() + 1;
    if (next <= maxScreens())
        selectScreen(next);
}

void ScreenshotsTab::duplicateScreen(int screen)
{
    const auto pairs = screenSizes();
    ProjectScreens::duplicateScreen(*m_project, projectFolder(), screen, pairs);
    bump();
    // Goes to the last stored screen, but never backwards: with 5 screens after the copy,
    // selection 2 becomes 5, while 6, an empty screen at the end, stays 6. The signal below is
    // needed because bump has already sent one with the old selection.
    m_screenIndex = std::max(m_screenIndex, ProjectScreens::screenCount(*m_project, projectFolder(), pairs));
    Q_EMIT changed();
}

// Moves that would leave the strip are ignored: with 3 screens, screen 3 and offset 1 give target
// 4. The selection follows the moved screen, even if another was selected, and is set before bump
// so listeners see the new place.
void ScreenshotsTab::moveScreen(int screen, int offset)
{
    const int count = screenCount();
    const int target = screen + offset;
    if (screen < 1 || screen > count || target < 1 || target > count || target == screen)
        return;
    ProjectScreens::moveScreen(*m_project, projectFolder(), screen, target, screenSizes());
    m_screenIndex = target;
    bump();
}

void ScreenshotsTab::askRename(int screen)
{
    // Read before the number is set below. If a question is already open, a second request just
    // replaces its number and draft, and renameRequested is not sent again.
    const bool asking = m_renamingScreen.has_value();
    m_renameDraft = screenDisplayName(screen);
    m_renamingScreen = screen;
    Q_EMIT changed();
    if (!asking)
        Q_EMIT renameRequested();
}

// Sends no signal; the draft is simply held until saveRename reads it.
void ScreenshotsTab::setRenameDraft(const QString &draft)
{
    m_renameDraft = draft;
}

void ScreenshotsTab::saveRename()
{
    if (!m_renamingScreen)
        return;
    const int screen = *m_renamingScreen;
    // Closed before the name is written, so listeners that react to a project signal no longer see
    // an open question.
    m_renamingScreen.reset();
    ProjectScreens::setScreenName(*m_project, m_renameDraft, screen);
    Q_EMIT changed();
}

void ScreenshotsTab::cancelRename()
{
    m_renamingScreen.reset();
    Q_EMIT changed();
}

// Works like askRename: the number is in place before either signal, and deleteQuestionRequested
// goes out only if no question was open.
void ScreenshotsTab::askDelete(int screen)
{
    const bool asking = m_confirmingDelete.has_value();
    m_confirmingDelete = screen;
    Q_EMIT changed();
    if (!asking)
        Q_EMIT deleteQuestionRequested();
}

void ScreenshotsTab::confirmDelete()
{
    if (!m_confirmingDelete)
        return;
    const int screen = *m_confirmingDelete;
    // Cleared first, because deleteScreen ends in a signal and the question must be closed by
    // then.
    m_confirmingDelete.reset();
    deleteScreen(screen);
}

void ScreenshotsTab::cancelDelete()
{
    m_confirmingDelete.reset();
    Q_EMIT changed();
}

void ScreenshotsTab::deleteScreen(int screen)
{
    const auto pairs = screenSizes();
    ProjectScreens::deleteScreen(*m_project, projectFolder(), screen, pairs);
    // The floor of 1 keeps the range for std::clamp valid when no screen is left. With selection 5
    // and 4 screens remaining, the selection becomes 4; a selection still in range keeps its
    // number, even if a later screen has moved into that place.
    const int count = std::max(1, ProjectScreens::screenCount(*m_project, projectFolder(), pairs));
    m_screenIndex = std::clamp(m_screenIndex, 1, count);
    bump();
}

void ScreenshotsTab::startOver()
{
    const QString folder = projectFolder();
    // Both orientations share a folder per size, so the pairs of every platform cover them.
    const auto pairs = screenSizes();
    // Runs from the top down because deleting a screen shifts the later ones down by one. This way
    // the numbers still to be visited stay put.
    for (int s = ProjectScreens::screenCount(*m_project, folder, pairs); s >= 1; --s)
        ProjectScreens::deleteScreen(*m_project, folder, s, pairs);
    // Several of these maps feed highestScreen, so an entry left behind would keep its screen in
    // the strip.
    m_project->setTemplateOverridesByDeviceScreen(std::nullopt);
    m_project->setHeadlineByScreenLocale(std::nullopt);
    m_project->setSubtitleByScreenLocale(std::nullopt);
    m_project->setTemplateIDByScreen(std::nullopt);
    m_project->setScreenNames(std::nullopt);
    m_project->setMarketingTextByScreenLocale(std::nullopt);
    m_project->setTemplateOverrides(TemplateOverrides {});
    PublishManifest::mark(folder, std::nullopt, std::nullopt);
    // QUuid writes lowercase letters, so toUpper is needed to match the key, which has the id in
    // capitals without braces.
    UserDefaults::standard().remove(
        QStringLiteral("quickDesign.style.") + m_project->id().toString(QUuid::WithoutBraces).toUpper());
    m_screenIndex = 1;
    bump();
}

void ScreenshotsTab::refresh()
{
    bump();
}

void ScreenshotsTab::report(const QString &message)
{
    m_lastError = message;
    Q_EMIT changed();
}

// Only passes the drop on; no file is copied and no state changes until a listener acts.
void ScreenshotsTab::dropScreenshot(const QString &slotID, const QString &file)
{
    Q_EMIT screenshotDropped(slotID, file);
}

void ScreenshotsTab::enter()
{
    m_services.migrateDeviceFolders(*m_project);
}

void ScreenshotsTab::leave()
{
    scheduleVault();
}

QString ScreenshotsTab::renameTitle() const
{
    // With no question open the title shows 0, so views can read it at any time.
    return tr("Rename Screen %1").arg(m_renamingScreen.value_or(0));
}

QString ScreenshotsTab::renameMessage()
{
    return tr("Give this screen a label (e.g. \"Hero\", \"Onboarding\"). Leave blank to use the default \"Screen N\".");
}

QString ScreenshotsTab::deleteTitle() const
{
    return tr("Delete Screen %1?").arg(m_confirmingDelete.value_or(0));
}

QString ScreenshotsTab::deleteMessage()
{
    return tr("Removes its template, headline, subtitle, and all uploaded screenshots and previews. Screens after "
              "this one will shift down by one.");
}

// For changes that touch the stored screens or their files. The token goes up before the signal,
// so listeners can tell such a change from a mere selection or language switch. Callers should set
// m_screenIndex first.
void ScreenshotsTab::bump()
{
    ++m_refreshToken;
    scheduleVault();
    Q_EMIT changed();
}

void ScreenshotsTab::scheduleVault()
{
    m_services.scheduleVault(m_project);
}
