// The instrumented HTTP call of Telemetry.
#include "app/core/AnalyticsFramework.h"
#include "app/core/AnswerUnpacker.h"
#include "app/core/ErrorIdentity.h"
#include "app/core/NetworkError.h"
#include "app/core/PeerAddress.h"
#include "app/core/Telemetry.h"
#include "app/core/TelemetryScreenTracker.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcNetwork, "brevano.network", QtInfoMsg)

namespace {

constexpr int maxRedirects = 10;
constexpr qint64 readBufferBytes = 1024 * 1024;

// Host and path only: the query may hold keys, and user info or fragments are no one's business.
QString endpointOf(const QUrl &url)
{
    if (!url.isValid())
        return {};
    return url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded);
}

QString safeUrlText(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + endpointOf(url);
}

// Qt's error texts sometimes quote the whole URL; keep its query out of details and logs.
QString redactedErrorText(QString text, const QUrl &url)
{
    const QString safe = safeUrlText(url);
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, safe);
    }
    if (url.hasQuery()) {
        for (const QString &q : {url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded)}) {
            if (!q.isEmpty())
                text.replace(q, QStringLiteral("…"));
        }
    }
    return text;
}

NetworkError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return NetworkError::Kind::offline;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return NetworkError::Kind::timedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkError::Kind::secureConnectionFailed;
    default:
        return NetworkError::Kind::other;
    }
}

