#pragma once

#include "app/core/BrevanoError.h"

#include <QString>

// The error of all GitHub work. `userMessage()` is the sentence for people (GitHub's own
// explanation from an error body added below it); `errorDescription()` the developer text, kept
// as the error's detail.
class GitHubError : public BrevanoError
{
public:
    enum class Kind { http, bodyShape, oauth, notConnected, damagedSignIn, badPublicKey, sealFailed, missingClientSecret };

    static GitHubError http(int status, const QString &body);
    static GitHubError bodyShape(const QString &text);
    static GitHubError oauth(const QString &text);
    static GitHubError notConnected();
    // The account's kept sign-in is there but cannot be read: the account is still connected and
    // is signed in again to replace it. `account` is how the account is shown ("@login").
    static GitHubError damagedSignIn(const QString &account);
    static GitHubError badPublicKey();
    static GitHubError sealFailed();
    static GitHubError missingClientSecret();

    Kind kind() const noexcept { return m_kind; }
    // The HTTP status of `http` (0 for an answer that was not HTTP); 0 for the other kinds.
    int status() const noexcept { return m_status; }
    // The body of `http`, or the text of `bodyShape` and `oauth`.
    const QString &text() const noexcept { return m_text; }
    const QString &errorDescription() const noexcept { return detail(); }

    // GitHub's own explanation in an error body: its "message" and the messages (or codes) of its
    // "errors", else the trimmed body's first 300 characters; empty when there is none.
    static QString bodyDetail(const QString &body);

private:
    GitHubError(Kind kind, int status, QString text, const QString &userMessage, const QString &description);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
};
