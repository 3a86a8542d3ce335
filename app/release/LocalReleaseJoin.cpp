// The commit identity, conflicts in the release's own files, and the joins with GitHub's branches.
#include "app/release/LocalRelease.h"

#include "app/core/CancelToken.h"
#include "app/core/FolderFile.h"
#include "app/github/GitHubAppConfig.h"
#include "app/release/ReleaseText.h"

#include <QDir>

namespace LocalRelease {

namespace {

// Clean-up commands run to their end even when the release was cancelled.
LocalGit uncancellable(const LocalGit &git)
{
    // Works on a copy, so the caller's git keeps its cancel token and later commands still notice
    // a cancelled release. joinRemoteBranch and joinMainBranch use it to abort a stopped merge.
    LocalGit copy = git;
    copy.cancel = nullptr;
    copy.outputLine = nullptr;
    return copy;
}

// The paths a stopped merge left in conflict; none when git cannot say.
QCoro::Task<QStringList> conflictedPaths(const LocalGit &git)
{
    try {
        const LocalGit::Result result = co_await git.attempt({QStringLiteral("diff"), QStringLiteral("--name-only"),
            QStringLiteral("--diff-filter=U"), QStringLiteral("--ignore-submodules=dirty")});
        if (result.status == 0)
            co_return result.output.split(u'\n', Qt::SkipEmptyParts);
    } catch (const Cancelled &) {
        // Cancelled has its own handler ahead of the general one, so a cancelled release stops
        // here and isn't taken for a merge without conflicts.
        throw;
    } catch (const std::exception &) {
    }
    // Reached on a non-zero status or any failure but a cancel. settleOwnConflicts gives up on an
    // empty list, while joinMainBranch goes straight on to its commit.
    co_return QStringList();
}

// Puts the identity options before the command, where git expects its own `-c` options: {-c,
// user.name=ada} and {commit, --no-edit} make `git -c user.name=ada commit --no-edit`. `first` is
// taken by value, so the caller's identity list stays unchanged and can be used again.
QStringList plus(QStringList first, const QStringList &second)
{
    first += second;
    return first;
}

} // namespace

// Defined with the folder checks.
QString startFromGitHub(const QString &remote, const QString &branch, bool unrelated);

// Defined here, used by the release too.
void writeReleaseFile(const QString &folder, const QString &path, const QString &contents);
std::optional<QString> readReleaseFile(const QString &folder, const QString &path);
Problem unrelatedHistories(const QString &ours, const QString &theirs, const QString &remote, const QString &start, const QString &tail,
    const std::optional<QString> &output);
// A coroutine keeps its own copy of a by-value parameter such as `ref` across suspensions. `git`
// is a reference, so the caller must keep it alive until the task ends; the same holds for the
// other tasks here.
QCoro::Task<bool> sharesNoHistory(const LocalGit &git, QString ref);

// Two branches that share no commit: git refuses to merge them ("refusing to merge unrelated
// histories"), and there is nothing to settle line by line. `ours` and `theirs` as the title
// names them ("main here", "main on GitHub"); the branch is started again from `remote`/`start`.
Problem unrelatedHistories(const QString &ours, const QString &theirs, const QString &remote, const QString &start, const QString &tail,
    const std::optional<QString> &output)
{
    return Problem(ours + QStringLiteral(" and ") + theirs + QStringLiteral(" have no history in common"),
        QStringLiteral("They were started apart and share no commit, so git won't join them (it refuses to merge unrelated histories), and "
                       "there are no conflicts to settle. Join the two once with ")
            + startFromGitHub(remote, start, true) + QStringLiteral(", then press Release again. ") + tail,
        Problem::Fix::none, output);
}

// Whether HEAD and `ref` have no commit in common; false too when git can't say, and in a
// shallow clone, where the common commit may be one the clone cut off.
QCoro::Task<bool> sharesNoHistory(const LocalGit &git, QString ref)
{
    const LocalGit::Result shallow = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--is-shallow-repository")});
    // Anything but an exact "false" counts as not knowing, so the answer leans towards "they may
    // share history" and the callers go on with their ordinary conflict handling.
    if (shallow.status != 0 || shallow.output != u"false")
        co_return false;
    const LocalGit::Result base
        = co_await git.attempt({QStringLiteral("merge-base"), QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), ref});
    // merge-base exits with 1 and prints nothing when there is no common commit. Other failures,
    // such as an unknown ref, use another status and must not be reported as unrelated histories.
    co_return base.status == 1 && base.output.isEmpty();
}

