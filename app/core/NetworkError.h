#pragma once

#include "app/core/BrevanoError.h"

// A request that got no answer: the connection failed, timed out or was refused, or the answer
// broke the request's limits. A cancelled request throws `Cancelled` instead, and an answer with
// any HTTP status is not an error at all.
class NetworkError : public BrevanoError
{
public:
    enum class Kind {
        offline, // no route, host not found, refused or lost connection
        timedOut, // the request's time limit passed
        secureConnectionFailed, // TLS handshake or certificate failure
        responseTooLarge, // the body passed the request's size limit
        other,
    };

    // `code` is the QNetworkReply::NetworkError value behind the failure.
    NetworkError(Kind kind, int code, QString detail);

    Kind kind() const noexcept { return m_kind; }
    int code() const noexcept { return m_code; }
    // The error domain of these codes, as rows and reports name it.
    static QString domain() { return QStringLiteral("QNetworkReply"); }

    static QString defaultMessage(Kind kind);

private:
    Kind m_kind;
    int m_code;
};
