/*
 * Answers GitHub's addresses and app identity by reading a stored setting first and falling back
 * to a built-in value. The address functions pass their key and default to urlSetting, and nothing
 * is kept here between calls. The API and web bases are also normalised, one to end without a
 * slash and the other with one, because text is joined onto them.
 */
#include "app/github/GitHubAppConfig.h"

#include "app/core/UserDefaults.h"

namespace GitHubAppConfig {

namespace {

QUrl withoutTrailingSlash(QUrl url)
{
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    return url;
}

} // namespace

QString apiBaseKey() { return QStringLiteral("github.apiBaseURL"); }
QString webBaseKey() { return QStringLiteral("github.webBaseURL"); }
QString deviceCodeURLKey() { return QStringLiteral("github.deviceCodeURL"); }
QString accessTokenURLKey() { return QStringLiteral("github.accessTokenURL"); }
QString clientIDKey() { return QStringLiteral("github.clientID"); }
QString statusPageKey() { return QStringLiteral("github.statusPageURL"); }
QString noReplyDomainKey() { return QStringLiteral("github.noReplyDomain"); }

QUrl apiBase()
{
    return withoutTrailingSlash(urlSetting(apiBaseKey(), QStringLiteral("https://api.github.com")));
}

QUrl webBase()
{
    QUrl url = urlSetting(webBaseKey(), QStringLiteral("https://github.com/"));
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

QUrl deviceCodeURL()
{
    return urlSetting(deviceCodeURLKey(), QStringLiteral("https://github.com/login/device/code"));
}

QUrl accessTokenURL()
{
    return urlSetting(accessTokenURLKey(), QStringLiteral("https://github.com/login/oauth/access_token"));
}

QString clientID()
{
    // A stored blank comes back as an empty string instead of the default, and
    // GitHubDeviceFlow::start then refuses to begin.
    if (const auto stored = UserDefaults::standard().stringValue(clientIDKey()))
        return stored->trimmed();
    return QStringLiteral("Zk41mutQwPbhEXnaYc0r");
}

QUrl statusPageURL()
{
    return urlSetting(statusPageKey(), QStringLiteral("https://www.githubstatus.com"));
}

QString noReplyDomain()
{
    // Unlike in clientID, a blank setting counts as unset here.
    if (const auto stored = UserDefaults::standard().stringValue(noReplyDomainKey()); stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return QStringLiteral("users.noreply.github.com");
}

} // namespace GitHubAppConfig
