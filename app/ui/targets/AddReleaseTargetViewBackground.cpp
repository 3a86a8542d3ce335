// The form's work in the background: the account's repositories, the scan of the chosen one for
// its app projects, the identifier of the chosen project and the App Store Connect apps.

#include "app/ui/targets/AddReleaseTargetView.h"

#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/github/RepoMatcher.h"
#include "app/model/CredentialSet.h"
#include "app/model/Project.h"
#include "app/secrets/CredentialSync.h"

#include <QPointer>

// --- Background work ---------------------------------------------------------------------------------

void AddReleaseTargetView::startTask(QCoro::Task<void> task)
{
    // Runs on by itself; `m_running` tells tests and the screen when all is quiet.
    auto runner = [](QPointer<AddReleaseTargetView> self, QCoro::Task<void> inner) -> QCoro::Task<void> {
        // QCoro starts a task as soon as it is called, so by now the work has gone as far as its
        // first suspension, or to its end, and only then is it counted.
        if (self)
            ++self->m_running;
        // An exception that got past here would skip the countdown below and leave isIdle() false
        // for good.
        try {
            co_await std::move(inner);
        } catch (...) {
        }
        // The form may have been deleted while the work was suspended. The count drops before the
        // signal, so a listener that asks isIdle() gets the new answer.
        if (self) {
            --self->m_running;
            Q_EMIT self->changed();
        }
    };
    runner(QPointer(this), std::move(task));
}

void AddReleaseTargetView::loadRepositories()
{
    // A newer load replaces the one running: the older one's answer is dropped.
    startTask(runRepositoryLoad(++m_loadGeneration));
}

// Loads the chosen account's repositories, then either restores the one named in
// m_pendingRepoFullName or, with none selected, takes the one RepoMatcher finds for the project.
QCoro::Task<void> AddReleaseTargetView::runRepositoryLoad(quint64 generation)
{
    QPointer self(this);
    const std::shared_ptr<CredentialSet> account = selectedAccount();
    if (!account) {
        m_repos.clear();
        Q_EMIT changed();
        co_return;
    }
    m_loadingRepos = true;
    m_repoError.reset();
    Q_EMIT changed();
    // Say load 1 is waiting and Retry starts load 2: when load 1 resumes, 1 differs from 2 and it
    // returns, leaving m_loadingRepos to load 2. The pointer is tested first, since a deleted form
    // has no generation to read.
    auto current = [&] { return self && self->m_loadGeneration == generation; };
    try {
        const QString token = co_await GitHubClient::accessToken(account);
        if (!current())
            co_return;
        QList<GitHubRepo> repos = co_await GitHubClient::repositories(token);
        if (!current())
            co_return;
        self->m_repos = repos;
        std::optional<GitHubRepo> restore;
        if (self->m_pendingRepoFullName) {
            for (const GitHubRepo &repo : repos)
                if (repo.fullName == *self->m_pendingRepoFullName) {
                    restore = repo;
                    break;
                }
        }
        self->m_pendingRepoFullName.reset();
        if (restore) {
            self->m_suppressRepoScan = true;
            self->setSelectedRepo(restore);
            self->m_suppressRepoScan = false;
            // Awaited here, so m_loadingRepos stays true until the restoring scan is over too.
            co_await self->scanRepository(true);
        } else if (self->m_project && !self->m_selectedRepo && !repos.isEmpty()) {
            if (auto match = RepoMatcher::match(*self->m_project, repos))
                self->setSelectedRepo(match->repo);
        }
    } catch (const std::exception &error) {
        if (!current())
            co_return;
        self->m_repos.clear();
        self->m_repoError = UserFacing::report(error, UserFacing::Activity::network);
    }
    if (current()) {
        self->m_loadingRepos = false;
        Q_EMIT self->changed();
    }
}

