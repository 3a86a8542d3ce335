/*
 * Turns a failure kind into the sentence shown to the user, which goes to the base class with the
 * detail.
 */
#include "app/core/NetworkError.h"

NetworkError::NetworkError(Kind kind, int code, QString detail)
    : BrevanoError(defaultMessage(kind), std::move(detail))
    , m_kind(kind)
    , m_code(code)
{ }

QString NetworkError::defaultMessage(Kind kind)
{
    switch (kind) {
    case Kind::offline:
        return QStringLiteral("You appear to be offline. Check your connection and try again.");
    case Kind::timedOut:
        return QStringLiteral("That took too long to respond. Please try again.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("The secure connection failed. Check your network and try again.");
    case Kind::responseTooLarge:
        return QStringLiteral("The server sent more data than expected.");
    // Left without a `default`, so the compiler can warn when a new kind has no sentence.
    case Kind::other:
        break;
    }
    return QStringLiteral("Couldn't reach the service. Please try again.");
}
