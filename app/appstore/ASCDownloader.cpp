/*
 * Reads listings, app lists and build numbers from App Store Connect and turns the JSON into plain
 * values. A listing import runs through fetch: it looks up the app's id, which the later addresses
 * are built from, then the versions, each version's localizations with their images and videos,
 * and last the app information. API's readers all go through API::get, which pins the address to
 * the configured origin, adds the bearer token and accepts only a JSON object. Build number
 * lookups use ASCSigningAPI instead and answer with nothing when a request fails.
 */
#include "app/appstore/ASCDownloader.h"

#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCAddress.h"
#include "app/appstore/ASCDocument.h"
#include "app/appstore/ASCPlatforms.h"
#include "app/appstore/ASCSigningAPI.h"
#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"
#include "app/secrets/StoreAccessGap.h"

#include <QCollator>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcASCRead, "brevano.appstore.reader")

using namespace Qt::Literals::StringLiterals;

namespace ASCDownloader {

namespace {

constexpr auto apiTimeout = std::chrono::seconds(60);
// At 200 apps a page this lets listApps read up to 4000 apps.
constexpr int maxAppPages = 20;

using ASCDocument::arrayOrEmpty;

// Unlike arrayOrEmpty this keeps a missing array apart from an empty one, for callers that treat
// the first as a malformed answer and the second as "nothing found".
std::optional<QJsonArray> array(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
}

// An element of the wrong type becomes an empty object whose fields all read as missing. The loops
// below then skip it without a type check of their own.
QJsonObject objectOrEmpty(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// The filled template of an "imageAsset"-shaped object, when it has all three values.
std::optional<QUrl> assetURL(const QJsonObject &asset)
{
    // The asset's own width and height go into the template, so the image is asked for at its
    // stated size. A size such as 2.5 reads as missing and gives no URL.
    const auto templateURL = ASCDocument::string(asset, "templateUrl"_L1);
    const auto width = ASCDocument::integer(asset, "width"_L1);
    const auto height = ASCDocument::integer(asset, "height"_L1);
    if (!templateURL || !width || !height)
        return std::nullopt;
    return filledTemplate(*templateURL, *width, *height);
}

// A text to store: present and not empty.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Texts of the first version win, and later versions only fill locales still without one. If the
// first has keywords "a" for en-US and the second has "b" for en-US and "c" for fr, the result is
// "a" for en-US and "c" for fr. An empty text counts as missing, so it cannot block a later one.
void mergeVersionText(
    QHash<LocaleCode, QString> &into, const LocaleCode &locale, const std::optional<QString> &text, bool firstVersion)
{
    if (!hasText(text))
        return;
    if (firstVersion || !into.contains(locale))
        into.insert(locale, *text);
}

// For app information, which is read once, so there is no order between versions to respect; a
// repeated locale takes the last text.
void setText(QHash<LocaleCode, QString> &into, const LocaleCode &locale, const std::optional<QString> &text)
{
    if (hasText(text))
        into.insert(locale, *text);
}

} // namespace

// --- FetchError -----------------------------------------------------------------------------

FetchError::FetchError(Kind kind, int status, QString text, QString description)
    : BrevanoError(description, text)
    , m_kind(kind)
    , m_status(status)
    , m_text(std::move(text))
{ }

// The description quotes at most the first 300 characters of the body, while the text field keeps
// all of it. A body of 1000 characters is thus cut in the message but whole in the error.
FetchError FetchError::httpError(int status, const QString &body)
{
    return FetchError(
        Kind::httpError, status, body, u"ASC API HTTP "_s + QString::number(status) + u": "_s + body.left(300));
}

// For an answer or address that cannot be used, as opposed to a refused request; the status is 0
// because no HTTP status is at fault.
FetchError FetchError::bodyShape(const QString &detail)
{
    return FetchError(Kind::bodyShape, 0, detail, u"ASC API response shape: "_s + detail);
}

FetchError FetchError::noVersion()
{
    return FetchError(Kind::noVersion, 0, {},
        QCoreApplication::translate(
            "ASCDownloader", "This app has no App Store version yet, so there's nothing to import."));
}

// --- Client ---------------------------------------------------------------------------------

API::API(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock)
    : m_baseURL(ASCAPI::configuredBaseURL())
    , m_token(std::move(credentials), std::move(clock), ASCToken::apiLifetimeSeconds)
{ }

QString API::token()
{
    return m_token.token();
}

// Lets listApps stop quietly at a link to another origin. Passing the same link to get would make
// resolve throw and lose the apps already read.
bool API::isSameOrigin(const QUrl &url) const
{
    return ASCAddress::isSameOrigin(url, m_baseURL);
}

// Turns both ways of having no URL into errors, so get has an address whenever this returns.
// Strict parsing rejects a malformed whole URL instead of repairing it.
QUrl API::resolve(const QString &address) const
{
    const ASCAddress::Resolved target = ASCAddress::resolve(m_baseURL, address, QUrl::StrictMode);
    // Tested first, because the URL is missing in this case as well and the next check would
    // report it as invalid.
    if (target.otherOrigin)
        throw FetchError::bodyShape(u"refused a URL outside the App Store Connect API"_s);
    if (!target.url)
        throw FetchError::bodyShape(u"request address is not a valid URL"_s);
    return *target.url;
}

// The one place where this client sends a request. It throws FetchError for a refused address, a
// failed status or JSON that is not an object, and lets ASCAPI::InvalidJSON through when the body
// is not JSON at all.
QCoro::Task<QJsonObject> API::get(QString address)
{
    // Asked of m_token for each request and not held for a whole import, since a token has a
    // limited lifetime and an import makes many requests.
    const QString bearer = token();
    // resolve throws before anything is sent, so the bearer token is attached only to an address
    // of the API's origin.
    HttpRequest request(resolve(address), "GET");
    request.timeout = apiTimeout;
    request.setHeader("Authorization", "Bearer " + bearer.toLatin1());
    const HttpResponse response = co_await Telemetry::data(std::move(request));
    if (!response.isHttp())
        throw FetchError::httpError(0, u"non-HTTP response"_s);
    if (!response.isSuccess())
        throw FetchError::httpError(response.status, ASCDocument::utf8OrEmpty(response.body));
    const QJsonValue document = ASCDocument::parse(response.body);
    if (!document.isObject())
        throw FetchError::bodyShape(u"response is not a JSON object"_s);
    co_return document.toObject();
}

// Both a 403 and an answer without a matching app become StoreAccessGap, which carries the bundle
// ID and the technical detail. Other failures, a 401 for example, pass through unchanged.
QCoro::Task<QString> API::findApp(QString bundleID)
{
    QJsonObject top;
    try {
        top = co_await get(u"/v1/apps?filter[bundleId]="_s + ASCAddress::queryEncoded(bundleID) + u"&limit=1"_s);
    } catch (const FetchError &error) {
        if (error.kind() == FetchError::Kind::httpError && error.status() == 403)
            throw StoreAccessGap(StoreAccessGap::Store::appStore, StoreAccessGap::Purpose::importing, bundleID,
                std::nullopt, error.errorDescription());
        throw;
    }
    const auto data = array(top, "data"_L1);
    // No array means a malformed answer; an empty array is a valid "no such app" and is handled
    // next, together with a first entry that has no id.
    if (!data)
        throw FetchError::bodyShape(u"apps lookup: missing data array"_s);
    const auto id = data->isEmpty() ? std::nullopt : ASCDocument::string(objectOrEmpty(data->first()), "id"_L1);
    if (!id)
        throw StoreAccessGap(StoreAccessGap::Store::appStore, StoreAccessGap::Purpose::importing, bundleID,
            std::nullopt, u"ASC API: no app matched filter[bundleId]="_s + bundleID);
    co_return *id;
}

// Gives nothing when any level of the answer is missing. Request errors do throw, and fetch
// catches them because an import can do without the name.
QCoro::Task<std::optional<QString>> API::appName(QString appID)
{
    const QJsonObject top = co_await get(u"/v1/apps/"_s + appID);
    const auto data = ASCDocument::object(top, "data"_L1);
    const auto attributes = data ? ASCDocument::object(*data, "attributes"_L1) : std::nullopt;
    co_return attributes ? ASCDocument::string(*attributes, "name"_L1) : std::nullopt;
}

QCoro::Task<QList<API::VersionRef>> API::versions(QString appID)
{
    const QJsonObject top = co_await get(u"/v1/apps/"_s + appID + u"/appStoreVersions?limit=200"_s);
    const auto data = array(top, "data"_L1);
    // Treated as an error and not as an empty list, because fetch reads an empty list as an app
    // without any version and tells the user so.
    if (!data)
        throw FetchError::bodyShape(u"appStoreVersions: missing data array"_s);
    QList<VersionRef> refs;
    for (const ASCPlatforms::VersionRow &row : ASCPlatforms::versionRows(*data)) {
        // Either of these two states marks the version as on the store; a version in any other
        // state is not.
        refs.append({row.id, row.versionString, row.ascPlatform,
            row.state == u"READY_FOR_SALE" || row.state == u"READY_FOR_DISTRIBUTION"});
    }
    co_return refs;
}

// Takes the icon from the most recently uploaded build: sorted by falling upload date and limited
// to one. If that build has no icon template the result is empty, and no older build is tried.
QCoro::Task<std::optional<QUrl>> API::iconURL(QString appID)
{
    const QJsonObject top = co_await get(
        u"/v1/builds?filter[app]="_s + appID + u"&sort=-uploadedDate&limit=1&fields[builds]=iconAssetToken"_s);
    const QJsonArray data = arrayOrEmpty(top, "data"_L1);
    if (data.isEmpty())
        co_return std::nullopt;
    const QJsonObject attributes = ASCPlatforms::attributes(objectOrEmpty(data.first()));
    const auto token = ASCDocument::object(attributes, "iconAssetToken"_L1);
    const auto templateURL = token ? ASCDocument::string(*token, "templateUrl"_L1) : std::nullopt;
    // The size is fixed here, unlike for screenshots, where the asset's own width and height are
    // used.
    co_return templateURL ? filledTemplate(*templateURL, 1024, 1024) : std::nullopt;
}

// Entries without an id or a locale are skipped: the id is needed to ask for screenshots and
// previews, the locale to file the texts. Missing texts stay empty optionals, which
// mergeVersionText passes over.
QCoro::Task<QList<API::VersionLoc>> API::versionLocalizations(QString versionID)
{
    const QJsonObject top
        = co_await get(u"/v1/appStoreVersions/"_s + versionID + u"/appStoreVersionLocalizations?limit=200"_s);
    QList<VersionLoc> locs;
    for (const QJsonValue &element : arrayOrEmpty(top, "data"_L1)) {
        const QJsonObject resource = objectOrEmpty(element);
        const auto id = ASCDocument::string(resource, "id"_L1);
        const auto attributes = ASCDocument::object(resource, "attributes"_L1);
        const auto locale = attributes ? ASCDocument::string(*attributes, "locale"_L1) : std::nullopt;
        if (!id || !locale)
            continue;
        locs.append({*id, *locale, ASCDocument::string(*attributes, "description"_L1),
            ASCDocument::string(*attributes, "keywords"_L1), ASCDocument::string(*attributes, "whatsNew"_L1),
            ASCDocument::string(*attributes, "promotionalText"_L1), ASCDocument::string(*attributes, "marketingUrl"_L1),
            ASCDocument::string(*attributes, "supportUrl"_L1)});
    }
    co_return locs;
}

// Takes one request for the list of sets and one more for each set whose display type maps to a
// known platform.
QCoro::Task<QList<AssetRef>> API::screenshots(QString localizationID, LocaleCode locale)
{
    const QJsonObject sets
        = co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID + u"/appScreenshotSets?limit=200"_s);
    QList<AssetRef> refs;
    // Numbered on across the sets of one platform (two iPhone sizes both land in the iPhone
    // folder of this language), so no file of one set takes the name of another's.
    QHash<TargetPlatform, int> positions;
    for (const QJsonValue &setValue : arrayOrEmpty(sets, "data"_L1)) {
        const QJsonObject set = objectOrEmpty(setValue);
        const auto setID = ASCDocument::string(set, "id"_L1);
        const auto attributes = ASCDocument::object(set, "attributes"_L1);
        const auto type = attributes ? ASCDocument::string(*attributes, "screenshotDisplayType"_L1) : std::nullopt;
        const auto platform = type ? platformForDisplayType(*type) : std::nullopt;
        // Skipped before the second request, so a set of an unknown display type costs no further
        // call.
        if (!setID || !platform)
            continue;
        const QJsonObject shots = co_await get(u"/v1/appScreenshotSets/"_s + *setID + u"/appScreenshots?limit=200"_s);
        // Continues the platform's count: after a set of three iPhone shots the next iPhone set
        // starts at 04. The reference stays valid because nothing is inserted into `positions`
        // while the inner loop runs.
        int &position = positions[*platform];
        for (const QJsonValue &shotValue : arrayOrEmpty(shots, "data"_L1)) {
            // Counted before the URL is checked, so numbers follow the place in the set. If the
            // second of three shots has no usable image, the files are 01 and 03.
            ++position;
            const auto asset = ASCDocument::object(ASCPlatforms::attributes(objectOrEmpty(shotValue)), "imageAsset"_L1);
            const auto url = asset ? assetURL(*asset) : std::nullopt;
            if (url)
                refs.append({*platform, locale, QString::asprintf("%02d-imported.png", position), *url});
        }
    }
    co_return refs;
}

// Follows the same two steps as screenshots, but a preview carries a ready video URL, so no
// template has to be filled.
QCoro::Task<QList<AssetRef>> API::previews(QString localizationID, LocaleCode locale)
{
    const QJsonObject sets
        = co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID + u"/appPreviewSets?limit=200"_s);
    QList<AssetRef> refs;
    for (const QJsonValue &setValue : arrayOrEmpty(sets, "data"_L1)) {
        const QJsonObject set = objectOrEmpty(setValue);
        const auto setID = ASCDocument::string(set, "id"_L1);
        const auto attributes = ASCDocument::object(set, "attributes"_L1);
        const auto type = attributes ? ASCDocument::string(*attributes, "previewType"_L1) : std::nullopt;
        const auto platform = type ? platformForDisplayType(*type) : std::nullopt;
        if (!setID || !platform)
            continue;
        const QJsonObject videos = co_await get(u"/v1/appPreviewSets/"_s + *setID + u"/appPreviews?limit=200"_s);
        int position = 0;
        for (const QJsonValue &videoValue : arrayOrEmpty(videos, "data"_L1)) {
            ++position;
            const auto videoURL
                = ASCDocument::string(ASCPlatforms::attributes(objectOrEmpty(videoValue)), "videoUrl"_L1);
            if (!videoURL)
                continue;
            const QUrl url(*videoURL);
            if (url.isValid() && !url.isEmpty())
                refs.append({*platform, locale, QString::asprintf("%02d-preview.mov", position), url});
        }
    }
    co_return refs;
}

