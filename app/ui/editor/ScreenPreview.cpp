/*
 * Holds the editor's state for one screen of a project and is the path by which its controls read
 * and write the model. Reads start from selectedSlot() together with the screen number and the
 * locale; style edits go through setCurrentStyle() and writeStyleFor() into the project. The
 * project's own change signal then comes back through touch(), which raises the revision the
 * canvas watches, while changes of mere editor state only emit `changed`. Writes between
 * beginEdit() and endEdit() share one undo step. compose() gathers the texts, the style and the
 * loaded images into the screen that gets drawn.
 */
#include "app/ui/editor/ScreenPreview.h"

#include "app/compose/ProjectSlot.h"
#include "app/core/BrevanoError.h"
#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/design/IconPalette.h"
#include "app/design/MarketingScreen.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContext.h"
#include "app/model/PathSafety.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/kit/WorkButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>
#include <cmath>

namespace {

// Tells whether the platform shows its device without the adjustable effects. For the desktop and
// TV platforms this depends on the real-device choice, so the stored record is what must be passed
// in.
bool locksEffects(TargetPlatform platform, const TemplateOverrides &stored)
{
    return platform == TargetPlatform::visionos
        || ((platform == TargetPlatform::macos || platform == TargetPlatform::tvos) && stored.realDevice());
}

} // namespace

// Hashes the section's text, so sections can be kept in a set. Equal sections give equal texts, as
// a hash needs.
size_t qHash(ScreenPreview::PanelSection section, size_t seed) noexcept
{
    return ::qHash(ScreenPreview::rawValue(section), seed);
}

// The project must not be null, since it is asked for its context at once when none is given.
// Without any context there is no undo stack, and canUndo() and canRedo() stay false.
ScreenPreview::ScreenPreview(std::shared_ptr<Project> project, ModelContext *context, Inputs inputs,
    EditorServices services, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_context(context ? context : m_project->modelContext())
    , m_inputs(std::move(inputs))
    , m_services(withDefaults(std::move(services)))
    , m_images(m_services.images)
{
    connect(m_project.get(), &PersistentObject::changed, this, [this] { touch(); });
    // An image that finishes loading changes the picture although no stored value moved, so it
    // must raise the revision too, or the canvas would keep its old frame.
    connect(m_images, &EditorImages::loaded, this, [this] { touch(); });
    if (m_context) {
        m_undoStack = m_context->undoStack();
        // A move of the stack alone only refreshes the controls. If an undo alters the project,
        // the project's own signal raises the revision.
        connect(m_undoStack, &QUndoStack::indexChanged, this, [this] { Q_EMIT changed(); });
        connect(m_undoStack, &QUndoStack::cleanChanged, this, [this] { Q_EMIT changed(); });
    }
}

ScreenPreview::~ScreenPreview()
{
    // An edit still open when the editor goes (a drag interrupted) is closed, so the stack's
    // macro nesting stays balanced.
    if (m_editOpen && m_context)
        m_context->endUndoGroup();
}

// For changes that can alter the picture. Code that changes only editor state, such as an open
// section, emits `changed` directly and so spares the canvas a redraw.
void ScreenPreview::touch()
{
    ++m_revision;
    Q_EMIT changed();
}

QString ScreenPreview::projectFolder() const
{
    return ProfileStore::projectFolder(*m_project);
}

void ScreenPreview::setInputs(Inputs inputs)
{
    // Compared before the new inputs are moved in, because afterwards the old values are gone. A
    // new list of slots or a new callback alone does not reset the design state.
    const bool screenChanged
        = inputs.screenIndex != m_inputs.screenIndex || !(inputs.locale == m_inputs.locale);
    m_inputs = std::move(inputs);
    if (screenChanged)
        resetDesignState();
    touch();
}

// MARK: Device and style

void ScreenPreview::setSelectedSlotID(const std::optional<QString> &id)
{
    // Choosing the same slot again must not throw away the design state. No value stands for the
    // default slot.
    if (id == m_selectedSlotID)
        return;
    m_selectedSlotID = id;
    resetDesignState();
    touch();
}

// Prefers the first iOS slot, then the first of any Apple platform, then the first of the list.
// With a macOS slot listed before an iOS one, the iOS slot wins. No value only when there are no
// slots.
std::optional<QString> ScreenPreview::defaultSlotID() const
{
    const auto &slots = m_inputs.slots;
    for (const DeviceSlot &slot : slots)
        if (slot.platform == TargetPlatform::ios)
            return slot.id();
    for (const DeviceSlot &slot : slots)
        if (family(slot.platform) == PlatformFamily::apple)
            return slot.id();
    if (!slots.isEmpty())
        return slots.first().id();
    return std::nullopt;
}

std::optional<DeviceSlot> ScreenPreview::selectedSlot() const
{
    const auto &slots = m_inputs.slots;
    if (slots.isEmpty())
        return std::nullopt;
    const std::optional<QString> wanted = m_selectedSlotID ? m_selectedSlotID : defaultSlotID();
    for (const DeviceSlot &slot : slots)
        if (wanted && slot.id() == *wanted)
            return slot;
    // Reached when the chosen id is no longer in the list. The result is then the first slot, not
    // the default one, and `m_selectedSlotID` keeps its value, so the choice holds again if that
    // slot returns.
    return slots.first();
}

// The record as resolved for the platform, in which effects the platform locks show as unset. Code
// that needs the values as stored reads screenOverrides() itself, as copyStyle() does. Without a
// slot it is a fresh, unset record.
TemplateOverrides ScreenPreview::currentStyle() const
{
    const auto slot = selectedSlot();
    if (!slot)
        return {};
    return ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex()).resolved(slot->platform);
}

