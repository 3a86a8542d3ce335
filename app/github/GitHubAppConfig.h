#pragma once

#include <QString>
#include <QUrl>

// GitHub's addresses and the program's GitHub app, as settings whose defaults are GitHub's own
// (tests point them at loopback fakes). A stored value that is not an http(s) URL is ignored.
namespace GitHubAppConfig {

QString apiBaseKey(); // "github.apiBaseURL"
QString webBaseKey(); // "github.webBaseURL"
QString deviceCodeURLKey(); // "github.deviceCodeURL"
QString accessTokenURLKey(); // "github.accessTokenURL"
QString clientIDKey(); // "github.clientID"
QString statusPageKey(); // "github.statusPageURL"
QString noReplyDomainKey(); // "github.noReplyDomain"

// The REST API origin, without a trailing slash.
QUrl apiBase();
// The web host's HTTPS base, with its closing slash (clone addresses are built on it).
QUrl webBase();
QUrl deviceCodeURL();
QUrl accessTokenURL();
// The OAuth client identifier of the program's GitHub app; empty when a setting blanks it.
QString clientID();
// The public status page (site root); its summary lives at "/api/v2/summary.json".
QUrl statusPageURL();
// The domain of GitHub's no-reply commit addresses.
QString noReplyDomain();

} // namespace GitHubAppConfig
