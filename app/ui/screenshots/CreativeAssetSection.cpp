/*
 * Two cards, one per placement, read and change the picture and line stored for a language, and a
 * section owns both and runs the AI jobs that write their lines. State lives in the project and in
 * files under its folder, so most getters work it out afresh on each call. A finished import,
 * removal, copy or AI run ends in bumpRefresh, which counts up, queues the vault upload and
 * reloads the shared art. The changed signal of either card is passed on by the section, so a view
 * can listen there alone. Coroutines hold a QPointer and check it after each wait, since their
 * object may be deleted meanwhile.
 */
#include "app/ui/screenshots/CreativeAssetSection.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/PngEncoding.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/ProjectScreens.h"
#include "app/publish/ImageFiles.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/kit/Haptics.h"
#include "app/model/LanguageNames.h"
#include "app/ui/kit/WorkButton.h"
#include "app/ui/screenshots/AppPreviewSection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <utility>

namespace {

CreativePlacement otherPlacement(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? CreativePlacement::searchResults : CreativePlacement::header;
}

} // namespace

// ---- CreativeAssetCard ----

CreativeAssetCard::CreativeAssetCard(std::shared_ptr<Project> project, LocaleCode locale, CreativePlacement placement,
    std::function<void()> bumpRefresh, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_placement(placement)
    , m_bumpRefresh(std::move(bumpRefresh))
{ }

// Emits nothing itself. The section calls it on both cards from setInputs and then reloads the
// art, which emits changed once both cards hold the new language.
void CreativeAssetCard::setLocale(const LocaleCode &locale)
{
    m_locale = locale;
}

QString CreativeAssetCard::projectFolder() const
{
    return ProfileStore::projectFolder(*m_project);
}

QString CreativeAssetCard::title(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? tr("Product page header") : tr("Search results");
}

QString CreativeAssetCard::subtitle(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? tr("21:9 · 3840 × 1646") : tr("3:2 · 1920 × 1280 to 3840 × 2560");
}

QString CreativeAssetCard::symbol(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? QStringLiteral("rectangle.topthird.inset.filled")
                                                  : QStringLiteral("magnifyingglass");
}

// Width divided by height, matching the sizes in subtitle: 3840 / 1646 is about 2.333, the same as
// 21:9, and both 1920 / 1280 and 3840 / 2560 give 1.5. Keep it in step with cropRatio, which
// states the same shape as text.
double CreativeAssetCard::aspectRatio(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? 3840.0 / 1646.0 : 1.5;
}

QString CreativeAssetCard::cropRatio(CreativePlacement placement)
{
    return placement == CreativePlacement::header ? QStringLiteral("21:9") : QStringLiteral("3:2");
}

std::optional<CreativeAssetStore::Resolved> CreativeAssetCard::source() const
{
    return CreativeAssetStore::source(*m_project, projectFolder(), m_placement, m_locale);
}

std::optional<QString> CreativeAssetCard::ownFileURL() const
{
    // The store can name a path before any picture is there, so having a path proves nothing until
    // the file itself is checked.
    const auto path = CreativeAssetStore::filePath(projectFolder(), m_placement, m_locale);
    if (path && QFileInfo(*path).isFile())
        return path;
    return std::nullopt;
}

std::optional<QString> CreativeAssetCard::ownLine() const
{
    return ProjectScreens::creativeLine(*m_project, m_placement, m_locale);
}

// Depends on this language's own file only. A picture inherited from the default language still
// reads "Choose…", because importing adds a file here and replaces nothing.
QString CreativeAssetCard::chooseTitle() const
{
    return ownFileURL() ? tr("Replace…") : tr("Choose…");
}

bool CreativeAssetCard::showsRemove() const
{
    // Either one is enough because remove() clears both: a card with only a typed line and no
    // picture can still be reset.
    return ownFileURL() || ownLine();
}

QString CreativeAssetCard::inheritedNote() const
{
    // The source is looked up for this language, and inherited marks one that belongs to the
    // default language, hence the two names below: %1 is the language it comes from, %2 the one
    // being edited.
    const auto resolved = source();
    if (!resolved || !resolved->inherited)
        return {};
    const QString base = LanguageNames::systemLanguageName(m_project->defaultLocale());
    const QString mine = LanguageNames::systemLanguageName(m_locale);
    // A drawn source is changed by typing a line and an image source by dropping a file, so each
    // kind needs its own advice.
    if (resolved->source.kind == CreativeAssetStore::Source::Kind::drawn)
        return tr("Using the %1 text. Type above, or apply to all languages, to give %2 its own.").arg(base, mine);
    return tr("Using the %1 image. Drop one here to use a different image for %2.").arg(base, mine);
}

std::optional<QString> CreativeAssetCard::cropNote() const
{
    // m_lastKind is held in memory only: importImage sets it and remove() clears it. After a
    // restart an earlier crop is therefore no longer mentioned, even though the fitted picture is
    // still stored.
    if (m_lastKind != CreativeAssetSpec::Kind::cropped)
        return std::nullopt;
    return tr("Cropped %1 to fit this slot.").arg(cropRatio(m_placement));
}

// Offered when this slot holds its own picture of exactly the universal size and the other slot
// has a path but no file yet, so the copy is not proposed over an existing picture.
bool CreativeAssetCard::showsUseForBoth() const
{
    const auto own = ownFileURL();
    if (!own)
        return false;
    const auto size = CreativeAssetStore::pixelSize(*own);
    if (!size || size->width() != CreativeAssetSpec::universalWidth || size->height() != CreativeAssetSpec::universalHeight)
        return false;
    const auto other = CreativeAssetStore::filePath(projectFolder(), otherPlacement(m_placement), m_locale);
    return other && !QFileInfo::exists(*other);
}

// Runs in three steps: mark the card busy, fit the picture on a background thread, then store it
// and update the card back on this object. The file name is taken by value because the caller's
// string may be gone before the coroutine resumes.
QCoro::Task<void> CreativeAssetCard::importImage(QString file)
{
    // A second picture given while one is being fitted is ignored, not queued.
    if (m_importing)
        co_return;
    QPointer self(this);
    m_importing = true;
    Q_EMIT changed();
    const CreativePlacement placement = m_placement;
    struct Fitted
    {
        QByteArray png;
        CreativeAssetSpec::Kind kind;
    };
    std::optional<Fitted> fitted;
    std::optional<QString> error;
    try {
        // Pictures up to 5244 × 2950 are decoded, redrawn and encoded away from the main thread.
        fitted = co_await runInBackground([file, placement] {
            const QImage image = ImageFiles::read(file);
            if (image.isNull())
                throw CreativeAssetStore::ImportError();
            // The target depends on both the picture's size and the slot. Its kind travels back
            // with the PNG because cropNote needs to know whether the picture was cropped.
            const auto target = CreativeAssetSpec::target(image.width(), image.height(), placement);
            const auto resized = CreativeAssetStore::resized(image, target.width, target.height);
            if (!resized)
                throw CreativeAssetStore::ImportError();
            const auto png = pngData(*resized, true);
            if (!png)
                throw CreativeAssetStore::ImportError();
            return Fitted {*png, target.kind};
        });
    } catch (const std::exception &e) {
        error = UserFacing::report(e, UserFacing::Activity::file);
    }
    // From here on members are reached through self, and only after this check. If the card was
    // deleted during the wait, the fitted picture is dropped and nothing is written.
    if (!self)
        co_return;
    if (fitted) {
        try {
            CreativeAssetStore::write(fitted->png, self->projectFolder(), placement, self->m_locale);
        } catch (const std::exception &e) {
            error = UserFacing::report(e, UserFacing::Activity::file);
        }
    }
    // Cleared before either changed signal below, so a listener that reads importing() sees the
    // finished state on success and on failure alike.
    self->m_importing = false;
    Haptics::perform();
    // Covers both a failed fit and a failed write. Past this block fitted is certain to hold a
    // value, which is why its kind can be read without another check.
    if (error) {
        self->m_lastError = error;
        Q_EMIT self->changed();
        co_return;
    }
    self->m_lastKind = fitted->kind;
    self->m_lastError.reset();
    Q_EMIT self->changed();
    if (self->m_bumpRefresh)
        self->m_bumpRefresh();
}

// Clears the picture file and the typed line together, so afterwards source() can only find what
// the language inherits, if anything. The crop note goes too, as it described the removed picture.
void CreativeAssetCard::remove()
{
    CreativeAssetStore::remove(projectFolder(), m_placement, m_locale);
    ProjectScreens::setCreativeLine(*m_project, std::nullopt, m_placement, m_locale);
    m_lastKind.reset();
    Haptics::perform();
    Q_EMIT changed();
    if (m_bumpRefresh)
        m_bumpRefresh();
}

void CreativeAssetCard::useForBoth()
{
    try {
        // A failed copy is shown on this card and returns before the refresh, so no vault upload
        // is queued for it.
        CreativeAssetStore::copyToOtherPlacement(projectFolder(), m_placement, m_locale);
    } catch (const std::exception &e) {
        m_lastError = UserFacing::report(e, UserFacing::Activity::file);
        Q_EMIT changed();
        return;
    }
    Haptics::perform();
    Q_EMIT changed();
    if (m_bumpRefresh)
        m_bumpRefresh();
}

// Emits changed without bumpRefresh, so typing neither reloads the art nor queues a vault upload
// on each edit.
void CreativeAssetCard::setLine(const QString &line)
{
    ProjectScreens::setCreativeLine(*m_project, line, m_placement, m_locale);
    Q_EMIT changed();
}

// ---- CreativeAssetSection ----

CreativeAssetSection::CreativeAssetSection(
    std::shared_ptr<Project> project, LocaleCode locale, QList<DeviceSlot> slots, Services services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_slots(std::move(slots))
    , m_services(std::move(services))
{
    // Each service is filled in on its own, so a caller may replace just one, such as the clock,
    // and keep the real others. Later code calls them without testing for empty, so this must stay
    // in the constructor.
    if (!m_services.writeCopy) {
        m_services.writeCopy = [](const Project &project, QList<LocaleCode> locales,
                                   std::optional<CreativeAssetMaker::Approved> approved) {
            return CreativeAssetMaker::writeCopy(project, locales, approved);
        };
    }
    if (!m_services.clock)
        m_services.clock = Clock::system();
    if (!m_services.scheduleVault)
        m_services.scheduleVault = &VaultSync::scheduleShared;
    // The cards are children of this section, so the this captured in their callbacks outlives
    // them. A card deleted during an import does not call back, because importImage checks its
    // pointer first.
    m_header = new CreativeAssetCard(m_project, m_locale, CreativePlacement::header, [this] { bumpRefresh(); }, this);
    m_search
        = new CreativeAssetCard(m_project, m_locale, CreativePlacement::searchResults, [this] { bumpRefresh(); }, this);
    connect(m_header, &CreativeAssetCard::changed, this, &CreativeAssetSection::changed);
    connect(m_search, &CreativeAssetCard::changed, this, &CreativeAssetSection::changed);
    reloadArt();
}

// Does nothing when all three inputs are the same, which spares reloading the art each time a view
// passes its state again. The token lets the caller force a reload: going from 3 to 4 with the
// same language and slots is enough.
void CreativeAssetSection::setInputs(const LocaleCode &locale, const QList<DeviceSlot> &slots, int refreshToken)
{
    if (locale == m_locale && slots == m_slots && refreshToken == m_refreshToken)
        return;
    m_locale = locale;
    m_slots = slots;
    m_refreshToken = refreshToken;
    m_header->setLocale(locale);
    m_search->setLocale(locale);
    reloadArt();
}

QString CreativeAssetSection::projectFolder() const
{
    return ProfileStore::projectFolder(*m_project);
}

QString CreativeAssetSection::languageName(const LocaleCode &code) const
{
    return LanguageNames::systemLanguageName(code);
}

bool CreativeAssetSection::isVisible() const
{
    return ProjectPlatforms::hasIPhoneOrIPad(*m_project);
}

bool CreativeAssetSection::isCollapsed() const
{
    // The key holds no project or language, so the fold state is shared by all projects. With
    // nothing stored yet the section starts open.
    return UserDefaults::standard().boolValue(collapsedKey()).value_or(false);
}

void CreativeAssetSection::setCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(collapsedKey(), collapsed);
    // Opening loads the art again, so the cards do not show material from before the section was
    // folded.
    if (!collapsed)
        reloadArt();
    Q_EMIT changed();
}

QString CreativeAssetSection::caption() const
{
    return optionalLanguageCaption(m_locale);
}

QString CreativeAssetSection::intro()
{
    return tr("One image at the top of your App Store page and one in search results, for iPhone and iPad. A 5244 × "
              "2950 PNG works for both.");
}

// The common end of every change to a picture. It emits changed through reloadArt, so callers need
// no signal of their own for the new art.
void CreativeAssetSection::bumpRefresh()
{
    ++m_refresh;
    m_services.scheduleVault(m_project);
    reloadArt();
}

CreativeAssetCard *CreativeAssetSection::card(CreativePlacement placement) const
{
    return placement == CreativePlacement::header ? m_header : m_search;
}

void CreativeAssetSection::reloadArt()
{
    m_art = CreativeAssetMaker::art(*m_project, projectFolder(), m_locale, m_slots);
    Q_EMIT changed();
}

bool CreativeAssetSection::canMakeArt() const
{
    return CreativeAssetMaker::canMakeArt(*m_project, projectFolder(), m_slots);
}

std::optional<QString> CreativeAssetSection::generateDisabledReason() const
{
    // An empty result means the button is enabled; a text both disables it and explains why.
    if (canMakeArt())
        return std::nullopt;
    return tr("Add iPhone or iPad screenshots first. The images are made from them.");
}

QString CreativeAssetSection::generateHelp() const
{
    return tr("Makes both images for %1 from your screenshots, colours and app icon, with a short line written by AI.")
        .arg(languageName(m_locale));
}

bool CreativeAssetSection::showsApplyToAll() const
{
    // Needs both lines in the current language, because runApplyToAll hands the pair to the AI as
    // the approved example, and a second language to apply them to.
    return ProjectScreens::creativeLine(*m_project, CreativePlacement::header, m_locale)
        && ProjectScreens::creativeLine(*m_project, CreativePlacement::searchResults, m_locale)
        && m_project->locales().size() >= 2;
}

QString CreativeAssetSection::applyCaption() const
{
    if (m_project->locales().size() < 2)
        return tr("Made from your screenshots.");
    return tr("Made for %1 first. Like them? Apply them to every language next.").arg(languageName(m_locale));
}

QList<LocaleCode> CreativeAssetSection::otherLocales() const
{
    QList<LocaleCode> out;
    for (const LocaleCode &code : m_project->locales()) {
        if (code != m_locale)
            out.append(code);
    }
    return out;
}

bool CreativeAssetSection::hasOwnImages(const QList<LocaleCode> &locales) const
{
    const QString folder = projectFolder();
    for (const LocaleCode &code : locales) {
        // One file in either slot of any given language is enough to answer true. Lines are not
        // looked at here; applyToAllLanguages checks those itself.
        for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
            const auto path = CreativeAssetStore::filePath(folder, placement, code);
            if (path && QFileInfo::exists(*path))
                return true;
        }
    }
    return false;
}

