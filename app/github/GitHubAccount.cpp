// Account tokens, the signed-in account and its repositories.
#include "app/github/GitHubClient.h"
#include "app/github/GitHubGitLogin.h"
#include "app/github/GitHubJson.h"

#include "app/model/CredentialSet.h"
#include "app/model/JsonInteger.h"
#include "app/model/ModelContext.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/GitHubTokenRecord.h"
#include "app/secrets/SecretRecordCoding.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

namespace GitHubGitLogin {

namespace {
QMutex sourceLock;
Source &installed()
{
    static Source source;
    return source;
}
} // namespace

void setSource(Source source)
{
    QMutexLocker lock(&sourceLock);
    installed() = std::move(source);
}

QCoro::Task<std::optional<QString>> storedToken()
{
    Source source;
    {
        QMutexLocker lock(&sourceLock);
        source = installed();
    }
    if (!source)
        co_return std::nullopt;
    auto task = source(QDir::tempPath());
    std::optional<QString> password = co_await std::move(task);
    if (!password || password->isEmpty())
        co_return std::nullopt;
    co_return password;
}

} // namespace GitHubGitLogin

namespace GitHubClient {

namespace {

// An app token expiring within this margin would need a refresh.
constexpr qint64 expiryMarginSeconds = 300;

std::optional<GitHubRepo> repoFrom(const QJsonObject &object)
{
    const QJsonValue fullName = object.value(u"full_name");
    const QJsonValue name = object.value(u"name");
    const QJsonValue owner = object.value(u"owner");
    if (!fullName.isString() || !name.isString() || !owner.isObject() || !owner.toObject().value(u"login").isString())
        return std::nullopt;
    GitHubRepo repo;
    repo.fullName = fullName.toString();
    repo.name = name.toString();
    repo.owner = owner.toObject().value(u"login").toString();
    if (object.value(u"default_branch").isString())
        repo.defaultBranch = object.value(u"default_branch").toString();
    const QJsonValue permissions = object.value(u"permissions");
    repo.canPush = permissions.isObject() && permissions.toObject().value(u"push").isBool()
        && permissions.toObject().value(u"push").toBool();
    repo.isPrivate = object.value(u"private").isBool() && object.value(u"private").toBool();
    return repo;
}

} // namespace

QCoro::Task<QString> accessToken(std::shared_ptr<CredentialSet> credential)
{
    const QString mode = credential->githubAuthModeRaw().value_or(QString());
    const QUuid id = credential->id();
    if (mode == u"gitKeychain") {
        auto task = GitHubGitLogin::storedToken();
        const std::optional<QString> token = co_await std::move(task);
        if (!token)
            throw GitHubError::notConnected();
        co_return *token;
    }
    if (mode == u"oauth") {
        // A keyring that cannot tell throws its own error: the account is still connected. Bytes
        // that are no token record are a damaged sign-in, named as such: the account is still
        // there and is signed in again to replace it.
        const auto bytes = CredentialSync::lookupSecret(id);
        if (bytes.cannotTell())
            throw SecretStoreError(bytes.status());
        const auto record = SecretRecordCoding::decode<GitHubTokenBlob>(bytes, GitHubTokenBlob::noun());
        if (record.isDamaged()) {
            const auto login = credential->githubLogin();
            throw GitHubError::damagedSignIn(login ? QStringLiteral("@") + *login : credential->name());
        }
        if (!record.isFound())
            throw GitHubError::notConnected();
        const GitHubTokenBlob *blob = &record.value();
        if (!blob->expiresAt)
            co_return blob->accessToken;
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(*blob->expiresAt);
        if (left > expiryMarginSeconds)
            co_return blob->accessToken;
        if (blob->refreshToken)
            throw GitHubError::missingClientSecret();
        co_return blob->accessToken;
    }
    // A personal access token: the secret's bytes (a legacy copy is moved across). A keyring that
    // cannot answer throws its own error: the account is still connected.
    const std::optional<QByteArray> secret = CredentialSync::lookupSecret(id).valueOrThrow();
    if (!secret)
        throw GitHubError::notConnected();
    const std::optional<QString> text = utf8Text(*secret);
    if (!text || text->isEmpty())
        throw GitHubError::notConnected();
    co_return *text;
}

QCoro::Task<std::shared_ptr<CredentialSet>> connectMacLogin(
    ModelContext &context, QList<std::shared_ptr<CredentialSet>> known)
{
    for (const auto &credential : known) {
        if (credential && credential->type() == CredentialType::github
            && credential->githubAuthModeRaw().value_or(QString()) == u"gitKeychain")
            co_return credential;
    }
    auto ask = GitHubGitLogin::storedToken();
    const std::optional<QString> token = co_await std::move(ask);
    if (!token)
        co_return std::shared_ptr<CredentialSet>();
    std::optional<GitHubUser> user;
    try {
        auto check = currentUser(*token);
        user = co_await std::move(check);
    } catch (const std::exception &) {
        co_return std::shared_ptr<CredentialSet>();
    }
    auto account = CredentialSet::make(QStringLiteral("GitHub on this computer"), CredentialType::github);
    account->setGithubLogin(user->login);
    account->setGithubUserID(user->id);
    account->setGithubAuthModeRaw(QStringLiteral("gitKeychain"));
    context.insert(account);
    try {
        context.save();
    } catch (const std::exception &) {
        // The account stays inserted and is saved with the context's next save.
    }
    co_return account;
}

QCoro::Task<GitHubUser> currentUser(QString token)
{
    auto task = GitHubJson::get(QStringLiteral("/user"), token, QueryItems());
    const QJsonValue answer = co_await std::move(task);
    const QJsonObject object = GitHubJson::requireObject(answer);
    const QJsonValue login = object.value(u"login");
    const QJsonValue id = object.value(u"id");
    if (!login.isString() || !GitHubJson::isInteger(id))
        throw GitHubError::bodyShape(QStringLiteral("missing login/id on /user"));
    GitHubUser user;
    user.login = login.toString();
    user.id = *JsonInteger::read(id);
    co_return user;
}

QCoro::Task<std::optional<qint64>> privateRepoCounts(QString token)
{
    auto task = GitHubJson::get(QStringLiteral("/user"), token, QueryItems());
    const QJsonValue answer = co_await std::move(task);
    const QJsonObject object = GitHubJson::requireObject(answer);
    for (const char16_t *key : {u"owned_private_repos", u"total_private_repos"}) {
        const QJsonValue count = object.value(QStringView(key));
        if (const auto number = JsonInteger::read(count))
            co_return *number;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> privateRepositories(QString token)
{
    try {
        auto counting = privateRepoCounts(token);
        const std::optional<qint64> count = co_await std::move(counting);
        if (!count || *count < 1)
            co_return std::nullopt;
        const QueryItems query {{QStringLiteral("per_page"), QStringLiteral("1")},
            {QStringLiteral("visibility"), QStringLiteral("private")},
            {QStringLiteral("affiliation"), QStringLiteral("owner,collaborator,organization_member")}};
        auto listing = GitHubJson::get(QStringLiteral("/user/repos"), token, query);
        const QJsonValue answer = co_await std::move(listing);
        if (!GitHubJson::isArrayOfObjects(answer))
            co_return std::nullopt;
        co_return !answer.toArray().isEmpty();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<GitHubRepo>> repositories(QString token)
{
    constexpr int pageSize = 100;
    constexpr int maxPages = 20;
    QList<GitHubRepo> result;
    for (int page = 1;; ++page) {
        const QueryItems query {{QStringLiteral("per_page"), QString::number(pageSize)},
            {QStringLiteral("page"), QString::number(page)}, {QStringLiteral("sort"), QStringLiteral("updated")},
            {QStringLiteral("affiliation"), QStringLiteral("owner,collaborator,organization_member")}};
        auto task = request(QStringLiteral("GET"), QStringLiteral("/user/repos"), token, query, std::nullopt);
        const HttpResponse response = co_await std::move(task);
        const QJsonValue answer = parseJSON(response.body);
        if (!GitHubJson::isArrayOfObjects(answer))
            throw GitHubError::bodyShape(QStringLiteral("/user/repos is not an array"));
        const QJsonArray array = answer.toArray();
        for (const QJsonValue &element : array) {
            if (auto repo = repoFrom(element.toObject()))
                result.append(*repo);
        }
        const QByteArray link = response.header("Link").value_or(QByteArray());
        if (!link.contains(R"(rel="next")") || array.size() < pageSize || page == maxPages)
            break;
    }
    co_return result;
}

QCoro::Task<QString> createRepository(QString token, QString name, bool isPrivate)
{
    std::optional<GitHubError> refused;
    try {
        QJsonObject body {{QStringLiteral("name"), name}, {QStringLiteral("private"), isPrivate}};
        auto task = request(QStringLiteral("POST"), QStringLiteral("/user/repos"), token, QueryItems(), QJsonValue(body));
        const HttpResponse response = co_await std::move(task);
        const QJsonObject created = GitHubJson::requireObject(parseJSON(response.body));
        if (!created.value(u"full_name").isString())
            throw GitHubError::bodyShape(QStringLiteral("missing full_name on created repo"));
        co_return created.value(u"full_name").toString();
    } catch (const GitHubError &error) {
        if (error.kind() != GitHubError::Kind::http || error.status() != 422)
            throw;
        refused = error;
    }
    // 422: the name is taken. The existing repository is ours to use only when it has the
    // visibility asked for; a code folder must never be pushed into a public one by surprise.
    auto who = currentUser(token);
    const GitHubUser user = co_await std::move(who);
    auto lookup = GitHubJson::get(repoPath(user.login, name, QString()), token, QueryItems());
    const QJsonValue found = co_await std::move(lookup);
    const QJsonObject existing = GitHubJson::requireObject(found);
    const QJsonValue fullName = existing.value(u"full_name");
    const QJsonValue visibility = existing.value(u"private");
    if (!fullName.isString())
        throw GitHubError::http(422, QString());
    if (!visibility.isBool() || visibility.toBool() != isPrivate)
        throw *refused;
    co_return fullName.toString();
}

} // namespace GitHubClient
