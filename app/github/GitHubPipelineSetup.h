#pragma once

#include "app/github/GitHubRepo.h"
#include "app/github/ReleaseWorkflowTemplate.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class CredentialSet;

// Connects one repository for releasing in a single checklist run: commits the workflow file,
// fetches the Actions key, seals and stores each secret, sets each variable and, when asked,
// starts the first run. Each step reports its progress; the run never throws.
namespace GitHubPipelineSetup {

struct KeyValue
{
    QString name;
    QString value; // for a secret, the plain text that is sealed; never logged or shown

    friend bool operator==(const KeyValue &, const KeyValue &) = default;
};

struct Inputs
{
    std::shared_ptr<CredentialSet> credential;
    GitHubRepo repo;
    WorkflowSpec workflow;
    QList<KeyValue> secrets;
    QList<KeyValue> variables;
    bool triggerRun = false;
};

class StepStatus
{
public:
    enum class Kind { pending, running, done, failed };

    static StepStatus pending() { return StepStatus(Kind::pending, {}); }
    static StepStatus running() { return StepStatus(Kind::running, {}); }
    static StepStatus done() { return StepStatus(Kind::done, {}); }
    static StepStatus failed(QString message) { return StepStatus(Kind::failed, std::move(message)); }

    Kind kind() const { return m_kind; }
    // The text to show for `failed`; empty otherwise.
    const QString &message() const { return m_message; }
    friend bool operator==(const StepStatus &, const StepStatus &) = default;

private:
    StepStatus(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    { }
    Kind m_kind;
    QString m_message;
};

struct Step
{
    QString key;
    QString title;
    friend bool operator==(const Step &, const Step &) = default;
};

using StatusCallback = std::function<void(const QString &key, const StepStatus &status)>;

// The checklist of a run, in order: "workflow", "publicKey", "secret:<name>"…, "variable:<name>"…,
// and "dispatch" when a first run is asked for.
QList<Step> steps(const Inputs &inputs);
// Performs the steps in order, stopping at the first failure. Main thread.
QCoro::Task<void> run(Inputs inputs, StatusCallback status);
// The text a failed step shows; reports the error through UserFacing.
QString failureMessage(const std::exception &error);

} // namespace GitHubPipelineSetup

inline size_t qHash(const GitHubPipelineSetup::KeyValue &pair, size_t seed = 0) noexcept
{
    return qHashMulti(seed, pair.name, pair.value);
}
