#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/Clock.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// Bearer tokens for the App Store Connect API: ES256 signed with the key, naming its key ID and
// issuer, for the audience "appstoreconnect-v1".
namespace ASCToken {

// The lifetime of the API clients' tokens, in seconds.
constexpr qint64 apiLifetimeSeconds = 1200;

// A new token issued at `now` ("iat", whole seconds) that expires `lifetimeSeconds` later.
// Throws JWTSigner::SignError.
QString make(const ASCUploader::Credentials &credentials, const QDateTime &now, qint64 lifetimeSeconds);

// One key's token, reused while more than 60 seconds of it remain. Used by one task at a time.
class Cache
{
public:
    Cache(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock, qint64 lifetimeSeconds);

    // The cached token, or a new one; a failure to sign keeps the earlier token cached.
    QString token();

private:
    struct Cached
    {
        QString token;
        QDateTime expires;
    };

    const ASCUploader::Credentials m_credentials;
    const std::shared_ptr<Clock> m_clock;
    const qint64 m_lifetimeSeconds;
    std::optional<Cached> m_cached;
};

} // namespace ASCToken
