#pragma once

#include "HttpTransport.h"
#include "IngestStream.h"
#include "Internal.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace vandrel {

// The back end's answer for one batch.
struct VANDREL_INTERNAL UploadOutcome
{
    enum class Kind { delivered, rejected, retry };
    Kind kind = Kind::delivered;
    std::optional<int> httpStatus; // absent for a retry without any HTTP response

    static UploadOutcome forStatus(std::optional<int> status);
    bool operator==(const UploadOutcome &) const = default;
};

// Sends batches of queued rows to the ingest procedure of the back end.
class VANDREL_INTERNAL Uploader
{
public:
    Uploader(QUrl serverUrl, QString apiKey, QString projectKey, std::shared_ptr<HttpTransport> transport);

    // The back end's address must be https, except on the loopback interface, so the keys and
    // rows never travel in the clear.
    static bool isAcceptableServerUrl(const QUrl &url);

    QNetworkRequest makeRequest() const;
    static QByteArray body(const QString &projectKey, IngestStream stream, const QList<QByteArray> &rows);

    // An empty batch is delivered without sending anything.
    void upload(IngestStream stream, const QList<QByteArray> &rows, std::function<void(UploadOutcome)> done) const;

private:
    QUrl m_serverUrl;
    QString m_apiKey;
    QString m_projectKey;
    std::shared_ptr<HttpTransport> m_transport;
};

} // namespace vandrel
