/*
 * Reads and writes App Store Connect records over HTTP, with `send` as the one place that adds the
 * bearer token, checks the address and turns a failed status into an UploadError. The calls build
 * on each other: an app id leads to a version or an app info, and that id to a localization, which
 * is looked up first and created only when absent. Answers are read through ASCDocument helpers
 * that yield optionals, so each method decides whether a missing field is skipped, replaced or an
 * error.
 */
#include "app/appstore/ASCAPI.h"

#include "app/core/Utf8.h"
#include "app/appstore/ASCAddress.h"
#include "app/appstore/ASCDocument.h"
#include "app/core/HttpRequest.h"
#include "app/core/PeerAddress.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

Q_LOGGING_CATEGORY(lcASC, "brevano.appstore")

using ASCUploader::UploadError;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto apiTimeout = std::chrono::seconds(60);
constexpr int maxAppPages = 20;

// A version in one of these states is what `appStoreVersions` hands out, and
// `firstVersionPlatforms` tests against the same list. A change here therefore affects both.
const QStringList &editableStates()
{
    static const QStringList states {u"PREPARE_FOR_SUBMISSION"_s, u"DEVELOPER_REJECTED"_s, u"REJECTED"_s,
        u"METADATA_REJECTED"_s, u"INVALID_BINARY"_s};
    return states;
}

// Consulted only to choose the error in `appStoreVersions`, once no editable version was found.
const QStringList &lockedStates()
{
    static const QStringList states {u"WAITING_FOR_REVIEW"_s, u"IN_REVIEW"_s, u"PENDING_DEVELOPER_RELEASE"_s,
        u"PENDING_APPLE_RELEASE"_s, u"PROCESSING_FOR_APP_STORE"_s};
    return states;
}

// Differs from `editableStates` by WAITING_FOR_REVIEW: an app info in that state is still picked,
// while a version in it counts as locked.
const QStringList &editableAppInfoStates()
{
    static const QStringList states {u"PREPARE_FOR_SUBMISSION"_s, u"DEVELOPER_REJECTED"_s, u"REJECTED"_s,
        u"METADATA_REJECTED"_s, u"WAITING_FOR_REVIEW"_s, u"INVALID_BINARY"_s};
    return states;
}

// An internet date-time with a time zone and no fraction of a second, as App Store Connect
// writes `createdDate`; anything else reads as the distant past.
QDateTime createdDate(const QJsonObject &version)
{
    // The pattern ends in \z rather than $, because $ would also accept a line break after the
    // zone.
    static const QRegularExpression form(u"\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})\\z"_s);
    const auto attributes = ASCDocument::object(version, "attributes"_L1);
    if (!attributes)
        return {};
    const auto text = ASCDocument::string(*attributes, "createdDate"_L1);
    if (!text || !form.match(*text).hasMatch())
        return {};
    return QDateTime::fromString(*text, Qt::ISODate);
}

// Newest first; a missing date is older than any date.
bool createdLater(const QDateTime &a, const QDateTime &b)
{
    // `a` has to be tested first. With the tests swapped, two missing dates would each sort before
    // the other, which breaks the strict ordering that std::stable_sort requires.
    if (!a.isValid())
        return false;
    if (!b.isValid())
        return true;
    return a > b;
}

} // namespace

ASCAPI::InvalidJSON::InvalidJSON(const QString &parserMessage)
    : BrevanoError(
        QCoreApplication::translate("ASCUploader", "App Store Connect sent an answer that couldn't be read."),
        QStringLiteral("not JSON: ") + parserMessage)
{ }

// An empty body is a parse error and throws as well, so an answer that may have no content must
// not be passed through here. A document that parses holds either an array or an object, hence the
// two returns.
QJsonValue ASCDocument::parse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ASCAPI::InvalidJSON(error.errorString());
    if (document.isArray())
        return document.array();
    return document.object();
}

// Meant for error bodies: bytes that are not valid UTF-8 become an empty string, so the HTTP
// status can still be reported.
QString ASCDocument::utf8OrEmpty(const QByteArray &body)
{
    return strictUtf8(body).value_or(QString());
}

