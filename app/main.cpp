#include "app/core/CommandLine.h"
#include "app/core/GraphicalSession.h"
#include "app/core/ProcessExit.h"
#include "app/release/LocalGit.h"
#include "app/ui/StartupFeedback.h"
#include "app/ui/VandrelBrevanoApp.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    // Answered before anything starts, with or without a display.
    if (const auto answer = CommandLine::immediateAnswer(arguments)) {
        std::fputs(answer->constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Without a display Qt would abort with its own plugin text: say plainly what is missing instead.
    if (const auto line = GraphicalSession::missingDisplay(arguments, GraphicalSession::currentEnvironment())) {
        std::fprintf(stderr, "%s\n", line->constData());
        return 1;
    }
    // Read before the window system's plugin takes it out of the environment.
    const StartupFeedback::Launch launchFeedback = StartupFeedback::fromEnvironment();
    std::optional<GraphicalSession::StartGuard> startGuard(std::in_place);
    QApplication app(argc, argv);
    startGuard.reset();
    // Qt has taken its own options out of the arguments: whatever option is left is unknown.
    QList<QByteArray> remaining;
    for (int i = 0; i < argc; ++i)
        remaining.append(QByteArray(argv[i]));
    if (const auto refusal = CommandLine::unknownOption(remaining)) {
        std::fputs(refusal->constData(), stderr);
        return 2;
    }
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
        // The running Brevano's window came forward; this start shows none, so it ends the
        // desktop's launch feedback itself.
        StartupFeedback::endWithoutWindow(launchFeedback);
        return 0;
    case VandrelBrevanoApp::Launch::refused:
        // The reason is on screen in a window of its own: the process ends once it is dismissed.
        if (std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget *w) { return w->isVisible(); }))
            QApplication::exec();
        return 1;
    }
    return QApplication::exec();
}
