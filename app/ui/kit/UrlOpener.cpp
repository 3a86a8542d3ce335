#include "app/ui/kit/UrlOpener.h"

#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/Clipboard.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

UrlOpener::Handler &handler()
{
    static UrlOpener::Handler current;
    return current;
}

// Without a browser a click would do nothing visible: the address is shown to be copied.
void tellNotOpened(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    AlertPresenter::present(QApplication::activeWindow(), UrlOpener::notOpenedAlert(url), [address](int button) {
        if (button == 0)
            Clipboard::setText(address);
    });
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The desktop's own opening starts the opener detached, so one that fails (no browser set up, a
// desktop that refuses) goes unnoticed. It is run here instead and its answer heard from the event
// loop: a failure is told then. The run is never stopped from here (the browser it starts may
// stay its child), so it is left to end by itself even when Brevano quits first.
bool openOnDesktop(const QUrl &url)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            tellNotOpened(url);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tellNotOpened(url);
        process->deleteLater();
    });
    process->start();
    return true;
}
#else
bool openOnDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
#endif

} // namespace

namespace UrlOpener {

bool open(const QUrl &url)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    const bool opened = handler() ? handler()(url) : openOnDesktop(url);
    if (!opened)
        tellNotOpened(url);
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
