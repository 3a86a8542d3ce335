// The import run (after a look in the vault folder for a styled backup of the same app) and the
// restore-choice dialog with the restore it may start instead.

#include "app/ui/import/ImportFromStoreView.h"

#include "app/core/KeepAwake.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"

#include <QPointer>
#include <algorithm>

namespace {

// Also serves as a marker: runImport compares the first log line with this text to see whether the
// run came through the vault check.
const QString checkingVault = QStringLiteral("Checking the vault folder for a styled backup…");
const QString startingImport = QStringLiteral("Starting import…");
const QString warningPrefix = QStringLiteral("\u26A0\uFE0F ");
const QString failurePrefix = QStringLiteral("\u274C ");

} // namespace

// --- The import run ---

void ImportFromStoreView::submitImport()
{
    std::optional<StoreImporter::Input> input;
    try {
        input = buildInput();
    } catch (const SetupError &error) {
        // A form that fails its checks never starts a task; the old log and access gaps are
        // cleared so that only this message shows.
        m_errorMessage = UserFacing::report(error, UserFacing::Activity::credentials);
        m_progressLog.clear();
        m_accessGaps.clear();
        m_phase = Phase::failed;
        haptic();
        Q_EMIT changed();
        return;
    }
    m_phase = Phase::running;
    m_progressLog = {checkingVault};
    m_errorMessage.reset();
    m_accessGaps.clear();
    // Kept through the vault lookup and the dialog that may follow, because chooseDownloadFresh
    // starts the import from it without reading the form again.
    m_pendingInput = input;
    Q_EMIT changed();
    importTask(*input, m_task.start());
}

// Looks for a vaulted backup before anything is downloaded. No match, or a match already in the
// library, goes straight on to the fresh import; otherwise the task ends and the user's answer
// starts a new one.
QCoro::Task<void> ImportFromStoreView::importTask(StoreImporter::Input input, std::shared_ptr<CancelToken> token)
{
    QPointer self(this);
    const auto find = m_services.findVaulted;
    const auto match = co_await find(input.bundleID, input.packageName);
    if (!self || token->isCancelled())
        co_return;
    if (match) {
        // Projects are compared by id, so a backup of a project the library already holds is not
        // offered for restore.
        const auto projects = m_context.fetch<Project>();
        const bool inLibrary
            = std::any_of(projects.begin(), projects.end(), [&](const auto &p) { return p->id() == match->id; });
        if (!inLibrary) {
            // The restore-choice dialog takes it from here.
            const bool asking = m_vaultMatch.has_value();
            m_vaultMatch = match;
            Q_EMIT changed();
            // The request goes out once per waiting choice. The match is read again because a slot
            // connected to changed() may have cleared it.
            if (!asking && m_vaultMatch)
                Q_EMIT restoreChoiceRequested();
            // The phase stays at running and the pending input stays set while the dialog waits;
            // restoreDialogClosed recognises an unanswered dialog by this pair.
            co_return;
        }
    }
    co_await freshImportTask(std::move(input), std::move(token));
}

// Touches no member after the await, so the keep-awake activity is also ended when the model was
// destroyed during the import.
QCoro::Task<void> ImportFromStoreView::freshImportTask(StoreImporter::Input input, std::shared_ptr<CancelToken> token)
{
    beginKeepAwakeActivity(QStringLiteral("Importing a store listing"));
    co_await runImport(std::move(input), std::move(token));
    endKeepAwakeActivity();
}

void ImportFromStoreView::appendProgress(const QString &line)
{
    m_progressLog.append(line);
    Q_EMIT changed();
}

