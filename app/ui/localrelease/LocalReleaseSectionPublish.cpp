// Publishing a code folder without a remote as a new private repository on GitHub.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/github/GitHubError.h"
#include "app/github/GitHubJson.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/release/LocalGit.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

namespace {

// Creates the private repository. A name that already exists on the account is refused: pushing a
// release into a repository this publish did not make could mix unrelated code, or publish it
// where others can read it. Only the repository an earlier attempt of this very publish created
// is taken again, so a retry after a failed remote add goes on.
QCoro::Task<QString> createPrivateRepository(QString token, QString name, std::optional<QString> created)
{
    try {
        const QJsonObject body {{QStringLiteral("name"), name}, {QStringLiteral("private"), true}};
        const HttpResponse response
            = co_await GitHubClient::request(QStringLiteral("POST"), QStringLiteral("/user/repos"), token, {}, QJsonValue(body));
        const QJsonObject made = GitHubJson::requireObject(GitHubClient::parseJSON(response.body));
        if (!made.value(u"full_name").isString())
            throw GitHubError::bodyShape(QStringLiteral("missing full_name on created repo"));
        co_return made.value(u"full_name").toString();
    } catch (const GitHubError &error) {
        if (error.kind() != GitHubError::Kind::http || error.status() != 422)
            throw;
        if (created && created->section(u'/', -1) == name)
            co_return *created;
    }
    throw BrevanoError(QCoreApplication::translate("LocalReleaseSection",
        "A repository named %1 is already on your GitHub account. Releasing only pushes to a repository it created: "
        "add that repository as this folder's remote yourself, or give the folder another name and choose it again.")
                           .arg(name));
}

} // namespace

QCoro::Task<void> LocalReleaseSection::publishToGitHub()
{
    if (!m_pendingPublish || m_publishing)
        co_return;
    PendingPublish pending = *m_pendingPublish;
    const auto opened = LocalGit::folderURL(pending.bookmark);
    if (!opened)
        co_return;
    const QString folder = opened->folder;
    QPointer self(this);
    setPublishing(true);
    // Git's own login is used only when the user agreed to it; otherwise the connected account's.
    const std::optional<QString> token = co_await tokenForFolder(folder);
    if (!self)
        co_return;
    if (!token) {
        setChooseProblem(tr("Git on this computer has no GitHub login. Connect GitHub, then publish again."));
        setPublishing(false);
        co_return;
    }
    QString repo;
    std::optional<QString> problem;
    try {
        repo = co_await createPrivateRepository(*token, pending.name, pending.created);
        if (!self)
            co_return;
        // Remembered before the remote is added, so a retry takes this repository again.
        pending.created = repo;
        if (m_pendingPublish && m_pendingPublish->bookmark == pending.bookmark)
            m_pendingPublish->created = repo;
        co_await LocalGit::addGitHubRemote(folder, repo);
    } catch (const GitHubError &error) {
        problem = error.userMessage();
    } catch (const LocalGit::Failure &error) {
        problem = UserFacing::report(error, UserFacing::Activity::file);
    } catch (const BrevanoError &error) {
        problem = error.userMessage();
    } catch (const std::exception &error) {
        problem = UserFacing::report(error, UserFacing::Activity::network);
    }
    if (!self)
        co_return;
    if (problem) {
        setChooseProblem(*problem);
        setPublishing(false);
        co_return;
    }
    setPendingPublish(std::nullopt);
    const QString path = folder;
    if (const auto existing = source(pending.platform)) {
        existing->setFolderBookmark(pending.bookmark);
        existing->setFolderPath(path);
        existing->setRepoFullName(repo);
    } else if (m_project) {
        m_context.insert(LocalReleaseSource::make(m_project->id(), pending.platform, pending.bookmark, path, repo));
    }
    for (const ReleasePlatform other : platforms()) {
        if (other != pending.platform && !source(other) && m_project)
            m_context.insert(LocalReleaseSource::make(m_project->id(), other, pending.bookmark, path, repo));
    }
    saveContext();
    setPublishing(false);
}
