#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where App Store Connect requests may go. Every request carries the key's bearer token, so it
// goes to the configured API origin (scheme, host and port) only, never to a host an answer names.
namespace ASCAddress {

// Whether `url` is a valid URL with `base`'s scheme, host and port, and no user info.
bool isSameOrigin(const QUrl &url, const QUrl &base);

// `path` (which must start with "/") appended to `base`; none when that gives no URL of the
// base's origin.
std::optional<QUrl> join(const QUrl &base, const QString &path);

// Where a request for `path` goes: an API path joined to `base`, or a whole URL (anything
// starting with "http", read in `mode`) that must be of the base's origin.
struct Resolved
{
    std::optional<QUrl> url;
    // Set when `path` was a valid whole URL of another origin; else a missing url means `path`
    // gave no valid URL at all.
    bool otherOrigin = false;
};
Resolved resolve(const QUrl &base, const QString &path, QUrl::ParsingMode mode);

// Everything but the unreserved characters, so "&", "=" or "#" in a value (a bundle ID) cannot
// change the query.
QString queryEncoded(const QString &text);

} // namespace ASCAddress
