/*
 * Answers git's HTTP requests by running `git http-backend` once per request and translating its
 * CGI output into a server response. A request without a basic login gets a 401, which makes git
 * repeat it with credentials; the repeat first passes through an optional callback and is then
 * served. The constructor registers the handlers before it publishes the server's address as the
 * app's web base, and the destructor withdraws that address. The callback lives in a shared,
 * mutex-guarded object because tests set it while the server's thread reads it.
 */
#include "tests/release/GitHttpServer.h"

#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"
#include "tests/release/GitFixture.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace releasetest {

namespace {

using namespace std::chrono_literals;

// Generous: only a backend that never ends reaches it.
constexpr std::chrono::milliseconds backendLimit = 10min;

// Runs git's http-backend for one request as a CGI program and turns what it prints into the
// answer.
testsupport::FakeResponse served(
    const testsupport::RecordedRequest &request, const QString &projectRoot, const QString &user)
{
    // Starting from the process environment hands the backend PATH as well as the fixture's HOME
    // and git configuration.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_PROJECT_ROOT"), projectRoot);
    // Without this the backend serves only repositories that contain a git-daemon-export-ok file.
    env.insert(QStringLiteral("GIT_HTTP_EXPORT_ALL"), QStringLiteral("1"));
    env.insert(QStringLiteral("REQUEST_METHOD"), request.method);
    env.insert(QStringLiteral("PATH_INFO"), request.path);
    // The query is cut from the raw target, so it stays undecoded as CGI expects:
    // /owner/repo.git/info/refs?service=git-upload-pack gives service=git-upload-pack.
    const qsizetype question = request.rawTarget.indexOf('?');
    env.insert(QStringLiteral("QUERY_STRING"),
        question < 0 ? QString() : QString::fromUtf8(request.rawTarget.mid(question + 1)));
    env.insert(QStringLiteral("CONTENT_TYPE"), QString::fromUtf8(request.header("Content-Type")));
    env.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(request.body.size()));
    // The backend accepts pushes by default only when this is non-empty, so an empty user name can
    // still fetch but not push.
    env.insert(QStringLiteral("REMOTE_USER"), user);
    env.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
    if (request.hasHeader("Git-Protocol"))
        env.insert(QStringLiteral("GIT_PROTOCOL"), QString::fromUtf8(request.header("Git-Protocol")));
    // The HTTP library unpacks a compressed body itself; one still packed says so.
    if (request.body.startsWith("\x1f\x8b"))
        env.insert(QStringLiteral("HTTP_CONTENT_ENCODING"), QStringLiteral("gzip"));
    QProcess backend;
    backend.setProcessEnvironment(env);
    backend.start(QStringLiteral("git"), {QStringLiteral("http-backend")});
    if (!backend.waitForStarted())
        return testsupport::FakeResponse::text(500, "http-backend didn't start");
    backend.write(request.body);
    // The write only queues the body; it is sent during the wait below, and then the backend sees
    // the end of its input.
    backend.closeWriteChannel();
    // A backend that hangs must not hold the test up for ever: far past any real answer it is
    // stopped, and git gets a server error to fail on.
    if (!backend.waitForFinished(int(backendLimit.count()))) {
        backend.kill();
        backend.waitForFinished(-1);
        return testsupport::FakeResponse::text(502, "http-backend didn't finish");
    }
    const QByteArray output = backend.readAllStandardOutput();

    // A blank line ends the CGI header, written with either kind of line ending. For "Status: 404
    // Not Found\r\n\r\n", `end` is 21 and the body starts at 25.
    qsizetype end = output.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    if (end < 0) {
        end = output.indexOf("\n\n");
        skip = 2;
    }
    if (end < 0)
        return testsupport::FakeResponse::text(500, "http-backend answered nothing: " + backend.readAllStandardError());
    testsupport::FakeResponse response;
    response.body = output.mid(end + skip);
    for (QByteArray line : output.left(end).split('\n')) {
        // Trimming removes the carriage return that splitting at the newline leaves behind.
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // CGI passes the status as a header: "404 Not Found" becomes 404. When the backend sends
        // none, the response keeps its default status.
        if (name.compare("Status", Qt::CaseInsensitive) == 0)
            response.status = value.left(3).toInt();
        else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            response.contentType = value;
        else
            response.headers.append({name, value});
    }
    return response;
}

} // namespace

