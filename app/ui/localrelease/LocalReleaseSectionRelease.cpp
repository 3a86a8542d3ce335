// Releasing from the code folders: the confirmation, the release choices, the folder choice,
// the cancel of a running build and the actions of the setup checks.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/CancelToken.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubError.h"
#include "app/github/GitHubClient.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QCoreApplication>
#include <QPointer>

// Drives a release from the section up to the point where the run itself starts, and also the
// cancelling of a build and the buttons of the setup check rows. State goes into members shared
// with the run and screen code, such as m_confirming, m_releasing and m_failure, and changed()
// tells the screen to read them again. Work that waits runs as a coroutine, and cancelRun checks a
// QPointer after each wait before it touches the section again.
QString LocalReleaseSection::confirmationMessage(ReleasePlatform platform) const
{
    // The next tag wins, for example "v1.4-12". Without one the store version stands in, and with
    // no release either the label stays empty.
    QString label = m_nextTags.value(platform);
    if (label.isEmpty() && m_release)
        label = m_release->storeVersion(
            platform == ReleasePlatform::android ? PlatformFamily::google : PlatformFamily::apple);
    QString message = tr("Your code changes are saved and sent to GitHub, labelled %1. Your build steps on GitHub "
                         "then build the app and upload it.")
                          .arg(label);
    if (const auto summary = destinationSummary(platform)) {
        message += QStringLiteral("\n\n");
        // The pair holds the text and whether the release goes live. A platform that uses the
        // release switch gets the text without "Goes live."
        if (summary->second && !usesReleaseSwitch(platform))
            message += tr("Goes live. ");
        message += summary->first;
    }
    return message;
}

// Opens the confirmation and starts nothing: the release begins in confirmRelease. A platform that
// cannot release leaves an earlier problem on screen.
void LocalReleaseSection::askToRelease(ReleasePlatform platform)
{
    if (!canRelease(platform))
        return;
    // A problem of the last run goes away before the confirmation opens.
    m_failure.reset();
    m_confirming = platform;
    Q_EMIT changed();
}

QCoro::Task<void> LocalReleaseSection::cancelRun(ReleasePlatform platform)
{
    QPointer self(this);
    // One cancel per platform at a time: a second press while the first still waits on GitHub ends
    // here.
    if (m_cancelling.contains(platform))
        co_return;
    m_cancelling.insert(platform);
    // Places a problem of this cancel under its own store, because showsProblemUnder looks the
    // platform up in this set.
    m_releasing = {platform};
    m_failure.reset();
    Q_EMIT changed();
    // Each running source of the platform is handled by itself. A folder that won't open, a
    // missing token or an unlisted run moves on to the next source and doesn't end the loop.
    for (const auto &found : sources()) {
        if (platformOf(*found) != platform || !found->isRunInProgress())
            continue;
        const auto opened = LocalGit::folderURL(found->folderBookmark());
        if (!opened)
            continue;
        const std::optional<QString> token = co_await tokenForFolder(opened->folder);
        // The section can be destroyed during a wait. From here on members may be used only after
        // this check, in the catch blocks too.
        if (!self)
            co_return;
        if (!token) {
            setFailure(LocalRelease::Problem(tr("Can't reach GitHub from here"),
                tr("Cancel the build on GitHub's Actions page."), LocalRelease::Problem::Fix::connectGitHub));
            continue;
        }
        const std::optional<WorkflowRunInfo> run = co_await findRun(found, *token);
        if (!self)
            co_return;
        if (!run) {
            // GitHub no longer lists it: nothing left to stop.
            found->setLastRunStatus(QStringLiteral("completed"));
            // Status and conclusion are written as a pair: statusWord shows "Cancelled" only for
            // "completed" together with "cancelled".
            found->setLastRunConclusion(QStringLiteral("cancelled"));
            continue;
        }
        try {
            co_await GitHubClient::cancelRun(*token, found->repoOwner(), found->repoName(), run->id);
            if (!self)
                co_return;
            found->setLastRunID(run->id);
            found->setLastRunStatus(QStringLiteral("completed"));
            found->setLastRunConclusion(QStringLiteral("cancelled"));
        } catch (const GitHubError &error) {
            if (!self)
                co_return;
            // 409: the run is already ending; the update below brings its real state.
            if (!(error.kind() == GitHubError::Kind::http && error.status() == 409))
                setFailure(LocalRelease::Problem(
                    tr("Couldn't cancel the build"), UserFacing::report(error, UserFacing::Activity::network)));
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            setFailure(LocalRelease::Problem(
                tr("Couldn't cancel the build"), UserFacing::report(error, UserFacing::Activity::network)));
        }
        Q_EMIT changed();
    }
    // Saved before polling, so the states set in the loop are stored even if the section goes away
    // during the poll.
    saveContext();
    co_await pollRuns(false);
    if (!self)
        co_return;
    // Removed only after the poll, so the platform counts as cancelling until its state has been
    // updated.
    m_cancelling.remove(platform);
    Q_EMIT changed();
}

void LocalReleaseSection::performCheckAction(const SetupCheck &check)
{
    // A row without an action can still ask for missing values. One with neither action nor needs
    // does nothing.
    if (!check.action) {
        if (!check.needs.isEmpty())
            collectNeeds(readyTarget(check.platform), check);
        return;
    }
    switch (*check.action) {
    case SetupCheck::Action::setUpWithGitHub:
        // The handlers are optional, so each is tested before the call.
        if (m_onSetUpWithGitHub)
            m_onSetUpWithGitHub(check.platform);
        break;
    case SetupCheck::Action::connectGitHub:
        if (m_onConnectGitHub)
            m_onConnectGitHub();
        break;
    case SetupCheck::Action::chooseFolder:
        beginChoosingFolder(check.platform);
        break;
    case SetupCheck::Action::confirmPlayPermission:
        if (const auto target = readyTarget(check.platform)) {
            // Records the confirmation for the store key in use and saves; a failed save is ignored.
            ReleaseRunner::rememberStoreCredential(*target, m_credentials, &m_context);
            // Runs the checks again so the row reflects the confirmation. Passing this as context
            // ties the callback to the section's lifetime.
            QCoro::connect(refresh(), this, [] {});
        }
        break;
    case SetupCheck::Action::unlockKeyring:
        // Checked again once the keyring answers (`KeyringAnswers::answeredAgain`).
        QCoro::connect(KeyringDoubt::act(check.keyring.value_or(SecretStore::Status::locked)), this,
            [](SecretStore::Status) {});
        break;
    }
}

// The folder is taken by value because a coroutine keeps its own copy of such a parameter across
// waits, where a reference could outlive its string. The last choice's problem and pending publish
// are cleared first.
QCoro::Task<void> LocalReleaseSection::chooseFolder(ReleasePlatform platform, QString folder)
{
    setChooseProblem(std::nullopt);
    setPendingPublish(std::nullopt);
    co_await useFolder(std::move(folder), platform);
}

// The choice lives in m_submissions, where submission() prefers it to the target's stored value.
void LocalReleaseSection::setSubmission(ReleasePlatform platform, ReleaseSubmission submission)
{
    m_submissions.insert(platform, submission);
    raiseChoiceVersion();
}

// Passing nullopt drops the choice, and shownPlayTrack falls back to the target's track.
void LocalReleaseSection::setPlayTrack(std::optional<QString> track)
{
    m_playTrack = std::move(track);
    raiseChoiceVersion();
}
