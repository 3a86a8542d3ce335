#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

// One HTTP request as a network client builds it for the instrumented call. Headers keep the
// order and spelling in which they were set; names compare case-insensitively.
struct HttpRequest
{
    QUrl url;
    // Empty means GET.
    QByteArray method;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // None sends no body; an empty array sends an empty body.
    std::optional<QByteArray> body;
    // Bodies are held in memory: larger than any API answer, screenshot or store graphic.
    static constexpr qint64 defaultMaxResponseBytes = 64LL * 1024 * 1024;

    // The whole exchange, redirects and stalls included, must finish within this time, or it
    // fails as timed out.
    std::chrono::milliseconds timeout {std::chrono::seconds(60)};
    // A body longer than this fails the request instead of filling memory. Every request has one.
    qint64 maxResponseBytes = defaultMaxResponseBytes;
    // When set, the body of a 2xx answer is written to this open device as it arrives instead of
    // being held in memory (the response's `body` stays empty); the caller keeps or discards what
    // was written. Other answers are held in memory as usual. A failed write fails the request.
    QIODevice *bodyDevice = nullptr;
    // Redirects are followed only to http and https (never from https to http): an answer can
    // never make the call read a local file or resource. One that leaves the request's origin
    // (scheme, host, port) never carries the credential headers (Authorization, API keys,
    // cookies) and is refused when it would send the body again. With this set, Authorization
    // is dropped on every redirect, also within the origin (a signed download).
    bool dropAuthorizationOnRedirect = false;

    HttpRequest() = default;
    explicit HttpRequest(QUrl url, QByteArray method = {})
        : url(std::move(url))
        , method(std::move(method))
    { }

    QByteArray effectiveMethod() const { return method.isEmpty() ? QByteArrayLiteral("GET") : method; }

    // Replaces every header of that name.
    void setHeader(const QByteArray &name, const QByteArray &value)
    {
        removeHeader(name);
        headers.append({name, value});
    }
    void removeHeader(const QByteArray &name)
    {
        headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return std::nullopt;
    }
};
