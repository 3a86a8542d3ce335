#pragma once

#include "app/github/GitHubRepo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Project;

// Proposes the repository that holds an app by comparing simplified names; no request, no state.
namespace RepoMatcher {

enum class Confidence { exact, fuzzy };

struct Match
{
    GitHubRepo repo;
    Confidence confidence = Confidence::exact;

    friend bool operator==(const Match &, const Match &) = default;
};

// Lower-cased, keeping only letters, marks and digits.
QString normalize(const QString &name);
// The last non-empty "."-separated piece; empty for nothing.
QString lastDotComponent(const std::optional<QString> &identifier);
// Exact pass over every repository first, then a containment pass; the list order breaks ties.
std::optional<Match> bestMatch(const QStringList &candidates, const QList<GitHubRepo> &repositories);
// Candidates: the project's name, and the last pieces of its bundle ID and package name.
std::optional<Match> match(const Project &project, const QList<GitHubRepo> &repositories);

} // namespace RepoMatcher
