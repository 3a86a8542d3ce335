// The screen editor's AI work (one-click jobs, marketing copy, poster designs), the template
// gallery and the marketing panel's project-wide actions.

#include "app/core/Blanks.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/ScreenPreview.h"

#include "app/ai/AIWriting.h"
#include "app/compose/SourceImage.h"
#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/core/KeyringAnswers.h"
#include "app/ai/AIClient.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/design/IconPalette.h"
#include "app/design/MarketingScreen.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/WorkButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

namespace {

// A failure for want of the keyring (it could not tell whether the token is kept, or there is no
// keyring yet to keep one in): named as the keyring, and cleared once it answers.
std::optional<QString> keyringFailure(const std::exception &error)
{
    // A SecretStoreError carries the keyring's own status, so its message comes straight from that
    // status.
    if (const auto *keyring = dynamic_cast<const SecretStoreError *>(&error))
        return KeyringDoubt::message(keyring->status());
    const auto *ai = dynamic_cast<const AIClientError *>(&error);
    // An AI client failure says nothing about the keyring by itself. It is put down to the keyring
    // only when its kind is managedUnavailable and ofNone() also gives a status; otherwise the
    // caller keeps its general message.
    const std::optional<SecretStore::Status> none = KeyringDoubt::ofNone();
    if (ai && ai->kind() == AIClientError::Kind::managedUnavailable && none)
        return KeyringDoubt::message(*none);
    return std::nullopt;
}

} // namespace

namespace {

// Raised for a screenshot file that will not open. The user-facing sentence is fixed and the
// file's own error text travels as the detail. The type has no tr() of its own, so it names the
// ScreenPreview translation context explicitly.
class ScreenshotReadError : public BrevanoError
{
public:
    explicit ScreenshotReadError(const QString &detail)
        : BrevanoError(QCoreApplication::translate("ScreenPreview", "The screenshot could not be read."), detail)
    { }
};

// The screen's built-in template, else the one its number gives (as the poster draws it).
MarketingTemplate templateForScreen(const Project &project, int screen)
{
    // Only the index and template id are filled in, which lets posterTemplate() make the choice
    // here by the same rule as the drawn poster, without a second copy of that rule.
    ComposedScreen poster;
    poster.screenIndex = screen;
    poster.templateID = ProjectScreens::templateIDForScreen(project, screen);
    return poster.posterTemplate();
}

// Splits at spaces and drops empty parts, so a double space adds no empty word: "Plan  your day"
// gives three words.
QStringList pieces(const QString &line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// MARK: Services

EditorServices ScreenPreview::withDefaults(EditorServices s)
{
    // Each member is filled only when the caller left it empty, so a caller can replace one
    // service, such as the random source or the clock, and still get the defaults for the others.
    if (!s.generateHeadline) {
        s.generateHeadline = [](QByteArray image, QString appName, QString description, QString locale, int attempts) {
            return HeadlineGenerator::generate(std::move(image), std::move(appName), std::move(description),
                std::move(locale), attempts, nullptr, nullptr);
        };
    }
    if (!s.writeMarketingCopy) {
        s.writeMarketingCopy = [](QString appName, QString whatItDoes, QString request,
                                   QList<MarketingCopyGenerator::Stat> stats, QString locale, int attempts) {
            return MarketingCopyGenerator::generate(std::move(appName), std::move(whatItDoes), std::move(request),
                std::move(stats), std::move(locale), attempts);
        };
    }
    if (!s.designScreen) {
        s.designScreen = [](MarketingDirector::Context context, QList<MarketingDirector::Choice> palettes,
                             QStringList sources, QSet<QString> shownLooks) {
            // The looks are gathered from MarketingStyle at each call and passed on as id and mood
            // pairs. The ids that come back are looked up again in candidate().
            QList<MarketingDirector::Choice> looks;
            for (const MarketingStyle::Look &look : MarketingStyle::looks())
                looks.append({look.id, look.mood});
            return MarketingDirector::design(
                std::move(context), std::move(palettes), std::move(sources), std::move(shownLooks), std::move(looks));
        };
    }
    // bounded(count) gives 0 to count - 1. A zero or negative count gives 0, so callers that index
    // a list must still know that the list is not empty.
    if (!s.random)
        s.random = [](int count) { return count > 0 ? int(QRandomGenerator::global()->bounded(count)) : 0; };
    if (!s.clock)
        s.clock = Clock::system();
    if (!s.images)
        s.images = &EditorImages::shared();
    if (!s.renders)
        s.renders = &ScreenRenders::shared();
    return s;
}

// MARK: Jobs

WorkPhase ScreenPreview::jobPhase(AIJob job) const
{
    // The phase is worked out from two optionals instead of being stored per job, so at most one
    // job can show as working and one as done.
    if (m_runningJob == job)
        return WorkPhase::working;
    if (m_doneJob == job)
        return WorkPhase::done;
    return WorkPhase::idle;
}

// Both fields are rewritten on each call, whichever job they held: working clears the last done
// mark, done clears the running job, and idle clears both.
void ScreenPreview::setJobPhase(AIJob job, WorkPhase phase)
{
    m_runningJob = phase == WorkPhase::working ? std::optional(job) : std::nullopt;
    m_doneJob = phase == WorkPhase::done ? std::optional(job) : std::nullopt;
    Q_EMIT changed();
}

// Only the headline job is reported here. The background job also reads the screenshot, but it
// simply returns when there is none.
bool ScreenPreview::jobLacksScreenshot(AIJob job) const
{
    return job == AIJob::headline && !sourceScreenshotPath();
}

// Starts the coroutine without waiting for it. The empty callback is there because nothing is left
// to do at the end: runJob() reports its progress through setJobPhase().
void ScreenPreview::startJob(AIJob job)
{
    QCoro::connect(runJob(job), this, [] { });
}

QCoro::Task<void> ScreenPreview::runJob(AIJob job)
{
    // One job at a time: a second press while any job runs is dropped, not queued. Without a
    // selected slot there is no screen to work on.
    if (m_runningJob || !selectedSlot())
        co_return;
    // The editor can be destroyed while a job waits for an answer. QPointer then turns null, so
    // each lambda below tests it before touching a member.
    QPointer<ScreenPreview> self(this);
    WorkPhaseBinding binding {[self, job] { return self ? self->jobPhase(job) : WorkPhase::idle; },
        [self, job](WorkPhase phase) {
            if (self)
                self->setJobPhase(job, phase);
        }};
    auto run = WorkButton::run(
        binding,
        [self, job]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            // performJob() is a member coroutine, so its own steps after a wait also depend on the
            // editor being alive; the methods it calls make that check themselves.
            auto work = self->performJob(job);
            co_await std::move(work);
            // performJob() returns no result, so the outcome is read from the two error fields.
            // The pointer comes first because the editor may have gone during the wait.
            co_return self && !self->m_aiError && !self->m_marketingError;
        },
        m_services.clock);
    co_await std::move(run);
}

QCoro::Task<void> ScreenPreview::performJob(AIJob job)
{
    // The headline and marketing copy jobs wait for a service and are awaited. The other four
    // finish within the call, so they are done by the time the switch ends.
    switch (job) {
    case AIJob::headline: {
        auto work = fillHeadlineFromScreenshot();
        co_await std::move(work);
        break;
    }
    case AIJob::effects:
        applyRandomEffects();
        break;
    case AIJob::frame:
        applyRandomFrame();
        break;
    case AIJob::background:
        backgroundFromScreenshot();
        break;
    case AIJob::marketingCopy: {
        auto work = writeMarketingCopy();
        co_await std::move(work);
        break;
    }
    case AIJob::marketingLook:
        applyMarketingLook();
        break;
    }
}

void ScreenPreview::watchKeyringForAIError()
{
    // One connection is enough however many failures arrive before the keyring answers, so an
    // existing one is kept.
    if (m_keyringWatch)
        return;
    // Once the keyring answers (unlocked, answering again, or made) the failure's cause is gone:
    // the message goes, and the next press tries again.
    m_keyringWatch = connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // The handle is emptied as the connection is dropped. Otherwise the check at the top would
        // still see a live watch, and a later keyring failure would never be cleared.
        disconnect(std::exchange(m_keyringWatch, {}));
        // A new fill may have started since the watch was set and cleared this flag. Any error now
        // showing then has another cause and must stay.
        if (!m_aiErrorFromKeyring)
            return;
        m_aiErrorFromKeyring = false;
        m_aiError.reset();
        Q_EMIT changed();
    });
}

