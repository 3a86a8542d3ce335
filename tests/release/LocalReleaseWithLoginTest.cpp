// Releases against a loopback GitHub that asks for the login: the folder's odd refs, GitHub's
// newer work, and what another process of the folder can find while the login is in use.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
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

// The last test searches a report for the characters in the middle of this value, so changing it
// means changing that search too; otherwise the check would pass without testing anything.
const QString token = QStringLiteral("ghp_9Qz7secret");

// A set login goes into the plan as the token; std::nullopt leaves the release to git's own login.
// Either way the plan asks for iOS 1.0.0 from main, which is why the tests that succeed expect the
// tag v1.0.0.
Plan planFor(const GitFixture &fixture, std::optional<QString> login)
{
    Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("name: Release iOS\n")}};
    plan.token = std::move(login);
    return plan;
}

} // namespace

// Git writes through a symbolic ref, so a fetch that updates refs/remotes/origin/main would move
// the local branch it links to. Each row bends the tracking ref that way and expects a refusal
// with every ref still where it was.
TEST(LocalReleaseWithLogin, ALinkedRemoteTrackingBranchStopsTheReleaseBeforeAnythingMoves)
{
    struct Row
    {
        const char *name;
        const char *target;
        bool login; // through the private repository with the token, or git's own login
    };
    const Row rows[] = {
        {"to the checked-out branch, with the token", "refs/heads/main", true},
        {"to another branch, with the token", "refs/heads/side", true},
        {"to the checked-out branch, with git's own login", "refs/heads/main", false},
        {"to another branch, with git's own login", "refs/heads/side", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // Only the token rows get a server; the others reach the fixture's repository without one.
        // It is declared after the fixture it refers to, so it is destroyed first.
        std::optional<GitHttpServer> github;
        if (row.login)
            github.emplace(fixture);
        // The commit returned here is newer work that only the bare repository's main has.
        // Comparing against it afterwards shows that the release neither pushed over it nor took
        // it back.
        const QString theirs = pushTheirs(fixture);
        // The rows that link to refs/heads/side need that branch to exist, or the link would
        // dangle and be a different case.
        fixture.git({QStringLiteral("branch"), QStringLiteral("side")});
        fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/main"), QString::fromUtf8(row.target)});
        fixture.write(QStringLiteral("mine.txt"), "mine\n");
        // Taken once the link is in place, so the comparisons below count the link itself as part
        // of what must not change.
        const QString head = fixture.head();
        const QByteArray before = refsOf(fixture.work());

        const Problem problem = errorOf<Problem>(release(planFor(fixture, row.login ? std::optional(token) : std::nullopt), {}));
        EXPECT_EQ(problem.title, u"This folder's copy of origin/main is a link");
        EXPECT_TRUE(problem.detail.contains(QStringLiteral("origin/main points at %1").arg(QString::fromUtf8(row.target))))
            << problem.detail.toStdString();
        // Nothing moved: not the branches, not the link, not GitHub, and GitHub's newer work stays.
        EXPECT_EQ(fixture.head(), head);
        EXPECT_EQ(refsOf(fixture.work()), before);
        EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);
        EXPECT_EQ(fixture.git({QStringLiteral("tag")}, fixture.bare()), QString());
    }
}

