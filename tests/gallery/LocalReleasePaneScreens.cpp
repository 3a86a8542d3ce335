// The local release pane in its states: no folder yet, a refused folder and one waiting to be
// published, release choices through the folder's fastlane switch, set-up targets with the
// build settings, a release running beside a queued build, failed and cancelled runs with the
// problem box, and a folder the folder check refuses. A git folder of its own, a loopback GitHub
// and an own store.

#include "tests/gallery/Gallery.h"

#include "app/core/UserDefaults.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// Sets up the local release pane in one state after another so that each can be pictured. A screen
// works in two steps: its first function calls build() and puts the resulting section in a scroll
// area, and its second goes through settled() once the widget is there, where it may write the
// state to show. The screens share one Pane, which holds the store, the defaults, the fake GitHub
// and the clock, so build() clears the store before it fills it. The git repository is shared as
// well, and a screen that needs a damaged one works on a copy.
struct Pane
{
    testsupport::FakeGitHub github;
    // Holds the store and the defaults file, so it is declared before the two members that open
    // them: members are destroyed in reverse order, and the folder must go last.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<UserDefaults> defaults;
    // Handed to each section that build() makes; no screen here moves it.
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();

    Pane()
    {
        container = ModelContainer::open(folder.filePath(QStringLiteral("Pane.store")));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
    }
    ModelContext &context() { return *container->mainContext(); }
};

Pane &pane()
{
    // Made on the first call and never deleted, so the store, the defaults and the fake GitHub
    // outlive the sections that hold references to them, and there is no order of destruction to
    // get right at exit.
    static Pane *made = new Pane();
    return *made;
}

// Runs one git command inside the given folder and waits for it, so a caller can issue commands
// that build on each other.
void run(const QString &work, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(work);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Shuts out the machine's system and user git settings, since /dev/null reads as an empty
    // file. Otherwise a setting such as commit signing or a hooks path could change or stop the
    // commit.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    process.setProcessEnvironment(environment);
    // The -c options belong to git itself and must come before the subcommand. With the user's
    // settings shut out, they are what gives the commit its author, which git requires.
    process.start(QStringLiteral("git"),
        QStringList {QStringLiteral("-c"), QStringLiteral("user.name=Ada Dev"), QStringLiteral("-c"),
            QStringLiteral("user.email=ada@example.com")}
            + arguments);
    process.waitForFinished(20000);
}