// One request brings both the placements and, through include=image, the images they point to. The
// two are joined here by image id.
QCoro::Task<QList<CreativeRef>> API::creatives(QString localizationID, LocaleCode locale)
{
    const QJsonObject top = co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID
        + u"/placements?filter[placementType]=PRODUCT_PAGE_HEADER_ASSET,APP_STORE_SEARCH_RESULTS_ASSET"
          u"&include=image&limit=50"_s);
    // Built first, since the placements below hold only an image id and need the finished map to
    // find its URL.
    QHash<QString, QUrl> images;
    for (const QJsonValue &value : arrayOrEmpty(top, "included"_L1)) {
        const QJsonObject resource = objectOrEmpty(value);
        const auto id = ASCDocument::string(resource, "id"_L1);
        // A missing type compares unequal to the text, so an untyped resource is skipped like one
        // of another type.
        if (ASCDocument::string(resource, "type"_L1) != u"appAssetLibraryImages"_s || !id)
            continue;
        const auto asset = ASCDocument::object(ASCPlatforms::attributes(resource), "imageAsset"_L1);
        if (const auto url = asset ? assetURL(*asset) : std::nullopt)
            images.insert(*id, *url);
    }
    QList<CreativeRef> refs;
    for (const QJsonValue &value : arrayOrEmpty(top, "data"_L1)) {
        const QJsonObject placement = objectOrEmpty(value);
        const auto type = ASCDocument::string(ASCPlatforms::attributes(placement), "placementType"_L1);
        std::optional<CreativePlacement> kind;
        if (type == u"PRODUCT_PAGE_HEADER_ASSET"_s)
            kind = CreativePlacement::header;
        else if (type == u"APP_STORE_SEARCH_RESULTS_ASSET"_s)
            kind = CreativePlacement::searchResults;
        if (!kind)
            continue;
        const QJsonObject relationships = objectOrEmpty(placement.value("relationships"_L1));
        const QJsonObject image = objectOrEmpty(relationships.value("image"_L1));
        // Follows relationships, image, data and id. A missing level becomes an empty object, so a
        // broken chain simply ends without an id.
        const auto imageID = ASCDocument::string(objectOrEmpty(image.value("data"_L1)), "id"_L1);
        // A placement whose image was not included, or had no usable URL, is left out instead of
        // being added with an empty address.
        if (imageID && images.contains(*imageID))
            refs.append({locale, *kind, images.value(*imageID)});
    }
    co_return refs;
}

