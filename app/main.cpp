#include "app/core/ProcessExit.h"
#include "app/release/LocalGit.h"
#include "app/ui/VandrelBrevanoApp.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    VandrelBrevanoApp::prepare(app);
    LocalGit::installAsGitHubLogin();
    // A login that a crash or a quit mid-push left on disk goes now.
    LocalGit::removeLeftovers();

    VandrelBrevanoApp brevano;
    // A termination request (logout, Ctrl+C, a closed terminal) quits as Quit does: the shutdown
    // saves and closes everything before the process ends; a second one while it runs ends sooner.
    ProcessExit::quitOnTerminationSignals(&brevano, [&brevano] { brevano.requestQuit(); });
    // Once the store is closed and the profile's lock given up, nothing left can lose an edit: from
    // then on a termination signal ends the process at once, and the process ends at the latest 5 s
    // later, whatever still runs (work on the shared thread pool, which the application's end waits
    // for; a destructor that hangs). Vault copies run on threads of their own that it never waits for.
    QObject::connect(&brevano, &VandrelBrevanoApp::profileReleased, [] {
        ProcessExit::endWithin(std::chrono::seconds(5));
    });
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