void CreativeAssetSection::generate()
{
    if (hasOwnImages({m_locale})) {
        // The exchange sets the flag and tells whether a question was already waiting. The flag is
        // read again after changed because a listener may have answered during that signal, and
        // then no question should be sent. A second press while waiting emits changed only.
        const bool asking = std::exchange(m_confirmingReplace, true);
        Q_EMIT changed();
        if (!asking && m_confirmingReplace)
            Q_EMIT replaceQuestionRequested();
        return;
    }
    runGenerate();
}

void CreativeAssetSection::applyToAllLanguages()
{
    const QList<LocaleCode> others = otherLocales();
    bool ownLines = false;
    for (const LocaleCode &code : others) {
        if (ProjectScreens::creativeLine(*m_project, CreativePlacement::header, code)
            || ProjectScreens::creativeLine(*m_project, CreativePlacement::searchResults, code))
            ownLines = true;
    }
    // One language with its own line or picture is enough to ask, and the single answer then
    // covers all the other languages.
    if (ownLines || hasOwnImages(others)) {
        const bool asking = std::exchange(m_confirmingApplyAll, true);
        Q_EMIT changed();
        if (!asking && m_confirmingApplyAll)
            Q_EMIT applyAllQuestionRequested();
        return;
    }
    runApplyToAll();
}

