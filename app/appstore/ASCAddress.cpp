/*
 * Confines request addresses to the configured origin: resolve tells API paths from whole URLs,
 * and both routes pass isSameOrigin before a URL is handed back.
 */
#include "app/appstore/ASCAddress.h"

#include "app/core/PeerAddress.h"

namespace ASCAddress {

bool isSameOrigin(const QUrl &url, const QUrl &base)
{
    return PeerAddress::isSameOrigin(url, base) && url.userInfo().isEmpty();
}

std::optional<QUrl> join(const QUrl &base, const QString &path)
{
    // Without the slash, ".org/x" put after a base ending in ".com" would run on into the host
    // name.
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QUrl joined(base.toString(QUrl::FullyEncoded) + path);
    if (!joined.isValid() || joined.isRelative() || !isSameOrigin(joined, base))
        return std::nullopt;
    return joined;
}

Resolved resolve(const QUrl &base, const QString &path, QUrl::ParsingMode mode)
{
    if (!path.startsWith(u"http"))
        return Resolved {join(base, path)};
    const QUrl url(path, mode);
    if (!url.isValid() || url.isRelative())
        return Resolved {};
    if (!isSameOrigin(url, base))
        return Resolved {std::nullopt, true};
    return Resolved {url};
}

QString queryEncoded(const QString &text)
{
    // Percent-encoded output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace ASCAddress