// Here the link runs the other way: something checked out resolves to refs/remotes/origin/main, so
// a commit would move the tracking ref, and a fetch would move a checkout without touching its
// files. Linked work trees count too, since they share the folder's refs.
TEST(LocalReleaseWithLogin, ACheckoutThatLeadsIntoRemoteTrackingRefsStopsTheReleaseBeforeAnythingMoves)
{
    struct Row
    {
        const char *name;
        QStringList setup; // shell lines in the work folder
        QString title;
    };
    // The second row makes the short name ambiguous: git looks for origin/main under refs/heads
    // before refs/remotes, and remotes/origin/main is taken by a branch as well. The title must
    // still say plain origin/main. The last two rows place the second work tree beside the work
    // folder, inside the fixture.
    const Row rows[] = {
        {"the checked-out branch is a link to origin/main", {QStringLiteral("git symbolic-ref refs/heads/main refs/remotes/origin/main")},
            QStringLiteral("The branch main is a link to origin/main")},
        {"the same, beside branches named origin/main and remotes/origin/main",
            {QStringLiteral("git branch origin/main && git branch remotes/origin/main"),
                QStringLiteral("git symbolic-ref refs/heads/main refs/remotes/origin/main")},
            QStringLiteral("The branch main is a link to origin/main")},
        {"HEAD names origin/main", {QStringLiteral("git symbolic-ref HEAD refs/remotes/origin/main")}, QStringLiteral("HEAD is a link to origin/main")},
        {"a linked work tree's HEAD names origin/main",
            {QStringLiteral("git worktree add -q --detach ../linked"), QStringLiteral("git -C ../linked symbolic-ref HEAD refs/remotes/origin/main")},
            QStringLiteral("A work tree of this folder has origin/main checked out")},
        {"a linked work tree is on a branch that is a link",
            {QStringLiteral("git worktree add -q -b side ../linked"), QStringLiteral("git symbolic-ref refs/heads/side refs/remotes/origin/main")},
            QStringLiteral("The branch side is a link to origin/main")},
    };
    for (const Row &row : rows) {
        // Every setup runs with both kinds of login, each time in a fresh fixture, because the
        // setup lines leave the refs bent.
        for (const bool login : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (login ? ", with the token" : ", with git's own login"));
            GitFixture fixture;
            std::optional<GitHttpServer> github;
            if (login)
                github.emplace(fixture);
            const QString theirs = pushTheirs(fixture);
            for (const QString &line : row.setup)
                shell(fixture.work(), line);
            fixture.write(QStringLiteral("mine.txt"), "mine\n");
            const QString head = fixture.head();
            const QByteArray before = refsOf(fixture.work());

            const Problem problem = errorOf<Problem>(release(planFor(fixture, login ? std::optional(token) : std::nullopt), {}));
            EXPECT_EQ(problem.title, row.title) << problem.detail.toStdString();
            // The title carries the short name, while the detail must give the full ref, which
            // stays unambiguous even beside a branch named origin/main.
            EXPECT_TRUE(problem.detail.contains(u"refs/remotes/origin/main")) << problem.detail.toStdString();
            // Nothing moved: not what is checked out, not a ref, not GitHub, and no tag anywhere.
            EXPECT_EQ(fixture.head(), head);
            EXPECT_EQ(refsOf(fixture.work()), before);
            EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);
            EXPECT_EQ(fixture.git({QStringLiteral("tag")}, fixture.bare()), QString());
            // The folder is checked as well as GitHub, since a tag made locally before a failed
            // push would show up only here.
            EXPECT_EQ(fixture.git({QStringLiteral("tag")}), QString());
            EXPECT_EQ(fixture.read(QStringLiteral("mine.txt")), "mine\n");
        }
    }
}

// Runs in two stages on one fixture: the release first stops at the unreadable ref, then succeeds
// once that ref alone is deleted. The two other odd refs stay throughout, which shows that they
// weren't the cause.
TEST(LocalReleaseWithLogin, ARefGitCannotReadIsNamedWhereItStopsTheFetchAndLeftAloneElsewhere)
{
    GitFixture fixture;
    GitHttpServer github(fixture);
    // The refspec main:feature gives GitHub a branch named feature, so a fetch has to set
    // refs/remotes/origin/feature, the ref turned into a loop below.
    const QString theirs = pushTheirs(fixture, {QStringLiteral("main"), QStringLiteral("main:feature")});
    // Where GitHub has a branch of that name, setting it fails.
    shell(fixture.work(), QStringLiteral("git symbolic-ref refs/remotes/origin/feature refs/remotes/origin/feature"));
    // Neither stops a fetch: a loop where GitHub has no branch, and a link to nothing (left behind
    // when GitHub's default branch went).
    shell(fixture.work(), QStringLiteral("git symbolic-ref refs/remotes/origin/old refs/remotes/origin/old"));
    shell(fixture.work(), QStringLiteral("git symbolic-ref refs/remotes/origin/HEAD refs/remotes/origin/gone"));
    fixture.write(QStringLiteral("mine.txt"), "mine\n");
    const QByteArray before = refsOf(fixture.work());

    const Problem problem = errorOf<Problem>(release(planFor(fixture, token), {}));
    EXPECT_EQ(problem.title, u"This folder's copy of origin/feature can't be read");
    // The quoted command is run word for word further down. It needs --no-deref so that git
    // deletes the link itself instead of trying to follow it.
    EXPECT_TRUE(problem.detail.contains(u"\u201cgit update-ref -d --no-deref refs/remotes/origin/feature\u201d")) << problem.detail.toStdString();
    EXPECT_EQ(refsOf(fixture.work()), before);
    EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);

    // Done as the message says, the release goes through with GitHub's newer work in it.
    shell(fixture.work(), QStringLiteral("git update-ref -d --no-deref refs/remotes/origin/feature"));
    const QMap<ReleasePlatform, QString> tags = runTask(release(planFor(fixture, token), {}));
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    // merge-base --is-ancestor exits with 0 when the first commit is contained in the second, so 0
    // means the released head includes GitHub's newer work.
    EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), theirs, fixture.head()}), 0);
    // Read as plain files because git can't resolve a loop or a link to nothing; the text after
    // "ref: " shows that the links weren't rewritten or pruned.
    EXPECT_EQ(fixture.read(QStringLiteral(".git/refs/remotes/origin/old")), "ref: refs/remotes/origin/old\n");
    EXPECT_EQ(fixture.read(QStringLiteral(".git/refs/remotes/origin/HEAD")), "ref: refs/remotes/origin/gone\n");
}

