/*
 * Turns a service-account key file into an access token for one scope. `exchange` runs the steps
 * in order: it reads the key, checks its token_uri, signs a JWT with the private key and posts
 * that JWT to the endpoint, with a helper for each step and no state kept between calls. The
 * flavor can put the endpoint check after the signing, which decides the error reported when both
 * would fail. In either order nothing is sent until the endpoint has been accepted.
 */
#include "app/play/GoogleTokenExchange.h"

#include "app/core/PeerAddress.h"
#include "app/core/Telemetry.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayJSON.h"
#include "app/secrets/JWTSigner.h"

#include <QJsonObject>
#include <chrono>

namespace GoogleTokenExchange {

namespace {

using Kind = Failure::Kind;

constexpr auto tokenTimeout = std::chrono::seconds(30);

// A missing key, null, a number and "" all give nothing, so the caller reports one "missing" error
// for all four.
std::optional<QString> nonEmptyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString androidPublisherScope()
{
    return QStringLiteral("https://www.googleapis.com/auth/androidpublisher");
}

QString playDeveloperReportingScope()
{
    return QStringLiteral("https://www.googleapis.com/auth/playdeveloperreporting");
}

// The base class is initialised before the members, so `detail` is still whole when BrevanoError
// receives it; only the last use may move it.
Failure::Failure(Kind kind, QString detail)
    : BrevanoError(detail, detail)
    , m_kind(kind)
    , m_detailText(std::move(detail))
{ }

KeyFile readKeyFile(const QByteArray &keyFile)
{
    QJsonValue root;
    try {
        root = PlayJSON::parse(keyFile);
    } catch (const PlayJSONError &) {
        // Text that does not parse gets the same message as JSON whose root is an array or a plain
        // value.
        throw Failure(Kind::invalidServiceAccount, QStringLiteral("root is not an object"));
    }
    if (!root.isObject())
        throw Failure(Kind::invalidServiceAccount, QStringLiteral("root is not an object"));
    const QJsonObject object = root.toObject();
    KeyFile key;
    const auto email = nonEmptyString(object, QStringLiteral("client_email"));
    if (!email)
        throw Failure(Kind::invalidServiceAccount, QStringLiteral("missing client_email"));
    key.clientEmail = *email;
    const auto privateKey = nonEmptyString(object, QStringLiteral("private_key"));
    if (!privateKey)
        throw Failure(Kind::invalidServiceAccount, QStringLiteral("missing private_key"));
    key.privateKey = *privateKey;
    // Only a token_uri that is absent or not a string falls back to the default. An empty string
    // is kept and refused later as "invalid token_uri".
    const QJsonValue tokenURI = object.value(QStringLiteral("token_uri"));
    key.tokenURI
        = tokenURI.isString() ? tokenURI.toString() : PlayAddress::defaultTokenEndpoint().toString(QUrl::FullyEncoded);
    return key;
}

std::optional<QUrl> acceptedEndpoint(const QString &tokenURI, const PlayContext &context)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare word parses but has no
    // scheme, so it is refused too.
    const QUrl url(tokenURI, QUrl::StrictMode);
    if (tokenURI.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    if (PlayAddress::isGoogleTokenEndpoint(url))
        return url;
    if (context.allowLoopbackTokenEndpoint && PeerAddress::isLoopback(url))
        return url;
    // The configured default (a setting, never the key file) is trusted like every peer's base URL.
    if (url == PlayAddress::defaultTokenEndpoint())
        return url;
    return std::nullopt;
}

// Call this only after `acceptedEndpoint` gave nothing: it would word a refusal for an accepted
// address too. Its test for invalid text must stay the same as the one there.
QString endpointRefusal(const QString &tokenURI)
{
    const QUrl url(tokenURI, QUrl::StrictMode);
    if (tokenURI.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("invalid token_uri");
    return QStringLiteral("token_uri is not Google's token endpoint");
}

QString assertion(const KeyFile &key, const QString &scope, const PlayContext &context)
{
    const std::shared_ptr<Clock> clock = context.clock ? context.clock : Clock::system();
    // JWT times are whole seconds, so the division drops the milliseconds: 1999 ms gives iat 1 and
    // exp 3601.
    const qint64 issuedAt = clock->now().toMSecsSinceEpoch() / 1000;
    const QJsonObject header {
        {QStringLiteral("alg"), QStringLiteral("RS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject claims {
        {QStringLiteral("iss"), key.clientEmail},
        {QStringLiteral("scope"), scope},
        {QStringLiteral("aud"), key.tokenURI},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("exp"), issuedAt + 3600},
    };
    return JWTSigner::signRS256(header, claims, key.privateKey);
}

HttpRequest tokenRequest(const QUrl &endpoint, const QString &signedAssertion, std::chrono::seconds timeout)
{
    HttpRequest request(endpoint, QByteArrayLiteral("POST"));
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Base64url text and dots need no escaping in a form body.
    request.body = QByteArrayLiteral("grant_type=urn:ietf:params:oauth:grant-type:jwt-bearer&assertion=")
        + signedAssertion.toUtf8();
    request.timeout = timeout;
    return request;
}

// The arguments are taken by value so that the coroutine's frame owns them across the co_await,
// where references to a caller's temporaries could dangle.
QCoro::Task<Token> exchange(QByteArray keyFile, QString scope, Flavor flavor, PlayContext context)
{
    const KeyFile key = readKeyFile(keyFile);

    std::optional<QUrl> endpoint;
    if (flavor.checkEndpointBeforeSigning) {
        endpoint = acceptedEndpoint(key.tokenURI, context);
        if (!endpoint)
            throw Failure(Kind::invalidServiceAccount, endpointRefusal(key.tokenURI));
    }
    QString signedAssertion;
    try {
        signedAssertion = assertion(key, scope, context);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        if (flavor.signerFailureIsOAuth)
            throw Failure(Kind::oauthFailed, QStringLiteral("JWT signing failed: ") + text);
        throw Failure(Kind::signingFailed, text);
    }
    // Still empty here only when the flavor put the check after signing.
    if (!endpoint) {
        endpoint = acceptedEndpoint(key.tokenURI, context);
        if (!endpoint)
            throw Failure(Kind::invalidServiceAccount, endpointRefusal(key.tokenURI));
    }

    HttpRequest request = tokenRequest(*endpoint, signedAssertion, tokenTimeout);

    const HttpResponse response = co_await Telemetry::data(std::move(request), context.cancel);
    if (response.status != 200) {
        // The body is put in by the last `arg`, so a "%1" inside it is not taken for a
        // placeholder. At most 200 characters of it are kept.
        throw Failure(Kind::oauthFailed,
            QStringLiteral("HTTP %1: %2")
                .arg(response.status)
                .arg(PlayJSON::leadingCharacters(PlayJSON::utf8Text(response.body), 200)));
    }
    const QJsonValue answer = PlayJSON::parse(response.body);
    // `toObject` gives an empty object for any other JSON value, so this look-up is harmless
    // before the shape is checked.
    const QJsonValue token = answer.toObject().value(QStringLiteral("access_token"));
    if (!answer.isObject() || !token.isString())
        throw Failure(Kind::oauthFailed, QStringLiteral("no access_token in response"));
    co_return Token {token.toString(), key.clientEmail};
}

} // namespace GoogleTokenExchange
