#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/TargetPlatform.h"

#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

namespace ASCUploader {

// The one error of every App Store Connect operation and publish step. Its user message is the
// text the user reads (`errorDescription`); the payload stays readable for callers that decide
// by it (the status of an HTTP refusal, the state of a locked version).
class UploadError : public BrevanoError
{
public:
    enum class Kind {
        unsupportedPlatform,
        appNotFound,
        versionInReview,
        httpError,
        bodyShape,
        readFailed,
        creativeProcessingFailed,
        noEditableVersion,
        creativeAssetsUnavailable,
    };

    static UploadError unsupportedPlatform(TargetPlatform platform);
    static UploadError appNotFound(const QString &bundleID);
    static UploadError versionInReview(const QString &state);
    // Status 0 means the answer was not an HTTP answer at all.
    static UploadError httpError(int status, const QString &text);
    static UploadError bodyShape(const QString &text);
    // `reason` is the reading error's own description.
    static UploadError readFailed(const QUrl &file, const QString &reason);
    static UploadError creativeProcessingFailed(const QString &state);
    static UploadError noEditableVersion();
    static UploadError creativeAssetsUnavailable();

    Kind kind() const noexcept { return m_kind; }
    // The HTTP status of `httpError`; 0 for every other case.
    int status() const noexcept { return m_status; }
    // The text payload: the bundle ID, the version or image state, the answer's text, the shape
    // detail or the reading error; empty for the cases without one.
    const QString &text() const noexcept { return m_text; }
    std::optional<TargetPlatform> platform() const noexcept { return m_platform; }
    const QUrl &file() const noexcept { return m_file; }

    QString errorDescription() const { return userMessage(); }

    // Apple's own explanation in a 4xx error document ("detail", else "title" of each entry,
    // duplicates dropped, joined by a space); nothing for any other error.
    static std::optional<QString> appleMessage(const std::exception &error);

private:
    UploadError(Kind kind, QString description, QString detail);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
    std::optional<TargetPlatform> m_platform;
    QUrl m_file;
};

// A version-localization failure wrapped with the device it happened on, so the listing step
// can name the platform when it writes to more than one version.
class DeviceError : public BrevanoError
{
public:
    DeviceError(QString device, std::exception_ptr underlying);

    const QString &device() const noexcept { return m_device; }
    const std::exception_ptr &underlying() const noexcept { return m_underlying; }

private:
    QString m_device;
    std::exception_ptr m_underlying;
};

// "Your App Store version … has locked its screenshots and text. …" for a locked state (or none).
QString reviewLockMessage(const std::optional<QString> &state);
// Whether an answer's text speaks of a review lock.
bool mentionsReviewLock(const QString &body);

} // namespace ASCUploader
