// A folder whose branch has no commit yet, or was started apart from GitHub's: told as what it is
// before any step, with the way to start from GitHub's history, never as a conflict to settle.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using releasetest::GitHttpServer;
using releasetest::pushTheirs;
using releasetest::refsOf;
using releasetest::shell;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

// Builds the same request for whichever folder a test hands in: an iOS release of 1.0.0 with main
// as the main branch and one workflow file to write. The folder and the fixture's repository name
// are the parts that vary, so a difference in outcome between rows comes from the state of the
// folder.
Plan planFor(const GitFixture &fixture, const QString &folder)
{
    Plan plan;
    plan.folder = folder;
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("name: Release iOS\n")}};
    plan.token = QStringLiteral("ghp_4Rt7secret");
    return plan;
}

// A folder made with "git init" and given GitHub's address, holding the user's files.
QString initialisedBeside(const GitFixture &fixture, const QString &name)
{
    const QString folder = QDir(fixture.root()).filePath(name);
    QDir().mkpath(folder);
    // Naming the branch here keeps the result independent of the machine's init.defaultBranch. The
    // folder is left without a commit, so a test that needs a history of its own must add and
    // commit afterwards.
    fixture.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}, folder);
    // The identity is set in this folder's own config because the commits and merges made here
    // need an author, and a test machine may have no global one.
    fixture.git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Ada Dev")}, folder);
    fixture.git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("ada@example.com")}, folder);
    // Adding a remote records its address and fetches nothing, so origin/main does not exist in
    // this folder until a test fetches it.
    fixture.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), LocalRelease::gitHubHTTPSAddress(fixture.repoFullName())},
        folder);
    fixture.write(QStringLiteral("mine.txt"), "mine\n", folder);
    return folder;
}

} // namespace

// Each row reaches a branch without a commit by another route. The release must first refuse and
// leave everything as it was; then the advice in its message is carried out and the same release
// must succeed.
TEST(StartFromGitHub, ABranchWithNoCommitIsToldHowToStartFromGitHubsHistoryBeforeAnyStep)
{
    struct Row {
        const char *name;
        std::function<QString(const GitFixture &)> folder; // made after GitHub moved on
        QString start; // the branch of GitHub's the sentence starts from
    };
    const Row rows[] = {
        {"a fresh git init with GitHub's address", [](const GitFixture &fixture) { return initialisedBeside(fixture, QStringLiteral("fresh")); },
            QStringLiteral("origin/main")},
        {"a clone whose branch file was removed",
            [](const GitFixture &fixture) {
                fixture.write(QStringLiteral("mine.txt"), "mine\n");
                // Deleting the ref leaves HEAD naming refs/heads/main, which no longer exists, so
                // the branch counts as unborn while the index, the files and the origin refs stay
                // in place.
                shell(fixture.work(), QStringLiteral("git update-ref -d refs/heads/main"));
                return fixture.work();
            },
            QStringLiteral("origin/main")},
        {"a new branch of its own name with GitHub's main known",
            [](const GitFixture &fixture) {
                fixture.write(QStringLiteral("mine.txt"), "mine\n");
                // An orphan checkout points HEAD at feature without creating that ref, and keeps
                // the files. The branch named in the title is then feature, while the history to
                // start from is still origin/main.
                fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--orphan"), QStringLiteral("feature")});
                // origin/HEAD is where git notes the remote's default branch. Setting it gives the
                // release a recorded answer; the next row does not set it and expects the same
                // origin/main.
                fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"), QStringLiteral("refs/remotes/origin/main")});
                return fixture.work();
            },
            QStringLiteral("origin/main")},
        {"a new branch of its own name, GitHub's main found by its name",
            [](const GitFixture &fixture) {
                fixture.write(QStringLiteral("mine.txt"), "mine\n");
                fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--orphan"), QStringLiteral("feature")});
                return fixture.work();
            },
            QStringLiteral("origin/main")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        GitHttpServer github(fixture);
        // The other side's commit goes in before the folder is made ready. Its id is kept to show
        // later that main on the bare repository first stays put and then gains descendants.
        const QString theirs = pushTheirs(fixture);
        const QString folder = row.folder(fixture);
        // Requests caused by the setup are dropped, so the empty list checked below speaks for the
        // release alone.
        github.clearRequests();
        const QByteArray refsBefore = refsOf(folder);

        const Problem problem = errorOf<Problem>(release(planFor(fixture, folder), {}));
        // symbolic-ref reads the name out of HEAD even when the branch has no commit, where
        // rev-parse would fail. The first two rows give "main has no commit yet", the last two
        // "feature has no commit yet".
        const QString branch = fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}, folder);
        EXPECT_EQ(problem.title, branch + QStringLiteral(" has no commit yet"));
        // With origin/main put in for %1, the detail must hold “git fetch origin” and then “git
        // merge origin/main”, curly quotes included.
        EXPECT_TRUE(problem.detail.contains(QStringLiteral("\u201cgit fetch origin\u201d and then \u201cgit merge %1\u201d").arg(row.start)))
            << problem.detail.toStdString();
        EXPECT_TRUE(problem.detail.contains(u"clone the repository from GitHub")) << problem.detail.toStdString();
        EXPECT_FALSE(problem.detail.contains(u"conflict"));
        // Before any step: GitHub never asked, nothing committed, GitHub's branch as it was.
        EXPECT_TRUE(github.requests().isEmpty());
        EXPECT_EQ(refsOf(folder), refsBefore);
        // rev-parse --verify exits with a non-zero code while HEAD leads to no commit, so this
        // shows the branch is still unborn after the refusal.
        EXPECT_NE(fixture.gitStatus({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("HEAD")}, folder), 0);
        EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);

        // Done as the sentence says (the fetch stands for "git fetch origin": GitHub's loopback
        // asks for a login), the release goes through on top of GitHub's newer work, which it
        // keeps, with the folder's own files.
        fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.bare(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")}, folder);
        // On an unborn branch there is nothing to join: git points the branch at the fetched
        // commit and checks out its files. That is why plain merge is enough here, while a folder
        // with its own root commit needs --allow-unrelated-histories.
        fixture.git({QStringLiteral("merge"), QStringLiteral("-q"), row.start}, folder);
        Plan plan = planFor(fixture, folder);
        const QMap<ReleasePlatform, QString> tags = runTask(release(plan, {}));
        EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
        const QString pushed = fixture.head(QStringLiteral("main"), fixture.bare());
        // --is-ancestor exits with 0 when the first commit can be reached from the second. A push
        // that replaced the other side's work instead of building on it would fail here.
        EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), theirs, pushed}, fixture.bare()), 0);
        // Read from the bare repository at the pushed commit. The test itself never stages
        // mine.txt, so its presence there shows that the release committed the folder's own files.
        EXPECT_EQ(fixture.git({QStringLiteral("show"), pushed + QStringLiteral(":mine.txt")}, fixture.bare()), u"mine");
        EXPECT_EQ(fixture.git({QStringLiteral("show"), pushed + QStringLiteral(":theirs.txt")}, fixture.bare()), u"theirs");
    }
}

