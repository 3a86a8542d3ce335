/*
 * Checks a service-account key file by requesting a token with it, and turns YouTube links into
 * one standard form. The key check runs from local to remote: JSON shape, required fields,
 * signing, endpoint, then the request itself. Each stage throws a VerifyError of its own kind, so
 * the first problem found is the one reported. The link check works on the text alone and makes no
 * request, so a valid result does not show that the video exists. The two share no state.
 */
#include "app/play/PlayVerifier.h"

#include "app/core/Telemetry.h"
#include "app/play/GoogleTokenExchange.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayJSON.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QUrlQuery>

namespace PlayVerifier {

namespace {

// Passed to the token request only; parsing and signing are not covered by it.
constexpr auto verifyTimeout = std::chrono::seconds(20);

QString descriptionOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const BrevanoError *>(&error))
        return own->userMessage();
    return QString::fromUtf8(error.what());
}

// A missing key, a value that is not a string and an empty string all give nullopt, so verify
// reports all three as a missing field. Nothing is trimmed: a string of spaces counts as present.
std::optional<QString> nonEmptyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Accepts exactly 11 characters from ASCII letters, digits, "-" and "_", such as "abc-DEF_123".
// The ranges are spelled out because QChar's letter tests would also accept letters like "é".
bool isVideoID(QStringView text)
{
    if (text.size() != 11)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// text is used twice: the base class is initialised first and gets it as an lvalue, and only then
// is it moved into m_text. Moving it in the base call could leave m_text empty.
VerifyError::VerifyError(Kind kind, QString description, QString text)
    : BrevanoError(std::move(description), text)
    , m_kind(kind)
    , m_text(std::move(text))
{ }

VerifyError VerifyError::invalidJSON(const QString &text)
{
    return VerifyError(Kind::invalidJSON, QStringLiteral("Service-account JSON is invalid: ") + text, text);
}

// The description is the full sentence, while the stored text is the bare field name, for example
// private_key.
VerifyError VerifyError::missingField(const QString &field)
{
    return VerifyError(Kind::missingField, QStringLiteral("Service-account JSON is missing \"%1\".").arg(field), field);
}

VerifyError VerifyError::signingFailed(const QString &text)
{
    return VerifyError(Kind::signingFailed, QStringLiteral("Could not sign request: ") + text, text);
}

VerifyError VerifyError::network(const QString &text)
{
    return VerifyError(Kind::network, QStringLiteral("Network error: ") + text, text);
}

VerifyError VerifyError::oauthFailure(const QString &text)
{
    return VerifyError(Kind::oauthFailure, QStringLiteral("Google rejected the credentials: ") + text, text);
}

VerifyError VerifyError::noAccessToken()
{
    return VerifyError(Kind::noAccessToken, QStringLiteral("Google returned no access token."), {});
}

// Succeeds only on status 200 with a non-empty token. The token itself is then dropped; the caller
// gets the account's email and project.
QCoro::Task<Verified> verify(QByteArray keyFile, PlayContext context)
{
    QJsonValue root;
    try {
        root = PlayJSON::parse(keyFile);
    } catch (const PlayJSONError &error) {
        throw VerifyError::invalidJSON(error.detail());
    }
    if (!root.isObject())
        throw VerifyError::invalidJSON(QStringLiteral("root is not an object"));
    const QJsonObject object = root.toObject();
    // toString() gives an empty string for a missing or non-string value, so such a "type" is
    // refused here like a wrong one.
    if (object.value(QStringLiteral("type")).toString() != QLatin1String("service_account")
        || !object.value(QStringLiteral("type")).isString())
        throw VerifyError::invalidJSON(QStringLiteral("\"type\" is not \"service_account\""));

    GoogleTokenExchange::KeyFile key;
    // The email is checked before the private key, so a file that lacks both reports client_email.
    const auto email = nonEmptyString(object, QStringLiteral("client_email"));
    if (!email)
        throw VerifyError::missingField(QStringLiteral("client_email"));
    key.clientEmail = *email;
    const auto privateKey = nonEmptyString(object, QStringLiteral("private_key"));
    if (!privateKey)
        throw VerifyError::missingField(QStringLiteral("private_key"));
    key.privateKey = *privateKey;
    const QJsonValue tokenURI = object.value(QStringLiteral("token_uri"));
    // The default endpoint applies only when token_uri is absent or not a string. An empty string
    // is kept and has to pass the endpoint check below.
    key.tokenURI
        = tokenURI.isString() ? tokenURI.toString() : PlayAddress::defaultTokenEndpoint().toString(QUrl::FullyEncoded);
    // The project is optional: without it the check can still succeed, with an empty projectID.
    const QJsonValue project = object.value(QStringLiteral("project_id"));
    const QString projectID = project.isString() ? project.toString() : QString();

    QString assertion;
    try {
        // Signing comes before the endpoint check, so a file with an unusable key and a refused
        // token_uri reports signingFailed.
        assertion = GoogleTokenExchange::assertion(key, GoogleTokenExchange::androidPublisherScope(), context);
    } catch (const std::exception &error) {
        throw VerifyError::signingFailed(descriptionOf(error));
    }
    // Must stay ahead of tokenRequest: the signed assertion goes only to an address that
    // acceptedEndpoint has returned.
    const std::optional<QUrl> endpoint = GoogleTokenExchange::acceptedEndpoint(key.tokenURI, context);
    if (!endpoint) {
        // One refusal is recognised by its exact text and reworded; if endpointRefusal words it
        // differently, that wording reaches the user as it is.
        const QString refusal = GoogleTokenExchange::endpointRefusal(key.tokenURI);
        throw VerifyError::invalidJSON(
            refusal == QLatin1String("invalid token_uri") ? QStringLiteral("token_uri is not a valid URL") : refusal);
    }

    HttpRequest request = GoogleTokenExchange::tokenRequest(*endpoint, assertion, verifyTimeout);

    std::optional<HttpResponse> response;
    std::optional<QString> transportFailure;
    try {
        response = co_await Telemetry::data(std::move(request), context.cancel);
    } catch (const Cancelled &) {
        // This handler stands before the std::exception one so that a cancellation reaches the
        // caller as such and is not reported as a network error.
        throw;
    } catch (const std::exception &error) {
        transportFailure = descriptionOf(error);
    }
    if (transportFailure)
        throw VerifyError::network(*transportFailure);
    if (!response->isHttp())
        throw VerifyError::network(QStringLiteral("Non-HTTP response"));

    const QString body = PlayJSON::utf8Text(response->body);
    // A body that is not JSON is no error yet. On status 200 it leads to noAccessToken, and on
    // another status the raw text serves as the detail.
    std::optional<QJsonValue> answer;
    try {
        answer = PlayJSON::parse(response->body);
    } catch (const PlayJSONError &) { }
    if (response->status == 200) {
        const QJsonValue token = answer ? answer->toObject().value(QStringLiteral("access_token")) : QJsonValue();
        // An empty token is no token: nothing could be signed in with it.
        if (!token.isString() || token.toString().isEmpty())
            throw VerifyError::noAccessToken();
        co_return Verified {key.clientEmail, projectID};
    }
    // The detail is error_description if present, else error, else the first 200 characters of the
    // body. Status 400 with error "invalid_grant" and error_description "Invalid JWT" gives "HTTP
    // 400 — Invalid JWT".
    QString detail = PlayJSON::leadingCharacters(body, 200);
    if (answer && answer->isObject()) {
        const QJsonObject error = answer->toObject();
        if (error.value(QStringLiteral("error_description")).isString())
            detail = error.value(QStringLiteral("error_description")).toString();
        else if (error.value(QStringLiteral("error")).isString())
            detail = error.value(QStringLiteral("error")).toString();
    }
    // The detail is filled in last, so a "%1" inside the server's text is not taken for a
    // placeholder.
    throw VerifyError::oauthFailure(QStringLiteral("HTTP %1 — %2").arg(response->status).arg(detail));
}

VideoLinkCheck checkVideoLink(const QString &input)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return VideoLinkCheck::empty();
    // Without a scheme QUrl would read "youtu.be/..." as a path with no host, and the host check
    // below would refuse it.
    const QString text = trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("https://") + trimmed;
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return VideoLinkCheck::invalid(QCoreApplication::translate("PlayVerifier", "That isn't a link."));

    const QString host = url.host().toLower();
    const bool shortLink = host == QLatin1String("youtu.be");
    // The leading dot in the suffix matters: "m.youtube.com" passes, "notyoutube.com" does not.
    if (!shortLink && host != QLatin1String("youtube.com") && !host.endsWith(QLatin1String(".youtube.com")))
        return VideoLinkCheck::invalid(
            QCoreApplication::translate("PlayVerifier", "The Play Store only takes YouTube links."));

    // Skipping empty parts removes the one before the leading slash, so the first entry is the
    // first real path segment.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::optional<QString> id;
    if (shortLink) {
        if (!parts.isEmpty())
            id = parts.first();
    } else if (!parts.isEmpty()) {
        const QString &first = parts.first();
        if (first == QLatin1String("watch")) {
            const QUrlQuery query(url);
            // The first "v" parameter decides, even if its value later fails the ID check.
            for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
                if (name == QLatin1String("v")) {
                    id = value;
                    break;
                }
            }
        } else if ((first == QLatin1String("shorts") || first == QLatin1String("embed")
                       || first == QLatin1String("live") || first == QLatin1String("v"))
            && parts.size() >= 2) {
            // The ID is the segment after the keyword, and later segments are ignored. A bare
            // "/shorts" has no second part, leaves id unset and ends as invalid.
            id = parts.at(1);
        }
    }
    if (id && isVideoID(*id))
        return VideoLinkCheck::valid(QStringLiteral("https://www.youtube.com/watch?v=") + *id);
    return VideoLinkCheck::invalid(
        QCoreApplication::translate("PlayVerifier", "Use the link of one YouTube video, not a playlist or a channel."));
}

} // namespace PlayVerifier
