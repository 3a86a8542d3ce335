// File-system links among a folder's ref files, which git follows without a word: the folder check
// refuses them before any step, and the write-back of a fetch with the login never sets a ref
// through one, nor lets a checked-out branch move with it.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using releasetest::GitHttpServer;
using releasetest::pushTheirs;
using releasetest::refsOf;
using releasetest::shell;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

// Goes into the plans and straight into LocalGit, so the full release and the single fetch run
// with the same login. Resetting it in a plan switches that release to git's own login.
const QString token = QStringLiteral("ghp_9Qz7secret");

Plan planFor(const GitFixture &fixture)
{
    Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("name: Release iOS\n")}};
    plan.token = token;
    return plan;
}

// Every file under a folder with its contents, links not followed: what a write there would change.
QByteArray filesUnder(const QString &folder)
{
    QByteArray listing;
    // Hidden brings in names that start with a dot, and System brings in broken links, pipes and
    // sockets, which Qt otherwise leaves out. Without FollowSymlinks the iterator lists a link to
    // a folder but doesn't go into it.
    QDirIterator files(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList names;
    while (files.hasNext())
        names << files.next();
    // The file system gives entries in no fixed order, so two listings of an unchanged folder
    // could differ without the sort.
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QFileInfo info(name);
        listing += name.toUtf8() + ' ';
        // Asked before isFile(), which looks through a link at its target. The other way round, a
        // link to a file would be listed with the target's contents and look the same as a plain
        // copy.
        if (info.isSymLink()) {
            listing += "-> " + info.symLinkTarget().toUtf8() + '\n';
        } else if (info.isFile()) {
            // Only regular files are opened. A folder, pipe or socket adds its name alone, so the
            // listing can't hang on a pipe that nobody writes to.
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                listing += file.readAll();
        }
        listing += '\n';
    }
    return listing;
}

// A folder whose origin is GitHub on loopback, with another developer's newer main there, a
// folder outside the repository and a second clone of the same repository beside it.
struct Linked
{
    // Has to stay the first member: the server and both paths are built from it, and members are
    // initialised in the order they are declared. Destruction runs the other way, so the server
    // goes before the repository it refers to.
    GitFixture fixture;
    GitHttpServer github {fixture};
    QString outside = QDir(fixture.root()).filePath(QStringLiteral("outside"));
    QString second = QDir(fixture.root()).filePath(QStringLiteral("second"));
    QString theirs;

    Linked()
    {
        QDir().mkpath(outside);
        // Cloned before GitHub moved on, as the work folder was.
        fixture.git({QStringLiteral("clone"), QStringLiteral("-q"), fixture.bare(), second}, fixture.root());
        // The commit that main on GitHub holds from here on. Both the work folder and the second
        // clone are behind it, so a fetch has a real ref change to write, and a write that strays
        // into the second clone shows up.
        theirs = pushTheirs(fixture);
        // Whatever the set-up asked of the server is dropped, so a request found later was made by
        // the code under test.
        github.clearRequests();
    }

    // A shell line with %1 for the folder outside and %2 for the second clone.
    QString filled(QString line) const
    {
        // The markers are replaced by name rather than with arg(), which fills the lowest marker
        // it finds: in a line that holds only %2, it would put the outside folder where the second
        // clone belongs.
        return line.replace(QStringLiteral("%1"), outside).replace(QStringLiteral("%2"), second);
    }

    // What must stay as it is, whatever the release does.
    struct Kept
    {
        // A snapshot to take before and after the code under test. The defaulted comparison covers
        // each member, so one EXPECT_EQ shows a change in the work folder, outside it or in the
        // second clone.
        QByteArray refs;
        QString head;
        QByteArray outside;
        QByteArray second;
        QString secondHead;
        bool operator==(const Kept &) const = default;
    };
    Kept kept() const
    {
        // The second clone's refs are compared as files, so even a ref file added through a link
        // counts as a change. Its HEAD is resolved to a commit as well, which would show its
        // checked-out branch being moved.
        return {refsOf(fixture.work()), fixture.head(), filesUnder(outside), filesUnder(second + QStringLiteral("/.git/refs")),
            fixture.head(QStringLiteral("HEAD"), second)};
    }
};