// Runs the fill by itself, outside runJob(), so no job phase changes; progress shows through
// m_aiGenerating alone.
void ScreenPreview::startHeadlineFill()
{
    QCoro::connect(fillHeadlineFromScreenshot(), this, [] { });
}

// Reads the screenshot, asks the service for a headline and subtitle, and writes both as one undo
// step. Once m_aiGenerating is set, each way out with the editor still alive must clear it and
// emit changed(), or the editor would look busy for good.
QCoro::Task<void> ScreenPreview::fillHeadlineFromScreenshot()
{
    const auto path = sourceScreenshotPath();
    if (!path)
        co_return;
    QPointer<ScreenPreview> self(this);
    // The texts go to the screen and language the fill was started for.
    const int screen = screenIndex();
    const LocaleCode language = locale();
    const QString folder = projectFolder();
    // The shared pointer keeps this project alive during the wait and makes sure that the answer
    // is written to it, even if the editor shows another project by then.
    std::shared_ptr<Project> project = m_project;
    m_aiError.reset();
    m_aiErrorFromKeyring = false;
    m_aiGenerating = true;
    Q_EMIT changed();

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_aiGenerating = false;
        m_aiError = UserFacing::report(ScreenshotReadError(file.errorString()), UserFacing::Activity::ai);
        Haptics::perform();
        Q_EMIT changed();
        co_return;
    }
    // The whole file is read into memory before the request, so later changes to the file on disk
    // do not affect the running fill.
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<QString> failure;
    bool fromKeyring = false;
    try {
        // The last argument is the number of attempts, here 3.
        auto generate = m_services.generateHeadline(bytes, project->name(), project->brief(), language.rawValue, 3);
        const HeadlineGenerator::Output output = co_await std::move(generate);
        if (!self)
            co_return;
        // The group is opened after the wait, not before it, so edits the user makes meanwhile do
        // not end up in this undo step.
        ModelContext::UndoGroup group(self->m_context, tr("Fill Headline with AI"));
        ProjectScreens::setHeadline(*project, folder, output.headline, screen, language);
        ProjectScreens::setSubtitle(*project, folder, output.subtitle, screen, language);
    } catch (const std::exception &error) {
        if (self) {
            failure = UserFacing::report(error, UserFacing::Activity::ai);
            // The general report is made first and then replaced when the keyring is the cause.
            // fromKeyring records that, since the message text alone could not tell the later code
            // whether to clear it.
            if (const std::optional<QString> keyring = keyringFailure(error)) {
                failure = keyring;
                fromKeyring = true;
            }
        }
    }
    // Checked again because a failure, unlike a success, gets here without having left when the
    // editor was gone.
    if (!self)
        co_return;
    m_aiGenerating = false;
    if (failure)
        m_aiError = failure;
    // Set from both values, so the flag is true only while m_aiError really holds the keyring
    // message. The watch relies on that.
    m_aiErrorFromKeyring = failure && fromKeyring;
    if (m_aiErrorFromKeyring)
        watchKeyringForAIError();
    Haptics::perform();
    Q_EMIT changed();
}

