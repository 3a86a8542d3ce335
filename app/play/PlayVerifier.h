#pragma once

#include "app/core/BrevanoError.h"
#include "app/play/PlayContext.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Checks of what the user gives the Google Play side: a service-account key file (can it sign
// in?) and a promotional video link (is it one YouTube video?).
namespace PlayVerifier {

// Who the key belongs to. No token material is handed back: the check proves the key works, and
// nothing of the token needs to reach a screen.
struct Verified
{
    QString clientEmail;
    QString projectID;

    friend bool operator==(const Verified &, const Verified &) = default;
};

class VerifyError : public BrevanoError
{
public:
    enum class Kind { invalidJSON, missingField, signingFailed, network, oauthFailure, noAccessToken };

    static VerifyError invalidJSON(const QString &text);
    static VerifyError missingField(const QString &field);
    static VerifyError signingFailed(const QString &text);
    static VerifyError network(const QString &text);
    static VerifyError oauthFailure(const QString &text);
    static VerifyError noAccessToken();

    Kind kind() const noexcept { return m_kind; }
    const QString &text() const noexcept { return m_text; }
    QString errorDescription() const { return userMessage(); }

private:
    VerifyError(Kind kind, QString description, QString text);
    Kind m_kind;
    QString m_text;
};

// Signs an assertion with the key and asks Google's token endpoint for an access token. Throws
// VerifyError (a cancellation passes as Cancelled).
QCoro::Task<Verified> verify(QByteArray keyFile, PlayContext context);

// The verdict on a Play promo-video field.
class VideoLinkCheck
{
public:
    enum class Kind { valid, invalid, empty };

    static VideoLinkCheck valid(QString link) { return VideoLinkCheck(Kind::valid, std::move(link)); }
    static VideoLinkCheck invalid(QString message) { return VideoLinkCheck(Kind::invalid, std::move(message)); }
    static VideoLinkCheck empty() { return VideoLinkCheck(Kind::empty, {}); }

    Kind kind() const { return m_kind; }
    // The canonical watch link (valid) or the message for the user (invalid).
    const QString &text() const { return m_text; }
    friend bool operator==(const VideoLinkCheck &, const VideoLinkCheck &) = default;

private:
    VideoLinkCheck(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    { }
    Kind m_kind;
    QString m_text;
};

// Pure; no network. Every accepted form becomes "https://www.youtube.com/watch?v=<id>".
VideoLinkCheck checkVideoLink(const QString &text);

} // namespace PlayVerifier
