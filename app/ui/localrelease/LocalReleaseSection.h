#pragma once

#include "app/github/GitHubStatus.h"
#include "app/github/WorkflowRunInfo.h"
#include "app/model/ReleasePlatform.h"
#include "app/model/ReleaseSubmission.h"
#include "app/release/LocalRelease.h"
#include "app/release/ReleaseDestination.h"
#include "app/release/ReleaseRunner.h"
#include "app/release/ReleaseSwitch.h"
#include "app/release/SetupCheck.h"
#include "app/ui/kit/HomePath.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CancelToken;
class Clock;
class CredentialSet;
class LocalReleaseSource;
class ModelContext;
class Project;
class Release;
class ReleaseTarget;
class UserDefaults;

// Releasing a project straight from its code folders on this computer: per store the folder, the
// checks git and the release engine make of it, and after a release has pushed a tag the GitHub
// runs that tag starts, followed until they end. The refresh and the run watch are keyed tasks:
// a new key cancels the running one, and only a finished refresh writes its results. The code
// folders and targets are read from the store each time, so the section follows it. Main thread.
class LocalReleaseSection : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::shared_ptr<Clock> clock; // Clock::system() when null
        UserDefaults *defaults; // UserDefaults::standard() when null (a value-initialised Services{} holds null)
        // The remote flag "enable_google" (RemoteConfig::shared()).
        std::function<bool()> googleEnabled;
        // GitHubStatus::fetchNotice.
        std::function<QCoro::Task<std::optional<GitHubStatus::Notice>>()> fetchNotice;
        // Git's own GitHub password (LocalGit::storedGitHubToken); asked only once the user agreed.
        std::function<QCoro::Task<std::optional<QString>>()> storedGitHubToken;
        // Whether the user's git settings name a store of GitHub logins (LocalGit::keepsGitHubLogins):
        // what decides, without reading any login, whether to ask.
        std::function<QCoro::Task<bool>()> keepsGitHubLogins;
        // The profile-scoped key of the answer to "use this computer's GitHub login?"; shared
        // with the Git pane, so the user is asked once per profile.
        std::function<QString()> consentKey;
        // The highest build number App Store Connect knows for the app; nothing when unknown.
        std::function<QCoro::Task<std::optional<qint64>>(ReleaseRunner::ASCAccess)> highestBuild;
    };

    struct PendingPublish
    {
        ReleasePlatform platform = ReleasePlatform::ios;
        QByteArray bookmark;
        QString name;
        // The repository an earlier attempt of this publish created on GitHub; only that one is
        // taken when GitHub says the name exists.
        std::optional<QString> created;
        friend bool operator==(const PendingPublish &, const PendingPublish &) = default;
    };

    struct Report
    {
        qint64 runID = 0;
        ReleaseRunner::FailureReport report;
        friend bool operator==(const Report &, const Report &) = default;
    };

    // The build number of the last release of a platform and the one after it.
    using BuildNumbers = std::pair<qint64, qint64>;

    LocalReleaseSection(ModelContext &context, std::shared_ptr<Project> project, std::shared_ptr<Release> release,
        QList<std::shared_ptr<CredentialSet>> credentials, std::function<void(ReleasePlatform)> onSetUpWithGitHub,
        std::function<void()> onConnectGitHub, Services services = {}, QObject *parent = nullptr);
    ~LocalReleaseSection() override;

    // --- Inputs --------------------------------------------------------------------------------
    ModelContext &context() const { return m_context; }
    const std::shared_ptr<Project> &project() const { return m_project; }
    const std::shared_ptr<Release> &release() const { return m_release; }
    const QList<std::shared_ptr<CredentialSet>> &credentials() const { return m_credentials; }
    void setCredentials(QList<std::shared_ptr<CredentialSet>> credentials);
    // Every code folder and every release target in the store, oldest first.
    QList<std::shared_ptr<LocalReleaseSource>> allSources() const;
    QList<std::shared_ptr<ReleaseTarget>> allTargets() const;

    // --- State ---------------------------------------------------------------------------------
    const std::optional<ReleaseRunner::Blocked> &collecting() const { return m_collecting; }
    const QMap<ReleasePlatform, ReleaseSubmission> &submissions() const { return m_submissions; }
    const std::optional<QString> &playTrack() const { return m_playTrack; }
    const QSet<ReleasePlatform> &releasing() const { return m_releasing; }
    const QList<SetupCheck> &checks() const { return m_checks; }
    bool checking() const { return m_checking; }
    bool checkedOnce() const { return m_checkedOnce; }
    const QMap<ReleasePlatform, QString> &nextTags() const { return m_nextTags; }
    const QMap<ReleasePlatform, ReleaseDestination> &destinations() const { return m_destinations; }
    const QMap<ReleasePlatform, ReleaseSwitch::State> &switches() const { return m_switches; }
    const QMap<ReleasePlatform, QString> &workflowFiles() const { return m_workflowFiles; }
    int choiceVersion() const { return m_choiceVersion; }
    bool running() const { return m_running; }
    const QStringList &log() const { return m_log; }
    const std::optional<LocalRelease::Problem> &failure() const { return m_failure; }
    const QSet<ReleasePlatform> &cancelling() const { return m_cancelling; }
    const QSet<QUuid> &awaiting() const { return m_awaiting; }
    const std::optional<QString> &celebration() const { return m_celebration; }
    const QHash<QUuid, Report> &reports() const { return m_reports; }
    const QHash<qint64, int> &noMachineRetries() const { return m_noMachineRetries; }
    const std::optional<GitHubStatus::Notice> &githubNotice() const { return m_githubNotice; }
    const QHash<QUuid, QStringList> &runNotes() const { return m_runNotes; }
    const QSet<ReleasePlatform> &unsent() const { return m_unsent; }
    const std::optional<ReleasePlatform> &confirming() const { return m_confirming; }
    const std::optional<QString> &chooseProblem() const { return m_chooseProblem; }
    const std::optional<PendingPublish> &pendingPublish() const { return m_pendingPublish; }
    bool publishing() const { return m_publishing; }

    // --- Lookups (change nothing) --------------------------------------------------------------
    QList<ReleasePlatform> platforms() const;
    std::shared_ptr<LocalReleaseSource> source(ReleasePlatform platform) const;
    QList<std::shared_ptr<LocalReleaseSource>> sources() const;
    std::shared_ptr<ReleaseTarget> readyTarget(ReleasePlatform platform) const;
    QSet<ReleasePlatform> platformsWithFolder() const;
    QList<std::shared_ptr<LocalReleaseSource>> releasingSources() const;
    QList<SetupCheck> problems() const;
    QList<SetupCheck> problems(ReleasePlatform platform) const;
    bool canRelease(ReleasePlatform platform) const;
    static QString storeName(ReleasePlatform platform);
    static ReleasePlatform platformOf(const LocalReleaseSource &source);
    QString refreshKey() const;
    QString watchKey() const;
    // "Release to App Store?"; empty without a platform.
    QString confirmationTitle() const;

    // The folder's build can carry the release switch (its entry in `switches` is installed or
    // can be installed).
    bool usesReleaseSwitch(ReleasePlatform platform) const;

    // --- Release choices (user defaults, keyed by project) -------------------------------------
    QString choiceKey(ReleasePlatform platform) const;
    QString deviceKey(AppleDevice device, const QString &suffix) const;
    QString rolloutKey() const;
    QList<AppleDevice> projectAppleDevices() const;
    // Testers unless "review" is stored.
    ReleaseSwitch::Choice storeChoice(ReleasePlatform platform) const;
    // A stored tick, else only the project's first Apple device.
    bool isDeviceOn(AppleDevice device) const;
    // The device's stored choice and after-approval; no numbers, no notes.
    ReleaseSwitch::ApplePick storedPick(AppleDevice device) const;
    // Each writer stores the value and raises `choiceVersion`.
    void setDeviceValue(const QJsonValue &value, AppleDevice device, const QString &suffix);
    void setDeviceOn(AppleDevice device, bool on);
    void setDeviceChoice(AppleDevice device, ReleaseSwitch::Choice choice);
    void setDeviceAfterApproval(AppleDevice device, ReleaseSwitch::AfterApproval after);
    void setPlayChoice(ReleaseSwitch::Choice choice);
    void setPlayRollout(ReleaseSwitch::PlayRollout rollout);
    // The stored rollout, else the step nearest to the one the folder's Play lane uses.
    ReleaseSwitch::PlayRollout playRollout() const;
    // One pick per ticked Apple device of the project, with its own numbers and notes; empty
    // when none is ticked.
    QList<ReleaseSwitch::ApplePick> applePicks() const;
    // What's New per project language for a device (its own copy, else the App Store's).
    QMap<QString, QString> appleReleaseNotes(AppleDevice device) const;
    QString deviceVersionLine(AppleDevice device) const;
    // Where a store's build goes, and whether it goes live.
    std::optional<std::pair<QString, bool>> destinationSummary(ReleasePlatform platform) const;
    // "Tick at least one device.": the App Store has a folder and a route but no device.
    bool showsTickNotice() const;
    // A release with the store runs, or its last run is in progress.
    bool isBusy(ReleasePlatform platform) const;

    // --- The screen: code folders and Play rows ------------------------------------------------
    struct PlayTrack
    {
        const char *label; // untranslated; shown through tr()
        QString value;
    };
    // Colours of the screen's words, mapped to the palette by the widget.
    enum class Tint { green, orange, red, blue, secondary, tertiary };

    // The submission chosen here, else the set-up target's, else manual (Play has no TestFlight).
    ReleaseSubmission submission(ReleasePlatform platform) const;
    static const QList<PlayTrack> &playTracks();
    // The track chosen here, else the set-up target's, else "internal".
    QString shownPlayTrack() const;
    QString playUploadCaption() const;
    // The identity of a source's run for the run watch: tag and status.
    static QString watchKey(const LocalReleaseSource &source);
    // "owner/repo · ~/code/app", or that no folder is chosen.
    QString folderLine(ReleasePlatform platform) const;
    QString chooseFolderMessage(ReleasePlatform platform) const;
    // Clears the last refusal and asks the screen for the folder panel (`folderChoiceRequested`).
    void beginChoosingFolder(ReleasePlatform platform);
    // Forgets the store's code folder; nothing while its release runs.
    void stopReleasing(ReleasePlatform platform);

    // --- The screen: store block ---------------------------------------------------------------
    struct Badge
    {
        enum class Kind { none, text, pill, spinner };
        Kind kind = Kind::none;
        QString text;
        Tint tint = Tint::tertiary;
    };
    struct RunLink
    {
        QString title;
        std::optional<QUrl> url;
    };
    struct ReportView
    {
        std::optional<QString> stoppedAt;
        std::optional<ReleaseRunner::Guidance> guidance;
        QString errorLines; // the first three, without guidance
    };
    struct CheckSymbol
    {
        QString symbol;
        Tint tint = Tint::green;
    };
    QList<SetupCheck> checks(ReleasePlatform platform) const;
    Badge storeBadge(ReleasePlatform platform) const;
    static QString statusWord(const LocalReleaseSource &source);
    static Tint statusTint(const LocalReleaseSource &source);
    static RunLink runLink(const LocalReleaseSource &source);
    static bool showsWaitingNotes(const LocalReleaseSource &source);
    QStringList waitingNotes(const LocalReleaseSource &source, const QDateTime &now) const;
    static ReportView failureReportView(const ReleaseRunner::FailureReport &report);
    // The report of a failed run, when one was read.
    std::optional<ReleaseRunner::FailureReport> shownReport(const LocalReleaseSource &source) const;
    QString buildNumberNote(ReleasePlatform platform, qint64 current, qint64 next) const;
    std::optional<QString> shownBuildNumberNote(ReleasePlatform platform) const;
    // The newest progress line while the store releases.
    std::optional<QString> progressLine(ReleasePlatform platform) const;
    bool offersCancel(ReleasePlatform platform) const;
    QString releaseButtonTitle(ReleasePlatform platform) const;
    bool showsProblemUnder(ReleasePlatform platform) const;
    bool showsProblemInCard() const;
    // "Use my version and release".
    void releaseKeepingMine();
    void connectGitHub();

    // --- The screen: release card and check rows -----------------------------------------------
    QString releaseExplanation() const;
    bool canCheckSetup() const;
    void checkSetup();
    QString setupSummary() const;
    bool setupSummaryWarns() const;
    static CheckSymbol checkSymbol(const SetupCheck &check);
    // The row's button: the action's, else "Add it" for needs of a set-up target; else none.
    std::optional<QString> checkButtonTitle(const SetupCheck &check) const;
    static QString checkLinkTitle(const SetupCheck &check);
    void collectNeeds(const std::shared_ptr<ReleaseTarget> &target, const SetupCheck &check);
    // The versions "Build with Xcode" offers (the target's own among them), in text order.
    QStringList xcodeVersions() const;
    // Stores the version on the App Store's target and checks again, which sends it to GitHub.
    void chooseXcodeVersion(const QString &version);

    // --- What a release carries ----------------------------------------------------------------
    QList<AppleDevice> tickedDevices() const;
    QMap<AppleDevice, std::pair<QString, QString>> deviceNumbers() const;
    QMap<QString, QString> playReleaseNotes() const;
    // Installs the release switch where the folder can take it and returns the release-choice
    // file for the commit (nothing when no store has a switch). Throws `LocalRelease::Problem`
    // when the fastlane file cannot be changed.
    QList<LocalRelease::ReleaseFile> saveReleaseChoices(
        const QList<std::shared_ptr<LocalReleaseSource>> &releaseSources, const QString &folder);
    // Empty with a set-up target; else the folder's tag patterns that begin with the platform's
    // tag prefix.
    QStringList tagPatterns(ReleasePlatform platform, const QString &folder) const;
    // The last release's build number and the next one, when the last run of the tag now due
    // failed or was cancelled and the store's build number is a whole number.
    std::optional<BuildNumbers> retryBuildNumbers(ReleasePlatform platform) const;

    // --- Work ----------------------------------------------------------------------------------
    // Comes on screen: starts the refresh and the run watch.
    void appear();
    // Goes off screen: cancels both tasks.
    void disappear();
    // Compares the refresh and watch keys with the running tasks' and restarts what changed.
    void syncTasks();

    // Re-reads every code folder and rebuilds the checks; never fails (failures become checks).
    QCoro::Task<void> refresh();
    // Follows the runs of the pushed tags until none is running, then settles reports, unsent
    // builds and the upload message.
    QCoro::Task<void> watchRuns();
    // One look at the sources' runs: every source with a tag, or only the running ones.
    QCoro::Task<void> pollRuns(bool all);
    QCoro::Task<void> loadFailureReports();
    QCoro::Task<void> refreshUnsent();
    void confirmUpload();
    // The needs sheet is done: closes it and checks again.
    void needsSatisfied();
    // The target the needs sheet of `collecting` works on; null when it no longer exists.
    std::shared_ptr<ReleaseTarget> needsTarget() const;

    // The run of the source's last release, or nothing; never fails.
    QCoro::Task<std::optional<WorkflowRunInfo>> findRun(std::shared_ptr<LocalReleaseSource> source, QString token);
    // Whether a run is the release run of a platform: by the release workflows' names, the
    // folder's own tag workflow, else by a file name that does not name the other platform.
    bool runMatches(const WorkflowRunInfo &run, bool isAndroid) const
    {
        return belongsTo(run, isAndroid ? ReleasePlatform::android : ReleasePlatform::ios);
    }
    // Puts a progress line first in `log`.
    void note(const QString &line);
    // What the log keeps: its newest lines, each at most this long (git's words on a failure can
    // run to megabytes: the start and the end of a longer line stay, with a line between them).
    static constexpr qsizetype keptLogLines = 100;
    static constexpr qsizetype keptLogCharacters = 16 * 1024;
    // Puts a line first in a log, kept as above.
    static void prependKept(QStringList &log, const QString &line);
    // The first GitHub account's token; nothing when there is none or it cannot be read.
    QCoro::Task<std::optional<QString>> gitHubToken();
    // A token for the app's own GitHub calls about a folder: git's login when the user agreed to
    // it, else the connected account's.
    QCoro::Task<std::optional<QString>> tokenForFolder(QString folder);
    QCoro::Task<bool> buildNeverReachedStore(std::shared_ptr<LocalReleaseSource> source);
    // Looks for the target's app project in the folder and records what it found on the target.
    QCoro::Task<std::optional<SetupCheck>> detectProject(std::shared_ptr<ReleaseTarget> target, QString folder);

    // Git's GitHub login for the app's own calls: asked once per profile.
    std::optional<bool> gitLoginConsent() const;
    bool askingGitLogin() const { return m_askingGitLogin; }
    static QString gitLoginQuestionTitle();
    static QString gitLoginQuestionMessage();
    void answerGitLogin(bool use);

    // --- Releasing (release card, confirmation, choices, cancel) ------------------------------
    QString confirmationMessage(ReleasePlatform platform) const;
    // The Release button: clears a shown problem and opens the confirmation.
    void askToRelease(ReleasePlatform platform);
    void dismissConfirmation();
    // The confirmation's "Release": `releasing` becomes that store and `running` is set before
    // anything is awaited, so no second run can start; the release runs on its own.
    void confirmRelease(ReleasePlatform platform);
    // Commits, tags and pushes from the code folders of `releasing` (the store alone when nothing
    // is releasing yet). A raised build number is written to the release only once its push went
    // through, so a failed push never raises it twice.
    QCoro::Task<void> release(ReleasePlatform platform, bool preferMine = false);
    QCoro::Task<void> cancelRun(ReleasePlatform platform);
    void performCheckAction(const SetupCheck &check);
    QCoro::Task<void> chooseFolder(ReleasePlatform platform, QString folder);
    // Checks a chosen code folder and remembers it for the platform (and for the other platform
    // that shares it, or whose tag workflows it holds); a refusal sets `chooseProblem`, a
    // repository without a remote waits in `pendingPublish`.
    QCoro::Task<void> useFolder(QString folder, ReleasePlatform platform);
    // Publishes the pending folder as a new private repository on the user's GitHub account, adds
    // it as the folder's "origin" and remembers the folder; failures land in `chooseProblem`.
    QCoro::Task<void> publishToGitHub();
    void setSubmission(ReleasePlatform platform, ReleaseSubmission submission);
    void setPlayTrack(std::optional<QString> track);
    void clearFailure();
    void dismissCelebration();
    void dismissNeeds();
    void dismissChooseProblem();

    // --- For the release pieces ---------------------------------------------------------------
    // Writers the release, folder and choice pieces use; each tells the screen.
    void setCollecting(std::optional<ReleaseRunner::Blocked> blocked);
    void setReleasing(QSet<ReleasePlatform> platforms);
    void setRunning(bool running);
    void setFailure(std::optional<LocalRelease::Problem> problem);
    void setCancelling(QSet<ReleasePlatform> platforms);
    void setAwaiting(QSet<QUuid> ids);
    void setCelebration(std::optional<QString> message);
    void setChooseProblem(std::optional<QString> problem);
    void setPendingPublish(std::optional<PendingPublish> pending);
    void setPublishing(bool publishing);
    // The failure report of a source's last run (the run watch reads them).
    void setReport(const QUuid &source, Report report);
    void raiseChoiceVersion();

    const Services &services() const { return m_services; }

