// The card's runs: placing the staged shots on their screens, starting over, and the AI runs
// (a first design, another style, a restyle from the user's words, new headlines) with the undo
// of the last one.

#include "app/ui/screenshots/QuickDesignCard.h"

#include "app/core/Clock.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/WorkButton.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

// Some runs may surface a stop as another kind of error, so a cancelled token counts as a stop
// whatever was thrown.
bool isCancellation(const std::exception &error, const std::shared_ptr<CancelToken> &token)
{
    return dynamic_cast<const Cancelled *>(&error) || (token && token->isCancelled());
}

// The working copy has a made-up name the user has never seen: a message naming it names the
// user's own file instead.
QString namingSource(QString message, const QString &copy, const QString &source)
{
    // The full path goes first: replacing the bare name first would alter the path and this match
    // would fail. With copy /w/a1.png and source /home/Menu.png, "a1.png is too small" becomes
    // "Menu.png is too small".
    message.replace(copy, source);
    const QString copyName = QFileInfo(copy).fileName();
    // Replacing an empty string in a QString would insert the new text between all characters.
    if (!copyName.isEmpty())
        message.replace(copyName, QFileInfo(source).fileName());
    return message;
}

} // namespace

// --- placement and start over ---

QuickDesignCard::Outcome QuickDesignCard::placeStaged(bool replacing)
{
    // Files the sorted shots and collects the failures, but leaves m_staged alone: the importer
    // below looks up each file's source there, so finishPlacing must clear the list afterwards.
    // Unsorted shots are skipped.
    Outcome outcome;
    QList<QuickDesign::Placement> placements;
    for (const Staged &s : m_staged) {
        if (s.device)
            placements.append({s.url, *s.device, s.screen});
    }
    // Captures locals by reference, so it must not be kept beyond the place call.
    const QuickDesign::Importer import
        = [&](const QString &file, const DeviceSlot &slot, const LocaleCode &locale, int screen) {
              const auto staged
                  = std::find_if(m_staged.begin(), m_staged.end(), [&file](const Staged &s) { return s.url == file; });
              const QString source = staged != m_staged.end() ? staged->source : QString();
              const auto onError = [&outcome, &file, &source](const QString &message) {
                  outcome.failures.append(source.isEmpty() ? message : namingSource(message, file, source));
              };
              return m_services.importScreenshot(file, slot, locale, screen, onError);
          };
    outcome.placedScreens = QuickDesign::place(placements, *m_project, m_inputs.slots, m_inputs.locale, replacing, import);
    notifyChange();
    return outcome;
}

void QuickDesignCard::finishPlacing(const Outcome &outcome)
{
    // The staged list is emptied even when some shots failed, and of several failures the first
    // one is shown.
    setStaged({});
    m_isReplacing = false;
    m_errorText = outcome.failures.isEmpty() ? std::nullopt : std::optional<QString>(outcome.failures.first());
    Q_EMIT changed();
    // Comes last, so a tab that reacts by reading the card finds the list cleared and replace mode
    // ended.
    if (!outcome.placedScreens.isEmpty() && m_inputs.onSelectScreen)
        m_inputs.onSelectScreen(outcome.placedScreens.first());
}

QCoro::Task<void> QuickDesignCard::runPlacement(bool replacing)
{
    // The card can be destroyed while this coroutine is suspended, so everything that runs later
    // goes through `self`. The outcome is shared for the same reason: the action may write it
    // independently of the card.
    QPointer self(this);
    auto outcome = std::make_shared<Outcome>();
    WorkPhaseBinding binding {[self] { return self ? self->m_importPhase : WorkPhase::idle; },
        [self](WorkPhase phase) {
            if (self && self->m_importPhase != phase) {
                self->m_importPhase = phase;
                Q_EMIT self->changed();
            }
        }};
    // Tells whether the action was really called. If it was not, finishPlacing must be skipped, or
    // it would throw away staged shots that were not placed.
    bool ran = false;
    WorkAction action = [self, replacing, outcome, &ran]() -> QCoro::Task<bool> {
        ran = true;
        if (self)
            *outcome = self->placeStaged(replacing);
        co_return outcome->failures.isEmpty();
    };
    // Refuses a second placement while one is working or still showing its result, so the shots
    // are not placed twice.
    if (m_importPhase != WorkPhase::idle)
        co_return;
    auto run = WorkButton::run(std::move(binding), std::move(action), m_services.clock);
    co_await std::move(run);
    if (self && ran)
        self->finishPlacing(*outcome);
}

