/*
 * Answers a GitHub client's HTTP calls from in-memory state, with one server for the API and a
 * second for job logs. Tests seed repositories, files, runs and the rest through the setters, call
 * install() so the client's settings point at the API server, and later read back what was written
 * or dispatched. API requests pass through respond(), which takes m_mutex and hands over to
 * respondLocked(), a chain of method and path checks. Setters and getters of that changing state
 * take the same mutex, so tests may use them while requests are being served.
 */
#include "tests/support/FakeGitHub.h"

#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <sodium.h>

namespace testsupport {

namespace {

// Serialises compactly, choosing the document kind from the value. A value that is neither an
// array nor an object becomes an empty object, because toObject() falls back to one.
FakeResponse jsonAnswer(int status, const QJsonValue &value)
{
    const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return FakeResponse::json(status, body);
}

// Serves both unknown routes and known routes whose resource was not seeded, so the answer alone
// does not tell a test which of the two happened.
FakeResponse notFound()
{
    return FakeResponse::json(404, R"({"message":"Not Found","documentation_url":"https://docs.github.com/rest"})");
}

// A body that is not valid JSON, or is not an object at the top, comes back as an empty object.
// Handlers therefore see missing members as empty strings or false instead of failing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Base64 in lines of 60 characters, each ended by a line feed, as the contents API sends it.
QString linedBase64(const QByteArray &bytes)
{
    const QByteArray all = bytes.toBase64();
    QString out;
    // 100 bytes encode to 136 characters, which go out as lines of 60, 60 and 16; the last line
    // gets its line feed too. Empty input gives an empty string. A client has to cope with the
    // line feeds when it decodes.
    for (qsizetype i = 0; i < all.size(); i += 60)
        out += QString::fromLatin1(all.mid(i, 60)) + u'\n';
    return out;
}

} // namespace

FakeGitHub::FakeGitHub()
{
    // sodium_init() returns 1 when the library is already running, so only a negative result is a
    // failure. It has to come before the key pair is made.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    // crypto_box_keypair() writes straight into these buffers, so both need their full size first.
    m_publicKey.resize(crypto_box_PUBLICKEYBYTES);
    m_secretKey.resize(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(reinterpret_cast<unsigned char *>(m_publicKey.data()),
        reinterpret_cast<unsigned char *>(m_secretKey.data()));
    m_user = QJsonObject {{"login", "octo"}, {"id", 583231}};
    // One catch-all per method sends the whole API through respond(); the path is examined there,
    // not in the server's routing.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        m_api.on(QString::fromLatin1(method), QStringLiteral(".*"), [this](const RecordedRequest &r) { return respond(r); });
    // Logs live on their own server, so a client meets a redirect to another origin. This route
    // checks no token.
    m_storage.on(QStringLiteral("GET"), QStringLiteral("/logs/(\\d+)"), [this](const RecordedRequest &r) {
        // This handler does not go through respond(), so it must take the mutex itself before
        // reading m_logs.
        std::lock_guard lock(m_mutex);
        // Splitting "/logs/42" at the slashes gives an empty section, "logs" and "42", so the ID
        // is section 2.
        const qint64 id = r.path.section(u'/', 2, 2).toLongLong();
        if (!m_logs.contains(id))
            return FakeResponse::text(404, "no such log");
        return FakeResponse::text(200, m_logs.value(id));
    });
}

FakeGitHub::~FakeGitHub() = default;

// Writes to the process-wide standard defaults, so the settings outlive this call and affect other
// code that reads the same keys. The paths appended here must stay equal to those respondLocked()
// compares against.
void FakeGitHub::install() const
{
    const QString base = baseUrl().toString();
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(GitHubAppConfig::apiBaseKey(), base);
    defaults.setValue(GitHubAppConfig::webBaseKey(), base + QStringLiteral("/web/"));
    defaults.setValue(GitHubAppConfig::deviceCodeURLKey(), base + QStringLiteral("/login/device/code"));
    defaults.setValue(GitHubAppConfig::accessTokenURLKey(), base + QStringLiteral("/login/oauth/access_token"));
    defaults.setValue(GitHubAppConfig::statusPageKey(), base);
}

// Replaces the whole user record. A count that is not given is left out of the answer, so the
// client sees a missing member, not zero. The login also becomes the owner of repositories created
// through POST /user/repos.
void FakeGitHub::setUser(const QString &login, qint64 id, std::optional<qint64> ownedPrivate, std::optional<qint64> totalPrivate)
{
    std::lock_guard lock(m_mutex);
    m_user = QJsonObject {{"login", login}, {"id", id}};
    if (ownedPrivate)
        m_user.insert("owned_private_repos", *ownedPrivate);
    if (totalPrivate)
        m_user.insert("total_private_repos", *totalPrivate);
}

// Adds at the end of the list without looking for duplicates. If a full name is added twice, the
// listing shows both, while a lookup by name returns the first.
void FakeGitHub::addRepo(const QString &owner, const QString &name, bool isPrivate, const QString &defaultBranch, bool canPush)
{
    std::lock_guard lock(m_mutex);
    m_repos.append(QJsonObject {{"full_name", owner + u'/' + name}, {"name", name},
        {"owner", QJsonObject {{"login", owner}}}, {"default_branch", defaultBranch},
        {"permissions", QJsonObject {{"push", canPush}, {"pull", true}}}, {"private", isPrivate}});
}

void FakeGitHub::setTree(const QString &owner, const QString &name, const QString &ref, const QJsonArray &entries, bool truncated)
{
    std::lock_guard lock(m_mutex);
    // The key has the form "octo/app@main". The ref must be spelled as it appears in the request
    // path, since the trees route looks it up by exact text.
    m_trees.insert(owner + u'/' + name + u'@' + ref,
        QJsonObject {{"sha", "treesha"}, {"tree", entries}, {"truncated", truncated}});
}

// With an empty ref the key ends in "@", and the contents route uses that entry as the fallback
// for refs that have no entry of their own.
void FakeGitHub::setFile(const QString &owner, const QString &name, const QString &path, const QByteArray &bytes, const QString &ref)
{
    std::lock_guard lock(m_mutex);
    m_files.insert(owner + u'/' + name + u':' + path + u'@' + ref, bytes);
}

// A plain SHA-1 of the bytes, without the header Git hashes in front of a blob, so it differs from
// a real Git blob ID. The contents route uses the same function for answers and for checks, which
// keeps the two consistent.
QString FakeGitHub::fileSha(const QByteArray &bytes) const
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// Appends, so seeded runs are listed in the order they were added, while runs made by a dispatch
// go in front.
void FakeGitHub::addRun(const QString &owner, const QString &name, const QJsonObject &run)
{
    std::lock_guard lock(m_mutex);
    m_runs[owner + u'/' + name].append(run);
}

QJsonArray FakeGitHub::runs(const QString &owner, const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_runs.value(owner + u'/' + name);
}

// When off, a dispatch is still recorded and answered with 204, but no run appears in the list.
void FakeGitHub::setRunsOnDispatch(bool on)
{
    std::lock_guard lock(m_mutex);
    m_runsOnDispatch = on;
}

void FakeGitHub::setJobs(qint64 runID, const QJsonArray &jobs)
{
    std::lock_guard lock(m_mutex);
    m_jobs.insert(runID, jobs);
}

// The text is served by the log server; the API only redirects to it, whether or not a log was
// set.
void FakeGitHub::setJobLog(qint64 jobID, const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_logs.insert(jobID, text);
}

// An empty array is answered with 200 and an empty list, whereas an ID never set here is answered
// with 404.
void FakeGitHub::setAnnotations(qint64 checkRunID, const QJsonArray &annotations)
{
    std::lock_guard lock(m_mutex);
    m_annotations.insert(checkRunID, annotations);
}

// Affects only requests that carry the right token: the device flow and status summary are
// answered before this check, and a bad token still gets 401.
void FakeGitHub::setRateLimited(bool on)
{
    std::lock_guard lock(m_mutex);
    m_rateLimited = on;
}

QString FakeGitHub::publicKeyBase64() const
{
    return QString::fromLatin1(m_publicKey.toBase64());
}

// Reverses a libsodium sealed box with the fake's own key pair, so a test can check what the
// client encrypted. Returns nullopt when the box is too short or fails authentication; an empty
// plaintext is a valid result and distinct from that.
std::optional<QByteArray> FakeGitHub::open(const QString &sealedBase64) const
{
    const QByteArray sealed = QByteArray::fromBase64(sealedBase64.toLatin1());
    // A sealed box is crypto_box_SEALBYTES (48) longer than its plaintext, so 60 bytes hold 12.
    // Without this check the size computed below could be negative.
    if (sealed.size() < qsizetype(crypto_box_SEALBYTES))
        return std::nullopt;
    QByteArray plain(sealed.size() - qsizetype(crypto_box_SEALBYTES), Qt::Uninitialized);
    if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(plain.data()),
            reinterpret_cast<const unsigned char *>(sealed.constData()), quint64(sealed.size()),
            reinterpret_cast<const unsigned char *>(m_publicKey.constData()),
            reinterpret_cast<const unsigned char *>(m_secretKey.constData()))
        != 0)
        return std::nullopt;
    return plain;
}

// Each entry holds the value still sealed, as the client sent it, and the key ID; pass the first
// to open() to get the plaintext.
QMap<QString, std::pair<QString, QString>> FakeGitHub::secrets() const
{
    std::lock_guard lock(m_mutex);
    return m_secrets;
}

// Makes the name appear in the listing, and a later PUT of it counts as an update. Calling this
// for a secret already stored discards its value.
void FakeGitHub::addSecretName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_secrets.insert(name, {QString(), QString()});
}