Q_SIGNALS:
    void changed();
    // The screen opens the folder panel with this message, in the store's folder when it has one.
    void folderChoiceRequested(ReleasePlatform platform, const QString &message, const std::optional<QString> &folder);

private:
    void onStoreChanged();
    void watchObjects();
    void saveContext();
    void startRefresh();
    void startWatch();
    QCoro::Task<void> runRefresh(std::shared_ptr<CancelToken> cancel);
    QCoro::Task<void> runWatch(std::shared_ptr<CancelToken> cancel);
    QCoro::Task<QList<SetupCheck>> checkSource(std::shared_ptr<LocalReleaseSource> source,
        std::shared_ptr<CancelToken> cancel, QMap<ReleasePlatform, QString> &nextTags,
        QMap<ReleasePlatform, ReleaseDestination> &destinations, QMap<ReleasePlatform, ReleaseSwitch::State> &switches,
        QMap<ReleasePlatform, QString> &workflowFiles);
    QCoro::Task<void> pollSource(std::shared_ptr<LocalReleaseSource> source, bool all);
    QCoro::Task<void> applyRun(std::shared_ptr<LocalReleaseSource> source, WorkflowRunInfo run, QString token, bool wasRunning);
    QCoro::Task<bool> rerunWithoutMachine(std::shared_ptr<LocalReleaseSource> source, const WorkflowRunInfo &run, QString token);
    QCoro::Task<void> collectNotes(std::shared_ptr<LocalReleaseSource> source, qint64 runID, QString token);
    bool belongsTo(const WorkflowRunInfo &run, ReleasePlatform platform) const;

    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    std::shared_ptr<Release> m_release;
    QList<std::shared_ptr<CredentialSet>> m_credentials;
    std::function<void(ReleasePlatform)> m_onSetUpWithGitHub;
    std::function<void()> m_onConnectGitHub;
    Services m_services;

    std::optional<ReleaseRunner::Blocked> m_collecting;
    QMap<ReleasePlatform, ReleaseSubmission> m_submissions;
    std::optional<QString> m_playTrack;
    QSet<ReleasePlatform> m_releasing;
    QList<SetupCheck> m_checks;
    bool m_checking = false;
    bool m_checkedOnce = false;
    QMap<ReleasePlatform, QString> m_nextTags;
    QMap<ReleasePlatform, ReleaseDestination> m_destinations;
    QMap<ReleasePlatform, ReleaseSwitch::State> m_switches;
    QMap<ReleasePlatform, QString> m_workflowFiles;
    int m_choiceVersion = 0;
    bool m_running = false;
    QStringList m_log;
    std::optional<LocalRelease::Problem> m_failure;
    QSet<ReleasePlatform> m_cancelling;
    QSet<QUuid> m_awaiting;
    std::optional<QString> m_celebration;
    QHash<QUuid, Report> m_reports;
    QHash<qint64, int> m_noMachineRetries;
    std::optional<GitHubStatus::Notice> m_githubNotice;
    QHash<QUuid, QStringList> m_runNotes;
    QSet<ReleasePlatform> m_unsent;
    std::optional<ReleasePlatform> m_confirming;
    std::optional<QString> m_chooseProblem;
    std::optional<PendingPublish> m_pendingPublish;
    bool m_publishing = false;
    bool m_askingGitLogin = false;

    bool m_onScreen = false;
    bool m_syncQueued = false;
    std::optional<QString> m_refreshKey; // of the running or last refresh task
    std::optional<QString> m_watchKey;
    std::shared_ptr<CancelToken> m_refreshCancel;
    std::shared_ptr<CancelToken> m_watchCancel;
    quint64 m_refreshGeneration = 0;
};
