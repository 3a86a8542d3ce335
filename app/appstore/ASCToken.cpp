/*
 * Signs JWTs for App Store Connect and reuses the latest one until it nears expiry. `Cache::token`
 * reads the clock once, and `make` dates the claims from that same instant.
 */
#include "app/appstore/ASCToken.h"

#include "app/secrets/JWTSigner.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace ASCToken {

namespace {

constexpr qint64 reuseMarginMs = 60'000;

} // namespace

QString make(const ASCUploader::Credentials &credentials, const QDateTime &now, qint64 lifetimeSeconds)
{
    const qint64 iat = now.toMSecsSinceEpoch() / 1000;
    const QJsonObject header {{u"alg"_s, u"ES256"_s}, {u"kid"_s, credentials.keyID}, {u"typ"_s, u"JWT"_s}};
    const QJsonObject claims {{u"iss"_s, credentials.issuerID}, {u"iat"_s, iat}, {u"exp"_s, iat + lifetimeSeconds},
        {u"aud"_s, u"appstoreconnect-v1"_s}};
    return JWTSigner::signES256(header, claims, credentials.p8PEM);
}

Cache::Cache(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock, qint64 lifetimeSeconds)
    : m_credentials(std::move(credentials))
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_lifetimeSeconds(lifetimeSeconds)
{ }

QString Cache::token()
{
    const QDateTime now = m_clock->now();
    // With a lifetime of 1200 seconds a token is reused while younger than 1140; at exactly 60
    // seconds left a new one is signed.
    if (m_cached && now.msecsTo(m_cached->expires) > reuseMarginMs)
        return m_cached->token;
    QString signedToken = make(m_credentials, now, m_lifetimeSeconds);
    // This expiry keeps the milliseconds that `iat` drops, so it can lie up to 999 ms after `exp`;
    // the reuse margin covers the difference.
    m_cached = Cached {signedToken, now.addSecs(m_lifetimeSeconds)};
    return signedToken;
}

} // namespace ASCToken
