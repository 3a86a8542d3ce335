#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/LocalPackageLink.h"
#include "app/model/ReleaseSubmission.h"
#include "app/model/ReleaseTrigger.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// One workflow file to commit into a repository.
struct WorkflowSpec
{
    QString path;
    QString fileName;
    QString yaml;
    QString addMessage;
    QString updateMessage;

    static WorkflowSpec apple(QString yaml);
    static WorkflowSpec android(QString yaml);
    friend bool operator==(const WorkflowSpec &, const WorkflowSpec &) = default;
};

// The text of the release workflow files: ".github/workflows/release-ios.yml" (built per Apple
// device on macOS runners, uploaded, optionally submitted) and ".github/workflows/release-android.yml".
// Pure text builders, callable from any thread.
//
// No `run:` script holds a "${{ }}" expression: every value GitHub fills in (inputs, variables,
// secrets, the matrix device) reaches a script through the step's `env:` and is used quoted, and
// values the program writes itself (package paths, branches, names) go through `env:` as quoted
// YAML scalars, so neither can change what a script does.
namespace ReleaseWorkflowTemplate {

// A value from outside the program (a branch, a working directory, a package link read from the
// repository's project file) that holds "${{": GitHub would fill in an expression even inside a
// quoted scalar and change what the step sees, so no workflow is written with it. The builders
// below that take such values throw it.
class ExpressionInValue : public BrevanoError
{
public:
    // `name` says which value it is ("working directory"), for the message.
    ExpressionInValue(const QString &name, const QString &value);
};

enum class Device { ios, macos, tvos, visionos };
QString rawValue(Device device);
std::optional<Device> deviceFromRaw(const QString &text);
const QList<Device> &allDevices();

// The signing steps of the Apple build job.
enum class Signing { manual, automatic };

using InputList = QList<std::pair<QString, QString>>;

// The `on:` block: workflow_dispatch with "version", "build" and the extra inputs, plus the push
// trigger.
QString triggers(std::optional<ReleaseTrigger> trigger, const QString &branch, const QString &versionDescription,
    const QString &buildDescription, const InputList &extraInputs);
// "jobs:" and the Apple build job up to its settings step; `defaults:` for a working directory.
QString buildJob(const std::optional<QString> &workingDirectory);
QString settingsStep();
// The step that clones the linked local packages (empty when none has a repository). Packages
// whose repository, branch or path is not well-formed are left out.
QString packageCloneSteps(const QList<LocalPackageLink> &packages, const std::optional<QString> &workingDirectory);
QString xcodeGenStep();
QString versionStep();
QString manualSigningSteps();
QString automaticSigningSteps();
QString uploadJob();
// Steps appended to the upload job: work out the uploaded build's number, then submit it for
// review / hand it to the internal TestFlight groups.
QString submitStep();
QString testFlightStep();
// The embedded App Store Connect scripts (Python 3).
QByteArray submitScript();
QByteArray testFlightScript();

// Whether a package link may be written into a workflow.
bool isWellFormed(const LocalPackageLink &package);

// The whole Apple file. Submission absent counts as manual.
struct AppleOptions
{
    std::optional<ReleaseTrigger> trigger;
    QString branch;
    std::optional<ReleaseSubmission> submission;
    std::optional<QString> workingDirectory;
    QList<LocalPackageLink> packages;
    bool usesXcodeGen = false;
    Signing signing = Signing::manual;
};
QString appleWorkflow(const AppleOptions &options);
QString androidWorkflow(std::optional<ReleaseTrigger> trigger, const QString &branch,
    std::optional<ReleaseSubmission> submission, const std::optional<QString> &workingDirectory);

} // namespace ReleaseWorkflowTemplate
