/*
 * Reads an app's store listing from Google Play into a FetchedListing. fetch trades the key file
 * for a token, opens an edit as a snapshot and reads the listings, the images of each language and
 * the production release notes from it, one request after another, through one shared ReaderAPI.
 * Play's language codes become project locales on the way. Once the edit is open, the failure path
 * and the normal path both start its deletion in the background, and nothing is ever committed. An
 * error while reading listings or images ends the import; one while reading release notes only
 * leaves those out.
 */
#include "app/play/PlayDownloader.h"

#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"
#include "app/play/GoogleTokenExchange.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayJSON.h"
#include "app/secrets/StoreAccessGap.h"

#include <QJsonArray>
#include <QJsonObject>

namespace PlayDownloader {

namespace {

using PlayAddress::Languages;

constexpr auto readTimeout = std::chrono::seconds(60);

// Separates a missing or non-string field, which gives no value, from an empty string, which is
// returned as it is.
std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// One entry of Play's answer in Play's own terms. Only the language is required; the other fields
// stay unset when the answer lacks them.
struct Listing
{
    QString language;
    std::optional<QString> title;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> video;
};

// The reader's own small client: one per fetch, no retries.
class ReaderAPI
{
public:
    ReaderAPI(QString accessToken, QString clientEmail, QString package, PlayContext context)
        : m_accessToken(std::move(accessToken))
        , m_clientEmail(std::move(clientEmail))
        , m_package(std::move(package))
        , m_context(std::move(context))
    { }

    const QString &package() const { return m_package; }

    // Opens the edit that all later reads refer to. It sends its request itself instead of through
    // request(), because it needs a body and judges a 404 differently.
    QCoro::Task<QString> createEdit()
    {
        const QUrl url = PlayAddress::join(
            PlayAddress::publisherBase(), PlayAddress::applicationPath(m_package) + QStringLiteral("/edits"));
        HttpRequest request = prepared(url, QByteArrayLiteral("POST"));
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        request.body = QByteArrayLiteral("{}");
        const HttpResponse response = co_await Telemetry::data(std::move(request), m_context.cancel);
        const QString body = PlayJSON::utf8Text(response.body);
        if (!response.isHttp())
            throw FetchError::httpError(0, body);
        if (!response.isSuccess()) {
            // A 404 here counts as an access gap, because the package as a whole can't be reached
            // with this account. In request() a 404 stays an ordinary FetchError.
            if (response.status == 401 || response.status == 403 || response.status == 404)
                throw accessGap(response.status, body);
            throw FetchError::httpError(response.status, body);
        }
        const QJsonValue answer = PlayJSON::parse(response.body);
        // toObject() on something that isn't an object gives an empty one, so reading the id first
        // does no harm and one test covers both cases.
        const auto id = text(answer.toObject(), QStringLiteral("id"));
        if (!answer.isObject() || !id)
            throw FetchError::bodyShape(QStringLiteral("createEdit: missing 'id'"));
        co_return *id;
    }

    QCoro::Task<QList<Listing>> listings(QString edit)
    {
        const QJsonObject answer = co_await getObject(PlayAddress::join(
            PlayAddress::publisherBase(), PlayAddress::editPath(m_package, edit) + QStringLiteral("/listings")));
        QList<Listing> out;
        const QJsonValue list = answer.value(QStringLiteral("listings"));
        // An answer without a usable list means no listings rather than an error, and fetch goes
        // on with an empty result.
        if (!PlayJSON::isListOfObjects(list))
            co_return out;
        for (const QJsonValue &entry : list.toArray()) {
            const QJsonObject object = entry.toObject();
            const auto language = text(object, QStringLiteral("language"));
            if (!language)
                continue;
            out.append(
                {*language, text(object, QStringLiteral("title")), text(object, QStringLiteral("shortDescription")),
                    text(object, QStringLiteral("fullDescription")), text(object, QStringLiteral("video"))});
        }
        co_return out;
    }

