/*
 * Sends one signed request for a single app and turns the outcome into a Result or a VerifyError.
 * The checks run from local to remote: blank fields, signing, transport, HTTP status. So nothing
 * is sent before a token exists. Once the server has answered 200 the key counts as working, and a
 * body that can't be read only leaves the Result with less in it.
 */
#include "app/appstore/ASCVerifier.h"

#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCDocument.h"
#include "app/appstore/ASCToken.h"
#include "app/core/HttpRequest.h"
#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace ASCVerifier {

VerifyError::VerifyError(Kind kind, QString description)
    : BrevanoError(std::move(description))
    , m_kind(kind)
{ }

VerifyError VerifyError::missingField(const QString &field)
{
    VerifyError error(Kind::missingField, u"Missing "_s + field + u'.');
    error.m_text = field;
    return error;
}

VerifyError VerifyError::signingFailed(const QString &detail)
{
    VerifyError error(Kind::signingFailed, u"Could not sign request: "_s + detail);
    error.m_text = detail;
    return error;
}

VerifyError VerifyError::network(const QString &detail)
{
    VerifyError error(Kind::network, u"Network error: "_s + detail);
    error.m_text = detail;
    return error;
}

VerifyError VerifyError::unexpectedStatus(int status, const QString &body)
{
    // The message shows at most the first 200 characters of the body, while text() keeps it whole.
    VerifyError error(
        Kind::unexpectedStatus, u"Apple returned HTTP "_s + QString::number(status) + u". "_s + body.left(200));
    error.m_text = body;
    error.m_status = status;
    return error;
}

VerifyError VerifyError::unauthorized()
{
    return VerifyError(
        Kind::unauthorized, u"Apple rejected the JWT (401). Double-check the Key ID, Issuer ID, and the .p8 file."_s);
}

VerifyError VerifyError::forbidden()
{
    return VerifyError(Kind::forbidden,
        u"The key is valid but lacks permission (403). Verify the key role is at least App Manager."_s);
}

QCoro::Task<Result> verify(
    QString keyID, QString issuerID, QString p8PEM, std::shared_ptr<Clock> clock, std::shared_ptr<CancelToken> cancel)
{
    // The default argument covers only an omitted clock; a null passed explicitly is replaced
    // here, before now() is called on it.
    if (!clock)
        clock = Clock::system();
    // The trimmed IDs are both checked and signed with, so an ID of nothing but spaces counts as
    // missing. The PEM text is passed on untouched.
    const QString kid = keyID.trimmed();
    const QString iss = issuerID.trimmed();
    if (kid.isEmpty())
        throw VerifyError::missingField(u"Key ID"_s);
    if (iss.isEmpty())
        throw VerifyError::missingField(u"Issuer ID"_s);
    if (p8PEM.isEmpty())
        throw VerifyError::missingField(u".p8 key"_s);

    const ASCUploader::Credentials credentials {kid, iss, p8PEM};
    QString token;
    try {
        token = ASCToken::make(credentials, clock->now(), ASCToken::apiLifetimeSeconds);
    } catch (const BrevanoError &error) {
        throw VerifyError::signingFailed(error.userMessage());
    } catch (const std::exception &error) {
        throw VerifyError::signingFailed(QString::fromUtf8(error.what()));
    }

    // setPath() and setQuery() replace whatever path and query the configured base URL has, so a
    // path prefix there has no effect.
    QUrl url = ASCAPI::configuredBaseURL();
    url.setPath(u"/v1/apps"_s);
    url.setQuery(u"limit=1"_s);
    HttpRequest request(url);
    request.timeout = std::chrono::seconds(20);
    request.setHeader("Authorization", "Bearer " + token.toLatin1());

    HttpResponse response;
    // Only NetworkError is translated. The error is held here and thrown after its handler has
    // ended; another exception, such as Cancelled, leaves verify() unchanged.
    std::optional<VerifyError> transport;
    try {
        response = co_await Telemetry::data(std::move(request), cancel);
    } catch (const NetworkError &error) {
        transport = VerifyError::network(error.userMessage());
    }
    if (transport)
        throw *transport;
    if (!response.isHttp())
        throw VerifyError::network(u"Non-HTTP response"_s);
    if (response.status == 403)
        throw VerifyError::forbidden();
    if (response.status == 401)
        throw VerifyError::unauthorized();
    // Statuses other than 200 fail here, a 204 included, since only a 200 is read as an app list.
    if (response.status != 200)
        throw VerifyError::unexpectedStatus(response.status, ASCDocument::utf8OrEmpty(response.body));

    Result result;
    QJsonValue document;
    try {
        document = ASCDocument::parse(response.body);
    } catch (const std::exception &) {
        co_return result;
    }
    const auto top = ASCDocument::object(document);
    if (!top)
        co_return result;
    // The request asks for one app, so the array's size is only a fallback for the count. One
    // entry with a total of 12 gives 12; without a total it gives 1.
    const QJsonArray data = ASCDocument::objectArray(top->value("data"_L1)).value_or(QJsonArray());
    result.appCount = int(data.size());
    if (const auto meta = ASCDocument::object(*top, "meta"_L1)) {
        if (const auto paging = ASCDocument::object(*meta, "paging"_L1)) {
            if (const auto total = ASCDocument::integer(*paging, "total"_L1))
                result.appCount = int(*total);
        }
    }
    // first() needs a non-empty array; an account without apps leaves the name unset.
    if (!data.isEmpty()) {
        if (const auto attributes = ASCDocument::object(data.first().toObject(), "attributes"_L1))
            result.firstAppName = ASCDocument::string(*attributes, "name"_L1);
    }
    co_return result;
}

} // namespace ASCVerifier
