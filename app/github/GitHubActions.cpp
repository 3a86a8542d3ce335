// Actions secrets and variables; runs, jobs, logs and annotations.
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubClient.h"
#include "app/github/GitHubJson.h"

#include "app/core/Telemetry.h"
#include "app/model/JsonInteger.h"

#include <QRegularExpression>
#include <sodium.h>

namespace GitHubClient {

namespace {

bool isAlreadyThere(const GitHubError &error)
{
    return error.kind() == GitHubError::Kind::http && (error.status() == 409 || error.status() == 422);
}

template <typename T> QList<T> parseList(const QJsonValue &answer, QStringView key)
{
    const QJsonObject object = GitHubJson::requireObject(answer);
    const QJsonValue list = object.value(key);
    QList<T> result;
    if (!GitHubJson::isArrayOfObjects(list))
        return result;
    for (const QJsonValue &element : list.toArray()) {
        if (auto item = T::parse(element.toObject()))
            result.append(*item);
    }
    return result;
}

} // namespace

QCoro::Task<PublicKey> actionsPublicKey(QString token, QString owner, QString name)
{
    auto task = GitHubJson::get(repoPath(owner, name, QStringLiteral("/actions/secrets/public-key")), token, QueryItems());
    const QJsonValue answer = co_await std::move(task);
    const QJsonObject object = GitHubJson::requireObject(answer);
    const auto keyID = GitHubJson::text(object, u"key_id");
    const auto key = GitHubJson::text(object, u"key");
    if (!keyID || !key)
        throw GitHubError::bodyShape(QStringLiteral("missing key_id/key on public-key"));
    PublicKey result;
    result.keyID = *keyID;
    result.key = *key;
    co_return result;
}

QString sealSecret(const QString &value, const QString &publicKey)
{
    const auto key = QByteArray::fromBase64Encoding(publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || publicKey.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9+/=]"))))
        throw GitHubError::badPublicKey();
    if (key.decoded.size() != crypto_box_PUBLICKEYBYTES || sodium_init() < 0)
        throw GitHubError::sealFailed();
    const QByteArray plain = value.toUtf8();
    QByteArray sealed(plain.size() + qsizetype(crypto_box_SEALBYTES), Qt::Uninitialized);
    if (crypto_box_seal(reinterpret_cast<unsigned char *>(sealed.data()),
            reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
            reinterpret_cast<const unsigned char *>(key.decoded.constData()))
        != 0)
        throw GitHubError::sealFailed();
    return QString::fromLatin1(sealed.toBase64());
}

QCoro::Task<QSet<QString>> secretNames(QString token, QString owner, QString name)
{
    const QueryItems query {{QStringLiteral("per_page"), QStringLiteral("100")}};
    auto task = GitHubJson::get(repoPath(owner, name, QStringLiteral("/actions/secrets")), token, query);
    const QJsonValue answer = co_await std::move(task);
    const QJsonObject object = GitHubJson::requireObject(answer);
    QSet<QString> names;
    const QJsonValue list = object.value(u"secrets");
    if (GitHubJson::isArrayOfObjects(list)) {
        for (const QJsonValue &element : list.toArray()) {
            if (const auto secret = GitHubJson::text(element.toObject(), u"name"))
                names.insert(*secret);
        }
    }
    co_return names;
}

QCoro::Task<void> putSecret(QString token, QString owner, QString name, QString secretName, QString sealed, QString keyID)
{
    const QString path = repoPath(owner, name, QStringLiteral("/actions/secrets/") + segment(secretName));
    const QJsonObject body {{QStringLiteral("encrypted_value"), sealed}, {QStringLiteral("key_id"), keyID}};
    auto task = request(QStringLiteral("PUT"), path, token, QueryItems(), QJsonValue(body));
    co_await std::move(task);
}

QCoro::Task<void> setVariable(QString token, QString owner, QString name, QString variable, QString value)
{
    const QJsonObject body {{QStringLiteral("name"), variable}, {QStringLiteral("value"), value}};
    const QString updatePath = repoPath(owner, name, QStringLiteral("/actions/variables/") + segment(variable));
    bool exists = false;
    try {
        auto create = request(QStringLiteral("POST"), repoPath(owner, name, QStringLiteral("/actions/variables")), token,
            QueryItems(), QJsonValue(body));
        co_await std::move(create);
    } catch (const GitHubError &error) {
        if (!isAlreadyThere(error))
            throw;
        exists = true;
    }
    if (exists) {
        auto update = request(QStringLiteral("PATCH"), updatePath, token, QueryItems(), QJsonValue(body));
        co_await std::move(update);
    }
}

QCoro::Task<QList<WorkflowRunInfo>> workflowRuns(QString token, QString owner, QString name, int count)
{
    const QueryItems query {
        {QStringLiteral("event"), QStringLiteral("workflow_dispatch")}, {QStringLiteral("per_page"), QString::number(count)}};
    auto task = GitHubJson::get(repoPath(owner, name, QStringLiteral("/actions/runs")), token, query);
    const QJsonValue answer = co_await std::move(task);
    co_return parseList<WorkflowRunInfo>(answer, u"workflow_runs");
}

QCoro::Task<QList<WorkflowRunInfo>> pushRuns(QString token, QString owner, QString name, QString branch)
{
    const QueryItems query {{QStringLiteral("event"), QStringLiteral("push")}, {QStringLiteral("branch"), branch},
        {QStringLiteral("per_page"), QStringLiteral("10")}};
    auto task = GitHubJson::get(repoPath(owner, name, QStringLiteral("/actions/runs")), token, query);
    const QJsonValue answer = co_await std::move(task);
    co_return parseList<WorkflowRunInfo>(answer, u"workflow_runs");
}

QCoro::Task<void> cancelRun(QString token, QString owner, QString name, qint64 runID)
{
    const QString path = repoPath(owner, name, QStringLiteral("/actions/runs/%1/cancel").arg(runID));
    // An empty object gives the request a length; GitHub ignores it.
    auto task = request(QStringLiteral("POST"), path, token, QueryItems(), QJsonValue(QJsonObject()));
    co_await std::move(task);
}

QCoro::Task<QList<WorkflowJobInfo>> jobs(QString token, QString owner, QString name, qint64 runID)
{
    const QueryItems query {{QStringLiteral("per_page"), QStringLiteral("50")}};
    const QString path = repoPath(owner, name, QStringLiteral("/actions/runs/%1/jobs").arg(runID));
    auto task = GitHubJson::get(path, token, query);
    const QJsonValue answer = co_await std::move(task);
    co_return parseList<WorkflowJobInfo>(answer, u"jobs");
}

QCoro::Task<QString> jobLog(QString token, QString owner, QString name, qint64 jobID)
{
    const QString path = repoPath(owner, name, QStringLiteral("/actions/jobs/%1/logs").arg(jobID));
    const QUrl url(GitHubAppConfig::apiBase().toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!url.isValid() || !isSameOrigin(url, GitHubAppConfig::apiBase()))
        throw GitHubError::bodyShape(QStringLiteral("bad log URL"));
    HttpRequest http(url, "GET");
    http.timeout = std::chrono::seconds(60);
    http.setHeader("Authorization", "Bearer " + token.toUtf8());
    http.setHeader("X-GitHub-Api-Version", "2022-11-28");
    http.setHeader("User-Agent", "VandrelBrevano");
    // The log lives in storage on another host; the redirect there goes without the token.
    http.dropAuthorizationOnRedirect = true;
    auto task = Telemetry::data(http, nullptr);
    const HttpResponse response = co_await std::move(task);
    if (!response.isSuccess())
        throw GitHubError::http(response.status, utf8Text(response.body).value_or(QString()));
    co_return utf8Text(response.body).value_or(QString());
}

QCoro::Task<QStringList> annotations(QString token, QString owner, QString name, qint64 checkRunID)
{
    const QString path = repoPath(owner, name, QStringLiteral("/check-runs/%1/annotations").arg(checkRunID));
    auto task = GitHubJson::get(path, token, QueryItems());
    const QJsonValue answer = co_await std::move(task);
    QStringList messages;
    if (!GitHubJson::isArrayOfObjects(answer))
        co_return messages;
    for (const QJsonValue &element : answer.toArray()) {
        if (const auto message = GitHubJson::text(element.toObject(), u"message"))
            messages << *message;
    }
    co_return messages;
}

} // namespace GitHubClient

