#include "app/ui/kit/UrlOpener.h"

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/Clipboard.h"

#include <QApplication>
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
    const bool opened = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        // Without a browser a click would do nothing visible: the address is shown to be copied.
        const QString address = url.toString(QUrl::FullyEncoded);
        AlertPresenter::present(QApplication::activeWindow(), notOpenedAlert(url), [address](int button) {
            if (button == 0)
                Clipboard::setText(address);
        });
    }
    return opened;
}

Handler setHandler(Handler replacement)
{
    Handler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

Alert notOpenedAlert(const QUrl &url)
{
    return {QCoreApplication::translate("UrlOpener", "No browser could be opened"),
        QCoreApplication::translate("UrlOpener", "Open this address in your browser:")
            + QStringLiteral("\n\n") + url.toString(QUrl::FullyEncoded),
        {{QCoreApplication::translate("UrlOpener", "Copy Address"), Alert::Button::Role::primary},
            {QCoreApplication::translate("UrlOpener", "Close"), Alert::Button::Role::cancel}}};
}

} // namespace UrlOpener
