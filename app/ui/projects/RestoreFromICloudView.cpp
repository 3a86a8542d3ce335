/*
 * Runs the restore sheet as a set of phases: choosing, reading the vault again, restoring, and
 * then done, failed or readFailed. The texts and permissions are worked out from the phase and the
 * lists, and changed() tells the sheet to ask for them again. startRestore() and tryAgain() lead
 * into run(), which restores one project after another, or into readAgain(), which replaces the
 * lists. Both are coroutines that can outlast this object, so they work on copies and check a
 * guarded pointer before touching members after a wait. Every ending passes through finishWith(),
 * which reports once.
 */
#include "app/ui/projects/RestoreFromICloudView.h"

#include "app/core/Clock.h"
#include "app/core/KeepAwake.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/ui/kit/FileReveal.h"
#include "app/ui/kit/Haptics.h"

#include <QPointer>

RestoreFromICloudView::RestoreFromICloudView(QList<ICloudVault::VaultedProject> vaulted,
    QList<ICloudVault::UnreadableBackup> unreadable, QString cancelTitle, std::function<void(bool)> onFinish,
    std::function<void()> dismiss, QSet<QUuid> selection, ModelContext *context, Services services, QObject *parent)
    : QObject(parent)
    , m_vaulted(std::move(vaulted))
    , m_unreadable(std::move(unreadable))
    , m_cancelTitle(std::move(cancelTitle))
    , m_onFinish(std::move(onFinish))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
    , m_selected(std::move(selection))
{
    // A service that was passed in is kept; only the empty ones get the real implementation. That
    // lets a caller replace the clock or the restore itself.
    if (!m_services.restore) {
        // The context may be gone by the time a restore starts; the restore then ends with an
        // "unavailable" error.
        QPointer<ModelContext> store(context);
        m_services.restore = [store](QUuid id) -> QCoro::Task<void> {
            if (!store)
                throw ICloudVault::VaultError(ICloudVault::VaultError::Kind::unavailable);
            auto restoring = ICloudVault::restore(id, *store);
            co_await std::move(restoring);
        };
    }
    if (!m_services.haptic)
        m_services.haptic = [] { Haptics::perform(); };
    if (!m_services.clock)
        m_services.clock = Clock::system();
    if (!m_services.beginKeepAwake)
        m_services.beginKeepAwake = [](const QString &reason) { beginKeepAwakeActivity(reason); };
    if (!m_services.endKeepAwake)
        m_services.endKeepAwake = [] { endKeepAwakeActivity(); };
    // Remembers which backups have been listed, so that readAgain() can tell a new one from one
    // the user has unticked.
    for (const auto &backup : std::as_const(m_vaulted))
        m_offered.insert(backup.id);
    // Nothing read to offer, only backups that could not be read: no list to choose from.
    if (m_vaulted.isEmpty() && !m_unreadable.isEmpty())
        m_phase = Phase::readFailed;
}

QString RestoreFromICloudView::headerLine() const
{
    switch (m_phase) {
    case Phase::reading:
        return tr("Looking again for the backups in your vault folder.");
    case Phase::readFailed:
        // This phase has two causes: the folder itself could not be read, or it was read but each
        // backup found in it was unreadable. Only the first sets an error.
        if (m_readError)
            return tr("Your vault folder could not be read.");
        return m_unreadable.size() == 1
            ? tr("A backup in your vault folder could not be read.")
            : tr("%1 backups in your vault folder could not be read.").arg(m_unreadable.size());
    case Phase::failed:
        return m_failed.size() == 1 ? tr("The chosen project could not be restored.")
                                         : tr("None of the chosen projects could be restored.");
    case Phase::done:
        if (!m_failed.isEmpty())
            return tr("Some of the chosen projects could not be restored.");
        break;
    case Phase::choosing:
    case Phase::restoring:
        break;
    }
    // Reached while choosing or restoring, and when done without failures; the other cases have
    // returned their own line.
    const qsizetype n = m_vaulted.size();
    return n == 1 ? tr("We found 1 project backed up in your vault folder. Choose what to bring onto this device.")
                  : tr("We found %1 projects backed up in your vault folder. Choose what to bring onto this device.")
                        .arg(n);
}

QList<RestoreFromICloudView::UnreadableEntry> RestoreFromICloudView::unreadableEntries() const
{
    QList<UnreadableEntry> entries;
    for (const auto &backup : m_unreadable) {
        // A backup with a known name is shown by that name and without a path. One without is
        // shown by its folder, and the path goes along with it.
        if (!backup.name.isEmpty())
            entries.append({tr("\u201c%1\u201d").arg(backup.name), backup.reason, {}});
        else
            entries.append({tr("Folder \u201c%1\u201d").arg(backup.folder), backup.reason, backup.path});
    }
    return entries;
}

