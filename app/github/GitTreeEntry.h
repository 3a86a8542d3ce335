#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

// One entry of a repository tree listing: "blob" for a file, "tree" for a folder (other kinds
// are kept too).
struct GitTreeEntry
{
    QString path;
    QString type;
    QString sha;

    friend bool operator==(const GitTreeEntry &, const GitTreeEntry &) = default;
};

inline size_t qHash(const GitTreeEntry &entry, size_t seed = 0) noexcept
{
    return qHashMulti(seed, entry.path, entry.type, entry.sha);
}

// A tree listing and GitHub's flag that it was cut short.
struct GitTree
{
    QList<GitTreeEntry> entries;
    bool truncated = false;
};
