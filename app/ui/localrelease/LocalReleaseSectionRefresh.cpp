// The look at the code folders: git's state of each folder, the workflow that builds it on a
// tag, the release engine's checks of a set-up target, and whether git reaches GitHub.

#include "app/core/Blanks.h"
#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/model/TargetPlatform.h"
#include "app/release/LocalGit.h"
#include "app/release/ProjectVersion.h"
#include "app/release/ReleaseText.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Looks at the code folders one after another and collects check rows, next tags, destinations and
// switch states in local containers, which runRefresh() publishes together if no newer refresh has
// started. For each folder checkSource() stops early when it can't be opened or read. A ready
// target then goes through detectProject() and the engine's checks, while other platforms have
// their tag workflow looked up; the version and the GitHub login are checked for both. Waits can
// outlive the section, so self is tested before members are used again. This free tr() gives the
// helpers outside the class the section's translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("LocalReleaseSection", text);
}

SetupCheck line(ReleasePlatform platform, QString title, QString detail, SetupCheck::State state,
    std::optional<SetupCheck::Action> action = std::nullopt)
{
    SetupCheck check;
    check.platform = platform;
    check.title = std::move(title);
    check.detail = std::move(detail);
    check.state = state;
    check.action = action;
    return check;
}

// The button is offered only when the problem's own fix is the one the caller can act on;
// otherwise the row shows text alone.
SetupCheck problemLine(ReleasePlatform platform, const LocalRelease::Problem &problem,
    LocalRelease::Problem::Fix fix, SetupCheck::Action action)
{
    // Told in the setup check, where no Release button stands until the check passes.
    return line(platform, problem.title, LocalRelease::withNextStep(problem.detail, tr("press Check setup")),
        SetupCheck::State::problem,
        problem.fix == fix ? std::optional(action) : std::nullopt);
}

QString folderSummary(const LocalRelease::Snapshot &snapshot)
{
    // With 3 changes on branch fix and main as the main branch this reads "On fix, 3 changes to
    // commit. Releases from main."
    QString summary = snapshot.changes.isEmpty()
        ? tr("On %1. Nothing new to commit.").arg(snapshot.branch)
        : tr("On %1, %2 changes to commit. Releases from %3.")
              .arg(snapshot.branch)
              .arg(snapshot.changes.size())
              .arg(snapshot.mainBranch);
    if (!snapshot.skipped.isEmpty()) {
        // At most three names are shown. Five skipped files give three names and an ellipsis,
        // exactly three give no ellipsis.
        const QStringList names = LocalRelease::fileNames(snapshot.skipped.mid(0, 3));
        QString list = names.join(QStringLiteral(", "));
        if (snapshot.skipped.size() > 3)
            list += QStringLiteral("…");
        summary += QLatin1Char(' ') + tr("Left out, as build files: %1").arg(list);
    }
    return summary;
}

// An empty relative path means the project sits at the top of the repository, and would leave a
// gap in the sentence.
QString place(const QString &relative)
{
    return relative.isEmpty() ? tr("the repository root") : relative;
}

} // namespace

QCoro::Task<void> LocalReleaseSection::runRefresh(std::shared_ptr<CancelToken> cancel)
{
    QPointer self(this);
    const auto folders = sources();
    if (folders.isEmpty()) {
        // A refresh replaced on its way must not leave `checking` set.
        ++m_refreshGeneration;
        m_checking = false;
        m_checks.clear();
        m_checkedOnce = true;
        Q_EMIT changed();
        co_return;
    }
    // Each refresh takes its own number. A later one raises the counter, so this one can tell
    // after its waits that it was replaced, even if its token wasn't cancelled.
    const quint64 generation = ++m_refreshGeneration;
    m_checking = true;
    Q_EMIT changed();

    QList<SetupCheck> checks;
    QMap<ReleasePlatform, QString> nextTags;
    QMap<ReleasePlatform, ReleaseDestination> destinations;
    QMap<ReleasePlatform, ReleaseSwitch::State> switches;
    QMap<ReleasePlatform, QString> workflowFiles;
    // The maps are passed by reference across waits. That holds because they live in this
    // coroutine, which stays suspended until checkSource() is done.
    for (const auto &folder : folders) {
        const QList<SetupCheck> made
            = co_await checkSource(folder, cancel, nextTags, destinations, switches, workflowFiles);
        if (!self)
            co_return;
        checks.append(made);
        if (cancel->isCancelled())
            break;
    }
    // Runs for a replaced refresh too: checkSource() and detectProject() may have updated
    // bookmarks and project paths, which stay true whoever shows the checks.
    saveContext();
    // A replaced refresh leaves the state to the one that replaced it.
    if (cancel->isCancelled() || generation != m_refreshGeneration)
        co_return;
    // No wait lies between these assignments and changed(), so the view can't see new checks
    // beside old tags.
    m_checks = checks;
    m_nextTags = nextTags;
    m_destinations = destinations;
    m_switches = switches;
    m_workflowFiles = workflowFiles;
    m_checking = false;
    m_checkedOnce = true;
    Q_EMIT changed();
}