// Each row gives the seven values in the order EffectPreset declares them. Rows can be added
// freely, because applyRandomEffects() takes the range from the list's size; the list must not
// become empty.
const QList<ScreenPreview::EffectPreset> &ScreenPreview::effectPresets()
{
    static const QList<EffectPreset> presets {
        {0, 0, 0, 0.35, 0.2, 0, 0.15},
        {-16, 4, 0, 0.45, 0.3, 0, 0.25},
        {18, -3, -4, 0.5, 0.25, 0.35, 0.2},
        {0, 8, 0, 0.4, 0.45, 0, 0.3},
        {-24, 0, 6, 0.55, 0.2, 0.25, 0.35},
    };
    return presets;
}

void ScreenPreview::applyRandomEffects()
{
    const auto &presets = effectPresets();
    // The random source can be replaced, so its answer is clamped to a valid index. With five
    // presets the range is 0 to 4, and an answer of 7 picks the last one instead of running past
    // the end.
    const EffectPreset p = presets.at(std::clamp(m_services.random(int(presets.size())), 0, int(presets.size()) - 1));
    ModelContext::UndoGroup group(m_context, tr("Random Effects"));
    // All seven fields are written, zeros included. A second press therefore replaces the earlier
    // preset fully and leaves none of its tilt or glow behind.
    editStyle([&](TemplateOverrides &style) {
        style.frameTilt3DRaw = p.tilt;
        style.frameTilt3DXRaw = p.tiltX;
        style.frameRotationRaw = p.rotation;
        style.frameDepthRaw = p.depth;
        style.frameGlowRaw = p.glow;
        style.frameReflectionRaw = p.reflection;
        style.vignetteRaw = p.vignette;
    });
}

// Style and thickness are drawn separately, which gives nine combinations. The numbers 3 and 2
// below repeat the length and last index of both lists and must change with them.
void ScreenPreview::applyRandomFrame()
{
    static const QList<DeviceFrameStyle> styles {DeviceFrameStyle::black, DeviceFrameStyle::silver,
        DeviceFrameStyle::white};
    static const QList<double> thicknesses {0.25, 0.4, 0.6};
    const DeviceFrameStyle frame = styles.at(std::clamp(m_services.random(3), 0, 2));
    const double thickness = thicknesses.at(std::clamp(m_services.random(3), 0, 2));
    ModelContext::UndoGroup group(m_context, tr("Random Frame"));
    editStyle([&](TemplateOverrides &style) {
        style.frameStyleRaw = frame;
        style.frameThicknessRaw = thickness;
    });
}

// Builds a gradient from the colours of the screenshot. A missing slot, path or readable image
// ends the method before the undo group opens, so nothing is changed and no error is set.
void ScreenPreview::backgroundFromScreenshot()
{
    if (!selectedSlot())
        return;
    const auto path = sourceScreenshotPath();
    if (!path)
        return;
    const QImage image = SourceImage::read(*path);
    if (image.isNull())
        return;
    const IconPalette::Palette palette = IconPalette::palette(std::optional<QImage>(image));
    ModelContext::UndoGroup group(m_context, tr("Background from Screenshot"));
    // Only the two background colours are taken from the palette; its accent and the headline
    // colour of the screen stay as they are.
    editStyle([&](TemplateOverrides &style) {
        style.backgroundModeRaw = BackgroundMode::gradient;
        style.backgroundPrimaryHex = palette.backgroundPrimary.hexString();
        style.backgroundSecondaryHex = palette.backgroundSecondary.hexString();
        style.gradientDirectionRaw = GradientDirection::topToBottom;
    });
}

