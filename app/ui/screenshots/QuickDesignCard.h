#pragma once

#include "app/design/QuickDesign.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/ui/kit/WorkPhase.h"
#include "app/ui/screenshots/StagedShotViewer.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ModelContext;
class Project;

// The Quick Design card of the screenshots tab: the user drops a whole set of screenshots, the
// card sorts them by device from their pixel sizes and puts them on screens within each store's
// limit, then AI chooses one style for every screen and device, writes every headline, restyles
// the set from the user's words, and the last run can be undone. The model holds the card's
// state, derived values and actions; QuickDesignCardWidget draws it. Main thread.
class QuickDesignCard : public QObject
{
    Q_OBJECT
public:
    // One dropped screenshot waiting to be placed.
    struct Staged
    {
        QUuid id;
        QString url; // the card's working copy
        QString source; // where the user's file came from
        std::optional<QImage> thumbnail; // small preview; none when the image did not read
        std::optional<TargetPlatform> device; // none while unsorted
        QList<TargetPlatform> options; // devices detection found possible
        int screen = 0;

        // Identity, device and screen; the files and the preview take no part.
        friend bool operator==(const Staged &a, const Staged &b)
        {
            return a.id == b.id && a.device == b.device && a.screen == b.screen;
        }
    };

    // What the tab hands the card. A card built without `onChange` keeps its own refresh
    // counter and first free screen up to date.
    struct Inputs
    {
        QList<DeviceSlot> slots;
        LocaleCode locale;
        int firstFreeScreen = 1;
        int maxScreens = 10;
        int refreshToken = 0;
        std::function<void()> onChange;
        std::function<void(int screen)> onSelectScreen;
        std::function<void(bool pending)> onPendingChanged; // the tab's "has pending" flag
        std::function<void()> onStartOver;

        // The project's device slots, first free screen and screen limit for `locale`.
        static Inputs forProject(const Project &project, const LocaleCode &locale);
    };

    // The AI runs and the clock. Every member left empty is the real one (the Quick Design engine
    // on the system clock, filing through the project's media files), filled in by the
    // constructor; tests and the gallery set only what they replace.
    struct Services
    {
        std::shared_ptr<Clock> clock;
        std::function<QCoro::Task<std::pair<QString, QString>>(std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode,
            QList<int>, QSet<QString>, bool, QuickDesign::Progress, std::shared_ptr<CancelToken>)>
            chooseStyle;
        std::function<QCoro::Task<QString>(std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>, QString,
            std::shared_ptr<CancelToken>)>
            refine;
        std::function<QCoro::Task<void>(std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>,
            QuickDesign::Progress, std::shared_ptr<CancelToken>)>
            writeHeadlines;
        // Files one screenshot, the error message going to `onError`.
        std::function<bool(const QString &file, const DeviceSlot &slot, const LocaleCode &locale, int screen,
            const std::function<void(const QString &)> &onError)>
            importScreenshot;
    };

    using ViewerShot = StagedShotViewer::Shot;

    // One "Move to screen" item.
    struct MoveItem
    {
        int screen = 0;
        QString title;
    };

    // What placing the staged shots gave.
    struct Outcome
    {
        QList<int> placedScreens;
        QStringList failures;
    };

    // Action keys of the AI runs (a restyle from words is keyed by its request text).
    static QString designKey(); // "design"
    static QString anotherStyleKey(); // "anotherStyle"
    static QString headlinesKey(); // "headlines"
    // The five quick requests, in order.
    static const QStringList &restyleChips();
    // The user-defaults key of the fold preference, shared by every project.
    static QString collapsedKey(); // "quickDesign.collapsed"
    // The private drag type of the card's own drags ("item:<uuid>" / "screen:<n>").
    static QString dragMimeType();
    static QString itemPayload(const QUuid &id);
    static QString screenPayload(int screen);
    // One more than the highest screen with a source screenshot for the locale on any slot.
    static int firstFreeScreen(const Project &project, const QList<DeviceSlot> &slots, const LocaleCode &locale);

    QuickDesignCard(std::shared_ptr<Project> project, ModelContext *context, Inputs inputs,
        Services services = {}, QObject *parent = nullptr);
    ~QuickDesignCard() override;

    // --- inputs ---
    const std::shared_ptr<Project> &project() const { return m_project; }
    const QList<DeviceSlot> &slots() const { return m_inputs.slots; }
    const LocaleCode &locale() const { return m_inputs.locale; }
    int firstFreeScreen() const { return m_inputs.firstFreeScreen; }
    int maxScreens() const { return m_inputs.maxScreens; }
    int refreshToken() const { return m_inputs.refreshToken; }
    // The tab's new values after its own changes (each emits `changed`).
    void setFirstFreeScreen(int screen);
    void setRefreshToken(int token);
    void setLocale(const LocaleCode &locale);
    void setSlots(const QList<DeviceSlot> &slots, int maxScreens);

