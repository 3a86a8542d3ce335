#pragma once

#include "app/secrets/ICloudVault.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>

class Clock;
class ModelContext;

// The sheet that brings vaulted projects back onto this computer: the list of backups, all ticked
// at first; a run that restores the ticked ones one after another (in the list's order), holding
// the computer awake meanwhile; and the outcome. When every project came back the sheet reports
// and closes itself a second later; when some failed it names them and waits for the user; when
// none came back it shows the last failure with Back and Continue. Main thread.
class RestoreFromICloudView : public QObject
{
    Q_OBJECT
public:
    enum class Phase { choosing, restoring, done, failed };

    struct Services
    {
        // Restores one vaulted project into the profile's store (ICloudVault::restore by default).
        std::function<QCoro::Task<void>(QUuid)> restore;
        std::function<void()> haptic;
        std::shared_ptr<Clock> clock;
        std::function<void(const QString &reason)> beginKeepAwake;
        std::function<void()> endKeepAwake;
    };

    RestoreFromICloudView(QList<ICloudVault::VaultedProject> vaulted, QString cancelTitle,
        std::function<void(bool restored)> onFinish, std::function<void()> dismiss, QSet<QUuid> selection,
        ModelContext *context, Services services = {}, QObject *parent = nullptr);

    const QList<ICloudVault::VaultedProject> &vaulted() const { return m_vaulted; }
    const QString &cancelTitle() const { return m_cancelTitle; }
    const QSet<QUuid> &selected() const { return m_selected; }
    Phase phase() const { return m_phase; }
    const QString &progress() const { return m_progress; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The names of the projects that could not be restored in the last run.
    const QStringList &failedNames() const { return m_failedNames; }
    int restoredCount() const { return m_restored; }

    QString headerLine() const;
    QString restoreTitle() const;
    bool canRestore() const { return m_phase == Phase::choosing && !m_selected.isEmpty(); }
    // The line of the done panel ("Restore complete.", or which projects failed).
    QString doneMessage() const;
    // After a partial failure the user closes the sheet.
    bool waitsForClose() const { return m_phase == Phase::done && !m_failedNames.isEmpty(); }

    static QString screenshotsLabel(qint64 count);
    static QString platformsLabel(const QList<TargetPlatform> &platforms);

    void toggleSelection(const QUuid &id);
    QCoro::Task<void> startRestore();
    void goBack();
    // Leaves without restoring (also "Continue" after a failure).
    void close();
    // Closes after a partial failure, reporting that projects came back.
    void finish();

Q_SIGNALS:
    void changed();

private:
    void finishWith(bool restored);

    QList<ICloudVault::VaultedProject> m_vaulted;
    QString m_cancelTitle;
    std::function<void(bool)> m_onFinish;
    std::function<void()> m_dismiss;
    Services m_services;
    QSet<QUuid> m_selected;
    Phase m_phase = Phase::choosing;
    QString m_progress;
    std::optional<QString> m_errorMessage;
    QStringList m_failedNames;
    int m_restored = 0;
    bool m_finished = false;
};