    // Returns the full-size image addresses in the order Play lists them. The language is one that
    // Play itself returned, so only the form of the tag is checked, not whether this program knows
    // it.
    QCoro::Task<QList<QUrl>> images(QString edit, QString language, QString imageType)
    {
        const QUrl url = PlayAddress::join(PlayAddress::publisherBase(),
            PlayAddress::imagePath(m_package, edit, language, imageType, Languages::asGoogleSpellsThem));
        std::optional<QJsonObject> answer;
        try {
            answer = co_await getObject(url);
        } catch (const FetchError &error) {
            // A 404 means that there are no images of this type and leaves answer unset. Any other
            // error, access gaps included, goes on to the caller.
            if (error.kind() != FetchError::Kind::httpError || error.status() != 404)
                throw;
        }
        QList<QUrl> out;
        if (!answer)
            co_return out;
        const QJsonValue list = answer->value(QStringLiteral("images"));
        if (!PlayJSON::isListOfObjects(list))
            co_return out;
        for (const QJsonValue &entry : list.toArray()) {
            const auto address = text(entry.toObject(), QStringLiteral("url"));
            if (!address)
                continue;
            // Whatever follows the first "=" is a size option and is replaced: "abc=w200-h100"
            // becomes "abc=s0". An address without "=" just gets "=s0" added.
            const qsizetype cut = address->indexOf(QLatin1Char('='));
            // "=s0" asks for the full-size rendition.
            const QUrl full((cut < 0 ? *address : address->left(cut)) + QStringLiteral("=s0"), QUrl::StrictMode);
            // The scheme test drops relative addresses, which QUrl accepts as valid but which
            // can't be downloaded on their own.
            if (full.isValid() && !full.scheme().isEmpty())
                out.append(full);
        }
        co_return out;
    }

    QCoro::Task<QHash<QString, QString>> productionReleaseNotes(QString edit)
    {
        const QJsonObject answer = co_await getObject(PlayAddress::join(PlayAddress::publisherBase(),
            PlayAddress::editPath(m_package, edit) + QStringLiteral("/tracks/production")));
        QHash<QString, QString> out;
        const QJsonValue releases = answer.value(QStringLiteral("releases"));
        // The test for an empty list must stay in front of first(), which may not be called on an
        // empty array.
        if (!PlayJSON::isListOfObjects(releases) || releases.toArray().isEmpty())
            co_return out;
        // Only the first release in the list is read. If a language occurs twice in its notes, the
        // later text replaces the earlier one.
        const QJsonValue notes = releases.toArray().first().toObject().value(QStringLiteral("releaseNotes"));
        if (!PlayJSON::isListOfObjects(notes))
            co_return out;
        for (const QJsonValue &entry : notes.toArray()) {
            const auto language = text(entry.toObject(), QStringLiteral("language"));
            const auto note = text(entry.toObject(), QStringLiteral("text"));
            if (language && note)
                out.insert(*language, *note);
        }
        co_return out;
    }

    // Throws like the other calls when the server refuses; deleteInBackground is where that gets
    // dropped.
    QCoro::Task<void> deleteEdit(QString edit)
    {
        co_await request(PlayAddress::join(PlayAddress::publisherBase(), PlayAddress::editPath(m_package, edit)),
            QByteArrayLiteral("DELETE"));
    }

private:
    HttpRequest prepared(const QUrl &url, const QByteArray &method) const
    {
        HttpRequest request(url, method);
        request.timeout = readTimeout;
        request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + m_accessToken.toUtf8());
        return request;
    }

    // Builds the error but leaves throwing to the caller. It is the only use of the account's
    // email, which tells the user which account lacks access to the package.
    StoreAccessGap accessGap(int status, const QString &body) const
    {
        return StoreAccessGap(StoreAccessGap::Store::playStore, StoreAccessGap::Purpose::importing, m_package,
            m_clientEmail, PlayJSON::httpErrorText(status, body));
    }

    // The common path for everything but createEdit. It sorts failures into two types: 401 and 403
    // become a StoreAccessGap, the rest a FetchError with the status, which images() needs to
    // recognize a 404.
    QCoro::Task<HttpResponse> request(QUrl url, QByteArray method)
    {
        const HttpResponse response = co_await Telemetry::data(prepared(url, method), m_context.cancel);
        if (!response.isHttp())
            throw FetchError::httpError(0, QStringLiteral("non-HTTP response"));
        if (response.isSuccess())
            co_return response;
        const QString body = PlayJSON::utf8Text(response.body);
        if (response.status == 401 || response.status == 403)
            throw accessGap(response.status, body);
        throw FetchError::httpError(response.status, body);
    }