void ScreenPreview::writeStyleFor(TargetPlatform platform, const TemplateOverrides &style)
{
    // The undo group is opened by the first write of an edit, not by beginEdit(). Pressing and
    // releasing a slider without moving it therefore leaves no empty step on the stack.
    if (m_editDepth > 0 && !m_editOpen && m_context) {
        m_context->beginUndoGroup(m_editText);
        m_editOpen = true;
    }
    ProjectScreens::setScreenOverrides(*m_project, projectFolder(), style, platform, screenIndex());
}

// Takes a record derived from currentStyle(), the resolved one, and merges it with the stored
// record before writing. Does nothing without a slot.
void ScreenPreview::setCurrentStyle(const TemplateOverrides &style)
{
    const auto slot = selectedSlot();
    if (!slot)
        return;
    const TemplateOverrides stored = ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex());
    // The resolved record shows locked effects as unset; writing it back must not erase them.
    TemplateOverrides value = locksEffects(slot->platform, stored) ? style.keepingFrameEffects(stored) : style;
    // Whether effects are locked is judged by the record stored before this write, not by the new
    // one. So a glow set earlier survives an edit of the headline made while the glow is hidden.
    if (locksEffects(slot->platform, stored)) {
        value.frameGlowRaw = stored.frameGlowRaw;
        value.frameDepthRaw = stored.frameDepthRaw;
        value.frameRotationRaw = stored.frameRotationRaw;
        value.frameTilt3DRaw = stored.frameTilt3DRaw;
        value.frameTilt3DXRaw = stored.frameTilt3DXRaw;
        value.frameReflectionRaw = stored.frameReflectionRaw;
        value.frameBrightnessRaw = stored.frameBrightnessRaw;
        value.frameSaturationRaw = stored.frameSaturationRaw;
        value.frameInsetRaw = stored.frameInsetRaw;
        value.vignetteRaw = stored.vignetteRaw;
        value.deviceZoomRaw = stored.deviceZoomRaw;
    }
    writeStyleFor(slot->platform, value);
}

// Reads, changes and writes back in one go. The callback gets the resolved record and should touch
// only the fields it means to change, since the whole record is written.
void ScreenPreview::editStyle(const std::function<void(TemplateOverrides &)> &edit)
{
    TemplateOverrides style = currentStyle();
    edit(style);
    setCurrentStyle(style);
}

// Empty when there is no slot, no source folder for this size and locale, or no file kept for this
// screen number.
std::optional<QString> ScreenPreview::sourceScreenshotPath() const
{
    const auto slot = selectedSlot();
    if (!slot)
        return std::nullopt;
    const auto folder = MediaFiles::sourceFolder(projectFolder(), slot->orientedSize.id, locale());
    if (!folder)
        return std::nullopt;
    return MediaFiles::keptScreenshotFile(*folder, screenIndex());
}