// Asks the service for a full set of poster texts and writes them with the matching switches as
// one undo step. Platform, screen, language, folder and project are fixed before the wait, so
// changing the selection meanwhile does not redirect the answer.
QCoro::Task<void> ScreenPreview::writeMarketingCopy()
{
    const auto slot = selectedSlot();
    if (!slot)
        co_return;
    QPointer<ScreenPreview> self(this);
    const TargetPlatform platform = slot->platform;
    const int screen = screenIndex();
    const LocaleCode language = locale();
    const QString folder = projectFolder();
    std::shared_ptr<Project> project = m_project;
    m_marketingGenerating = true;
    m_marketingError.reset();
    Q_EMIT changed();

    const Listing &listing = project->listing();
    // The project's brief is the fallback. A full description in the edited language replaces it,
    // else a short one. The test is whether the language has an entry, and other languages are not
    // tried.
    QString whatItDoes = project->brief();
    if (listing.fullDescription.contains(language))
        whatItDoes = listing.fullDescription.value(language);
    else if (listing.shortDescription.contains(language))
        whatItDoes = listing.shortDescription.value(language);
    QList<MarketingCopyGenerator::Stat> stats;
    for (const auto &stat : ProjectScreens::stats(*project, screen, language))
        stats.append({stat.value, stat.label});

    std::optional<QString> failure;
    try {
        auto generate = m_services.writeMarketingCopy(
            project->name(), whatItDoes, m_marketingPrompt, stats, language.rawValue, 3);
        const MarketingCopyGenerator::Output out = co_await std::move(generate);
        if (!self)
            co_return;
        ModelContext::UndoGroup group(self->m_context, tr("Write Marketing Copy"));
        ProjectScreens::setHeadline(*project, folder, out.headline, screen, language);
        // An empty subtitle leaves the current one in place, as an empty award does below. The
        // headline is written in any case.
        if (!out.subtitle.isEmpty())
            ProjectScreens::setSubtitle(*project, folder, out.subtitle, screen, language);
        // The record is read after the wait, so style changes made meanwhile are kept. It is then
        // changed locally and stored once at the end.
        TemplateOverrides record = ProjectScreens::screenOverrides(*project, platform, screen);
        // Unlike the subtitle, an empty accent word clears the old one, which may not occur in the
        // new headline.
        record.accentWord = out.accentWord.isEmpty() ? std::nullopt : std::optional(out.accentWord);
        if (!out.award.isEmpty())
            ProjectScreens::setMarketingText(*project, folder, out.award, MarketingField::award, screen, language);
        // NaN is turned into 0 first, because std::clamp would let it through: every comparison
        // with NaN is false. After that 7 becomes 5 and -1 becomes 0.
        record.starRatingRaw = std::clamp(std::isnan(out.rating) ? 0.0 : out.rating, 0.0, 5.0);
        record.showsLogoLockupRaw = out.showsLogo;
        record.showsAwardRaw = out.showsAward;
        record.showsStatsRaw = out.showsStats;
        static const MarketingField fields[3][2] {{MarketingField::stat1Value, MarketingField::stat1Label},
            {MarketingField::stat2Value, MarketingField::stat2Label},
            {MarketingField::stat3Value, MarketingField::stat3Label}};
        // At most three figures are stored and any further ones are dropped. With two figures the
        // first two pairs are written and the third keeps its earlier text.
        for (int k = 0; k < std::min<int>(3, int(out.stats.size())); ++k) {
            ProjectScreens::setMarketingText(*project, folder, out.stats[k].value, fields[k][0], screen, language);
            ProjectScreens::setMarketingText(*project, folder, out.stats[k].label, fields[k][1], screen, language);
        }
        ProjectScreens::setScreenOverrides(*project, folder, record, platform, screen);
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        if (self)
            failure = UserFacing::report(error, UserFacing::Activity::ai);
    }
    // A cancelled request arrives here with no failure set, so the busy flag falls and no message
    // is shown.
    if (!self)
        co_return;
    m_marketingGenerating = false;
    if (failure)
        m_marketingError = failure;
    Q_EMIT changed();
}

// Needs no service: the template decides which parts are shown and the project's palette gives the
// colours. The look goes to each of the project's platforms in one undo step, not just to the
// selected one.
void ScreenPreview::applyMarketingLook()
{
    const QString folder = projectFolder();
    const int screen = screenIndex();
    const MarketingTemplate templ = templateForScreen(*m_project, screen);
    const IconPalette::Palette palette = IconPalette::palette(*m_project, folder);
    ModelContext::UndoGroup group(m_context, tr("Marketing Look"));
    for (const TargetPlatform platform : m_project->platforms()) {
        // Starting from the stored record keeps the fields not set below, such as the font or the
        // device frame.
        TemplateOverrides record = ProjectScreens::screenOverrides(*m_project, platform, screen);
        record.isMarketingRaw = true;
        record.showsLogoLockupRaw = templ.showsLogoLockup;
        record.showsAwardRaw = templ.showsAward;
        record.showsStatsRaw = templ.showsStats;
        record.backgroundModeRaw = BackgroundMode::gradient;
        record.backgroundPrimaryHex = palette.backgroundPrimary.hexString();
        record.backgroundSecondaryHex = palette.backgroundSecondary.hexString();
        record.gradientDirectionRaw = GradientDirection::topToBottom;
        record.accentHex = palette.accent.hexString();
        // The headline is set to white whatever the palette, while the accent follows it.
        record.headlineColorHex = QStringLiteral("#FFFFFF");
        ProjectScreens::setScreenOverrides(*m_project, folder, record, platform, screen);
        ProjectScreens::setTemplateIDForScreen(*m_project, folder, templ.id, screen);
        MarketingScreen::prepareMarketingText(*m_project, folder, platform, screen, locale());
    }
}

