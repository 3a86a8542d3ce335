/*
 * Carries out a publisher's edit over HTTP, from opening it to committing or deleting it. The
 * request methods build an address with PlayAddress, pass it through `send`, and read what they
 * need from the JSON answer; the edit id that `createEdit` returns is handed back in by the caller
 * on each later call. `send` adds the token, repeats what can be repeated without doing the work
 * twice, and turns the remaining refusals into errors. Image uploads add a second loop around it,
 * because a POST whose outcome is unknown must be looked up before it is sent again. Waits share
 * the context's clock, jitter and cancellation.
 */
#include "app/play/PlayAPI.h"

#include "app/core/HttpRequest.h"
#include "app/core/NetworkError.h"
#include "app/core/Telemetry.h"
#include "app/model/JsonInteger.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayJSON.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace {

using PlayAddress::Languages;
using PlayUploader::UploadError;

constexpr auto requestTimeout = std::chrono::seconds(120);
constexpr int maxAttempts = 5;

// The comparison is exact, so methods must be passed in upper case; "post" would count as
// repeatable.
bool isIdempotent(const QByteArray &method)
{
    return method != "POST";
}

// Whether Google may have stored an upload that failed this way.
bool ambiguousTransport(const NetworkError &error)
{
    const auto code = QNetworkReply::NetworkError(error.code());
    return error.kind() == NetworkError::Kind::timedOut || code == QNetworkReply::TimeoutError
        || code == QNetworkReply::RemoteHostClosedError;
}

// Transport failures after which the request is sent again.
bool repeatsTransport(const NetworkError &error, bool idempotent)
{
    const auto code = QNetworkReply::NetworkError(error.code());
    // The request never reached Google.
    if (code == QNetworkReply::ConnectionRefusedError || code == QNetworkReply::HostNotFoundError)
        return true;
    // A POST that timed out is not repeated here. The error goes straight to the caller, and
    // `uploadImageData` then looks for the image before it tries again.
    return idempotent && ambiguousTransport(error);
}

bool repeatsStatus(int status, bool idempotent)
{
    // A 503 is repeated for a GET but not for a POST, a 429 is repeated for both, and a 404 for
    // neither.
    if (!PlayAPI::retryableStatuses().contains(status))
        return false;
    // Google answers these before it looks at the request.
    return idempotent || status == 408 || status == 429;
}