QMap<QString, QString> FakeGitHub::variables() const
{
    std::lock_guard lock(m_mutex);
    return m_variables;
}

QList<std::pair<QString, QJsonObject>> FakeGitHub::dispatches() const
{
    std::lock_guard lock(m_mutex);
    return m_dispatches;
}

QList<std::pair<QString, QJsonObject>> FakeGitHub::contentWrites() const
{
    std::lock_guard lock(m_mutex);
    return m_contentWrites;
}

// Answers are used in order and the last one stays. After queueing A and B, polls get A, B, B and
// so on. If A was alone and already served, queueing B still gives A once more before B.
void FakeGitHub::queueTokenAnswer(const QJsonObject &answer)
{
    std::lock_guard lock(m_mutex);
    m_tokenAnswers.push_back(answer);
}

void FakeGitHub::setDeviceCodeAnswer(int status, const QJsonObject &answer)
{
    std::lock_guard lock(m_mutex);
    m_deviceStatus = status;
    m_deviceAnswer = answer;
}

void FakeGitHub::setStatusSummary(const QByteArray &json)
{
    std::lock_guard lock(m_mutex);
    m_statusSummary = json;
}

// Takes the lock for the whole request, so a handler's check and its following write are one step
// to other threads.
FakeResponse FakeGitHub::respond(const RecordedRequest &request)
{
    std::lock_guard lock(m_mutex);
    return respondLocked(request);
}