// A committed working copy on GitHub with tag workflows per store that run fastlane lanes.
QString codeFolder()
{
    // Kept for the whole process: the first call builds the repository and later calls return the
    // same path. A change made in this folder would show in the screens that follow, so alter a
    // copy instead.
    static QTemporaryDir *dir = new QTemporaryDir();
    const QString work = dir->filePath(QStringLiteral("SampleApp"));
    if (QDir(work).exists())
        return work;
    QDir().mkpath(work + QStringLiteral("/.github/workflows"));
    QDir().mkpath(work + QStringLiteral("/fastlane"));
    // Takes a path relative to the working copy. QFile does not create missing folders, which is
    // why both mkpath calls come first.
    auto write = [&](const QString &path, const QByteArray &text) {
        QFile file(work + QLatin1Char('/') + path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    };
    // The two tag patterns do not overlap: ios-v2.4.0 matches only this workflow and
    // android-v2.4.0 only the next, so one pushed tag stands for one store.
    write(QStringLiteral(".github/workflows/ship-ios.yml"),
        "on:\n  push:\n    tags: ['ios-v*']\njobs:\n  ship:\n    steps:\n      - run: fastlane ios release\n");
    write(QStringLiteral(".github/workflows/ship-android.yml"),
        "on:\n  push:\n    tags: ['android-v*']\njobs:\n  ship:\n    steps:\n      - run: fastlane android deploy\n");
    // The lanes must keep the names the workflows call: "fastlane ios release" runs lane release
    // under platform ios, and "fastlane android deploy" runs lane deploy under platform android.
    // The rollout of 0.2 means 20% of users.
    write(QStringLiteral("fastlane/Fastfile"),
        "platform :ios do\n  lane :release do\n    build_app\n    deliver(submit_for_review: true, force: true)\n  end\nend\n\n"
        "platform :android do\n  lane :deploy do\n    gradle(task: \"bundle\")\n"
        "    upload_to_play_store(track: \"production\", rollout: \"0.2\", aab: path)\n  end\nend\n");
    // Names the branch whatever git's own default is; screens further down delete or replace
    // refs/heads/main by that name.
    run(work, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    // The remote uses the fake GitHub's host, and its owner and repository are the ones build()
    // gives to the sources and targets. Keep them equal when changing either.
    run(work, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                  QStringLiteral("git@%1:octocat/sample-app.git").arg(pane().github.baseUrl().host())});
    run(work, {QStringLiteral("add"), QStringLiteral("-A")});
    // Gives main a commit to point at, and leaves the working copy with no pending changes.
    run(work, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First")});
    return work;
}

// With none, build() leaves both source pointers null; with both, the two stores get a source each
// on the same folder.
enum class Folders { none, both };

// What a screen needs after build(). The section is a plain pointer that this struct does not
// delete, and ios and android are null unless folders were asked for.
struct Built
{
    LocalReleaseSection *model;
    std::shared_ptr<LocalReleaseSource> ios;
    std::shared_ptr<LocalReleaseSource> android;
    std::shared_ptr<Release> release;
};

// Replaces what the shared store holds with one project and one release, adds sources and targets
// if asked, and makes the section over them.
Built build(Folders folders, bool targets = false)
{
    Pane &p = pane();
    p.github.install();
    // Sources and targets refer to their project only by its ID, so they get loops of their own
    // here and do not depend on the project's removal to take them along.
    for (const auto &s : p.context().fetch<LocalReleaseSource>())
        p.context().remove(s.get());
    for (const auto &t : p.context().fetch<ReleaseTarget>())
        p.context().remove(t.get());
    for (const auto &old : p.context().fetch<Project>())
        p.context().remove(old.get());
    auto project = Project::make(QStringLiteral("Sample App"), {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android},
        {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
    project->setBundleID(QStringLiteral("com.vandrel.sample"));
    p.context().insert(project);
    auto release = Release::make(QStringLiteral("2.4.0"));
    p.context().insert(release);
    release->setProject(project);
    release->setAppStoreBuildNumber(QStringLiteral("41"));
    // Keyed by en-US, the project's only language.
    release->setWhatsNew({{LocaleCode(QStringLiteral("en-US")), QStringLiteral("Faster sync and a new widget.")}});
    // Filled by position: model, ios, android, release. The model stays null until the end,
    // because the section is made last.
    Built built {nullptr, nullptr, nullptr, release};
    if (folders == Folders::both) {
        const QString folder = codeFolder();
        // Both sources share the folder and the repository and differ only in platform, as one
        // repository ships to both stores.
        built.ios = LocalReleaseSource::make(project->id(), ReleasePlatform::ios, LocalGit::bookmark(folder), folder,
            QStringLiteral("octocat/sample-app"));
        built.android = LocalReleaseSource::make(project->id(), ReleasePlatform::android, LocalGit::bookmark(folder),
            folder, QStringLiteral("octocat/sample-app"));
        p.context().insert(built.ios);
        p.context().insert(built.android);
    }
    if (targets) {
        // One target per platform, in the repository the sources name. The Xcode version and the
        // Play track are filled in on both, whichever the platform.
        for (const ReleasePlatform platform : {ReleasePlatform::ios, ReleasePlatform::android}) {
            ReleaseTarget::Setup setup;
            setup.displayName = platform == ReleasePlatform::android ? QStringLiteral("Sample App Android")
                                                                     : QStringLiteral("Sample App iOS");
            setup.platform = platform;
            setup.projectID = project->id();
            setup.repoFullName = QStringLiteral("octocat/sample-app");
            setup.xcodeVersion = QStringLiteral("16.4");
            setup.playTrack = QStringLiteral("beta");
            auto target = ReleaseTarget::make(setup);
            target->setLastSetupAt(QDateTime::currentDateTimeUtc());
            p.context().insert(target);
        }
    }
    // Answers the section's questions about the outside world locally: Google is on, and there is
    // no notice, stored token or kept login. The tasks await nothing, so they finish without a
    // network or keyring reply.
    LocalReleaseSection::Services services;
    services.clock = p.clock;
    // A plain pointer into the shared Pane, valid for as long as the process runs because the Pane
    // is never deleted.
    services.defaults = p.defaults.get();
    services.googleEnabled = [] { return true; };
    services.fetchNotice = []() -> QCoro::Task<std::optional<GitHubStatus::Notice>> { co_return std::nullopt; };
    services.storedGitHubToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    services.keepsGitHubLogins = []() -> QCoro::Task<bool> { co_return false; };
    services.consentKey = [] { return QStringLiteral("github.useComputerLogin"); };
    // Comes after the inserts, so the section finds its project, release, sources and targets
    // already in the context. Both callbacks are empty, so what it reports through them goes no
    // further.
    built.model = new LocalReleaseSection(p.context(), project, release, {}, [](ReleasePlatform) {}, [] {}, services);
    return built;
}

// The scroll area takes ownership of the section's widget, and settled() later finds that widget
// by searching down from what is returned here.
QWidget *scrolled(LocalReleaseSection *model)
{
    auto *scroll = new QScrollArea();
    // Lets the section's widget follow the width of the view; without it the widget would keep its
    // own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new LocalReleaseSectionWidget(model));
    return gallery::onBackground(scroll);
}

// Waits for the first check, then stops the pane's own tasks so the state set next stays put.
void settled(QWidget *shown, const std::function<void(LocalReleaseSection &)> &then = {})
{
    // Without a section widget there is nothing to wait for, and the state change in then is not
    // run.
    auto *widget = shown->findChild<LocalReleaseSectionWidget *>();
    if (!widget)
        return;
    LocalReleaseSection &model = *widget->model();
    QElapsedTimer guard;
    guard.start();
    // The check needs this thread's event loop, so the wait keeps processing events. One finished
    // check is not enough: another may still be running and would write its results over the state
    // set below. After 20 seconds the wait ends either way.
    while (!(model.checkedOnce() && !model.checking()) && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    model.disappear();
    if (then)
        then(model);
    // One more pass delivers the updates that then has queued, so the widgets show the new state
    // before the picture is taken.
    QCoreApplication::processEvents();
}

// Gets the source from the model, since the Built made in a screen's first step is gone by its
// second. Callers use the result without a null check, so call it only on screens built with
// Folders::both.
std::shared_ptr<LocalReleaseSource> sourceOf(LocalReleaseSection &model, ReleasePlatform platform)
{
    return model.source(platform);
}

BREVANO_GALLERY_SCREEN(localReleaseEmpty, {QStringLiteral("localrelease.pane.noFolder"), {820, 900}, [](gallery::Context &) {
    return scrolled(build(Folders::none).model);
}, [](QWidget *shown) { settled(shown); }});

BREVANO_GALLERY_SCREEN(localReleasePublish, {QStringLiteral("localrelease.pane.publish"), {820, 900}, [](gallery::Context &) {
    return scrolled(build(Folders::none).model);
}, [](QWidget *shown) {
    // Sets both states after the check, so the refusal and the folder waiting to be published
    // appear in the same picture.
    settled(shown, [](LocalReleaseSection &model) {
        model.setChooseProblem(QStringLiteral("That repository pushes to https://gitlab.example.com/ada/sample.git. "
                                              "Releasing works with GitHub only for now."));
        model.setPendingPublish(LocalReleaseSection::PendingPublish {ReleasePlatform::ios, {}, QStringLiteral("SampleApp"), std::nullopt});
    });
}});

BREVANO_GALLERY_SCREEN(localReleaseChoices, {QStringLiteral("localrelease.pane.choices"), {820, 1700}, [](gallery::Context &) {
    Built built = build(Folders::both);
    // These choices go in before the widget exists, so the first check already runs with them. The
    // iPhone is not touched and keeps what the section gives it.
    built.model->setDeviceOn(AppleDevice::mac, true);
    built.model->setDeviceChoice(AppleDevice::mac, ReleaseSwitch::Choice::review);
    built.model->setDeviceAfterApproval(AppleDevice::mac, ReleaseSwitch::AfterApproval::phased);
    built.model->setPlayChoice(ReleaseSwitch::Choice::review);
    return scrolled(built.model);
}, [](QWidget *shown) { settled(shown); }});

BREVANO_GALLERY_SCREEN(localReleaseNoDevice, {QStringLiteral("localrelease.pane.noDevice"), {820, 1400}, [](gallery::Context &) {
    Built built = build(Folders::both);
    // The project's Apple platforms are iOS and macOS, so with these two off no Apple device is
    // left to release, while the Play Store still goes to testers.
    built.model->setDeviceOn(AppleDevice::iphone, false);
    built.model->setDeviceOn(AppleDevice::mac, false);
    built.model->setPlayChoice(ReleaseSwitch::Choice::testers);
    return scrolled(built.model);
}, [](QWidget *shown) { settled(shown); }});

BREVANO_GALLERY_SCREEN(localReleaseTargets, {QStringLiteral("localrelease.pane.targets"), {820, 1800}, [](gallery::Context &) {
    // The one screen that asks for targets as well as folders.
    return scrolled(build(Folders::both, true).model);
}, [](QWidget *shown) { settled(shown); }});

BREVANO_GALLERY_SCREEN(localReleaseRunning, {QStringLiteral("localrelease.pane.running"), {820, 1500}, [](gallery::Context &) {
    Built built = build(Folders::both);
    built.model->setPlayChoice(ReleaseSwitch::Choice::review);
    return scrolled(built.model);
}, [](QWidget *shown) {
    settled(shown, [](LocalReleaseSection &model) {
        // The Play Store's tag was pushed five minutes ago and GitHub has not started it yet.
        const auto android = sourceOf(model, ReleasePlatform::android);
        android->setLastTag(QStringLiteral("android-v2.4.0"));
        // 330 seconds is five and a half minutes, which leaves half a minute before the age
        // reaches six. No run ID or URL is set, because no run exists yet for this tag.
        android->setLastTagPushedAt(QDateTime::currentDateTimeUtc().addSecs(-330));
        android->setLastRunStatus(QStringLiteral("queued"));
        // Only the App Store is being released; the Play Store's queued build above belongs to an
        // earlier push and is shown beside it.
        model.setReleasing({ReleasePlatform::ios});
        model.setRunning(true);
        model.note(QStringLiteral("Committing 3 changed files…"));
        model.note(QStringLiteral("Pushing ios-v2.4.0 to GitHub…"));
    });
}});

BREVANO_GALLERY_SCREEN(localReleaseFailed, {QStringLiteral("localrelease.pane.failed"), {820, 1700}, [](gallery::Context &) {
    return scrolled(build(Folders::both).model);
}, [](QWidget *shown) {
    settled(shown, [](LocalReleaseSection &model) {
        const auto ios = sourceOf(model, ReleasePlatform::ios);
        // Uses the tag the section worked out as next and falls back to ios-v2.4.0, the release's
        // version, so the source has a tag even if none was worked out.
        ios->setLastTag(model.nextTags().value(ReleasePlatform::ios, QStringLiteral("ios-v2.4.0")));
        ios->setLastTagPushedAt(QDateTime::currentDateTimeUtc().addSecs(-1800));
        ios->setLastRunID(7001);
        ios->setLastRunURL(QStringLiteral("https://github.com/octocat/sample-app/actions/runs/7001"));
        // GitHub gives a run a conclusion only once its status is completed, so the two are set as
        // a pair.
        ios->setLastRunStatus(QStringLiteral("completed"));
        ios->setLastRunConclusion(QStringLiteral("failure"));
        ReleaseRunner::FailureReport report;
        report.stepName = QStringLiteral("Build and upload");
        report.errorLines = {QStringLiteral("error: exportArchive: No signing certificate \"iOS Distribution\" found"),
            QStringLiteral("** ARCHIVE FAILED **")};
        // The report is filed under the source's ID and carries run 7001, the same number as the
        // source's last run and its URL. Change all three together.
        model.setReport(ios->id(), LocalReleaseSection::Report {7001, report});
        const auto android = sourceOf(model, ReleasePlatform::android);
        android->setLastTag(QStringLiteral("android-v2.4.0"));
        android->setLastRunStatus(QStringLiteral("completed"));
        android->setLastRunConclusion(QStringLiteral("cancelled"));
        // A problem of the pane as a whole, separate from the failed and cancelled runs, which are
        // kept on the sources. Its fix is keepMine.
        model.setFailure(LocalRelease::Problem(QStringLiteral("GitHub has changes you don't have"),
            QStringLiteral("Someone pushed to main since your last pull, and both changed fastlane/Fastfile."),
            LocalRelease::Problem::Fix::keepMine));
    });
}});

// A copy of the code folder whose copy of GitHub's branches is a link out of it: the folder check's
// own refusal, as a release from it ends.
BREVANO_GALLERY_SCREEN(localReleaseRefsLink, {QStringLiteral("localrelease.pane.refslink"), {820, 1500}, [](gallery::Context &) {
    return scrolled(build(Folders::both).model);
}, [](QWidget *shown) {
    settled(shown, [](LocalReleaseSection &model) {
        // Never deleted, so the copy is still on disk after this function returns and while the
        // pane is drawn.
        static QTemporaryDir *dir = new QTemporaryDir();
        const QString copy = dir->filePath(QStringLiteral("SampleApp"));
        // Copies the repository with its .git folder and waits until cp is done; the shared folder
        // stays as it was for the other screens.
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), codeFolder(), copy});
        QDir().mkpath(dir->filePath(QStringLiteral("elsewhere")));
        // The repository has never fetched, so the folder that is to hold the link may not exist
        // yet, and a link cannot be made without its parent.
        QDir(copy).mkpath(QStringLiteral(".git/refs/remotes"));
        // The first argument is what the link points to and the second is the link itself. The
        // target lies beside the copy, outside it.
        QFile::link(dir->filePath(QStringLiteral("elsewhere")), copy + QStringLiteral("/.git/refs/remotes/origin"));
        // Caught inside the task: an exception never reaches the waiting loop.
        const auto refused = [copy]() -> QCoro::Task<std::optional<LocalRelease::Problem>> {
            try {
                // Called for its refusal, not its result: the Problem it throws becomes the return
                // value. If it accepted the folder, the task would return nullopt and there would
                // be no problem to show.
                co_await LocalRelease::snapshot(copy, QStringLiteral("octocat/sample-app"));
            } catch (const LocalRelease::Problem &problem) {
                co_return problem;
            }
            co_return std::nullopt;
        };
        // Runs an event loop until the task ends. The lambda is kept in a named variable because a
        // coroutine reads its captures from the lambda object, which must live until the task is
        // done.
        model.setFailure(QCoro::waitFor(refused()));
    });
}});

// A copy of the code folder whose branch has no commit yet: told how to start from GitHub's
// history, as a release from it ends.
BREVANO_GALLERY_SCREEN(localReleaseNoCommit, {QStringLiteral("localrelease.pane.nocommit"), {820, 1500}, [](gallery::Context &) {
    return scrolled(build(Folders::both).model);
}, [](QWidget *shown) {
    settled(shown, [](LocalReleaseSection &model) {
        static QTemporaryDir *dir = new QTemporaryDir();
        const QString copy = dir->filePath(QStringLiteral("SampleApp"));
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), codeFolder(), copy});
        // Deletes the branch's ref but leaves HEAD naming refs/heads/main, so git sees a branch
        // without a commit. The files and the index stay in place.
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), copy, QStringLiteral("update-ref"), QStringLiteral("-d"),
                                                     QStringLiteral("refs/heads/main")});
        const auto refused = [copy]() -> QCoro::Task<std::optional<LocalRelease::Problem>> {
            try {
                co_await LocalRelease::snapshot(copy, QStringLiteral("octocat/sample-app"));
            } catch (const LocalRelease::Problem &problem) {
                co_return problem;
            }
            co_return std::nullopt;
        };
        model.setFailure(QCoro::waitFor(refused()));
    });
}});