// Here the folder has a root commit of its own, so it shares no ancestor with main on the bare
// repository. The refusal must come before the release commits, both from main and from another
// branch.
TEST(StartFromGitHub, ABranchStartedApartIsNeverShownAsAConflict)
{
    struct Row {
        const char *name;
        QString branch;
    };
    const Row rows[] = {
        {"released from main", QStringLiteral("main")},
        {"released from a branch of its own", QStringLiteral("feature")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        GitHttpServer github(fixture);
        const QString theirs = pushTheirs(fixture);
        const QString folder = initialisedBeside(fixture, QStringLiteral("apart"));
        // With no commit yet, checkout -b just moves HEAD to the new name. The folder's first
        // commit then lands on feature, and a local main never comes into being.
        if (row.branch != u"main")
            fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), row.branch}, folder);
        fixture.git({QStringLiteral("add"), QStringLiteral("-A")}, folder);
        fixture.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Mine, from scratch")}, folder);
        // GitHub's history is known here, as after a fetch.
        fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.bare(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")}, folder);
        // An uncommitted file gives the release something to commit. Without it, an unchanged HEAD
        // would prove little.
        fixture.write(QStringLiteral("more.txt"), "more\n", folder);
        const QString headBefore = fixture.head(QStringLiteral("HEAD"), folder);
        github.clearRequests();

        const Problem problem = errorOf<Problem>(release(planFor(fixture, folder), {}));
        EXPECT_EQ(problem.title, row.branch + QStringLiteral(" here and main on GitHub have no history in common"));
        // Git refuses to merge histories without a common ancestor unless this option is given, so
        // the advice has to spell it out.
        EXPECT_TRUE(problem.detail.contains(u"\u201cgit fetch origin\u201d and then \u201cgit merge --allow-unrelated-histories origin/main\u201d"))
            << problem.detail.toStdString();
        EXPECT_FALSE(problem.detail.contains(u"same lines"));
        EXPECT_TRUE(problem.detail.endsWith(u"Nothing was committed or pushed."));
        EXPECT_EQ(problem.fix, Problem::Fix::none);
        // Fetched, but nothing committed or pushed.
        EXPECT_EQ(fixture.head(QStringLiteral("HEAD"), folder), headBefore);
        EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);
        // An empty listing means the branch was not pushed; this matters for the second row, where
        // the release runs from feature.
        EXPECT_EQ(fixture.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("feature")}, fixture.bare()), QString());
        EXPECT_EQ(fixture.git({QStringLiteral("tag")}, fixture.bare()), QString());
    }
}

TEST(StartFromGitHub, UnrelatedHistoriesMetAtAMergeAreToldAsSuch)
{
    // The join on its own, as the release calls it after the commit: a merge git refuses for
    // unrelated histories is no conflict.
    GitFixture fixture;
    const QString theirs = pushTheirs(fixture);
    const QString folder = initialisedBeside(fixture, QStringLiteral("apart"));
    fixture.git({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    fixture.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Mine")}, folder);
    fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.bare(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")}, folder);
    const QString headBefore = fixture.head(QStringLiteral("HEAD"), folder);

    const LocalGit git(folder);
    const Problem joined = errorOf<Problem>(joinRemoteBranch(git, {}, QStringLiteral("main"), QStringLiteral("origin/main"), {}));
    EXPECT_EQ(joined.title, u"main here and main on GitHub have no history in common");
    // The ending differs from the one release() gives above, because at this point the folder's
    // commit has been made and just the sending is still to come.
    EXPECT_TRUE(joined.detail.endsWith(u"Nothing has been sent yet."));
    ASSERT_TRUE(joined.output.has_value());
    EXPECT_EQ(fixture.head(QStringLiteral("HEAD"), folder), headBefore);
    EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), theirs);
    // Git keeps MERGE_HEAD while a merge is under way. Its absence shows the folder was not left
    // in the middle of one.
    EXPECT_FALSE(QDir(folder).exists(QStringLiteral(".git/MERGE_HEAD")));

    // The new branch starts at the same commit as main, so headBefore remains the right value to
    // compare with after the second join.
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")}, folder);
    const Problem kept = errorOf<Problem>(
        joinMainBranch(git, {}, QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("origin/main"), true, {}));
    EXPECT_EQ(kept.title, u"feature here and main on GitHub have no history in common");
    EXPECT_EQ(fixture.head(QStringLiteral("HEAD"), folder), headBefore);
}