    QCoro::Task<QJsonObject> getObject(QUrl url)
    {
        const HttpResponse response = co_await request(std::move(url), QByteArrayLiteral("GET"));
        const QJsonValue answer = PlayJSON::parse(response.body);
        if (!answer.isObject())
            throw FetchError::bodyShape(QStringLiteral("response is not a JSON object"));
        co_return answer.toObject();
    }

    QString m_accessToken;
    QString m_clientEmail;
    QString m_package;
    PlayContext m_context;
};

// Runs after fetch has returned or failed; nobody waits for it and its failure is dropped.
QCoro::Task<void> deleteInBackground(std::shared_ptr<ReaderAPI> api, QString edit)
{
    try {
        // The coroutine owns its shared pointer and its copy of the edit id, so the client
        // outlives fetch until the deletion has finished. A plain reference would dangle once
        // fetch returns.
        co_await api->deleteEdit(std::move(edit));
    } catch (...) { }
}

// Both parameters are references, so the call must be awaited in the same expression. A task kept
// for later would outlive the temporary string passed as the line.
QCoro::Task<void> say(const ProgressCallback &progress, const QString &line)
{
    if (progress)
        co_await progress(line);
}

void storeText(LocaleTexts &texts, const LocaleCode &locale, const std::optional<QString> &value)
{
    // Missing and empty values are treated alike and leave the map as it is, so an empty field
    // never shows up as a text or wipes out one stored before.
    if (value && !value->isEmpty())
        texts.insert(locale, *value);
}

// Fills listing step by step through the reference, so the caller has to keep it and the client
// alive until the task is done. After an exception it may be partly filled.
QCoro::Task<void> readListings(ReaderAPI &api, QString edit, ProgressCallback progress, FetchedListing &listing)
{
    co_await say(progress, QStringLiteral("Reading store listings…"));
    const QList<Listing> listings = co_await api.listings(edit);
    for (const Listing &entry : listings) {
        const LocaleCode locale = localeForPlayLanguage(entry.language);
        // Recorded even if the entry has no texts or images, so the locale still counts as present
        // in the store.
        listing.locales.insert(locale);
        storeText(listing.title, locale, entry.title);
        storeText(listing.shortDescription, locale, entry.shortDescription);
        storeText(listing.fullDescription, locale, entry.fullDescription);
        storeText(listing.video, locale, entry.video);

        // Each language costs three image requests, two for these types and one for the feature
        // graphic, plus one for the icon until an icon is found. Three languages with the icon in
        // the first make 3 × 3 + 1 = 10.
        const std::pair<QString, TargetPlatform> screenshotTypes[] = {
            {QStringLiteral("phoneScreenshots"), TargetPlatform::android},
            {QStringLiteral("tenInchScreenshots"), TargetPlatform::androidTablet},
        };
        for (const auto &[type, platform] : screenshotTypes) {
            co_await say(progress,
                LocaleCode::flag(locale) + QLatin1Char(' ') + entry.language + QStringLiteral(" — reading ") + type
                    + QStringLiteral("…"));
            // Asks with Play's own spelling, not the mapped locale: a listing in "iw" is stored
            // under "he" but has to be requested as "iw".
            const QList<QUrl> urls = co_await api.images(edit, entry.language, type);
            for (qsizetype n = 0; n < urls.size(); ++n) {
                // Numbers start again at 1 for each language and type, so the names are unique
                // only together with platform and locale. Two digits are the minimum width: the
                // first is "01-imported.png", the hundredth "100-imported.png".
                listing.screenshots.append(
                    {platform, locale, QString::asprintf("%02d-imported.png", int(n + 1)), urls.at(n)});
            }
        }
        const QList<QUrl> graphics = co_await api.images(edit, entry.language, QStringLiteral("featureGraphic"));
        if (!graphics.isEmpty())
            listing.featureGraphics.append({locale, graphics.first()});
        // The listing has room for one icon, so the first language that has one decides, and later
        // languages skip the request.
        if (!listing.iconURL) {
            const QList<QUrl> icons = co_await api.images(edit, entry.language, QStringLiteral("icon"));
            if (!icons.isEmpty())
                listing.iconURL = icons.first();
        }
    }
}

} // namespace

// For an HTTP error the detail is rebuilt from status and body, while m_text keeps the bare body.
// The base class reads text before it is moved into the member.
FetchError::FetchError(Kind kind, QString description, QString text, int status)
    : BrevanoError(std::move(description), kind == Kind::httpError ? PlayJSON::httpErrorText(status, text) : text)
    , m_kind(kind)
    , m_text(std::move(text))
    , m_status(status)
{ }

