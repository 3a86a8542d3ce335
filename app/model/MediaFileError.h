#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A file of a project's media tree that could not be written (folder, atomic write). The model
// sits below the service errors, so this is its own type; `message` names the file, never any
// secret, and is fit for a log line.
class MediaFileError : public std::exception
{
public:
    explicit MediaFileError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
