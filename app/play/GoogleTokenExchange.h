#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/HttpRequest.h"
#include "app/play/PlayContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>

// The one service-account sign-in of every Google Play client: a JWT assertion signed RS256 with
// the key file's private key, exchanged at Google's token endpoint for an access token (RFC 7523).
// The clients differ only in the points `Flavor` names; each maps `Failure` to its own error.
namespace GoogleTokenExchange {

QString androidPublisherScope();
QString playDeveloperReportingScope();

// A failure of the exchange before its caller turns it into its own error type.
class Failure : public BrevanoError
{
public:
    enum class Kind { invalidServiceAccount, signingFailed, oauthFailed };
    Failure(Kind kind, QString detail);
    Kind kind() const noexcept { return m_kind; }
    const QString &detailText() const noexcept { return m_detailText; }

private:
    Kind m_kind;
    QString m_detailText;
};

struct Flavor
{
    // The sign-in's own client checks token_uri before it reads the clock and signs; the reader's
    // and publisher's copies sign first.
    bool checkEndpointBeforeSigning = true;
    // A signer failure is `signingFailed` with the signer's text, or `oauthFailed` with
    // "JWT signing failed: " and that text.
    bool signerFailureIsOAuth = false;
};

struct Token
{
    QString accessToken;
    QString clientEmail;
};

// The members of a key file that the sign-in reads, after the checks every client shares.
struct KeyFile
{
    QString clientEmail;
    QString privateKey;
    // The token_uri text, or the default endpoint's text when the file names none.
    QString tokenURI;
};

// Steps 1 to 4 of the exchange: throws `Failure` (invalidServiceAccount).
KeyFile readKeyFile(const QByteArray &keyFile);

// Whether a token_uri may receive the assertion: a valid https URL on Google's token host, or a
// loopback URL when the context allows it (tests). Returns the parsed URL, or none.
std::optional<QUrl> acceptedEndpoint(const QString &tokenURI, const PlayContext &context);
// The detail of a token_uri that is not accepted: "invalid token_uri" for text that is no URL at
// all, else one that says the host is not Google's.
QString endpointRefusal(const QString &tokenURI);

// The signed assertion for one scope, issued now by the context's clock and valid for an hour.
// Throws the signer's error.
QString assertion(const KeyFile &key, const QString &scope, const PlayContext &context);

// The form POST that trades the signed assertion for an access token at the endpoint.
HttpRequest tokenRequest(const QUrl &endpoint, const QString &signedAssertion, std::chrono::seconds timeout);

// The whole exchange.
QCoro::Task<Token> exchange(QByteArray keyFile, QString scope, Flavor flavor, PlayContext context);

} // namespace GoogleTokenExchange