// Returns the rows for one source and adds what it learns about the platform to the maps. When the
// folder can't be opened or read, the problem's row is the only result and the maps get nothing.
QCoro::Task<QList<SetupCheck>> LocalReleaseSection::checkSource(std::shared_ptr<LocalReleaseSource> source,
    std::shared_ptr<CancelToken> cancel, QMap<ReleasePlatform, QString> &nextTags,
    QMap<ReleasePlatform, ReleaseDestination> &destinations, QMap<ReleasePlatform, ReleaseSwitch::State> &switches,
    QMap<ReleasePlatform, QString> &workflowFiles)
{
    QPointer self(this);
    QList<SetupCheck> checks;
    const ReleasePlatform platform = platformOf(*source);

    const std::optional<LocalGit::OpenedFolder> opened = LocalGit::folderURL(source->folderBookmark());
    if (!opened) {
        checks.append(line(platform, tr("Code folder"), tr("It can't be opened. It may have been moved or renamed."),
            SetupCheck::State::problem, SetupCheck::Action::chooseFolder));
        co_return checks;
    }
    // The bookmark and the path are renewed together, so the stored path keeps naming the folder
    // the bookmark opens.
    if (opened->refreshedBookmark) {
        source->setFolderBookmark(*opened->refreshedBookmark);
        source->setFolderPath(opened->folder);
    }
    const QString folder = opened->folder;
    const QString repository = source->repoFullName();

    LocalRelease::Snapshot snapshot;
    try {
        snapshot = co_await LocalRelease::snapshot(folder, repository);
    } catch (const LocalRelease::Problem &problem) {
        checks.append(problemLine(platform, problem, LocalRelease::Problem::Fix::chooseFolder,
            SetupCheck::Action::chooseFolder));
        co_return checks;
    } catch (const std::exception &error) {
        checks.append(line(platform, tr("Code folder"), UserFacing::report(error, UserFacing::Activity::file),
            SetupCheck::State::problem));
        co_return checks;
    }
    // Unfinished rows are fine here, because runRefresh() drops the rows of a cancelled refresh.
    if (!self || cancel->isCancelled())
        co_return checks;
    checks.append(line(platform, tr("Code folder"), folderSummary(snapshot), SetupCheck::State::ok));

    const QList<LocalRelease::TagWorkflow> workflows = LocalRelease::tagWorkflows(folder);
    QStringList patterns;
    for (const auto &workflow : workflows)
        patterns.append(workflow.patterns);
    const std::optional<QString> prefix = LocalRelease::tagPrefix(platform, patterns);
    const PlatformFamily family = platform == ReleasePlatform::android ? PlatformFamily::google : PlatformFamily::apple;
    // A version of blanks alone becomes empty, which means no tag below and a problem row for the
    // version.
    const QString version = m_release ? trimBlanks(m_release->storeVersion(family)) : QString();
    const std::optional<QString> build = m_release ? std::optional(m_release->storeBuildNumber(family)) : std::nullopt;

    // This way fills only nextTags. Destination, switch state and workflow file stay without an
    // entry, so saveReleaseChoices() passes over the platform.
    if (const auto target = readyTarget(platform)) {
        if (!version.isEmpty()) {
            const QString next = co_await LocalRelease::releaseTagInBackground(
                version, build, platform, tagPatterns(platform, folder), snapshot.tags);
            if (!self)
                co_return checks;
            nextTags.insert(platform, next);
        }
        // Comes before the engine's checks because it writes the project paths it finds into the
        // target those checks are given.
        const std::optional<SetupCheck> project = co_await detectProject(target, folder);
        if (!self)
            co_return checks;
        if (project)
            checks.append(*project);
        const QList<SetupCheck> engine = co_await SetupCheck::run(target, m_credentials);
        if (!self)
            co_return checks;
        // The folder and login rows are made in this function, so the engine's rows with these
        // titles are left out. The match is on the exact title: renaming one in the engine would
        // make it show up twice.
        for (const SetupCheck &check : engine) {
            if (check.title != QStringLiteral("Code folder") && check.title != QStringLiteral("GitHub account"))
                checks.append(check);
        }
    } else {
        std::optional<LocalRelease::TagWorkflow> found;
        if (prefix) {
            // The first workflow with a fitting pattern is taken. With a prefix of "ios-v", the
            // pattern "ios-v*" fits and "v*" doesn't.
            for (const auto &workflow : workflows) {
                if (std::any_of(workflow.patterns.cbegin(), workflow.patterns.cend(),
                        [&](const QString &pattern) { return pattern.startsWith(*prefix); })) {
                    found = workflow;
                    break;
                }
            }
        }
        if (found) {
            std::optional<QString> tag;
            // The tag is made from the version, so without one the row below names just the tag
            // prefix.
            if (!version.isEmpty()) {
                tag = co_await LocalRelease::releaseTagInBackground(version, build, platform, patterns, snapshot.tags);
                if (!self)
                    co_return checks;
                nextTags.insert(platform, *tag);
            } else {
                nextTags.remove(platform);
            }
            checks.append(line(platform, tr("Release workflow"),
                tag ? tr("%1 builds it when %2 is pushed.").arg(found->file, *tag)
                    : tr("%1 builds it on a %2 tag.").arg(found->file, *prefix),
                SetupCheck::State::ok));
            const ReleaseDestination destination = ReleaseDestination::read(found->file, folder, platform);
            const ReleaseSwitch::State state
                = ReleaseSwitch::state(found->file, folder, platform == ReleasePlatform::android);
            // The three entries are made together, so saveReleaseChoices() finds a workflow file
            // for a switch that can still be installed.
            destinations.insert(platform, destination);
            switches.insert(platform, state);
            workflowFiles.insert(platform, found->file);
            // When the switch can't be used, the workflow file alone decides what follows the
            // build, so the row says what that is and where it is set.
            if (state == ReleaseSwitch::State::unsupported) {
                SetupCheck after = line(platform,
                    destination.goesLive.value_or(false) ? tr("After the build: it goes live") : tr("After the build"),
                    destination.summary + QLatin1Char(' ')
                        + tr("This is set in %1 in your code folder, not in this app.").arg(found->file),
                    SetupCheck::State::ok);
                // Only a workflow known not to go live is free of the advisory mark. An unknown
                // outcome gets the mark too, though the title claims "it goes live" only when that
                // is known.
                after.advisory = destination.goesLive != std::optional(false);
                checks.append(after);
            }
        } else {
            checks.append(line(platform, tr("No release workflow yet"),
                tr("Nothing in this repository builds the app when a tag is pushed. Add the release workflow once: it "
                   "goes into the repository and your signing keys are stored on GitHub, encrypted, using this "
                   "computer's GitHub login."),
                SetupCheck::State::problem, SetupCheck::Action::setUpWithGitHub));
        }
    }

    if (version.isEmpty()) {
        checks.append(line(platform, tr("Version"),
            tr("Enter the version for this release in What's New. It becomes the tag."), SetupCheck::State::problem));
    }

    // Kept for after the try block, since C++ doesn't allow co_await inside a catch handler and
    // the second attempt has to wait.
    std::optional<LocalRelease::Problem> gitProblem;
    try {
        // Asked without a token first, so a pass shows that git's own login is enough.
        co_await LocalGit::remoteBranches(folder, repository, std::nullopt);
        checks.append(line(platform, tr("GitHub login"), tr("Git on this computer can push to %1.").arg(repository),
            SetupCheck::State::ok));
    } catch (const LocalRelease::Problem &problem) {
        gitProblem = problem;
    } catch (const std::exception &error) {
        checks.append(line(platform, tr("GitHub login"), UserFacing::report(error, UserFacing::Activity::network),
            SetupCheck::State::problem));
    }
    if (!self)
        co_return checks;
    // Only a LocalRelease::Problem leads to a second try with the connected account. Other errors
    // have already added their row above.
    if (gitProblem) {
        bool reached = false;
        if (const std::optional<QString> token = co_await gitHubToken()) {
            if (!self)
                co_return checks;
            try {
                co_await LocalGit::remoteBranches(folder, repository, token);
                reached = true;
            } catch (const std::exception &) {
                // The first problem says more about git on this computer.
            }
        }
        if (!self)
            co_return checks;
        // Without a token, or when the second try fails too, the first problem is shown, with the
        // connect button only if connecting is its fix.
        checks.append(reached ? line(platform, tr("GitHub login"), tr("Pushing with your connected GitHub account."),
                                    SetupCheck::State::ok)
                              : problemLine(platform, *gitProblem, LocalRelease::Problem::Fix::connectGitHub,
                                    SetupCheck::Action::connectGitHub));
    }
    co_return checks;
}