QCoro::Task<void> ImportFromStoreView::runImport(StoreImporter::Input input, std::shared_ptr<CancelToken> token)
{
    QPointer self(this);
    // From here on the import is under way. If the input stayed set, a late restoreDialogClosed
    // would take the run for an unanswered dialog and go back to the form.
    m_pendingInput.reset();
    if (!m_progressLog.isEmpty() && m_progressLog.first() == checkingVault)
        m_progressLog = {startingImport};
    Q_EMIT changed();

    const auto run = m_services.runImport;
    // The importer may still report a line after the sheet has closed; the guarded pointer then
    // drops it.
    const StoreImporter::Progress progress = [self](QString line) -> QCoro::Task<void> {
        if (self)
            self->appendProgress(line);
        co_return;
    };
    StoreImporter::Context context {token, m_services.play};
    std::optional<StoreImporter::Output> out;
    std::exception_ptr failure;
    try {
        out = co_await run(std::move(input), progress, std::move(context));
    } catch (...) {
        failure = std::current_exception();
    }

    if (out) {
        // The importer can finish although the task was cancelled or the model destroyed, so a
        // finished result is checked before it is handed over.
        if (!self || token->isCancelled()) {
            // Nobody will store this project: its files go too.
            co_await StoreImporter::discard(out->project);
            co_return;
        }
        for (const QString &warning : out->warnings)
            m_progressLog.append(warningPrefix + warning);
        // The screenshot count is listed even at zero, the other parts only when present. With 12
        // screenshots, no feature graphic, 1 preview and an icon, the line reads "Imported 12
        // screenshot(s), 1 preview(s), app icon."
        QStringList parts {QString::number(out->screenshotCount) + u" screenshot(s)"_qs};
        if (out->featureGraphicCount > 0)
            parts << QString::number(out->featureGraphicCount) + u" feature graphic(s)"_qs;
        if (out->previewCount > 0)
            parts << QString::number(out->previewCount) + u" preview(s)"_qs;
        if (out->creativeCount > 0)
            parts << QString::number(out->creativeCount) + u" header and search image(s)"_qs;
        if (out->iconImported)
            parts << u"app icon"_qs;
        m_progressLog.append(u"Imported "_qs + parts.join(u", "_qs) + u"."_qs);
        m_accessGaps = out->accessGaps;
        m_phase = Phase::done;
        haptic();
        Q_EMIT changed();
        if (m_callbacks.onImport)
            m_callbacks.onImport(out->project, out->release);
        // The callback may have closed the sheet and destroyed the model, hence the new test. With
        // access gaps the sheet stays open so they can be read.
        if (self && m_accessGaps.isEmpty())
            dismiss();
        co_return;
    }

    if (!self)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const StoreAccessGap &gap) {
        UserFacing::report(gap, UserFacing::Activity::importing);
        m_accessGaps = {gap};
        m_phase = Phase::failed;
    } catch (const std::exception &error) {
        // A cancelled run is no failure: phase, log and error message stay as they are.
        if (Telemetry::isCancellation(error) || token->isCancelled())
            co_return;
        const QString message = UserFacing::report(error, UserFacing::Activity::importing);
        m_errorMessage = message;
        m_progressLog.append(failurePrefix + message);
        m_phase = Phase::failed;
        haptic();
    }
    Q_EMIT changed();
}

// --- The restore-choice dialog and the restore ---

void ImportFromStoreView::chooseRestore()
{
    if (!m_vaultMatch)
        return;
    // Copied out first, since the reset on the next line empties the optional.
    const ICloudVault::VaultedProject vaulted = *m_vaultMatch;
    m_vaultMatch.reset();
    startRestore(vaulted);
}

// Goes to startImport and not back through importTask, so the vault is not searched again and the
// same question cannot return.
void ImportFromStoreView::chooseDownloadFresh()
{
    m_vaultMatch.reset();
    if (m_pendingInput)
        startImport(*m_pendingInput);
    else
        Q_EMIT changed();
}

void ImportFromStoreView::cancelRestoreChoice()
{
    m_vaultMatch.reset();
    m_pendingInput.reset();
    m_phase = Phase::form;
    Q_EMIT changed();
}

// Runs after an answer as well as after a plain dismissal. Both startImport and startRestore clear
// the pending input, so a chosen run keeps its running phase; input still pending means no choice
// was made, and the form returns.
void ImportFromStoreView::restoreDialogClosed()
{
    m_vaultMatch.reset();
    if (m_phase == Phase::running && m_pendingInput)
        m_phase = Phase::form;
    Q_EMIT changed();
}

void ImportFromStoreView::startImport(StoreImporter::Input input)
{
    m_pendingInput.reset();
    m_phase = Phase::running;
    m_progressLog = {startingImport};
    m_errorMessage.reset();
    m_accessGaps.clear();
    Q_EMIT changed();
    freshImportTask(std::move(input), m_task.start());
}

// The log and phase are reset before the task starts, because it may run some way, or even finish,
// within the call.
void ImportFromStoreView::startRestore(ICloudVault::VaultedProject vaulted)
{
    m_pendingInput.reset();
    m_phase = Phase::running;
    m_progressLog = {u"Restoring \u201C"_qs + vaulted.name + u"\u201D from the vault…"_qs};
    m_errorMessage.reset();
    m_accessGaps.clear();
    Q_EMIT changed();
    restoreTask(std::move(vaulted), m_task.start());
}

QCoro::Task<void> ImportFromStoreView::restoreTask(ICloudVault::VaultedProject vaulted, std::shared_ptr<CancelToken> token)
{
    beginKeepAwakeActivity(QStringLiteral("Restoring a project from the vault"));
    QPointer self(this);
    const auto restore = m_services.restore;
    std::shared_ptr<Project> project;
    std::exception_ptr failure;
    try {
        project = co_await restore(vaulted.id, m_context);
    } catch (...) {
        failure = std::current_exception();
    }
    // Ended before the early returns below, so every way out of the task releases the keep-awake
    // activity.
    endKeepAwakeActivity();
    if (!self || token->isCancelled())
        co_return; // a restored project stays in the library
    if (project) {
        m_progressLog.append(tr("Restored screenshots, framing, and styles."));
        m_phase = Phase::done;
        haptic();
        Q_EMIT changed();
        if (m_callbacks.onRestored)
            m_callbacks.onRestored(project);
        // As after an import, the callback may have destroyed the model, so it is tested before
        // the sheet is dismissed.
        if (self)
            dismiss();
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        if (Telemetry::isCancellation(error))
            co_return;
        const QString message = UserFacing::report(error, UserFacing::Activity::iCloud);
        m_errorMessage = message;
        m_progressLog.append(failurePrefix + message);
        m_phase = Phase::failed;
        haptic();
    }
    Q_EMIT changed();
}
