#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A file of a project's media tree that could not be written (folder, atomic write). The model
// sits below the service errors, so this is its own type; `message` names the file, never any
// secret, and is fit for a log line. `sentence` is what the user reads and `path` the place that
// could not be written, so the application core can add why (a full disk, a folder that can't be
// written) when it shows the error.
class MediaFileError : public std::exception
{
public:
    explicit MediaFileError(QString message, QString sentence = {}, QString path = {})
        : m_message(std::move(message))
        , m_sentence(std::move(sentence))
        , m_path(std::move(path))
        , m_what(m_message.toUtf8())
    { }

    const QString &message() const noexcept { return m_message; }
    const QString &sentence() const noexcept { return m_sentence; }
    const QString &path() const noexcept { return m_path; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_sentence;
    QString m_path;
    QByteArray m_what;
};
