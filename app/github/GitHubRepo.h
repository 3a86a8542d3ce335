#pragma once

#include <QHashFunctions>
#include <QString>

// The account a token belongs to.
struct GitHubUser
{
    QString login;
    qint64 id = 0;
};

// One repository as the token sees it. Identity (lists, selections) is `fullName`.
struct GitHubRepo
{
    QString fullName;
    QString name;
    QString owner;
    QString defaultBranch = QStringLiteral("main");
    bool canPush = false;
    bool isPrivate = false;

    const QString &id() const { return fullName; }
    friend bool operator==(const GitHubRepo &, const GitHubRepo &) = default;
};

inline size_t qHash(const GitHubRepo &repo, size_t seed = 0) noexcept
{
    return qHashMulti(seed, repo.fullName, repo.name, repo.owner, repo.defaultBranch, repo.canPush, repo.isPrivate);
}