void CreativeAssetSection::answerReplace(bool replace)
{
    // Cleared before the run starts, so a later press can ask again, and cleared for a no as well,
    // which ends the question without changing anything.
    m_confirmingReplace = false;
    Q_EMIT changed();
    if (replace)
        runGenerate();
}

void CreativeAssetSection::answerApplyAll(bool replace)
{
    m_confirmingApplyAll = false;
    Q_EMIT changed();
    if (replace)
        runApplyToAll();
}

// Runs one AI job and turns its outcome into a bool for the work button: true only when it
// finished and the refresh was made. The work is taken by value so that the closure, whose
// captures the running job reads, stays alive in this coroutine across the wait.
QCoro::Task<bool> CreativeAssetSection::perform(std::function<QCoro::Task<void>()> work)
{
    QPointer self(this);
    std::optional<QString> error;
    bool cancelled = false;
    try {
        co_await work();
    } catch (const Cancelled &) {
        cancelled = true;
    } catch (const std::exception &e) {
        error = UserFacing::report(e, UserFacing::Activity::ai);
    }
    if (!self)
        co_return false;
    // Cancelling is not a failure: it leaves no error text, gives no haptic feedback and makes no
    // refresh.
    if (cancelled)
        co_return false;
    Haptics::perform();
    if (error) {
        self->m_makeError = error;
        Q_EMIT self->changed();
        co_return false;
    }
    self->bumpRefresh();
    co_return true;
}

