/*
 * Runs an HTTP server on a loopback port in a thread of its own and answers from a route table
 * that can change while it runs. A single catch-all lambda turns each request into a
 * RecordedRequest, hands it to Impl::answer, which records it and picks a FakeResponse, and then
 * writes that response out normally, cut short, endless or stalled. Callers and server threads
 * share the routes and the record under one mutex. The stopping flag is separate and atomic,
 * because streaming answers poll it while they run.
 */
#include "tests/support/FakeServer.h"

#include <httplib.h>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

// With a repeated header the first one received wins. A header sent with an empty value looks the
// same as a missing one here; hasHeader tells them apart.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeResponse FakeResponse::json(int status, const QByteArray &body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    return r;
}

FakeResponse FakeResponse::text(int status, const QByteArray &body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain";
    return r;
}

// Status and content type keep their defaults; only the body is cut off. An empty start sends the
// headers and no body bytes.
FakeResponse FakeResponse::dropped(const QByteArray &start)
{
    FakeResponse r;
    r.drop = true;
    r.body = start;
    return r;
}

FakeResponse FakeResponse::endlessBody()
{
    FakeResponse r;
    r.endless = true;
    r.contentType = "image/png";
    return r;
}

FakeResponse FakeResponse::stalled(const QByteArray &start)
{
    FakeResponse r;
    r.stall = true;
    r.body = start;
    r.contentType = "image/png";
    return r;
}

FakeResponse &FakeResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// Returns the response itself, so calls can be chained onto json() or text(). The delay applies to
// every kind of answer, since it is waited out before the kind is looked at.
FakeResponse &FakeResponse::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

namespace {

// Holds either a handler (from on) or one queued answer (from enqueue). Once its answer is taken,
// a queued route stays in the list but no longer answers anything.
struct Route
{
    QString method;
    QRegularExpression pattern;
    FakeServer::Handler handler;
    std::deque<FakeResponse> queued;
};

bool matches(const QString &method, const QRegularExpression &pattern, const RecordedRequest &request)
{
    return method.compare(request.method, Qt::CaseInsensitive) == 0 && pattern.match(request.path).hasMatch();
}

// The pattern must cover the whole path: "/items" does not match "/items/7", while "/items/.*"
// does.
QRegularExpression anchored(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

struct FakeServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards routes and recorded, which callers and server threads both use.
    mutable std::mutex mutex;
    std::vector<Route> routes;
    QList<RecordedRequest> recorded;
    // Ends the answers that would otherwise never end, so the server can stop.
    std::atomic<bool> stopping {false};

    // Records the request even when no route matches, so a test can also look up what ended in a
    // 404.
    FakeResponse answer(const RecordedRequest &request)
    {
        // The handler is copied out and run after the lock is released. It can therefore call on,
        // enqueue or requests on the same server; under the lock, this non-recursive mutex would
        // deadlock. Handlers for parallel requests may run at the same time.
        Handler handler;
        {
            std::lock_guard lock(mutex);
            recorded.append(request);
            // Queued one-shot answers come first, oldest route first.
            for (auto &route : routes) {
                // With A and then B enqueued for one path, the first request takes A, the second
                // B, and the third falls through to the handlers below.
                if (matches(route.method, route.pattern, request) && !route.queued.empty()) {
                    FakeResponse r = route.queued.front();
                    route.queued.pop_front();
                    return r;
                }
            }
            // Then the latest matching handler, so a test can override a default route.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if (it->handler && matches(it->method, it->pattern, request)) {
                    handler = it->handler;
                    break;
                }
            }
        }
        if (handler)
            return handler(request);
        return FakeResponse::json(404, R"({"error":"no route in fake server"})");
    }
};

