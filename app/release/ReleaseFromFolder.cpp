/*
 * Turns a group of targets that share one code folder into a single plan (folder, tags, commit
 * identity, workflow files) and hands it to LocalRelease. releaseFromFolder opens the folder from
 * the first target's bookmark, fills the plan and only then awaits the release, whose result is
 * the tag for each platform. A folder that can't be opened or a missing version is thrown before
 * that await, so nothing has been released at that point.
 */
#include "app/release/ReleaseRunner.h"

#include "app/github/GitHubAppConfig.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "app/release/ReleaseText.h"

namespace ReleaseRunner {

namespace {

LocalRelease::Problem folderProblem()
{
    return LocalRelease::Problem(QStringLiteral("The code folder can't be opened"),
        QStringLiteral("It may have been moved, renamed or deleted. Choose it again and press Release."),
        LocalRelease::Problem::Fix::chooseFolder);
}

} // namespace

QCoro::Task<QMap<ReleasePlatform, QString>> releaseFromFolder(Targets targets, std::shared_ptr<CredentialSet> account,
    std::optional<QString> token, std::optional<ReleaseSubmission> submission, QHash<ReleasePlatform, QString> versions,
    Progress progress)
{
    // The emptiness test goes first because first() needs a list with at least one entry.
    if (targets.isEmpty() || !targets.first()->localFolderBookmark())
        throw folderProblem();
    const auto opened = LocalGit::folderURL(*targets.first()->localFolderBookmark());
    if (!opened)
        throw folderProblem();
    if (opened->refreshedBookmark) {
        // Only the first target's bookmark was opened, but a renewed one goes to the whole group.
        for (const auto &target : targets) {
            target->setLocalFolderBookmark(opened->refreshedBookmark);
            target->setLocalFolderPath(opened->folder);
        }
    }

    LocalRelease::Plan plan;
    plan.folder = opened->folder;
    plan.repoFullName = targets.first()->repoFullName();
    plan.mainBranch = targets.first()->defaultBranch();
    plan.token = token;
    for (const auto &target : targets) {
        const ReleasePlatform platform = platformOf(*target);
        const QString version = versions.value(platform).trimmed();
        // One missing version stops the whole group. White space alone counts as missing, and "
        // 1.4 " is tagged as 1.4.
        if (version.isEmpty()) {
            throw LocalRelease::Problem(QStringLiteral("This release has no version yet"),
                QStringLiteral("Enter the ") + platformName(platform)
                    + QStringLiteral(" version at the top of the release, then press Release. It becomes the tag."));
        }
        plan.versions.append({platform, version});
    }

    const QString name = account && account->githubLogin() ? *account->githubLogin() : QStringLiteral("Brevano");
    QString email = name + u'@' + GitHubAppConfig::noReplyDomain();
    // With login sam and ID 42 the address starts with 42+sam@, without an ID with sam@.
    if (account && account->githubUserID())
        email = QString::number(*account->githubUserID()) + u'+' + email;
    plan.identity = LocalRelease::Identity {name, email};

    for (const auto &target : targets) {
        const WorkflowSpec spec = workflowSpec(*target, submission);
        plan.files.append({spec.path, spec.yaml});
    }

    auto release = LocalRelease::release(plan, progress);
    QMap<ReleasePlatform, QString> tags = co_await std::move(release);
    co_return tags;
}

} // namespace ReleaseRunner
