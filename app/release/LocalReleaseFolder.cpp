// The code-folder checks before a release, the build-output rule, and the GitHub remotes of a folder.
#include "app/release/LocalRelease.h"

#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/FolderFile.h"
#include "app/core/PathIdentity.h"
#include "app/release/RefLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalRelease {

namespace {

constexpr qint64 largestCommittedFile = 52'428'800; // 50 MiB

QStringList lines(const QString &output)
{
    return output.split(u'\n', Qt::SkipEmptyParts);
}

// A path git prints, or nothing when git fails or cannot run. Paths keep their blanks: a folder's
// name may end in one. Only git's closing line feed goes.
QCoro::Task<std::optional<QString>> gitPath(const LocalGit &git, QStringList arguments)
{
    try {
        const LocalGit::Result result = co_await git.attemptUntrimmed(std::move(arguments));
        if (result.status != 0)
            co_return std::nullopt;
        QString text = result.output;
        if (text.endsWith(u'\n'))
            text.chop(1);
        co_return text;
    } catch (const LocalGit::Missing &) {
    } catch (const LocalGit::LaunchFailed &) {
    } catch (const LocalGit::TimedOut &) {
    }
    co_return std::nullopt;
}

// One entry of `status --porcelain -z`: the status letters and the path in the work tree.
struct StatusEntry {
    QString code;
    QString path;
};

QList<StatusEntry> statusEntries(const QString &output)
{
    QList<StatusEntry> entries;
    const QStringList fields = output.split(QChar(u'\0'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString &field = fields[i];
        if (field.size() < 4 || field[2] != u' ')
            continue;
        const QString code = field.left(2);
        entries.append({code, field.mid(3)});
        // A rename or copy names its source in the next field; the new path is what changes.
        if (code.contains(u'R') || code.contains(u'C'))
            ++i;
    }
    return entries;
}

// Whether `git` is a linked work tree's folder of the repository in `common` whose record points
// back to this folder's .git file.
bool isOwnLinkedWorkTree(const QString &git, const QString &common, const QString &topFolder)
{
    if (pathIdentity(QFileInfo(git).path()) != pathIdentity(QDir(common).filePath(QStringLiteral("worktrees"))))
        return false;
    const QFileInfo record(QDir(git).filePath(QStringLiteral("gitdir")));
    if (!record.isFile() || record.size() > 4096)
        return false;
    QFile file(record.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString pointed = QString::fromUtf8(file.read(4096)).trimmed();
    return !pointed.isEmpty() && pathIdentity(QDir(git).absoluteFilePath(pointed)) == pathIdentity(QDir(topFolder).filePath(QStringLiteral(".git")));
}

// As typed in a shell in the folder: a name of plain characters as it is, any other quoted.
QString typedInShell(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9._/+-]+\\z"));
    return plain.match(path).hasMatch() ? path : u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

// How a branch is started from GitHub's history, as the words after "start it from GitHub's
// history with": GitHub's commits come under the branch and their files into the folder, the
// folder's own changes stay, and git stops without changing anything where a file is in its way.
// `unrelated`: the branch has commits of its own, which git joins only when told to.
QString startFromGitHub(const QString &remote, const QString &branch, bool unrelated)
{
    const QString fetch = visibleName(typedInShell(remote));
    const QString from = visibleName(typedInShell(remote + u'/' + branch));
    if (unrelated)
        return QStringLiteral("\u201cgit fetch %1\u201d and then \u201cgit merge --allow-unrelated-histories %2\u201d in the folder (git "
                              "asks you to settle any file both sides added), or clone the repository from GitHub and choose that folder")
            .arg(fetch, from);
    return QStringLiteral("\u201cgit fetch %1\u201d and then \u201cgit merge %2\u201d in the folder (your changes stay as they are, and "
                          "git stops without changing anything if a file of yours is in the way), or clone the repository from GitHub and "
                          "choose that folder")
        .arg(fetch, from);
}

namespace {

// The refusal of a link (or a file shared by a hard link, or an entry that is no file or folder)
// among the git folder's ref files. `checkedOut` is the branch the folder is on ("refs/heads/…")
// and `remote` the remote that names the repository: removing what holds that branch leaves it
// without a commit, so the sentence then says how to start it from GitHub's history.
Problem refsLink(const RefLinks::Found &found, const QString &topFolder, const QString &commonDir, const QString &checkedOut,
    const QString &remote)
{
    const QString relative = QDir(topFolder).relativeFilePath(found.path);
    const bool inside = !(relative == u".." || relative.startsWith(u"../") || QDir::isAbsolutePath(relative));
    const QString path = inside ? relative : found.path;
    const QString shown = visibleName(path);
    const QString typed = typedInShell(path);
    const QString nothing = QStringLiteral(" Nothing was fetched, committed or pushed.");
    const QString inCommon = QDir(commonDir).relativeFilePath(found.path);
    const bool holdsCheckedOut = !checkedOut.isEmpty() && (checkedOut == inCommon || checkedOut.startsWith(inCommon + u'/'))
        && inCommon.startsWith(u"refs");
    const QString again = holdsCheckedOut
        ? QStringLiteral(" That leaves %1 without a commit: start it from GitHub's history with %2. Once it has a commit, press Release again.")
              .arg(visibleName(checkedOut.mid(11)), startFromGitHub(remote, checkedOut.mid(11), false))
        : QStringLiteral(", then press Release again.");
    if (found.kind == RefLinks::Found::Kind::sharedFile) {
        // Packing takes the refs into git's own list and drops their files; a log stays a file.
        const bool log = relative.startsWith(u".git/logs/") || relative.contains(u"/logs/");
        const QString mend = log ? QStringLiteral("copy it and move the copy over it (\u201ccp %1 %1.copy && mv %1.copy %1\u201d)").arg(visibleName(typed))
                                 : QStringLiteral("run \u201cgit pack-refs --all\u201d");
        return Problem(QStringLiteral("Git's refs in this folder share a file"),
            QStringLiteral("In this folder %1 is one file with another name elsewhere (a hard link, perhaps into another clone), so a change "
                           "made there changes it here too, and the release won't fetch into it. Give the folder a file of its own: %2 in "
                           "the folder, then press Release again.")
                    .arg(shown, mend)
                + nothing);
    }
    if (found.kind != RefLinks::Found::Kind::link) {
        const QString what = found.kind == RefLinks::Found::Kind::pipe ? QStringLiteral("a named pipe")
            : found.kind == RefLinks::Found::Kind::socket              ? QStringLiteral("a socket")
                                                                       : QStringLiteral("a device");
        return Problem(QStringLiteral("Git's refs in this folder hold something that isn't a file"),
            QStringLiteral("In this folder %1 is %2, not a file or a folder. Git reading it would wait for good or read what it makes, "
                           "so the release won't start. Remove it with \u201crm %3\u201d in the folder")
                    .arg(shown, what, visibleName(typed))
                + (holdsCheckedOut ? QStringLiteral(".") + again : again) + nothing);
    }
    return Problem(QStringLiteral("Git's refs in this folder hold a link"),
        QStringLiteral("In this folder %1 is a link to %2. Git follows such a link without a word, so a fetch would write where it leads, "
                       "or move a branch along with GitHub's copy of it. Remove the link with \u201crm %3\u201d in the folder (what it "
                       "leads to stays where it is")
                .arg(shown, visibleName(found.target), visibleName(typed))
            + (holdsCheckedOut ? QStringLiteral(").") + again
                               : QStringLiteral("; make any branch it stood for again with \u201cgit branch\u201d)") + again)
            + nothing);
}

} // namespace

// Shared with the release.
std::optional<QByteArray> readGitRecord(const QString &path);
Problem linkedCheckout(const QString &branch, const QString &reached, const QString &workTree);

// A small file of git's own (a ref, HEAD) as it is, never through a link; nothing otherwise.
std::optional<QByteArray> readGitRecord(const QString &path)
{
    // A regular file, never through a link, and never a pipe that would hold the check up.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info = {};
    std::optional<QByteArray> contents;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray bytes(4096, Qt::Uninitialized);
        const ssize_t read = ::read(descriptor, bytes.data(), size_t(bytes.size()));
        if (read >= 0)
            contents = bytes.left(read);
    }
    ::close(descriptor);
    return contents;
}

// The refusal of a checkout that leads into refs/remotes/: through the branch named (a link), from
// another work tree, or through HEAD itself.
Problem linkedCheckout(const QString &branch, const QString &reached, const QString &workTree)
{
    const QString target = visibleControls(reached);
    const QString shortTarget = target.mid(13); // past "refs/remotes/"
    const QString nothing = QStringLiteral(" Nothing was fetched, committed or pushed.");
    if (!branch.isEmpty()) {
        const QString name = visibleControls(branch);
        return Problem(QStringLiteral("The branch %1 is a link to %2").arg(name.mid(11), shortTarget),
            QStringLiteral("In this folder the branch %1 leads to %2, GitHub's copy of the branch, which a fetch moves under your work, "
                           "so the release would commit over GitHub's newer commits. Make it a branch of its own with "
                           "\u201cgit update-ref --no-deref %1 %2\u201d in the folder, then press Release again.")
                    .arg(name, target)
                + nothing);
    }
    if (!workTree.isEmpty())
        return Problem(QStringLiteral("A work tree of this folder has %1 checked out").arg(shortTarget),
            QStringLiteral("The work tree in %1 has HEAD on %2, GitHub's copy of the branch, which a fetch would move under its files. "
                           "Put it on a branch of its own with \u201cgit switch -c <new branch>\u201d in that work tree, then press Release again.")
                    .arg(firstCharacters(workTree, 200), target)
                + nothing);
    return Problem(QStringLiteral("HEAD is a link to %1").arg(shortTarget),
        QStringLiteral("In this folder HEAD points at %1, GitHub's copy of the branch, which a fetch moves under your work, so the release "
                       "would commit over GitHub's newer commits. Put the folder on a branch of its own with "
                       "\u201cgit switch -c <new branch>\u201d, then press Release again.")
                .arg(target)
            + nothing);
}

// A fetch would write through such a link, or move a branch with it, and git reading a pipe there
// (or a link to one) would wait for good.
QCoro::Task<std::optional<Problem>> refsProblem(
    LocalGit git, QString topFolder, QString gitDir, QString refsHome, QString repoFullName)
{
    const std::optional<RefLinks::Found> link = co_await runInBackground([refsHome] { return RefLinks::firstIn(refsHome); });
    if (!link)
        co_return std::nullopt;
    // HEAD as this work tree keeps it, read as a file: the branch it names is the one a removal
    // would leave without a commit.
    const std::optional<QByteArray> head = readGitRecord(QDir(gitDir).filePath(QStringLiteral("HEAD")));
    const QString checkedOut = head && head->startsWith("ref: ") ? QString::fromUtf8(head->mid(5)).trimmed() : QString();
    // The remote as the settings name it: listing the remotes would read HEAD's branch.
    QString remoteName = QStringLiteral("origin");
    std::optional<QString> urls;
    try {
        const LocalGit::Result result = co_await git.attempt(
            {QStringLiteral("config"), QStringLiteral("--get-regexp"), QStringLiteral("^remote\\..*\\.url$")});
        if (result.status == 0)
            urls = result.output;
    } catch (const LocalGit::Missing &) {
    } catch (const LocalGit::LaunchFailed &) {
    } catch (const LocalGit::TimedOut &) {
    }
    if (urls) {
        QString listed;
        for (const QString &line : lines(*urls)) {
            const qsizetype blank = line.indexOf(u' ');
            if (blank > 11 && line.left(blank).endsWith(u".url"))
                listed += line.mid(7, blank - 11) + u'\t' + line.mid(blank + 1) + QStringLiteral(" (push)\n");
        }
        remoteName = matchingRemote(listed, repoFullName).value_or(remoteName);
    }
    co_return refsLink(*link, topFolder, QDir(refsHome).absolutePath(), checkedOut.startsWith(u"refs/heads/") ? checkedOut : QString(),
        remoteName);
}

bool isBuildOutput(const QString &path, const QString &folder)
{
    const QString lower = path.toLower();
    const QStringList parts = lower.split(u'/', Qt::SkipEmptyParts);
    const QString last = parts.isEmpty() ? QString() : parts.back();
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? last.mid(dot + 1) : QString();
    static const QSet<QString> extensions{QStringLiteral("aab"), QStringLiteral("apk"), QStringLiteral("ipa"),
        QStringLiteral("xcarchive"), QStringLiteral("dsym"), QStringLiteral("hprof")};
    if (dot >= 0 && extensions.contains(extension))
        return true;
    if (last == u"mapping.txt" || last == u"output-metadata.json")
        return true;
    static const QSet<QString> folders{QStringLiteral("build"), QStringLiteral("deriveddata"), QStringLiteral(".gradle"), QStringLiteral("xcuserdata")};
    for (const QString &part : parts) {
        if (folders.contains(part))
            return true;
    }
    const QFileInfo info(QDir(folder).filePath(path));
    return info.exists() && info.isFile() && info.size() > largestCommittedFile;
}

bool isKeyFile(const QString &path, const QString &folder)
{
    const QString name = path.section(u'/', -1).toLower();
    static const QStringList keyExtensions{QStringLiteral(".p8"), QStringLiteral(".p12"), QStringLiteral(".pfx"), QStringLiteral(".jks"),
        QStringLiteral(".keystore"), QStringLiteral(".mobileprovision")};
    for (const QString &extension : keyExtensions) {
        if (name.endsWith(extension))
            return true;
    }
    if (name == u".env" || name.startsWith(u".env."))
        return true;
    if (name.endsWith(u".json")) {
        // A Google service account's key file. Only a regular file inside the folder is read:
        // a link to a pipe would hold the check up for good.
        if (const std::optional<QByteArray> head = FolderFile::readHead(folder, path, 256 * 1024)) {
            if (head->contains("\"private_key\"") && head->contains("service_account"))
                return true;
        }
    }
    return false;
}

QCoro::Task<Snapshot> snapshot(QString folder, QString repoFullName)
{
    if (!LocalGit::gitExecutable())
        throw Problem(QStringLiteral("Git isn't installed on this computer"),
            QStringLiteral("Releasing from your code folder uses git. Install git with your system's package manager, then press Release again."));
    // Older git ignores the settings given in the environment (the folder's programs would run
    // and could reach the login) and knows no --end-of-options.
    if (const std::optional<QString> version = co_await LocalGit::version();
        !version || !LocalGit::isRecentEnough(*version))
        throw Problem(QStringLiteral("This git is too old for releasing"),
            QStringLiteral("Releasing from your code folder needs git %1 or newer, and this computer has %2. Update "
                           "git with your system's package manager, then press Release again.")
                .arg(LocalGit::neededVersion(),
                    version ? QStringLiteral("git ") + *version
                            : QStringLiteral("a git that doesn't say its version")));
    const LocalGit git(folder);
    const auto attempt = [&git](QStringList arguments) -> QCoro::Task<std::optional<QString>> {
        try {
            const LocalGit::Result result = co_await git.attempt(std::move(arguments));
            if (result.status != 0)
                co_return std::nullopt;
            co_return result.output;
        } catch (const LocalGit::Missing &) {
        } catch (const LocalGit::LaunchFailed &) {
        } catch (const LocalGit::TimedOut &) {
        }
        co_return std::nullopt;
    };

    const auto path = [&git](QStringList arguments) { return gitPath(git, std::move(arguments)); };

    const std::optional<QString> top = co_await path({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    if (!top || top->isEmpty())
        throw Problem(QStringLiteral("This folder isn't a git repository"),
            QStringLiteral("Choose the folder you commit from in GitHub Desktop or Xcode, the one that holds the .git folder."), Problem::Fix::chooseFolder);
    const QString topFolder = pathIdentity(*top);
    if (topFolder != pathIdentity(folder)) {
        const QString name = QFileInfo(topFolder).fileName();
        throw Problem(QStringLiteral("Choose the top folder of the repository"),
            QStringLiteral("This is a folder inside ") + name + QStringLiteral(". Choose ") + name
                + QStringLiteral(" itself, so the whole repository can be committed."),
            Problem::Fix::chooseFolder);
    }

    const std::optional<QString> gitFolder
        = co_await path({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")});
    const QDir gitDir(gitFolder && !gitFolder->isEmpty() ? *gitFolder : QDir(folder).filePath(QStringLiteral(".git")));
    const std::optional<QString> commonFolder = co_await path(
        {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-common-dir")});
    // Checked before git reads a ref: a fetch would write through such a link, or move a branch
    // with it, and git reading a pipe there (or a link to one) would wait for good. The walk
    // looks at every entry under refs/ and logs/ by lstat alone: off the window's thread.
    const QString refsHome = commonFolder && !commonFolder->isEmpty() ? *commonFolder : gitDir.path();
    if (std::optional<Problem> inTheWay = co_await refsProblem(git, topFolder, gitDir.path(), refsHome, repoFullName))
        throw std::move(*inTheWay);
    const QString listing = (co_await attempt({QStringLiteral("remote"), QStringLiteral("-v")})).value_or(QString());
    const std::optional<QString> remote = matchingRemote(listing, repoFullName);
    if (!remote) {
        const QStringList listed = lines(listing);
        const std::optional<QString> url = listed.isEmpty() ? std::nullopt : secondField(listed.front());
        throw Problem(QStringLiteral("This folder belongs to a different repository"),
            url ? otherRepositoryDetail(*url, repoFullName)
                : QStringLiteral("It has no GitHub remote, but this app releases from ") + repoFullName
                    + QStringLiteral(". Choose the folder for ") + repoFullName + QStringLiteral("."),
            Problem::Fix::chooseFolder);
    }

    // Git leaves only a folder named .git out of `add -A`: a git folder kept anywhere else in the
    // work tree (a .git file saying "gitdir: meta") would be committed and pushed whole, settings
    // and stored passwords included.
    for (const std::optional<QString> &kept : {gitFolder, commonFolder}) {
        if (!kept || kept->isEmpty())
            continue;
        const QString inside = QDir(topFolder).relativeFilePath(pathIdentity(*kept));
        if (inside == u".." || inside.startsWith(u"../") || QDir::isAbsolutePath(inside))
            continue;
        if (inside.section(u'/', 0, 0) != u".git")
            throw Problem(QStringLiteral("Git's own folder is inside the code"),
                QStringLiteral("This repository keeps its git folder in ") + inside
                    + QStringLiteral(", inside the folder, where releasing would commit and push it. Move it back to .git or "
                                     "out of the folder, or choose another folder."),
                Problem::Fix::chooseFolder);
    }
    // A git folder outside the chosen folder holds another repository's history and branches (a
    // .git file naming another clone's git folder): a release would commit this folder's files
    // there. Only this folder's own linked work tree, or a repository whose settings name this
    // folder as its work tree (a submodule's), keeps it outside.
    if (gitFolder && !gitFolder->isEmpty() && commonFolder && !commonFolder->isEmpty()) {
        const QString ownGit = pathIdentity(*gitFolder);
        const QString common = pathIdentity(*commonFolder);
        const auto inside = [&topFolder](const QString &path) {
            const QString relative = QDir(topFolder).relativeFilePath(path);
            return !(relative == u".." || relative.startsWith(u"../") || QDir::isAbsolutePath(relative));
        };
        if (!inside(ownGit) || !inside(common)) {
            const std::optional<QString> worktree = co_await attempt({QStringLiteral("config"), QStringLiteral("core.worktree")});
            const bool ownWorkTree = worktree && !worktree->isEmpty()
                && pathIdentity(QDir(ownGit).absoluteFilePath(*worktree)) == topFolder && ownGit == common;
            if (!ownWorkTree && !isOwnLinkedWorkTree(ownGit, common, topFolder))
                throw Problem(QStringLiteral("Git's folder for this code belongs elsewhere"),
                    QStringLiteral("The .git file in this folder points to ") + ownGit
                        + QStringLiteral(", outside it, where another clone or repository keeps its history. Releasing would "
                                         "commit this folder's files into that repository. Choose a folder that holds its own "
                                         ".git folder, or a work tree made from it with \"git worktree add\"."),
                    Problem::Fix::chooseFolder);
        }
    }
    const std::optional<QString> branch = co_await attempt({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD")});
    if (!branch || branch->isEmpty())
        throw Problem(QStringLiteral("No branch is checked out"),
            QStringLiteral("The folder is on a single commit rather than a branch. Switch to your branch in GitHub Desktop or Xcode, then press Release again."));

    // The release's branch is the branch HEAD names. Through a chain of links HEAD can reach a
    // remote-tracking ref, which a fetch moves under the work tree: the release would then commit
    // the work tree over GitHub's newer commit and push that.
    if (const std::optional<QString> reached = co_await attempt({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")});
        reached && reached->startsWith(u"refs/remotes/")) {
        const std::optional<QString> headFile = co_await path({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("HEAD")});
        QString named;
        if (headFile) {
            const std::optional<QByteArray> contents = readGitRecord(QDir(folder).absoluteFilePath(*headFile));
            if (contents && contents->startsWith("ref: "))
                named = QString::fromUtf8(contents->mid(5)).trimmed();
        }
        throw linkedCheckout(named.startsWith(u"refs/heads/") ? named : QString(), *reached, QString());
    }

    // A branch with no commit yet shares no history with GitHub's: the release would commit on it
    // and then find nothing to join. Said as what it is, before any step.
    if (const std::optional<QString> commit
        = co_await attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("HEAD^{commit}")});
        !commit) {
        // GitHub's branch of the same name when the folder knows it, else GitHub's main branch
        // as far as the folder knows it.
        QString start = *branch;
        if (!(co_await attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                QStringLiteral("refs/remotes/") + *remote + u'/' + *branch}))) {
            const std::optional<QString> remoteHead = co_await attempt({QStringLiteral("symbolic-ref"), QStringLiteral("-q"),
                QStringLiteral("refs/remotes/") + *remote + QStringLiteral("/HEAD")});
            const QString prefix = QStringLiteral("refs/remotes/") + *remote + u'/';
            if (remoteHead && remoteHead->startsWith(prefix) && remoteHead->size() > prefix.size()) {
                start = remoteHead->mid(prefix.size());
            } else {
                for (const QString &name : {QStringLiteral("main"), QStringLiteral("master")}) {
                    if (co_await attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), prefix + name})) {
                        start = name;
                        break;
                    }
                }
            }
        }
        throw Problem(*branch + QStringLiteral(" has no commit yet"),
            QStringLiteral("The branch checked out in this folder has no commit, so it shares no history with GitHub's and the release "
                           "couldn't join the two. Start it from GitHub's history with ")
                + startFromGitHub(*remote, start, false)
                + QStringLiteral(". If the repository on GitHub is still empty, make a first commit here instead. Then press Release again."));
    }

    // Only part of the files is checked out: git refuses to stage the release's own files.
    const std::optional<QString> sparse
        = co_await attempt({QStringLiteral("config"), QStringLiteral("--bool"), QStringLiteral("core.sparseCheckout")});
    if (sparse == u"true")
        throw Problem(QStringLiteral("This folder has only part of the repository"),
            QStringLiteral("It's a sparse checkout: git keeps some of the repository's folders out of it, and a release has to "
                           "commit into every folder. Run \"git sparse-checkout disable\" in this folder, or choose a full "
                           "clone of the repository, then press Release again."),
            Problem::Fix::chooseFolder);
    for (const char *name : {"MERGE_HEAD", "rebase-merge", "rebase-apply", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
        if (QFileInfo::exists(gitDir.filePath(QString::fromLatin1(name))))
            throw Problem(QStringLiteral("A merge or rebase is still open"),
                QStringLiteral("Finish or cancel it in GitHub Desktop or Xcode first. Releasing now would commit it half done."));
    }

    // Unmerged paths are read from the index alone: comparing the work tree as well would read
    // every changed file and take seconds in a folder with thousands of changes.
    const std::optional<QString> conflicts
        = co_await attempt({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")});
    if (conflicts && !conflicts->isEmpty())
        throw Problem(QStringLiteral("Some files still have conflicts"),
            QStringLiteral("Resolve them first: ") + firstCharacters(lines(*conflicts).mid(0, 5).join(QStringLiteral(", ")), 400));

    Snapshot result;
    result.branch = *branch;
    result.remote = *remote;

    // The NUL-separated form: paths come unquoted, and a rename names the new path alone.
    // Submodules are compared by their commits only: looking into their work trees would run
    // the programs their own settings name. A partial clone that lacks the contents rename
    // detection needs may not fetch them (see LocalGit), so then the status is read without it.
    std::optional<QString> status;
    QString failure; // what the last failed read said
    for (const bool renames : {true, false}) {
        QStringList arguments {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
            QStringLiteral("--untracked-files=all"), QStringLiteral("--ignore-submodules=dirty")};
        if (!renames)
            arguments << QStringLiteral("--no-renames");
        try {
            const LocalGit::Result raw = co_await git.attemptUntrimmed(arguments);
            if (raw.status == 0) {
                status = raw.output;
                break;
            }
            failure = raw.error.isEmpty() ? raw.output.trimmed() : raw.error;
            if (failure.isEmpty())
                failure = QStringLiteral("git status exited with status %1.").arg(raw.status);
        } catch (const LocalGit::Missing &error) {
            failure = error.userMessage();
        } catch (const LocalGit::LaunchFailed &error) {
            failure = error.userMessage();
        } catch (const LocalGit::TimedOut &error) {
            failure = error.userMessage();
        }
    }
    // A read that failed knows nothing of the changes: never shown as a clean folder, and never
    // released from.
    if (!status) {
        QString said = firstCharacters(failure.simplified(), 400);
        if (!said.endsWith(u'.') && !said.endsWith(u'!') && !said.endsWith(u'?') && !said.endsWith(u'\u2026'))
            said += u'.';
        throw Problem(QStringLiteral("The folder's changes can't be read"),
            QStringLiteral("Git couldn't read the folder: ") + said + QStringLiteral(" Fix what git names, then press Release again."),
            Problem::Fix::none, failure);
    }
    for (const StatusEntry &entry : statusEntries(*status)) {
        const bool untrackedKey = entry.code == u"??" && isKeyFile(entry.path, folder);
        if (untrackedKey || isBuildOutput(entry.path, folder))
            result.skipped << entry.path;
        else
            result.changes << entry.path;
    }

    // Split off the window's thread: a folder that tags every build holds hundreds of thousands.
    const QString tagListing = (co_await attempt({QStringLiteral("tag"), QStringLiteral("--sort=-creatordate")})).value_or(QString());
    result.tags = co_await runInBackground([tagListing] { return lines(tagListing); });

    QString main = (co_await attempt({QStringLiteral("symbolic-ref"), QStringLiteral("--short"),
                        QStringLiteral("refs/remotes/") + *remote + QStringLiteral("/HEAD")}))
                       .value_or(QString());
    main.remove(*remote + u'/');
    if (main.isEmpty()) {
        for (const QString &name : {QStringLiteral("main"), QStringLiteral("master")}) {
            // Starting git failing here is the caller's to hear about.
            const LocalGit::Result remoteRef = co_await git.attempt(
                {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/remotes/") + *remote + u'/' + name});
            const LocalGit::Result localRef = co_await git.attempt(
                {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/heads/") + name});
            if (remoteRef.status == 0 || localRef.status == 0) {
                main = name;
                break;
            }
        }
        if (main.isEmpty())
            main = *branch;
    }
    result.mainBranch = main;
    result.tagWorkflows = tagWorkflowNames(folder);
    co_return result;
}

} // namespace LocalRelease

QCoro::Task<std::optional<QString>> LocalGit::gitHubRepository(QString folder)
{
    const LocalGit git(std::move(folder));
    Result result;
    try {
        result = co_await git.attempt({QStringLiteral("remote"), QStringLiteral("-v")});
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (result.status != 0)
        co_return std::nullopt;
    QStringList origin;
    QStringList others;
    for (const QString &line : result.output.split(u'\n', Qt::SkipEmptyParts))
        (line.startsWith(u"origin") ? origin : others) << line;
    for (const QString &line : origin + others) {
        const QStringList words = LocalRelease::splitOnBlanks(line);
        if (words.size() < 2)
            continue;
        if (const auto named = LocalRelease::parseGitHubRemote(words[1]))
            co_return named->owner + u'/' + named->name;
    }
    co_return std::nullopt;
}

QCoro::Task<LocalGit::FolderState> LocalGit::folderRepository(QString folder)
{
    const LocalGit git(folder);
    const std::optional<QString> top = co_await LocalRelease::gitPath(git, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    if (!top || top->isEmpty())
        co_return FolderState{FolderState::Kind::notRepository, {}};
    const std::optional<QString> gitFolder
        = co_await LocalRelease::gitPath(git, {QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")});
    const std::optional<QString> commonFolder = co_await LocalRelease::gitPath(
        git, {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-common-dir")});
    // Listing the remotes reads the checked-out branch's ref: what stands among the refs is
    // looked at first, as a release does.
    const QString gitDir = gitFolder && !gitFolder->isEmpty() ? *gitFolder : QDir(folder).filePath(QStringLiteral(".git"));
    const QString refsHome = commonFolder && !commonFolder->isEmpty() ? *commonFolder : gitDir;
    if (const std::optional<LocalRelease::Problem> inTheWay
        = co_await LocalRelease::refsProblem(git, pathIdentity(*top), gitDir, refsHome, QString()))
        co_return FolderState{FolderState::Kind::refsInTheWay,
            inTheWay->title + QStringLiteral(". ") + LocalRelease::withNextStep(inTheWay->detail, QStringLiteral("choose the folder again"))};
    if (const std::optional<QString> name = co_await gitHubRepository(folder))
        co_return FolderState{FolderState::Kind::gitHub, *name};
    Result listing;
    try {
        listing = co_await git.attempt({QStringLiteral("remote"), QStringLiteral("-v")});
    } catch (const std::exception &) {
        co_return FolderState{FolderState::Kind::noRemote, {}};
    }
    if (listing.status != 0)
        co_return FolderState{FolderState::Kind::noRemote, {}};
    const QStringList listed = listing.output.split(u'\n', Qt::SkipEmptyParts);
    const std::optional<QString> url = listed.isEmpty() ? std::nullopt : LocalRelease::secondField(listed.front());
    if (!url)
        co_return FolderState{FolderState::Kind::noRemote, {}};
    co_return FolderState{FolderState::Kind::otherRemote, withoutUserInfo(*url)};
}

QCoro::Task<void> LocalGit::addGitHubRemote(QString folder, QString repoFullName)
{
    const LocalGit git(std::move(folder));
    co_await git.run({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), LocalRelease::gitHubHTTPSAddress(repoFullName)});
}

QCoro::Task<void> LocalGit::remoteBranches(QString folder, QString repoFullName, std::optional<QString> token)
{
    const LocalGit git(std::move(folder), std::move(token));
    co_await LocalRelease::remoteGit(git,
        {QStringLiteral("ls-remote"), QStringLiteral("--heads"), LocalRelease::gitHubHTTPSAddress(repoFullName)}, QStringLiteral("main"));
}