QCoro::Task<void> CreativeAssetSection::runGenerate()
{
    QPointer self(this);
    m_makeError.reset();
    Q_EMIT changed();
    // The language is fixed at the start, so switching the tab to another one during the wait does
    // not send the new lines there.
    const LocaleCode locale = m_locale;
    auto work = [self, locale]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        // Nothing is changed before the answer arrives, so a failed or cancelled request leaves
        // the current lines and pictures in place.
        const auto copies = co_await self->m_services.writeCopy(*self->m_project, {locale}, std::nullopt);
        if (!self)
            co_return;
        const auto it = copies.constFind(locale);
        if (it == copies.cend() && copies.isEmpty())
            throw CreativeAssetMaker::MakeError(CreativeAssetMaker::MakeError::Kind::responseShape, QStringLiteral("no lines"));
        // If the answer has entries but none under the requested code, the first one is used,
        // since only one language was asked for. An empty answer has already thrown above.
        const CreativeAssetMaker::Copy copy = it != copies.cend() ? *it : copies.first();
        Project &project = *self->m_project;
        ProjectScreens::setCreativeLine(project, copy.header, CreativePlacement::header, locale);
        ProjectScreens::setCreativeLine(project, copy.search, CreativePlacement::searchResults, locale);
        const QString folder = self->projectFolder();
        // The language's own pictures are removed once the new lines are stored, so that the
        // images are drawn from those lines.
        CreativeAssetStore::remove(folder, CreativePlacement::header, locale);
        CreativeAssetStore::remove(folder, CreativePlacement::searchResults, locale);
    };
    // The button's phase is kept in the section and reached through this pair of functions. Once
    // the section is gone, reading gives idle and writing does nothing.
    WorkPhaseBinding phase {[self] { return self ? self->m_makePhase : WorkPhase::idle; },
        [self](WorkPhase p) {
            if (!self)
                return;
            self->m_makePhase = p;
            Q_EMIT self->changed();
        }};
    co_await WorkButton::run(
        phase, [self, work]() -> QCoro::Task<bool> { co_return self ? co_await self->perform(work) : false; }, m_services.clock);
}

