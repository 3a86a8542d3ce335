/*
 * Picks the repository whose name best resembles a project's names. match() gathers the candidates
 * and hands them to bestMatch(), which puts both sides through normalize(), so spelling, case and
 * punctuation differences vanish before names are compared.
 */
#include "app/github/RepoMatcher.h"

#include "app/model/Project.h"

namespace RepoMatcher {

QString normalize(const QString &name)
{
    const QString lower = name.toLower().normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(lower.size());
    // Walks whole code points, so a letter stored as a surrogate pair is judged as one character.
    // "My-App 2" becomes "myapp2".
    for (const uint scalar : lower.toUcs4()) {
        const char32_t c = char32_t(scalar);
        const bool keep = QChar::isLetterOrNumber(c) || QChar::isMark(c);
        if (keep)
            out += QString::fromUcs4(&c, 1);
    }
    return out.normalized(QString::NormalizationForm_C);
}

QString lastDotComponent(const std::optional<QString> &identifier)
{
    if (!identifier)
        return {};
    // Empty pieces are dropped, so "com.sample.notes." still gives "notes".
    const QStringList pieces = identifier->split(u'.', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

std::optional<Match> bestMatch(const QStringList &candidates, const QList<GitHubRepo> &repositories)
{
    QStringList names;
    for (const QString &candidate : candidates) {
        const QString normalized = normalize(candidate);
        if (!normalized.isEmpty())
            names << normalized;
    }
    if (names.isEmpty() || repositories.isEmpty())
        return std::nullopt;
    for (const GitHubRepo &repo : repositories) {
        if (names.contains(normalize(repo.name)))
            return Match {repo, Confidence::exact};
    }
    for (const GitHubRepo &repo : repositories) {
        const QString name = normalize(repo.name);
        // Every string contains the empty one, so a name made only of punctuation would match the
        // first candidate.
        if (name.isEmpty())
            continue;
        for (const QString &candidate : names) {
            // Works in both directions: "notes" finds "notesios", and "notesapp" finds "notes".
            if (candidate.contains(name) || name.contains(candidate))
                return Match {repo, Confidence::fuzzy};
        }
    }
    return std::nullopt;
}

std::optional<Match> match(const Project &project, const QList<GitHubRepo> &repositories)
{
    const QStringList candidates {
        project.name(), lastDotComponent(project.bundleID()), lastDotComponent(project.packageName())};
    return bestMatch(candidates, repositories);
}

} // namespace RepoMatcher
