#pragma once

#include "app/core/HttpResponse.h"
#include "app/model/LiveScreenshot.h"
#include "app/play/PlayContext.h"
#include "app/play/PlayUploadError.h"
#include "app/play/PlayUploadPlan.h"
#include "app/secrets/StoreAccessGap.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The Google Play publisher's client for the Android Publisher API v3, one per publish step. It
// holds the step's access token and the service account's e-mail address and nothing else: the
// caller owns the edit. Every request goes through `send`, which repeats transient failures with
// a bounded back-off and turns refusals into access gaps or UploadError. Main thread only.
class PlayAPI
{
public:
    struct UploadedImage
    {
        std::optional<QString> id;
        // Google's SHA-256 of the image, else that of the bytes sent; lower-case hexadecimal.
        QString sha256;
    };

    PlayAPI(QString accessToken, QString clientEmail, PlayContext context = {});
    PlayAPI(const PlayAPI &) = delete;
    PlayAPI &operator=(const PlayAPI &) = delete;

    const QString &clientEmail() const noexcept { return m_clientEmail; }
    const PlayContext &context() const noexcept { return m_context; }

    // 408, 429, 500, 502, 503 and 504.
    static const QSet<int> &retryableStatuses();

    // Sends one request, at most five times. A JSON object, when given, is the body (raw bytes
    // are then ignored). GET, PUT, PATCH and DELETE are repeated after time-outs, dropped and
    // refused connections, failed host look-ups and the retryable statuses. A POST (edit, upload,
    // commit) is repeated only when the failure shows Google never took it in: a refused
    // connection, a failed host look-up, 408 or 429.
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, std::optional<QByteArray> contentType = std::nullopt,
        std::optional<QByteArray> body = std::nullopt, std::optional<QJsonObject> json = std::nullopt);

    // The new edit's id. A 404 (no such app for this account) is an access gap.
    QCoro::Task<QString> createEdit(QString package);
    // PATCH the listing of a language; a 404 (no listing yet) becomes a PUT.
    QCoro::Task<void> updateListing(QString package, QString edit, QString language, PlayUploader::ListingItem item);
    // Reads the file, then uploads it as "image/png".
    QCoro::Task<UploadedImage> uploadImage(
        QString package, QString edit, QString language, QString imageType, QUrl file);
    // Uploads bytes already read. After a failure that leaves open whether Google stored the
    // image (time-out, dropped connection, 5xx), the type's images are listed and an image with
    // the same SHA-256 counts as this upload before anything is sent again.
    QCoro::Task<UploadedImage> uploadImageData(
        QString package, QString edit, QString language, QString imageType, QByteArray bytes);
    // The images of one type; an unknown type or language (404) has none.
    QCoro::Task<QList<LiveScreenshot>> listImages(QString package, QString edit, QString language, QString imageType);
    // Removes every image of a type in a language.
    QCoro::Task<void> deleteImages(QString package, QString edit, QString language, QString imageType);
    // Removes one image by its id.
    QCoro::Task<void> deleteImage(QString package, QString edit, QString language, QString imageType, QString imageID);
    QCoro::Task<QJsonObject> getTrack(QString package, QString edit, QString track);
    QCoro::Task<void> updateTrack(QString package, QString edit, QString track, QJsonObject trackObject);
    // The highest version code uploaded to the edit: app bundles first, then APKs.
    QCoro::Task<std::optional<qint64>> latestVersionCode(QString package, QString edit);
    QCoro::Task<void> commit(QString package, QString edit);
    QCoro::Task<void> deleteEdit(QString package, QString edit);

    // The access gap of a refusal: the package from the address, this account.
    StoreAccessGap accessGap(int status, const QString &text, const QUrl &url) const;

    // The whole file; an unreadable one is UploadError bodyShape "read <name>: <reason>".
    static QByteArray readImage(const QUrl &file);

    // Waits on the clock; a cancellation of the context ends the wait at once with Cancelled.
    static QCoro::Task<void> wait(PlayContext context, std::chrono::milliseconds duration);
    // min(base, 30 s) + jitter, base being Retry-After when given, else 2^(attempt−1) seconds.
    static std::chrono::milliseconds backoff(int attempt, std::optional<double> retryAfterSeconds, double jitter);
    // A Retry-After header that is a plain non-negative decimal number of seconds.
    static std::optional<double> retryAfterSeconds(const std::optional<QByteArray> &header);

private:
    QString m_accessToken;
    QString m_clientEmail;
    PlayContext m_context;
};
