/*
 * Runs the release setup of one repository as a single coroutine and describes the same run as a
 * checklist. `run` gets a token, then writes the workflow file, fetches the key, seals and stores
 * secrets, sets variables and may start the workflow, reporting under each step's key. `steps`
 * builds those keys separately, so names, order and conditions must be changed in both. The first
 * failure ends the run: later steps get no status, and what was already written stays.
 */
#include "app/github/GitHubPipelineSetup.h"

#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"

#include <QJsonObject>

namespace GitHubPipelineSetup {

// Two secrets, one variable and no first run give 2 + 2 + 1 = 5 steps. Two secrets of the same
// name would share one key, so their statuses could not be told apart.
QList<Step> steps(const Inputs &inputs)
{
    QList<Step> list;
    list.append({QStringLiteral("workflow"), QStringLiteral("Commit ") + inputs.workflow.fileName});
    list.append({QStringLiteral("publicKey"), QStringLiteral("Fetch repository encryption key")});
    for (const KeyValue &secret : inputs.secrets)
        list.append({QStringLiteral("secret:") + secret.name, QStringLiteral("Push secret ") + secret.name});
    for (const KeyValue &variable : inputs.variables)
        list.append({QStringLiteral("variable:") + variable.name, QStringLiteral("Set variable ") + variable.name});
    if (inputs.triggerRun)
        list.append({QStringLiteral("dispatch"), QStringLiteral("Trigger first run")});
    return list;
}

QString failureMessage(const std::exception &error)
{
    // Every error is reported, even when the returned text is then passed over for the error's own
    // sentence.
    const QString reported = UserFacing::report(error, UserFacing::Activity::network, QStringLiteral("github/GitHubPipelineSetup"), __LINE__);
    // The pointer form of the cast gives null for other exception types instead of throwing.
    if (const auto *github = dynamic_cast<const GitHubError *>(&error))
        return github->userMessage();
    return reported;
}

QCoro::Task<void> run(Inputs inputs, StatusCallback status)
{
    const QString owner = inputs.repo.owner;
    const QString name = inputs.repo.name;
    const QString branch = inputs.repo.defaultBranch;
    // Holds `status` by reference, which stays valid across suspensions because the parameter
    // lives in the coroutine's frame.
    const auto fail = [&status](const QString &key, const std::exception &error) {
        status(key, StepStatus::failed(failureMessage(error)));
    };

    QString token;
    try {
        auto resolve = GitHubClient::accessToken(inputs.credential);
        token = co_await std::move(resolve);
    } catch (const std::exception &error) {
        // The token has no step of its own, so its failure appears on the first step, which then
        // goes to failed without having been running.
        fail(QStringLiteral("workflow"), error);
        co_return;
    }

    const QString workflowKey = QStringLiteral("workflow");
    status(workflowKey, StepStatus::running());
    try {
        // GitHub replaces an existing file only when given its current SHA, so it is looked up on
        // the same branch the write goes to. No SHA means a new file, which also selects the add
        // message.
        auto lookup = GitHubClient::fileSHA(token, owner, name, inputs.workflow.path, branch);
        const std::optional<QString> sha = co_await std::move(lookup);
        // The contents API takes the file as Base64 of its bytes: the text "on:" is sent as
        // "b246".
        QJsonObject body {{QStringLiteral("message"), sha ? inputs.workflow.updateMessage : inputs.workflow.addMessage},
            {QStringLiteral("content"), QString::fromLatin1(inputs.workflow.yaml.toUtf8().toBase64())},
            {QStringLiteral("branch"), branch}};
        if (sha)
            body.insert(QStringLiteral("sha"), *sha);
        const QString path = GitHubClient::repoPath(owner, name, QStringLiteral("/contents/") + GitHubClient::filePath(inputs.workflow.path));
        auto write = GitHubClient::request(QStringLiteral("PUT"), path, token, GitHubClient::QueryItems(), QJsonValue(body));
        co_await std::move(write);
    } catch (const std::exception &error) {
        fail(workflowKey, error);
        co_return;
    }
    status(workflowKey, StepStatus::done());

    const QString keyStep = QStringLiteral("publicKey");
    status(keyStep, StepStatus::running());
    // Declared outside the try block because the secrets loop needs it. The key is fetched even
    // with no secrets, as the checklist always lists this step.
    GitHubClient::PublicKey key;
    try {
        auto fetch = GitHubClient::actionsPublicKey(token, owner, name);
        key = co_await std::move(fetch);
    } catch (const std::exception &error) {
        fail(keyStep, error);
        co_return;
    }
    status(keyStep, StepStatus::done());

    for (const KeyValue &secret : inputs.secrets) {
        const QString stepKey = QStringLiteral("secret:") + secret.name;
        status(stepKey, StepStatus::running());
        try {
            // Sealing sits inside the try block so that a key that cannot be used fails this
            // secret's step. The key's ID goes along with the sealed value to tell GitHub which
            // key it was sealed with.
            const QString sealed = GitHubClient::sealSecret(secret.value, key.key);
            auto store = GitHubClient::putSecret(token, owner, name, secret.name, sealed, key.keyID);
            co_await std::move(store);
        } catch (const std::exception &error) {
            fail(stepKey, error);
            co_return;
        }
        status(stepKey, StepStatus::done());
    }

    for (const KeyValue &variable : inputs.variables) {
        const QString stepKey = QStringLiteral("variable:") + variable.name;
        status(stepKey, StepStatus::running());
        try {
            // Variables are sent as plain values and need no key.
            auto set = GitHubClient::setVariable(token, owner, name, variable.name, variable.value);
            co_await std::move(set);
        } catch (const std::exception &error) {
            fail(stepKey, error);
            co_return;
        }
        status(stepKey, StepStatus::done());
    }

    // Same condition as in `steps`, so a run without this step reports nothing for it.
    if (!inputs.triggerRun)
        co_return;
    const QString dispatchKey = QStringLiteral("dispatch");
    status(dispatchKey, StepStatus::running());
    try {
        // Comes last so that the started run finds the workflow, secrets and variables in place.
        // The workflow is addressed by its file name, and the ref is the branch it was committed
        // to.
        const QString path = GitHubClient::repoPath(owner, name,
            QStringLiteral("/actions/workflows/") + GitHubClient::segment(inputs.workflow.fileName) + QStringLiteral("/dispatches"));
        const QJsonObject body {{QStringLiteral("ref"), branch}};
        auto dispatch = GitHubClient::request(QStringLiteral("POST"), path, token, GitHubClient::QueryItems(), QJsonValue(body));
        co_await std::move(dispatch);
    } catch (const std::exception &error) {
        fail(dispatchKey, error);
        co_return;
    }
    status(dispatchKey, StepStatus::done());
}

} // namespace GitHubPipelineSetup