QCoro::Task<void> QuickDesignCard::design()
{
    if (m_phase)
        co_return;
    // Placement is finished before the style run starts because startStyleRun reads
    // designableScreens at once, and the new screens have to be in the project by then.
    if (!m_staged.isEmpty())
        finishPlacing(placeStaged(false));
    auto run = startStyleRun(true);
    co_await std::move(run);
}

void QuickDesignCard::startReplacing()
{
    m_errorText.reset();
    m_isReplacing = true;
    Q_EMIT changed();
}

void QuickDesignCard::cancelReplacing()
{
    // A placement in progress still needs m_staged, so it cannot be cancelled from here.
    if (m_importPhase != WorkPhase::idle)
        return;
    setStaged({});
    m_isReplacing = false;
    m_errorText.reset();
    Q_EMIT changed();
}

void QuickDesignCard::askToStartOver()
{
    if (m_phase || m_confirmingStartOver)
        return;
    // The flag is raised before the signal, so a slot that answers at once finds the question open
    // and answerStartOver can close it.
    m_confirmingStartOver = true;
    Q_EMIT changed();
    Q_EMIT startOverQuestionRequested();
}

void QuickDesignCard::answerStartOver(bool erase)
{
    m_confirmingStartOver = false;
    if (erase)
        eraseEverything();
    else
        Q_EMIT changed();
}

void QuickDesignCard::eraseEverything()
{
    // Clears what the card remembers of earlier runs; the project's content is left to
    // onStartOver. The undo snapshot goes too, since it describes the screens that are being given
    // up.
    m_undo.reset();
    m_usedLooks.clear();
    m_refineNote.reset();
    m_errorText.reset();
    Q_EMIT changed();
    if (m_inputs.onStartOver)
        m_inputs.onStartOver();
}

void QuickDesignCard::setCollapsed(bool collapsed)
{
    UserDefaults::standard().setValue(collapsedKey(), collapsed);
    Q_EMIT changed();
}

// --- restyle ---

void QuickDesignCard::setRefineText(const QString &text)
{
    if (m_refineText == text)
        return;
    m_refineText = text;
    Q_EMIT changed();
}

void QuickDesignCard::runStarted(const QString &key, const QString &phase)
{
    // A set m_phase is what marks a run as active, and the runs check it before starting. Between
    // that check and this call there must be no co_await, or two runs could both pass. The fresh
    // token keeps an earlier stop from cancelling this run.
    m_activeAction = key;
    m_doneAction.reset();
    m_phase = phase;
    m_task = CancelToken::make();
    Q_EMIT changed();
}

QuickDesign::Progress QuickDesignCard::progressSink()
{
    QPointer self(this);
    return [self](const QString &text) {
        // Progress that arrives after the end of the run is dropped; storing it would set m_phase
        // again and block later runs.
        if (self && self->m_phase) {
            self->m_phase = text;
            Q_EMIT self->changed();
        }
    };
}

void QuickDesignCard::runSucceeded(const QString &key)
{
    // The done mark is set before runFinished clears the phase, so one `changed` takes the button
    // straight from working to done.
    flashDone(key);
    Haptics::perform();
    runFinished();
}

void QuickDesignCard::runEnded(const std::exception &error, const std::shared_ptr<CancelToken> &token)
{
    // A stop (or the card going away) is no failure: no message, no tap.
    if (!isCancellation(error, token)) {
        m_errorText = UserFacing::report(error, UserFacing::Activity::ai);
        Haptics::perform();
    }
    // Runs for stops and failures alike, since a phase left set would make the card refuse further
    // runs.
    runFinished();
}

void QuickDesignCard::runFinished()
{
    // The phase is cleared before the tab is told, so a tab that reads the card in its callback
    // sees it idle.
    m_phase.reset();
    notifyChange();
    Q_EMIT changed();
}

