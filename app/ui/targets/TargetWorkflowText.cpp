/*
 * Chooses the arguments for ReleaseWorkflowTemplate, which writes the workflow text. setUpText and
 * finishedText read the platform and default branch from the target and forward to the Apple or
 * Android function. Nothing is kept between calls.
 */
#include "app/ui/targets/TargetWorkflowText.h"

#include "app/github/ReleaseWorkflowTemplate.h"
#include "app/model/ReleaseTarget.h"

namespace TargetWorkflowText {
namespace {

// Both Apple variants come through here, so set-up and finished files share the same signing
// choice and differ only in trigger, submission and branch.
QString apple(std::optional<ReleaseTrigger> trigger, ReleaseSubmission submission, const QString &branch)
{
    ReleaseWorkflowTemplate::AppleOptions options;
    options.trigger = trigger;
    options.branch = branch;
    options.submission = submission;
    options.signing = ReleaseWorkflowTemplate::Signing::automatic;
    return ReleaseWorkflowTemplate::appleWorkflow(options);
}

} // namespace

QString appleSetUp()
{
    // No push trigger and no step after the upload until the user has chosen them.
    return apple(std::nullopt, ReleaseSubmission::manual, QString());
}

QString appleFinished(ReleaseTrigger trigger, ReleaseSubmission submission, const QString &branch)
{
    return apple(trigger, submission, branch);
}

QString androidSetUp(const QString &branch)
{
    // The branch is passed on even though there is no trigger, whereas the Apple set-up text gets
    // an empty one.
    return ReleaseWorkflowTemplate::androidWorkflow(std::nullopt, branch, ReleaseSubmission::manual, std::nullopt);
}

QString androidFinished(ReleaseTrigger trigger, ReleaseSubmission submission, const QString &branch)
{
    return ReleaseWorkflowTemplate::androidWorkflow(trigger, branch, submission, std::nullopt);
}

QString setUpText(const ReleaseTarget &target)
{
    return target.isAndroid() ? androidSetUp(target.defaultBranch()) : appleSetUp();
}

QString finishedText(const ReleaseTarget &target, ReleaseTrigger trigger, ReleaseSubmission submission)
{
    return target.isAndroid() ? androidFinished(trigger, submission, target.defaultBranch())
                              : appleFinished(trigger, submission, target.defaultBranch());
}

} // namespace TargetWorkflowText
