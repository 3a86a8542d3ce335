// The code folder the user picks: it must push to a repository the chosen account can see,
// which then becomes the selected one.

#include "app/ui/git/GitSetupCard.h"

#include "app/model/CredentialSet.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"

#include <QPointer>

// --- Code folder ---------------------------------------------------------------------------------

void GitSetupCard::clearFolderProblem()
{
    // Drops the message alone; the folder, bookmark and repository taken earlier stay as they are.
    m_folderProblem.reset();
    Q_EMIT changed();
}

// Each step can end the check with a text in m_folderProblem. Bookmark, path and repository are
// stored only once the repository is found in the account's list, so a refused folder leaves the
// earlier choice in place.
QCoro::Task<void> GitSetupCard::checkCodeFolder(QString folder)
{
    // The card may be destroyed during a wait, so each co_await is followed by a test of this
    // pointer before a member is touched.
    QPointer self(this);
    m_folderProblem.reset();
    Q_EMIT changed();
    // Sorted without a git command reading a ref first: one that is a pipe would wait for good.
    const LocalGit::FolderState state = co_await LocalGit::folderRepository(folder);
    if (!self)
        co_return;
    // For this kind state.text is a message to show; for gitHub it is the repository's full name.
    if (state.kind == LocalGit::FolderState::Kind::refsInTheWay) {
        m_folderProblem = state.text;
        Q_EMIT changed();
        co_return;
    }
    const std::optional<QString> fullName
        = state.kind == LocalGit::FolderState::Kind::gitHub ? std::optional(state.text) : std::nullopt;
    if (!fullName) {
        m_folderProblem = LocalGit::gitExecutable()
            ? tr("That folder isn't connected to a GitHub repository. Choose the folder you commit from, the one that "
                 "holds the .git folder.")
            : tr("Git isn't installed on this computer. Install git with your system's package manager (for example "
                 "\"sudo apt install git\"), then choose the folder again.");
        Q_EMIT changed();
        co_return;
    }
    try {
        // The result is dropped: the call is made for the problems it throws. Only one that is
        // mended by choosing a folder stops the check.
        co_await LocalRelease::snapshot(folder, *fullName);
    } catch (const LocalRelease::Problem &problem) {
        if (!self)
            co_return;
        if (problem.fix == LocalRelease::Problem::Fix::chooseFolder) {
            m_folderProblem = problem.title + QStringLiteral(". ")
                + LocalRelease::withNextStep(problem.detail, tr("choose the folder again"));
            Q_EMIT changed();
            co_return;
        }
    } catch (const std::exception &) {
        // Any other state of the folder is for the release to deal with.
    }
    if (!self)
        co_return;
    // With an empty list a match is impossible, so the list is loaded first.
    if (m_repos.isEmpty()) {
        co_await loadRepos(true);
        if (!self)
            co_return;
    }
    for (const GitHubRepo &repo : m_repos) {
        // GitHub names ignore case: a remote "Ann/App" matches "ann/app", and the list's spelling
        // is the one stored.
        if (repo.fullName.compare(*fullName, Qt::CaseInsensitive) != 0)
            continue;
        m_folderBookmark = LocalGit::bookmark(folder);
        m_folderPath = folder;
        m_folderRepo = repo.fullName;
        // A repository that is already selected is not selected again; only its confidence rises
        // to exact.
        if (!m_selectedRepo || m_selectedRepo->fullName != repo.fullName)
            setSelectedRepo(repo, RepoMatcher::Confidence::exact);
        else
            m_confidence = RepoMatcher::Confidence::exact;
        Q_EMIT changed();
        co_return;
    }
    const auto chosen = account();
    const QString who = chosen && chosen->githubLogin() ? QStringLiteral("@") + *chosen->githubLogin()
                                                        : tr("this GitHub account");
    m_folderProblem = tr("This folder pushes to %1, which %2 can't see. Connect the account that owns it, or give this "
                         "one access.")
                          .arg(*fullName, who);
    Q_EMIT changed();
}
