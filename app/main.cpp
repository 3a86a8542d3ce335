#include "app/core/CommandLine.h"
#include "app/core/ComeForward.h"
#include "app/core/GraphicalSession.h"
#include "app/core/ProcessExit.h"
#include "app/release/LocalGit.h"
#include "app/ui/StartupFeedback.h"
#include "app/ui/VandrelBrevanoApp.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// How a start that shows no main window of its own ends, or nothing when it shows one. `taken`: the
// launch id was kept from the window system's plugin, which would have sent it unquoted.
// `lateAnswer`: a Brevano told as one that does not answer may answer still, which hands over.
std::optional<int> endedWithoutWindow(VandrelBrevanoApp::Launch launch, const StartupFeedback::Launch &feedback,
    bool taken, ComeForwardWatch *lateAnswer = nullptr)
{
    switch (launch) {
    case VandrelBrevanoApp::Launch::shown:
        // The window is up: a launch id the plugin could not have ended is ended here.
        if (taken)
            StartupFeedback::endWithoutWindow(feedback);
        break;
    case VandrelBrevanoApp::Launch::handedOver:
        // The running Brevano's window came forward; this start shows none, so it ends the
        // desktop's launch feedback itself.
        StartupFeedback::endWithoutWindow(feedback);
        return 0;
    case VandrelBrevanoApp::Launch::refused:
        // The reason is on screen in a window of its own: the process ends once it is dismissed.
        if (taken)
            StartupFeedback::endWithoutWindow(feedback);
        if (!std::ranges::any_of(QApplication::topLevelWidgets(), [](const QWidget *w) { return w->isVisible(); }))
            return 1;
        bool answered = false;
        if (lateAnswer)
            // Its window came forward after all: what the refusal says is no longer so.
            QObject::connect(lateAnswer, &ComeForwardWatch::cameForward, [&answered] {
                answered = true;
                QApplication::closeAllWindows();
                QApplication::exit(0);
            });
        QApplication::exec();
        // The launch feedback ended when the refusal's window came up.
        return answered ? 0 : 1;
    }
    return std::nullopt;
}

int run(int argc, char *argv[])
{
    // Read before the window system's plugin takes it out of the environment.
    const StartupFeedback::Launch launchFeedback = StartupFeedback::fromEnvironment();
    const bool feedbackTaken = StartupFeedback::takeFromWindowSystem(launchFeedback);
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
    int code = 0;
    // Before the application object goes (and with it what its threads use): every thread and
    // child of the program's own is ended and waited for, within a bound.
    const auto endWork = qScopeGuard([&code] { ProcessExit::endWork(code); });
    VandrelBrevanoApp::prepare(app);

    // A Brevano already running in this desktop session brings its window forward, whatever
    // profile it has open: this start ends here, before it has started anything else.
    VandrelBrevanoApp::SessionStart session = VandrelBrevanoApp::claimSession();
    if (const auto ended = endedWithoutWindow(session.launch, launchFeedback, feedbackTaken, session.lateAnswer.get()))
        return code = *ended;

    LocalGit::installAsGitHubLogin();
    // A login that a crash or a quit mid-push left on disk goes now.
    LocalGit::removeLeftovers();

    VandrelBrevanoApp::Options options;
    options.session = std::move(session.instance);
    VandrelBrevanoApp brevano(std::move(options));
    // A termination request (logout, Ctrl+C, a closed terminal) quits as Quit does: the shutdown
    // saves and closes everything before the process ends; a second one while it runs ends sooner.
    ProcessExit::quitOnTerminationSignals(&brevano, [&brevano] { brevano.requestQuit(); });
    // Once the store is closed and the profile's lock given up, nothing left can lose an edit: from
    // then on a termination signal ends the process at once, and the process ends at the latest 5 s
    // later (or by the quit's end bound, when that comes first), whatever still runs (a vault copy
    // into a folder that hangs, a destructor that hangs).
    QObject::connect(&brevano, &VandrelBrevanoApp::profileReleased, [] {
        ProcessExit::endWithin(std::chrono::seconds(5));
    });
    // A profile another session's Brevano holds is handed over to it the same way.
    if (const auto ended = endedWithoutWindow(brevano.launch(), launchFeedback, feedbackTaken))
        return code = *ended;
    return code = QApplication::exec();
}

} // namespace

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
    const int code = run(argc, argv);
    // The application object is gone: what its end started is waited for too, before the
    // program's statics go.
    return ProcessExit::finish(code);
}