// Scans the chosen repository for app projects. With `restoring` the identifier stays and the
// project is looked up by its pending path; otherwise the choice is new, and the project and
// identifier of the former one are cleared.
QCoro::Task<void> AddReleaseTargetView::scanRepository(bool restoring)
{
    QPointer self(this);
    const std::shared_ptr<CredentialSet> account = selectedAccount();
    if (!account || !m_selectedRepo)
        co_return;
    const GitHubRepo repo = *m_selectedRepo;
    const ReleasePlatform platform = m_platform;
    // Raising the number makes each older scan fail sameScanTarget() when it resumes. The
    // repository and platform are copied, so this scan keeps its own even if the form moves on.
    const quint64 generation = ++m_scanGeneration;
    m_scanResult.reset();
    if (!restoring) {
        m_selectedSubProject.reset();
        m_identifier.clear();
        // A name already there is kept: with an empty field the repository `shop` gives `shop`,
        // while a typed `Beta` stays `Beta`.
        if (m_displayName.isEmpty())
            m_displayName = repo.name;
        saveDraft();
    }
    m_scanning = true;
    Q_EMIT changed();
    RepoProjectScanner::ScanResult result;
    try {
        const QString token = co_await GitHubClient::accessToken(account);
        if (!self || !self->sameScanTarget(generation))
            co_return;
        result = co_await RepoProjectScanner::scan(token, repo, platform);
    } catch (const std::exception &) {
        // The form stays usable: an empty result offers the typed path.
        result = {};
    }
    if (!self || !self->sameScanTarget(generation))
        co_return;
    self->m_scanResult = result;
    if (restoring) {
        // With no pending path the wanted one is empty and matches only a project whose subPath is
        // empty. No match leaves the selection as it was.
        const QString wanted = self->m_pendingSubPath.value_or(QString());
        for (const auto &project : result.subProjects)
            if (project.subPath == wanted) {
                self->m_selectedSubProject = project;
                break;
            }
        self->m_pendingSubPath.reset();
        self->saveDraft();
    } else if (result.subProjects.size() == 1) {
        // A single project needs no pick and goes straight on to detection; with none or several
        // the choice is left to the user. m_scanning stays true until detection ends.
        self->m_selectedSubProject = result.subProjects.first();
        self->saveDraft();
        Q_EMIT self->changed();
        co_await self->detectIdentifier();
        if (!self || !self->sameScanTarget(generation))
            co_return;
    }
    self->m_scanning = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> AddReleaseTargetView::detectIdentifier()
{
    QPointer self(this);
    const std::shared_ptr<CredentialSet> account = selectedAccount();
    if (!account || !m_selectedRepo || !m_selectedSubProject)
        co_return;
    const GitHubRepo repo = *m_selectedRepo;
    const RepoProjectScanner::SubProject project = *m_selectedSubProject;
    // A name from the scan replaces the one in the form, even one that was typed.
    if (!project.displayName.isEmpty())
        m_displayName = project.displayName;
    saveDraft();
    m_detecting = true;
    Q_EMIT changed();
    // The answer counts only while the same project of the same repository is chosen.
    auto current = [&] {
        // Compared by value, not by a generation number: picking another project while the request
        // runs makes this false, and the answer is dropped.
        return self && self->m_selectedRepo == repo && self->m_selectedSubProject == project;
    };
    std::optional<QString> found;
    try {
        const QString token = co_await GitHubClient::accessToken(account);
        if (current())
            found = co_await RepoProjectScanner::identifier(token, repo, project);
    } catch (const std::exception &) {
        // Detection is a convenience: a failure leaves the identifier as it is.
    }
    if (!self)
        co_return;
    if (found && current()) {
        self->m_identifier = *found;
        self->saveDraft();
    }
    self->m_detecting = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> AddReleaseTargetView::loadAppStoreApps()
{
    QPointer self(this);
    const auto credentials = storeCredentials();
    if (credentials.isEmpty() || m_platform != ReleasePlatform::ios)
        co_return;
    // The first credential is used when none is chosen or the chosen one is not in the list.
    std::shared_ptr<CredentialSet> credential = credentials.first();
    for (const auto &candidate : credentials)
        if (m_storeCredentialID && candidate->id() == *m_storeCredentialID)
            credential = candidate;
    // A legacy copy is moved across, and only when the normal keychain answered that it has none.
    // Without a key to read (none, or the keyring cannot tell) there is nothing to list.
    const SecretRead<QByteArray> secret = CredentialSync::lookupSecret(credential->id());
    if (!secret.isFound())
        co_return;
    const std::optional<QString> pem = GitHubClient::utf8Text(secret.value());
    if (!pem)
        co_return;
    m_loadingApps = true;
    Q_EMIT changed();
    ASCUploader::Credentials key {credential->ascKeyID().value_or(QString()), credential->ascIssuerID().value_or(QString()), *pem};
    QList<ASCUploader::AppSummary> apps;
    try {
        apps = co_await m_services.listApps(std::move(key));
    } catch (const std::exception &) {
        apps.clear();
    }
    if (!self)
        co_return;
    self->m_ascApps = apps;
    self->m_loadingApps = false;
    Q_EMIT self->changed();
}
