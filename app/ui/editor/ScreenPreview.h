#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/design/MarketingStyle.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/model/MarketingField.h"
#include "app/model/TemplateOverrides.h"
#include "app/ui/editor/EditorServices.h"
#include "app/ui/kit/WorkPhase.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class EditorImages;
class ModelContext;
class Project;
class QUndoStack;

// The editor of one store screenshot: one screen number in one language across the project's
// device slots. It keeps no copy of the project: every read goes to the Project and every edit is
// written straight back, recorded on the model context's undo stack (one step per user action).
// The style of the edited device and screen is read and written through `currentStyle` alone.
// Main thread; emits `changed()` whenever anything shown may have changed.
class ScreenPreview : public QObject
{
    Q_OBJECT
public:
    // What the Screenshots tab passes; it changes them on the same editor (setInputs).
    struct Inputs
    {
        LocaleCode locale;
        int screenIndex = 1; // counted from 1
        QList<DeviceSlot> slots;
        int refreshToken = 0;
        int screenCount = 1;
        std::function<void(int offset)> onMoveScreen;
    };

    enum class PanelSection { marketing, headline, frame, effects, background };
    enum class AIJob { headline, effects, frame, background, marketingCopy, marketingLook };

    struct StyleClipboard
    {
        TemplateOverrides overrides;
        TargetPlatform sourcePlatform = TargetPlatform::ios;
        int sourceScreen = 1;
        bool wasMarketing = false;
    };

    // `context` records the undo steps (the project's own context when null).
    ScreenPreview(std::shared_ptr<Project> project, ModelContext *context, Inputs inputs, EditorServices services,
        QObject *parent = nullptr);
    ~ScreenPreview() override;

    // Inputs.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    Project &project() const { return *m_project; }
    const std::shared_ptr<Project> &projectPointer() const { return m_project; }
    const LocaleCode &locale() const { return m_inputs.locale; }
    int screenIndex() const { return m_inputs.screenIndex; }
    const QList<DeviceSlot> &slots() const { return m_inputs.slots; }
    QString projectFolder() const;
    const EditorServices &services() const { return m_services; }
    EditorImages &images() const { return *m_images; }
    ScreenRenders &renders() const { return *m_services.renders; }

    // Device choice and the derived values.
    const std::optional<QString> &selectedSlotID() const { return m_selectedSlotID; }
    void setSelectedSlotID(const std::optional<QString> &id);
    std::optional<QString> defaultSlotID() const;
    std::optional<DeviceSlot> selectedSlot() const;
    TemplateOverrides currentStyle() const;
    // Ignored without a selected device; keeps the locked effect fields on Vision Pro and on a Mac
    // or TV shown on its stand.
    void setCurrentStyle(const TemplateOverrides &style);
    // Read-modify-write of the current style.
    void editStyle(const std::function<void(TemplateOverrides &)> &edit);
    std::optional<QString> sourceScreenshotPath() const;
    QList<PanelSection> visibleSections() const;
    QSizeF canvasSize() const;
    static QSizeF canvasSize(const std::optional<DeviceSlot> &slot);
    // The drawing offset that keeps the canvas at the top of the visible part of its row.
    static double stickyOffset(double minY, double selfHeight, double rowHeight);

    // Sections.
    const QSet<PanelSection> &openSections() const { return m_openSections; }
    bool isOpen(PanelSection section) const { return m_openSections.contains(section); }
    void toggleSection(PanelSection section);
    static QString rawValue(PanelSection section);
    static QString rawValue(AIJob job);

    // One undo step around a continuous edit (a slider drag): the steps made between the two
    // calls are grouped; nothing is recorded when nothing changed.
    void beginEdit(const QString &text);
    void endEdit();
    QUndoStack *undoStack() const;
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // Toolbar.
    bool canMoveLeft() const;
    bool canMoveRight() const;
    void moveScreen(int offset);
    const std::optional<StyleClipboard> &styleClipboard() const { return m_clipboard; }
    void copyStyle();
    bool copyConfirmation() const { return m_copyConfirmations > 0; }
    bool canPaste() const;
    QString pasteHelp() const;
    // Stores the copied style here (one copy pastes once); false when it cannot be pasted.
    bool paste();
    // "Copied from …" when the clipboard's kind differs from this screen's.
    std::optional<QString> clipboardWarning() const;
    QString applyToAllMessage() const;
    void applyStyleToAll();
    QCoro::Task<void> runApplyToAll();
    WorkPhase applyToAllPhase() const { return m_applyToAllPhase; }

