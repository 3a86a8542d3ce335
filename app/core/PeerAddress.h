#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Rules for the addresses of the peers that receive this program's keys and tokens.
namespace PeerAddress {

// The port a URL reaches, with the scheme's default filled in for http and https.
int effectivePort(const QUrl &url);

// Whether both URLs are valid and share scheme, host and port.
bool isSameOrigin(const QUrl &a, const QUrl &b);

// "localhost" or a loopback IP address.
bool isLoopback(const QUrl &url);

// A base URL that may carry credentials: https with a host, or plain http on the loopback
// interface only (a local test peer), never with user info.
bool isAcceptableBase(const QUrl &url);

// The base URL written in a setting, when acceptable; none for anything else.
std::optional<QUrl> baseFromSetting(const QString &text);

} // namespace PeerAddress