// The order is the order of the returned list, and the kind of screen is tested first: a marketing
// screen has its one section on every platform.
QList<ScreenPreview::PanelSection> ScreenPreview::visibleSections() const
{
    if (isMarketingScreen())
        return {PanelSection::marketing};
    const auto slot = selectedSlot();
    if (!slot)
        return {PanelSection::headline, PanelSection::frame, PanelSection::effects, PanelSection::background};
    if (slot->platform == TargetPlatform::visionos)
        return {PanelSection::headline};
    if ((slot->platform == TargetPlatform::macos || slot->platform == TargetPlatform::tvos)
        && currentStyle().realDevice())
        return {PanelSection::headline, PanelSection::frame, PanelSection::background};
    return {PanelSection::headline, PanelSection::frame, PanelSection::effects, PanelSection::background};
}

// Fits the slot's shape into a box of 420 on the longer side: 1290 × 2796 gives about 193.8 × 420,
// and 2880 × 1800 gives 420 × 262.5. A square takes the second branch and fills 420 × 420.
QSizeF ScreenPreview::canvasSize(const std::optional<DeviceSlot> &slot)
{
    // Also guards the division below: a slot with a zero or negative side gets the fixed size, as
    // no slot does.
    if (!slot || slot->orientedSize.height <= 0 || slot->orientedSize.width <= 0)
        return {280, 420};
    const double r = double(slot->orientedSize.width) / double(slot->orientedSize.height);
    if (r < 1)
        return {420 * r, 420};
    return {420, 420 / r};
}

QSizeF ScreenPreview::canvasSize() const
{
    return canvasSize(selectedSlot());
}

// How far a column moves down inside its row to stay in view. With a row of 900 and a column of
// 500 the travel is 400: a `minY` of -150 gives 150, -600 stops at 400, and 20 gives 0. A column
// taller than its row does not move.
double ScreenPreview::stickyOffset(double minY, double selfHeight, double rowHeight)
{
    const double travel = std::max(rowHeight - selfHeight, 0.0);
    const double scrolled = minY <= 0 ? -minY : 0.0;
    return std::min(travel, scrolled);
}

void ScreenPreview::toggleSection(PanelSection section)
{
    // remove() reports whether the section was there, so one call both closes an open section and
    // tells when to open it instead.
    if (!m_openSections.remove(section))
        m_openSections.insert(section);
    Q_EMIT changed();
}

QString ScreenPreview::rawValue(PanelSection section)
{
    switch (section) {
    case PanelSection::marketing:
        return QStringLiteral("marketing");
    case PanelSection::headline:
        return QStringLiteral("headline");
    case PanelSection::frame:
        return QStringLiteral("frame");
    case PanelSection::effects:
        return QStringLiteral("effects");
    case PanelSection::background:
        return QStringLiteral("background");
    }
    // Reached only by a number that is none of the cases above.
    return {};
}

QString ScreenPreview::rawValue(AIJob job)
{
    switch (job) {
    case AIJob::headline:
        return QStringLiteral("headline");
    case AIJob::effects:
        return QStringLiteral("effects");
    case AIJob::frame:
        return QStringLiteral("frame");
    case AIJob::background:
        return QStringLiteral("background");
    case AIJob::marketingCopy:
        return QStringLiteral("marketingCopy");
    case AIJob::marketingLook:
        return QStringLiteral("marketingLook");
    }
    return {};
}

// MARK: Undo

void ScreenPreview::beginEdit(const QString &text)
{
    // Edits can nest, and the outermost one names the step: an edit "A" with an edit "B" inside it
    // ends as a single step called "A".
    if (m_editDepth++ == 0)
        m_editText = text;
}

void ScreenPreview::endEdit()
{
    // An end without a matching begin is ignored, so the depth never drops below zero.
    if (m_editDepth == 0)
        return;
    // Only the outermost end closes the group, and only if a write opened one. The flag is cleared
    // first, so anything that reacts to the closing finds no edit open.
    if (--m_editDepth == 0 && m_editOpen) {
        m_editOpen = false;
        if (m_context)
            m_context->endUndoGroup();
    }
}

QUndoStack *ScreenPreview::undoStack() const
{
    return m_undoStack;
}

bool ScreenPreview::canUndo() const
{
    return m_undoStack && m_undoStack->canUndo();
}

bool ScreenPreview::canRedo() const
{
    return m_undoStack && m_undoStack->canRedo();
}

void ScreenPreview::undo()
{
    // Checked here too, so a shortcut pressed with nothing to undo, or without a stack, has no
    // effect.
    if (canUndo())
        m_undoStack->undo();
}

