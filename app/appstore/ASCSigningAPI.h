#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/BrevanoError.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The request operation of the signing side of App Store Connect (certificates, bundle IDs,
// profiles). Unlike the publisher's and the reader's clients it keeps nothing: every request
// carries a freshly signed token that lives ten minutes. Main thread.
namespace ASCSigningAPI {

class Failure : public BrevanoError
{
public:
    enum class Kind {
        notPermitted, // 401 or 403
        rejected, // any other status outside 2xx
        badResponse, // no URL could be formed, or the answer was not HTTP
    };

    static Failure notPermitted(const QString &message);
    static Failure rejected(const QString &message);
    static Failure badResponse(const QString &message);

    Kind kind() const noexcept { return m_kind; }
    const QString &errorDescription() const noexcept { return userMessage(); }

private:
    Failure(Kind kind, const QString &message);
    Kind m_kind;
};

// Lifetime of every signing token, in seconds.
constexpr qint64 tokenLifetimeSeconds = 600;

// A new ES256 token for the key ("exp" = "iat" + 600). Throws JWTSigner::SignError.
QString token(const ASCUploader::Credentials &credentials);

// The configured App Store Connect base URL with `path` appended, or none when that does not
// give a URL of the same origin (a path not starting with "/", or one that would move the
// token to another host).
std::optional<QUrl> url(const QString &path);

// Sends one request and returns the answer's top-level object (empty when the body is not a JSON
// object). A JSON body sets "Content-Type: application/json"; without one neither is sent.
// Throws Failure, JWTSigner::SignError, or NetworkError from the transport.
QCoro::Task<QJsonObject> send(
    QString method, QString path, ASCUploader::Credentials credentials, std::optional<QJsonObject> body = std::nullopt);

// The "detail" (else "title") of each "errors" entry joined by single spaces; none when there
// is no such text.
std::optional<QString> errorMessage(const QJsonObject &answer);

} // namespace ASCSigningAPI