// The caller must hold m_mutex. Helpers used in here, such as fileSha() and publicKeyBase64(),
// take no lock, and code added here must not call the locking setters or getters.
FakeResponse FakeGitHub::respondLocked(const RecordedRequest &r)
{
    const QString &path = r.path;
    // Endpoints without a token: device flow and the status summary.
    if (r.method == u"POST" && path == u"/login/device/code")
        return jsonAnswer(m_deviceStatus, m_deviceAnswer);
    if (r.method == u"POST" && path == u"/login/oauth/access_token") {
        // An empty queue means the user has not approved yet. As in the OAuth device flow at
        // GitHub, the error arrives with status 200, so the client must read the body.
        if (m_tokenAnswers.empty())
            return jsonAnswer(200, QJsonObject {{"error", "authorization_pending"}});
        const QJsonObject answer = m_tokenAnswers.front();
        if (m_tokenAnswers.size() > 1)
            m_tokenAnswers.pop_front();
        return jsonAnswer(200, answer);
    }
    if (path == u"/api/v2/summary.json")
        return m_statusSummary.isEmpty() ? FakeResponse::text(503, "unavailable") : FakeResponse::json(200, m_statusSummary);

    // Handlers below this line can rely on a valid token; a route that should work without one
    // belongs above it.
    if (r.header("Authorization") != "Bearer " + token().toUtf8())
        return FakeResponse::json(401, R"({"message":"Bad credentials"})");
    if (m_rateLimited)
        return FakeResponse::json(403, R"({"message":"API rate limit exceeded for user ID 583231."})");

    QRegularExpressionMatch m;
    // Patterns must match the whole path, so the one for a single repository does not catch its
    // subpaths. Each call overwrites m, so captures have to be read before the next call.
    const auto match = [&](const char *pattern) {
        m = QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(path);
        return m.hasMatch();
    };

    if (r.method == u"GET" && path == u"/user")
        return jsonAnswer(200, m_user);
    if (r.method == u"GET" && path == u"/user/repos") {
        const int perPage = r.query.queryItemValue("per_page").isEmpty() ? 30 : r.query.queryItemValue("per_page").toInt();
        const int page = r.query.queryItemValue("page").isEmpty() ? 1 : r.query.queryItemValue("page").toInt();
        QJsonArray list;
        // The filter runs before paging, so page boundaries count only the repositories that
        // remain.
        const bool privateOnly = r.query.queryItemValue("visibility") == u"private";
        QJsonArray source;
        for (const QJsonValue &repo : m_repos) {
            if (!privateOnly || repo.toObject().value("private").toBool())
                source.append(repo);
        }
        // Pages start at 1. With 5 repositories and 2 per page, page 2 takes indexes 2 and 3, and
        // page 3 only index 4.
        for (int i = (page - 1) * perPage; i < source.size() && i < page * perPage; ++i)
            list.append(source.at(i));
        FakeResponse answer = jsonAnswer(200, list);
        if (page * perPage < source.size())
            answer.withHeader("Link", QStringLiteral(R"(<%1/user/repos?page=%2>; rel="next")").arg(baseUrl().toString()).arg(page + 1).toUtf8());
        return answer;
    }
    if (r.method == u"POST" && path == u"/user/repos") {
        const QJsonObject body = bodyOf(r);
        const QString name = body.value("name").toString();
        const QString owner = m_user.value("login").toString();
        for (const QJsonValue &repo : m_repos) {
            if (repo.toObject().value("full_name").toString() == owner + u'/' + name)
                return FakeResponse::json(422, R"({"message":"Repository creation failed.","errors":[{"resource":"Repository","code":"custom","field":"name","message":"name already exists on this account"}]})");
        }
        // Goes in front, so the new repository leads the listing and first() below returns it.
        m_repos.prepend(QJsonObject {{"full_name", owner + u'/' + name}, {"name", name},
            {"owner", QJsonObject {{"login", owner}}}, {"default_branch", "main"}, {"private", body.value("private").toBool()}});
        return jsonAnswer(201, m_repos.first());
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)")) {
        for (const QJsonValue &repo : m_repos) {
            if (repo.toObject().value("full_name").toString() == m.captured(1) + u'/' + m.captured(2))
                return jsonAnswer(200, repo);
        }
        return notFound();
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/git/trees/(.+)")) {
        // The last capture may contain slashes, so a ref like "feature/x" works. A tree that was
        // not seeded is reported as an empty repository, not as 404.
        const QString key = m.captured(1) + u'/' + m.captured(2) + u'@' + m.captured(3);
        if (!m_trees.contains(key))
            return FakeResponse::json(409, R"({"message":"Git Repository is empty."})");
        return jsonAnswer(200, m_trees.value(key));
    }
    if (match("/repos/([^/]+)/([^/]+)/contents/(.+)")) {
        const QString repoKey = m.captured(1) + u'/' + m.captured(2) + u':' + m.captured(3) + u'@';
        // A read names its ref in the query, a write its branch in the body.
        const QString ref = r.method == u"PUT" ? bodyOf(r).value("branch").toString() : r.query.queryItemValue("ref", QUrl::FullyDecoded);
        // An entry for the exact ref wins over the one stored without a ref. Both reads and the
        // existence check of a write use this choice.
        const QString key = m_files.contains(repoKey + ref) ? repoKey + ref : repoKey;
        if (r.method == u"GET") {
            if (!m_files.contains(key))
                return notFound();
            const QByteArray bytes = m_files.value(key);
            return jsonAnswer(200, QJsonObject {{"type", "file"}, {"encoding", "base64"}, {"path", m.captured(3)},
                                       {"sha", fileSha(bytes)}, {"content", linedBase64(bytes)}});
        }
        // Methods other than GET and PUT match no later route and end in the final 404.
        if (r.method == u"PUT") {
            const QJsonObject body = bodyOf(r);
            const bool exists = m_files.contains(key);
            // An update must name the current content's sha. Leaving it out compares as an empty
            // string and is refused too, which protects against overwriting a file the client has
            // not read.
            if (exists && body.value("sha").toString() != fileSha(m_files.value(key)))
                return FakeResponse::json(409, R"({"message":"does not match"})");
            if (!exists && body.contains("sha"))
                return FakeResponse::json(422, R"({"message":"sha wasn't supplied"})");
            // Stores under the named branch even when the fallback entry was the one found. After
            // a write to "main", reads of "main" see the new bytes while other refs keep the
            // fallback.
            m_files.insert(repoKey + ref, QByteArray::fromBase64(body.value("content").toString().toLatin1()));
            // Reached only by accepted writes, so refused ones do not show up in contentWrites().
            m_contentWrites.append({m.captured(3), body});
            return jsonAnswer(exists ? 200 : 201, QJsonObject {{"content", QJsonObject {{"path", m.captured(3)}}}});
        }
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/actions/secrets/public-key"))
        return jsonAnswer(200, QJsonObject {{"key_id", publicKeyID()}, {"key", publicKeyBase64()}});
    // Secrets are kept by name alone, so each repository path sees the same set.
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/actions/secrets")) {
        QJsonArray list;
        for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it)
            list.append(QJsonObject {{"name", it.key()}, {"created_at", "2026-01-01T00:00:00Z"}});
        return jsonAnswer(200, QJsonObject {{"total_count", list.size()}, {"secrets", list}});
    }
    if (r.method == u"PUT" && match("/repos/([^/]+)/([^/]+)/actions/secrets/([^/]+)")) {
        const QJsonObject body = bodyOf(r);
        // The client has to fetch the public key first and send its ID back with the sealed value.
        if (body.value("key_id").toString() != publicKeyID())
            return FakeResponse::json(422, R"({"message":"Bad key_id"})");
        // Must be read before the insert, which would make it true in every case. A new secret
        // answers 201, a replaced one 204.
        const bool exists = m_secrets.contains(m.captured(3));
        m_secrets.insert(m.captured(3), {body.value("encrypted_value").toString(), body.value("key_id").toString()});
        return FakeResponse::json(exists ? 204 : 201, "");
    }
    // Create and update are strict: POST refuses an existing name with 409 and PATCH an unknown
    // one with 404. A client that wants to set a value either way has to handle one of these.
    if (r.method == u"POST" && match("/repos/([^/]+)/([^/]+)/actions/variables")) {
        const QJsonObject body = bodyOf(r);
        if (m_variables.contains(body.value("name").toString()))
            return FakeResponse::json(409, R"({"message":"Already exists - Variable already exists"})");
        m_variables.insert(body.value("name").toString(), body.value("value").toString());
        return FakeResponse::json(201, "{}");
    }
    if (r.method == u"PATCH" && match("/repos/([^/]+)/([^/]+)/actions/variables/([^/]+)")) {
        if (!m_variables.contains(m.captured(3)))
            return notFound();
        m_variables.insert(m.captured(3), bodyOf(r).value("value").toString());
        return FakeResponse::json(204, "");
    }
    if (r.method == u"POST" && match("/repos/([^/]+)/([^/]+)/actions/workflows/([^/]+)/dispatches")) {
        // Recorded before the run is made and without the repository's name, so dispatches() shows
        // only the workflow and the body.
        m_dispatches.append({m.captured(3), bodyOf(r)});
        if (m_runsOnDispatch) {
            const qint64 id = m_nextRunID++;
            // The answer carries no run ID, so a client finds the run by listing. It is placed
            // first, and its event, branch and UTC creation time are filled in to make that search
            // possible.
            m_runs[m.captured(1) + u'/' + m.captured(2)].prepend(QJsonObject {{"id", id}, {"status", "queued"},
                {"html_url", baseUrl().toString() + QStringLiteral("/web/runs/%1").arg(id)},
                {"head_branch", bodyOf(r).value("ref").toString()}, {"path", QStringLiteral(".github/workflows/") + m.captured(3)},
                {"event", "workflow_dispatch"},
                {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        }
        return FakeResponse::json(204, "");
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/actions/runs")) {
        const QJsonArray all = m_runs.value(m.captured(1) + u'/' + m.captured(2));
        const int perPage = r.query.queryItemValue("per_page").isEmpty() ? 30 : r.query.queryItemValue("per_page").toInt();
        // GitHub's "event" and "branch" filters, for runs seeded with those members.
        const auto filtered = [&](const QJsonObject &run, const char *member, const char *query) {
            const QString wanted = r.query.queryItemValue(QString::fromLatin1(query), QUrl::FullyDecoded);
            // A run lacking the member passes, as does any run when the query is absent. With
            // branch=main, a run on "dev" is dropped, but one seeded without "head_branch" stays.
            return !wanted.isEmpty() && run.contains(QLatin1String(member)) && run.value(QLatin1String(member)).toString() != wanted;
        };
        QJsonArray list;
        // The limit counts runs kept, not runs examined, so filtered ones do not use up the page.
        for (int i = 0; i < all.size() && list.size() < perPage; ++i) {
            const QJsonObject run = all.at(i).toObject();
            if (!filtered(run, "event", "event") && !filtered(run, "head_branch", "branch"))
                list.append(run);
        }
        return jsonAnswer(200, QJsonObject {{"total_count", all.size()}, {"workflow_runs", list}});
    }
    if (r.method == u"POST" && match("/repos/([^/]+)/([^/]+)/actions/runs/(\\d+)/cancel")) {
        // A reference is needed so that the change reaches the stored list; each run taken from it
        // is a copy and has to be put back with replace().
        QJsonArray &all = m_runs[m.captured(1) + u'/' + m.captured(2)];
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject run = all.at(i).toObject();
            if (run.value("id").toInteger() != m.captured(3).toLongLong())
                continue;
            // A cancelled run is marked completed below, so cancelling it a second time ends here
            // with 409.
            if (run.value("status").toString() == u"completed")
                return FakeResponse::json(409, R"({"message":"Cannot cancel a workflow run that is completed."})");
            run.insert("status", "completed");
            run.insert("conclusion", "cancelled");
            all.replace(i, run);
            return FakeResponse::json(202, "{}");
        }
        return notFound();
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/actions/runs/(\\d+)/jobs")) {
        const QJsonArray all = m_jobs.value(m.captured(3).toLongLong());
        const int perPage = r.query.queryItemValue("per_page").isEmpty() ? 30 : r.query.queryItemValue("per_page").toInt();
        QJsonArray list;
        // Only the first page is served. With 40 jobs and no per_page, 30 are returned while
        // total_count says 40. A run without seeded jobs gives an empty list, not 404.
        for (int i = 0; i < all.size() && list.size() < perPage; ++i)
            list.append(all.at(i));
        return jsonAnswer(200, QJsonObject {{"total_count", all.size()}, {"jobs", list}});
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/actions/jobs/(\\d+)/logs")) {
        // The job ID is not checked here; for an unknown one the 404 comes from the log server
        // after the redirect.
        const QString target = m_storage.baseUrl().toString() + QStringLiteral("/logs/") + m.captured(3);
        return FakeResponse::text(302, "").withHeader("Location", target.toUtf8());
    }
    if (r.method == u"GET" && match("/repos/([^/]+)/([^/]+)/check-runs/(\\d+)/annotations")) {
        const qint64 id = m.captured(3).toLongLong();
        if (!m_annotations.contains(id))
            return notFound();
        return jsonAnswer(200, m_annotations.value(id));
    }
    return notFound();
}

} // namespace testsupport