void ScreenPreview::takeColoursFromIcon()
{
    applyMarketingLook();
}

void ScreenPreview::applyFontToAllScreens(HeadlineFont font)
{
    const QString folder = projectFolder();
    // The largest of the three wins, so the screen being edited is covered even when it is not
    // counted yet: a count of 0 with screen 3 open gives 3. Screens are numbered from 1.
    const int count = std::max({ProjectScreens::screenCount(*m_project, folder, {}), screenIndex(), 1});
    ModelContext::UndoGroup group(m_context, tr("Font for Every Screen"));
    for (const TargetPlatform platform : m_project->availablePlatforms()) {
        for (int screen = 1; screen <= count; ++screen) {
            TemplateOverrides record = ProjectScreens::screenOverrides(*m_project, platform, screen);
            // A screen that already has this font is skipped, so its record is not written again.
            if (record.headlineFont() == font)
                continue;
            record.headlineFontRaw = font;
            ProjectScreens::setScreenOverrides(*m_project, folder, record, platform, screen);
        }
    }
}

void ScreenPreview::toggleGroup(const QString &title)
{
    // remove() tells whether the title was in the set. If it was, the group is now closed; if not,
    // it is added and so opened.
    if (!m_openGroups.remove(title))
        m_openGroups.insert(title);
    Q_EMIT changed();
}

// MARK: AI design

void ScreenPreview::setMarketingPrompt(const QString &text)
{
    m_marketingPrompt = text;
}

// Drops the versions, the looks already shown and the error. It emits nothing, so the caller has
// to announce the change, and it leaves the palette and icon caches alone.
void ScreenPreview::resetDesignState()
{
    m_designVersions.clear();
    m_designShownLooks.clear();
    m_designError.reset();
}

// Returns the cached icon if there is one, else reads the file. Being const, it does not fill the
// cache; buildTemplateCandidates() does that, so a cached icon stays in use until the gallery is
// next built.
std::optional<QImage> ScreenPreview::designIcon() const
{
    if (m_designIconCache)
        return m_designIconCache;
    const auto path = m_project->iconFilePath(projectFolder());
    if (!path)
        return std::nullopt;
    QImage image = SourceImage::read(*path);
    if (image.isNull())
        return std::nullopt;
    return image;
}

MarketingStyle::PaletteSet ScreenPreview::designPalettes() const
{
    QList<QImage> images;
    if (const auto slot = selectedSlot()) {
        // At most the first four screenshots of the selected size and language are read, which
        // limits the work. Files that cannot be read are left out.
        const QStringList files = MediaFiles::sourceScreenshotFiles(projectFolder(), slot->orientedSize.id, locale());
        for (const QString &file : files.mid(0, 4)) {
            QImage image = SourceImage::read(file);
            if (!image.isNull())
                images.append(image);
        }
    }
    // With no readable screenshot there is no dominant colour to take, and the palettes are made
    // from the icon's brand colour alone.
    const auto screens = images.isEmpty() ? std::nullopt : IconPalette::dominantColour(images);
    return MarketingStyle::palettes(screens, IconPalette::brandColour(designIcon()));
}

// Text that is blank after trimming counts as missing, so an entry of spaces in the edited
// language falls back to the default language. The result can still be empty, and callers with a
// better substitute check for that.
QString ScreenPreview::listingText(const LocaleTexts &texts) const
{
    const QString own = texts.value(locale()).trimmed();
    if (!own.isEmpty())
        return own;
    return texts.value(m_project->defaultLocale()).trimmed();
}

QString ScreenPreview::languageEnglishName() const
{
    return AIWriting::languageName(locale().rawValue);
}

MarketingDirector::Context ScreenPreview::designContext() const
{
    const Listing &listing = m_project->listing();
    MarketingDirector::Context c;
    c.appName = listingText(listing.name);
    // The listing's name comes first and the project's own name is used when the listing has none
    // in either language.
    if (c.appName.isEmpty())
        c.appName = m_project->name();
    c.languageName = languageEnglishName();
    c.subtitle = listingText(listing.subtitle);
    c.description = listingText(listing.fullDescription);
    if (c.description.isEmpty())
        c.description = listingText(listing.shortDescription);
    c.keywords = listingText(listing.keywords);
    c.promoText = listingText(listing.promotionalText.value_or(LocaleTexts {}));
    c.brief = m_project->brief();
    c.request = m_marketingPrompt;
    // Screens count from 1, so screen 1 is the opening screen and screen 3 becomes "screen 3 of
    // the set".
    c.position = screenIndex() == 1 ? QStringLiteral("the opening screen of the set")
                                    : QStringLiteral("screen %1 of the set").arg(screenIndex());
    c.award = marketingText(MarketingField::award).trimmed();
    // A figure needs a value to be passed on; a label by itself is dropped.
    for (const auto &stat : ProjectScreens::stats(*m_project, screenIndex(), locale()))
        if (!trimBlanks(stat.value).isEmpty())
            c.stats.append({stat.value, stat.label});
    return c;
}

