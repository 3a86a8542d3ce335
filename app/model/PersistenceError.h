#pragma once

#include <QString>
#include <exception>

// A failure of the persistent store (opening, schema, saving). The model sits below the service
// errors, so this is its own type; the profile store turns it into an error with user text.
class PersistenceError : public std::exception
{
public:
    explicit PersistenceError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