// Git takes ref names as bytes, and these are not valid UTF-8. Decoding and re-encoding one would
// change it, so the names are checked as raw bytes at the end.
TEST(LocalReleaseWithLogin, RefsNamedInLatin1BytesDoNotStopTheRelease)
{
    GitFixture fixture;
    GitHttpServer github(fixture);
    // printf turns \351 into the single byte 0xE9. An octal escape takes at most three digits, so
    // \3510 in the next line is that byte followed by the character 0.
    shell(fixture.work(), QStringLiteral("git update-ref \"$(printf 'refs/heads/caf\\351')\" HEAD"));
    shell(fixture.work(), QStringLiteral("git update-ref \"$(printf 'refs/tags/v\\3510')\" HEAD"));
    // This branch exists only on GitHub, so it reaches the work folder through the fetch, as
    // refs/remotes/origin/na\xefve, which is checked below.
    shell(fixture.bare(), QStringLiteral("git update-ref \"$(printf 'refs/heads/na\\357ve')\" refs/heads/main"));
    shell(fixture.bare(), QStringLiteral("git update-ref \"$(printf 'refs/tags/\\351t\\351')\" refs/heads/main"));
    const QString theirs = pushTheirs(fixture);
    fixture.write(QStringLiteral("mine.txt"), "mine\n");

    const QMap<ReleasePlatform, QString> tags = runTask(release(planFor(fixture, token), {}));
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    const QString head = fixture.head();
    // The suffix ^{commit} peels the tag to its commit, so the comparison holds for an annotated
    // tag as well as a lightweight one.
    EXPECT_EQ(fixture.head(QStringLiteral("refs/tags/v1.0.0^{commit}"), fixture.bare()), head);
    // The release joined GitHub's newer work and kept the odd names as they were.
    EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), theirs, head}), 0);
    const QByteArray refs = refsOf(fixture.work());
    // The newline or space after the name makes sure that it ends there; without it, a longer name
    // with the same beginning would match too.
    EXPECT_TRUE(refs.contains("refs/heads/caf\xe9\n") || refs.contains("refs/heads/caf\xe9 ")) << refs.toStdString();
    EXPECT_TRUE(refs.contains("refs/remotes/origin/na\xefve")) << refs.toStdString();
    // Names that are not UTF-8 are beyond the temporary folder's own clean-up.
    shell(QDir::rootPath(), QStringLiteral("rm -rf '%1'").arg(fixture.root()));
}