struct Row
{
    const char *name;
    QString setup; // a shell line in the work folder; %1 the folder outside, %2 the second clone
    QString shown; // the path the message names
    bool shared = false; // a hard link rather than a link
    // Built from the path above it, so it must be declared after that member. A row with
    // .git/refs/heads expects “rm .git/refs/heads”; the rows with a hard link give their own
    // command instead.
    QString mend = QStringLiteral("\u201crm %1\u201d").arg(shown); // what the message says to do
};

// The tests below pick rows by their index, such as rows[3] for the folder that leads outside and
// rows[8] for the shared ref file. A new row belongs at the end, or those indexes have to be
// changed with it.
const Row rows[] = {
    {"a branch that is a file link to origin/main", QStringLiteral("ln -sfn ../remotes/origin/main .git/refs/heads/main"),
        QStringLiteral(".git/refs/heads/main")},
    {"the branches' folder is a link to origin's", QStringLiteral("rm -r .git/refs/heads && ln -s remotes/origin .git/refs/heads"),
        QStringLiteral(".git/refs/heads")},
    {"origin's folder is a link to the branches", QStringLiteral("rm -r .git/refs/remotes/origin && ln -s ../heads .git/refs/remotes/origin"),
        QStringLiteral(".git/refs/remotes/origin")},
    {"origin's folder leads out of the repository",
        QStringLiteral("cp -a .git/refs/remotes/origin/. '%1' && rm -r .git/refs/remotes/origin && ln -s '%1' .git/refs/remotes/origin"),
        QStringLiteral(".git/refs/remotes/origin")},
    {"origin's folder leads into the second clone's branches",
        QStringLiteral("rm -r .git/refs/remotes/origin && ln -s '%2/.git/refs/heads' .git/refs/remotes/origin"),
        QStringLiteral(".git/refs/remotes/origin")},
    {"git's retired symlink form of a symbolic ref", QStringLiteral("ln -s refs/heads/main .git/refs/remotes/origin/feature"),
        QStringLiteral(".git/refs/remotes/origin/feature")},
    {"a linked work tree's own refs lead out of the repository",
        QStringLiteral("git worktree add -q -b side ../linked && mkdir -p .git/worktrees/linked/refs && "
                       "ln -s '%1' .git/worktrees/linked/refs/bisect"),
        QStringLiteral(".git/worktrees/linked/refs/bisect")},
    {"a ref log leads out of the repository", QStringLiteral("rm -r .git/logs/refs/remotes && ln -s '%1' .git/logs/refs/remotes"),
        QStringLiteral(".git/logs/refs/remotes")},
    {"origin/main is one file with the second clone's", QStringLiteral("ln -f .git/refs/remotes/origin/main '%2/.git/refs/remotes/origin/main'"),
        QStringLiteral(".git/refs/remotes/origin/main"), true, QStringLiteral("\u201cgit pack-refs --all\u201d")},
    {"origin/main's log is one file with the second clone's",
        QStringLiteral("mkdir -p '%2/.git/logs/refs/remotes/origin' && ln -f .git/logs/refs/remotes/origin/main '%2/.git/logs/refs/remotes/origin/main'"),
        QStringLiteral(".git/logs/refs/remotes/origin/main"), true,
        QStringLiteral("\u201ccp .git/logs/refs/remotes/origin/main .git/logs/refs/remotes/origin/main.copy && "
                       "mv .git/logs/refs/remotes/origin/main.copy .git/logs/refs/remotes/origin/main\u201d")},
};

} // namespace

