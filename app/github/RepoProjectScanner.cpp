/*
 * Turns a repository's file listing into a list of app projects and reads identifiers and package
 * paths out of their files. scan() fetches the tree once and passes its entries to
 * appleProjects(), which works from paths alone, or to androidProjects(), which also downloads
 * build files. The resulting SubProject is the input of identifier() and localPackagePaths(),
 * which rebuild file paths from its subPath and schemeGuess. Nothing is kept between calls, and
 * file contents are read through readText().
 */
#include "app/github/RepoProjectScanner.h"

#include "app/github/GitHubClient.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace RepoProjectScanner {

namespace {

// "ios/App.xcodeproj" gives "ios"; a path without a slash lies in the repository root, which is
// the empty string.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Unicode scalar order of the NFC forms; plain byte order for ASCII. Stable.
void sortBySubPath(QList<SubProject> &projects)
{
    // UTF-16 order would put U+1F600, whose first unit is 0xD83D, before U+FF5E; comparing code
    // points puts it after. Entries with the same path keep the order in which they were found.
    std::stable_sort(projects.begin(), projects.end(), [](const SubProject &a, const SubProject &b) {
        const QList<uint> left = a.subPath.normalized(QString::NormalizationForm_C).toUcs4();
        const QList<uint> right = b.subPath.normalized(QString::NormalizationForm_C).toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
}

QString trimmedValue(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) {
        // Line feed to carriage return and U+0085 are control characters, not separators by
        // category, so they are tested by code.
        return c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph || (c.unicode() >= 0x0A && c.unicode() <= 0x0D)
            || c.unicode() == 0x85;
    };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The parameters are taken by value because the coroutine suspends: the copies live in its frame,
// while a reference to a caller's temporary could dangle after the co_await. The other coroutines
// here follow the same rule.
QCoro::Task<std::optional<QString>> readText(QString token, GitHubRepo repo, QString path)
{
    auto task = GitHubClient::fileContent(token, repo.owner, repo.name, path, repo.defaultBranch);
    const auto file = co_await std::move(task);
    if (!file)
        co_return std::nullopt;
    co_return GitHubClient::utf8Text(file->first);
}

} // namespace

QString SubProject::id() const
{
    return rawValue(platform) + u'|' + subPath + u'|' + displayName;
}

QString joinPath(const QString &folder, const QString &fileName)
{
    // In the root the file name stands alone; a leading "/" would not match the
    // repository-relative paths used here.
    return folder.isEmpty() ? fileName : folder + u'/' + fileName;
}

QString lastPathComponent(const QString &path)
{
    // Skipping empty pieces makes "a/b/" give "b". A path with no pieces at all, such as "/",
    // comes back unchanged.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.last();
}

// `folder` must equal `gradleRoot` or lie below it, because the prefix is cut by length without
// being compared. gradleRootOf() returns such a folder. For "android/app" under "android", mid(8)
// leaves "app", which becomes ":app"; "libs/ui" under the empty root becomes ":libs:ui".
QString gradlePath(const QString &folder, const QString &gradleRoot)
{
    QString relative = folder;
    if (!gradleRoot.isEmpty())
        relative = folder == gradleRoot ? QString() : folder.mid(gradleRoot.size() + 1);
    // Gradle names a project by its folder below the build's root; the root project has no prefix.
    const QStringList pieces = relative.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    return u':' + pieces.join(u':');
}

QString gradleRootOf(const QString &folder, const QSet<QString> &settingsFolders)
{
    // The nearest folder at or above the module that holds a settings file is the build it belongs to.
    QString candidate = folder;
    // Climbs one folder per turn: "android/app" is tried, then "android", then the empty root. The
    // root is tested before the loop gives up, so the loop ends for every input. A settings file
    // in the root and no settings file at all give the same empty result.
    while (true) {
        if (settingsFolders.contains(candidate))
            return candidate;
        if (candidate.isEmpty())
            return QString();
        const qsizetype slash = candidate.lastIndexOf(u'/');
        candidate = slash < 0 ? QString() : candidate.left(slash);
    }
}

// Yields at most one project per folder. The first .xcodeproj of a folder claims the place, and a
// workspace found in the same folder takes it over, whichever comes first in the listing.
QList<SubProject> appleProjects(const QList<GitTreeEntry> &entries)
{
    QHash<QString, qsizetype> indexOfFolder;
    QList<SubProject> found;
    for (const GitTreeEntry &entry : entries) {
        // Xcode projects and workspaces are directories, which git lists as "tree".
        if (entry.type != u"tree" && entry.type != u"blob")
            continue;
        const bool workspace = entry.path.endsWith(u".xcworkspace");
        if (!workspace && !entry.path.endsWith(u".xcodeproj"))
            continue;
        const QString folder = folderOf(entry.path);
        // Skips bundles nested in other bundles. An Xcode project usually holds its own
        // "App.xcodeproj/project.xcworkspace", which would otherwise show up as a second app
        // called "project".
        if (folder.contains(u".xcodeproj/") || folder.contains(u".xcworkspace/") || folder.endsWith(u".xcodeproj")
            || folder.endsWith(u".xcworkspace"))
            continue;
        QString name = lastPathComponent(entry.path);
        name.remove(QStringLiteral(".xcworkspace"));
        name.remove(QStringLiteral(".xcodeproj"));
        // Initialised by position, so this depends on the member order of SubProject: the name
        // serves as both displayName and schemeGuess, and moduleGradlePath stays absent.
        SubProject candidate {ReleasePlatform::ios, folder, name, name, std::nullopt};
        const auto existing = indexOfFolder.constFind(folder);
        if (existing == indexOfFolder.cend()) {
            indexOfFolder.insert(folder, found.size());
            found.append(candidate);
        } else if (workspace) {
            // Overwrites in place, which keeps the stored indexes valid. With several workspaces
            // in one folder the last one listed stays.
            found[*existing] = candidate;
        }
    }
    // Sorting moves the elements and so invalidates indexOfFolder; it has to come after the loop.
    sortBySubPath(found);
    return found;
}

QCoro::Task<QList<SubProject>> androidProjects(QString token, GitHubRepo repo, QList<GitTreeEntry> entries)
{
    // Settings folders are collected in a pass of their own, since a module's build file may be
    // listed before the settings file that governs it.
    QSet<QString> settingsFolders;
    for (const GitTreeEntry &entry : entries) {
        const QString file = lastPathComponent(entry.path);
        if (entry.type == u"blob" && (file == u"settings.gradle" || file == u"settings.gradle.kts"))
            settingsFolders.insert(folderOf(entry.path));
    }
    QList<SubProject> found;
    for (const GitTreeEntry &entry : entries) {
        if (entry.type != u"blob" || !(entry.path.endsWith(u"build.gradle") || entry.path.endsWith(u"build.gradle.kts")))
            continue;
        // Costs one request per build file, each finished before the next starts, so the time
        // grows with the number of modules.
        auto read = readText(token, repo, entry.path);
        const std::optional<QString> text = co_await std::move(read);
        // An unreadable file is passed over like a module without an application id, and the scan
        // goes on.
        if (!text || !text->contains(u"applicationId"))
            continue;
        const QString folder = folderOf(entry.path);
        SubProject project;
        project.platform = ReleasePlatform::android;
        project.subPath = folder;
        // A module in the repository root has no folder to be named after.
        project.displayName = folder.isEmpty() ? repo.name : lastPathComponent(folder);
        project.moduleGradlePath = gradlePath(folder, gradleRootOf(folder, settingsFolders));
        found.append(project);
    }
    sortBySubPath(found);
    co_return found;
}

QCoro::Task<ScanResult> scan(QString token, GitHubRepo repo, ReleasePlatform platform)
{
    auto listing = GitHubClient::tree(token, repo.owner, repo.name, repo.defaultBranch, true);
    const GitTree tree = co_await std::move(listing);
    ScanResult result;
    // Handed on so that the caller can tell a complete list from one built on a listing that was
    // cut short.
    result.truncated = tree.truncated;
    if (platform == ReleasePlatform::android) {
        auto task = androidProjects(token, repo, tree.entries);
        result.subProjects = co_await std::move(task);
    } else {
        result.subProjects = appleProjects(tree.entries);
    }
    co_return result;
}

// An absent file, an invalid pattern and a failed match all give nothing, so callers can try the
// next source without telling these cases apart.
QCoro::Task<std::optional<QString>> firstCapture(QString token, GitHubRepo repo, QString path, QString pattern)
{
    auto read = readText(token, repo, path);
    const std::optional<QString> text = co_await std::move(read);
    if (!text)
        co_return std::nullopt;
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        co_return std::nullopt;
    const QRegularExpressionMatch match = expression.match(*text);
    // A start below zero means that group 1 took no part in the match. A group that matched empty
    // text passes and gives an empty string, which is different from nothing.
    if (!match.hasMatch() || expression.captureCount() < 1 || match.capturedStart(1) < 0)
        co_return std::nullopt;
    co_return trimmedValue(match.captured(1));
}

// Tries the sources in a fixed order and returns the first value found, so later files are
// requested only when earlier ones give nothing.
QCoro::Task<std::optional<QString>> identifier(QString token, GitHubRepo repo, SubProject subProject)
{
    // The optional bracket accepts both ways of writing a Ruby call: package_name("a.b") and
    // package_name "a.b" each give a.b.
    const QString appfileTail = QStringLiteral(R"(\s*\(?\s*["']([^"']+)["'])");
    if (subProject.platform == ReleasePlatform::android) {
        // The optional "=" covers the Groovy form, applicationId "a.b", and the Kotlin form,
        // applicationId = "a.b".
        const QString gradle = QStringLiteral(R"(applicationId\s*=?\s*["']([^"']+)["'])");
        const QList<std::pair<QString, QString>> steps {{QStringLiteral("build.gradle"), gradle},
            {QStringLiteral("build.gradle.kts"), gradle}, {QStringLiteral("fastlane/Appfile"), QStringLiteral("package_name") + appfileTail}};
        for (const auto &[file, pattern] : steps) {
            auto task = firstCapture(token, repo, joinPath(subProject.subPath, file), pattern);
            const std::optional<QString> value = co_await std::move(task);
            if (value)
                co_return value;
        }
        co_return std::nullopt;
    }
    if (subProject.schemeGuess) {
        const QString projectFile = joinPath(subProject.subPath, *subProject.schemeGuess + QStringLiteral(".xcodeproj/project.pbxproj"));
        auto task = firstCapture(token, repo, projectFile, QStringLiteral(R"(PRODUCT_BUNDLE_IDENTIFIER = ([^;\s]+);)"));
        const std::optional<QString> value = co_await std::move(task);
        // A value such as $(PREFIX).app refers to a build setting and is no usable identifier, so
        // the Appfile is asked instead.
        if (value && !value->contains(u"$("))
            co_return value;
    }
    auto appfile = firstCapture(token, repo, joinPath(subProject.subPath, QStringLiteral("fastlane/Appfile")),
        QStringLiteral("app_identifier") + appfileTail);
    const std::optional<QString> fromAppfile = co_await std::move(appfile);
    co_return fromAppfile;
}