    // Kind.
    bool isMarketingScreen() const;
    void setScreenKind(bool marketing);

    // Texts of the screen in the editor's language.
    QString headline() const;
    void setHeadline(const QString &text);
    QString subtitle() const;
    void setSubtitle(const QString &text);
    QString marketingText(MarketingField field) const;
    void setMarketingText(MarketingField field, const QString &text);

    // AI jobs.
    WorkPhase jobPhase(AIJob job) const;
    void setJobPhase(AIJob job, WorkPhase phase);
    std::optional<AIJob> runningJob() const { return m_runningJob; }
    bool jobLacksScreenshot(AIJob job) const;
    void startJob(AIJob job);
    QCoro::Task<void> runJob(AIJob job);
    QCoro::Task<void> performJob(AIJob job);
    QCoro::Task<void> fillHeadlineFromScreenshot();
    void startHeadlineFill();
    QCoro::Task<void> writeMarketingCopy();
    void applyRandomEffects();
    void applyRandomFrame();
    void backgroundFromScreenshot();
    void applyMarketingLook();
    bool aiGenerating() const { return m_aiGenerating; }
    const std::optional<QString> &aiError() const { return m_aiError; }
    bool marketingGenerating() const { return m_marketingGenerating; }
    const std::optional<QString> &marketingError() const { return m_marketingError; }
    struct EffectPreset
    {
        double tilt, tiltX, rotation, depth, glow, reflection, vignette;
    };
    static const QList<EffectPreset> &effectPresets();

    // AI design of a marketing screen.
    const QString &marketingPrompt() const { return m_marketingPrompt; }
    void setMarketingPrompt(const QString &text);
    bool designing() const { return m_designing; }
    const std::optional<QString> &designError() const { return m_designError; }
    const QList<MarketingCandidate> &designVersions() const { return m_designVersions; }
    const QSet<QString> &designShownLooks() const { return m_designShownLooks; }
    const QList<QuickStyle::Palette> &designPaletteCache() const { return m_designPaletteCache; }
    std::optional<QImage> designIcon() const;
    MarketingStyle::PaletteSet designPalettes() const;
    QString listingText(const LocaleTexts &texts) const;
    MarketingDirector::Context designContext() const;
    void startDesign(bool more);
    QCoro::Task<void> designScreen(bool more);
    std::optional<MarketingCandidate> candidate(const MarketingDirector::Version &version) const;
    void applyCandidate(const MarketingCandidate &candidate);
    void resetDesignState();
    // The caption and help of a version card.
    QString versionCaption(const MarketingCandidate &candidate) const;
    QString versionHelp(const MarketingCandidate &candidate) const;
    // The card grid's preview box (height × aspect by height).
    QSizeF cardSize() const;

    // Template gallery.
    const QList<MarketingCandidate> &templateCandidates() const { return m_templateCandidates; }
    bool templatesCollapsed() const;
    void setTemplatesCollapsed(bool collapsed);
    static QString templatesCollapsedKey();
    QString templateGalleryKey() const;
    void buildTemplateCandidates();
    // Rebuilds when the gallery key changed since the last build (or never built).
    void refreshTemplates();
    // Rebuilds whatever the key says: the block came on screen, so edits the key does not
    // cover (a subtitle, the screenshots) show in the cards.
    void templatesShown();

    // Marketing groups.
    const QSet<QString> &openGroups() const { return m_openGroups; }
    void toggleGroup(const QString &title);
    void applyFontToAllScreens(HeadlineFont font);
    void takeColoursFromIcon();