void ScreenPreview::redo()
{
    if (canRedo())
        m_undoStack->redo();
}

// MARK: Toolbar

bool ScreenPreview::canMoveLeft() const
{
    // Screen numbers start at 1, so the first screen cannot go left. Both tests also need the
    // callback, as the move itself is done by whoever supplied the inputs.
    return m_inputs.onMoveScreen && m_inputs.screenCount >= 2 && screenIndex() >= 2;
}

bool ScreenPreview::canMoveRight() const
{
    // With 3 screens, numbers 1 and 2 can move right and number 3 cannot.
    return m_inputs.onMoveScreen && m_inputs.screenCount >= 2 && screenIndex() < m_inputs.screenCount;
}

void ScreenPreview::moveScreen(int offset)
{
    if (m_inputs.onMoveScreen)
        m_inputs.onMoveScreen(offset);
}

void ScreenPreview::copyStyle()
{
    const auto slot = selectedSlot();
    if (!slot)
        return;
    // The stored record is copied, not the resolved one, so effects the source platform hides
    // travel along and can show where they are allowed.
    const TemplateOverrides stored = ProjectScreens::screenOverrides(*m_project, slot->platform, screenIndex());
    m_clipboard = StyleClipboard {stored, slot->platform, screenIndex(), stored.isMarketingRaw.value_or(false)};
    ++m_copyConfirmations;
    Q_EMIT changed();
    QPointer<ScreenPreview> self(this);
    // The pointer and the clock are passed as arguments rather than captured: a coroutine keeps
    // its parameters in its own frame, while captures belong to the lambda object, which is gone
    // before the wait ends.
    auto clear = [](QPointer<ScreenPreview> self, std::shared_ptr<Clock> clock) -> QCoro::Task<void> {
        auto wait = clock->sleep(std::chrono::milliseconds(1200));
        co_await std::move(wait);
        // The first wait to end clears the confirmation.
        if (self && self->m_copyConfirmations > 0) {
            // Set to 0 rather than counted down. With copies at 0 and 500 ms, the wait of the
            // first ends at 1200 ms and clears the mark; the second ends at 1700 ms, finds 0 and
            // stays silent.
            self->m_copyConfirmations = 0;
            Q_EMIT self->changed();
        }
    };
    QCoro::connect(clear(self, m_services.clock), this, [] { });
}

// Pasting needs a copied style of the same kind, marketing or regular, and a target that differs
// from the source in its screen number or its platform.
bool ScreenPreview::canPaste() const
{
    const auto slot = selectedSlot();
    if (!m_clipboard || !slot)
        return false;
    if (isMarketingScreen() != m_clipboard->wasMarketing)
        return false;
    return screenIndex() != m_clipboard->sourceScreen || slot->platform != m_clipboard->sourcePlatform;
}

// Goes through the reasons canPaste() can refuse for, in the same order, so the text explains the
// button's state. A new refusal there needs its sentence here.
QString ScreenPreview::pasteHelp() const
{
    if (!m_clipboard)
        return tr("Copy a screen first, then paste here.");
    const bool marketing = isMarketingScreen();
    if (m_clipboard->wasMarketing && !marketing)
        return tr("You copied a marketing screen. Its styles don't apply to a regular screenshot, so there's "
                  "nothing to paste here.");
    if (!m_clipboard->wasMarketing && marketing)
        return tr("You copied a regular screenshot. Its styles don't apply to a marketing screen, so there's "
                  "nothing to paste here.");
    const auto slot = selectedSlot();
    if (slot && slot->platform == m_clipboard->sourcePlatform && screenIndex() == m_clipboard->sourceScreen)
        return tr("This is the screen you copied from. Switch device or screen to paste.");
    return tr("Paste the copied styles onto this screen. Copy again to paste once more.");
}

bool ScreenPreview::paste()
{
    if (!canPaste())
        return false;
    TemplateOverrides record = m_clipboard->overrides;
    // The kind is taken from the target, so a paste can never turn a regular screen into a
    // marketing one or back.
    record.isMarketingRaw = isMarketingScreen();
    // A copied style is good for one paste. It is cleared after the record was taken from it, and
    // the signal at the end lets the button follow.
    m_clipboard.reset();
    {
        ModelContext::UndoGroup group(m_context, tr("Paste Style"));
        setCurrentStyle(record);
    }
    Q_EMIT changed();
    return true;
}

