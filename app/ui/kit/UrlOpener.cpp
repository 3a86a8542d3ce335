#include "app/ui/kit/UrlOpener.h"

#include <QDesktopServices>

namespace {

UrlOpener::Handler &handler()
{
    static UrlOpener::Handler current;
    return current;
}

} // namespace

namespace UrlOpener {

bool open(const QUrl &url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

Handler setHandler(Handler replacement)
{
    Handler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

} // namespace UrlOpener