void ScreenPreview::startDesign(bool more)
{
    QCoro::connect(designScreen(more), this, [] { });
}

namespace {

// A version's or a card's style: the look and palette written over `base`, then the shape's parts.
TemplateOverrides styled(TemplateOverrides base, const MarketingStyle::Look &look, const QuickStyle::Palette &palette)
{
    // The base is taken by value, so the style is written over a copy and the stored record is
    // untouched until a caller saves the result.
    MarketingStyle::apply(look, palette, MarketingStyle::accentHex(palette), base);
    return base;
}

} // namespace

// Turns the ids of an answered version into a style that can be drawn and applied. If the shape,
// look or palette is unknown, or no slot is selected, it returns nothing and designScreen() leaves
// that version out.
std::optional<MarketingCandidate> ScreenPreview::candidate(const MarketingDirector::Version &version) const
{
    std::optional<MarketingTemplate> shape;
    // Shapes are matched by the lower-case form of their name, so shapeID has to be lower case to
    // match.
    for (const MarketingTemplate &t : MarketingTemplate::builtIns())
        if (t.name.toLower() == version.shapeID) {
            shape = t;
            break;
        }
    const auto look = MarketingStyle::look(version.lookID);
    std::optional<QuickStyle::Palette> palette;
    // Looks in the cache rather than in fresh palettes, so m_designPaletteCache must already hold
    // the set the ids were chosen from.
    for (const QuickStyle::Palette &p : m_designPaletteCache)
        if (p.id == version.paletteID) {
            palette = p;
            break;
        }
    const auto slot = selectedSlot();
    if (!shape || !look || !palette || !slot)
        return std::nullopt;
    TemplateOverrides o
        = styled(ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex()), *look, *palette);
    o.showsLogoLockupRaw = shape->showsLogoLockup;
    // The template must allow the award and there must be text for it, otherwise an empty block
    // would be drawn. The figures follow the same rule.
    o.showsAwardRaw = shape->showsAward && !version.award.isEmpty();
    o.showsStatsRaw = shape->showsStats && !version.stats.isEmpty();
    // Without a rating in the version, the star rating already on the screen stays.
    if (version.rating)
        o.starRatingRaw = std::clamp(*version.rating, 0.0, 5.0);
    o.accentWord = version.accentWord.isEmpty() ? std::nullopt : std::optional(version.accentWord);
    MarketingCandidate c;
    c.overrides = o;
    c.templateID = shape->id;
    c.lookID = look->id;
    c.paletteID = palette->id;
    c.headline = version.headline;
    c.subtitle = version.subtitle;
    c.award = version.award;
    for (const auto &stat : version.stats)
        c.stats.append({stat.value, stat.label});
    c.figuresSuggested = version.figuresSuggested;
    return c;
}

// Sends the screen's texts and palettes to the design service and turns the answer into
// candidates. m_designing blocks a second request until the first has ended.
QCoro::Task<void> ScreenPreview::designScreen(bool more)
{
    if (!selectedSlot() || m_designing)
        co_return;
    QPointer<ScreenPreview> self(this);
    m_designing = true;
    m_designError.reset();
    // A fresh start forgets the looks shown before. When more are asked for they are kept and
    // passed along with the request.
    if (!more)
        m_designShownLooks.clear();
    Q_EMIT changed();

    const MarketingDirector::Context context = designContext();
    const MarketingStyle::PaletteSet set = designPalettes();
    QList<MarketingDirector::Choice> palettes;
    for (const QuickStyle::Palette &p : set.palettes)
        palettes.append({p.id, p.mood});
    try {
        auto request = m_services.designScreen(context, palettes, set.sources, m_designShownLooks);
        const QList<MarketingDirector::Version> versions = co_await std::move(request);
        if (!self)
            co_return;
        // Must come before candidate() is called, since it resolves palette ids against this
        // cache. The set is the one offered in the request, not one computed again after the wait.
        m_designPaletteCache = set.palettes;
        QList<MarketingCandidate> candidates;
        for (const auto &version : versions)
            if (auto c = candidate(version))
                candidates.append(*c);
        // The new versions replace the earlier ones, also when more were asked for. Only looks
        // that became usable candidates are then counted as shown.
        m_designVersions = candidates;
        for (const auto &c : candidates)
            m_designShownLooks.insert(c.lookID);
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        if (self)
            self->m_designError = UserFacing::report(error, UserFacing::Activity::ai);
    }
    if (!self)
        co_return;
    // Reached on success, failure and cancelling alike, so the next request is let through.
    m_designing = false;
    touch();
}

