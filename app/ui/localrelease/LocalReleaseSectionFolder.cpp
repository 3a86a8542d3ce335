// Choosing a code folder: the checks a folder must pass, and how the stores that share it follow.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/release/LocalGit.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Puts a chosen folder through its checks before any stored source changes: git is installed, the
// folder is a repository with a GitHub remote, its snapshot doesn't call for another folder, and a
// bookmark can be made. A failed check leaves a message and ends there, while a repository without
// a remote is handed on as a pending publish. After that, point() moves the platform's source,
// stores that shared the folder follow, and the context is saved before the refresh.
void point(LocalReleaseSource &source, const QByteArray &bookmark, const QString &path, const QString &repo)
{
    source.setFolderBookmark(bookmark);
    source.setFolderPath(path);
    source.setRepoFullName(repo);
}

} // namespace

QCoro::Task<void> LocalReleaseSection::useFolder(QString folder, ReleasePlatform platform)
{
    // The section can be destroyed while a co_await is pending, so self is tested after each wait
    // before a member is used.
    QPointer self(this);
    if (!LocalGit::gitExecutable()) {
        setChooseProblem(tr("Git isn't installed on this computer. Install git with your system's package manager (for "
                            "example \"sudo apt install git\"), then choose the folder again."));
        co_return;
    }
    const LocalGit::FolderState state = co_await LocalGit::folderRepository(folder);
    if (!self)
        co_return;
    const QString cantRemember = tr("That folder can't be remembered. Choose a folder on this computer's own disk.");
    switch (state.kind) {
    case LocalGit::FolderState::Kind::notRepository:
        setChooseProblem(tr("That folder isn't a git repository. Choose the folder you commit from, the one that holds "
                            "the .git folder."));
        co_return;
    case LocalGit::FolderState::Kind::refsInTheWay:
        setChooseProblem(state.text);
        co_return;
    case LocalGit::FolderState::Kind::otherRemote:
        // The URL comes without its user info, so no login or token reaches the screen.
        setChooseProblem(tr("That repository pushes to %1. Releasing works with GitHub only for now.").arg(state.text));
        co_return;
    case LocalGit::FolderState::Kind::noRemote: {
        // Made now because publishToGitHub() opens the folder again from this bookmark. The
        // folder's last part becomes the repository name: /srv/code/MyApp gives MyApp.
        const QByteArray bookmark = LocalGit::bookmark(folder);
        if (bookmark.isEmpty()) {
            setChooseProblem(cantRemember);
            co_return;
        }
        setPendingPublish(PendingPublish {platform, bookmark, QFileInfo(folder).fileName()});
        co_return;
    }
    case LocalGit::FolderState::Kind::gitHub:
        break;
    }
    const QString repo = state.text;
    try {
        co_await LocalRelease::snapshot(folder, repo);
    } catch (const LocalRelease::Problem &problem) {
        if (!self)
            co_return;
        // Only a problem that another folder would solve stops the choice. One with a different
        // fix falls through, and the folder is taken.
        if (problem.fix == LocalRelease::Problem::Fix::chooseFolder) {
            setChooseProblem(problem.title + QStringLiteral(". ")
                + LocalRelease::withNextStep(problem.detail, tr("choose the folder again")));
            co_return;
        }
    } catch (const std::exception &) {
        // Anything else is the refresh's to show; the folder itself is fine.
    }
    if (!self)
        co_return;
    const QByteArray bookmark = LocalGit::bookmark(folder);
    if (bookmark.isEmpty()) {
        setChooseProblem(cantRemember);
        co_return;
    }
    // The path is read back from the bookmark, so the comparison with other stores' paths below
    // uses the same form.
    const QString path = QString::fromUtf8(bookmark);
    std::optional<QString> oldPath;
    if (const auto existing = source(platform)) {
        // Read before point() overwrites it, or the stores still on the old folder couldn't be
        // recognised below.
        oldPath = existing->folderPath();
        point(*existing, bookmark, path, repo);
    } else if (m_project) {
        m_context.insert(LocalReleaseSource::make(m_project->id(), platform, bookmark, path, repo));
    }
    QStringList patterns;
    for (const LocalRelease::TagWorkflow &workflow : LocalRelease::tagWorkflows(path))
        patterns += workflow.patterns;
    // If iOS moves from /code/old to /code/new, Android on /code/old moves too, while Android on
    // /code/third stays.
    for (const ReleasePlatform other : platforms()) {
        if (other == platform)
            continue;
        if (const auto shared = source(other)) {
            if (shared->folderPath() == path || (oldPath && shared->folderPath() == *oldPath))
                point(*shared, bookmark, path, repo);
        } else if (m_project && LocalRelease::tagPrefix(other, patterns)) {
            // A store without a source gets one only when the folder's workflows have a tag
            // pattern for it.
            m_context.insert(LocalReleaseSource::make(m_project->id(), other, bookmark, path, repo));
        }
    }
    saveContext();
    setFailure(std::nullopt);
    co_await refresh();
}
