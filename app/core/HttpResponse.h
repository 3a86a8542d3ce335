#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>
#include <utility>

// What a peer answered: every status, 404 and 500 included, is an answer; only transport
// failures are errors (NetworkError).
struct HttpResponse
{
    // The HTTP status; 0 when the answer was not an HTTP response.
    int status = 0;
    QByteArray body;
    // Bytes of the body written to the request's `bodyDevice` rather than held in `body`.
    qint64 bodyBytesWritten = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Where the answer came from, after redirects.
    QUrl url;

    bool isHttp() const { return status > 0; }
    bool isSuccess() const { return status >= 200 && status <= 299; }

    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return std::nullopt;
    }
};