QCoro::Task<void> CreativeAssetSection::runApplyToAll()
{
    QPointer self(this);
    const auto header = ProjectScreens::creativeLine(*m_project, CreativePlacement::header, m_locale);
    const auto search = ProjectScreens::creativeLine(*m_project, CreativePlacement::searchResults, m_locale);
    // Checked again here although showsApplyToAll asks for the same, because a line may have been
    // removed while the question waited for its answer.
    if (!header || !search)
        co_return;
    const QList<LocaleCode> others = otherLocales();
    m_makeError.reset();
    Q_EMIT changed();
    // The approved lines and the list of languages are copied before the wait, so edits made
    // during the run do not alter what is being applied.
    const CreativeAssetMaker::Approved approved {m_locale, {*header, *search}};
    auto work = [self, others, approved]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        const auto copies = co_await self->m_services.writeCopy(*self->m_project, others, approved);
        if (!self)
            co_return;
        Project &project = *self->m_project;
        const QString folder = self->projectFolder();
        for (const LocaleCode &code : others) {
            const auto it = copies.constFind(code);
            if (it == copies.cend())
                continue; // not in the answer: left as it was
            ProjectScreens::setCreativeLine(project, it->header, CreativePlacement::header, code);
            ProjectScreens::setCreativeLine(project, it->search, CreativePlacement::searchResults, code);
            CreativeAssetStore::remove(folder, CreativePlacement::header, code);
            CreativeAssetStore::remove(folder, CreativePlacement::searchResults, code);
        }
    };
    WorkPhaseBinding phase {[self] { return self ? self->m_applyPhase : WorkPhase::idle; },
        [self](WorkPhase p) {
            if (!self)
                return;
            self->m_applyPhase = p;
            Q_EMIT self->changed();
        }};
    co_await WorkButton::run(
        phase, [self, work]() -> QCoro::Task<bool> { co_return self ? co_await self->perform(work) : false; }, m_services.clock);
}

QString CreativeAssetSection::replaceTitle()
{
    return tr("Replace your header and search images?");
}

QString CreativeAssetSection::replaceMessage() const
{
    return tr("New images are made for %1, in place of the ones you added.").arg(languageName(m_locale));
}

QString CreativeAssetSection::applyAllTitle()
{
    return tr("Replace the images in other languages?");
}

QString CreativeAssetSection::applyAllMessage()
{
    return tr("Some languages have their own images or lines. They are replaced with these.");
}