// Takes the first app info of the answer. With none, fetch skips the app information and the
// listing keeps its other texts.
QCoro::Task<std::optional<QString>> API::appInfoID(QString appID)
{
    const QJsonObject top = co_await get(u"/v1/apps/"_s + appID + u"/appInfos?limit=10"_s);
    const QJsonArray data = arrayOrEmpty(top, "data"_L1);
    co_return data.isEmpty() ? std::nullopt : ASCDocument::string(objectOrEmpty(data.first()), "id"_L1);
}

QCoro::Task<QList<API::AppInfoLoc>> API::appInfoLocalizations(QString appInfoID)
{
    const QJsonObject top = co_await get(u"/v1/appInfos/"_s + appInfoID + u"/appInfoLocalizations?limit=200"_s);
    QList<AppInfoLoc> locs;
    for (const QJsonValue &element : arrayOrEmpty(top, "data"_L1)) {
        const auto attributes = ASCDocument::object(objectOrEmpty(element), "attributes"_L1);
        const auto locale = attributes ? ASCDocument::string(*attributes, "locale"_L1) : std::nullopt;
        // Only the locale is required here; no further request is made for these entries, so their
        // id is not read.
        if (!locale)
            continue;
        locs.append({*locale, ASCDocument::string(*attributes, "name"_L1),
            ASCDocument::string(*attributes, "subtitle"_L1), ASCDocument::string(*attributes, "privacyPolicyUrl"_L1),
            ASCDocument::string(*attributes, "privacyPolicyText"_L1)});
    }
    co_return locs;
}