// A reply with an HTTP status is an answer unless the connection itself failed (Qt reports 4xx
// and 5xx answers as content, protocol or server errors).
bool isTransportFailure(QNetworkReply::NetworkError error, bool hasStatus)
{
    if (error == QNetworkReply::NoError)
        return false;
    const int code = int(error);
    return !hasStatus || (code >= 1 && code <= 199);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The body length an answer announced, where its bytes can be counted against it: none for a
// HEAD, for answers that never carry a body, for redirects (whose body is never used), and for a
// chunked body. Every request names the codings it takes (identity, unless the caller names
// others), so Qt never unpacks a body: a packed one arrives as sent and counts as sent.
std::optional<qint64> announcedBodyBytes(const QNetworkReply &reply, const QByteArray &method, int status)
{
    if (method == "HEAD" || (status >= 100 && status <= 199) || status == 204 || status == 304 || isRedirect(status))
        return std::nullopt;
    if (reply.hasRawHeader("Transfer-Encoding"))
        return std::nullopt;
    if (!reply.hasRawHeader("Content-Length"))
        return std::nullopt;
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (!ok || length < 0)
        return std::nullopt;
    return length;
}

// A POST body that Qt can send only once. Qt sends a request again by itself, POST included, when
// the connection closes before any answer, though the peer may have taken the first one in and
// acted on it. Its resend needs the body again and this one cannot be rewound, so the reply fails
// instead and the caller decides whether to repeat.
class SendOnceBody : public QIODevice
{
public:
    explicit SendOnceBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_data.size(); }
    bool reset() override
    {
        m_resendRefused = true;
        return false;
    }
    bool seek(qint64 position) override
    {
        if (position != pos()) {
            m_resendRefused = true;
            return false;
        }
        return QIODevice::seek(position);
    }
    bool resendRefused() const { return m_resendRefused; }

protected:
    qint64 readData(char *out, qint64 most) override
    {
        const qint64 count = std::min(most, qint64(m_data.size()) - m_read);
        std::memcpy(out, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
    bool m_resendRefused = false;
};

// A packed answer that is not whole. A stream that stops short or breaks off came over a
// connection that failed, as one short of its length did; bytes after its end are the server's fault.
[[noreturn]] void throwUnpackFailure(AnswerUnpacker::Result result, const QByteArray &method, const QUrl &url)
{
    const QString what = QString::fromLatin1(method) + QLatin1Char(' ') + safeUrlText(url);
    switch (result) {
    case AnswerUnpacker::Result::leftover:
        throw NetworkError(NetworkError::Kind::other, QNetworkReply::ProtocolFailure,
            QStringLiteral("%1: the packed answer goes on after its end").arg(what));
    case AnswerUnpacker::Result::cut:
        throw NetworkError(NetworkError::Kind::offline, QNetworkReply::RemoteHostClosedError,
            QStringLiteral("%1: the packed answer ended before its end").arg(what));
    default:
        throw NetworkError(NetworkError::Kind::offline, QNetworkReply::RemoteHostClosedError,
            QStringLiteral("%1: the packed answer is damaged and cannot be unpacked").arg(what));
    }
}

struct Exchange
{
    HttpResponse response;
    QUrl redirectTarget;
};

// One request/answer exchange; a redirect is handed back to the caller, not followed.
QCoro::Task<Exchange> exchange(const HttpRequest &request, const std::shared_ptr<CancelToken> &cancel,
    std::chrono::steady_clock::time_point deadline)
{
    QNetworkRequest req(request.url);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    // Left to itself, Qt asks for a packed answer and unpacks it without noticing a stream cut
    // short, and the packed length cannot be counted against what it hands over: a plain answer
    // is asked for instead, whose every byte is counted against its Content-Length.
    if (!request.header("Accept-Encoding"))
        req.setRawHeader("Accept-Encoding", "identity");
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager &nam = Telemetry::network();
    const QByteArray method = request.effectiveMethod();
    QNetworkReply *reply = nullptr;
    SendOnceBody *once = nullptr;
    if (method == "POST") {
        // Streamed from the device rather than buffered, so Qt's resend has to rewind it.
        once = new SendOnceBody(request.body.value_or(QByteArray()));
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, once->size());
        reply = nam.sendCustomRequest(req, method, once);
        once->setParent(reply);
    } else if (request.body) {
        reply = nam.sendCustomRequest(req, method, *request.body);
    } else if (method == "GET") {
        reply = nam.get(req);
    } else if (method == "HEAD") {
        reply = nam.head(req);
    } else {
        reply = nam.sendCustomRequest(req, method);
    }

    // Qt reads ahead of the caller without bound; a small buffer makes the connection wait for
    // the caller instead, so memory stays near the body's limit even when the peer never stops.
    reply->setReadBufferSize(readBufferBytes);

    bool cancelled = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool writeFailed = false;
    QByteArray body;
    qint64 received = 0; // as it came, packed or not
    qint64 written = 0;
    QList<QMetaObject::Connection> connections;
    // Set at the first byte of the body: what undoes its codings. Asked for a plain answer and
    // packed all the same, the answer is unpacked here, on its way to memory or to the device,
    // whole or refused. A redirect's body is never used and is left as it came.
    std::unique_ptr<AnswerUnpacker> unpacker;
    AnswerUnpacker::Result unpacked = AnswerUnpacker::Result::going;
    bool unknownCoding = false;

    const auto statusCode = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? status.toInt() : 0;
    };
    // A success answer's body goes straight to the caller's device when it gave one.
    const auto writesToDevice = [&] {
        if (!request.bodyDevice)
            return false;
        const int status = statusCode();
        return status >= 200 && status <= 299;
    };
    // Takes what has arrived; false when the answer ran past its limit, could not be written or
    // could not be unpacked.
    const auto take = [&] {
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return true;
        if (received + piece.size() > request.maxResponseBytes) {
            tooLarge = true;
            return false;
        }
        received += piece.size();
        if (!unpacker) {
            const bool unpacks = !request.header("Accept-Encoding") && !isRedirect(statusCode());
            unpacker = std::make_unique<AnswerUnpacker>(
                unpacks ? reply->rawHeader("Content-Encoding") : QByteArray(), request.maxResponseBytes);
        }
        if (!unpacker->knowsCodings()) {
            unknownCoding = true;
            return false;
        }
        const bool toDevice = writesToDevice();
        const auto keep = [&](QByteArrayView part) {
            if (body.size() + written + part.size() > request.maxResponseBytes) {
                tooLarge = true;
                return false;
            }
            if (!toDevice) {
                // Grown by doubling but never past the limit: left to itself the array grows to
                // twice the limit and copies, doubling the peak of a body that reaches it.
                if (body.capacity() < body.size() + part.size()) {
                    body.reserve(qsizetype(std::min<qint64>(request.maxResponseBytes,
                        std::max<qint64>(body.capacity() * 2, body.size() + part.size()))));
                }
                body += part;
            } else if (request.bodyDevice->write(part.data(), part.size()) == part.size()) {
                written += part.size();
            } else {
                writeFailed = true;
                return false;
            }
            return true;
        };
        const AnswerUnpacker::Result result = unpacker->feed(piece, keep);
        if (result == AnswerUnpacker::Result::tooLarge)
            tooLarge = true;
        else if (result != AnswerUnpacker::Result::stopped)
            unpacked = result;
        return result == AnswerUnpacker::Result::going;
    };

    // Aborts are queued: the coroutine resumes from `finished`, and must not resume (and end,
    // destroying the timer) inside the emission of a signal of one of its own locals.
    const auto abortSoon = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    const auto taking = [&] {
        return !tooLarge && !writeFailed && !unknownCoding && unpacked == AnswerUnpacker::Result::going;
    };
    connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        if (!taking())
            return;
        if (!take())
            abortSoon();
    });
    if (cancel) {
        connections << QObject::connect(cancel.get(), &CancelToken::cancelled, reply, [&]() {
            cancelled = true;
            abortSoon();
        });
    }
    QTimer timer;
    timer.setSingleShot(true);
    const auto remaining
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    connections << QObject::connect(&timer, &QTimer::timeout, reply, [&]() {
        timedOut = true;
        abortSoon();
    });
    timer.start(std::max<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(0)));

    if (cancel && cancel->isCancelled()) {
        cancelled = true;
        abortSoon();
    }
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();
    // A reply that failed before it opened (refused, offline) has nothing to read; reading it
    // only prints a warning.
    if (!cancelled && !timedOut && taking() && reply->isOpen())
        take();
    for (const auto &c : connections)
        QObject::disconnect(c);
    reply->deleteLater();

    if (cancelled || (cancel && cancel->isCancelled()))
        throw Cancelled();
    if (timedOut) {
        throw NetworkError(NetworkError::Kind::timedOut, QNetworkReply::TimeoutError,
            QStringLiteral("%1 %2 timed out after %3 ms")
                .arg(QString::fromLatin1(method), safeUrlText(request.url))
                .arg(request.timeout.count()));
    }
    if (tooLarge) {
        throw NetworkError(NetworkError::Kind::responseTooLarge, QNetworkReply::UnknownContentError,
            QStringLiteral("%1 %2 answered with more than %3 bytes")
                .arg(QString::fromLatin1(method), safeUrlText(request.url))
                .arg(request.maxResponseBytes));
    }
    if (writeFailed) {
        throw NetworkError(NetworkError::Kind::other, QNetworkReply::UnknownContentError,
            QStringLiteral("%1 %2: the answer could not be written: %3")
                .arg(QString::fromLatin1(method), safeUrlText(request.url), request.bodyDevice->errorString()));
    }
    if (unknownCoding) {
        throw NetworkError(NetworkError::Kind::other, QNetworkReply::ProtocolFailure,
            QStringLiteral("%1 %2 answered packed as \"%3\", which cannot be unpacked")
                .arg(QString::fromLatin1(method), safeUrlText(request.url),
                    QString::fromLatin1(reply->rawHeader("Content-Encoding").left(80))));
    }
    if (unpacked != AnswerUnpacker::Result::going)
        throwUnpackFailure(unpacked, method, request.url);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (once && once->resendRefused() && !statusAttribute.isValid()) {
        throw NetworkError(NetworkError::Kind::offline, QNetworkReply::RemoteHostClosedError,
            QStringLiteral("%1 %2: the connection closed before an answer came, and the request was not sent again")
                .arg(QString::fromLatin1(method), safeUrlText(request.url)));
    }
    if (isTransportFailure(reply->error(), statusAttribute.isValid())) {
        throw NetworkError(kindOf(reply->error()), int(reply->error()),
            QStringLiteral("%1 %2: %3")
                .arg(QString::fromLatin1(method), safeUrlText(request.url),
                    redactedErrorText(reply->errorString(), request.url)));
    }

    // Qt now and then takes an answer whose connection closed before the body it announced as a
    // whole one: a body short of its Content-Length is a lost connection, never an answer.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (const std::optional<qint64> announced = announcedBodyBytes(*reply, method, status);
        announced && received < *announced) {
        throw NetworkError(NetworkError::Kind::offline, QNetworkReply::RemoteHostClosedError,
            QStringLiteral("%1 %2: the connection closed after %3 of the %4 bytes the answer announced")
                .arg(QString::fromLatin1(method), safeUrlText(request.url))
                .arg(received)
                .arg(*announced));
    }

    // Every packed stream must have ended where it should: one stopped inside a member came
    // over a connection that closed early, however whole the answer looked.
    if (unpacker && unpacker->finish() != AnswerUnpacker::Result::going)
        throwUnpackFailure(AnswerUnpacker::Result::cut, method, request.url);

    Exchange out;
    out.response.status = status;
    out.response.body = std::move(body);
    out.response.bodyBytesWritten = written;
    for (const auto &pair : reply->rawHeaderPairs())
        out.response.headers.append({pair.first, pair.second});
    out.response.url = reply->url();
    if (isRedirect(out.response.status)) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isValid())
            out.redirectTarget = reply->url().resolved(location);
    }
    co_return out;
}

