/*
 * Gets an access token for a scope the caller chooses and translates the failures of the shared
 * token exchange into AuthError. accessToken runs one exchange, catches only its Failure type and
 * throws the AuthError of the same kind, so other exceptions leave it untouched. Of the token it
 * gets, it hands back just the access token string.
 */
#include "app/play/PlayAuth.h"

#include "app/play/GoogleTokenExchange.h"

namespace PlayAuth {

// The detail goes to the base class twice, behind the prefix as the user message and alone as the
// detail, and only then is it moved into the member.
AuthError::AuthError(Kind kind, QString prefix, QString detail)
    : BrevanoError(prefix + detail, detail)
    , m_kind(kind)
    , m_detailText(std::move(detail))
{ }

AuthError AuthError::invalidServiceAccount(const QString &detail)
{
    return AuthError(
        Kind::invalidServiceAccount, QStringLiteral("Play Store service account JSON is invalid: "), detail);
}

AuthError AuthError::signingFailed(const QString &detail)
{
    return AuthError(Kind::signingFailed, QStringLiteral("Could not sign the token request: "), detail);
}

AuthError AuthError::oauthFailed(const QString &detail)
{
    return AuthError(Kind::oauthFailed, QStringLiteral("Google rejected the credentials: "), detail);
}

QString androidPublisherScope()
{
    return GoogleTokenExchange::androidPublisherScope();
}

QString playDeveloperReportingScope()
{
    return GoogleTokenExchange::playDeveloperReportingScope();
}

QCoro::Task<QString> accessToken(QByteArray keyFile, QString scope, PlayContext context)
{
    using GoogleTokenExchange::Failure;
    const GoogleTokenExchange::Flavor flavor {.checkEndpointBeforeSigning = true, .signerFailureIsOAuth = false};
    std::optional<Failure> failure;
    GoogleTokenExchange::Token token;
    try {
        token
            = co_await GoogleTokenExchange::exchange(std::move(keyFile), std::move(scope), flavor, std::move(context));
    } catch (const Failure &error) {
        failure = error;
    }
    if (failure) {
        // There is no default branch, so compilers that warn about unhandled enum values can point
        // here when a new failure kind is added.
        switch (failure->kind()) {
        case Failure::Kind::invalidServiceAccount:
            throw AuthError::invalidServiceAccount(failure->detailText());
        case Failure::Kind::signingFailed:
            throw AuthError::signingFailed(failure->detailText());
        case Failure::Kind::oauthFailed:
            throw AuthError::oauthFailed(failure->detailText());
        }
    }
    co_return token.accessToken;
}

} // namespace PlayAuth
