/*
 * Keeps the state behind a repository picker: the list, the search text, the pick and a reload
 * flag. Updates, searches and reloads are announced through changed(), after which a listener
 * reads filtered(), note() and isSelected() afresh, because no derived value is stored. Choosing a
 * repository passes it to the callback and then asks for the sheet to be dismissed.
 */
#include "app/ui/git/RepoPickerSheet.h"

#include "app/core/Blanks.h"
#include "app/github/GitHubAppConfig.h"
#include "app/release/ReleaseText.h"

#include <QPointer>

RepoPickerSheet::RepoPickerSheet(QList<GitHubRepo> repos, PrivateRepoAccess access, std::optional<GitHubRepo> selection,
    std::function<void(GitHubRepo)> choose, std::function<QCoro::Task<void>()> onReload, QObject *parent)
    : QObject(parent)
    , m_repos(std::move(repos))
    , m_access(access)
    , m_selection(std::move(selection))
    , m_choose(std::move(choose))
    , m_onReload(std::move(onReload))
{
}

// Leaves the query alone, so a search already typed still applies to the new list.
void RepoPickerSheet::update(QList<GitHubRepo> repos, PrivateRepoAccess access, std::optional<GitHubRepo> selection)
{
    m_repos = std::move(repos);
    m_access = access;
    m_selection = std::move(selection);
    Q_EMIT changed();
}

void RepoPickerSheet::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT changed();
}

QList<GitHubRepo> RepoPickerSheet::filtered() const
{
    // The search ignores case and outer blanks: " Foo " finds "acme/foobar". A blank query returns
    // the whole list.
    const QString query = trimBlanks(m_query).toLower();
    if (query.isEmpty())
        return m_repos;
    QList<GitHubRepo> result;
    for (const GitHubRepo &repo : m_repos) {
        if (repo.fullName.toLower().contains(query))
            result.append(repo);
    }
    return result;
}

// Token access comes first: with hidden or unknown access, a search without hits still gets the
// access note, not the one about no match.
std::optional<RepoPickerSheet::Note> RepoPickerSheet::note() const
{
    // These notes are shown as written.
    switch (m_access.kind) {
    case PrivateRepoAccess::Kind::hidden:
        return Note {m_access.count == 1
                ? QStringLiteral("Your 1 private repository isn't here. The GitHub token connected to Brevano can only "
                                 "reach public ones.")
                : QStringLiteral("Your %1 private repositories aren't here. The GitHub token connected to Brevano can "
                                 "only reach public ones.")
                      .arg(m_access.count),
            QStringLiteral("Edit the token on GitHub, give it access to the repository this app lives in, then open "
                           "this list again. The token itself stays the same, so there is nothing to paste back here.")};
    case PrivateRepoAccess::Kind::unknown:
        return Note {QStringLiteral("No private repository is in this list."),
            QStringLiteral("If this app lives in a private repository, the connected GitHub token can't reach it. A fine "
                           "grained token only reaches the repositories chosen when it was created, and it defaults to "
                           "public ones. Give the token access to the repository on GitHub, then open this list again. "
                           "The token itself stays the same, so there is nothing to paste back here.")};
    case PrivateRepoAccess::Kind::fine:
        break;
    }
    if (!trimBlanks(m_query).isEmpty() && filtered().isEmpty()) {
        return Note {QStringLiteral("No repository here matches that."),
            QStringLiteral("This list is what the connected GitHub token can reach. A fine grained token only reaches "
                           "the repositories chosen when it was created.")};
    }
    return std::nullopt;
}

bool RepoPickerSheet::isSelected(const GitHubRepo &repo) const
{
    // Compares names only, so a repository whose other fields changed in a reload still counts as
    // selected.
    return m_selection && m_selection->fullName == repo.fullName;
}

QUrl RepoPickerSheet::tokenSettingsURL()
{
    QUrl url = GitHubAppConfig::webBase();
    url.setPath(QStringLiteral("/settings/personal-access-tokens"));
    return url;
}

void RepoPickerSheet::choose(const GitHubRepo &repo)
{
    m_selection = repo;
    if (m_choose)
        m_choose(repo);
    Q_EMIT dismissRequested();
}

QCoro::Task<void> RepoPickerSheet::checkAgain()
{
    if (m_reloading)
        co_return;
    // The sheet can be destroyed while the reload is awaited. The guarded pointer tells the
    // resumed coroutine so, before it touches a member.
    QPointer self(this);
    // Raised before the await, so a second call made meanwhile returns at the top and listeners
    // can show the progress.
    m_reloading = true;
    Q_EMIT changed();
    if (m_onReload)
        co_await m_onReload();
    if (!self)
        co_return;
    m_reloading = false;
    Q_EMIT changed();
}
