// Releasing from the code folders: the confirmation, the release choices, the folder choice,
// the cancel of a running build and the actions of the setup checks.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/CancelToken.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubClient.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

QList<ReleaseSwitch::ApplePick> LocalReleaseSection::applePicks() const
{
    QList<ReleaseSwitch::ApplePick> picks;
    if (!m_project)
        return picks;
    const QList<AppleDevice> devices = ReleaseSwitch::appleDevices(m_project->platforms());
    for (qsizetype index = 0; index < devices.size(); ++index) {
        const QString key = QStringLiteral("releaseDevice.%1.%2.on")
                                .arg(m_project->id().toString(QUuid::WithoutBraces), rawValue(devices[index]));
        // On first use only the project's first Apple device is ticked.
        if (!m_services.defaults->boolValue(key).value_or(index == 0))
            continue;
        ReleaseSwitch::ApplePick pick;
        pick.device = devices[index];
        picks.append(pick);
    }
    return picks;
}

QString LocalReleaseSection::confirmationMessage(ReleasePlatform platform) const
{
    const QString tag = m_nextTags.value(platform);
    if (tag.isEmpty())
        return tr("Your changes are committed and pushed, and GitHub builds the app for the %1.").arg(storeName(platform));
    return tr("Your changes are committed and pushed with the tag %1, and GitHub builds the app for the %2.")
        .arg(tag, storeName(platform));
}

void LocalReleaseSection::askToRelease(ReleasePlatform platform)
{
    if (!canRelease(platform))
        return;
    m_confirming = platform;
    Q_EMIT changed();
}

QCoro::Task<void> LocalReleaseSection::cancelRun(ReleasePlatform platform)
{
    QPointer self(this);
    const auto found = source(platform);
    if (!found || !found->lastRunID() || m_cancelling.contains(platform))
        co_return;
    m_cancelling.insert(platform);
    Q_EMIT changed();
    if (const auto opened = LocalGit::folderURL(found->folderBookmark())) {
        if (const std::optional<QString> token = co_await tokenForFolder(opened->folder)) {
            try {
                const QString path = GitHubClient::repoPath(found->repoOwner(), found->repoName(),
                    QStringLiteral("/actions/runs/%1/cancel").arg(*found->lastRunID()));
                co_await GitHubClient::request(QStringLiteral("POST"), path, *token, {}, QJsonValue(QJsonObject()));
            } catch (const std::exception &) {
                // The next poll shows the run as it is.
            }
        }
    }
    if (!self)
        co_return;
    co_await pollRuns(false);
    if (!self)
        co_return;
    m_cancelling.remove(platform);
    Q_EMIT changed();
}

void LocalReleaseSection::performCheckAction(const SetupCheck &check)
{
    if (!check.needs.isEmpty()) {
        if (const auto target = readyTarget(check.platform))
            setCollecting(ReleaseRunner::Blocked {target->id(), target->displayName(), check.platform, check.needs});
        return;
    }
    if (!check.action)
        return;
    switch (*check.action) {
    case SetupCheck::Action::setUpWithGitHub:
        if (m_onSetUpWithGitHub)
            m_onSetUpWithGitHub(check.platform);
        break;
    case SetupCheck::Action::connectGitHub:
        if (m_onConnectGitHub)
            m_onConnectGitHub();
        break;
    case SetupCheck::Action::chooseFolder:
    case SetupCheck::Action::confirmPlayPermission:
        // The screen opens the folder panel or the store console itself.
        break;
    }
}

QCoro::Task<void> LocalReleaseSection::chooseFolder(ReleasePlatform platform, QString folder)
{
    setChooseProblem(std::nullopt);
    setPendingPublish(std::nullopt);
    co_await useFolder(std::move(folder), platform);
}

void LocalReleaseSection::setSubmission(ReleasePlatform platform, ReleaseSubmission submission)
{
    m_submissions.insert(platform, submission);
    raiseChoiceVersion();
}

void LocalReleaseSection::setPlayTrack(std::optional<QString> track)
{
    m_playTrack = std::move(track);
    raiseChoiceVersion();
}