FetchError FetchError::invalidServiceAccount(const QString &detail)
{
    return FetchError(Kind::invalidServiceAccount, QStringLiteral("Service-account JSON invalid: ") + detail, detail);
}

FetchError FetchError::oauthFailed(const QString &detail)
{
    return FetchError(Kind::oauthFailed, QStringLiteral("Google OAuth failed: ") + detail, detail);
}

FetchError FetchError::httpError(int status, const QString &body)
{
    return FetchError(Kind::httpError, PlayJSON::httpErrorText(status, body), body, status);
}

FetchError FetchError::bodyShape(const QString &detail)
{
    return FetchError(Kind::bodyShape, QStringLiteral("Play API response shape: ") + detail, detail);
}

// The reverse of LocaleCode::playEquivalent, built once on first use. If several App Store locales
// share a Play code, the last one inserted wins. "iw" goes in last, so it leads to "he" whatever
// the loop stored.
const QHash<QString, QString> &playLanguageMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> out;
        for (const LocaleCode &code : LocaleCode::appStoreLocales())
            out.insert(LocaleCode::playEquivalent(code), code.rawValue);
        out.insert(QStringLiteral("iw"), QStringLiteral("he"));
        return out;
    }();
    return map;
}

// A language missing from the map keeps its own code, so listings in languages the App Store
// doesn't have are still imported.
LocaleCode localeForPlayLanguage(const QString &language)
{
    return LocaleCode(playLanguageMap().value(language, language));
}

QCoro::Task<FetchedListing> fetch(
    QByteArray serviceAccountJSON, QString packageName, ProgressCallback progress, PlayContext context)
{
    // Comes before the sign-in, so a malformed name fails without any request being sent.
    PlayAddress::requirePackageName(packageName);

    using GoogleTokenExchange::Failure;
    const GoogleTokenExchange::Flavor flavor {.checkEndpointBeforeSigning = false, .signerFailureIsOAuth = true};
    std::optional<Failure> tokenFailure;
    GoogleTokenExchange::Token token;
    try {
        token = co_await GoogleTokenExchange::exchange(
            std::move(serviceAccountJSON), GoogleTokenExchange::androidPublisherScope(), flavor, context);
    } catch (const Failure &error) {
        tokenFailure = error;
    }
    if (tokenFailure) {
        // Only a bad key file keeps its own error kind; the remaining failures, signing included,
        // are reported as oauthFailed.
        if (tokenFailure->kind() == Failure::Kind::invalidServiceAccount)
            throw FetchError::invalidServiceAccount(tokenFailure->detailText());
        throw FetchError::oauthFailed(tokenFailure->detailText());
    }
    const auto api = std::make_shared<ReaderAPI>(token.accessToken, token.clientEmail, packageName, context);

    co_await say(progress, QStringLiteral("Opening a Play Console snapshot…"));
    // If this throws there is no edit yet, so nothing has to be deleted. From here on, each exit
    // has to start the deletion.
    const QString edit = co_await api->createEdit();

    FetchedListing listing;
    std::exception_ptr failure;
    // The last progress message is inside the block too, because an exception from the callback
    // would otherwise leave the edit open.
    try {
        co_await readListings(*api, edit, progress, listing);
        co_await say(progress, QStringLiteral("Reading release notes…"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Started before the rethrow and not awaited, so the caller gets the original error
        // without waiting for the deletion or seeing its outcome.
        deleteInBackground(api, edit);
        std::rethrow_exception(failure);
    }

    std::optional<QHash<QString, QString>> notes;
    try {
        notes = co_await api->productionReleaseNotes(edit);
    } catch (...) {
        // Release notes are a bonus of the import; without them the listing still stands.
    }
    if (notes) {
        // The notes are keyed by Play's language codes and pass through the same mapping as the
        // listings, so both end up under the same locales.
        for (auto it = notes->cbegin(); it != notes->cend(); ++it)
            listing.whatsNew.insert(localeForPlayLanguage(it.key()), it.value());
    }

    // The last read from the edit is done by now; deleting it any earlier would make the requests
    // above fail.
    deleteInBackground(api, edit);
    co_return listing;
}

} // namespace PlayDownloader
