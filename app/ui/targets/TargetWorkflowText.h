#pragma once

#include "app/model/ReleaseSubmission.h"
#include "app/model/ReleaseTrigger.h"

#include <QString>

class ReleaseTarget;

// The release workflow a target's setup commits. The set-up version only runs by hand and stops
// after the upload; the finished version adds the chosen push trigger and, for Apple targets, the
// inputs and last step the chosen submission needs. Apple targets sign automatically with the
// App Store Connect key on the runner. Every piece comes from ReleaseWorkflowTemplate.
namespace TargetWorkflowText {

QString appleSetUp();
QString appleFinished(ReleaseTrigger trigger, ReleaseSubmission submission, const QString &branch);
QString androidSetUp(const QString &branch);
QString androidFinished(ReleaseTrigger trigger, ReleaseSubmission submission, const QString &branch);

// The target's own file (platform from the target, branch its default branch).
QString setUpText(const ReleaseTarget &target);
QString finishedText(const ReleaseTarget &target, ReleaseTrigger trigger, ReleaseSubmission submission);

} // namespace TargetWorkflowText