void writeReleaseFile(const QString &folder, const QString &path, const QString &contents);
std::optional<QString> readReleaseFile(const QString &folder, const QString &path);

std::optional<QString> readReleaseFile(const QString &folder, const QString &path)
{
    return ReleaseText::readUtf8File(folder, path, ReleaseText::maxReleaseFileBytes);
}

void writeReleaseFile(const QString &folder, const QString &path, const QString &contents)
{
    // The release's files are ours, but the folder's links are not: a committed link on the
    // way (such as .github itself) must not carry a write out of the folder.
    try {
        FolderFile::write(folder, path, contents.toUtf8());
    } catch (const FolderFile::Error &error) {
        throw Problem(QStringLiteral("The release file %1 can't be written").arg(path),
            error.userMessage()
                + QStringLiteral(" Make it a plain file in a plain folder of the code folder, then press Release again. Nothing was committed or pushed."));
    }
}

QCoro::Task<std::optional<QString>> storedGitHubLogin(const LocalGit &git)
{
    // A release with a token goes without git's stored logins.
    if (git.token)
        co_return std::nullopt;
    // The lookup below is called without this git object, so it isn't handed the cancel token. The
    // checks on either side are where a cancel is noticed.
    CancelToken::check(git.cancel);
    const std::optional<LocalGit::Result> result = co_await LocalGit::storedGitHubLogin();
    CancelToken::check(git.cancel);
    if (!result)
        co_return std::nullopt;
    // Only the user name is kept; the password in the same answer is dropped here.
    for (const QString &line : result->output.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u"username="))
            continue;
        const QString login = line.mid(9);
        // Placeholders that go with a token in place of an account name. Taken as a login, they
        // would end up as the author of the release commit.
        static const QSet<QString> tokenNames{QStringLiteral("x-access-token"), QStringLiteral("oauth2"),
            QStringLiteral("personal access token"), QStringLiteral("token")};
        // The first user name line decides: an unusable one ends the search with nothing, and
        // later lines aren't tried. The comparison ignores case, so "OAuth2" is turned down too.
        if (login.isEmpty() || login.contains(u' ') || tokenNames.contains(login.toLower()))
            co_return std::nullopt;
        co_return login;
    }
    co_return std::nullopt;
}

// Returns the `-c` options for whichever half of the identity git lacks, to be put before a merge
// or commit. With a configured name, no email and the login "ada", the result is -c and
// user.email=ada@ followed by the no-reply domain. The list is empty when both halves are
// configured, and also when there is nothing to fall back on; git then decides by itself whether
// it can commit.
QCoro::Task<QStringList> commitIdentity(const LocalGit &git, std::optional<Identity> fallback)
{
    // The lambda is a coroutine that reaches `git` through its closure, so the closure must
    // outlive each call. It does, as a local of this function that awaits every call before going
    // on. An unset key gives a non-zero status and so an empty string.
    const auto configured = [&git](QString key) -> QCoro::Task<QString> {
        try {
            const LocalGit::Result result = co_await git.attempt({QStringLiteral("config"), key});
            co_return result.status == 0 ? result.output : QString();
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &) {
            co_return QString();
        }
    };
    const QString email = co_await configured(QStringLiteral("user.email"));
    const QString name = co_await configured(QStringLiteral("user.name"));
    if (!email.isEmpty() && !name.isEmpty())
        co_return QStringList();
    // The stored login is asked for only when a half is missing and the caller gave no fallback,
    // so a fully configured git skips the lookup.
    if (!fallback) {
        const std::optional<QString> login = co_await storedGitHubLogin(git);
        if (!login)
            co_return QStringList();
        fallback = Identity{*login, *login + u'@' + GitHubAppConfig::noReplyDomain()};
    }
    QStringList options;
    if (name.isEmpty())
        options << QStringLiteral("-c") << QStringLiteral("user.name=") + fallback->name;
    if (email.isEmpty())
        options << QStringLiteral("-c") << QStringLiteral("user.email=") + fallback->email;
    co_return options;
}