QCoro::Task<void> QuickDesignCard::startStyleRun(bool firstDesign)
{
    const QList<int> screens = designableScreens();
    if (screens.isEmpty() || m_phase)
        co_return;
    m_errorText.reset();
    // Captured before the service starts, as the state that Undo goes back to.
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    const QString key = firstDesign ? designKey() : anotherStyleKey();
    runStarted(key, QuickDesign::choosingStyleText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        // firstDesign is passed on as the request for headlines, so "another style" changes the
        // look without asking for new texts.
        auto run = m_services.chooseStyle(m_project, m_inputs.slots, m_inputs.locale, screens, m_usedLooks, firstDesign, progressSink(), token);
        const std::pair<QString, QString> choice = co_await std::move(run);
        if (!self)
            co_return;
        self->m_usedLooks.insert(choice.first);
        // Once eight looks have been used, the memory restarts with the newest alone: after the
        // eighth, the next run is told to avoid one look instead of eight.
        if (self->m_usedLooks.size() >= 8)
            self->m_usedLooks = {choice.first};
        // Undo must be in place before runSucceeded, whose `changed` makes the widget read it.
        self->keepUndo(snapshot);
        self->runSucceeded(key);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The run may have changed screens before it failed.
        self->keepUndo(snapshot);
        self->runEnded(error, token);
    }
}

// The request is taken by value because the coroutine outlives the call. Its untrimmed text is the
// action key, so a button asking actionPhase must pass exactly the same string, while the service
// gets the trimmed one.
QCoro::Task<void> QuickDesignCard::refineStyle(QString request)
{
    const QString trimmed = request.trimmed();
    if (trimmed.isEmpty() || m_phase)
        co_return;
    const QList<int> screens = designableScreens();
    m_errorText.reset();
    m_refineNote.reset();
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    runStarted(request, QuickDesign::changingStyleText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        auto run = m_services.refine(m_project, m_inputs.slots, m_inputs.locale, screens, trimmed, token);
        const QString note = co_await std::move(run);
        if (!self)
            co_return;
        self->m_refineNote = note;
        // Cleared on success alone; after a failure or a stop the words stay in the field for
        // another try.
        self->m_refineText.clear();
        self->keepUndo(snapshot);
        self->runSucceeded(request);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        self->runEnded(error, token);
    }
}

QCoro::Task<void> QuickDesignCard::rewriteHeadlines()
{
    if (m_phase)
        co_return;
    const QList<int> screens = designableScreens();
    m_errorText.reset();
    const QuickDesign::Snapshot snapshot = QuickDesign::Snapshot::capture(*m_project);
    runStarted(headlinesKey(), QuickDesign::writingHeadlinesText());
    QPointer self(this);
    const std::shared_ptr<CancelToken> token = m_task;
    try {
        auto run = m_services.writeHeadlines(m_project, m_inputs.slots, m_inputs.locale, screens, progressSink(), token);
        co_await std::move(run);
        if (!self)
            co_return;
        self->keepUndo(snapshot);
        self->runSucceeded(headlinesKey());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Headlines written before a failure or a stop can be taken back too.
        self->keepUndo(snapshot);
        self->runEnded(error, token);
    }
}

void QuickDesignCard::flashDone(const QString &key)
{
    m_doneAction = key;
    // Starts the timer without waiting for it; the task needs a receiver, and the empty callback
    // is tied to the card's life.
    QCoro::connect(clearDoneLater(key), this, [] {});
}

QCoro::Task<void> QuickDesignCard::clearDoneLater(QString key)
{
    QPointer self(this);
    auto pause = m_services.clock->sleep(WorkButton::doneTime);
    co_await std::move(pause);
    // The key is compared because another action may have finished during the pause, and its mark
    // must not be cut short.
    if (self && self->m_doneAction == key) {
        self->m_doneAction.reset();
        Q_EMIT self->changed();
    }
}

void QuickDesignCard::keepUndo(const QuickDesign::Snapshot &before)
{
    // A run that left every style and text as it was has nothing to undo: no Undo that does nothing.
    if (before == QuickDesign::Snapshot::capture(*m_project))
        m_undo.reset();
    else
        m_undo = before;
}

void QuickDesignCard::undoLastRun()
{
    if (!m_undo)
        return;
    {
        std::optional<ModelContext::UndoGroup> group;
        if (m_context)
            group.emplace(m_context, tr("Undo Quick Design"));
        QuickDesign::Snapshot::restore(*m_undo, *m_project);
    }
    m_undo.reset();
    notifyChange();
    Q_EMIT changed();
}

void QuickDesignCard::stopRun()
{
    if (m_task)
        m_task->cancel();
}
