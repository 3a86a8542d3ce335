#pragma once

#include "Internal.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vandrel {

// What came back for one request: an HTTP status when the peer answered over HTTP, nothing after a
// transport failure.
struct TransportResult
{
    std::optional<int> httpStatus;
    QByteArray body;
};

// Sends one request; the answer arrives on the calling thread's event loop.
class VANDREL_INTERNAL HttpTransport
{
public:
    virtual ~HttpTransport();
    virtual void send(const QNetworkRequest &request, const QByteArray &body, std::function<void(TransportResult)> done)
        = 0;
};

// Over a network access manager of the calling (main) thread; the manager does its network work
// off that thread.
class VANDREL_INTERNAL NetworkTransport final : public HttpTransport
{
public:
    NetworkTransport();
    ~NetworkTransport() override;
    void send(
        const QNetworkRequest &request, const QByteArray &body, std::function<void(TransportResult)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace vandrel