QUrl ASCAPI::defaultBaseURL()
{
    return QUrl(u"https://api.appstoreconnect.apple.com"_s);
}

QUrl ASCAPI::configuredBaseURL()
{
    if (const auto configured = UserDefaults::standard().stringValue(baseURLKey())) {
        // The bearer token goes wherever this points: https only, but for a local test peer.
        if (std::optional<QUrl> url = PeerAddress::baseFromSetting(*configured)) {
            // Only the scheme and authority stay, since the request paths bring their own /v1; a
            // setting that ends in /v1 adds no second one.
            url->setPath(QString());
            url->setQuery(QString());
            url->setFragment(QString());
            return *url;
        }
        // The rejected value is kept out of the log, and the default address is used instead of
        // failing.
        qCWarning(lcASC) << "Ignoring an App Store Connect base URL that is not https (or http on this computer)";
    }
    return defaultBaseURL();
}

// `clock` has been moved from once m_clock is set, so the token source takes m_clock. That needs
// m_clock to be declared before m_token, because members are initialized in declaration order. A
// null clock means the system one. The base URL is read from the settings at construction, not for
// each request.
ASCAPI::ASCAPI(ASCUploader::Credentials credentials, std::shared_ptr<Clock> clock, std::shared_ptr<CancelToken> cancel)
    : m_clock(clock ? std::move(clock) : Clock::system())
    , m_cancel(std::move(cancel))
    , m_baseURL(configuredBaseURL())
    , m_token(std::move(credentials), m_clock, ASCToken::apiLifetimeSeconds)
{ }

QString ASCAPI::token()
{
    return m_token.token();
}

bool ASCAPI::isSameOrigin(const QUrl &url) const
{
    return ASCAddress::isSameOrigin(url, m_baseURL);
}

QUrl ASCAPI::resolve(const QString &path) const
{
    // `path` may be a plain path or a full address, such as the next link in `listApps`. The
    // origin is tested before the missing URL, so an address elsewhere is reported as refused
    // rather than as malformed.
    const ASCAddress::Resolved target = ASCAddress::resolve(m_baseURL, path, QUrl::TolerantMode);
    if (target.otherOrigin)
        throw UploadError::bodyShape(u"refused a URL outside the App Store Connect API"_s);
    if (!target.url)
        throw UploadError::bodyShape(u"request path is not a valid URL"_s);
    return *target.url;
}

