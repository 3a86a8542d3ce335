#include "HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vandrel {

HttpTransport::~HttpTransport() = default;

NetworkTransport::NetworkTransport()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{ }

NetworkTransport::~NetworkTransport() = default;

void NetworkTransport::send(
    const QNetworkRequest &request, const QByteArray &body, std::function<void(TransportResult)> done)
{
    QNetworkReply *reply = m_manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        TransportResult result;
        // Errors below 200 are the connection's (refused, closed mid-answer, timed out, proxy):
        // whatever status line arrived, no complete answer did.
        const int error = int(reply->error());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && !(error > 0 && error < 200))
            result.httpStatus = status.toInt();
        result.body = reply->readAll();
        done(std::move(result));
    });
}

} // namespace vandrel