// Puts the given contents into the index without reading the work tree: write the blob, look up
// the mode, then set the entry. The files on disk are left alone, so a caller that wants them to
// match must write them too, as settleOwnConflicts does.
QCoro::Task<void> stageOwnFiles(const LocalGit &git, QList<ReleaseFile> files)
{
    QSet<QString> staged;
    for (const ReleaseFile &file : std::as_const(files)) {
        // Cleaned first, so "./a.yml" and "a.yml" count as one path. The first entry for a path
        // wins, as in settleOwnConflicts.
        const QString path = QDir::cleanPath(file.path);
        if (staged.contains(path))
            continue;
        staged.insert(path);
        // The object is made from the bytes themselves, so no clean filter, encoding or line-end
        // conversion comes between; an index entry put in place by hand ignores the index's bits.
        const QString object = co_await runGit(git,
            {QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--no-filters"), QStringLiteral("--stdin")}, file.contents);
        // An executable file stays executable.
        const QString entry = co_await runGit(git,
            {QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("--"), QStringLiteral(":(literal)") + path});
        // The listing starts with the mode, as in "100755 <object> 0". A path that isn't in the
        // index lists nothing and gets 100644. In a conflict there is a line per stage, and the
        // first one decides. The literal pathspec above keeps characters such as * or [ from
        // matching other files.
        const QString mode = entry.startsWith(u"100755 ") ? QStringLiteral("100755") : QStringLiteral("100644");
        // --add is needed for a path the index doesn't hold yet. The new entry is at stage 0 and
        // replaces the conflict stages of that path, which is what lets a stopped merge be
        // committed.
        co_await runGit(git, {QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"), mode, object, path});
    }
}

// Compares by object id: the blob committed at each path against the id the given contents would
// have. `missing` and `changed` hold the paths as the caller spelled them, while git is asked for
// the cleaned form.
QCoro::Task<OwnFilesInHead> ownFilesInHead(const LocalGit &git, QList<ReleaseFile> files)
{
    OwnFilesInHead found;
    for (const ReleaseFile &file : std::as_const(files)) {
        const QString path = QDir::cleanPath(file.path);
        if (found.missing.contains(file.path) || found.changed.contains(file.path))
            continue;
        const LocalGit::Result committed
            = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("HEAD:") + path});
        // Also the outcome when there is no commit yet, as HEAD doesn't resolve then: every file
        // is reported missing.
        if (committed.status != 0) {
            found.missing << file.path;
            continue;
        }
        // Without -w the id is only computed and no object is stored. --no-filters matches
        // stageOwnFiles, so contents staged there and committed give the same id here.
        const QString written = co_await runGit(
            git, {QStringLiteral("hash-object"), QStringLiteral("--no-filters"), QStringLiteral("--stdin")}, file.contents);
        if (committed.output != written)
            found.changed << file.path;
    }
    co_return found;
}

// Finishes a stopped merge by putting the release's own contents in the conflicted files. True
// means the merge is committed; on false the merge may still be open, with some files already
// rewritten, and the caller has to abort it.
QCoro::Task<bool> settleOwnConflicts(const LocalGit &git, QStringList identity, QList<ReleaseFile> files, QString folder)
{
    const QStringList conflicted = co_await conflictedPaths(git);
    QHash<QString, QString> contents;
    for (const ReleaseFile &file : std::as_const(files)) {
        if (!contents.contains(file.path))
            contents.insert(file.path, file.contents);
    }
    if (conflicted.isEmpty() || contents.isEmpty())
        co_return false;
    // All paths are checked before the first write. With conflicts in a release file and in
    // src/main.cpp, nothing is touched and the user settles both. Paths are compared as plain
    // text, so file.path must be spelled as git prints it.
    for (const QString &path : std::as_const(conflicted)) {
        if (!contents.contains(path))
            co_return false;
    }
    for (const QString &path : std::as_const(conflicted)) {
        // A merge that turned a folder on the way into a link leaves the conflict to the user.
        try {
            writeReleaseFile(folder, path, contents.value(path));
        } catch (const Problem &) {
            co_return false;
        }
        co_await stageOwnFiles(git, {ReleaseFile {path, contents.value(path)}});
    }
    // During a merge, a plain commit records the merge with both parents, and --no-edit takes
    // git's prepared message without opening an editor.
    const LocalGit::Result commit = co_await git.attempt(plus(identity, {QStringLiteral("commit"), QStringLiteral("--no-edit")}));
    co_return commit.status == 0;
}

QCoro::Task<void> joinRemoteBranch(const LocalGit &git, QStringList identity, QString branch, QString ref, QList<ReleaseFile> files)
{
    // No such ref means there is nothing on the other side to join, so this is a success.
    const LocalGit::Result exists = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("--end-of-options"), ref});
    if (exists.status != 0)
        co_return;
    // Status 0 means HEAD already contains the ref. An error here goes on to the merge, whose own
    // failure is then reported.
    const LocalGit::Result contained
        = co_await git.attempt({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"), ref, QStringLiteral("HEAD")});
    if (contained.status == 0)
        co_return;
    const LocalGit::Result merge = co_await git.attempt(plus(identity, {QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("--end-of-options"), ref}));
    if (merge.status == 0)
        co_return;
    // Asked only after a failed merge, and before any conflict handling: git refuses unrelated
    // histories before starting, so there is no merge to settle or abort.
    if (co_await sharesNoHistory(git, ref)) {
        // Cutting the branch off the end copes with slashes in either name: "origin/feature/x"
        // with branch "feature/x" loses 10 characters and leaves "origin". Otherwise the part
        // before the first slash is taken.
        const QString remote = ref.endsWith(u'/' + branch) ? ref.chopped(branch.size() + 1) : ref.section(u'/', 0, 0);
        throw unrelatedHistories(branch + QStringLiteral(" here"), branch + QStringLiteral(" on GitHub"), remote, branch,
            QStringLiteral("Nothing has been sent yet."), merge.text());
    }
    if (co_await settleOwnConflicts(git, identity, files, git.folder))
        co_return;
    try {
        // Takes the folder back to its state before the merge. A failure is ignored, since the
        // problem thrown below is what the user needs to see.
        co_await uncancellable(git).attempt({QStringLiteral("merge"), QStringLiteral("--abort")});
    } catch (const std::exception &) {
    }
    throw Problem(branch + QStringLiteral(" on GitHub has changes this computer doesn't"),
        QStringLiteral("They touch the same lines as yours. Pull ") + branch
            + QStringLiteral(" in GitHub Desktop or Xcode, settle the conflicts, then press Release again."),
        Problem::Fix::none, merge.text());
}

// Joins main in one of two ways: by a merge that only records it, when the branch already went
// through main's exact contents, or, with `keepMine`, by a real merge that prefers the branch
// where both changed.
QCoro::Task<void> joinMainBranch(const LocalGit &git, QStringList identity, QString branch, QString main, QString ref,
    bool keepMine, Progress progress)
{
    const LocalGit::Result exists = co_await git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("--end-of-options"), ref});
    if (exists.status != 0)
        co_return;
    const LocalGit::Result contained
        = co_await git.attempt({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"), ref, QStringLiteral("HEAD")});
    if (contained.status == 0)
        co_return;
    const QString mainTree = co_await git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--end-of-options"), ref + QStringLiteral("^{tree}")});
    // The trees of the commits that HEAD has and main lacks. If the branch has commits with trees
    // t1 and t2 and main took the first as a squashed commit, main's tree is t1 too: the commits
    // differ but the contents match, so main brings nothing new.
    const QString ownTrees = co_await git.run({QStringLiteral("log"), QStringLiteral("--format=%T"), QStringLiteral("--end-of-options"), QStringLiteral("HEAD"), u'^' + ref});
    if (ownTrees.split(u'\n', Qt::SkipEmptyParts).contains(mainTree)) {
        if (progress)
            progress(visibleName(main) + QStringLiteral(" already has your earlier work, joining them"));
        // The strategy `-s ours` keeps HEAD's tree whole and only adds main as a parent. The
        // option `-X ours` further down is different: it still brings in main's changes and
        // prefers this side just where the two collide. Swapping them would drop main's work.
        co_await runGit(git, plus(identity, {QStringLiteral("merge"), QStringLiteral("-s"), QStringLiteral("ours"), QStringLiteral("--no-edit"), QStringLiteral("--end-of-options"), ref}));
        co_return;
    }
    // Without keepMine the branch simply stays unjoined; that isn't an error.
    if (!keepMine)
        co_return;
    if (progress)
        progress(QStringLiteral("Bringing ") + visibleName(main) + QStringLiteral(" into ") + visibleName(branch)
            + QStringLiteral(", keeping your version where both changed"));
    const LocalGit::Result merge = co_await git.attempt(
        plus(identity, {QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("-X"), QStringLiteral("ours"), QStringLiteral("--end-of-options"), ref}));
    if (merge.status == 0)
        co_return;
    if (co_await sharesNoHistory(git, ref)) {
        const QString remote = ref.endsWith(u'/' + main) ? ref.chopped(main.size() + 1) : ref.section(u'/', 0, 0);
        throw unrelatedHistories(branch + QStringLiteral(" here"), main + QStringLiteral(" on GitHub"), remote, main,
            QStringLiteral("Nothing has been sent yet."), merge.text());
    }
    // What is left are conflicts `-X ours` doesn't settle, such as a file edited on one side and
    // deleted on the other.
    const QStringList conflicted = co_await conflictedPaths(git);
    for (const QString &path : std::as_const(conflicted)) {
        // This fails when our side has no version of the path. If the branch deleted a.txt and
        // main edited it, the file is removed; if the branch edited it and main deleted it, our
        // version is checked out and added.
        const LocalGit::Result ours = co_await git.attempt({QStringLiteral("checkout"), QStringLiteral("--ours"), QStringLiteral("--"), path});
        if (ours.status == 0)
            co_await runGit(git, {QStringLiteral("add"), QStringLiteral("--"), path});
        else
            co_await runGit(git, {QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--"), path});
    }
    const LocalGit::Result commit = co_await git.attempt(plus(identity, {QStringLiteral("commit"), QStringLiteral("--no-edit")}));
    if (commit.status == 0)
        co_return;
    try {
        co_await uncancellable(git).attempt({QStringLiteral("merge"), QStringLiteral("--abort")});
    } catch (const std::exception &) {
    }
    // Quotes the commit's output, not the merge's, because the commit is the step that stopped
    // last.
    throw Problem(main + QStringLiteral(" couldn't be joined into ") + branch,
        QStringLiteral("Git stopped while keeping your version: ") + firstCharacters(commit.text(), 300) + QStringLiteral(" Nothing has been sent yet."),
        Problem::Fix::none, commit.text());
}

} // namespace LocalRelease
