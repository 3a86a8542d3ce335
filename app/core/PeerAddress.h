#pragma once

#include <QUrl>

// Rules for the addresses of the peers that receive this program's keys and tokens.
namespace PeerAddress {

// The port a URL reaches, with the scheme's default filled in for http and https.
int effectivePort(const QUrl &url);

// Whether both URLs are valid and share scheme, host and port.
bool isSameOrigin(const QUrl &a, const QUrl &b);

} // namespace PeerAddress