QString RestoreFromICloudView::unreadableNotice() const
{
    if (m_unreadable.isEmpty())
        return {};
    return m_unreadable.size() == 1
        ? tr("1 more backup in your vault folder could not be read, so it is not listed.")
        : tr("%1 more backups in your vault folder could not be read, so they are not listed.").arg(m_unreadable.size());
}

QString RestoreFromICloudView::readFailureText() const
{
    return m_readError.value_or(QString());
}

void RestoreFromICloudView::showFolder(const QString &folder)
{
    FileReveal::reveal(folder);
}

// Must agree with tryAgain(): readFailed and choosing read the vault again, while failed and done
// repeat the projects that failed. During a read or a restore it answers false, so a second one
// cannot start on top.
bool RestoreFromICloudView::canTryAgain() const
{
    switch (m_phase) {
    case Phase::readFailed:
        return bool(m_services.readAgain);
    case Phase::choosing:
        return m_services.readAgain && !m_unreadable.isEmpty();
    case Phase::failed:
        return !m_failed.isEmpty();
    case Phase::done:
        return waitsForClose();
    case Phase::restoring:
    case Phase::reading:
        return false;
    }
    return false;
}

QString RestoreFromICloudView::restoreTitle() const
{
    return tr("Restore Selected (%1)").arg(m_selected.size());
}

QString RestoreFromICloudView::screenshotsLabel(qint64 count)
{
    return count == 1 ? tr("1 screenshot") : tr("%1 screenshots").arg(count);
}

QString RestoreFromICloudView::platformsLabel(const QList<TargetPlatform> &platforms)
{
    QStringList names;
    for (TargetPlatform platform : platforms)
        names << displayName(platform);
    return names.join(QStringLiteral(", "));
}

QString RestoreFromICloudView::doneMessage() const
{
    if (m_failed.isEmpty())
        return tr("Restore complete.");
    const QString text = m_failed.size() == 1
        ? tr("Restored %1 of %2. This project could not be restored: %3.")
        : tr("Restored %1 of %2. These projects could not be restored: %3.");
    // With 3 restored and 2 failed this reads "Restored 3 of 5". The names go in last, so a
    // project name that contains "%1" is not taken for a placeholder by a later arg().
    return text.arg(m_restored)
        .arg(m_restored + m_failed.size())
        .arg(failedNames().join(QStringLiteral(", ")));
}

void RestoreFromICloudView::toggleSelection(const QUuid &id)
{
    // Ticks are frozen outside the choosing phase, so a running restore and the list on screen do
    // not drift apart.
    if (m_phase != Phase::choosing)
        return;
    // remove() returns true when the id was ticked, so one call both tests and unticks it.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    Q_EMIT changed();
}

QCoro::Task<void> RestoreFromICloudView::startRestore()
{
    if (!canRestore())
        co_return;
    // The chosen projects in the list's order, from a copy of the ticks.
    QList<ICloudVault::VaultedProject> chosen;
    for (const auto &backup : std::as_const(m_vaulted)) {
        if (m_selected.contains(backup.id))
            chosen << backup;
    }
    // Reset here and not in run(), because a retry must add to what the earlier pass restored.
    m_restored = 0;
    co_await run(std::move(chosen));
}

QCoro::Task<void> RestoreFromICloudView::tryAgain()
{
    if (!canTryAgain())
        co_return;
    // The phase decides which kind of retry this is. run() takes its list by value, so it can
    // clear m_failed although that list was passed in.
    if (m_phase == Phase::readFailed || m_phase == Phase::choosing)
        co_await readAgain();
    else
        co_await run(m_failed);
}

QCoro::Task<void> RestoreFromICloudView::readAgain()
{
    QPointer<RestoreFromICloudView> self(this);
    m_phase = Phase::reading;
    Q_EMIT changed();
    // A copy: the view may be gone before the read ends.
    auto read = m_services.readAgain;
    std::optional<ICloudVault::VaultListing> listing;
    std::optional<QString> error;
    try {
        auto reading = read();
        const ICloudVault::VaultListing answer = co_await std::move(reading);
        listing = answer;
    } catch (const std::exception &caught) {
        error = UserFacing::report(caught, UserFacing::Activity::iCloud);
    }
    // The wait may have outlasted the view; from here on members are used, so this test must come
    // first.
    if (!self)
        co_return;
    if (!listing) {
        // Nothing is offered that this read could not confirm.
        m_vaulted.clear();
        m_unreadable.clear();
        m_selected.clear();
        m_readError = error;
        m_phase = Phase::readFailed;
        Q_EMIT changed();
        co_return;
    }
    m_readError.reset();
    m_vaulted = listing->projects;
    m_unreadable = listing->unreadable;
    // Ticks stay as the user left them; a backup listed for the first time comes ticked.
    QSet<QUuid> selected;
    // If A and B were listed, B was unticked and the new listing holds A, B and C, then A and C
    // are ticked and B is not. Ticks of backups that are no longer listed fall away.
    for (const auto &backup : std::as_const(m_vaulted)) {
        if (m_selected.contains(backup.id) || !m_offered.contains(backup.id))
            selected.insert(backup.id);
        m_offered.insert(backup.id);
    }
    m_selected = selected;
    // The same rule as in the constructor. If both lists are empty, the phase is choosing, with
    // nothing in the list.
    m_phase = m_vaulted.isEmpty() && !m_unreadable.isEmpty() ? Phase::readFailed : Phase::choosing;
    Q_EMIT changed();
}