std::optional<QString> ScreenPreview::clipboardWarning() const
{
    if (!m_clipboard || m_clipboard->wasMarketing == isMarketingScreen())
        return std::nullopt;
    return m_clipboard->wasMarketing ? tr("Copied from a marketing screen") : tr("Copied from a regular screenshot");
}

QString ScreenPreview::applyToAllMessage() const
{
    return isMarketingScreen()
        ? tr("Every other marketing screen on every device gets this screen's styles. Their text stays the same.")
        : tr("Every other screen on every device gets this screen's styles. Their screenshots and text stay the "
             "same.");
}

void ScreenPreview::applyStyleToAll()
{
    const auto slot = selectedSlot();
    if (!slot)
        return;
    // The group lasts to the end of the function, so however many screens are written, one undo
    // takes them all back.
    ModelContext::UndoGroup group(m_context, tr("Apply Style to All Screens"));
    ProjectScreens::applyOverridesToAllScreens(*m_project, projectFolder(), slot->platform, screenIndex());
}

// Runs the change through the button's work phases. Every callback holds the model weakly, because
// the editor may close while the task is still waiting.
QCoro::Task<void> ScreenPreview::runApplyToAll()
{
    if (!selectedSlot())
        co_return;
    QPointer<ScreenPreview> self(this);
    // The phase lives in the model, so the button reads it back through the first function and
    // learns of a new one through `changed`. Once the model is gone it reads as idle.
    WorkPhaseBinding binding {[self] { return self ? self->m_applyToAllPhase : WorkPhase::idle; },
        [self](WorkPhase phase) {
            if (self) {
                self->m_applyToAllPhase = phase;
                Q_EMIT self->changed();
            }
        }};
    auto run = WorkButton::run(
        binding,
        [self]() -> QCoro::Task<bool> {
            if (self)
                self->applyStyleToAll();
            co_return true;
        },
        m_services.clock);
    co_await std::move(run);
}

// MARK: Kind

bool ScreenPreview::isMarketingScreen() const
{
    return MarketingScreen::isMarketingScreen(*m_project, screenIndex());
}


// Switching a screen's kind also swaps the open sections, because the old ones do not exist for
// the new kind. Asking for the present kind changes nothing and adds no undo step.
void ScreenPreview::setScreenKind(bool marketing)
{
    if (marketing == isMarketingScreen())
        return;
    const QString folder = projectFolder();
    // Encloses both directions, so the writes of either branch are undone as one step.
    ModelContext::UndoGroup group(m_context, tr("Change Screen Kind"));
    if (!marketing) {
        MarketingScreen::setMarketingScreen(*m_project, folder, screenIndex(), false);
        m_openSections.clear();
        Q_EMIT changed();
        return;
    }
    if (MarketingScreen::usesBuiltInTemplate(*m_project, screenIndex())) {
        MarketingScreen::setMarketingScreen(*m_project, folder, screenIndex(), true);
    } else {
        // The poster's look from the icon (a first marketing design for this screen).
        applyMarketingLook();
    }
    m_openSections = {PanelSection::marketing};
    Q_EMIT changed();
}

// MARK: Texts

QString ScreenPreview::headline() const
{
    return ProjectScreens::headline(*m_project, screenIndex(), locale());
}

// Written for the current screen and locale only; other languages keep their text. The new text
// reaches the canvas through the project's change signal.
void ScreenPreview::setHeadline(const QString &text)
{
    ProjectScreens::setHeadline(*m_project, projectFolder(), text, screenIndex(), locale());
}

QString ScreenPreview::subtitle() const
{
    return ProjectScreens::subtitle(*m_project, screenIndex(), locale());
}

void ScreenPreview::setSubtitle(const QString &text)
{
    ProjectScreens::setSubtitle(*m_project, projectFolder(), text, screenIndex(), locale());
}

QString ScreenPreview::marketingText(MarketingField field) const
{
    return ProjectScreens::marketingText(*m_project, field, screenIndex(), locale());
}

void ScreenPreview::setMarketingText(MarketingField field, const QString &text)
{
    ProjectScreens::setMarketingText(*m_project, projectFolder(), text, field, screenIndex(), locale());
}

// MARK: Background and reset

std::optional<QString> ScreenPreview::fileInProject(const QString &relative) const
{
    return PathSafety::join(QDir(projectFolder()), relative);
}