// The release's commit runs the hook, whose background process blocks on the pipe go. When the
// push request arrives, the server's callback writes to go and then waits on done, so the request
// stays unanswered while the process scans. The report is therefore taken while the login is in
// use.
TEST(LocalReleaseWithLogin, AProcessLeftByACommitHookFindsNoLoginDuringThePush)
{
    GitFixture fixture;
    GitHttpServer github(fixture);
    const QDir root(fixture.root());
    const QString go = root.filePath(QStringLiteral("go"));
    const QString done = root.filePath(QStringLiteral("done"));
    const QString found = root.filePath(QStringLiteral("found"));
    const QString pidFile = root.filePath(QStringLiteral("lurker.pid"));
    // Opening a named pipe normally blocks until the other end is opened too, which lets the two
    // sides wait for each other without sleeping or polling.
    shell(fixture.root(), QStringLiteral("mkfifo go done"));
    // Where a login file of ours would be, as the program picks it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    // The hook leaves a process behind that waits for the push, then records every file of this
    // user it finds there and every environment and command line it can read.
    const QString hook = QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/post-commit"));
    QFile file(hook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The background process has all three standard streams redirected, so it holds no pipe of
    // git's open and the commit can finish while it waits. Its report starts with "scanned", which
    // tells a scan that found nothing from one that never ran. The paths go into a single arg
    // call, so a percent sign inside one isn't taken for a placeholder.
    file.write(QStringLiteral("#!/bin/sh\n"
                              "sh -c 'read line < \"%1\"\n"
                              "{ echo scanned; find \"%2\" -maxdepth 3 -type f -user \"$(id -u)\" -size -64k 2>/dev/null | "
                              "while read -r f; do echo \"== $f\"; cat \"$f\"; done\n"
                              "  for p in /proc/[0-9]*; do cat \"$p/environ\" \"$p/cmdline\"; echo; done 2>/dev/null | tr \"\\\\0\" \"\\\\n\"; } > \"%3\" 2>&1\n"
                              "echo finished > \"%4\"' </dev/null >/dev/null 2>&1 &\n"
                              "echo $! > '%5'\nexit 0\n")
                   .arg(go, base, found, done, pidFile)
                   .toUtf8());
    // Closing writes out the buffer and matters for running the script: Linux refuses to execute a
    // file that is still open for writing.
    file.close();
    // Git skips a hook that isn't executable.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Stays 0 if no push request reached the server.
    std::atomic<int> triggered = 0; // 1: the process looked during the push; -1: it wasn't there
    github.setBeforeServing([&](const testsupport::RecordedRequest &request) {
        // Only the first push POST counts. By a second one the process has already read its line
        // and moved on, and trying again would overwrite the result with -1.
        if (request.method != u"POST" || !request.path.endsWith(u"git-receive-pack") || triggered != 0)
            return;
        // With O_NONBLOCK, opening the pipe for writing fails at once when nobody is reading, so a
        // missing process gives -1 instead of hanging the test.
        const int fd = ::open(QFile::encodeName(go).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            triggered = -1;
            return;
        }
        // The newline is needed, as the process's read returns at the end of a line; "go\n" is
        // three bytes.
        const bool sent = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        // This open blocks until the process opens done for writing, which it does only after the
        // report is complete.
        QFile finished(done);
        triggered = sent && finished.open(QIODevice::ReadOnly) && !finished.readAll().isEmpty() ? 1 : -1;
    });
    fixture.write(QStringLiteral("mine.txt"), "mine\n");
    const QMap<ReleasePlatform, QString> tags = runTask(release(planFor(fixture, token), {}));
    // The callback refers to locals declared after the server, which are destroyed before it, so
    // it is removed as soon as the release is over.
    github.setBeforeServing({});
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    // Proves that the token really was used for this release; otherwise its absence from the
    // report would mean nothing.
    EXPECT_EQ(github.logins().value(0), QStringLiteral("x-access-token:") + token);

    QFile pid(pidFile);
    if (pid.open(QIODevice::ReadOnly)) {
        // Unless the scan finished, the process may still be blocked on its pipe. The check for a
        // positive number matters because unreadable text converts to 0, and kill with 0 would
        // signal the test's own process group. This comes before the ASSERT, which would leave the
        // test early.
        if (const int lurker = pid.readAll().trimmed().toInt(); lurker > 0 && triggered != 1)
            ::kill(lurker, SIGKILL);
    }
    ASSERT_EQ(triggered, 1) << "the hook's process wasn't waiting during the push";
    QFile report(found);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray seen = report.readAll();
    EXPECT_TRUE(seen.startsWith("scanned"));
    EXPECT_FALSE(seen.contains("9Qz7")) << "the token was found";
    EXPECT_FALSE(seen.contains("x-access-token:"));
}