// Besides the row, this records the project's place on the target and sends a build variable to
// GitHub. When no project is found the target keeps its earlier values and nothing is sent. No
// value comes back only when the section is gone.
QCoro::Task<std::optional<SetupCheck>> LocalReleaseSection::detectProject(
    std::shared_ptr<ReleaseTarget> target, QString folder)
{
    QPointer self(this);
    const ReleasePlatform platform = target->isAndroid() ? ReleasePlatform::android : ReleasePlatform::ios;
    std::optional<QString> variable;
    std::optional<QString> value;
    SetupCheck row;
    if (target->isAndroid()) {
        // The lambda holds its own copy of the folder, so the background work doesn't depend on
        // this coroutine staying alive.
        const auto layout = co_await runInBackground([folder] { return ProjectVersion::androidProjectLayout(folder); });
        if (!self)
            co_return std::nullopt;
        if (!layout) {
            co_return line(platform, tr("Gradle project"),
                tr("No app module with an applicationId was found in the folder."), SetupCheck::State::problem);
        }
        // A project at the repository root is stored as no value, not as an empty string; the
        // Xcode subpath below follows the same rule.
        target->setGradleRoot(layout->root.isEmpty() ? std::nullopt : std::optional(layout->root));
        target->setModuleGradlePath(layout->module);
        variable = QStringLiteral("GRADLE_MODULE");
        value = layout->module;
        row = line(platform, tr("Gradle project"), tr("Module %1 in %2.").arg(layout->module, place(layout->root)),
            SetupCheck::State::ok);
    } else {
        // The target's own bundle ID comes first, and the project's is used only when the target
        // has none.
        std::optional<QString> bundleID = target->bundleID();
        if (!bundleID && m_project)
            bundleID = m_project->bundleID();
        const auto location = co_await runInBackground(
            [folder, bundleID] { return ProjectVersion::appleProjectSubpath(folder, bundleID); });
        if (!self)
            co_return std::nullopt;
        if (!location) {
            co_return line(platform, tr("Xcode project"),
                tr("No Xcode project or XcodeGen project.yml was found in the folder."), SetupCheck::State::problem);
        }
        target->setSubPath(location->folder.isEmpty() ? std::nullopt : std::optional(location->folder));
        target->setUsesXcodeGen(location->xcodeGen);
        variable = QStringLiteral("XCODE_VERSION");
        value = target->xcodeVersion();
        row = line(platform, tr("Xcode project"),
            location->xcodeGen ? tr("XcodeGen project in %1. The build generates it first.").arg(place(location->folder))
                               : tr("In %1.").arg(place(location->folder)),
            SetupCheck::State::ok);
    }
    // Sending the variable is an extra: with no token it is skipped, and a failure doesn't change
    // the row, which tells only about the project found.
    if (const std::optional<QString> token = co_await tokenForFolder(folder)) {
        if (!self)
            co_return std::nullopt;
        try {
            co_await GitHubClient::setVariable(*token, target->repoOwner(), target->repoName(), *variable, *value);
        } catch (const std::exception &) {
            // The variable keeps its old value; the next refresh sends it again.
        }
    }
    co_return row;
}