// The style stores a path relative to the project folder. No value means either that none is
// stored or that the path could not be joined to the folder.
std::optional<QString> ScreenPreview::backgroundImageFile() const
{
    const auto path = currentStyle().backgroundImagePath;
    if (!path)
        return std::nullopt;
    return fileInProject(*path);
}

// An unknown angle gives no value rather than its raw text.
std::optional<QString> ScreenPreview::aiArtLabel(const std::optional<QString> &angle)
{
    if (!angle)
        return std::nullopt;
    static const QList<std::pair<const char *, const char *>> labels {{"outcome", "Main idea"},
        {"useCase", "Use case"}, {"acclaim", "Acclaim"}, {"problemSolution", "Problem → Solution"},
        {"custom", "My own message"}};
    for (const auto &[raw, label] : labels)
        if (*angle == QLatin1String(raw))
            return tr(label);
    return std::nullopt;
}

void ScreenPreview::requestBackgroundImage()
{
    // The flag goes up before the signal, so whoever answers it already sees an import under way.
    m_importingBackground = true;
    Q_EMIT backgroundImageRequested();
}

void ScreenPreview::setImportingBackground(bool importing)
{
    m_importingBackground = importing;
}

namespace {

// The failures thrown below share one sentence for the user; the detail tells them apart.
class BackgroundImageError : public BrevanoError
{
public:
    explicit BackgroundImageError(const QString &detail)
        : BrevanoError(QCoreApplication::translate("ScreenPreview", "Could not save background image."), detail)
    { }
};

} // namespace

// Copies the chosen file into the project, points the style at the copy and then clears out unused
// earlier ones. The copy comes first, so if it fails the style still names the old picture. The
// error of an earlier attempt is cleared at the start.
void ScreenPreview::saveBackgroundImage(const QString &chosenFile)
{
    const auto slot = selectedSlot();
    const QString folder = projectFolder();
    m_backgroundError.reset();
    if (!slot)
        return;
    try {
        if (!QDir().mkpath(folder))
            throw BackgroundImageError(QStringLiteral("cannot create the project folder"));
        const QString extension = QFileInfo(chosenFile).suffix().toLower();
        const QString suffix = extension.isEmpty() ? QStringLiteral("png") : extension;
        // The extension comes from the chosen file's name and becomes part of a file name here, so
        // the result must first pass as a single path component.
        if (!PathSafety::component(QStringLiteral("background.") + suffix))
            throw BackgroundImageError(QStringLiteral("unusable file extension"));
        // A new name of its own beside the old ones: other styles may still show an earlier file,
        // and the chosen file may be one of them.
        QString name;
        // Gives names such as background.1a2b3c4d.png and repeats while one is taken, since
        // QFile::copy() refuses to overwrite a file.
        do
            name = QStringLiteral("background.%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128).left(8), suffix);
        while (QFileInfo::exists(QDir(folder).filePath(name)));
        const QString destination = QDir(folder).filePath(name);
        QFile source(chosenFile);
        if (!source.copy(destination))
            throw BackgroundImageError(source.errorString());
        {
            ModelContext::UndoGroup group(m_context, tr("Choose Background Image"));
            editStyle([&](TemplateOverrides &style) { style.backgroundImagePath = name; });
        }
        // Earlier background files no style names any more go.
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            // Only files with this prefix are considered, and the new file is spared by name.
            // Because the style has already been written, the old file counts as unused unless
            // something else still names it.
            if (!entry.startsWith(QLatin1String("background.")) || entry == name)
                continue;
            const bool named
                = ProjectScreens::isBackgroundImageInUse(*m_project, entry, slot->platform, screenIndex());
            if (!named)
                QFile::remove(QDir(folder).filePath(entry));
        }
        // Reached only when everything worked; a failure jumps to the handler, which keeps the
        // report for the panel.
        ++m_localRefresh;
    } catch (const std::exception &error) {
        m_backgroundError = UserFacing::report(error, UserFacing::Activity::file);
    }
    touch();
}

void ScreenPreview::removeBackgroundImage()
{
    const auto slot = selectedSlot();
    // Copied out before the edit below clears it from the style.
    const auto path = currentStyle().backgroundImagePath;
    if (path && slot && !ProjectScreens::isBackgroundImageInUse(*m_project, *path, slot->platform, screenIndex())) {
        // Only a file inside the project folder is ever deleted.
        if (const auto file = fileInProject(*path))
            QFile::remove(*file);
    }
    ModelContext::UndoGroup group(m_context, tr("Remove Background Image"));
    editStyle([](TemplateOverrides &style) { style.backgroundImagePath.reset(); });
}

