/*
 * Turns queued rows into one JSON request to the ingest endpoint and sorts the answer into
 * delivered, rejected or retry. upload() joins the pieces: makeRequest() supplies address and
 * headers, body() the payload, and forStatus() judges the status the transport reports. The
 * address check stands apart, and upload() does not call it, so it has to be applied before an
 * Uploader is given its URL.
 */
#include "Uploader.h"

#include "Json.h"

#include <QHostAddress>

namespace vandrel {

UploadOutcome UploadOutcome::forStatus(std::optional<int> status)
{
    if (!status)
        return {Kind::retry, std::nullopt};
    const int s = *status;
    if (s >= 200 && s <= 299)
        return {Kind::delivered, s};
    // These two must be tested before the general 4xx range, which would otherwise reject the
    // batch: 429 gives retry, 404 gives rejected.
    if (s == 408 || s == 429)
        return {Kind::retry, s};
    if (s >= 400 && s <= 499)
        return {Kind::rejected, s};
    // Whatever is left, such as 302 or 503, is tried again.
    return {Kind::retry, s};
}

Uploader::Uploader(QUrl serverUrl, QString apiKey, QString projectKey, std::shared_ptr<HttpTransport> transport)
    : m_serverUrl(std::move(serverUrl))
    , m_apiKey(std::move(apiKey))
    , m_projectKey(std::move(projectKey))
    , m_transport(std::move(transport))
{ }

bool Uploader::isAcceptableServerUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QNetworkRequest Uploader::makeRequest() const
{
    QUrl url = m_serverUrl;
    // A base path is kept: "/api" becomes "/api/rest/v1/rpc/ingest", and an empty path becomes
    // "/rest/v1/rpc/ingest".
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path.append(u'/');
    url.setPath(path + QStringLiteral("rest/v1/rpc/ingest"));
    QNetworkRequest request(url);
    request.setTransferTimeout(60'000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("apikey", m_apiKey.toUtf8());
    return request;
}

QByteArray Uploader::body(const QString &projectKey, IngestStream stream, const QList<QByteArray> &rows)
{
    // Only an estimate to save reallocations; escaping may make the text longer, and append() then
    // grows the buffer.
    qsizetype total = 64 + projectKey.size();
    for (const QByteArray &row : rows)
        total += row.size() + 1;
    QByteArray out;
    out.reserve(total);
    out.append(R"({"p_key":)");
    out.append(json::quote(projectKey));
    out.append(R"(,"p_stream":)");
    out.append(json::quote(rawValue(stream)));
    out.append(R"(,"p_rows":[)");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(',');
        // Rows go in unescaped, so each must already be one complete JSON value.
        out.append(rows[i]);
    }
    out.append("]}");
    return out;
}

void Uploader::upload(IngestStream stream, const QList<QByteArray> &rows, std::function<void(UploadOutcome)> done) const
{
    // Here the callback runs before upload() returns, so a caller must not hold anything the
    // callback needs, such as a lock.
    if (rows.isEmpty()) {
        done({UploadOutcome::Kind::delivered, std::nullopt});
        return;
    }
    m_transport->send(makeRequest(), body(m_projectKey, stream, rows),
        [done = std::move(done)](TransportResult result) { done(UploadOutcome::forStatus(result.httpStatus)); });
}

} // namespace vandrel