// --- Run and job values ----------------------------------------------------------------------

std::optional<QDateTime> WorkflowRunInfo::parseDate(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(\A\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})\z)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<WorkflowRunInfo> WorkflowRunInfo::parse(const QJsonObject &object)
{
    if (!GitHubJson::isInteger(object.value(u"id")))
        return std::nullopt;
    WorkflowRunInfo run;
    run.id = *JsonInteger::read(object.value(u"id"));
    run.status = GitHubJson::text(object, u"status").value_or(QStringLiteral("queued"));
    run.conclusion = GitHubJson::text(object, u"conclusion");
    run.htmlURL = GitHubJson::text(object, u"html_url").value_or(QString());
    run.headBranch = GitHubJson::text(object, u"head_branch").value_or(QString());
    run.workflowPath = GitHubJson::text(object, u"path").value_or(QString());
    if (const auto created = GitHubJson::text(object, u"created_at"))
        run.createdAt = parseDate(*created);
    if (const auto updated = GitHubJson::text(object, u"updated_at"))
        run.updatedAt = parseDate(*updated);
    return run;
}

std::optional<WorkflowJobInfo> WorkflowJobInfo::parse(const QJsonObject &object)
{
    const auto name = GitHubJson::text(object, u"name");
    if (!GitHubJson::isInteger(object.value(u"id")) || !name)
        return std::nullopt;
    WorkflowJobInfo job;
    job.id = *JsonInteger::read(object.value(u"id"));
    job.name = *name;
    const QJsonValue stepsValue = object.value(u"steps");
    const QJsonArray steps = GitHubJson::isArrayOfObjects(stepsValue) ? stepsValue.toArray() : QJsonArray();
    for (const QJsonValue &element : steps) {
        const QJsonObject step = element.toObject();
        if (GitHubJson::text(step, u"conclusion") == QStringLiteral("failure")) {
            if (const auto stepName = GitHubJson::text(step, u"name"))
                job.failedStepNames << *stepName;
        }
    }
    job.status = GitHubJson::text(object, u"status").value_or(QStringLiteral("completed"));
    const QString runner = GitHubJson::text(object, u"runner_name").value_or(QString());
    job.conclusion = GitHubJson::text(object, u"conclusion");
    job.neverStarted = job.status == u"completed" && steps.isEmpty() && runner.isEmpty();
    return job;
}