QCoro::Task<QStringList> localPackagePaths(QString token, GitHubRepo repo, SubProject subProject)
{
    QStringList paths;
    // The project file's name is built from schemeGuess, so without one there is nothing to read.
    if (subProject.platform != ReleasePlatform::ios || !subProject.schemeGuess)
        co_return paths;
    const QString projectFile = joinPath(subProject.subPath, *subProject.schemeGuess + QStringLiteral(".xcodeproj/project.pbxproj"));
    auto read = readText(token, repo, projectFile);
    const std::optional<QString> text = co_await std::move(read);
    if (!text)
        co_return paths;
    // Quotes are optional in the project file: both relativePath = ../Kit; and relativePath =
    // "../My Kit"; match, and the captured path excludes the quotes. Being static, the expression
    // is compiled once.
    static const QRegularExpression reference(QStringLiteral(R"RE(relativePath\s*=\s*"?([^";\n]+)"?\s*;)RE"));
    auto matches = reference.globalMatch(*text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(1) < 0)
            continue;
        const QString value = trimmedValue(match.captured(1));
        // Paths inside the project's folder, such as "Packages/Core", are left out. A path
        // referred to several times is kept once, at its first position.
        if (value.startsWith(u"../") && !paths.contains(value))
            paths << value;
    }
    co_return paths;
}

} // namespace RepoProjectScanner

size_t qHash(const RepoProjectScanner::SubProject &project, size_t seed) noexcept
{
    // Covers every field that operator== compares, so equal projects hash alike; a field added to
    // SubProject belongs here only if equality sees it too. Hashing has_value() as well lets an
    // absent value and an empty string differ.
    return qHashMulti(seed, rawValue(project.platform), project.subPath, project.displayName,
        project.schemeGuess.has_value(), project.schemeGuess.value_or(QString()), project.moduleGradlePath.has_value(),
        project.moduleGradlePath.value_or(QString()));
}