// These are the retryable statuses without 408 and 429, that is, the ones `send` does not repeat
// for a POST. A change to either set has to keep that match.
bool ambiguousStatus(int status)
{
    return status == 500 || status == 502 || status == 503 || status == 504;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Everything from the first "=" on is replaced, so "base=w200" and "base" both end as
// "base=s1152". An address without a scheme gives no preview.
std::optional<QUrl> thumbnail(const QString &address)
{
    const qsizetype cut = address.indexOf(QLatin1Char('='));
    const QString base = cut < 0 ? address : address.left(cut);
    const QUrl url(base + QStringLiteral("=s1152"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<qint64> integral(const QJsonValue &value)
{
    return JsonInteger::read(value);
}

// A GET whose 404 means "none there": nothing then, the answer otherwise.
QCoro::Task<std::optional<HttpResponse>> getUnlessMissing(PlayAPI &api, QUrl url)
{
    // `api` is held by reference across the co_await, so it must outlive this task; the address is
    // the task's own copy.
    std::optional<HttpResponse> response;
    try {
        response = co_await api.send(QByteArrayLiteral("GET"), url);
    } catch (const UploadError &error) {
        if (error.kind() != UploadError::Kind::httpError || error.status() != 404)
            throw;
    }
    co_return response;
}

} // namespace

PlayAPI::PlayAPI(QString accessToken, QString clientEmail, PlayContext context)
    : m_accessToken(std::move(accessToken))
    , m_clientEmail(std::move(clientEmail))
    , m_context(std::move(context))
{
    // Filling in the clock here means `context()` also hands out one that is set. `wait` is static
    // and takes any context, so it does the same for itself.
    if (!m_context.clock)
        m_context.clock = Clock::system();
}

const QSet<int> &PlayAPI::retryableStatuses()
{
    static const QSet<int> statuses {408, 429, 500, 502, 503, 504};
    return statuses;
}

std::optional<double> PlayAPI::retryAfterSeconds(const std::optional<QByteArray> &header)
{
    if (!header)
        return std::nullopt;
    // Accepts "5", "1.5", "2." and ".5". A sign, a space, an exponent or an HTTP date does not
    // match, and the caller then uses the exponential wait. `\z` also refuses a trailing line
    // break, which `$` would let through.
    static const QRegularExpression number(QStringLiteral(R"(\A(?:[0-9]+(\.[0-9]*)?|\.[0-9]+)\z)"));
    const QString text = QString::fromLatin1(*header);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The pattern sets no limit on the number of digits, so a value too large for a double is
    // stopped here.
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

std::chrono::milliseconds PlayAPI::backoff(int attempt, std::optional<double> retryAfter, double jitter)
{
    const double base = retryAfter ? *retryAfter : std::pow(2.0, attempt - 1);
    // Attempts count from 1, so without Retry-After the waits after attempts 1 to 4 are 1, 2, 4
    // and 8 seconds plus jitter. The cap comes before the jitter: a Retry-After of 120 with jitter
    // 0.5 gives 30.5 seconds, or 30500 ms.
    const double seconds = std::min(base, 30.0) + std::clamp(jitter, 0.0, 0.5);
    return std::chrono::milliseconds(qint64(seconds * 1000.0));
}

QCoro::Task<void> PlayAPI::wait(PlayContext context, std::chrono::milliseconds duration)
{
    CancelToken::check(context.cancel);
    const std::shared_ptr<Clock> clock = context.clock ? context.clock : Clock::system();
    if (!context.cancel) {
        co_await clock->sleep(duration);
        co_return;
    }
    // Whichever comes first, the end of the sleep or the cancellation, wakes the wait, from the event
    // loop rather than from inside either one. The wait resumes on a signal of our own: awaiting
    // QTimer::timeout itself binds a reference to its private-signal tag, which Qt passes as null.
    QTimer wake;
    wake.setSingleShot(true);
    QTimer *wakePointer = &wake;
    // This token serves only as the source of the signal awaited below. The lambda shares its
    // ownership, and the connection goes away with `wake` at the end of the coroutine.
    const std::shared_ptr<CancelToken> woken = CancelToken::make();
    QObject::connect(wakePointer, &QTimer::timeout, woken.get(), [woken]() { woken->cancel(); });
    QCoro::connect(clock->sleep(duration), wakePointer, [wakePointer]() { wakePointer->start(0); });
    QObject::connect(
        context.cancel.get(), &CancelToken::cancelled, wakePointer, [wakePointer]() { wakePointer->start(0); });
    // A cancellation that came before the connection above would send no further signal, so the
    // wait is skipped. The timer fires only from the event loop, so `woken` cannot signal before
    // the co_await is listening.
    if (!context.cancel->isCancelled())
        co_await qCoro(woken.get(), &CancelToken::cancelled);
    // Both ways of waking arrive here, and this check tells them apart: a finished sleep returns,
    // a cancellation throws.
    CancelToken::check(context.cancel);
}

QCoro::Task<HttpResponse> PlayAPI::send(QByteArray method, QUrl url, std::optional<QByteArray> contentType,
    std::optional<QByteArray> body, std::optional<QJsonObject> json)
{
    HttpRequest request(url, method);
    request.timeout = requestTimeout;
    request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + m_accessToken.toUtf8());
    if (json) {
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        request.body = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    } else if (body) {
        if (contentType)
            request.setHeader(QByteArrayLiteral("Content-Type"), *contentType);
        request.body = *body;
    } else if (method == "POST" || method == "PUT" || method == "PATCH") {
        // No content, said explicitly (Content-Length: 0): some servers wait for a body otherwise.
        request.body = QByteArray();
    }
    const bool idempotent = isIdempotent(method);

    // The loop has no end condition of its own. It ends by co_return or throw, and the tests
    // against `maxAttempts` make the fifth failure final.
    for (int attempt = 1;; ++attempt) {
        CancelToken::check(m_context.cancel);
        std::optional<HttpResponse> response;
        // C++ allows no co_await inside a catch handler, so the handler only sets this flag and
        // the wait follows after it.
        bool repeat = false;
        try {
            // The request is passed without a move because the next attempt sends it again.
            response = co_await Telemetry::data(request, m_context.cancel);
        } catch (const NetworkError &error) {
            if (!repeatsTransport(error, idempotent) || attempt >= maxAttempts)
                throw;
            repeat = true;
        }
        if (repeat) {
            co_await wait(m_context, backoff(attempt, std::nullopt, m_context.nextJitter()));
            continue;
        }
        // Status 0 is neither a 404 nor an ambiguous status, so callers do not take it for "none
        // there" or for an upload worth repeating.
        if (!response->isHttp())
            throw UploadError::httpError(0, QStringLiteral("non-HTTP response"));
        if (response->isSuccess())
            co_return std::move(*response);
        // On the fifth attempt a retryable status falls through to the error below, with the text
        // of that last answer.
        if (repeatsStatus(response->status, idempotent) && attempt < maxAttempts) {
            const auto retryAfter = retryAfterSeconds(response->header(QByteArrayLiteral("Retry-After")));
            co_await wait(m_context, backoff(attempt, retryAfter, m_context.nextJitter()));
            continue;
        }
        const QString text = PlayJSON::utf8Text(response->body);
        // A 401 is an access gap whatever its text says. A 403 is one only with this phrase, in
        // any case of letters; any other 403 stays an UploadError with its status.
        if (response->status == 401
            || (response->status == 403
                && text.contains(QLatin1String("caller does not have permission"), Qt::CaseInsensitive)))
            throw accessGap(response->status, text, url);
        throw UploadError::httpError(response->status, text);
    }
}

// The package is read back from the address, so `send` can report a gap without being told which
// app the request was for.
StoreAccessGap PlayAPI::accessGap(int status, const QString &text, const QUrl &url) const
{
    return StoreAccessGap(StoreAccessGap::Store::playStore, StoreAccessGap::Purpose::publishing,
        PlayAddress::packageInAddress(url), m_clientEmail, PlayJSON::httpErrorText(status, text));
}

QCoro::Task<QString> PlayAPI::createEdit(QString package)
{
    const QUrl url = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::applicationPath(package) + QStringLiteral("/edits"));
    std::optional<HttpResponse> response;
    std::optional<QString> missingBody;
    try {
        // An empty object is sent as "{}" with a JSON content type, whereas passing no JSON at all
        // would send a body of zero length.
        const QJsonObject empty;
        response = co_await send(QByteArrayLiteral("POST"), url, std::nullopt, std::nullopt, empty);
    } catch (const UploadError &error) {
        if (error.kind() != UploadError::Kind::httpError || error.status() != 404)
            throw;
        missingBody = error.text();
    }
    if (missingBody)
        throw accessGap(404, *missingBody, url);
    // `response` is set here: the try block either filled it or ended in one of the throws above.
    const QJsonValue answer = PlayJSON::parse(response->body);
    const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
    if (!answer.isObject() || !id.isString())
        throw UploadError::bodyShape(QStringLiteral("createEdit: missing 'id'"));
    co_return id.toString();
}

QCoro::Task<void> PlayAPI::updateListing(
    QString package, QString edit, QString language, PlayUploader::ListingItem item)
{
    const QUrl url = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::listingPath(package, edit, language, Languages::known));
    QJsonObject object {{QStringLiteral("language"), language}};
    // Empty texts are left out, so the PATCH keeps what Google has stored for them; this method
    // cannot clear a title or a description.
    if (!item.title.isEmpty())
        object.insert(QStringLiteral("title"), item.title);
    if (!item.shortDescription.isEmpty())
        object.insert(QStringLiteral("shortDescription"), item.shortDescription);
    if (!item.fullDescription.isEmpty())
        object.insert(QStringLiteral("fullDescription"), item.fullDescription);
    // The video is optional instead, so an empty string can be sent on purpose and differs from no
    // value, which leaves the stored video alone.
    if (item.video)
        object.insert(QStringLiteral("video"), *item.video);

    // The PUT needs a co_await, which a handler may not contain, so the 404 is carried out of it
    // in this flag.
    bool create = false;
    try {
        co_await send(QByteArrayLiteral("PATCH"), url, std::nullopt, std::nullopt, object);
    } catch (const UploadError &error) {
        if (error.kind() != UploadError::Kind::httpError || error.status() != 404)
            throw;
        create = true;
    }
    if (!create)
        co_return;
    // A listing that does not exist yet is made whole; an empty video would only be refused.
    if (object.value(QStringLiteral("video")).toString().isEmpty())
        object.remove(QStringLiteral("video"));
    co_await send(QByteArrayLiteral("PUT"), url, std::nullopt, std::nullopt, object);
}

QByteArray PlayAPI::readImage(const QUrl &file)
{
    // An address that is not a file URL is used as a path just as it is written.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QFile handle(path);
    if (!handle.open(QIODevice::ReadOnly))
        throw UploadError::bodyShape(
            QStringLiteral("read %1: %2").arg(QFileInfo(path).fileName(), handle.errorString()));
    QByteArray bytes = handle.readAll();
    // `readAll` returns whatever it got and reports no failure itself. Without this check a file
    // that broke off halfway would be uploaded as if whole.
    if (handle.error() != QFileDevice::NoError)
        throw UploadError::bodyShape(
            QStringLiteral("read %1: %2").arg(QFileInfo(path).fileName(), handle.errorString()));
    return bytes;
}

QCoro::Task<PlayAPI::UploadedImage> PlayAPI::uploadImage(
    QString package, QString edit, QString language, QString imageType, QUrl file)
{
    // The address is checked before the file is read, so a bad piece fails without any work.
    PlayAddress::imagePath(package, edit, language, imageType, Languages::known);
    QByteArray bytes = readImage(file);
    co_return co_await uploadImageData(
        std::move(package), std::move(edit), std::move(language), std::move(imageType), std::move(bytes));
}

QCoro::Task<PlayAPI::UploadedImage> PlayAPI::uploadImageData(
    QString package, QString edit, QString language, QString imageType, QByteArray bytes)
{
    const QUrl url = PlayAddress::join(PlayAddress::publisherBase(),
        QStringLiteral("/upload") + PlayAddress::imagePath(package, edit, language, imageType, Languages::known)
            + QStringLiteral("?uploadType=media"));
    // Hashed once, before the loop: it identifies the image in a listing after a lost answer and
    // stands in when Google returns no hash.
    const QString localHash = sha256Hex(bytes);

    // These attempts count ambiguous failures only, while `send` has its own five for those where
    // the POST was not taken in. One upload can therefore send up to 25 POSTs.
    for (int attempt = 1;; ++attempt) {
        std::optional<HttpResponse> response;
        // Keeps the error, with its exact type, past the handler, so that it can be rethrown below
        // or dropped after a wait.
        std::exception_ptr failure;
        bool ambiguous = false;
        try {
            response = co_await send(QByteArrayLiteral("POST"), url, QByteArrayLiteral("image/png"), bytes);
        } catch (const NetworkError &error) {
            ambiguous = ambiguousTransport(error);
            failure = std::current_exception();
        } catch (const UploadError &error) {
            ambiguous = error.kind() == UploadError::Kind::httpError && ambiguousStatus(error.status());
            failure = std::current_exception();
        }
        if (failure) {
            // A 408 or 429 is not ambiguous and `send` has already used up its tries on it, so it
            // ends the upload at once.
            if (!ambiguous || attempt >= maxAttempts)
                std::rethrow_exception(failure);
            co_await wait(m_context, backoff(attempt, std::nullopt, m_context.nextJitter()));
            // Google may have stored the image before the answer was lost: look before sending
            // it a second time.
            const QList<LiveScreenshot> images = co_await listImages(package, edit, language, imageType);
            // An image listed without a checksum cannot match. If none matches, the bytes are sent
            // again; an error from the listing itself ends the upload.
            for (const LiveScreenshot &image : images) {
                if (image.checksum && image.checksum->compare(localHash, Qt::CaseInsensitive) == 0)
                    co_return UploadedImage {image.id, localHash};
            }
            continue;
        }

        // Google has accepted the image by now, so an unreadable answer must not fail the upload
        // or cause another one. The result then has no id and carries the local hash.
        QJsonValue answer;
        try {
            answer = PlayJSON::parse(response->body);
        } catch (const PlayJSONError &) { }
        const QJsonValue image = answer.toObject().value(QStringLiteral("image"));
        std::optional<QString> id;
        if (image.isObject() && image.toObject().value(QStringLiteral("id")).isString())
            id = image.toObject().value(QStringLiteral("id")).toString();
        const QJsonValue googleHash = image.toObject().value(QStringLiteral("sha256"));
        if (image.isObject() && googleHash.isString())
            co_return UploadedImage {id, googleHash.toString()};
        co_return UploadedImage {id, localHash};
    }
}

QCoro::Task<QList<LiveScreenshot>> PlayAPI::listImages(
    QString package, QString edit, QString language, QString imageType)
{
    const QUrl url = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::imagePath(package, edit, language, imageType, Languages::known));
    const std::optional<HttpResponse> response = co_await getUnlessMissing(*this, url);
    if (!response)
        co_return {};
    const QJsonValue answer = PlayJSON::parse(response->body);
    const QJsonValue images = answer.toObject().value(QStringLiteral("images"));
    QList<LiveScreenshot> out;
    // An answer without an "images" array counts as no images, just like a 404.
    if (!answer.isObject() || !images.isArray())
        co_return out;
    for (const QJsonValue &entry : images.toArray()) {
        const QJsonObject image = entry.toObject();
        // An entry without a string id is skipped, since `deleteImage` could not address it. A
        // missing hash or preview only leaves that field empty.
        if (!entry.isObject() || !image.value(QStringLiteral("id")).isString())
            continue;
        LiveScreenshot shot;
        shot.id = image.value(QStringLiteral("id")).toString();
        if (image.value(QStringLiteral("sha256")).isString())
            shot.checksum = image.value(QStringLiteral("sha256")).toString();
        if (image.value(QStringLiteral("url")).isString())
            shot.preview = thumbnail(image.value(QStringLiteral("url")).toString());
        out.append(shot);
    }
    co_return out;
}