// The same folder chosen for the App Store: the setup check's box says to press Check setup, the
// button that is there, as its foot does.
BREVANO_GALLERY_SCREEN(localReleaseNoCommitCheck, {QStringLiteral("localrelease.pane.nocommit.check"), {820, 1500},
    [](gallery::Context &) { return scrolled(build(Folders::both).model); },
    [](QWidget *shown) {
        settled(shown, [](LocalReleaseSection &model) {
            static QTemporaryDir *dir = new QTemporaryDir();
            const QString copy = dir->filePath(QStringLiteral("SampleApp"));
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), codeFolder(), copy});
            QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), copy, QStringLiteral("update-ref"),
                                                         QStringLiteral("-d"), QStringLiteral("refs/heads/main")});
            // Goes through the section's own way of choosing a folder, so the message is the one
            // the section makes itself. Waiting here has the outcome in place before the picture.
            QCoro::waitFor(model.useFolder(copy, ReleasePlatform::ios));
        });
    }});

// A folder whose checked-out branch is a named pipe, chosen: told at once, before any git command
// reads a ref.
BREVANO_GALLERY_SCREEN(localReleaseFolderPipe, {QStringLiteral("localrelease.pane.folderPipe"), {820, 1500},
    [](gallery::Context &) { return scrolled(build(Folders::both).model); },
    [](QWidget *shown) {
        settled(shown, [](LocalReleaseSection &model) {
            static QTemporaryDir *dir = new QTemporaryDir();
            const QString copy = dir->filePath(QStringLiteral("SampleApp"));
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), codeFolder(), copy});
            // The old ref file has to go first, because mkfifo refuses a path that exists. HEAD
            // still names main, so reading the current branch would open the pipe, and that blocks
            // while nobody writes to it.
            QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                        QStringLiteral("cd '%1' && rm -f .git/refs/heads/main && mkfifo .git/refs/heads/main").arg(copy)});
            QCoro::waitFor(model.useFolder(copy, ReleasePlatform::ios));
        });
    }});

