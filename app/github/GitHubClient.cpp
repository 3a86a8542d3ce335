// The REST core: the one door through which GitHub is called.
#include "app/core/Utf8.h"
#include "app/github/GitHubClient.h"

#include "app/core/PeerAddress.h"
#include "app/core/Telemetry.h"
#include "app/github/GitHubAppConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace GitHubClient {

namespace {

GitHubError badURL(const QString &path)
{
    return GitHubError::bodyShape(QStringLiteral("bad URL ") + path);
}

bool isDotSegment(const QString &piece)
{
    // Decoding first catches the escaped spellings too: "%2e%2e" is read as "..".
    const QString decoded = QUrl::fromPercentEncoding(piece.toUtf8());
    return decoded == u"." || decoded == u"..";
}

// Base URL + path, with the query items when there are any. Refuses what would leave the API
// origin or walk up the path.
QUrl formURL(const QUrl &base, const QString &path, const QueryItems &query)
{
    if (!path.startsWith(u'/'))
        throw badURL(path);
    // Dots after the "?" cannot move the path, so only the part before it is checked.
    const QString pathPart = path.section(u'?', 0, 0);
    for (const QString &piece : pathPart.split(u'/')) {
        if (isDotSegment(piece))
            throw badURL(path);
    }
    // Strict parsing refuses malformed text instead of repairing it, and the origin is then
    // compared on the parsed result, not on the pieces.
    QUrl url(base.toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.hasFragment() || !isSameOrigin(url, base))
        throw badURL(path);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto &[name, value] : query) {
            // Encoding both sides keeps "&" and "=" inside a value from splitting the query: ref
            // "a&b" becomes "ref=a%26b".
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'='
                    + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
        if (!url.isValid())
            throw badURL(path);
    }
    return url;
}

QCoro::Task<HttpResponse> send(HttpRequest request)
{
    // The null cancel token means that a REST call, unlike the device flow's poll, cannot be
    // cancelled through this path.
    auto task = Telemetry::data(std::move(request), nullptr);
    HttpResponse response = co_await std::move(task);
    co_return response;
}

} // namespace

bool isSameOrigin(const QUrl &url, const QUrl &base)
{
    return PeerAddress::isSameOrigin(url, base) && url.userInfo().isEmpty();
}

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    return strictUtf8(bytes);
}

QJsonValue parseJSON(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is not JSON either and ends here, so callers must not parse answers that carry
    // no content.
    if (error.error != QJsonParseError::NoError)
        throw GitHubError::bodyShape(QStringLiteral("response is not JSON (%1)").arg(error.errorString()));
    if (document.isArray())
        return document.array();
    return document.object();
}

QString segment(const QString &piece)
{
    // The raw text is compared because encoding comes next: a literal "%2e%2e" turns into
    // "%252e%252e", which formURL decodes once and accepts as an ordinary name. A "/" is encoded
    // as well, so "feature/x" stays one segment, "feature%2Fx".
    if (piece.isEmpty() || piece == u"." || piece == u"..")
        throw badURL(piece);
    return QString::fromLatin1(QUrl::toPercentEncoding(piece));
}

QString filePath(const QString &path)
{
    QStringList encoded;
    for (const QString &piece : path.split(u'/')) {
        // A leading, trailing or doubled "/" yields an empty piece, so "/a", "a/" and "a//b" are
        // refused, as is an empty path. The error names the whole path, not the piece.
        if (piece.isEmpty() || piece == u"." || piece == u"..")
            throw badURL(path);
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(piece));
    }
    return encoded.join(u'/');
}

QString repoPath(const QString &owner, const QString &name, const QString &suffix)
{
    return QStringLiteral("/repos/") + segment(owner) + u'/' + segment(name) + suffix;
}

QCoro::Task<HttpResponse> request(
    QString method, QString path, QString token, QueryItems query, std::optional<QJsonValue> body)
{
    const QUrl base = GitHubAppConfig::apiBase();
    // The address is checked before the token is put into a request, so a refused path throws with
    // nothing sent.
    const QUrl url = formURL(base, path, query);

    HttpRequest http(url, method.toLatin1());
    http.timeout = std::chrono::seconds(60);
    http.setHeader("Authorization", "Bearer " + token.toUtf8());
    http.setHeader("Accept", "application/vnd.github+json");
    http.setHeader("X-GitHub-Api-Version", "2022-11-28");
    http.setHeader("User-Agent", "VandrelBrevano");
    if (body) {
        http.setHeader("Content-Type", "application/json");
        // The body must be an array or an object; any other JSON value would go out as "{}".
        http.body = body->isArray() ? QJsonDocument(body->toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(body->toObject()).toJson(QJsonDocument::Compact);
    }
    // The token never rides a redirect. GitHub redirects a renamed repository within its own
    // API origin; such an answer is asked for again at the final address, with the token.
    http.dropAuthorizationOnRedirect = true;

    // A copy is sent, which leaves `http` intact for the second try below.
    auto first = send(http);
    HttpResponse response = co_await std::move(first);
    // A redirected request arrives without its token, and GitHub may then answer 401, 403 or 404
    // for something the token can see. Only a changed address on the API origin earns the one
    // repeat; an answer from a storage host is left as it is.
    const bool refused = response.status == 401 || response.status == 403 || response.status == 404;
    if (refused && response.url.isValid() && response.url != url && isSameOrigin(response.url, base)) {
        http.url = response.url;
        auto again = send(http);
        response = co_await std::move(again);
    }

    if (!response.isHttp())
        throw GitHubError::http(0, QStringLiteral("non-HTTP response"));
    // A body that is not valid UTF-8 costs only the detail text; the error still carries the
    // status.
    if (!response.isSuccess())
        throw GitHubError::http(response.status, utf8Text(response.body).value_or(QString()));
    co_return response;
}

} // namespace GitHubClient