TEST(RefFileLinks, ALinkAmongTheRefFilesStopsTheReleaseBeforeAnyStep)
{
    // Each row gets repositories of its own, since the set-up line removes or replaces parts of
    // .git that the next row needs whole.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Linked linked;
        shell(linked.fixture.work(), linked.filled(row.setup));
        linked.fixture.write(QStringLiteral("mine.txt"), "mine\n");
        // Taken after the link is in place, so the link is part of what must stay: a release that
        // quietly removed or replaced it would fail the comparison too.
        const Linked::Kept before = linked.kept();

        const Problem problem = errorOf<Problem>(release(planFor(linked.fixture), {}));
        // A symbolic link and a hard link get different titles because they are undone
        // differently: the first can be removed, while the second is the ref itself and has to
        // become a file of its own.
        EXPECT_EQ(problem.title, row.shared ? u"Git's refs in this folder share a file" : u"Git's refs in this folder hold a link");
        EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("In this folder %1 is ").arg(row.shown))) << problem.detail.toStdString();
        EXPECT_TRUE(problem.detail.contains(row.mend)) << problem.detail.toStdString();
        // Removing what holds the checked-out branch leaves it without a commit: the sentence
        // says how to start it from GitHub's history.
        const bool holdsMain = row.shown == u".git/refs/heads/main" || row.shown == u".git/refs/heads";
        // Compared with a flag rather than just expected, so the advice must also be missing where
        // main keeps its commit, as with a link at .git/refs/remotes/origin.
        EXPECT_EQ(problem.detail.contains(u"\u201cgit fetch origin\u201d and then \u201cgit merge origin/main\u201d"), holdsMain)
            << problem.detail.toStdString();
        EXPECT_TRUE(problem.detail.endsWith(u"Nothing was fetched, committed or pushed."));
        // Before any step: GitHub was never asked, and nothing moved anywhere.
        EXPECT_TRUE(linked.github.requests().isEmpty());
        EXPECT_EQ(linked.kept(), before);
        EXPECT_EQ(linked.fixture.head(QStringLiteral("main"), linked.fixture.bare()), linked.theirs);
        // A null QString equals an empty one, so this holds when git lists no tag at all.
        EXPECT_EQ(linked.fixture.git({QStringLiteral("tag")}, linked.fixture.bare()), QString());
        EXPECT_EQ(linked.fixture.read(QStringLiteral("mine.txt")), "mine\n");
        // The check looks at the files alone: the same refusal with git's own login.
        Plan own = planFor(linked.fixture);
        // With no token in the plan the release relies on git's own login. Only the title is
        // compared here, as the rest was checked above.
        own.token.reset();
        EXPECT_EQ(errorOf<Problem>(release(own, {})).title, problem.title);
    }
}

TEST(RefFileLinks, DoneAsTheMessageSaysTheReleaseGoesThroughWithGitHubsNewerWork)
{
    // One row for each kind of repair: a linked branch, a linked folder, a shared ref file and a
    // shared log. The commands below are what the refusal tells the user to run, with the paths of
    // these rows.
    const Row &branchLink = rows[0];
    const Row &outside = rows[3];
    const Row &shared = rows[8];
    const Row &sharedLog = rows[9];
    // The fetch stands for "git fetch origin": GitHub's loopback asks for a login.
    for (const auto &[row, mend] : {std::pair {&branchLink,
                                        QStringLiteral("rm .git/refs/heads/main && git fetch -q ../remote.git '+refs/heads/*:refs/remotes/origin/*' && "
                                                       "git merge -q origin/main")},
             std::pair {&outside, QStringLiteral("rm .git/refs/remotes/origin")},
             std::pair {&shared, QStringLiteral("git pack-refs --all")},
             std::pair {&sharedLog,
                 QStringLiteral("cp .git/logs/refs/remotes/origin/main .git/logs/refs/remotes/origin/main.copy && "
                                "mv .git/logs/refs/remotes/origin/main.copy .git/logs/refs/remotes/origin/main")}}) {
        SCOPED_TRACE(row->name);
        Linked linked;
        shell(linked.fixture.work(), linked.filled(row->setup));
        linked.fixture.write(QStringLiteral("mine.txt"), "mine\n");
        // Read after the set-up, because that may itself put files there: rows[3] copies origin's
        // refs into the outside folder before it links to them.
        const QByteArray outsideBefore = filesUnder(linked.outside);
        const QByteArray secondBefore = filesUnder(linked.second + QStringLiteral("/.git/refs"));
        (void)errorOf<Problem>(release(planFor(linked.fixture), {}));

        // Run as it stands, without filled(), since these repairs touch only the work folder and
        // hold no markers. For a linked folder, rm without a trailing slash removes the link and
        // leaves the files it led to.
        shell(linked.fixture.work(), mend);
        const QMap<ReleasePlatform, QString> tags = runTask(release(planFor(linked.fixture), {}));
        EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
        // merge-base --is-ancestor exits with 0 only when the first commit is part of the second
        // one's history. So the release built on the other developer's commit and didn't push over
        // it.
        EXPECT_EQ(linked.fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), linked.theirs,
                      linked.fixture.head(QStringLiteral("main"), linked.fixture.bare())}),
            0);
        EXPECT_EQ(linked.fixture.read(QStringLiteral("theirs.txt")), "theirs\n");
        // After the repair the release fetches, commits and pushes for real, and still none of it
        // may land in the places the links once led to.
        EXPECT_EQ(filesUnder(linked.outside), outsideBefore);
        EXPECT_EQ(filesUnder(linked.second + QStringLiteral("/.git/refs")), secondBefore);
    }
}