    // Background and reset.
    void requestBackgroundImage();
    bool isImportingBackground() const { return m_importingBackground; }
    void setImportingBackground(bool importing);
    void saveBackgroundImage(const QString &chosenFile);
    const std::optional<QString> &backgroundError() const { return m_backgroundError; }
    void removeBackgroundImage();
    void removeAIBackground();
    bool resetScreen();
    std::optional<QString> backgroundImageFile() const;
    static std::optional<QString> aiArtLabel(const std::optional<QString> &angle);

    // Canvas.
    QSizeF headlineDrag() const { return m_headlineDrag; }
    void setHeadlineDrag(QSizeF translation);
    void commitHeadlineDrag(QSizeF translation);
    bool hasFullScreenButton() const;
    bool showingLightbox() const { return m_showingLightbox; }
    void setShowingLightbox(bool showing);
    int localRefresh() const { return m_localRefresh; }
    // The screen as the canvas draws it: the stored design at canvas size (with the drag under
    // way), images from the editor's cache (`loadNow` decodes missing ones on this thread).
    ComposedScreen composedScreen(bool loadNow = false) const;
    // The same screen for another size, platform slot or candidate (cards, the lightbox).
    ComposedScreen composedScreen(const DeviceSlot &slot, const QSizeF &size,
        const std::optional<MarketingCandidate> &candidate, bool loadNow = false) const;
    // Any screen of a project as the editor draws it (the canvas, cards and the lightbox).
    static ComposedScreen compose(const Project &project, const DeviceSlot &slot, int screen,
        const LocaleCode &locale, const QSizeF &size, const std::optional<MarketingCandidate> &candidate,
        EditorImages &images, bool loadNow);
    // Changes whenever the project or the editor's files change (keys of cached pictures).
    quint64 revision() const { return m_revision; }

    // Caption helpers shared by the panels.
    static int truncated(double value); // toward zero
    static int rounded(double value); // halves away from zero
    static QString signedPercent(double value);

Q_SIGNALS:
    void changed();
    // A sheet, picker or confirmation the widget shows.
    void confirmApplyToAllRequested();
    void backgroundImageRequested();

private:
    void watchKeyringForAIError();
    // The services as given, each empty member the real one.
    static EditorServices withDefaults(EditorServices services);
    void touch();
    void writeStyleFor(TargetPlatform platform, const TemplateOverrides &style);
    std::optional<QString> fileInProject(const QString &relative) const;
    QString languageEnglishName() const;

    std::shared_ptr<Project> m_project;
    QPointer<ModelContext> m_context;
    Inputs m_inputs;
    EditorServices m_services;
    EditorImages *m_images;
    QPointer<QUndoStack> m_undoStack;

    std::optional<QString> m_selectedSlotID;
    std::optional<StyleClipboard> m_clipboard;
    int m_copyConfirmations = 0;
    QSet<PanelSection> m_openSections;
    QSet<QString> m_openGroups;
    QString m_marketingPrompt;
    bool m_marketingGenerating = false;
    std::optional<QString> m_marketingError;
    QList<MarketingCandidate> m_designVersions;
    QSet<QString> m_designShownLooks;
    QList<QuickStyle::Palette> m_designPaletteCache;
    QList<MarketingCandidate> m_templateCandidates;
    std::optional<QString> m_templateKey;
    mutable std::optional<QImage> m_designIconCache;
    bool m_designing = false;
    std::optional<QString> m_designError;
    std::optional<AIJob> m_runningJob;
    std::optional<AIJob> m_doneJob;
    WorkPhase m_applyToAllPhase = WorkPhase::idle;
    bool m_aiGenerating = false;
    std::optional<QString> m_aiError;
    // The headline fill failed for want of the keyring: the message goes once it answers.
    bool m_aiErrorFromKeyring = false;
    QMetaObject::Connection m_keyringWatch;
    bool m_importingBackground = false;
    std::optional<QString> m_backgroundError;
    int m_localRefresh = 0;
    bool m_showingLightbox = false;
    QSizeF m_headlineDrag {0, 0};
    int m_editDepth = 0;
    bool m_editOpen = false;
    QString m_editText;
    quint64 m_revision = 0;
};

size_t qHash(ScreenPreview::PanelSection section, size_t seed = 0) noexcept;