GitHttpServer::GitHttpServer(const GitFixture &fixture)
{
    // The fixture serves owner/repo.git from its bare repository for its ssh program already.
    const QString projectRoot = QDir(fixture.root()).filePath(QStringLiteral("ssh"));
    // Captures the shared pointer and a copy of the path, not `this`, so the callback's holder
    // lives at least as long as the handler.
    const auto handler = [projectRoot, hook = m_hook](const testsupport::RecordedRequest &request) {
        const QByteArray header = request.header("Authorization");
        testsupport::FakeResponse response;
        if (!header.startsWith("Basic ")) {
            response = testsupport::FakeResponse::text(401, "login needed")
                           .withHeader("WWW-Authenticate", "Basic realm=\"GitHub\"");
        } else {
            std::function<void(const testsupport::RecordedRequest &)> call;
            {
                // The callback is copied under the lock and run after it is released; a callback
                // that calls `setBeforeServing` would otherwise deadlock.
                const std::lock_guard lock(hook->mutex);
                call = hook->call;
            }
            if (call)
                call(request);
            // Only the part before the first colon is the user: "ada:pw" gives "ada".
            response = served(request, projectRoot, basicLogins({request}).value(0).section(u':', 0, 0));
        }
        return response.withHeader("Set-Cookie", "session=1; Path=/");
    };
    m_server.on(QStringLiteral("GET"), QStringLiteral("/.*"), handler);
    m_server.on(QStringLiteral("POST"), QStringLiteral("/.*"), handler);
    // The slash is needed because the fixture appends "owner/repo.git" directly to the web base.
    // The value must be set before origin is changed below, which reads the host back from it.
    UserDefaults::standard().setValue(GitHubAppConfig::webBaseKey(), m_server.baseUrl().toString() + u'/');
    // An origin that names the repository on this host, as GitHub's ssh address does.
    fixture.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
        QStringLiteral("git@%1:%2.git").arg(GitHubAppConfig::webBase().host(), fixture.repoFullName())});
}

GitHttpServer::~GitHttpServer()
{
    // Removes the key instead of restoring an earlier value, so the lifetimes of two servers must
    // not overlap.
    UserDefaults::standard().remove(GitHubAppConfig::webBaseKey());
}

QStringList basicLogins(const QList<testsupport::RecordedRequest> &requests)
{
    QStringList found;
    for (const testsupport::RecordedRequest &request : requests) {
        const QByteArray header = request.header("Authorization");
        // Requests with no basic login add nothing, so positions in the result don't match
        // positions in `requests`. The 6 skips "Basic ".
        if (header.startsWith("Basic "))
            found << QString::fromUtf8(QByteArray::fromBase64(header.mid(6)));
    }
    return found;
}

QStringList GitHttpServer::logins() const
{
    return basicLogins(m_server.requests());
}

QList<testsupport::RecordedRequest> GitHttpServer::requests() const
{
    // Includes the requests that were turned away with a 401, which `logins()` leaves out.
    return m_server.requests();
}

void GitHttpServer::clearRequests()
{
    // Also empties what `logins()` returns, since that is worked out from the same list.
    m_server.clearRequests();
}

void GitHttpServer::setBeforeServing(std::function<void(const testsupport::RecordedRequest &)> call)
{
    // Replaces the earlier callback, and an empty function turns it off. A request that has
    // already copied the old one still runs it.
    const std::lock_guard lock(m_hook->mutex);
    m_hook->call = std::move(call);
}

} // namespace releasetest
