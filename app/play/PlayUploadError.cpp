/*
 * Builds the errors of the Play publish steps and picks out Google's own words from a refused
 * call. Each factory pairs a sentence for the user with a raw text, and the constructor passes
 * both to BrevanoError. For an HTTP error the raw text is the whole body, which googleMessage
 * later parses again.
 */
#include "app/play/PlayUploadError.h"

#include "app/play/PlayJSON.h"

#include <QJsonObject>

namespace PlayUploader {

// The base class is initialised first, so it still reads text before m_text takes it over by move.
UploadError::UploadError(Kind kind, QString description, QString text, int status, TargetPlatform platform)
    : BrevanoError(std::move(description), kind == Kind::httpError ? PlayJSON::httpErrorText(status, text) : text)
    , m_kind(kind)
    , m_text(std::move(text))
    , m_status(status)
    , m_platform(platform)
{ }

UploadError UploadError::unsupportedPlatform(TargetPlatform platform)
{
    return UploadError(Kind::unsupportedPlatform,
        QStringLiteral("Google Play upload doesn't support %1 (Apple-only platform).").arg(displayName(platform)), {},
        0, platform);
}

UploadError UploadError::invalidServiceAccount(const QString &detail)
{
    return UploadError(Kind::invalidServiceAccount, QStringLiteral("Service-account JSON invalid: ") + detail, detail);
}

UploadError UploadError::oauthFailed(const QString &detail)
{
    return UploadError(Kind::oauthFailed, QStringLiteral("Google OAuth failed: ") + detail, detail);
}

UploadError UploadError::httpError(int status, const QString &body)
{
    // These statuses get a plain "try later" sentence; the status and the start of the body still
    // reach the detail through the constructor.
    const bool busy = status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
    const QString description = busy
        ? QStringLiteral("Google Play is busy right now and didn't accept the upload after several tries. Wait a few "
                         "minutes and publish again.")
        : PlayJSON::httpErrorText(status, body);
    return UploadError(Kind::httpError, description, body, status);
}

UploadError UploadError::bodyShape(const QString &detail)
{
    return UploadError(Kind::bodyShape, QStringLiteral("Play API response shape: ") + detail, detail);
}

UploadError UploadError::replacementFailed(const QString &item, const QString &message)
{
    return UploadError(Kind::replacementFailed,
        QStringLiteral("Nothing was published to Google Play: %1 had been taken out of the draft, but the replacement "
                       "couldn't be sent (%2). The draft was not committed, so your live listing is unchanged. Publish "
                       "again to retry.")
            .arg(item, message),
        message);
}

std::optional<std::pair<QString, QString>> UploadError::googleMessage() const
{
    // 429 is a 4xx status but already has the busy text, so it is left out along with 5xx.
    if (m_kind != Kind::httpError || m_status < 400 || m_status > 499 || m_status == 429)
        return std::nullopt;
    QJsonValue root;
    try {
        root = PlayJSON::parse(m_text.toUtf8());
    } catch (const PlayJSONError &) {
        return std::nullopt;
    }
    // A missing key or a value of another type yields an empty object or an undefined value, so a
    // body of any JSON shape ends at the string check below.
    const QJsonValue message
        = root.toObject().value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
    if (!message.isString())
        return std::nullopt;
    return std::make_pair(QStringLiteral("The Play Store"), message.toString());
}

} // namespace PlayUploader
