/*
 * Finds Google Play packages for a service account in two ways. listApps gets a token for the
 * reporting scope, walks through the app search page by page and sorts what it collected; its
 * failures reach the caller as exceptions. probeEditAccess turns an identifier into candidate
 * package names and, with a token for the publisher scope, tries to open an edit for one after the
 * other until one succeeds. Each of the two uses a single token for all its requests and passes
 * the context's cancel token along with them.
 */
#include "app/play/PlayAppLister.h"

#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayAuth.h"
#include "app/play/PlayJSON.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace PlayAppLister {

namespace {

// Both limits are set on single requests, not on a whole run, so a probe of several candidates can
// take a multiple of 20 seconds.
constexpr auto searchTimeout = std::chrono::seconds(45);
constexpr auto probeTimeout = std::chrono::seconds(20);
constexpr int pageSize = 200;
// With pageSize this caps a listing at 20 × 200 = 4000 requested entries; further pages are left
// out without an error.
constexpr int maxPages = 20;

QByteArray bearer(const QString &token)
{
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

// Takes its arguments by value because a coroutine may still need them after a suspension, when
// the caller's temporaries could be gone. Status 0 in the error marks an answer that wasn't HTTP.
QCoro::Task<QJsonObject> getJSON(QUrl url, QString token, std::shared_ptr<CancelToken> cancel)
{
    HttpRequest request(url, QByteArrayLiteral("GET"));
    request.timeout = searchTimeout;
    request.setHeader(QByteArrayLiteral("Authorization"), bearer(token));
    const HttpResponse response = co_await Telemetry::data(std::move(request), cancel);
    if (!response.isHttp())
        throw ListError::http(0, QStringLiteral("non-HTTP response"));
    if (!response.isSuccess())
        throw ListError::http(response.status, PlayJSON::utf8Text(response.body));
    const QJsonValue answer = PlayJSON::parse(response.body);
    if (!answer.isObject())
        throw ListError::bodyShape(QStringLiteral("response is not a JSON object"));
    co_return answer.toObject();
}

QCoro::Task<bool> canOpenEdit(QString package, QString token, std::shared_ptr<CancelToken> cancel)
{
    // applicationPath throws on a malformed name, and it is called outside the try blocks below.
    // This test turns such a candidate, "my-app.ios" for instance, into a plain "no".
    if (!PlayAddress::isPackageName(package))
        co_return false;
    const QUrl editsURL = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::applicationPath(package) + QStringLiteral("/edits"));
    HttpRequest open(editsURL, QByteArrayLiteral("POST"));
    open.timeout = probeTimeout;
    open.setHeader(QByteArrayLiteral("Authorization"), bearer(token));
    open.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    open.body = QByteArrayLiteral("{}");

    std::optional<QString> editID;
    try {
        const HttpResponse response = co_await Telemetry::data(std::move(open), cancel);
        // A success status alone isn't enough: without a string id there is no edit to close, and
        // the probe answers false. Errors while sending or parsing end the same way.
        if (response.isSuccess()) {
            const QJsonValue answer = PlayJSON::parse(response.body);
            const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
            if (answer.isObject() && id.isString())
                editID = id.toString();
        }
    } catch (const std::exception &) { }
    if (!editID)
        co_return false;

    // Close the edit again so the probe changes nothing; how that goes does not change the answer.
    try {
        const QUrl editURL = PlayAddress::join(PlayAddress::publisherBase(),
            PlayAddress::applicationPath(package) + QStringLiteral("/edits/")
                + PlayAddress::segment(*editID, QStringLiteral("edit id")));
        HttpRequest remove(editURL, QByteArrayLiteral("DELETE"));
        remove.timeout = probeTimeout;
        remove.setHeader(QByteArrayLiteral("Authorization"), bearer(token));
        co_await Telemetry::data(std::move(remove), cancel);
    } catch (const std::exception &) { }
    co_return true;
}

} // namespace

// The message detail carries at most 300 characters of an HTTP body, while m_text keeps all of it.
// The base class is initialized first, so it reads text before the last initializer moves it away.
ListError::ListError(Kind kind, int status, QString text)
    : BrevanoError(QStringLiteral("Google Play's list of apps couldn't be read."),
        kind == Kind::http ? QStringLiteral("HTTP %1: %2").arg(status).arg(PlayJSON::leadingCharacters(text, 300))
                           : text)
    , m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{ }