void ScreenPreview::removeAIBackground()
{
    const auto slot = selectedSlot();
    if (!slot)
        return;
    // The file's name is made from the platform and the screen number, so screen 3 gives the
    // platform's raw value followed by -3.png. It does not depend on the path in the style.
    const QString name = ::rawValue(slot->platform) + u'-' + QString::number(screenIndex()) + QStringLiteral(".png");
    if (const auto file = fileInProject(QStringLiteral("ai-art/") + name))
        QFile::remove(*file);
    {
        ModelContext::UndoGroup group(m_context, tr("Remove AI Background"));
        editStyle([](TemplateOverrides &style) {
            style.backgroundImagePath.reset();
            style.aiArtAngleRaw.reset();
            style.aiArtPrompt.reset();
            style.aiArtModeRaw.reset();
            // Leaving image mode keeps the canvas from asking for a picture that is no longer
            // there, and the line below it brings a hidden device back into view.
            style.backgroundModeRaw = BackgroundMode::gradient;
            style.deviceHiddenRaw = false;
        });
    }
    ++m_localRefresh;
    touch();
}

// Removes the overrides of this platform and screen only. The result tells whether there was a
// slot to reset.
bool ScreenPreview::resetScreen()
{
    const auto slot = selectedSlot();
    if (!slot)
        return false;
    ModelContext::UndoGroup group(m_context, tr("Reset Screen"));
    ProjectScreens::removeScreenOverrides(*m_project, projectFolder(), slot->platform, screenIndex());
    return true;
}

// MARK: Canvas

void ScreenPreview::setHeadlineDrag(QSizeF translation)
{
    // Kept outside the style, so the many moves of a drag add nothing to the undo stack.
    // composedScreen() adds it to the picture.
    m_headlineDrag = translation;
    Q_EMIT changed();
}

void ScreenPreview::commitHeadlineDrag(QSizeF translation)
{
    // Cleared before the style is written. Otherwise the redraw that the write sets off would add
    // the same distance twice.
    m_headlineDrag = QSizeF(0, 0);
    const QSizeF size = canvasSize();
    editStyle([&](TemplateOverrides &style) {
        // Offsets are stored as shares of the canvas, so they hold at any output size: a drag of
        // 42 on a 420-wide canvas adds 0.1, and an earlier 0.05 becomes 0.15.
        style.headlineOffsetXRaw = translation.width() / size.width() + style.headlineOffsetXRaw.value_or(0);
        style.headlineOffsetYRaw = translation.height() / size.height() + style.headlineOffsetYRaw.value_or(0);
    });
    Q_EMIT changed();
}

// Asks about the folder as a whole, without a screen number, so the button can show on a screen
// that has no screenshot of its own.
bool ScreenPreview::hasFullScreenButton() const
{
    const auto slot = selectedSlot();
    if (!slot)
        return false;
    const auto folder = MediaFiles::sourceFolder(projectFolder(), slot->orientedSize.id, locale());
    return folder && MediaFiles::hasKeptScreenshots(*folder);
}

void ScreenPreview::setShowingLightbox(bool showing)
{
    if (showing == m_showingLightbox)
        return;
    m_showingLightbox = showing;
    Q_EMIT changed();
}

// The screen as the canvas shows it, with a running headline drag included. Without a slot it
// starts from an empty one and then drops what belongs to a device.
ComposedScreen ScreenPreview::composedScreen(bool loadNow) const
{
    const auto slot = selectedSlot();
    const DeviceSlot shown = slot ? *slot : DeviceSlot {};
    ComposedScreen screen = composedScreen(shown, canvasSize(), std::nullopt, loadNow);
    if (!slot) {
        // No device slot: the default background and the headline block, no device.
        screen.storedStyle = {};
        screen.showsDevice = false;
        screen.screenshotPath.reset();
    }
    // The same sum as in commitHeadlineDrag(), so the text does not jump when the mouse is
    // released. It changes only this copy, not the project.
    if (!m_headlineDrag.isNull()) {
        const QSizeF size = canvasSize();
        TemplateOverrides &style = screen.storedStyle;
        style.headlineOffsetXRaw = style.headlineOffsetXRaw.value_or(0) + m_headlineDrag.width() / size.width();
        style.headlineOffsetYRaw = style.headlineOffsetYRaw.value_or(0) + m_headlineDrag.height() / size.height();
    }
    return screen;
}

