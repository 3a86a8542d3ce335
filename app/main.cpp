#include "app/release/LocalGit.h"
#include "app/ui/VandrelBrevanoApp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void requestQuit(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitPipe[1], &byte, 1);
}

// A termination request (logout, Ctrl+C, a closed terminal) quits through the event loop, as
// Quit does: the application's shutdown saves and closes everything before the process ends.
void quitOnTerminationSignals(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(quitPipe[0], &byte, 1);
        notifier->setEnabled(true);
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    VandrelBrevanoApp::prepare(app);
    quitOnTerminationSignals(app);
    LocalGit::installAsGitHubLogin();
    // A login that a crash or a quit mid-push left on disk goes now.
    LocalGit::removeLeftovers();

    VandrelBrevanoApp brevano;
    switch (brevano.launch()) {
    case VandrelBrevanoApp::Launch::shown:
        break;
    case VandrelBrevanoApp::Launch::handedOver:
        return 0;
    case VandrelBrevanoApp::Launch::refused:
        // The reason is on screen in a window of its own: the process ends once it is dismissed.
        if (std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget *w) { return w->isVisible(); }))
            QApplication::exec();
        return 1;
    }
    return QApplication::exec();
}