BREVANO_GALLERY_SCREEN(localReleaseCancel, {QStringLiteral("localrelease.pane.cancel"), {820, 1500}, [](gallery::Context &) {
    return scrolled(build(Folders::both).model);
}, [](QWidget *shown) {
    settled(shown, [](LocalReleaseSection &model) {
        // The App Store's build runs and can be cancelled; the Play Store's cancel is under way.
        const auto ios = sourceOf(model, ReleasePlatform::ios);
        ios->setLastTag(QStringLiteral("ios-v2.4.0"));
        ios->setLastTagPushedAt(QDateTime::currentDateTimeUtc().addSecs(-400));
        // Both stores get a run ID here, unlike the queued tag in the running screen, because
        // GitHub cancels a run by its ID.
        ios->setLastRunID(7002);
        ios->setLastRunURL(QStringLiteral("https://github.com/octocat/sample-app/actions/runs/7002"));
        ios->setLastRunStatus(QStringLiteral("in_progress"));
        const auto android = sourceOf(model, ReleasePlatform::android);
        android->setLastTag(QStringLiteral("android-v2.4.0"));
        android->setLastTagPushedAt(QDateTime::currentDateTimeUtc().addSecs(-200));
        android->setLastRunID(7003);
        android->setLastRunStatus(QStringLiteral("queued"));
        // Holds only the Play Store, so the App Store's run in progress is not shown as being
        // cancelled.
        model.setCancelling({ReleasePlatform::android});
    });
}});

} // namespace