QCoro::Task<void> PlayAPI::deleteImages(QString package, QString edit, QString language, QString imageType)
{
    const QUrl url = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::imagePath(package, edit, language, imageType, Languages::known));
    co_await send(QByteArrayLiteral("DELETE"), url);
}

QCoro::Task<void> PlayAPI::deleteImage(
    QString package, QString edit, QString language, QString imageType, QString imageID)
{
    // The address is that of `deleteImages` plus one segment, so the id is all that limits the
    // removal to a single image.
    const QUrl url = PlayAddress::join(PlayAddress::publisherBase(),
        PlayAddress::imagePath(package, edit, language, imageType, Languages::known) + QLatin1Char('/')
            + PlayAddress::segment(imageID, QStringLiteral("image id")));
    co_await send(QByteArrayLiteral("DELETE"), url);
}

QCoro::Task<QJsonObject> PlayAPI::getTrack(QString package, QString edit, QString track)
{
    const QUrl url = PlayAddress::join(PlayAddress::publisherBase(),
        PlayAddress::editPath(package, edit) + QStringLiteral("/tracks/")
            + PlayAddress::segment(track, QStringLiteral("track")));
    const HttpResponse response = co_await send(QByteArrayLiteral("GET"), url);
    const QJsonValue answer = PlayJSON::parse(response.body);
    // A track has no "none there" result as `listImages` does: a wrong shape throws, and so does a
    // 404.
    if (!answer.isObject())
        throw UploadError::bodyShape(QStringLiteral("getTrack: response is not an object"));
    co_return answer.toObject();
}