// Headers that hold a credential for the request's own peer: never sent on to another origin.
bool isCredentialHeader(const QByteArray &name)
{
    for (const char *credential : {"Authorization", "Proxy-Authorization", "Cookie", "x-api-key", "x-goog-api-key"}) {
        if (name.compare(credential, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Every redirect is followed here rather than by Qt, so no token, key or body meant for one
// peer reaches a host that peer's answer names.
QCoro::Task<HttpResponse> perform(HttpRequest request, std::shared_ptr<CancelToken> cancel)
{
    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    for (int hop = 0;; ++hop) {
        Exchange result = co_await exchange(request, cancel, deadline);
        if (result.redirectTarget.isEmpty())
            co_return std::move(result.response);
        if (hop >= maxRedirects) {
            throw NetworkError(NetworkError::Kind::other, QNetworkReply::TooManyRedirectsError,
                QStringLiteral("too many redirects from %1").arg(safeUrlText(request.url)));
        }
        // Only the web's own schemes: Qt would read file:, qrc: or data: targets itself, handing a
        // local file (or a pipe that never ends) to a caller that asked a server.
        const QString target = result.redirectTarget.scheme().toLower();
        if (target != QLatin1String("http") && target != QLatin1String("https")) {
            throw NetworkError(NetworkError::Kind::other, QNetworkReply::ProtocolUnknownError,
                QStringLiteral("refused redirect from %1 to a %2: address")
                    .arg(safeUrlText(request.url), target.isEmpty() ? QStringLiteral("relative") : target));
        }
        if (request.url.scheme().toLower() == QLatin1String("https") && target != QLatin1String("https")) {
            throw NetworkError(NetworkError::Kind::secureConnectionFailed, QNetworkReply::InsecureRedirectError,
                QStringLiteral("refused redirect from https to %1").arg(target));
        }
        const int status = result.response.status;
        const QByteArray method = request.effectiveMethod();
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            request.method = QByteArrayLiteral("GET");
            request.body.reset();
            request.removeHeader("Content-Type");
            request.removeHeader("Content-Length");
        }
        if (!PeerAddress::isSameOrigin(result.redirectTarget, request.url)) {
            // A body written for this peer (a signed assertion, a listing) is not sent elsewhere.
            if (request.body) {
                throw NetworkError(NetworkError::Kind::other, QNetworkReply::InsecureRedirectError,
                    QStringLiteral("refused to send the body of %1 %2 on to %3")
                        .arg(
                            QString::fromLatin1(method), safeUrlText(request.url), safeUrlText(result.redirectTarget)));
            }
            request.headers.removeIf([](const auto &h) { return isCredentialHeader(h.first); });
        }
        if (request.dropAuthorizationOnRedirect)
            request.removeHeader("Authorization");
        request.url = result.redirectTarget;
    }
}

} // namespace

QNetworkAccessManager &Telemetry::network()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        static QPointer<QNetworkAccessManager> mainManager;
        if (!mainManager)
            mainManager = new QNetworkAccessManager(app);
        return *mainManager;
    }
    // Off the main thread (rare): one manager per thread, gone with the thread.
    thread_local QPointer<QNetworkAccessManager> threadManager;
    if (!threadManager) {
        threadManager = new QNetworkAccessManager();
        QThread *thread = QThread::currentThread();
        QObject::connect(thread, &QThread::finished, threadManager.data(), &QObject::deleteLater);
    }
    return *threadManager;
}

