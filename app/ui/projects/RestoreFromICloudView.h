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

// The sheet that brings vaulted projects back onto this computer: the list of backups that could
// be read, all ticked at first; a run that restores the ticked ones one after another (in the
// list's order), holding the computer awake meanwhile; and the outcome. When every project came
// back the sheet reports and closes itself a second later; when some failed it names them and
// offers to try them again or to close; when none came back it shows the last failure and offers
// to try again, to go back to the list or to continue without them.
//
// Backups the vault read could not read are never offered: the sheet names them beside the list
// (or, when nothing else could be read, instead of it) and can read the vault again. Main thread.
class RestoreFromICloudView : public QObject
{
    Q_OBJECT
public:
    // `reading` and `readFailed` are the vault read's: a read in progress, and one that gave
    // nothing to offer but backups it could not read (or an error).
    enum class Phase { choosing, restoring, done, failed, reading, readFailed };

    struct Services
    {
        // Restores one vaulted project into the profile's store (ICloudVault::restore by default).
        std::function<QCoro::Task<void>(QUuid)> restore;
        // Reads the vault again, as the presenter read it (its projects not yet in the library);
        // without it the sheet offers no new read.
        std::function<QCoro::Task<ICloudVault::VaultListing>()> readAgain;
        std::function<void()> haptic;
        std::shared_ptr<Clock> clock;
        std::function<void(const QString &reason)> beginKeepAwake;
        std::function<void()> endKeepAwake;
    };

    RestoreFromICloudView(QList<ICloudVault::VaultedProject> vaulted, QList<ICloudVault::UnreadableBackup> unreadable,
        QString cancelTitle, std::function<void(bool restored)> onFinish, std::function<void()> dismiss,
        QSet<QUuid> selection, ModelContext *context, Services services = {}, QObject *parent = nullptr);

    const QList<ICloudVault::VaultedProject> &vaulted() const { return m_vaulted; }
    const QList<ICloudVault::UnreadableBackup> &unreadable() const { return m_unreadable; }
    const QString &cancelTitle() const { return m_cancelTitle; }
    const QSet<QUuid> &selected() const { return m_selected; }
    Phase phase() const { return m_phase; }
    const std::optional<QString> &readError() const { return m_readError; }
    const QString &progress() const { return m_progress; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The names of the projects that could not be restored in the last run.
    QStringList failedNames() const;
    int restoredCount() const { return m_restored; }

    // The line under the title: what was found, or what is being read or could not be done.
    QString headerLine() const;
    QString restoreTitle() const;
    bool canRestore() const { return m_phase == Phase::choosing && !m_selected.isEmpty(); }
    // The line of the done panel ("Restore complete.", or which projects failed).
    QString doneMessage() const;
    // After a partial failure the user closes the sheet.
    bool waitsForClose() const { return m_phase == Phase::done && !m_failed.isEmpty(); }
    // One backup that could not be read, as the sheet names it: by its project's name when part of
    // its record could be read, else by its folder, which the user can then open.
    struct UnreadableEntry
    {
        QString title;
        QString reason;
        QString folderToShow; // set when only the folder names it
        bool operator==(const UnreadableEntry &) const = default;
    };
    QList<UnreadableEntry> unreadableEntries() const;
    // Beside the list: how many backups could not be read (named by `unreadableEntries`); empty
    // when all could.
    QString unreadableNotice() const;
    // The read failure's panel text when the vault folder itself could not be read, else empty
    // (the panel names the unreadable backups instead).
    QString readFailureText() const;
    // Shows an unreadable backup's folder in the file manager.
    static void showFolder(const QString &folder);
    // Whether `tryAgain` has something to do now.
    bool canTryAgain() const;

    static QString screenshotsLabel(qint64 count);
    static QString platformsLabel(const QList<TargetPlatform> &platforms);

    void toggleSelection(const QUuid &id);
    QCoro::Task<void> startRestore();
    // After a read that failed in part or whole: reads the vault again. After a restore run that
    // failed in part or whole: restores again the projects that failed.
    QCoro::Task<void> tryAgain();
    void goBack();
    // Leaves without restoring (also "Continue" after a failure).
    void close();
    // Closes after a partial failure, reporting that projects came back.
    void finish();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> readAgain();
    QCoro::Task<void> run(QList<ICloudVault::VaultedProject> chosen);
    void finishWith(bool restored);

    QList<ICloudVault::VaultedProject> m_vaulted;
    QList<ICloudVault::UnreadableBackup> m_unreadable;
    QString m_cancelTitle;
    std::function<void(bool)> m_onFinish;
    std::function<void()> m_dismiss;
    Services m_services;
    QSet<QUuid> m_selected;
    QSet<QUuid> m_offered; // every id the sheet has listed, so a new read ticks only new ones
    Phase m_phase = Phase::choosing;
    std::optional<QString> m_readError;
    QString m_progress;
    std::optional<QString> m_errorMessage;
    QList<ICloudVault::VaultedProject> m_failed;
    int m_restored = 0; // over the runs since the restore started, tries again included
    bool m_finished = false;
};