ComposedScreen ScreenPreview::composedScreen(const DeviceSlot &slot, const QSizeF &size,
    const std::optional<MarketingCandidate> &candidate, bool loadNow) const
{
    return compose(*m_project, slot, screenIndex(), locale(), size, candidate, *m_images, loadNow);
}

// Static and fed by its arguments alone, so it can build a screen for any slot, size or candidate
// without touching the editor's state.
ComposedScreen ScreenPreview::compose(const Project &project, const DeviceSlot &slot, int screenIndex,
    const LocaleCode &locale, const QSizeF &size, const std::optional<MarketingCandidate> &candidate,
    EditorImages &images, bool loadNow)
{
    const QString folder = ProfileStore::projectFolder(project);
    const ScreenshotRenderer::Slot values
        = ProjectSlot::make(project, folder, slot.platform, slot.orientation, screenIndex, locale);
    // The one place where the two ways of loading part: `loadNow` takes the picture through the
    // immediate call, otherwise images.image() is asked and the `loaded` signal leads to another
    // drawing.
    auto load = [&](const QString &path) { return loadNow ? images.loadNow(path) : images.image(path); };
    auto fileInProject = [&](const QString &relative) { return PathSafety::join(QDir(folder), relative); };

    ComposedScreen screen;
    screen.platform = slot.platform;
    screen.orientation = slot.orientation;
    screen.screenIndex = screenIndex;
    screen.locale = locale;
    screen.canvasSize = size;
    screen.storedStyle = values.storedStyle;
    screen.headline = values.headline;
    screen.subtitle = values.subtitle;
    screen.appName = values.appName;
    screen.award = values.award;
    screen.stats = values.stats;
    screen.templateID = values.templateID;
    screen.projectFolder = folder;
    screen.poster = MarketingScreen::painter();
    // Set because the pictures are handed over below, already looked up through `images`.
    screen.preloadedOnly = true;

    // A candidate is a proposed marketing design, so it brings its own texts and style and no
    // screenshot is looked up for it.
    if (!candidate) {
        if (const auto sourceFolder = MediaFiles::sourceFolder(folder, slot.orientedSize.id, locale))
            if (const auto file = MediaFiles::keptScreenshotFile(*sourceFolder, screenIndex)) {
                screen.screenshotPath = *file;
                screen.preloadedScreenshot = load(*file);
            }
    } else {
        ComposedScreen::Candidate c;
        c.overrides = candidate->overrides;
        c.templateID = candidate->templateID;
        c.headline = candidate->headline;
        c.subtitle = candidate->subtitle;
        c.award = candidate->award;
        for (const auto &stat : candidate->stats)
            c.stats.append({stat.value, stat.label});
        screen.candidate = c;
    }
    // Asked for only after the stored style and the candidate are in place, so the pictures looked
    // up next are those of the style that will be drawn.
    const TemplateOverrides style = screen.style();
    if (style.backgroundMode() == BackgroundMode::image && style.backgroundImagePath)
        if (const auto file = fileInProject(*style.backgroundImagePath))
            screen.preloadedBackground = load(*file);
    // The icon is looked up only for a marketing screen that shows its logo lockup, and only if
    // the project has one.
    if (style.isMarketingRaw.value_or(false) && style.showsLogoLockup() && values.iconRelativePath)
        if (const auto file = fileInProject(*values.iconRelativePath))
            screen.preloadedIcon = load(*file);
    return screen;
}

// MARK: Captions

int ScreenPreview::truncated(double value)
{
    // Infinity and not-a-number give 0, because turning them into an int is undefined. The clamp
    // to a thousand million keeps every other value inside a 32-bit int.
    if (!std::isfinite(value))
        return 0;
    // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    return int(std::trunc(std::clamp(value, -1e9, 1e9)));
}

int ScreenPreview::rounded(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::round(std::clamp(value, -1e9, 1e9)));
}

QString ScreenPreview::signedPercent(double value)
{
    // Rounded before the sign is chosen, so a tiny negative value such as -0.004 reads "0%" and
    // not "-0%". 0.124 reads "+12%", and a negative number brings its own minus sign.
    const int n = rounded(value * 100);
    if (n == 0)
        return QStringLiteral("0%");
    if (n > 0)
        return u'+' + QString::number(n) + u'%';
    return QString::number(n) + u'%';
}
