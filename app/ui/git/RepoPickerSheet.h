#pragma once

#include "app/github/GitHubRepo.h"
#include "app/ui/git/GitSetupCard.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The sheet in which the repository the app lives in is chosen: a search over the repositories'
// full names, and a note when the token cannot show every private repository. Main thread.
class RepoPickerSheet : public QObject
{
    Q_OBJECT
public:
    struct Note
    {
        QString title;
        QString detail;
        friend bool operator==(const Note &, const Note &) = default;
    };

    RepoPickerSheet(QList<GitHubRepo> repos, PrivateRepoAccess access, std::optional<GitHubRepo> selection,
        std::function<void(GitHubRepo)> choose, std::function<QCoro::Task<void>()> onReload, QObject *parent = nullptr);

    const QList<GitHubRepo> &repos() const { return m_repos; }
    const PrivateRepoAccess &access() const { return m_access; }
    const std::optional<GitHubRepo> &selection() const { return m_selection; }
    // The card's list after a reload.
    void update(QList<GitHubRepo> repos, PrivateRepoAccess access, std::optional<GitHubRepo> selection);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    bool reloading() const { return m_reloading; }

    QList<GitHubRepo> filtered() const;
    std::optional<Note> note() const;
    bool isSelected(const GitHubRepo &repo) const;
    // GitHub's list of the user's fine-grained tokens.
    static QUrl tokenSettingsURL();

    void choose(const GitHubRepo &repo);
    QCoro::Task<void> checkAgain();

Q_SIGNALS:
    void changed();
    void dismissRequested();

private:
    QList<GitHubRepo> m_repos;
    PrivateRepoAccess m_access;
    std::optional<GitHubRepo> m_selection;
    std::function<void(GitHubRepo)> m_choose;
    std::function<QCoro::Task<void>()> m_onReload;
    QString m_query;
    bool m_reloading = false;
};