// Runs LocalGit's fetch directly, so the release's folder check can't step in first and the
// refusal has to come from the write-back. The error is then passed to remoteProblem, as the user
// would see the title and detail it makes.
TEST(RefFileLinks, TheWriteBackSetsNoRefThroughALinkAndMovesNothingCheckedOut)
{
    // Each past the folder check, as if made while the fetch ran: the fetch alone, with the login.
    struct WriteRow
    {
        const char *name;
        QString setup;
        QStringList options;
        QString said; // in git's words on the refusal
        QString title; // of the release's problem: GitHub was reached, the folder refused
    };
    const QString moved = QStringLiteral("The fetch would have moved a checked-out branch");
    const QString link = QStringLiteral("Git's refs in this folder hold a link");
    // In the first two rows origin/main is a real file and main leads to it, so writing the
    // fetched ref would move the checked-out branch; the refusal speaks of that. In the others
    // something on the path of the write is itself a link or a shared file, and the refusal names
    // it. The row that prunes packs a ref GitHub doesn't have, so removing it means rewriting
    // packed-refs.
    const WriteRow writeRows[] = {
        {"a branch that is a file link to origin/main", rows[0].setup, {}, QStringLiteral("moved what a work tree has checked out"), moved},
        {"the branches' folder is a link to origin's", rows[1].setup, {}, QStringLiteral("moved what a work tree has checked out"), moved},
        {"origin's folder is a link to the branches", rows[2].setup, {}, QStringLiteral("refs/remotes/origin is a link to ../heads"), link},
        {"origin's folder leads out of the repository", rows[3].setup, {}, QStringLiteral("refs/remotes/origin is a link to"), link},
        {"origin's folder leads into the second clone's branches", rows[4].setup, {}, QStringLiteral("refs/remotes/origin is a link to"),
            link},
        {"a ref log leads out of the repository", rows[7].setup, {}, QStringLiteral("logs/refs/remotes is a link to"), link},
        {"the packed refs lead out of a fetch that prunes",
            QStringLiteral("git update-ref refs/remotes/origin/gone HEAD && git pack-refs --all && mv .git/packed-refs '%1/packed' && "
                           "ln -s '%1/packed' .git/packed-refs"),
            {QStringLiteral("--prune")}, QStringLiteral("packed-refs is a link to"), link},
        {"origin/main is one file with the second clone's", rows[8].setup, {},
            QStringLiteral("refs/remotes/origin/main is a file with another name elsewhere"), QStringLiteral("Git's refs in this folder share a file")},
    };
    for (const WriteRow &row : writeRows) {
        SCOPED_TRACE(row.name);
        Linked linked;
        shell(linked.fixture.work(), linked.filled(row.setup));
        // The set-up's own changes are already in this snapshot, so a difference later can only
        // come from the fetch.
        const Linked::Kept before = linked.kept();

        const LocalGit git(linked.fixture.work(), token);
        // The refspec maps each branch on GitHub to a ref under refs/remotes/origin, and its plus
        // sign lets a ref move even when that isn't a fast-forward. With --no-tags, tags stay out
        // of what is written.
        const QStringList arguments = QStringList {QStringLiteral("fetch"), QStringLiteral("--no-tags")} + row.options
            + QStringList {linked.fixture.httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")};
        const LocalGit::Result result = runTask(git.attempt(arguments));
        EXPECT_NE(result.status, 0);
        EXPECT_TRUE(result.error.contains(row.said)) << result.error.toStdString();
        // Told as what it is, not as GitHub out of reach: GitHub answered.
        const Problem told = remoteProblem(arguments, result.error, QStringLiteral("main"));
        EXPECT_EQ(told.title, row.title);
        EXPECT_TRUE(told.detail.contains(row.said)) << told.detail.toStdString();
        EXPECT_FALSE(told.detail.contains(u"fatal:")) << told.detail.toStdString();
        EXPECT_FALSE(linked.github.requests().isEmpty()); // it did fetch
        EXPECT_EQ(linked.kept(), before);
        // No output means the index and files still match HEAD. Had main moved along with
        // origin/main, theirs.txt would be in HEAD but not in the folder, and would show as
        // deleted.
        EXPECT_EQ(linked.fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    }
}

namespace {

// An executable shell script in the fixture's root; its path.
QString script(const GitFixture &fixture, const QString &name, const QString &text)
{
    const QString path = QDir(fixture.root()).filePath(name);
    fixture.write(name, text.toUtf8(), fixture.root());
    // setPermissions replaces the whole set, so reading and writing are named again beside the
    // execute bit, without which the script couldn't be started by its path.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// What the release must leave as it was when it stops before any step, read without git: git
// itself would wait on a pipe among the refs.
struct Untouched
{
    // Used instead of Linked::Kept where a pipe may stand among the refs, since that snapshot
    // resolves refs in the work folder.
    QString gitHubMain;
    QString gitHubTags;
    QByteArray head;
    QByteArray mine;
    QByteArray outside;
    QByteArray second;
    bool operator==(const Untouched &) const = default;
};

// Git runs only on the bare repository here. In the work folder, HEAD and mine.txt are read as
// plain files, so taking the snapshot can't block on what the test has put among the refs.
Untouched untouched(const Linked &linked)
{
    return {linked.fixture.head(QStringLiteral("main"), linked.fixture.bare()), linked.fixture.git({QStringLiteral("tag")}, linked.fixture.bare()),
        linked.fixture.read(QStringLiteral(".git/HEAD")), linked.fixture.read(QStringLiteral("mine.txt")), filesUnder(linked.outside),
        filesUnder(linked.second + QStringLiteral("/.git/refs"))};
}

// The caller puts the odd entry in place first; this then writes uncommitted work, takes the
// snapshot and runs the release. For a pipe at .git/refs/heads/stuck the detail has to begin “In
// this folder .git/refs/heads/stuck is a named pipe, not a file or a folder.”
void expectRefusedBeforeAnyStep(Linked &linked, const QString &shown, const QString &what, bool holdsMain)
{
    linked.fixture.write(QStringLiteral("mine.txt"), "mine\n");
    const Untouched before = untouched(linked);
    const Problem problem = errorOf<Problem>(release(planFor(linked.fixture), {}));
    EXPECT_EQ(problem.title, u"Git's refs in this folder hold something that isn't a file");
    EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("In this folder %1 is %2, not a file or a folder.").arg(shown, what)))
        << problem.detail.toStdString();
    EXPECT_TRUE(problem.detail.contains(QStringLiteral("\u201crm %1\u201d").arg(shown))) << problem.detail.toStdString();
    EXPECT_EQ(problem.detail.contains(u"\u201cgit merge origin/main\u201d"), holdsMain) << problem.detail.toStdString();
    EXPECT_TRUE(problem.detail.endsWith(u"Nothing was fetched, committed or pushed."));
    EXPECT_TRUE(linked.github.requests().isEmpty());
    EXPECT_EQ(untouched(linked), before);
}

} // namespace

// Opening a pipe for reading waits until someone opens it for writing. A release that read the
// refs before looking at what kind of entry they are would hang here rather than fail.
TEST(RefFileLinks, APipeOrSocketAmongTheRefFilesStopsTheReleaseBeforeAnyStep)
{
    struct Row
    {
        const char *name;
        QString setup;
        QString shown;
        bool holdsMain = false;
    };
    // The pipes stand in four different places, as git reads or writes each of them: a loose ref,
    // the checked-out branch, the packed list and a log. Only the pipe in place of main calls for
    // the extra advice on starting the branch again.
    const Row pipes[] = {
        {"a pipe among the branches", QStringLiteral("mkfifo .git/refs/heads/stuck"), QStringLiteral(".git/refs/heads/stuck")},
        {"a pipe as the checked-out branch", QStringLiteral("rm .git/refs/heads/main && mkfifo .git/refs/heads/main"),
            QStringLiteral(".git/refs/heads/main"), true},
        {"a pipe as the list of packed refs", QStringLiteral("rm -f .git/packed-refs && mkfifo .git/packed-refs"), QStringLiteral(".git/packed-refs")},
        {"a pipe as a branch's log", QStringLiteral("rm .git/logs/refs/heads/main && mkfifo .git/logs/refs/heads/main"),
            QStringLiteral(".git/logs/refs/heads/main")},
    };
    for (const Row &row : pipes) {
        SCOPED_TRACE(row.name);
        Linked linked;
        shell(linked.fixture.work(), row.setup);
        expectRefusedBeforeAnyStep(linked, row.shown, QStringLiteral("a named pipe"), row.holdsMain);
    }

    SCOPED_TRACE("a socket among the tags");
    Linked linked;
    const QByteArray socketPath = QFile::encodeName(QDir(linked.fixture.work()).filePath(QStringLiteral(".git/refs/tags/listening")));
    sockaddr_un address = {};
    // A socket's path has to fit a short fixed array in the address. The strict comparison keeps
    // one byte free for the closing zero, which the zeroed struct already holds, so copying just
    // the path's bytes is enough.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path)) << "the temporary folder's path is too long for a socket";
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    // Binding is what creates the socket file at that path. Nothing has to listen or accept,
    // because the release is only meant to look at the kind of file.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // The helper reports with EXPECT, which doesn't leave the function, so a mismatch still gets
    // as far as closing the descriptor.
    expectRefusedBeforeAnyStep(linked, QStringLiteral(".git/refs/tags/listening"), QStringLiteral("a socket"), false);
    ::close(listening);
}

TEST(RefFileLinks, ADeviceAmongTheRefFilesStopsTheReleaseBeforeAnyStep)
{
    Linked linked;
    const QByteArray device = QFile::encodeName(QDir(linked.fixture.work()).filePath(QStringLiteral(".git/refs/remotes/origin/zero")));
    // The same device as /dev/zero; only a user allowed to make device nodes can set this up.
    if (::mknod(device.constData(), S_IFCHR | 0644, makedev(1, 5)) != 0)
        GTEST_SKIP() << "device nodes can't be made here: " << std::strerror(errno);
    // Reading this device never comes to an end, so the refusal has to rest on the kind of entry
    // and not on its contents.
    expectRefusedBeforeAnyStep(linked, QStringLiteral(".git/refs/remotes/origin/zero"), QStringLiteral("a device"), false);
}

// The folder is in order when the release starts, and a hook plants the link while git runs inside
// it. So the first check passes, and the link has to be caught by a later one.
TEST(RefFileLinks, ALinkTheFoldersOwnHookMakesFailsTheRelease)
{
    struct Row
    {
        const char *name;
        QString hook;
        QString plant; // a shell line in the work folder; %1 the folder outside, %2 the second clone
        bool committed; // the release's commit went in before the link was found
        QString title;
        QString said; // in the detail
    };
    // The test for an existing link lets the hook run more than once without planting again. It
    // also ends with status 0 either way, which matters for pre-commit: a failing hook there would
    // make git give up the commit.
    const QString intoSecond = QStringLiteral("[ -L .git/refs/remotes/origin ] || { rm -r .git/refs/remotes/origin && "
                                              "ln -s '%2/.git/refs/heads' .git/refs/remotes/origin; }");
    // The hook sets the moment. post-index-change runs once the index is written, so the link is
    // found before the commit; pre-commit runs inside git commit, so the commit still goes in.
    // Committing doesn't write to origin's folder, so there the link is only reported, but it does
    // add a line to main's log, which then ends up in the file outside.
    const Row hookRows[] = {
        {"an index hook links origin's folder into the second clone's branches", QStringLiteral("post-index-change"), intoSecond, false,
            QStringLiteral("Git's refs in this folder changed during the release"),
            QStringLiteral("the release stopped before the commit on main")},
        {"a commit hook links origin's folder into the second clone's branches", QStringLiteral("pre-commit"), intoSecond, true,
            QStringLiteral("Git's refs in this folder changed during the release"), QStringLiteral(".git/refs/remotes/origin became a link to")},
        {"a commit hook links the branch's log to a file outside", QStringLiteral("pre-commit"),
            QStringLiteral("[ -L .git/logs/refs/heads/main ] || { rm -f .git/logs/refs/heads/main && ln -s '%1/log' .git/logs/refs/heads/main; }"),
            true, QStringLiteral("Git wrote through a link among its refs"), QStringLiteral("/outside/log, where it leads")},
    };
    for (const Row &row : hookRows) {
        SCOPED_TRACE(row.name);
        Linked linked;
        // The target of the log link exists beforehand with contents of its own, so git has a real
        // file there to append to.
        linked.fixture.write(QStringLiteral("log"), "kept\n", linked.outside);
        const QString hook = QDir(linked.fixture.work()).filePath(QStringLiteral(".git/hooks/") + row.hook);
        linked.fixture.write(QStringLiteral(".git/hooks/") + row.hook, (QStringLiteral("#!/bin/sh\n") + linked.filled(row.plant) + u'\n').toUtf8());
        // Git skips a hook that isn't executable, and the link would then never be made.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        linked.fixture.write(QStringLiteral("mine.txt"), "mine\n");
        const QString headBefore = linked.fixture.head();
        const QByteArray secondBefore = filesUnder(linked.second + QStringLiteral("/.git/refs"));

        const Problem problem = errorOf<Problem>(release(planFor(linked.fixture), {}));
        EXPECT_EQ(problem.title, row.title);
        EXPECT_TRUE(problem.detail.contains(row.said)) << problem.detail.toStdString();
        EXPECT_TRUE(problem.detail.contains(u"one of this repository's hooks, or another program")) << problem.detail.toStdString();
        // Both outcomes are checked: main must stay put when the link is found before the commit,
        // and must have moved when it is found after.
        EXPECT_EQ(linked.fixture.head() != headBefore, row.committed);
        // Nothing went to GitHub, and nothing of the second clone moved.
        EXPECT_EQ(linked.fixture.head(QStringLiteral("main"), linked.fixture.bare()), linked.theirs);
        EXPECT_EQ(linked.fixture.git({QStringLiteral("tag")}, linked.fixture.bare()), QString());
        EXPECT_EQ(filesUnder(linked.second + QStringLiteral("/.git/refs")), secondBefore);
        // The refs were just compared as files; this adds that the second clone's HEAD still
        // resolves to the same commit as its main.
        EXPECT_EQ(linked.fixture.head(QStringLiteral("HEAD"), linked.second), linked.fixture.head(QStringLiteral("main"), linked.second));
    }
}

TEST(RefFileLinks, ALinkAnotherProgramMakesDuringTheWriteBackFailsTheFetch)
{
    // Another program plants the link at a set moment: a stand-in for git that does it just
    // before it runs the real git for that command.
    struct Row
    {
        const char *name;
        // Matched against the arguments joined by spaces, with a space added at both ends, so the
        // words also match when they come first or last in the command.
        QString when; // the command, as it appears among git's arguments
        // Only matching commands are counted. With 2, the first worktree listing still sees the
        // folder whole and the link appears just before the second.
        int nth; // at its nth run
        QString said;
        bool secondMoves;
    };
    const Row raceRows[] = {
        {"made while the work trees are read, before the write", QStringLiteral(" worktree list "), 2,
            QStringLiteral("refusing to set the fetched refs through a link: "), false},
        {"made as git starts writing", QStringLiteral(" update-ref --stdin "), 1,
            QStringLiteral("the fetched refs were set through a link that appeared while git wrote them: "), true},
    };
    // The script starts the real git by this full path, so it can't end up calling itself.
    const QString realGit = QStandardPaths::findExecutable(QStringLiteral("git"));
    ASSERT_FALSE(realGit.isEmpty());
    for (const Row &row : raceRows) {
        SCOPED_TRACE(row.name);
        Linked linked;
        // Each git command is a new process of the script, so the count has to live in a file. It
        // is missing at first, which the script reads as 0, and each row has its own root, so the
        // count starts afresh.
        const QString counter = QDir(linked.fixture.root()).filePath(QStringLiteral("count"));
        // Through this link, origin/main in the work folder is the second clone's own main. A
        // write that gets through therefore moves that branch to the other developer's commit.
        const QString plant = linked.filled(QStringLiteral("rm -r .git/refs/remotes/origin && ln -s '%2/.git/refs/heads' .git/refs/remotes/origin"));
        // The link is planted only when the count equals the number given, so once per row. The
        // final exec hands over the arguments unchanged along with standard input, which
        // update-ref --stdin reads its commands from, and git's exit status becomes the script's.
        const QString stand = script(linked.fixture, QStringLiteral("git-beside"),
            QStringLiteral("#!/bin/sh\ncase \" $* \" in *'%1'*)\n  n=$(cat '%2' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '%2'\n"
                           "  [ $n = %3 ] && ( cd '%4' && %5 ) ;;\nesac\nexec '%6' \"$@\"\n")
                .arg(row.when, counter)
                .arg(row.nth)
                .arg(linked.fixture.work(), plant, realGit));
        // Set only after the repositories are ready, and cleared right after the fetch: the
        // setting is static, so it would otherwise last into the next row and the tests that
        // follow.
        LocalGit::setExecutableCandidates({stand});
        const QString secondMain = linked.fixture.head(QStringLiteral("main"), linked.second);

        const LocalGit git(linked.fixture.work(), token);
        const LocalGit::Result result = runTask(git.attempt({QStringLiteral("fetch"), QStringLiteral("--no-tags"), linked.fixture.httpsAddress(),
            QStringLiteral("+refs/heads/*:refs/remotes/origin/*")}));
        LocalGit::setExecutableCandidates({});
        EXPECT_NE(result.status, 0);
        EXPECT_TRUE(result.error.contains(row.said + linked.fixture.work() + QStringLiteral("/.git/refs/remotes/origin is a link to")))
            << result.error.toStdString();
        // The link is reported but left where it is; the failed fetch doesn't undo what the other
        // program did.
        EXPECT_TRUE(QFileInfo(QDir(linked.fixture.work()).filePath(QStringLiteral(".git/refs/remotes/origin"))).isSymLink());
        // Caught before the write, the second clone's main stays; caught after, the fetch fails
        // and names the link that moved it.
        EXPECT_EQ(linked.fixture.head(QStringLiteral("main"), linked.second) != secondMain, row.secondMoves);
    }
}

// A fetch refused for what stands among the refs is titled for that; any other failure of git
// keeps its own title.
TEST(RefFileLinks, AFetchRefusedForItsRefsIsTitledForWhatStandsThere)
{
    struct Row
    {
        const char *output;
        // No value means the output isn't about the refs, and the failure keeps the title it would
        // have had anyway.
        std::optional<QString> title;
    };
    const QString notAFile = QStringLiteral("Git's refs in this folder hold something that isn't a file");
    // What follows the path decides the title: “is a named pipe”, “is a socket” and “is a device”
    // share one, while “is a link to” has another. The row that starts with git's progress lines
    // shows that the refusal is found even when it isn't the first line.
    const Row titles[] = {
        {"fatal: refusing to set the fetched refs through a link: .git/refs/heads/x is a named pipe; nothing was written", notAFile},
        {"fatal: refusing to set the fetched refs through a link: .git/refs/heads/x is a socket; nothing was written", notAFile},
        {"fatal: the fetched refs were set through a link that appeared while git wrote them: .git/refs/heads is a device, so what "
         "it leads to may have moved",
            notAFile},
        {"From https://github.com/owner/repo\n * [new branch] main -> origin/main\nfatal: the fetched refs were set through a link "
         "that appeared while git wrote them: .git/refs/remotes/origin is a link to /tmp/x, so what it leads to may have moved",
            QStringLiteral("Git's refs in this folder hold a link")},
        {"fatal: the work trees' checkouts couldn't be read", QStringLiteral("Git's work trees in this folder couldn't be read")},
        {"fatal: unable to access 'https://github.com/owner/repo.git/': Could not resolve host: github.com", std::nullopt},
        {"error: RPC failed; curl 56", std::nullopt},
    };
    for (const Row &row : titles) {
        SCOPED_TRACE(row.output);
        EXPECT_EQ(refsRefusalTitle(QString::fromUtf8(row.output)), row.title);
        const Problem told = remoteProblem({QStringLiteral("fetch")}, QString::fromUtf8(row.output), QStringLiteral("main"));
        // Checks both directions at once: output with a title of its own must not be told as
        // GitHub out of reach, and output without one must get one of these two titles.
        EXPECT_EQ(told.title == QStringLiteral("Git couldn't reach GitHub") || told.title == QStringLiteral("GitHub can't be reached"),
            !row.title.has_value())
            << told.title.toStdString();
    }
}
