#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace testsupport {

// One request as the fake server received it.
struct RecordedRequest
{
    QString method;
    QString path;          // without the query
    QByteArray rawTarget;  // path and query exactly as sent, still percent-encoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;  // names as sent
    QByteArray body;

    // Case-insensitive header lookup; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

// What the fake server answers.
struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;      // wait this long before answering
    bool drop = false;    // send the headers and the body, then close the connection short of the length promised
    bool endless = false; // stream a body that never ends, until the client goes away
    bool stall = false;   // send the headers and the body, then never finish the answer

    static FakeResponse endlessBody();
    static FakeResponse stalled(const QByteArray &start);

    static FakeResponse json(int status, const QByteArray &body);
    static FakeResponse text(int status, const QByteArray &body);
    static FakeResponse dropped(const QByteArray &start = {});
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value);
    FakeResponse &withDelay(int ms);
};

// A loopback HTTP server that tests script: routes answer by method and a regular expression
// matched against the whole path; one-shot answers queued for a route are used first, in order.
// Every request is recorded. Unmatched requests get 404 with a JSON error body.
class FakeServer
{
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    // "http://127.0.0.1:<port>" with no trailing slash.
    QUrl baseUrl() const;
    int port() const;

    void on(const QString &method, const QString &pathPattern, Handler handler);
    void on(const QString &method, const QString &pathPattern, const FakeResponse &response);
    void enqueue(const QString &method, const QString &pathPattern, const FakeResponse &response);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &method, const QString &pathPattern) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testsupport