// --- Operations -----------------------------------------------------------------------------

QCoro::Task<QList<AppSummary>> listApps(ASCUploader::Credentials credentials)
{
    API client(std::move(credentials));
    // The first address is a path joined to the base; later ones are whole URLs taken from the
    // answer's next link. get accepts both.
    QString address = u"/v1/apps?limit=200&fields[apps]=name,bundleId"_s;
    QSet<QString> requested;
    QList<AppSummary> apps;
    for (int page = 1;; ++page) {
        requested.insert(address);
        const QJsonObject top = co_await client.get(address);
        // Stricter than the readers above: one element that is not an object makes the whole page
        // a shape error. An object that merely lacks an id, name or bundle ID is only left out.
        const auto data = ASCDocument::objectArray(top.value("data"_L1));
        if (!data)
            throw FetchError::bodyShape(u"apps list: missing data array"_s);
        for (const QJsonValue &element : *data) {
            const QJsonObject app = element.toObject();
            const auto id = ASCDocument::string(app, "id"_L1);
            const auto attributes = ASCDocument::object(app, "attributes"_L1);
            const auto bundleID = attributes ? ASCDocument::string(*attributes, "bundleId"_L1) : std::nullopt;
            const auto name = attributes ? ASCDocument::string(*attributes, "name"_L1) : std::nullopt;
            if (id && bundleID && name)
                apps.append({*id, *name, *bundleID});
        }
        const auto links = ASCDocument::object(top, "links"_L1);
        const auto next = links ? ASCDocument::string(*links, "next"_L1) : std::nullopt;
        if (!next)
            break;
        // The token rides along on every page, so only the API's own origin is followed, and a
        // server that keeps linking on cannot keep us paging for ever.
        if (!next->startsWith(u"http") || !client.isSameOrigin(QUrl(*next, QUrl::StrictMode))) {
            qCWarning(lcASCRead) << "Not following an apps page link outside the App Store Connect API";
            break;
        }
        if (requested.contains(*next)) {
            qCWarning(lcASCRead) << "The apps list links back to a page already read; stopping";
            break;
        }
        // The current page has already been added, so exactly maxAppPages pages are kept and only
        // the following link is dropped.
        if (page == maxAppPages) {
            qCWarning(lcASCRead) << "The apps list has more than" << maxAppPages << "pages; stopping";
            break;
        }
        address = *next;
    }
    // Sorts names as a reader expects. A plain character comparison would put "Zoo" before
    // "apple", since Z is 90 and a is 97. The stable sort keeps the API's order for names that
    // compare equal.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(),
        [&](const AppSummary &a, const AppSummary &b) { return collator.compare(a.name, b.name) < 0; });
    co_return apps;
}