// Writes a chosen design to the screen on each of the project's platforms, as one undo step. The
// same path serves designed versions and gallery cards.
void ScreenPreview::applyCandidate(const MarketingCandidate &candidate)
{
    const auto templ = MarketingTemplate::builtIn(candidate.templateID);
    const auto look = MarketingStyle::look(candidate.lookID);
    std::optional<QuickStyle::Palette> palette;
    for (const QuickStyle::Palette &p : m_designPaletteCache)
        if (p.id == candidate.paletteID) {
            palette = p;
            break;
        }
    // A palette no longer in the cache, or an unknown template or look, ends the method before
    // anything is changed.
    if (!templ || !look || !palette)
        return;
    const QString folder = projectFolder();
    const int screen = screenIndex();
    ModelContext::UndoGroup group(m_context, tr("Apply Design"));
    for (const TargetPlatform platform : m_project->platforms()) {
        // The style is built again from each platform's own record. Copying candidate.overrides
        // would carry over the settings of the one platform it was made for.
        TemplateOverrides o = styled(ProjectScreens::screenOverrides(*m_project, platform, screen), *look, *palette);
        o.showsLogoLockupRaw = templ->showsLogoLockup;
        o.showsAwardRaw = templ->showsAward && !candidate.award.isEmpty();
        o.showsStatsRaw = templ->showsStats && !candidate.stats.isEmpty();
        // The rating goes with the award: without an award the current stars stay. A candidate
        // with an award but no rating gets 5.
        if (!candidate.award.isEmpty())
            o.starRatingRaw = std::clamp(candidate.overrides.starRatingRaw.value_or(5.0), 0.0, 5.0);
        const auto accent = candidate.overrides.accentWord;
        o.accentWord = (accent && !accent->isEmpty()) ? accent : std::nullopt;
        ProjectScreens::setScreenOverrides(*m_project, folder, o, platform, screen);
    }
    ProjectScreens::setTemplateIDForScreen(*m_project, folder, templ->id, screen);
    // No headline or subtitle in the candidate means that the screen's own text is kept, as with a
    // gallery card made for a screen that has a headline.
    if (candidate.headline)
        setHeadline(*candidate.headline);
    if (candidate.subtitle)
        setSubtitle(*candidate.subtitle);
    if (!candidate.award.isEmpty())
        setMarketingText(MarketingField::award, candidate.award);
    if (!candidate.stats.isEmpty()) {
        static const MarketingField fields[3][2] {{MarketingField::stat1Value, MarketingField::stat1Label},
            {MarketingField::stat2Value, MarketingField::stat2Label},
            {MarketingField::stat3Value, MarketingField::stat3Label}};
        // All three pairs are rewritten, and those beyond the candidate's figures are emptied.
        // With two figures the third is cleared, so an old number cannot stay among the new ones.
        for (int k = 0; k < 3; ++k) {
            const bool has = k < candidate.stats.size();
            setMarketingText(fields[k][0], has ? candidate.stats[k].value : QString());
            setMarketingText(fields[k][1], has ? candidate.stats[k].label : QString());
        }
    }
    Haptics::perform();
}

QString ScreenPreview::versionCaption(const MarketingCandidate &candidate) const
{
    // Gallery cards carry a name. Designed versions have none and are captioned with their
    // template and look; an empty name is left out, so no separator is left hanging.
    if (candidate.name)
        return *candidate.name;
    QStringList parts;
    if (const auto templ = MarketingTemplate::builtIn(candidate.templateID); templ && !templ->name.isEmpty())
        parts << templ->name;
    if (const auto look = MarketingStyle::look(candidate.lookID); look && !look->name.isEmpty())
        parts << look->name;
    return parts.join(QStringLiteral(" · "));
}

QString ScreenPreview::versionHelp(const MarketingCandidate &candidate) const
{
    // Shows the headline the poster would carry: the candidate's own, or the screen's current one
    // when the candidate keeps it.
    QString help = candidate.headline ? *candidate.headline : headline();
    if (candidate.figuresSuggested)
        help += tr(". The award, rating and numbers here are examples: change them to your real ones before you "
                   "publish.");
    return help;
}

// Card size in the shape of the selected slot. A portrait slot of 1000 by 2000 gives a ratio of
// 0.5 and a card of 75 by 150; a landscape or square one is 100 high, so 2000 by 1000 gives 200 by
// 100. Without a usable slot it is 69 by 150. The height check also prevents a division by zero.
QSizeF ScreenPreview::cardSize() const
{
    double r = 0.46;
    double h = 150;
    if (const auto slot = selectedSlot(); slot && slot->orientedSize.height > 0) {
        r = double(slot->orientedSize.width) / slot->orientedSize.height;
        h = r < 1 ? 150 : 100;
    }
    return {h * r, h};
}

// MARK: Template gallery

QString ScreenPreview::templatesCollapsedKey()
{
    // The choice is saved under this key, so changing the text would lose what users have stored.
    return QStringLiteral("marketing.templates.collapsed");
}

bool ScreenPreview::templatesCollapsed() const
{
    // With nothing stored the gallery is open.
    return UserDefaults::standard().boolValue(templatesCollapsedKey()).value_or(false);
}

void ScreenPreview::setTemplatesCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(templatesCollapsedKey(), collapsed);
    Q_EMIT changed();
}

// Joins the values that decide whether the cards need building again. The headline counts only as
// empty or not, so typing further letters into an existing headline does not rebuild the gallery.
QString ScreenPreview::templateGalleryKey() const
{
    QString figures = ProjectScreens::marketingText(*m_project, MarketingField::award, screenIndex(), locale());
    for (const auto &stat : ProjectScreens::stats(*m_project, screenIndex(), locale()))
        figures += stat.value + stat.label;
    return QStringList {QString::number(screenIndex()), locale().rawValue, m_selectedSlotID.value_or(QString()),
        m_project->iconRelativePath().value_or(QString()), figures,
        headline().isEmpty() ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u'|');
}

