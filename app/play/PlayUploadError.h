#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/PeerMessageSource.h"
#include "app/model/TargetPlatform.h"

#include <QByteArray>
#include <QString>

namespace PlayUploader {

// The Google service-account key file as the user supplied it.
struct Credentials
{
    QByteArray serviceAccountJSON;
};

// The error of every Google Play publish step, with its user text. An HTTP refusal quotes
// Google's own message to the user when Google gave one.
class UploadError : public BrevanoError, public PeerMessageSource
{
public:
    enum class Kind {
        unsupportedPlatform,
        invalidServiceAccount,
        oauthFailed,
        httpError,
        bodyShape,
        replacementFailed
    };

    static UploadError unsupportedPlatform(TargetPlatform platform);
    static UploadError invalidServiceAccount(const QString &detail);
    static UploadError oauthFailed(const QString &detail);
    static UploadError httpError(int status, const QString &body);
    static UploadError bodyShape(const QString &detail);
    // An image was removed from the edit and its replacement failed, so the edit was not
    // committed: `item` names what was removed ("the app icon"), `message` why the upload failed.
    static UploadError replacementFailed(const QString &item, const QString &message);

    Kind kind() const noexcept { return m_kind; }
    TargetPlatform platform() const noexcept { return m_platform; }
    int status() const noexcept { return m_status; }
    // The detail text, or for httpError the whole body.
    const QString &text() const noexcept { return m_text; }
    QString errorDescription() const { return userMessage(); }

    // ("The Play Store", Google's message) for a 4xx refusal other than 429 whose body is
    // Google's JSON error; else none.
    std::optional<std::pair<QString, QString>> googleMessage() const;
    std::optional<std::pair<QString, QString>> peerMessage() const override { return googleMessage(); }

private:
    UploadError(Kind kind, QString description, QString text, int status = 0,
        TargetPlatform platform = TargetPlatform::android);
    Kind m_kind;
    QString m_text;
    int m_status;
    TargetPlatform m_platform;
};

} // namespace PlayUploader