// A PUT replaces the track as a whole, so `trackObject` has to be complete and not just the
// changed fields.
QCoro::Task<void> PlayAPI::updateTrack(QString package, QString edit, QString track, QJsonObject trackObject)
{
    const QUrl url = PlayAddress::join(PlayAddress::publisherBase(),
        PlayAddress::editPath(package, edit) + QStringLiteral("/tracks/")
            + PlayAddress::segment(track, QStringLiteral("track")));
    co_await send(QByteArrayLiteral("PUT"), url, std::nullopt, std::nullopt, trackObject);
}

QCoro::Task<std::optional<qint64>> PlayAPI::latestVersionCode(QString package, QString edit)
{
    // Each name is both the last piece of the path and the key of the list in the answer. APKs are
    // asked for only when the bundles give no code, so bundle 12 wins over APK 15.
    for (const QString &name : {QStringLiteral("bundles"), QStringLiteral("apks")}) {
        const QUrl url = PlayAddress::join(
            PlayAddress::publisherBase(), PlayAddress::editPath(package, edit) + QLatin1Char('/') + name);
        const std::optional<HttpResponse> response = co_await getUnlessMissing(*this, url);
        if (!response)
            continue;
        const QJsonValue answer = PlayJSON::parse(response->body);
        const QJsonValue list = answer.toObject().value(name);
        if (!answer.isObject() || !list.isArray())
            continue;
        std::optional<qint64> highest;
        for (const QJsonValue &entry : list.toArray()) {
            if (!entry.isObject())
                continue;
            // Entries without a readable integer are passed over; codes 7, 12 and 9 give 12.
            if (const auto code = integral(entry.toObject().value(QStringLiteral("versionCode"))))
                highest = highest ? std::max(*highest, *code) : *code;
        }
        if (highest)
            co_return highest;
    }
    co_return std::nullopt;
}

QCoro::Task<void> PlayAPI::commit(QString package, QString edit)
{
    const QUrl url = PlayAddress::join(
        PlayAddress::publisherBase(), PlayAddress::editPath(package, edit) + QStringLiteral(":commit"));
    // Because this is a POST, a time-out or a 5xx is thrown and not repeated: the commit may
    // already have gone through.
    co_await send(QByteArrayLiteral("POST"), url);
}

QCoro::Task<void> PlayAPI::deleteEdit(QString package, QString edit)
{
    const QUrl url = PlayAddress::join(PlayAddress::publisherBase(), PlayAddress::editPath(package, edit));
    // As a DELETE this is repeated after time-outs and 5xx answers, unlike the commit.
    co_await send(QByteArrayLiteral("DELETE"), url);
}