// The parameters are taken by value because the coroutine may be suspended after the caller's
// temporary strings are gone. `resolve` throws before the request is handed over, so a refused
// address gets no token. A successful body is returned raw, and parsing is left to the caller.
QCoro::Task<QByteArray> ASCAPI::send(QString method, QString path, std::optional<QJsonObject> body)
{
    const QString bearer = token();
    HttpRequest request(resolve(path), method.toLatin1());
    request.timeout = apiTimeout;
    request.setHeader("Authorization", "Bearer " + bearer.toLatin1());
    // An empty object still counts as a body; only nullopt sends the request without one and
    // without a content type.
    if (body) {
        request.setHeader("Content-Type", "application/json");
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    const HttpResponse response = co_await Telemetry::data(std::move(request), m_cancel);
    // Status 0 marks an answer that carried no HTTP status at all.
    if (!response.isHttp())
        throw UploadError::httpError(0, u"non-HTTP response"_s);
    if (!response.isSuccess())
        throw UploadError::httpError(response.status, ASCDocument::utf8OrEmpty(response.body));
    co_return response.body;
}

QCoro::Task<QByteArray> ASCAPI::get(QString path)
{
    co_return co_await send(u"GET"_s, std::move(path));
}

// --- Apps and versions ----------------------------------------------------------------------

QCoro::Task<QList<ASCUploader::AppSummary>> ASCAPI::listApps()
{
    QString path = u"/v1/apps?limit=200"_s;
    QList<ASCUploader::AppSummary> apps;
    int pages = 0;
    while (true) {
        const QJsonValue document = ASCDocument::parse(co_await get(path));
        const auto top = ASCDocument::object(document);
        if (!top)
            throw UploadError::bodyShape(u"apps list: not an object"_s);
        // A page without a usable data array counts as empty, whereas `findApp` treats the same
        // thing as an error.
        const QJsonArray data = ASCDocument::objectArray(top->value("data"_L1)).value_or(QJsonArray());
        for (const QJsonValue &element : data) {
            const QJsonObject app = element.toObject();
            const auto id = ASCDocument::string(app, "id"_L1);
            const auto attributes = ASCDocument::object(app, "attributes"_L1);
            // One incomplete row is skipped, so it does not cost the user the rest of the list.
            if (!id || !attributes)
                continue;
            apps.append({*id, ASCDocument::string(*attributes, "name"_L1).value_or(u"App "_s + *id),
                ASCDocument::string(*attributes, "bundleId"_L1).value_or(QString())});
        }
        const auto links = ASCDocument::object(*top, "links"_L1);
        const auto next = links ? ASCDocument::string(*links, "next"_L1) : std::nullopt;
        if (!next)
            break;
        // Counted after the page's apps were added, so the loop ends with 20 pages read, up to 20
        // × 200 = 4000 apps. The list is then returned as it stands, without an error.
        if (++pages == maxAppPages)
            break;
        // Checked here although `resolve` checks the origin too: `resolve` would throw and lose
        // the apps already collected, while this keeps them. A relative link also ends the paging.
        if (!next->startsWith(u"http") || !isSameOrigin(QUrl(*next))) {
            qCWarning(lcASC) << "Not following an apps page link outside the App Store Connect API";
            break;
        }
        path = *next;
    }
    co_return apps;
}

QCoro::Task<QString> ASCAPI::findApp(QString bundleID)
{
    // Encoded because it becomes part of a query, where a raw "&" would start another parameter.
    const QString encoded = ASCAddress::queryEncoded(bundleID);
    const QJsonValue document
        = ASCDocument::parse(co_await get(u"/v1/apps?filter[bundleId]="_s + encoded + u"&limit=1"_s));
    const auto data = ASCDocument::dataArray(document);
    if (!data)
        throw UploadError::bodyShape(u"apps lookup: missing data array"_s);
    // A missing array means an answer of the wrong shape, but an empty one is a proper reply: no
    // app has this bundle ID.
    if (data->isEmpty())
        throw UploadError::appNotFound(bundleID);
    const auto id = ASCDocument::string(data->first().toObject(), "id"_L1);
    if (!id)
        throw UploadError::appNotFound(bundleID);
    co_return *id;
}

QCoro::Task<QString> ASCAPI::appStoreVersions(QString appID, std::optional<QString> platformCode)
{
    // Finds the newest editable version, even when a newer one is locked: with IN_REVIEW on top of
    // PREPARE_FOR_SUBMISSION, the older version's id is returned. With none editable, the newest
    // usable row decides the error: IN_REVIEW gives `versionInReview`, while any state outside the
    // locked list gives `noEditableVersion`, even if an older row is in review.
    QString path = u"/v1/apps/"_s + appID
        + u"/appStoreVersions?limit=50&fields[appStoreVersions]=platform,appStoreState,createdDate"_s;
    if (platformCode)
        path += u"&filter[platform]="_s + *platformCode;
    const auto data = ASCDocument::dataArray(ASCDocument::parse(co_await get(path)));
    if (!data)
        throw UploadError::bodyShape(u"appStoreVersions: missing data array"_s);

    struct Version
    {
        QJsonObject object;
        QDateTime created;
    };
    QList<Version> versions;
    // Holds to the 50 rows asked for, even if the answer brings more.
    for (qsizetype i = 0; i < std::min<qsizetype>(data->size(), 50); ++i) {
        const QJsonObject object = data->at(i).toObject();
        versions.append({object, createdDate(object)});
    }
    // The sort is stable, so versions with equal or missing dates keep the order of the answer.
    std::stable_sort(versions.begin(), versions.end(),
        [](const Version &a, const Version &b) { return createdLater(a.created, b.created); });

    std::optional<QString> newestOtherState;
    for (const Version &version : std::as_const(versions)) {
        const auto id = ASCDocument::string(version.object, "id"_L1);
        const auto attributes = ASCDocument::object(version.object, "attributes"_L1);
        const auto state = attributes ? ASCDocument::string(*attributes, "appStoreState"_L1) : std::nullopt;
        if (!id || !state)
            continue;
        const auto platform = ASCDocument::string(*attributes, "platform"_L1);
        // A row that names no platform passes; only a stated platform that differs is left out.
        if (platformCode && platform && *platform != *platformCode)
            continue;
        if (editableStates().contains(*state))
            co_return *id;
        // Set once, by the first usable row, which is the newest after the sort.
        if (!newestOtherState)
            newestOtherState = *state;
    }
    if (newestOtherState && lockedStates().contains(*newestOtherState))
        throw UploadError::versionInReview(*newestOtherState);
    throw UploadError::noEditableVersion();
}

QCoro::Task<QList<std::pair<QString, QString>>> ASCAPI::versionStates(QString appID)
{
    // Reads a single page of up to 200 versions and follows no next link. A missing data array
    // yields an empty list rather than an error, and rows lacking a platform or state are left
    // out.
    const QJsonValue document = ASCDocument::parse(co_await get(
        u"/v1/apps/"_s + appID + u"/appStoreVersions?limit=200&fields[appStoreVersions]=platform,appStoreState"_s));
    QList<std::pair<QString, QString>> states;
    const auto data = ASCDocument::dataArray(document);
    if (!data)
        co_return states;
    for (const QJsonValue &element : *data) {
        const auto attributes = ASCDocument::object(element.toObject(), "attributes"_L1);
        if (!attributes)
            continue;
        const auto platform = ASCDocument::string(*attributes, "platform"_L1);
        const auto state = ASCDocument::string(*attributes, "appStoreState"_L1);
        if (platform && state)
            states.append({*platform, *state});
    }
    co_return states;
}

QCoro::Task<QSet<QString>> ASCAPI::firstVersionPlatforms(QString appID)
{
    // A platform is on its first version when it has exactly one version and that one is still
    // editable. With IOS holding only PREPARE_FOR_SUBMISSION, and MAC_OS holding READY_FOR_SALE
    // and PREPARE_FOR_SUBMISSION, the result is {IOS}. If `versionStates` comes back empty, so
    // does this set.
    const auto states = co_await versionStates(appID);
    QHash<QString, QStringList> byPlatform;
    for (const auto &[platform, state] : states)
        byPlatform[platform].append(state);
    QSet<QString> first;
    for (auto it = byPlatform.cbegin(); it != byPlatform.cend(); ++it) {
        if (it.value().size() == 1 && editableStates().contains(it.value().first()))
            first.insert(it.key());
    }
    co_return first;
}

// --- Version localizations ------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ASCAPI::localizationID(QString versionID, QString locale)
{
    const QJsonValue document = ASCDocument::parse(
        co_await get(u"/v1/appStoreVersions/"_s + versionID + u"/appStoreVersionLocalizations?limit=200"_s));
    const auto data = ASCDocument::dataArray(document);
    if (!data)
        co_return std::nullopt;
    // Case is ignored, so "en-us" finds a row stored as "en-US" and no second localization is
    // requested for it.
    co_return ASCDocument::idWhereAttribute(*data, "locale"_L1, locale, Qt::CaseInsensitive);
}

QCoro::Task<QString> ASCAPI::ensureLocalization(QString versionID, QString locale)
{
    // The lookup comes first so that repeated calls reuse the existing row. A lookup answer
    // without a data array also reads as "none" and leads to the POST below.
    if (const auto existing = co_await localizationID(versionID, locale))
        co_return *existing;
    const QJsonObject body {{u"data"_s,
        QJsonObject {{u"type"_s, u"appStoreVersionLocalizations"_s},
            {u"attributes"_s, QJsonObject {{u"locale"_s, locale}}},
            {u"relationships"_s,
                QJsonObject {{u"appStoreVersion"_s, ASCDocument::relationship(u"appStoreVersions"_s, versionID)}}}}}};
    const auto id = ASCDocument::dataID(
        ASCDocument::parse(co_await send(u"POST"_s, u"/v1/appStoreVersionLocalizations"_s, body)));
    // The new id comes only from the answer to the POST; without it the caller has nothing to
    // address the localization by, so this is an error.
    if (!id)
        throw UploadError::bodyShape(u"create localization: missing data.id"_s);
    co_return *id;
}

// --- App infos ------------------------------------------------------------------------------

QCoro::Task<QString> ASCAPI::editableAppInfoID(QString appID)
{
    const auto data
        = ASCDocument::dataArray(ASCDocument::parse(co_await get(u"/v1/apps/"_s + appID + u"/appInfos?limit=10"_s)));
    if (!data)
        throw UploadError::bodyShape(u"appInfos: missing data array"_s);
    if (data->isEmpty())
        throw UploadError::bodyShape(u"appInfos: no editable row"_s);
    for (const QJsonValue &element : *data) {
        const QJsonObject object = element.toObject();
        const auto attributes = ASCDocument::object(object, "attributes"_L1);
        const auto state = attributes ? ASCDocument::string(*attributes, "appStoreState"_L1) : std::nullopt;
        const auto id = ASCDocument::string(object, "id"_L1);
        // The first match in the answer's order wins; unlike versions, app infos are not sorted by
        // date.
        if (state && id && editableAppInfoStates().contains(*state))
            co_return *id;
    }
    // With no row in a listed state, the first row's id is used, so a returned id alone does not
    // prove that its state is editable. The error below is reached only when that row has no id
    // either.
    if (const auto first = ASCDocument::string(data->first().toObject(), "id"_L1))
        co_return *first;
    throw UploadError::bodyShape(u"appInfos: no editable row"_s);
}

QCoro::Task<QString> ASCAPI::appInfoLocalizationID(QString appInfoID, QString locale)
{
    const QJsonValue document
        = ASCDocument::parse(co_await get(u"/v1/appInfos/"_s + appInfoID + u"/appInfoLocalizations?limit=200"_s));
    // Looks up and creates in one call, unlike the pair `localizationID` and `ensureLocalization`
    // for versions. A missing data array is treated like a missing locale and goes on to the POST.
    if (const auto data = ASCDocument::dataArray(document)) {
        if (const auto id = ASCDocument::idWhereAttribute(*data, "locale"_L1, locale, Qt::CaseInsensitive))
            co_return *id;
    }
    const QJsonObject body {{u"data"_s,
        QJsonObject {{u"type"_s, u"appInfoLocalizations"_s}, {u"attributes"_s, QJsonObject {{u"locale"_s, locale}}},
            {u"relationships"_s, QJsonObject {{u"appInfo"_s, ASCDocument::relationship(u"appInfos"_s, appInfoID)}}}}}};
    const auto id
        = ASCDocument::dataID(ASCDocument::parse(co_await send(u"POST"_s, u"/v1/appInfoLocalizations"_s, body)));
    if (!id)
        throw UploadError::bodyShape(u"create appInfoLocalization: missing data.id"_s);
    co_return *id;
}

QCoro::Task<void> ASCAPI::patchAppInfoLocalization(QString localizationID, std::optional<QString> name,
    std::optional<QString> subtitle, std::optional<QString> privacyPolicyURL, std::optional<QString> privacyPolicyText)
{
    // Nullopt leaves a field out of the request, while an empty string is sent as the new value.
    // Passing only a subtitle therefore sends no name or privacy fields.
    QJsonObject attributes;
    if (name)
        attributes.insert(u"name"_s, *name);
    if (subtitle)
        attributes.insert(u"subtitle"_s, *subtitle);
    if (privacyPolicyURL)
        attributes.insert(u"privacyPolicyUrl"_s, *privacyPolicyURL);
    if (privacyPolicyText)
        attributes.insert(u"privacyPolicyText"_s, *privacyPolicyText);
    // With nothing to change, no request is made and the call succeeds.
    if (attributes.isEmpty())
        co_return;
    const QJsonObject body {{u"data"_s,
        QJsonObject {
            {u"type"_s, u"appInfoLocalizations"_s}, {u"id"_s, localizationID}, {u"attributes"_s, attributes}}}};
    // The answer's body is dropped unparsed, so an empty one is fine here; a failed status still
    // throws from `send`.
    co_await send(u"PATCH"_s, u"/v1/appInfoLocalizations/"_s + localizationID, body);
}
