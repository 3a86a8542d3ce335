#include "app/ui/projects/RestoreFromICloudView.h"

#include "app/core/Clock.h"
#include "app/core/KeepAwake.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContext.h"
#include "app/ui/kit/Haptics.h"

#include <QPointer>

RestoreFromICloudView::RestoreFromICloudView(QList<ICloudVault::VaultedProject> vaulted, QString cancelTitle,
    std::function<void(bool)> onFinish, std::function<void()> dismiss, QSet<QUuid> selection, ModelContext *context,
    Services services, QObject *parent)
    : QObject(parent)
    , m_vaulted(std::move(vaulted))
    , m_cancelTitle(std::move(cancelTitle))
    , m_onFinish(std::move(onFinish))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
    , m_selected(std::move(selection))
{
    if (!m_services.restore) {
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
}

QString RestoreFromICloudView::headerLine() const
{
    const qsizetype n = m_vaulted.size();
    return n == 1 ? tr("We found 1 project backed up in your vault folder. Choose what to bring onto this device.")
                  : tr("We found %1 projects backed up in your vault folder. Choose what to bring onto this device.")
                        .arg(n);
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
    if (m_failedNames.isEmpty())
        return tr("Restore complete.");
    const QString text = m_failedNames.size() == 1
        ? tr("Restored %1 of %2. This project could not be restored: %3.")
        : tr("Restored %1 of %2. These projects could not be restored: %3.");
    return text.arg(m_restored)
        .arg(m_restored + m_failedNames.size())
        .arg(m_failedNames.join(QStringLiteral(", ")));
}

void RestoreFromICloudView::toggleSelection(const QUuid &id)
{
    if (m_phase != Phase::choosing)
        return;
    if (!m_selected.remove(id))
        m_selected.insert(id);
    Q_EMIT changed();
}

QCoro::Task<void> RestoreFromICloudView::startRestore()
{
    if (!canRestore())
        co_return;
    QPointer<RestoreFromICloudView> self(this);
    // The chosen projects in the list's order, from a copy of the ticks.
    QList<ICloudVault::VaultedProject> chosen;
    for (const auto &backup : std::as_const(m_vaulted)) {
        if (m_selected.contains(backup.id))
            chosen << backup;
    }
    m_phase = Phase::restoring;
    m_progress = tr("Restoring %1 of %2\u2026").arg(1).arg(chosen.size());
    m_failedNames.clear();
    m_restored = 0;
    Q_EMIT changed();
    // Copies: the view may be gone before the run ends, and the hold must still be released.
    auto services = m_services;
    services.beginKeepAwake(tr("Restoring projects from the vault"));
    int restored = 0;
    QStringList failed;
    std::optional<QString> lastError;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (self) {
            self->m_progress = tr("Restoring %1 of %2\u2026").arg(i + 1).arg(chosen.size());
            Q_EMIT self->changed();
        }
        try {
            auto restoring = services.restore(chosen.at(i).id);
            co_await std::move(restoring);
            ++restored;
        } catch (const std::exception &error) {
            failed << chosen.at(i).name;
            lastError = UserFacing::report(error, UserFacing::Activity::iCloud);
        }
    }
    services.endKeepAwake();
    if (!self)
        co_return;
    m_restored = restored;
    m_failedNames = failed;
    m_errorMessage = lastError;
    services.haptic();
    if (restored == 0 && !failed.isEmpty()) {
        m_phase = Phase::failed;
        Q_EMIT changed();
        co_return;
    }
    m_phase = Phase::done;
    Q_EMIT changed();
    if (!failed.isEmpty())
        co_return; // the user reads which projects failed and closes the sheet
    auto waiting = services.clock->sleep(std::chrono::seconds(1));
    co_await std::move(waiting);
    if (self)
        self->finishWith(restored > 0);
}

void RestoreFromICloudView::goBack()
{
    m_phase = Phase::choosing;
    Q_EMIT changed();
}

void RestoreFromICloudView::close()
{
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
    m_finished = true;
    // Either call may close the sheet and delete this view.
    auto onFinish = m_onFinish;
    auto dismiss = m_dismiss;
    if (onFinish)
        onFinish(restored);
    if (dismiss)
        dismiss();
}
