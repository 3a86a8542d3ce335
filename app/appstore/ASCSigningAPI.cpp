/*
 * Sends one signed request at a time to App Store Connect and turns the answer into a JSON object
 * or a Failure. A call to send signs a token, joins the path to the configured base URL, passes
 * the request through Telemetry and then sorts the answer by status. Error bodies go through
 * errorMessage, so the text Apple gave reaches the exception. Nothing is shared between calls, so
 * they need no particular order.
 */
#include "app/appstore/ASCSigningAPI.h"

#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCAddress.h"
#include "app/appstore/ASCToken.h"
#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace ASCSigningAPI {

namespace {

constexpr auto requestTimeout = std::chrono::seconds(60);

} // namespace

// The same text serves as both of the base class's messages, so errorDescription gives back
// exactly what the factory was handed.
Failure::Failure(Kind kind, const QString &message)
    : BrevanoError(message, message)
    , m_kind(kind)
{ }

Failure Failure::notPermitted(const QString &message)
{
    return Failure(Kind::notPermitted, message);
}

Failure Failure::rejected(const QString &message)
{
    return Failure(Kind::rejected, message);
}

Failure Failure::badResponse(const QString &message)
{
    return Failure(Kind::badResponse, message);
}

QString token(const ASCUploader::Credentials &credentials)
{
    return ASCToken::make(credentials, QDateTime::currentDateTimeUtc(), tokenLifetimeSeconds);
}

std::optional<QUrl> url(const QString &path)
{
    return ASCAddress::join(ASCAPI::configuredBaseURL(), path);
}

QCoro::Task<QJsonObject> send(
    QString method, QString path, ASCUploader::Credentials credentials, std::optional<QJsonObject> body)
{
    // Signing comes before the address check, so a key that cannot sign throws its own error even
    // when the path is bad too.
    const QString bearer = token(credentials);
    const auto address = url(path);
    if (!address)
        throw Failure::badResponse(u"Bad App Store Connect URL."_s);

    HttpRequest request(*address, method.toLatin1());
    request.timeout = requestTimeout;
    request.setHeader("Authorization", "Bearer " + bearer.toLatin1());
    if (body) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    const HttpResponse response = co_await Telemetry::data(std::move(request));
    // Checked before the status is looked at, since a reply that is not HTTP has no meaningful
    // status.
    if (!response.isHttp())
        throw Failure::badResponse(u"App Store Connect didn't answer."_s);

    // Parsed before the status is judged because refusals carry their reason in the body as well.
    // An empty body, usual after a DELETE, gives an empty object and still counts as success.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QJsonObject answer = document.isObject() ? document.object() : QJsonObject();
    if (response.isSuccess())
        co_return answer;

    // Without a usable text in the body the status stands in, for example "HTTP 500".
    const QString message = errorMessage(answer).value_or(u"HTTP "_s + QString::number(response.status));
    if (response.status == 401 || response.status == 403)
        throw Failure::notPermitted(message);
    throw Failure::rejected(message);
}

std::optional<QString> errorMessage(const QJsonObject &answer)
{
    const QJsonValue errors = answer.value("errors"_L1);
    if (!errors.isArray())
        return std::nullopt;
    // An entry with detail "A" followed by one with just the title "B" gives "A B"; an entry with
    // neither adds nothing.
    QStringList texts;
    for (const QJsonValue &entry : errors.toArray()) {
        const QJsonObject error = entry.toObject();
        const QJsonValue detail = error.value("detail"_L1);
        const QJsonValue title = error.value("title"_L1);
        if (detail.isString())
            texts.append(detail.toString());
        else if (title.isString())
            texts.append(title.toString());
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(u' ');
}

} // namespace ASCSigningAPI
