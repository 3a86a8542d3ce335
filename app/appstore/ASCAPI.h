#pragma once

#include "app/appstore/ASCToken.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/model/LiveScreenshot.h"
#include "app/model/PublishedScreens.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

class UploadFile;

// The App Store publisher's REST client: one developer key, a cached ES256 token, and the
// operations of the publish steps. One instance per step or screen action, used by one task on
// the main thread; its requests go out one at a time through the instrumented HTTP call.
// Failures are ASCUploader::UploadError, NetworkError / Cancelled from the call,
// JWTSigner::SignError from minting, or ASCAPI::InvalidJSON for an answer that is not JSON.
class ASCAPI
{
public:
    // An answer body that is not JSON.
    class InvalidJSON : public BrevanoError
    {
    public:
        explicit InvalidJSON(const QString &parserMessage);
    };

    // The processing state of an uploaded asset.
    struct DeliveryState
    {
        enum class Kind { complete, processing, failed };
        Kind kind = Kind::processing;
        // Apple's error texts of a failed asset, joined by spaces; none when Apple gave none.
        std::optional<QString> detail;

        friend bool operator==(const DeliveryState &, const DeliveryState &) = default;
    };

    // The settings key of the API's base URL, and its default (Apple's public origin).
    static QString baseURLKey() { return QStringLiteral("appStoreConnect.baseURL"); }
    static QUrl defaultBaseURL();
    // The configured base URL: the setting when it is an http(s) URL, else the default.
    static QUrl configuredBaseURL();

    explicit ASCAPI(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock = Clock::system(),
        std::shared_ptr<CancelToken> cancel = nullptr);
    ASCAPI(const ASCAPI &) = delete;
    ASCAPI &operator=(const ASCAPI &) = delete;

    const QUrl &baseURL() const noexcept { return m_baseURL; }

    // The bearer token: the cached one while more than 60 seconds of it remain, else a new one
    // (valid 1200 seconds). Throws the signer's error; a failure keeps the earlier token cached.
    QString token();

    // The one request primitive. `path` is an API path ("/v1/apps?limit=200") joined to the base
    // URL, or an absolute URL of the same origin (a paged answer's next link). Returns the body
    // of a 2xx answer, which may be empty.
    QCoro::Task<QByteArray> send(QString method, QString path, std::optional<QJsonObject> body = std::nullopt);
    QCoro::Task<QByteArray> get(QString path);

    // Whether an absolute URL may carry this client's token: same scheme, host and port as the
    // base URL.
    bool isSameOrigin(const QUrl &url) const;

    // Apps and versions.
    QCoro::Task<QList<ASCUploader::AppSummary>> listApps();
    QCoro::Task<QString> findApp(QString bundleID);
    QCoro::Task<QString> appStoreVersions(QString appID, std::optional<QString> platformCode = std::nullopt);
    QCoro::Task<QList<std::pair<QString, QString>>> versionStates(QString appID);
    QCoro::Task<QSet<QString>> firstVersionPlatforms(QString appID);

    // Version localizations.
    QCoro::Task<std::optional<QString>> localizationID(QString versionID, QString locale);
    QCoro::Task<QString> ensureLocalization(QString versionID, QString locale);

    // App infos.
    QCoro::Task<QString> editableAppInfoID(QString appID);
    QCoro::Task<QString> appInfoLocalizationID(QString appInfoID, QString locale);
    QCoro::Task<void> patchAppInfoLocalization(QString localizationID, std::optional<QString> name,
        std::optional<QString> subtitle, std::optional<QString> privacyPolicyURL,
        std::optional<QString> privacyPolicyText);

    // Reserves an asset, sends every upload part of the file in the order Apple lists them
    // (without the token) and returns the new resource's identifier. The caller commits.
    QCoro::Task<QString> reserveAndUpload(
        QString type, QJsonObject attributes, QJsonObject relationships, UploadFile &file);

    // Screenshot sets and screenshots.
    QCoro::Task<std::optional<QString>> findScreenshotSet(QString localizationID, QString displayType);
    QCoro::Task<QString> ensureScreenshotSet(QString localizationID, QString displayType);
    QCoro::Task<QList<LiveScreenshot>> listScreenshots(QString setID);
    QCoro::Task<void> deleteScreenshots(QString setID);
    QCoro::Task<void> deleteScreenshot(QString screenshotID);
    QCoro::Task<PublishedScreens::Shot> uploadScreenshot(QString setID, ASCUploader::ScreenshotItem item);
    QCoro::Task<void> reorderScreenshots(QString setID, QStringList screenshotIDs);

    // App previews.
    QCoro::Task<QString> ensurePreviewSet(QString localizationID, QString previewType);
    QCoro::Task<void> deletePreviews(QString setID);
    QCoro::Task<QString> uploadPreviewVideo(QString setID, ASCUploader::PreviewItem item);
    QCoro::Task<DeliveryState> deliveryState(QString type, QString id);

    // Header and search images.
    QCoro::Task<QString> assetLibraryID(QString appID);
    QCoro::Task<QString> uploadAssetLibraryImage(QString libraryID, QUrl file, QString fileName);
    QCoro::Task<void> deletePlacements(QString localizationID, QString placementType);
    QCoro::Task<void> createPlacement(QString localizationID, QString imageID, QString placementType);

    // The video MIME type App Store Connect is told for a file, by its extension.
    static QString videoMimeType(const QUrl &file);
    // The preview URL of a screenshot's image template, scaled to 1152 pixels on its longer side.
    static std::optional<QUrl> previewURL(const QString &templateURL, double width, double height);

private:
    QUrl resolve(const QString &path) const;
    // Sleeps on the clock in short slices so a cancel is noticed while waiting.
    QCoro::Task<void> pause(std::chrono::milliseconds duration);

    const std::shared_ptr<Clock> m_clock;
    const std::shared_ptr<CancelToken> m_cancel;
    const QUrl m_baseURL;
    ASCToken::Cache m_token;
};