    // --- state ---
    const QList<Staged> &staged() const { return m_staged; }
    bool isPicking() const { return m_isPicking; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    const std::optional<QString> &phase() const { return m_phase; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const QSet<QString> &usedLooks() const { return m_usedLooks; }
    const std::optional<QuickDesign::Snapshot> &undo() const { return m_undo; }
    bool confirmingStartOver() const { return m_confirmingStartOver; }
    bool isReplacing() const { return m_isReplacing; }
    WorkPhase importPhase() const { return m_importPhase; }
    const std::optional<QString> &activeAction() const { return m_activeAction; }
    const std::optional<QString> &doneAction() const { return m_doneAction; }
    const std::optional<Staged> &viewing() const { return m_viewing; }
    const QString &refineText() const { return m_refineText; }
    const std::optional<QString> &refineNote() const { return m_refineNote; }
    bool collapsedPreference() const;

    // --- derived ---
    QList<int> designableScreens() const;
    bool hasScreensAndNothingStaged() const;
    bool isCollapsed() const;
    int unsortedCount() const;
    QList<TargetPlatform> cardDevices() const;
    // The folded card's line: "3 screens designed for iPhone, iPad and Mac."
    QString summaryText() const;
    bool showsStartOverMenu() const;
    bool showsDropZone() const;
    bool showsStatusRow() const;
    bool largeDropZone() const;
    QString dropZoneTitle() const;
    QString dropZoneCaption() const; // empty in the compact form

    // Staged grid.
    QList<TargetPlatform> stagedDevices() const;
    QList<int> stagedScreens() const;
    int screenLimit(TargetPlatform device) const;
    std::optional<Staged> stagedShot(TargetPlatform device, int screen) const;
    double tileHeight(TargetPlatform device) const;
    double trayHeight() const;
    bool isBeyondEverywhere(int screen) const;
    int beyondCount(TargetPlatform device) const;
    int nextScreen(TargetPlatform device) const;
    QList<TargetPlatform> deviceMenuDevices(const Staged &shot) const;
    QList<MoveItem> moveMenuItems(const Staged &shot) const;
    QList<ViewerShot> viewerShots(const Staged &shot) const;
    std::optional<Staged> find(const QUuid &id) const;

    // Screens strip: the slots with a source screenshot on a designable screen, in order; the
    // screen's source screenshot on one slot; a tile's size for the slot.
    QList<DeviceSlot> slotsWithShots() const;
    std::optional<QString> sourceScreenshot(const DeviceSlot &slot, int screen) const;
    static QSizeF tileSize(const DeviceSlot &slot);
    // The tiles' shared picture cache: `file` read once and kept at `size` (not full size) until
    // the refresh counter changes; nothing when the file does not read.
    static std::optional<QImage> cachedImage(const QString &file, int refreshToken, QSize size);

    // Action row.
    enum class ActionForm { none, replace, design };
    ActionForm actionForm() const;
    bool replaceEnabled() const;
    bool designEnabled() const;
    bool justAddEnabled() const;
    QString designTitle() const;
    bool canApplyRefine() const;
    WorkPhase actionPhase(const QString &key) const;

    // --- intake ---
    void importShots(const QStringList &paths);
    void setPicking(bool picking);
    void setDropTargeted(bool targeted);

    // --- sorting ---
    void assign(const QUuid &id, TargetPlatform device, int screen);
    void chooseDevice(const QUuid &id, TargetPlatform device);
    void moveScreen(int from, int to);
    void removeStaged(const QUuid &id);
    void clearAll();
    void viewFullSize(const Staged &shot);
    // A tile of the strip was clicked: the tab shows that screen in its editor.
    void selectScreen(int screen);
    void closeViewer();
    // Drops of the card's own drags: a screen onto a header, a shot onto a cell. False when the
    // payload is not one the target takes.
    bool dropOnHeader(const QString &payload, int screen);
    bool dropOnCell(const QString &payload, TargetPlatform device, int screen);

    // --- placement and start over ---
    Outcome placeStaged(bool replacing);
    void finishPlacing(const Outcome &outcome);
    QCoro::Task<void> runPlacement(bool replacing);
    QCoro::Task<void> design();
    void startReplacing();
    void cancelReplacing();
    void askToStartOver();
    void answerStartOver(bool erase);
    void eraseEverything();
    void setCollapsed(bool collapsed);

    // --- restyle ---
    void setRefineText(const QString &text);
    QCoro::Task<void> startStyleRun(bool firstDesign);
    QCoro::Task<void> refineStyle(QString request);
    QCoro::Task<void> rewriteHeadlines();
    void undoLastRun();
    void stopRun();

Q_SIGNALS:
    void changed();
    // The erase question is to be asked (once per `askToStartOver` while none waits).
    void startOverQuestionRequested();

private:
    void notifyChange();
    void setStaged(QList<Staged> staged);
    void flashDone(const QString &key);
    QCoro::Task<void> clearDoneLater(QString key);
    std::optional<QString> workingFolder();
    void runStarted(const QString &key, const QString &phase);
    QuickDesign::Progress progressSink();
    void runSucceeded(const QString &key);
    void runEnded(const std::exception &error, const std::shared_ptr<CancelToken> &token);
    void runFinished();
    void keepUndo(const QuickDesign::Snapshot &before);

    std::shared_ptr<Project> m_project;
    ModelContext *m_context;
    Inputs m_inputs;
    Services m_services;

    QList<Staged> m_staged;
    bool m_isPicking = false;
    bool m_isDropTargeted = false;
    std::optional<QString> m_phase;
    std::shared_ptr<CancelToken> m_task;
    std::optional<QString> m_errorText;
    QSet<QString> m_usedLooks;
    std::optional<QuickDesign::Snapshot> m_undo;
    bool m_confirmingStartOver = false;
    bool m_isReplacing = false;
    WorkPhase m_importPhase = WorkPhase::idle;
    std::optional<QString> m_activeAction;
    std::optional<QString> m_doneAction;
    std::optional<Staged> m_viewing;
    QString m_refineText;
    std::optional<QString> m_refineNote;
    // Working copies of the dropped files, removed with the card.
    std::unique_ptr<QTemporaryDir> m_workingFolder;
};