QCoro::Task<HttpResponse> Telemetry::data(HttpRequest request, std::shared_ptr<CancelToken> cancel)
{
    CancelToken::check(cancel);
    const auto start = std::chrono::steady_clock::now();
    std::optional<NetworkError> failure;
    HttpResponse response;
    try {
        response = co_await perform(request, cancel);
    } catch (const NetworkError &error) {
        failure = error;
    }
    if (failure) {
        logNetworkRow(request, start, std::nullopt, std::nullopt, &*failure);
        throw *failure;
    }
    logNetworkRow(request, start, response.isHttp() ? std::optional(response.status) : std::nullopt,
        response.body.size() + response.bodyBytesWritten, nullptr);
    co_return response;
}

void Telemetry::logNetworkRow(const HttpRequest &request, std::chrono::steady_clock::time_point start,
    std::optional<int> status, std::optional<qint64> responseSize, const std::exception *error)
{
    if (error && isCancellation(*error))
        return;
    const auto elapsed = std::chrono::steady_clock::now() - start;

    AnalyticsFramework::NetworkRow row;
    row.endpoint = endpointOf(request.url);
    row.httpMethod = QString::fromLatin1(request.effectiveMethod());
    row.httpStatus = status;
    row.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (request.body)
        row.requestSizeBytes = request.body->size();
    row.responseSizeBytes = responseSize;
    if (error) {
        const ErrorIdentity id = ErrorIdentity::of(*error);
        row.errorMessage = id.domain + QLatin1Char(' ') + QString::number(id.code);
    } else if (status && *status >= 400) {
        row.errorMessage = QStringLiteral("HTTP %1").arg(*status);
    }

    qCDebug(lcNetwork).noquote() << row.httpMethod << row.endpoint << (status ? QString::number(*status) : QString())
                                 << row.durationMs << "ms" << row.errorMessage.value_or(QString());

    // Recorded later on the main thread, where the tracker and the framework live.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [row]() mutable {
            if (const auto current = TelemetryScreenTracker::shared().currentScreen())
                row.screen = rawValue(*current);
            backends().framework->logNetworkRow(row);
        },
        Qt::QueuedConnection);
}
