#pragma once

#include "app/appstore/ASCToken.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/BrevanoError.h"
#include "app/core/Clock.h"
#include "app/model/CreativePlacement.h"
#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The read-only side of App Store Connect: the apps a key can see, an app's live listing for
// the store import, and an app's highest build number. Nothing here writes to the store.
namespace ASCDownloader {

class FetchError : public BrevanoError
{
public:
    enum class Kind { httpError, bodyShape, noVersion };

    // Status 0 means the answer was not an HTTP answer at all.
    static FetchError httpError(int status, const QString &body);
    static FetchError bodyShape(const QString &detail);
    static FetchError noVersion();

    Kind kind() const noexcept { return m_kind; }
    int status() const noexcept { return m_status; }
    // The whole answer body of `httpError`, the detail of `bodyShape`.
    const QString &text() const noexcept { return m_text; }
    QString errorDescription() const { return userMessage(); }

private:
    FetchError(Kind kind, int status, QString text, QString description);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
};

struct AppSummary
{
    QString id;
    QString name;
    QString bundleID;

    friend bool operator==(const AppSummary &, const AppSummary &) = default;
};

// One screenshot or preview to download: where it lives and the name the importer files it under.
struct AssetRef
{
    TargetPlatform platform;
    LocaleCode locale;
    QString fileName;
    QUrl remoteURL;

    friend bool operator==(const AssetRef &, const AssetRef &) = default;
};

struct CreativeRef
{
    LocaleCode locale;
    CreativePlacement placement;
    QUrl remoteURL;

    friend bool operator==(const CreativeRef &, const CreativeRef &) = default;
};

// Everything an app shows on the App Store, as texts and remote addresses.
struct FetchedListing
{
    std::optional<QString> appID;
    std::optional<QString> appName;
    std::optional<QString> version;
    bool versionIsOnStore = false;
    QSet<LocaleCode> locales;
    QHash<LocaleCode, QString> name;
    QHash<LocaleCode, QString> subtitle;
    QHash<LocaleCode, QString> fullDescription;
    QHash<LocaleCode, QString> keywords;
    QHash<LocaleCode, QString> whatsNew;
    QHash<LocaleCode, QString> promoText;
    QHash<LocaleCode, QString> marketingURL;
    QHash<LocaleCode, QString> supportURL;
    QHash<LocaleCode, QString> privacyURL;
    QHash<LocaleCode, QString> tvPrivacyPolicy;
    QList<AssetRef> screenshots;
    QList<AssetRef> previews;
    QList<CreativeRef> creatives;
    QSet<TargetPlatform> platforms;
    std::optional<QUrl> iconURL;
};

// One text line of the import's progress; awaited before the reader goes on.
using ProgressHandler = std::function<QCoro::Task<void>(QString)>;

// The reader's own client: GET only, one cached token, no retries. One instance per operation,
// used by one task on the main thread.
class API
{
public:
    struct VersionRef
    {
        QString id;
        QString versionString;
        QString ascPlatform;
        bool isOnStore = false;
    };
    struct VersionLoc
    {
        QString id;
        QString locale;
        std::optional<QString> description, keywords, whatsNew, promotionalText, marketingUrl, supportUrl;
    };
    struct AppInfoLoc
    {
        QString locale;
        std::optional<QString> name, subtitle, privacyPolicyUrl, privacyPolicyText;
    };

    explicit API(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock = Clock::system());
    API(const API &) = delete;
    API &operator=(const API &) = delete;

    // The cached token while more than 60 seconds of it remain, else a new one (1200 seconds).
    QString token();

    // `address` is an API path joined to the configured base URL, or a whole URL, which must be
    // of the base URL's origin (the token goes nowhere else). Returns the answer's top-level
    // object.
    QCoro::Task<QJsonObject> get(QString address);

    // Whether a whole URL has the base URL's scheme, host and port.
    bool isSameOrigin(const QUrl &url) const;

    QCoro::Task<QString> findApp(QString bundleID);
    QCoro::Task<std::optional<QString>> appName(QString appID);
    QCoro::Task<QList<VersionRef>> versions(QString appID);
    QCoro::Task<std::optional<QUrl>> iconURL(QString appID);
    QCoro::Task<QList<VersionLoc>> versionLocalizations(QString versionID);
    QCoro::Task<QList<AssetRef>> screenshots(QString localizationID, LocaleCode locale);
    QCoro::Task<QList<AssetRef>> previews(QString localizationID, LocaleCode locale);
    QCoro::Task<QList<CreativeRef>> creatives(QString localizationID, LocaleCode locale);
    QCoro::Task<std::optional<QString>> appInfoID(QString appID);
    QCoro::Task<QList<AppInfoLoc>> appInfoLocalizations(QString appInfoID);

private:
    QUrl resolve(const QString &address) const;

    const QUrl m_baseURL;
    ASCToken::Cache m_token;
};

// The apps the key can see, sorted by name. Follows the list's next links within the API's own
// origin, at most 20 pages, stopping at a link seen before.
QCoro::Task<QList<AppSummary>> listApps(ASCUploader::Credentials credentials);

// The live listing of the app with this bundle ID. An app the key cannot see throws
// StoreAccessGap; an app without versions throws FetchError::noVersion.
QCoro::Task<FetchedListing> fetch(ASCUploader::Credentials credentials, QString bundleID, ProgressHandler progress);

// The highest build number of the app, or none on any failure.
QCoro::Task<std::optional<qint64>> latestBuildNumber(ASCUploader::Credentials credentials, QString bundleID);
QCoro::Task<std::optional<QString>> lookupAppID(ASCUploader::Credentials credentials, QString bundleID);

// The platform of a screenshot display type or preview type, by the pieces its name contains.
std::optional<TargetPlatform> platformForDisplayType(const QString &type);

// A store image template with its size, bounding-box crop and PNG format filled in.
std::optional<QUrl> filledTemplate(const QString &templateURL, qint64 width, qint64 height);

} // namespace ASCDownloader