// Reads everything one request after another and reports each stage. A failed app name, icon or
// creative image is logged and left out; any other failed request ends the import with its error,
// and no partial listing is returned.
QCoro::Task<FetchedListing> fetch(ASCUploader::Credentials credentials, QString bundleID, ProgressHandler progress)
{
    API client(std::move(credentials));
    // This lambda is itself a coroutine and uses `progress` by reference, so each call must be
    // awaited before fetch ends. With no handler given it does nothing.
    auto report = [&](QString line) -> QCoro::Task<void> {
        if (progress)
            co_await progress(std::move(line));
    };

    co_await report(u"Looking up "_s + bundleID + u" on App Store Connect…"_s);
    const QString appID = co_await client.findApp(bundleID);

    std::optional<QString> appName;
    try {
        appName = co_await client.appName(appID);
    } catch (const std::exception &error) {
        qCInfo(lcASCRead) << "App name not read:" << error.what();
    }

    co_await report(u"Finding the latest version…"_s);
    const QList<API::VersionRef> versions = co_await client.versions(appID);
    // Checked before the first version is used, because first() on an empty list is not allowed.
    if (versions.isEmpty())
        throw FetchError::noVersion();

    FetchedListing listing;
    listing.appID = appID;
    listing.appName = appName;
    // The first row gives the listing's version number, and its texts also take precedence in the
    // merge below.
    listing.version = versions.first().versionString;
    listing.versionIsOnStore = versions.first().isOnStore;

    try {
        listing.iconURL = co_await client.iconURL(appID);
    } catch (const std::exception &error) {
        qCInfo(lcASCRead) << "App icon not read:" << error.what();
    }

    // Collects the platforms of all versions. One with an unknown platform adds nothing here, but
    // its localizations are still read below under its raw platform name.
    for (const API::VersionRef &version : versions) {
        if (const auto platform = ASCPlatforms::targetPlatform(version.ascPlatform))
            listing.platforms.insert(*platform);
    }

    bool firstVersion = true;
    for (const API::VersionRef &version : versions) {
        const auto platform = ASCPlatforms::targetPlatform(version.ascPlatform);
        const QString label = platform ? displayName(*platform) : version.ascPlatform;
        co_await report(u"Reading "_s + label + u" version localizations…"_s);
        const QList<API::VersionLoc> locs = co_await client.versionLocalizations(version.id);
        for (const API::VersionLoc &loc : locs) {
            const LocaleCode locale(loc.locale);
            // Added even if all texts are empty, so the listing knows every language that exists
            // on the store.
            listing.locales.insert(locale);
            mergeVersionText(listing.fullDescription, locale, loc.description, firstVersion);
            mergeVersionText(listing.keywords, locale, loc.keywords, firstVersion);
            mergeVersionText(listing.whatsNew, locale, loc.whatsNew, firstVersion);
            mergeVersionText(listing.promoText, locale, loc.promotionalText, firstVersion);
            mergeVersionText(listing.marketingURL, locale, loc.marketingUrl, firstVersion);
            mergeVersionText(listing.supportURL, locale, loc.supportUrl, firstVersion);

            co_await report(
                LocaleCode::flag(locale) + u" "_s + loc.locale + u" · "_s + label + u" — reading screenshots…"_s);
            // Images and previews are gathered from every version and not merged like the texts.
            // An error in either call ends the import.
            listing.screenshots += co_await client.screenshots(loc.id, locale);
            listing.previews += co_await client.previews(loc.id, locale);
            // Creative images are asked for only on iOS versions, and a failure costs just this
            // locale's creatives.
            if (version.ascPlatform == u"IOS") {
                try {
                    listing.creatives += co_await client.creatives(loc.id, locale);
                } catch (const std::exception &error) {
                    qCInfo(lcASCRead) << "Creative images not read for" << loc.locale << ":" << error.what();
                }
            }
        }
        // Changed only after all locales of the first version were merged, so each of them has
        // precedence over later versions.
        firstVersion = false;
    }

    co_await report(u"Reading app information…"_s);
    if (const auto infoID = co_await client.appInfoID(appID)) {
        for (const API::AppInfoLoc &loc : co_await client.appInfoLocalizations(*infoID)) {
            const LocaleCode locale(loc.locale);
            // A language may exist only in the app information, so it is added here too; the set
            // ignores one already present.
            listing.locales.insert(locale);
            setText(listing.name, locale, loc.name);
            setText(listing.subtitle, locale, loc.subtitle);
            setText(listing.privacyURL, locale, loc.privacyPolicyUrl);
            setText(listing.tvPrivacyPolicy, locale, loc.privacyPolicyText);
        }
    }
    co_return listing;
}