// Rebuilds only when the key has changed, so it can be called often at little cost.
void ScreenPreview::refreshTemplates()
{
    const QString key = templateGalleryKey();
    if (m_templateKey == key)
        return;
    m_templateKey = key;
    buildTemplateCandidates();
}

// Rebuilds even with an unchanged key, which also picks up things the key does not hold, such as
// new contents of the same icon file. The key is stored so that the next refresh does not repeat
// the work.
void ScreenPreview::templatesShown()
{
    m_templateKey = templateGalleryKey();
    buildTemplateCandidates();
}

void ScreenPreview::buildTemplateCandidates()
{
    const auto slot = selectedSlot();
    if (!slot) {
        m_templateCandidates.clear();
        Q_EMIT changed();
        return;
    }
    // The cache has to be emptied first, because designIcon() would otherwise return the old
    // image. The palettes come last since they use the icon's colour.
    m_designIconCache.reset();
    m_designIconCache = designIcon();
    m_designPaletteCache = designPalettes().palettes;

    QString line = headline();
    const bool hasHeadline = !line.isEmpty();
    if (!hasHeadline) {
        const Listing &listing = m_project->listing();
        // Without a headline the cards borrow the listing's subtitle, in the edited language and
        // then the default one. Blank entries are passed over, and the project's name is the last
        // resort.
        for (const LocaleCode &code : {locale(), m_project->defaultLocale()}) {
            if (!listing.subtitle.contains(code))
                continue;
            const QString text = listing.subtitle.value(code).trimmed();
            if (!text.isEmpty()) {
                line = text;
                break;
            }
        }
        if (line.isEmpty())
            line = m_project->name();
    }
    const QStringList words = pieces(line);
    const QString current
        = ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex()).accentWord.value_or(QString());
    QString accent;
    // The current accent word is kept if the line contains it, in the line's spelling: "fast"
    // matches "FAST" in "Get FAST results". Punctuation counts, so "FAST!" would not match.
    for (const QString &word : words)
        if (!current.isEmpty() && word.compare(current, Qt::CaseInsensitive) == 0) {
            accent = word;
            break;
        }
    // Otherwise the longest word is accented. Only a strictly longer word takes over, so the first
    // of equals wins: "Plan your whole day" gives "whole", and "Track every habit" gives "Track".
    if (accent.isEmpty())
        for (const QString &word : words)
            if (word.size() > accent.size())
                accent = word;

    const QString award = trimBlanks(marketingText(MarketingField::award));
    QList<MarketingCandidate::Stat> ownStats;
    for (const auto &stat : ProjectScreens::stats(*m_project, screenIndex(), locale()))
        if (!trimBlanks(stat.value).isEmpty())
            ownStats.append({stat.value, stat.label});
    const QList<MarketingCandidate::Stat> exampleStats {{tr("1M+"), tr("Downloads")}, {tr("4.8"), tr("Rating")},
        {tr("50+"), tr("Countries")}};

    QList<MarketingCandidate> list;
    for (const MarketingStyle::Template &row : MarketingStyle::templates()) {
        // A row whose look or palette cannot be found is skipped, so the gallery may show fewer
        // cards than there are templates.
        const auto look = MarketingStyle::look(row.lookID);
        if (!look)
            continue;
        const auto palette = MarketingStyle::palette(row, m_designPaletteCache);
        if (!palette)
            continue;
        const MarketingTemplate &shape = row.shape;
        MarketingCandidate c;
        c.award = shape.showsAward ? (award.isEmpty() ? tr("App Store Editors' Choice") : award) : QString();
        if (shape.showsStats)
            c.stats = ownStats.isEmpty() ? exampleStats : ownStats;
        // True when the card shows an example award or example figures in place of the user's own.
        // versionHelp() then adds its warning.
        c.figuresSuggested = (shape.showsAward && award.isEmpty()) || (shape.showsStats && ownStats.isEmpty());
        TemplateOverrides o
            = styled(ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex()), *look, *palette);
        o.showsLogoLockupRaw = shape.showsLogoLockup;
        // The shape alone decides here, unlike in candidate(), because an example fills the place
        // when the user has no award or figures.
        o.showsAwardRaw = shape.showsAward;
        o.showsStatsRaw = shape.showsStats;
        // The example rating goes only with the example award. With an award of the user's own,
        // the screen's stars are left alone.
        if (shape.showsAward && award.isEmpty())
            o.starRatingRaw = 4.8;
        o.accentWord = accent.isEmpty() ? std::nullopt : std::optional(accent);
        c.overrides = o;
        c.templateID = shape.id;
        c.lookID = look->id;
        c.paletteID = palette->id;
        // Set only when the line was borrowed. Applying the card then fills in the missing
        // headline but never overwrites one the user wrote.
        c.headline = hasHeadline ? std::nullopt : std::optional(line);
        c.name = row.name;
        list.append(c);
    }
    m_templateCandidates = list;
    Q_EMIT changed();
}
