/*
 * Builds the workflow file for a release target and writes it to the target's GitHub repository.
 * The spec carries the YAML together with its path and commit messages, so the upload treats
 * Android and Apple alike. The upload first looks the file up on the branch, then creates or
 * replaces it in one request.
 */
#include "app/release/ReleaseRunner.h"

#include "app/github/GitHubClient.h"
#include "app/model/ReleaseTarget.h"

#include <QJsonObject>

namespace ReleaseRunner {

WorkflowSpec workflowSpec(const ReleaseTarget &target, std::optional<ReleaseSubmission> submission)
{
    if (target.isAndroid()) {
        return WorkflowSpec::android(ReleaseWorkflowTemplate::androidWorkflow(
            target.releaseTrigger(), target.defaultBranch(), submission, target.gradleRoot()));
    }
    // Always the manual-signing variant: the run sends the certificate and profiles as secrets.
    ReleaseWorkflowTemplate::AppleOptions options;
    options.trigger = target.releaseTrigger();
    options.branch = target.defaultBranch();
    options.submission = submission;
    options.workingDirectory = target.subPath();
    options.packages = target.localPackages();
    options.usesXcodeGen = target.usesXcodeGen();
    options.signing = ReleaseWorkflowTemplate::Signing::manual;
    return WorkflowSpec::apple(ReleaseWorkflowTemplate::appleWorkflow(options));
}

QCoro::Task<void> putWorkflow(QString token, std::shared_ptr<ReleaseTarget> target,
    std::optional<ReleaseSubmission> submission, std::optional<QString> branch)
{
    // Lookup and upload must name the same branch, since the file's SHA is only valid for the
    // branch it was read from.
    const QString onBranch = branch.value_or(target->defaultBranch());
    const WorkflowSpec spec = workflowSpec(*target, submission);
    auto lookup = GitHubClient::fileSHA(token, target->repoOwner(), target->repoName(), spec.path, onBranch);
    const std::optional<QString> sha = co_await std::move(lookup);
    // GitHub's contents API takes the file as Base64, so the YAML is encoded from its UTF-8 bytes.
    QJsonObject body {{QStringLiteral("message"), sha ? spec.updateMessage : spec.addMessage},
        {QStringLiteral("content"), QString::fromLatin1(spec.yaml.toUtf8().toBase64())},
        {QStringLiteral("branch"), onBranch}};
    // GitHub refuses to replace an existing file without its current SHA; for a new file the field
    // stays out.
    if (sha)
        body.insert(QStringLiteral("sha"), *sha);
    const QString path = GitHubClient::repoPath(
        target->repoOwner(), target->repoName(), QStringLiteral("/contents/") + GitHubClient::filePath(spec.path));
    auto put = GitHubClient::request(QStringLiteral("PUT"), path, token, {}, QJsonValue(body));
    co_await std::move(put);
}

} // namespace ReleaseRunner