FakeServer::FakeServer()
    : d(std::make_unique<Impl>())
{
    auto serve = [this](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.path);
        request.rawTarget = QByteArray::fromStdString(req.target);
        const auto queryStart = req.target.find('?');
        // For "/items?limit=2" the path is "/items" and the query holds limit=2. Without a "?" the
        // query stays empty.
        if (queryStart != std::string::npos)
            request.query = QUrlQuery(QString::fromStdString(req.target.substr(queryStart + 1)));
        for (const auto &[name, value] : req.headers)
            request.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        request.body = QByteArray::fromStdString(req.body);

        const FakeResponse response = d->answer(request);
        // Sleeps on the thread serving this request, after it was recorded: a test can see the
        // request while its client still waits. Stopping the server does not shorten this sleep.
        if (response.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
        res.status = response.status;
        for (const auto &[name, value] : response.headers)
            res.set_header(name.toStdString(), value.toStdString());
        // The special kinds are tried in the order drop, endless, stall; the first one set
        // decides.
        if (response.drop) {
            // Promise more body than is sent: the server closes the connection mid-answer.
            res.set_content_provider(size_t(response.body.size()) + 1024, response.contentType.toStdString(),
                [start = response.body.toStdString()](size_t offset, size_t, httplib::DataSink &sink) {
                    // With a 5-byte start, 1029 bytes are promised. The first call writes 5, and
                    // the next comes with offset 5 and returns false, which makes the server give
                    // up the connection.
                    return offset == 0 && !start.empty() && sink.write(start.data(), start.size());
                });
            return;
        }
        if (response.endless) {
            // A terabyte promised and sent for as long as the client reads.
            res.set_content_provider(size_t(1) << 40, response.contentType.toStdString(),
                [this, chunk = std::string(1024 * 1024, 'x')](size_t, size_t length, httplib::DataSink &sink) {
                    // The length is what remains of the promised size, so the last piece never
                    // overshoots it. Returning false once stopping is set frees the thread.
                    return !d->stopping && sink.write(chunk.data(), std::min(length, chunk.size()));
                });
            return;
        }
        if (response.stall) {
            const std::string start = response.body.toStdString();
            // Chunked, so no length is announced and the client cannot tell from the headers that
            // the start is all it will get.
            res.set_chunked_content_provider(response.contentType.toStdString(),
                [this, start, sent = false](size_t, httplib::DataSink &sink) mutable {
                    if (!sent) {
                        sent = true;
                        return sink.write(start.data(), start.size());
                    }
                    // Keeps the connection open until the client leaves or the server stops.
                    // Returning false then ends it without the closing chunk, so the answer never
                    // counts as complete.
                    while (!d->stopping && sink.is_writable())
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return false;
                });
            return;
        }
        res.set_content(response.body.toStdString(), response.contentType.toStdString());
    };
    // Every path goes to the same lambda, so routing is decided in Impl::answer alone and routes
    // can be added after the server has started.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
        const std::string m = method;
        const std::string pattern = ".*";
        if (m == "GET")
            d->server.Get(pattern, serve);
        else if (m == "POST")
            d->server.Post(pattern, serve);
        else if (m == "PUT")
            d->server.Put(pattern, serve);
        else if (m == "PATCH")
            d->server.Patch(pattern, serve);
        else if (m == "DELETE")
            d->server.Delete(pattern, serve);
        else
            d->server.Options(pattern, serve);
    }
    // One answer per connection: clients that pool connections (the app's shared access manager)
    // would otherwise hold a worker in keep-alive and stall the server's shutdown.
    d->server.set_keep_alive_max_count(1);
    // Bodies streamed in pieces (an endless one) go out at once rather than behind delayed acks.
    d->server.set_tcp_nodelay(true);
    // Binding before the thread starts means the port is known when the constructor returns, and a
    // failure can throw while there is no thread to join.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("fake server could not bind a loopback port");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Wait for the accept loop: stopping a server whose loop has not started yet would leave the
    // loop running forever and the destructor waiting on it.
    while (!d->server.is_running())
        std::this_thread::yield();
}

FakeServer::~FakeServer()
{
    // Must be set before the join: the listening thread waits for its workers, and an endless or
    // stalled answer leaves its loop only on this flag or when its client goes.
    d->stopping = true;
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

QUrl FakeServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

int FakeServer::port() const
{
    return d->port;
}

void FakeServer::on(const QString &method, const QString &pathPattern, Handler handler)
{
    std::lock_guard lock(d->mutex);
    d->routes.push_back(Route{method, anchored(pathPattern), std::move(handler), {}});
}

void FakeServer::on(const QString &method, const QString &pathPattern, const FakeResponse &response)
{
    on(method, pathPattern, [response](const RecordedRequest &) { return response; });
}

// Each call adds a route of its own, so answers for the same path are used in call order. They win
// over handlers, even ones registered later.
void FakeServer::enqueue(const QString &method, const QString &pathPattern, const FakeResponse &response)
{
    std::lock_guard lock(d->mutex);
    Route route{method, anchored(pathPattern), {}, {}};
    route.queued.push_back(response);
    d->routes.push_back(std::move(route));
}

// Returns a copy, in order of arrival, that later requests do not change.
QList<RecordedRequest> FakeServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

QList<RecordedRequest> FakeServer::requests(const QString &method, const QString &pathPattern) const
{
    const QRegularExpression pattern = anchored(pathPattern);
    QList<RecordedRequest> out;
    std::lock_guard lock(d->mutex);
    for (const auto &request : d->recorded) {
        if (matches(method, pattern, request))
            out.append(request);
    }
    return out;
}

// Forgets only the record; routes and unused queued answers stay.
void FakeServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->recorded.clear();
}

} // namespace testsupport
