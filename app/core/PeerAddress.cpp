/*
 * Stateless checks on QUrl values: baseFromSetting parses the text and hands it to
 * isAcceptableBase, which admits plain http only through isLoopback, while isSameOrigin compares
 * ports through effectivePort.
 */
#include "app/core/PeerAddress.h"

#include <QHostAddress>

namespace PeerAddress {

int effectivePort(const QUrl &url)
{
    if (url.scheme() == u"https")
        return url.port(443);
    if (url.scheme() == u"http")
        return url.port(80);
    return url.port(-1);
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

bool isLoopback(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name is looked up: a host that is not an IP literal gives a null address and fails.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableBase(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return url.scheme() == u"http" && isLoopback(url);
}

std::optional<QUrl> baseFromSetting(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isAcceptableBase(url))
        return std::nullopt;
    return url;
}

} // namespace PeerAddress
