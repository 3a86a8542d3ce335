#pragma once

#include <QString>

#include <exception>

// Base of every error a service throws. It carries the text a user may read; technical detail
// (status codes, peer messages) goes in `detail`, which is for logs and the diagnostic store and
// never holds a secret.
class BrevanoError : public std::exception
{
public:
    explicit BrevanoError(QString userMessage, QString detail = {})
        : m_message(std::move(userMessage))
        , m_detail(std::move(detail))
        , m_what(m_message.toUtf8())
    {
    }

    const QString &userMessage() const noexcept { return m_message; }
    const QString &detail() const noexcept { return m_detail; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_what;
};