// Answers nothing both when the request fails and when no app matches, so latestBuildNumber treats
// the two alike. The failure itself goes only to the log.
QCoro::Task<std::optional<QString>> lookupAppID(ASCUploader::Credentials credentials, QString bundleID)
{
    QJsonObject top;
    try {
        const QString path = u"/v1/apps?filter[bundleId]="_s + ASCAddress::queryEncoded(bundleID) + u"&limit=1"_s;
        top = co_await ASCSigningAPI::send(u"GET"_s, path, std::move(credentials));
    } catch (const std::exception &error) {
        qCInfo(lcASCRead) << "App lookup for the build number failed:" << error.what();
        co_return std::nullopt;
    }
    const QJsonArray data = arrayOrEmpty(top, "data"_L1);
    co_return data.isEmpty() ? std::nullopt : ASCDocument::string(objectOrEmpty(data.first()), "id"_L1);
}

// Finds the highest build number among the builds returned. Nothing means no bundle ID, no app, a
// failed request or no build with a usable number, so the caller cannot tell these apart from the
// result.
QCoro::Task<std::optional<qint64>> latestBuildNumber(ASCUploader::Credentials credentials, QString bundleID)
{
    if (bundleID.isEmpty())
        co_return std::nullopt;
    // Passes a copy of the credentials, because the build request below still needs them and then
    // moves them away.
    const auto appID = co_await lookupAppID(credentials, bundleID);
    if (!appID)
        co_return std::nullopt;
    QJsonObject top;
    try {
        const QString path = u"/v1/builds?filter[app]="_s + *appID + u"&sort=-version&limit=200"_s;
        top = co_await ASCSigningAPI::send(u"GET"_s, path, std::move(credentials));
    } catch (const std::exception &error) {
        qCInfo(lcASCRead) << "Build list failed:" << error.what();
        co_return std::nullopt;
    }
    // Compares numerically over the whole page instead of taking the first row, as versions are
    // texts, and as text "9" sorts after "10".
    std::optional<qint64> highest;
    for (const QJsonValue &element : arrayOrEmpty(top, "data"_L1)) {
        const auto version = ASCDocument::string(ASCPlatforms::attributes(objectOrEmpty(element)), "version"_L1);
        if (!version)
            continue;
        // Only the leading digits count: "42.1" gives 42 and "1.2.3" gives 1, while "b7" has none
        // and is skipped. Digits too long for 64 bits make the conversion fail, and that build is
        // skipped too.
        qsizetype digits = 0;
        while (digits < version->size() && version->at(digits).isDigit())
            ++digits;
        bool ok = false;
        const qint64 number = version->left(digits).toLongLong(&ok);
        // value_or(number) lets the first usable build set the maximum, so no made-up starting
        // value such as 0 can be returned.
        if (digits > 0 && ok)
            highest = std::max(highest.value_or(number), number);
    }
    co_return highest;
}