ListError ListError::http(int status, const QString &body)
{
    return ListError(Kind::http, status, body);
}

ListError ListError::bodyShape(const QString &detail)
{
    return ListError(Kind::bodyShape, 0, detail);
}

QCoro::Task<QList<AppSummary>> listApps(QByteArray keyFile, PlayContext context)
{
    // Copied out first because context is moved into the token request, and the page requests
    // still need the cancel token.
    const std::shared_ptr<CancelToken> cancel = context.cancel;
    const QString token = co_await PlayAuth::accessToken(
        std::move(keyFile), PlayAuth::playDeveloperReportingScope(), std::move(context));

    QList<AppSummary> apps;
    std::optional<QString> pageToken;
    for (int page = 1;; ++page) {
        QString address = QStringLiteral("/v1beta1/apps:search?pageSize=%1").arg(pageSize);
        // Page tokens are opaque and may hold characters such as "+", "&" or "=", which would
        // change the query if left unencoded.
        if (pageToken)
            address += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(*pageToken));
        const QUrl url = PlayAddress::join(PlayAddress::reportingBase(), address);

        // An error on a later page ends the whole listing; apps from earlier pages are not
        // returned.
        const QJsonObject answer = co_await getJSON(url, token, cancel);
        for (const QJsonValue &entry : answer.value(QStringLiteral("apps")).toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject app = entry.toObject();
            QString package;
            // packageName is preferred. Otherwise the resource name is used without its prefix:
            // "apps/com.acme.notes" becomes "com.acme.notes". An entry with neither is skipped.
            if (app.value(QStringLiteral("packageName")).isString())
                package = app.value(QStringLiteral("packageName")).toString();
            else if (app.value(QStringLiteral("name")).isString())
                package = app.value(QStringLiteral("name")).toString().remove(QStringLiteral("apps/"));
            else
                continue;
            if (package.isEmpty())
                continue;
            const QString display = app.value(QStringLiteral("displayName")).toString();
            apps.append({package, display.isEmpty() ? package : display});
        }
        const QJsonValue next = answer.value(QStringLiteral("nextPageToken"));
        if (!next.isString() || next.toString().isEmpty() || page >= maxPages)
            break;
        pageToken = next.toString();
    }

    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps apps whose names compare equal in the order the server sent them. The
    // order of the others depends on the system locale.
    std::stable_sort(apps.begin(), apps.end(),
        [&](const AppSummary &a, const AppSummary &b) { return collator.compare(a.name, b.name) < 0; });
    co_return apps;
}

QStringList packageCandidates(const QString &identifier)
{
    const QString trimmed = identifier.trimmed();
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('.')))
        return {};
    // Order matters, since the probe takes the first hit. "com.acme.notes.ios" gives itself,
    // "com.acme.notes.android", "com.acme.notes.ios.android" and "com.acme.notes.ios.app";
    // "com.acme.app" gives only itself and "com.acme.app.android".
    QStringList candidates {trimmed};
    if (trimmed.endsWith(QLatin1String(".ios")))
        candidates.append(trimmed.chopped(4) + QStringLiteral(".android"));
    candidates.append(trimmed + QStringLiteral(".android"));
    if (!trimmed.endsWith(QLatin1String(".app")))
        candidates.append(trimmed + QStringLiteral(".app"));
    candidates.removeDuplicates();
    return candidates;
}

QCoro::Task<std::optional<QString>> probeEditAccess(QString identifier, QByteArray keyFile, PlayContext context)
{
    // Worked out before the sign-in, so an identifier without candidates costs no request.
    const QStringList candidates = packageCandidates(identifier);
    if (candidates.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<CancelToken> cancel = context.cancel;
    std::optional<QString> token;
    try {
        token
            = co_await PlayAuth::accessToken(std::move(keyFile), PlayAuth::androidPublisherScope(), std::move(context));
    } catch (const std::exception &) { }
    if (!token)
        co_return std::nullopt;
    for (const QString &candidate : candidates) {
        // Checked before each candidate because canOpenEdit swallows exceptions, a cancellation
        // among them, and would only report false.
        if (cancel && cancel->isCancelled())
            co_return std::nullopt;
        if (co_await canOpenEdit(candidate, *token, cancel))
            co_return candidate;
    }
    co_return std::nullopt;
}

} // namespace PlayAppLister
