// The release from a code folder: check, commit, join, push, tag; from the merge on, a failure
// puts the folder back on its branch before the error reaches the caller.
#include "app/release/LocalRelease.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/Utf8.h"
#include "app/release/RefLinks.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>

namespace LocalRelease {

void writeReleaseFile(const QString &folder, const QString &path, const QString &contents);
std::optional<QString> readReleaseFile(const QString &folder, const QString &path);
std::optional<QByteArray> readGitRecord(const QString &path);
Problem linkedCheckout(const QString &branch, const QString &reached, const QString &workTree);
Problem unrelatedHistories(const QString &ours, const QString &theirs, const QString &remote, const QString &start, const QString &tail,
    const std::optional<QString> &output);
QCoro::Task<bool> sharesNoHistory(const LocalGit &git, QString ref);

namespace {

QStringList plus(QStringList first, const QStringList &second)
{
    first += second;
    return first;
}

QStringList nulSeparated(const QString &output)
{
    return output.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

// Runs a command whose failure the release tolerates; only a cancel gets through.
QCoro::Task<std::optional<LocalGit::Result>> tolerated(const LocalGit &git, QStringList arguments)
{
    try {
        co_return co_await git.attempt(std::move(arguments));
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// The staged paths (with extra `diff` options); none when git cannot say. A partial clone that
// lacks the contents rename detection needs may not fetch them, so then renames go unmatched.
QCoro::Task<QStringList> stagedPaths(const LocalGit &git, QStringList options)
{
    for (const bool renames : {true, false}) {
        QStringList arguments = QStringList {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"),
                                    QStringLiteral("-z")}
            + options;
        if (!renames)
            arguments << QStringLiteral("--no-renames");
        if (const auto listed = co_await tolerated(git, arguments); listed && listed->status == 0)
            co_return nulSeparated(listed->output);
    }
    co_return QStringList();
}

// A command whose result is ignored: git's own refusal is not an error here.
QCoro::Task<void> ignoring(const LocalGit &git, QStringList arguments)
{
    try {
        co_await git.run(std::move(arguments));
    } catch (const LocalGit::Failure &) {
    }
}

Problem ownFilesLeftOut(const QStringList &paths, const QString &commit)
{
    return Problem(QStringLiteral("The release's own files aren't in the commit"),
        QStringLiteral("Git left %1 out of the %2, and without %3 the release would build without your choices, so it wasn't sent. "
                       "Check this repository's commit hooks, then press Release again.")
            .arg(paths.join(QStringLiteral(", ")), commit, paths.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

Problem ownFilesChanged(const QStringList &paths, const QString &commit)
{
    return Problem(QStringLiteral("The release's own files changed on their way into the commit"),
        QStringLiteral("The %2 holds other contents for %1 than the release wrote (a commit hook, a filter or this repository's "
                       ".gitattributes changed %3), and the build would read choices you didn't make, so it wasn't sent. "
                       "Check this repository's commit hooks and .gitattributes, then press Release again.")
            .arg(paths.join(QStringLiteral(", ")), commit, paths.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

// Throws the problem for own files that HEAD lacks or holds with other bytes.
QCoro::Task<void> checkOwnFiles(const LocalGit &git, const QList<ReleaseFile> &files, const QString &commit)
{
    const OwnFilesInHead found = co_await ownFilesInHead(git, files);
    if (!found.missing.isEmpty())
        throw ownFilesLeftOut(found.missing, commit);
    if (!found.changed.isEmpty())
        throw ownFilesChanged(found.changed, commit);
}

// A checkout turns the committed bytes of a file with a working-tree encoding into other ones,
// so the build machine would read other choices than the release wrote: such a file is refused
// before anything is written.
QCoro::Task<void> refuseReencoded(const LocalGit &git, const QList<ReleaseFile> &files)
{
    if (files.isEmpty())
        co_return;
    QStringList arguments {QStringLiteral("check-attr"), QStringLiteral("-z"), QStringLiteral("working-tree-encoding"), QStringLiteral("--")};
    for (const ReleaseFile &file : files)
        arguments << QDir::cleanPath(file.path);
    const QString listed = co_await runGit(git, arguments);
    // "<path>", NUL, "working-tree-encoding", NUL, "<value>", NUL for each path.
    const QStringList fields = listed.split(QChar(u'\0'));
    QStringList encoded;
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
        if (fields[i + 2] != u"unspecified" && fields[i + 2] != u"unset" && !encoded.contains(fields[i]))
            encoded << fields[i];
    }
    if (!encoded.isEmpty())
        throw Problem(QStringLiteral("Git would change the release's own files"),
            QStringLiteral("This repository's .gitattributes give %1 a working-tree-encoding, so git would store and check out other bytes than "
                           "the release writes, and the build would read garbled choices. Remove that attribute for %1, then press Release again. "
                           "Nothing was committed or pushed.")
                .arg(encoded.join(QStringLiteral(", "))));
}

// GitHub's branches arrive as plain refs under refs/remotes/<remote>/. One that is a symbolic ref
// there is left as it is by a fetch (or, written through, would move the branch it names), and
// the release would join and push with a commit that isn't GitHub's: refused before anything moves.
// So is a branch, or another work tree's HEAD, that leads into refs/remotes/: a fetch would move
// what is checked out there, and fails.
QCoro::Task<void> refuseLinkedRemoteBranches(const LocalGit &git, const QString &remote)
{
    const QByteArray prefix = QStringLiteral("refs/remotes/%1/").arg(remote).toUtf8();
    const auto failed = [](const QString &command, const LocalGit::Result &result) {
        return Problem(QStringLiteral("Git couldn't finish the release"),
            QStringLiteral("git %1 stopped: ").arg(command) + firstCharacters(result.text(), 400), Problem::Fix::none, result.text());
    };
    const LocalGit::Result listed = co_await git.attempt({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(symref)")});
    if (listed.status != 0)
        throw failed(QStringLiteral("for-each-ref"), listed);
    for (const QByteArray &line : listed.bytes.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0 || blank == line.size() - 1)
            continue;
        const QByteArray name = line.left(blank);
        const QByteArray target = line.mid(blank + 1);
        if (name.startsWith("refs/heads/") && target.startsWith("refs/remotes/"))
            throw linkedCheckout(QString::fromUtf8(name), QString::fromUtf8(target), QString());
        if (!name.startsWith(prefix) || name == prefix + "HEAD")
            continue;
        const QString shown = visibleControls(QString::fromUtf8(name));
        const QString shortName = shown.mid(13);
        throw Problem(QStringLiteral("This folder's copy of %1 is a link").arg(shortName),
            QStringLiteral("In this folder %1 points at %2 instead of holding GitHub's branch, so fetching can't bring GitHub's work into it "
                           "and the release would push without it. Remove the link with \u201cgit update-ref -d --no-deref %3\u201d in the folder, "
                           "then press Release again. Nothing was fetched, committed or pushed.")
                .arg(shortName, visibleControls(QString::fromUtf8(target)), shown));
    }

    const LocalGit::Result trees = co_await git.attempt({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain")});
    if (trees.status != 0)
        throw failed(QStringLiteral("worktree"), trees);
    QString tree;
    for (const QByteArray &line : trees.bytes.split('\n')) {
        if (line.startsWith("worktree "))
            tree = QString::fromUtf8(line.mid(9));
        else if (line.startsWith("branch refs/remotes/"))
            throw linkedCheckout(QString(), QString::fromUtf8(line.mid(7)), tree);
    }
}

// A ref under refs/remotes/<remote>/ that git can't read (a chain of links that comes back to
// itself, or a file that names no commit): the listing passes over it, but setting GitHub's branch
// of that name fails the fetch. Named for what it is when git's words on the failed fetch (`said`)
// name it; nothing otherwise.
QCoro::Task<std::optional<Problem>> unreadableRemoteRef(const LocalGit &git, const QString &remote, const QString &said)
{
    const QByteArray prefix = QStringLiteral("refs/remotes/%1/").arg(remote).toUtf8();
    const std::optional<LocalGit::Result> listed = co_await tolerated(git, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")});
    const std::optional<LocalGit::Result> where = co_await tolerated(git,
        {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-path"), QStringLiteral("refs")});
    if (!listed || listed->status != 0 || !where || where->status != 0)
        co_return std::nullopt;
    QSet<QByteArray> readable;
    for (const QByteArray &line : listed->bytes.split('\n'))
        readable.insert(line);
    // The files of the refs themselves say what is there.
    const QDir refsFolder(where->output);
    const QString commonFolder = QFileInfo(where->output).path();
    const auto recordOf = [&](const QByteArray &name) { return readGitRecord(QDir(commonFolder).filePath(QString::fromUtf8(name))); };
    QDirIterator files(refsFolder.filePath(QString::fromUtf8(prefix.mid(5))), QDir::Files | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray name = "refs/" + refsFolder.relativeFilePath(files.next()).toUtf8();
        if (readable.contains(name) || name.endsWith(".lock") || !said.contains(u'\'' + QString::fromUtf8(name) + u'\''))
            continue;
        // A link to a ref that doesn't exist (origin/HEAD after GitHub's default branch went) is
        // not in the way of a fetch.
        QSet<QByteArray> seen;
        QByteArray at = name;
        bool unreadable = false;
        while (!unreadable) {
            seen.insert(at);
            const std::optional<QByteArray> record = recordOf(at);
            if (!record) {
                unreadable = QFileInfo::exists(QDir(commonFolder).filePath(QString::fromUtf8(at)));
                break;
            }
            if (!record->startsWith("ref: ")) {
                unreadable = !readable.contains(at);
                break;
            }
            at = record->mid(5).trimmed();
            // Git follows a link only to a ref's name, and only so far.
            unreadable = !at.startsWith("refs/") || at.contains("..") || seen.contains(at) || seen.size() > 5;
        }
        if (!unreadable)
            continue;
        const QString shown = visibleControls(QString::fromUtf8(name));
        co_return Problem(QStringLiteral("This folder's copy of %1 can't be read").arg(shown.mid(13)),
            QStringLiteral("In this folder %1 is a link that leads back to itself or holds no commit, so git can't read it, and the fetch "
                           "from GitHub stopped on it. Remove it with \u201cgit update-ref -d --no-deref %1\u201d in the folder, then press "
                           "Release again. Nothing was committed or pushed.")
                .arg(shown));
    }
    co_return std::nullopt;
}

// Where git keeps the folder's refs: the git folder its work trees share, and this work tree's
// own (its HEAD and HEAD's log).
struct RefFolders {
    QString common;
    QString own;
};

// The first link (or shared file, or entry that is no file) on the way to these refs' files and
// logs; "HEAD" stands for this work tree's HEAD. `packed`: the list of packed refs as well.
std::optional<RefLinks::Found> refsInTheWay(const RefFolders &folders, const QList<QByteArray> &refs, bool packed = false)
{
    QList<QByteArray> shared;
    bool head = false;
    for (const QByteArray &ref : refs) {
        if (ref == "HEAD")
            head = true;
        else
            shared << ref;
    }
    if (std::optional<RefLinks::Found> found = RefLinks::onTheWay(folders.common, shared, packed))
        return found;
    if (head)
        return RefLinks::onTheWay(folders.own, {QByteArrayLiteral("HEAD")}, false);
    return std::nullopt;
}

// A found entry as the folder shows it: relative to the code folder when inside it.
QString shownPath(const QString &path, const QString &folder)
{
    const QString relative = QDir(folder).relativeFilePath(path);
    const bool inside = !(relative == u".." || relative.startsWith(u"../") || QDir::isAbsolutePath(relative));
    return visibleName(inside ? relative : path);
}

// What the entry became, for the sentence "… became %1".
QString becameWhat(const RefLinks::Found &found)
{
    switch (found.kind) {
    case RefLinks::Found::Kind::link:
        return QStringLiteral("a link to ") + visibleName(found.target);
    case RefLinks::Found::Kind::sharedFile:
        return QStringLiteral("one file with another name elsewhere (a hard link)");
    case RefLinks::Found::Kind::pipe:
        return QStringLiteral("a named pipe");
    case RefLinks::Found::Kind::socket:
        return QStringLiteral("a socket");
    case RefLinks::Found::Kind::device:
        return QStringLiteral("a device");
    }
    return {};
}

// As typed in a shell in the folder.
QString typedPath(const QString &path, const QString &folder)
{
    const QString relative = QDir(folder).relativeFilePath(path);
    const bool inside = !(relative == u".." || relative.startsWith(u"../") || QDir::isAbsolutePath(relative));
    const QString typed = inside ? relative : path;
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9._/+-]+\\z"));
    return visibleName(plain.match(typed).hasMatch() ? typed : u'\'' + QString(typed).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
}

// An entry on the way to a ref the release writes, found mid-release before git wrote through it.
Problem appearedInTheWay(const RefLinks::Found &found, const QString &folder, const QString &next)
{
    return Problem(QStringLiteral("Git's refs in this folder changed during the release"),
        QStringLiteral("While the release ran, %1 became %2 (one of this repository's hooks, or another program, made it). Git would write "
                       "through it, so the release stopped before %3. Remove it with \u201crm %4\u201d in the folder, then press Release again.")
            .arg(shownPath(found.path, folder), becameWhat(found), next, typedPath(found.path, folder)));
}

// An entry on the way to the refs a step just wrote: git wrote through it, and what it leads to moved.
Problem wroteThrough(const RefLinks::Found &found, const QString &folder, const QString &step)
{
    QString moved;
    if (found.kind == RefLinks::Found::Kind::link)
        moved = QStringLiteral("git wrote into %1, where it leads")
                    .arg(visibleName(QDir::cleanPath(QFileInfo(found.path).dir().absoluteFilePath(found.target))));
    else if (found.kind == RefLinks::Found::Kind::sharedFile)
        moved = QStringLiteral("the file's other name changed with it");
    else
        moved = QStringLiteral("git wrote into it");
    return Problem(QStringLiteral("Git wrote through a link among its refs"),
        QStringLiteral("While the release ran, %1 became %2 (one of this repository's hooks, or another program, made it), and %3 went "
                       "through it, so %4. Check what changed there, remove it with \u201crm %5\u201d in the folder, then press Release again.")
            .arg(shownPath(found.path, folder), becameWhat(found), step, moved, typedPath(found.path, folder)));
}

QString leftOutLine(const QStringList &paths, const QString &kind)
{
    QStringList shown;
    for (const QString &name : fileNames(paths.mid(0, 3)))
        shown << visibleName(name);
    return QStringLiteral("Leaving out %1 %2: %3").arg(paths.size()).arg(kind, shown.join(QStringLiteral(", ")));
}

} // namespace

QCoro::Task<QMap<ReleasePlatform, QString>> release(Plan plan, Progress progress, Progress gitOutput)
{
    const auto say = [&progress](const QString &line) {
        if (progress)
            progress(line);
    };
    // Versions and builds become tags, Gradle strings and project settings: refuse what would
    // break them before anything is written, and use them as checked, without white space around.
    for (PlatformVersion &entry : plan.versions) {
        if (std::optional<Problem> problem = unsafeVersion(entry.version))
            throw *problem;
        entry.version = entry.version.trimmed();
    }
    for (auto it = plan.builds.begin(); it != plan.builds.end(); ++it) {
        *it = it->trimmed();
        if (it->isEmpty())
            continue;
        if (std::optional<Problem> problem = unsafeBuild(*it))
            throw *problem;
    }

    const Snapshot folder = co_await snapshot(plan.folder, plan.repoFullName);
    LocalGit git(plan.folder, plan.token);
    git.cancel = plan.cancel;
    LocalGit talking = git; // the fetch and the pushes show git's own lines
    talking.outputLine = gitOutput;
    LocalGit restore = git; // putting the folder back runs even after a cancel
    restore.cancel = nullptr;

    const QString remoteURL = plan.pushURL.value_or(gitHubHTTPSAddress(plan.repoFullName));
    const QString &main = plan.mainBranch;
    const QString &branch = folder.branch;
    const QString &remote = folder.remote;
    const QString remoteMain = remote + u'/' + main;

    const QStringList identity = co_await commitIdentity(git, plan.identity);

    // Every ref the release writes is checked right before the step that writes it and again
    // right after: the folder's own hooks run during the release, and another program may run
    // beside it, and either could make a link on the way, which git would follow without a word.
    RefFolders refFolders;
    {
        const LocalGit::Result where = co_await git.attemptUntrimmed({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
            QStringLiteral("--git-common-dir"), QStringLiteral("--absolute-git-dir")});
        QStringList lines = where.output.split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        if (where.status != 0 || lines.size() != 2 || !QDir::isAbsolutePath(lines[0]) || !QDir::isAbsolutePath(lines[1]))
            throw Problem(QStringLiteral("Git couldn't finish the release"),
                QStringLiteral("git rev-parse stopped: ") + firstCharacters(where.text(), 400), Problem::Fix::none, where.text());
        refFolders = {lines[0], lines[1]};
    }
    const QByteArray headRef = QByteArrayLiteral("HEAD");
    const QByteArray branchRef = (QStringLiteral("refs/heads/") + branch).toUtf8();
    const QByteArray mainRef = (QStringLiteral("refs/heads/") + main).toUtf8();
    const QByteArray remoteBranchRef = (QStringLiteral("refs/remotes/") + remote + u'/' + branch).toUtf8();
    const QByteArray remoteMainRef = (QStringLiteral("refs/remotes/") + remoteMain).toUtf8();
    QList<QByteArray> releaseRefs {headRef, branchRef, mainRef, remoteBranchRef, remoteMainRef};
    // The list of packed refs too: a tag's removal rewrites it, and so does git's own tidying
    // after a commit.
    const bool rewritesPacked = true;
    const auto beforeWrite = [&](const QString &step) {
        if (const std::optional<RefLinks::Found> found = refsInTheWay(refFolders, releaseRefs, rewritesPacked))
            throw appearedInTheWay(*found, plan.folder, step);
    };
    const auto afterWrite = [&](const QString &step, const QList<QByteArray> &written, bool packed = false) {
        if (const std::optional<RefLinks::Found> found = refsInTheWay(refFolders, written, packed))
            throw wroteThrough(*found, plan.folder, step);
        if (const std::optional<RefLinks::Found> found = refsInTheWay(refFolders, releaseRefs, rewritesPacked))
            throw appearedInTheWay(*found, plan.folder, QStringLiteral("its next step"));
    };
    // GitHub's copy of a branch, set after its push: without hooks and without a new log, by
    // its own name, never through a symbolic ref.
    const auto setRemoteCopy = [&](QString name) -> QCoro::Task<void> {
        const QByteArray ref = (QStringLiteral("refs/remotes/") + remote + u'/' + name).toUtf8();
        const QString step = QStringLiteral("setting this folder's copy of ") + name + QStringLiteral(" on GitHub");
        beforeWrite(step);
        co_await ignoring(restore, {QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"), QStringLiteral("-c"),
                                       QStringLiteral("core.logAllRefUpdates=false"), QStringLiteral("update-ref"), QStringLiteral("--no-deref"),
                                       QStringLiteral("--end-of-options"), QString::fromUtf8(ref), QStringLiteral("refs/heads/") + name});
        afterWrite(step, {ref});
    };

    // Settings can send the address elsewhere (insteadOf, pushInsteadOf, a remote of that name),
    // and may depend on the branch checked out (includeIf "onbranch:"): each push is checked just
    // before it runs, and one that would miss this repository on GitHub is not made. A release
    // from the main branch pushes from it alone, so it is checked before anything is committed.
    const auto pushChecked = [&](QStringList arguments, QString what, QString messageBranch) -> QCoro::Task<void> {
        co_await checkPushDestination(git, remoteURL, plan.repoFullName, what);
        co_await remoteGit(talking, std::move(arguments), std::move(messageBranch));
    };
    if (folder.branch == plan.mainBranch)
        co_await checkPushDestination(git, remoteURL, plan.repoFullName, plan.mainBranch);

    co_await refuseLinkedRemoteBranches(git, remote);
    say(QStringLiteral("Fetching from GitHub"));
    std::exception_ptr fetchFailure;
    QString fetchSaid;
    try {
        co_await remoteGit(talking,
            {QStringLiteral("fetch"), QStringLiteral("--no-tags"), remoteURL, QStringLiteral("+refs/heads/*:refs/remotes/") + remote + QStringLiteral("/*")},
            main);
    } catch (const Problem &problem) {
        fetchFailure = std::current_exception();
        fetchSaid = problem.output.value_or(QString());
    }
    if (fetchFailure) {
        if (std::optional<Problem> unreadable = co_await unreadableRemoteRef(git, remote, fetchSaid))
            throw *unreadable;
        std::rethrow_exception(fetchFailure);
    }
    // The fetch set GitHub's branches under refs/remotes/: nothing on the way may have become a
    // link meanwhile. The whole walk, off the window's thread.
    {
        const QString common = refFolders.common;
        if (const std::optional<RefLinks::Found> found = co_await runInBackground([common] { return RefLinks::firstIn(common); })) {
            const QString inCommon = QDir(common).relativeFilePath(found->path);
            const QString remotes = QStringLiteral("refs/remotes/") + remote;
            const QString logs = QStringLiteral("logs/") + remotes;
            const bool onTheFetchsWay = inCommon == u"refs" || inCommon == u"refs/remotes" || inCommon == remotes
                || inCommon.startsWith(remotes + u'/') || inCommon == u"logs" || inCommon == u"logs/refs" || inCommon == u"logs/refs/remotes"
                || inCommon == logs || inCommon.startsWith(logs + u'/') || inCommon == u"packed-refs";
            if (onTheFetchsWay)
                throw wroteThrough(*found, plan.folder, QStringLiteral("the fetch from GitHub"));
            throw appearedInTheWay(*found, plan.folder, QStringLiteral("committing"));
        }
    }

    // A branch started apart from GitHub's (a folder made with "git init" and given GitHub's
    // address) shares no commit with it: git would refuse to join them after the commit, and
    // there is nothing to settle. Said as what it is before anything is committed.
    for (const QString &name : branch == main ? QStringList {branch} : QStringList {branch, main}) {
        const QString ref = QStringLiteral("refs/remotes/") + remote + u'/' + name;
        const LocalGit::Result known = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), ref});
        if (known.status == 0 && co_await sharesNoHistory(git, ref))
            throw unrelatedHistories(branch + QStringLiteral(" here"), name + QStringLiteral(" on GitHub"), remote, name,
                QStringLiteral("Nothing was committed or pushed."), std::nullopt);
    }

    // Known tags: the folder's newest first, then GitHub's others. Read, compared and counted off
    // the window's thread: a folder that tags every build holds hundreds of thousands.
    QByteArray localListing;
    if (const auto local = co_await tolerated(git, {QStringLiteral("tag"), QStringLiteral("--sort=-creatordate")}); local && local->status == 0)
        localListing = local->bytes;
    const QHash<QString, QString> gitHubTags = co_await remoteTags(talking, remoteURL, main);
    const QMap<ReleasePlatform, QString> tags = co_await runInBackground(
        [localListing, gitHubTags, versions = plan.versions, patterns = plan.tagPatterns, builds = plan.builds] {
            QStringList known;
            QSet<QString> seen;
            // Read by the line: a tag whose name isn't UTF-8 can't be one of ours and is passed over.
            for (const QByteArray &line : localListing.split('\n')) {
                if (const std::optional<QString> name = strictUtf8(line); name && !name->isEmpty()) {
                    known << *name;
                    seen.insert(*name);
                }
            }
            QStringList onlyOnGitHub;
            for (auto it = gitHubTags.cbegin(); it != gitHubTags.cend(); ++it) {
                if (!seen.contains(it.key()))
                    onlyOnGitHub << it.key();
            }
            std::sort(onlyOnGitHub.begin(), onlyOnGitHub.end(), std::greater<>());
            known += onlyOnGitHub;
            QMap<ReleasePlatform, QString> made;
            for (const PlatformVersion &entry : versions) {
                if (patterns.isEmpty()) {
                    made.insert(entry.platform, tagLikeExisting(entry.version, entry.platform, known));
                } else {
                    const std::optional<QString> build
                        = builds.contains(entry.platform) ? std::optional(builds.value(entry.platform)) : std::nullopt;
                    made.insert(entry.platform, releaseTag(entry.version, build, entry.platform, patterns, known));
                }
            }
            return made;
        });
    QStringList tagList = tags.values();
    std::sort(tagList.begin(), tagList.end());
    tagList.erase(std::unique(tagList.begin(), tagList.end()), tagList.end());
    for (const QString &tag : std::as_const(tagList))
        releaseRefs << (QStringLiteral("refs/tags/") + tag).toUtf8();

    for (const QString &tag : std::as_const(tagList)) {
        // Git takes a name that starts with a dash for an option, and refuses it as a tag.
        const LocalGit::Result check = co_await git.attempt({QStringLiteral("check-ref-format"), QStringLiteral("refs/tags/") + tag});
        if (check.status != 0 || tag.startsWith(u'-'))
            throw Problem(tag + QStringLiteral(" can't be a tag name"),
                QStringLiteral("Git doesn't accept it as a tag name. Change the version on this release and press Release again. Nothing was committed or pushed."));
    }

    // Already released? Tags the user chose to release again are exempt.
    QMap<QString, QString> existing;
    for (const QString &tag : std::as_const(tagList)) {
        if (plan.retagging.contains(tag))
            continue;
        const auto local = co_await tolerated(git,
            {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/tags/") + tag + QStringLiteral("^{commit}")});
        if (local && local->status == 0)
            existing.insert(tag, local->output);
        else if (gitHubTags.contains(tag))
            existing.insert(tag, gitHubTags.value(tag));
    }
    if (!existing.isEmpty()) {
        bool filesInPlace = true;
        for (const ReleaseFile &file : std::as_const(plan.files)) {
            if (readReleaseFile(plan.folder, file.path) != file.contents)
                filesInPlace = false;
        }
        // An ignored or converted release file is in place but not as written in the released commit.
        if (filesInPlace && !(co_await ownFilesInHead(git, plan.files)).whole())
            filesInPlace = false;
        std::optional<QString> remoteMainCommit;
        if (const auto resolvedMain = co_await tolerated(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("--end-of-options"), remoteMain});
            resolvedMain && resolvedMain->status == 0)
            remoteMainCommit = resolvedMain->output;
        const LocalGit::Result onGitHub
            = co_await git.attempt({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), remoteMain});
        bool startedAgain = folder.changes.isEmpty() && filesInPlace && onGitHub.status == 0 && remoteMainCommit;
        for (auto it = existing.cbegin(); startedAgain && it != existing.cend(); ++it) {
            if (it.value() != *remoteMainCommit)
                startedAgain = false;
        }
        if (!startedAgain)
            throw Problem(existing.firstKey() + QStringLiteral(" has already been released"),
                QStringLiteral("That tag is on an earlier commit. Change the version on this release and press Release again. Nothing was committed or pushed."));
    }

    co_await refuseReencoded(git, plan.files);
    for (const ReleaseFile &file : std::as_const(plan.files)) {
        if (readReleaseFile(plan.folder, file.path) == file.contents)
            continue;
        writeReleaseFile(plan.folder, file.path, file.contents);
    }

    // Stage everything, then take build output and new key files back out of the commit. The
    // release's own files always go in, by their bytes, past the ignore rules (a "*.json" in
    // .gitignore, ".github/" in the folder's or the user's excludes), the index's bits and the
    // attributes' filters: without them as written the release would run unswitched.
    co_await runGit(git, {QStringLiteral("add"), QStringLiteral("-A")});
    co_await stageOwnFiles(git, plan.files);
    const QStringList staged = co_await stagedPaths(git, {});
    const QStringList added = co_await stagedPaths(git, {QStringLiteral("--diff-filter=A")});
    QSet<QString> ownFiles;
    for (const ReleaseFile &file : std::as_const(plan.files))
        ownFiles.insert(QDir::cleanPath(file.path));
    QStringList buildFiles;
    QStringList keyFiles;
    for (const QString &path : std::as_const(staged)) {
        if (ownFiles.contains(path))
            continue;
        if (isBuildOutput(path, plan.folder))
            buildFiles << path;
        else if (added.contains(path) && isKeyFile(path, plan.folder))
            keyFiles << path;
    }
    const QStringList leftOut = buildFiles + keyFiles;
    if (!leftOut.isEmpty()) {
        const LocalGit::Result hasHead = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("HEAD")});
        if (hasHead.status == 0)
            co_await runGit(git, plus({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("HEAD"), QStringLiteral("--")}, leftOut));
        else
            co_await runGit(git, plus({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"), QStringLiteral("--")}, leftOut));
        if (!buildFiles.isEmpty())
            say(leftOutLine(buildFiles, QStringLiteral("build files")));
        if (!keyFiles.isEmpty())
            say(leftOutLine(keyFiles, QStringLiteral("key files")));
    }

    const LocalGit::Result nothingStaged = co_await git.attempt({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--quiet")});
    if (nothingStaged.status != 0) {
        say(QStringLiteral("Committing your changes on ") + visibleName(branch));
        const QString step = QStringLiteral("the commit on ") + branch;
        beforeWrite(step);
        const LocalGit::Result commit = co_await git.attempt(plus(identity, {QStringLiteral("commit"), QStringLiteral("-m"), commitMessage(plan.versions)}));
        if (commit.status == 0)
            afterWrite(step, {branchRef, headRef});
        if (commit.status != 0) {
            const QString lower = commit.text().toLower();
            if (lower.contains(u"tell me who you are") || lower.contains(u"author identity unknown"))
                throw Problem(QStringLiteral("Git doesn't know who is committing"),
                    QStringLiteral("Give this repository a name and email once: in GitHub Desktop open Repository, then Repository Settings, then Git Config, "
                                   "and choose the option for this repository. Then press Release again."),
                    Problem::Fix::none, commit.text());
            throw Problem(QStringLiteral("The commit didn't go through"),
                QStringLiteral("Git stopped before committing, usually because a commit hook in this repository failed. What it said: ")
                    + firstCharacters(commit.text(), 400),
                Problem::Fix::none, commit.text());
        }
    }

    co_await checkOwnFiles(git, plan.files, QStringLiteral("commit on ") + branch);

    {
        const QString step = QStringLiteral("joining GitHub's ") + branch + QStringLiteral(" into this folder's");
        beforeWrite(step);
        co_await joinRemoteBranch(git, identity, branch, remote + u'/' + branch, plan.files);
        afterWrite(step, {branchRef, headRef});
    }

    // From here on: join GitHub's main branch, merge, push, tag.
    const bool onMain = branch == main;
    bool switched = false;
    std::optional<QString> before;

    // Puts the folder back on the work branch, and the main branch where it was when its new
    // commits never reached GitHub. The work branch is checked out first and the main branch is
    // then moved by reference alone, so changes the release left out of its commit survive.
    // Nothing is put back through a link on the way: what it leads to stays as it is.
    const auto undo = [&]() -> QCoro::Task<void> {
        const LocalGit &quiet = restore;
        const auto clear = [&](const QList<QByteArray> &refs) { return !refsInTheWay(refFolders, refs, rewritesPacked); };
        bool moveMainBack = false;
        if (before) {
            if (clear({headRef, mainRef})) {
                try {
                    co_await quiet.attempt({QStringLiteral("merge"), QStringLiteral("--abort")});
                } catch (const LocalGit::Missing &) {
                } catch (const LocalGit::LaunchFailed &) {
                }
            }
            const LocalGit::Result reached
                = co_await quiet.attempt({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), remoteMain});
            moveMainBack = reached.status != 0;
        }
        LocalGit::Result back;
        back.status = 1;
        if (clear({headRef, branchRef}))
            back = co_await quiet.attempt({QStringLiteral("switch"), QStringLiteral("--end-of-options"), branch});
        if (moveMainBack && clear({headRef, mainRef})) {
            if (back.status == 0)
                co_await ignoring(quiet, {QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + main, *before});
            else
                co_await ignoring(quiet, {QStringLiteral("reset"), QStringLiteral("--keep"), *before});
        }
    };

    std::exception_ptr failure;
    if (!onMain) {
        {
            const QString step = QStringLiteral("joining GitHub's ") + main + QStringLiteral(" into ") + branch;
            beforeWrite(step);
            co_await joinMainBranch(git, identity, branch, main, remoteMain, plan.preferMine, progress);
            afterWrite(step, {branchRef, headRef});
        }
        say(QStringLiteral("Merging ") + visibleName(branch) + QStringLiteral(" into ") + visibleName(main));
        const LocalGit::Result localMain = co_await git.attempt(
            {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/heads/") + main});
        const QString checkout = QStringLiteral("checking out ") + main;
        beforeWrite(checkout);
        if (localMain.status == 0)
            co_await runGit(git, {QStringLiteral("switch"), QStringLiteral("--end-of-options"), main});
        else
            co_await runGit(git, {QStringLiteral("switch"), QStringLiteral("-c"), main, QStringLiteral("--end-of-options"), QStringLiteral("refs/remotes/") + remoteMain});
        try {
            afterWrite(checkout, {headRef, mainRef});
            before = co_await git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await undo();
            std::rethrow_exception(failure);
        }
        try {
            const QString step = QStringLiteral("merging ") + branch + QStringLiteral(" into ") + main;
            beforeWrite(step);
            co_await joinRemoteBranch(git, identity, main, remoteMain, plan.files);
            afterWrite(step, {mainRef, headRef});
            const LocalGit::Result merge = co_await git.attempt(plus(identity, {QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("--end-of-options"), branch}));
            if (merge.status != 0 && co_await sharesNoHistory(git, QStringLiteral("refs/heads/") + branch))
                throw unrelatedHistories(main + QStringLiteral(" here"), branch, remote, main, QStringLiteral("Nothing has been sent yet."), merge.text());
            if (merge.status != 0 && !co_await settleOwnConflicts(git, identity, plan.files, plan.folder)) {
                QStringList names;
                try {
                    names = fileNames(
                        (co_await restore.run({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                             QStringLiteral("--ignore-submodules=dirty")}))
                            .split(u'\n', Qt::SkipEmptyParts));
                } catch (const LocalGit::Failure &) {
                }
                co_await ignoring(restore, {QStringLiteral("merge"), QStringLiteral("--abort")});
                throw Problem(main + QStringLiteral(" and ") + branch + QStringLiteral(" both changed the same lines"),
                    QString::number(names.size()) + QStringLiteral(" files were changed in both places, like ")
                        + firstCharacters(names.mid(0, 3).join(QStringLiteral(", ")), 400)
                        + QStringLiteral(". Use my version keeps what's on this computer where the two differ, adds everything else that's new on ") + main
                        + QStringLiteral(", and releases. Nothing has been sent yet."),
                    Problem::Fix::keepMine, merge.text());
            }
            afterWrite(step, {mainRef, headRef});
            say(QStringLiteral("Pushing ") + visibleName(branch));
            co_await pushChecked(
                {QStringLiteral("push"), remoteURL, QStringLiteral("refs/heads/") + branch + QStringLiteral(":refs/heads/") + branch}, branch, branch);
            switched = true;
            co_await setRemoteCopy(branch);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await undo();
            std::rethrow_exception(failure);
        }
    }

    try {
        // What the tags will name: the merge into the main branch keeps the files, checked again
        // before anything goes up from it.
        co_await checkOwnFiles(git, plan.files, QStringLiteral("commit on ") + main);
        say(QStringLiteral("Pushing ") + visibleName(main));
        co_await pushChecked({QStringLiteral("push"), remoteURL, QStringLiteral("refs/heads/") + main + QStringLiteral(":refs/heads/") + main}, main, main);
        co_await setRemoteCopy(main);
        const QString head = co_await git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        for (const QString &tag : std::as_const(tagList)) {
            if (existing.contains(tag)) {
                if (existing.value(tag) != head)
                    throw Problem(tag + QStringLiteral(" has already been released"),
                        QStringLiteral("That tag is on an earlier commit. Change the version on this release and press Release again."));
            } else {
                say(QStringLiteral("Tagging ") + visibleName(tag));
                const QString step = QStringLiteral("tagging ") + tag;
                const QByteArray tagRef = (QStringLiteral("refs/tags/") + tag).toUtf8();
                beforeWrite(step);
                if (plan.retagging.contains(tag))
                    co_await ignoring(git, {QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("--end-of-options"), tag});
                co_await runGit(git, plus(identity, {QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), QStringLiteral("Release ") + tag, QStringLiteral("--end-of-options"), tag}));
                afterWrite(step, {tagRef}, true);
            }
            bool push = !gitHubTags.contains(tag);
            if (plan.retagging.contains(tag) && gitHubTags.contains(tag)) {
                co_await pushChecked({QStringLiteral("push"), remoteURL, QStringLiteral(":refs/tags/") + tag}, tag, main);
                push = true;
            }
            if (push) {
                say(QStringLiteral("Pushing ") + visibleName(tag));
                co_await pushChecked({QStringLiteral("push"), remoteURL, QStringLiteral("refs/tags/") + tag + QStringLiteral(":refs/tags/") + tag}, tag, main);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (switched)
            co_await undo();
        std::rethrow_exception(failure);
    }
    if (switched) {
        const QString step = QStringLiteral("checking out ") + branch + QStringLiteral(" again");
        beforeWrite(step);
        co_await ignoring(restore, {QStringLiteral("switch"), QStringLiteral("--end-of-options"), branch});
        afterWrite(step, {headRef, branchRef});
    }
    co_return tags;
}

} // namespace LocalRelease