// Matches by contained text, so size suffixes do not matter: "APP_IPHONE_67" gives ios. The order
// counts, as IPHONE_DUO also contains IPHONE and would be taken for ios if tested later. Callers
// skip a type that matches nothing.
std::optional<TargetPlatform> platformForDisplayType(const QString &type)
{
    if (type.contains(u"IPHONE_DUO"))
        return TargetPlatform::iphoneDuo;
    if (type.contains(u"IPAD"))
        return TargetPlatform::ipados;
    if (type.contains(u"IPHONE"))
        return TargetPlatform::ios;
    if (type.contains(u"DESKTOP") || type.contains(u"MAC"))
        return TargetPlatform::macos;
    if (type.contains(u"WATCH"))
        return TargetPlatform::watchos;
    if (type.contains(u"APPLE_TV") || type.contains(u"APPLE_VISION"))
        return type.contains(u"VISION") ? TargetPlatform::visionos : TargetPlatform::tvos;
    return std::nullopt;
}

// Fills the size, {c} and {f} placeholders. "{w}x{h}{c}.{f}" with 1024 and 1024 becomes
// "1024x1024bb.png". The png format agrees with the .png names that screenshots gives its files. A
// text without placeholders passes unchanged if it is a valid URL.
std::optional<QUrl> filledTemplate(const QString &templateURL, qint64 width, qint64 height)
{
    QString text = templateURL;
    text.replace(u"{w}"_s, QString::number(width));
    text.replace(u"{h}"_s, QString::number(height));
    text.replace(u"{c}"_s, u"bb"_s);
    text.replace(u"{f}"_s, u"png"_s);
    const QUrl url(text);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace ASCDownloader