QStringList RestoreFromICloudView::failedNames() const
{
    QStringList names;
    for (const auto &backup : m_failed)
        names << backup.name;
    return names;
}

QCoro::Task<void> RestoreFromICloudView::run(QList<ICloudVault::VaultedProject> chosen)
{
    QPointer<RestoreFromICloudView> self(this);
    // Set before the first wait, so that canTryAgain() already refuses while the run is under way.
    m_phase = Phase::restoring;
    m_progress = tr("Restoring %1 of %2\u2026").arg(1).arg(chosen.size());
    m_failed.clear();
    Q_EMIT changed();
    // Copies: the view may be gone before the run ends, and the hold must still be released.
    auto services = m_services;
    services.beginKeepAwake(tr("Restoring projects from the vault"));
    int restored = 0;
    QList<ICloudVault::VaultedProject> failed;
    std::optional<QString> lastError;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        // If the view goes away midway, the remaining projects are still restored; only the
        // progress text stops.
        if (self) {
            self->m_progress = tr("Restoring %1 of %2\u2026").arg(i + 1).arg(chosen.size());
            Q_EMIT self->changed();
        }
        try {
            // The default restore is a coroutine lambda, and its captures live in the function
            // object. The local copy of the services keeps that object alive through the wait.
            auto restoring = services.restore(chosen.at(i).id);
            co_await std::move(restoring);
            ++restored;
        } catch (const std::exception &error) {
            // One failing project does not end the run: it is noted for a retry and the next one
            // starts.
            failed << chosen.at(i);
            lastError = UserFacing::report(error, UserFacing::Activity::iCloud);
        }
    }
    // Released before the test for the view, so the device is not kept awake when the sheet has
    // gone.
    services.endKeepAwake();
    if (!self)
        co_return;
    // Adds up over retries. If 3 of 5 are restored and a retry brings back one of the other two,
    // this becomes 4 with 1 failed, and the message reads "Restored 4 of 5".
    m_restored += restored;
    m_failed = failed;
    m_errorMessage = lastError;
    services.haptic();
    // Looks at the total and not at this pass: a retry that restores nothing after an earlier
    // partial success still ends as done, with its failures listed.
    if (m_restored == 0 && !failed.isEmpty()) {
        m_phase = Phase::failed;
        Q_EMIT changed();
        co_return;
    }
    m_phase = Phase::done;
    Q_EMIT changed();
    if (!failed.isEmpty())
        co_return; // the user reads which projects failed, and tries them again or closes the sheet
    // Leaves the completed state on screen for a second before the sheet closes by itself.
    auto waiting = services.clock->sleep(std::chrono::seconds(1));
    co_await std::move(waiting);
    // The view may have been closed during the pause. If it was finished but still exists,
    // finishWith() ignores this second call.
    if (self)
        self->finishWith(self->m_restored > 0);
}

void RestoreFromICloudView::goBack()
{
    if (m_phase != Phase::failed)
        return;
    m_phase = Phase::choosing;
    Q_EMIT changed();
}

void RestoreFromICloudView::close()
{
    // Reports false; finish() is the ending that takes the number of restored projects into
    // account.
    finishWith(false);
}

void RestoreFromICloudView::finish()
{
    finishWith(m_restored > 0);
}

void RestoreFromICloudView::finishWith(bool restored)
{
    if (m_finished)
        return;
    // Set before the callbacks run, so a call that comes back here from inside one of them returns
    // at once.
    m_finished = true;
    // Either call may close the sheet and delete this view.
    auto onFinish = m_onFinish;
    auto dismiss = m_dismiss;
    // The result is reported before the sheet is dismissed. From here on only the local copies are
    // used, because this object may already be deleted.
    if (onFinish)
        onFinish(restored);
    if (dismiss)
        dismiss();
}
