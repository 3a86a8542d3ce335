/*
 * Finds out whether the running version is older than a published minimum or than the store's
 * latest, and picks the pages for updating and rating. A check fetches two JSON documents through
 * one shared access manager, compares versions piece by piece and publishes the outcome as a state
 * with a change signal. A document that can't be fetched or read yields an empty optional and
 * raises no state by itself. Dismissing a reminder stores its version in the user defaults, where
 * the next object's check looks it up. The addresses come from settings with built-in fallbacks.
 */
#include "app/core/AppUpdate.h"

#include "app/core/BuildInfo.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>

Q_LOGGING_CATEGORY(lcUpdate, "brevano.update")

namespace {

const QString defaultMinimumVersionUrl = QStringLiteral("https://vandrelstudio.com/app-version.json");
const QString defaultLookupUrl = QStringLiteral("https://itunes.apple.com/lookup");
const QString defaultDownloadPageUrl = QStringLiteral("https://vandrelstudio.com/brevano");
// Read once as each fetch starts, so a change leaves requests already under way with their old
// time-out.
std::atomic<qint64> documentTimeoutMs {10000};

QUrl settingUrl(const QString &key, const QString &fallback)
{
    if (const auto configured = UserDefaults::standard().stringValue(key)) {
        const QUrl url(*configured, QUrl::StrictMode);
        // An address without a scheme still parses as a valid relative URL, hence the separate
        // scheme test before the fallback is given up.
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
        qCWarning(lcUpdate) << "ignoring the setting" << key << "which is not an address";
    }
    return QUrl(fallback);
}

// The update documents' own access manager: no cookies kept, never a cached answer.
QNetworkAccessManager &updateSession()
{
    // The manager belongs to the application object and dies with it; the guarded pointer then
    // turns null and the next call makes a new one.
    static QPointer<QNetworkAccessManager> session;
    if (!session) {
        session = new QNetworkAccessManager(QCoreApplication::instance());
        session->setCookieJar(new QNetworkCookieJar(session));
    }
    return *session;
}

struct Document
{
    int status = 0;
    QByteArray body;
};

// A GET that yields nothing on any failure: transport error, time-out or abort.
QCoro::Task<std::optional<Document>> fetchDocument(QUrl url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = updateSession().get(request);
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply finish, which wakes the wait below. The call is queued so that it
    // runs from the event loop and not inside the signal of the timer, a local that goes away when
    // this coroutine ends.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    timer.start(int(documentTimeoutMs.load()));
    // A reply that has already finished won't emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read to the end of this function.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // Qt numbers connection and proxy errors below 200 and errors reported by the server above it.
    // An aborted request (5) therefore yields nothing, while a 404 (error 203) yields a document
    // whose status the caller may judge.
    const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
    if (transportFailure || !status.isValid())
        co_return std::nullopt;
    co_return Document {status.toInt(), reply->readAll()};
}

// The sign is set aside only for the digit test, then parsed with the rest: "-1" gives -1, while
// "1b", " 7" and a lone "+" give nothing. The digit test comes first because the number parser
// alone would accept surrounding spaces. A number too large for 64 bits also gives nothing.
std::optional<qint64> parsePiece(QStringView piece)
{
    QStringView digits = piece;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// The pieces are views into `version`, which must outlive them. Empty pieces are dropped, so
// "1..2" reads as 1 and 2.
QList<QStringView> piecesOf(const QString &version)
{
    return QStringView(version).split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

} // namespace

AppUpdate &AppUpdate::shared()
{
    static AppUpdate *instance = new AppUpdate(appVersionString(), QCoreApplication::instance());
    return *instance;
}

AppUpdate::AppUpdate(QString currentVersion, QObject *parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
{ }

QUrl AppUpdate::minimumVersionUrl()
{
    return settingUrl(minimumVersionUrlKey(), defaultMinimumVersionUrl);
}

QUrl AppUpdate::lookupUrl()
{
    // Query items already in a configured address are kept; the identifier is added after them.
    QUrl url = settingUrl(lookupUrlKey(), defaultLookupUrl);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id"), BuildInfo::appStoreIdentifier());
    url.setQuery(query);
    return url;
}

std::chrono::milliseconds AppUpdate::documentTimeout()
{
    return std::chrono::milliseconds(documentTimeoutMs.load());
}

void AppUpdate::setDocumentTimeout(std::chrono::milliseconds timeout)
{
    documentTimeoutMs = timeout.count();
}

// Compares numbers, not text: "1.9" is older than "1.10" because 9 < 10 at the second piece.
// Missing pieces count as 0, so "1.2" and "1.2.0" are equal and neither is older. Unreadable
// pieces count as 0 too, which is why a caller who must not act on a garbled version asks
// `isReadableVersion` first.
bool AppUpdate::isOlder(const QString &a, const QString &b)
{
    const auto left = piecesOf(a);
    const auto right = piecesOf(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < left.size() ? parsePiece(left.at(i)).value_or(0) : 0;
        const qint64 y = i < right.size() ? parsePiece(right.at(i)).value_or(0) : 0;
        if (x != y)
            return x < y;
    }
    return false;
}

bool AppUpdate::isReadableVersion(const QString &version)
{
    // An empty text or one made only of dots has no pieces and is unreadable.
    const auto pieces = piecesOf(version);
    if (pieces.isEmpty())
        return false;
    return std::all_of(pieces.begin(), pieces.end(), [](QStringView p) { return parsePiece(p).has_value(); });
}

QCoro::Task<std::optional<QString>> AppUpdate::fetchMinimumVersion()
{
    const auto document = co_await fetchDocument(minimumVersionUrl());
    // Only a plain 200 may set a minimum, since the result can put the app in the required state.
    if (!document || document->status != 200)
        co_return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(document->body);
    const QJsonValue minimum = json.object().value(QStringLiteral("minimumVersion"));
    if (!json.isObject() || !minimum.isString())
        co_return std::nullopt;
    co_return minimum.toString();
}

QCoro::Task<std::optional<QString>> AppUpdate::fetchLatestVersion()
{
    const QUrl url = lookupUrl();
    if (!url.isValid())
        co_return std::nullopt;
    const auto document = co_await fetchDocument(url);
    if (!document)
        co_return std::nullopt;
    // The status isn't looked at here; the body's shape decides. Anything but an object with a
    // non-empty `results` array, whose first entry has a text `version`, counts as no answer.
    const QJsonDocument json = QJsonDocument::fromJson(document->body);
    const QJsonValue results = json.object().value(QStringLiteral("results"));
    if (!json.isObject() || !results.isArray() || results.toArray().isEmpty())
        co_return std::nullopt;
    const QJsonValue first = results.toArray().first();
    if (!first.isObject() || !first.toObject().value(QStringLiteral("version")).isString())
        co_return std::nullopt;
    co_return first.toObject().value(QStringLiteral("version")).toString();
}

QCoro::Task<void> AppUpdate::check()
{
    if (m_checked)
        co_return;
    // Set before the first suspension, so a second call made while the requests run returns at
    // once. It also stays set after a failed fetch, so this object checks once.
    m_checked = true;
    Q_EMIT checkedChanged();

    const QString current = m_currentVersion;
    // Both requests start at once; the minimum version decides first.
    auto minimumTask = fetchMinimumVersion();
    // A QCoro task runs as soon as it is called, up to its first wait, so the two time-outs
    // overlap instead of adding up.
    auto latestTask = fetchLatestVersion();

    const std::optional<QString> minimum = co_await std::move(minimumTask);
    if (minimum) {
        if (!isReadableVersion(current)) {
            // A version we cannot read must not lock the user out for good.
            qCWarning(lcUpdate) << "the running version" << current << "is unreadable; skipping the minimum check";
        } else if (isOlder(current, *minimum)) {
            setState(State::required());
            // The answer is no longer needed, but waiting for it keeps the check from ending while
            // its request still runs. The state is set before this, so nobody waits for it to
            // learn of the required update.
            co_await std::move(latestTask);
            co_return;
        }
    }

    const std::optional<QString> latest = co_await std::move(latestTask);
    // An unreadable running version reaches this point as well and compares as zeros, so it can
    // still get the reminder.
    if (!latest || !isOlder(current, *latest))
        co_return;
    // The match is on the exact text: dismissing "2.1" silences 2.1, and "2.2" is offered again.
    // With nothing stored, the comparison is false.
    if (UserDefaults::standard().stringValue(dismissedVersionKey()) == *latest)
        co_return;
    setState(State::available(*latest));
}

void AppUpdate::dismissReminder()
{
    // The version lives in the state, so it has to be stored before the state is replaced below.
    if (m_state.kind() == State::Kind::available)
        UserDefaults::standard().setValue(dismissedVersionKey(), m_state.version());
    setState(State::upToDate());
}

void AppUpdate::setState(State state)
{
    // An unchanged state emits nothing, so listeners hear only of real changes.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// The dash given for an empty version has no digits, so `check` treats it as unreadable and skips
// the minimum.
QString appVersionString()
{
    const QString version = BuildInfo::version();
    return version.isEmpty() ? QStringLiteral("\u2014") : version;
}

QString appBuildString()
{
    const QString build = BuildInfo::build();
    return build.isEmpty() ? QStringLiteral("\u2014") : build;
}

std::optional<QUrl> appStoreProductPageURL()
{
    const QUrl url(QStringLiteral("https://apps.apple.com/app/id") + BuildInfo::appStoreIdentifier(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> appStoreReviewURL()
{
    const auto page = appStoreProductPageURL();
    if (!page)
        return std::nullopt;
    const QUrl url(page->toString() + QStringLiteral("?action=write-review"), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

UpdateRoad updateRoad()
{
#if defined(Q_OS_MACOS)
    return UpdateRoad::appStore;
#else
    return UpdateRoad::packageManager;
#endif
}

std::optional<QUrl> downloadPageURL()
{
    // The page a package is updated from: only an https address with a host is taken from the
    // settings; any other (http, a file, a script) leaves the real page in force.
    QUrl url = settingUrl(AppUpdate::downloadPageUrlKey(), defaultDownloadPageUrl);
    // QUrl lowercases the scheme, so a setting written with "HTTPS" passes too.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qCWarning(lcUpdate) << "ignoring the download page setting, which is no https address";
        url = QUrl(defaultDownloadPageUrl);
    }
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> updatePageURL(UpdateRoad road)
{
    return road == UpdateRoad::appStore ? appStoreProductPageURL() : downloadPageURL();
}

// Only the store has a page of its own for reviews; the package road leads to the same page as an
// update.
std::optional<QUrl> ratingPageURL(UpdateRoad road)
{
    return road == UpdateRoad::appStore ? appStoreReviewURL() : downloadPageURL();
}
