#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

TEST(LocalReleaseSnapshot, DescribesTheFolder)
{
    GitFixture fixture;
    fixture.write(QStringLiteral("README.md"), "changed\n");
    fixture.write(QStringLiteral("old name.txt"), "moving\n");
    fixture.commitAll(QStringLiteral("Second"));
    fixture.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
    fixture.write(QStringLiteral("README.md"), "changed again\n");
    fixture.write(QStringLiteral("Caf\u00e9/\u2615.txt"), "coffee");
    fixture.write(QStringLiteral("Sources/Build/Info.plist"), "plist");
    fixture.write(QStringLiteral("docs/building.md"), "doc");
    fixture.write(QStringLiteral("ios/App.xcarchive"), "archive");
    fixture.write(QStringLiteral("signing/dist.p12"), "key");
    fixture.git({QStringLiteral("tag"), QStringLiteral("v0.1")});
    fixture.write(QStringLiteral(".github/workflows/deploy.yml"), "on:\n  push:\n    tags: ['v*']\n");

    const Snapshot snap = runTask(snapshot(fixture.work(), QStringLiteral("Owner/Repo")));
    EXPECT_EQ(snap.branch, u"main");
    EXPECT_EQ(snap.remote, u"origin");
    EXPECT_EQ(snap.mainBranch, u"main");
    EXPECT_EQ(snap.tags, QStringList{QStringLiteral("v0.1")});
    EXPECT_EQ(snap.tagWorkflows, QStringList{QStringLiteral("deploy.yml")});
    // The first line's leading blank survives, a rename names its new path, names come unquoted.
    QStringList changes = snap.changes;
    changes.sort();
    EXPECT_EQ(changes, (QStringList{QStringLiteral(".github/workflows/deploy.yml"), QStringLiteral("Caf\u00e9/\u2615.txt"), QStringLiteral("README.md"),
                           QStringLiteral("docs/building.md"), QStringLiteral("new name.txt")}));
    QStringList skipped = snap.skipped;
    skipped.sort();
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("Sources/Build/Info.plist"), QStringLiteral("ios/App.xcarchive"), QStringLiteral("signing/dist.p12")}));
}

TEST(LocalReleaseSnapshot, FailedChecksSayWhatToDo)
{
    struct Row {
        const char *name;
        std::function<QString(GitFixture &)> prepare; // gives the folder to check
        QString title;
        Problem::Fix fix;
        QString detail;
    };
    const Row rows[] = {
        {"not a repository", [](GitFixture &f) { QDir(f.root()).mkpath(QStringLiteral("plain")); return f.root() + QStringLiteral("/plain"); },
            QStringLiteral("This folder isn't a git repository"), Problem::Fix::chooseFolder, {}},
        {"a subfolder", [](GitFixture &f) { QDir(f.work()).mkpath(QStringLiteral("ios")); return f.work() + QStringLiteral("/ios"); },
            QStringLiteral("Choose the top folder of the repository"), Problem::Fix::chooseFolder,
            QStringLiteral("This is a folder inside work. Choose work itself, so the whole repository can be committed.")},
        {"no remote", [](GitFixture &f) { f.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("origin")}); return f.work(); },
            QStringLiteral("This folder belongs to a different repository"), Problem::Fix::chooseFolder,
            QStringLiteral("It has no GitHub remote, but this app releases from owner/repo. Choose the folder for owner/repo.")},
        {"another repository",
            [](GitFixture &f) {
                f.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), QStringLiteral("https://me:ghp_x@gitlab.com/a/b.git")});
                return f.work();
            },
            QStringLiteral("This folder belongs to a different repository"), Problem::Fix::chooseFolder,
            QStringLiteral("It pushes to https://gitlab.com/a/b.git, but this app releases from owner/repo. Choose the folder for owner/repo.")},
        {"detached", [](GitFixture &f) { f.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")}); return f.work(); },
            QStringLiteral("No branch is checked out"), Problem::Fix::none, {}},
        {"rebase half done", [](GitFixture &f) { QDir(f.work()).mkpath(QStringLiteral(".git/rebase-merge")); return f.work(); },
            QStringLiteral("A merge or rebase is still open"), Problem::Fix::none, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        const QString folder = row.prepare(fixture);
        const Problem problem = errorOf<Problem>(snapshot(folder, QStringLiteral("owner/repo")));
        EXPECT_EQ(problem.title, row.title);
        EXPECT_EQ(problem.fix, row.fix);
        EXPECT_FALSE(problem.output);
        if (!row.detail.isEmpty())
            EXPECT_EQ(problem.detail, row.detail);
    }
}

TEST(LocalReleaseSnapshot, SevenConflictsNameFive)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
    for (int i = 1; i <= 7; ++i)
        fixture.write(QStringLiteral("f%1.txt").arg(i), "side\n");
    fixture.commitAll(QStringLiteral("Side"));
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    for (int i = 1; i <= 7; ++i)
        fixture.write(QStringLiteral("f%1.txt").arg(i), "main\n");
    fixture.commitAll(QStringLiteral("Main"));
    fixture.git({QStringLiteral("merge"), QStringLiteral("side")}, {}, true);
    // The open merge is found first; once its marker is gone the conflicts still show.
    EXPECT_EQ(errorOf<Problem>(snapshot(fixture.work(), fixture.repoFullName())).title, u"A merge or rebase is still open");
    QFile::remove(QDir(fixture.work()).filePath(QStringLiteral(".git/MERGE_HEAD")));
    const Problem problem = errorOf<Problem>(snapshot(fixture.work(), fixture.repoFullName()));
    EXPECT_EQ(problem.title, u"Some files still have conflicts");
    EXPECT_EQ(problem.detail, u"Resolve them first: f1.txt, f2.txt, f3.txt, f4.txt, f5.txt");
}

TEST(LocalReleaseSnapshot, MainBranchWithoutARemoteHead)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("main"), QStringLiteral("trunk")});
    fixture.git({QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/remotes/origin/main")});
    EXPECT_EQ(runTask(snapshot(fixture.work(), fixture.repoFullName())).mainBranch, u"trunk");
    fixture.git({QStringLiteral("branch"), QStringLiteral("master")});
    EXPECT_EQ(runTask(snapshot(fixture.work(), fixture.repoFullName())).mainBranch, u"master");
    fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"), QStringLiteral("refs/remotes/origin/develop")});
    EXPECT_EQ(runTask(snapshot(fixture.work(), fixture.repoFullName())).mainBranch, u"develop");
}

TEST(LocalReleaseSnapshot, BuildOutputRule)
{
    QTemporaryDir dir;
    const auto sized = [&dir](const char *name, qint64 size) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    };
    sized("exact.bin", 52'428'800);
    sized("larger.bin", 52'428'801);
    struct Row {
        const char *path;
        bool build;
    };
    const Row rows[] = {
        {"app/build/outputs/bundle/release/app-release.aab", true},
        {"Sources/Build/Info.plist", true},
        {"ios/App.xcarchive", true},
        {"docs/building.md", false},
        {"deep/mapping.txt", true},
        {"app/output-metadata.json", true},
        {"DerivedData/x", true},
        {"a/.gradle/b", true},
        {"App.xcodeproj/xcuserdata/me.xcuserdatad/x", true},
        {"heap.HPROF", true},
        {"exact.bin", false},
        {"larger.bin", true},
        {"gone.bin", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(isBuildOutput(QString::fromUtf8(row.path), dir.path()), row.build) << row.path;
}

TEST(LocalGitFolders, FindsTheGitHubRepositoryOfAFolder)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("aaa"), QStringLiteral("https://github.com/up/stream.git")});
    EXPECT_EQ(runTask(LocalGit::gitHubRepository(fixture.work())), QStringLiteral("owner/repo"));
    QDir(fixture.work()).mkpath(QStringLiteral("sub"));
    EXPECT_EQ(runTask(LocalGit::folderRepository(fixture.work() + QStringLiteral("/sub"))),
        (LocalGit::FolderState{LocalGit::FolderState::Kind::gitHub, QStringLiteral("owner/repo")}));

    fixture.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("origin")});
    fixture.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("aaa")});
    EXPECT_EQ(runTask(LocalGit::folderRepository(fixture.work())).kind, LocalGit::FolderState::Kind::noRemote);
    fixture.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("lab"), QStringLiteral("https://me:secret@gitlab.com/a/b.git")});
    EXPECT_EQ(runTask(LocalGit::folderRepository(fixture.work())),
        (LocalGit::FolderState{LocalGit::FolderState::Kind::otherRemote, QStringLiteral("https://gitlab.com/a/b.git")}));
    QTemporaryDir outside;
    EXPECT_EQ(runTask(LocalGit::folderRepository(outside.path())).kind, LocalGit::FolderState::Kind::notRepository);

    fixture.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("lab")});
    runTask(LocalGit::addGitHubRemote(fixture.work(), QStringLiteral("me/app")));
    EXPECT_EQ(runTask(LocalGit::gitHubRepository(fixture.work())), QStringLiteral("me/app"));
    const LocalGit::Failure again = errorOf<LocalGit::Failure>(LocalGit::addGitHubRemote(fixture.work(), QStringLiteral("me/app")));
    EXPECT_NE(again.status, 0);
}

// Choosing a folder runs git only once the refs are looked at by lstat: listing the remotes reads
// the checked-out branch's ref, and git reading a pipe there would wait for good. Each is told,
// with the folder left as it was, and names the step that is there: choosing the folder again.
TEST(LocalGitFolders, AFolderWhoseRefsHoldAPipeOrALinkIsToldAtOnce)
{
    struct Row
    {
        const char *name;
        QString setup;
        QString title;
    };
    const Row rows[] = {
        {"a pipe as the checked-out branch", QStringLiteral("rm .git/refs/heads/main && mkfifo .git/refs/heads/main"),
            QStringLiteral("Git's refs in this folder hold something that isn't a file")},
        {"the checked-out branch a link to a pipe",
            QStringLiteral("mkfifo ../stuck && rm .git/refs/heads/main && ln -s \"$PWD/../stuck\" .git/refs/heads/main"),
            QStringLiteral("Git's refs in this folder hold a link")},
        {"the checked-out branch a link to /dev/zero", QStringLiteral("rm .git/refs/heads/main && ln -s /dev/zero .git/refs/heads/main"),
            QStringLiteral("Git's refs in this folder hold a link")},
        {"a pipe among the tags", QStringLiteral("mkdir -p .git/refs/tags && mkfifo .git/refs/tags/v1"),
            QStringLiteral("Git's refs in this folder hold something that isn't a file")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        releasetest::shell(fixture.work(), row.setup);
        const QByteArray head = fixture.read(QStringLiteral(".git/HEAD"));

        const LocalGit::FolderState state = runTask(LocalGit::folderRepository(fixture.work()));
        EXPECT_EQ(state.kind, LocalGit::FolderState::Kind::refsInTheWay);
        EXPECT_TRUE(state.text.startsWith(row.title + QStringLiteral(". In this folder .git/refs/"))) << state.text.toStdString();
        EXPECT_TRUE(state.text.contains(u"choose the folder again")) << state.text.toStdString();
        EXPECT_FALSE(state.text.contains(u"Release again")) << state.text.toStdString();
        EXPECT_EQ(fixture.read(QStringLiteral(".git/HEAD")), head);
    }
}

TEST(LocalGitFolders, ReachingGitHubWithAndWithoutALogin)
{
    GitFixture fixture;
    // The HTTPS address is served by the bare repository.
    runTask(LocalGit::remoteBranches(fixture.work(), fixture.repoFullName(), QStringLiteral("token")));
    runTask(LocalGit::remoteBranches(fixture.work(), fixture.repoFullName(), std::nullopt));
    // A repository GitHub doesn't have, served here by a folder that holds none.
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("url.%1/missing.git.insteadOf").arg(fixture.root()),
                    QStringLiteral("https://github.com/nobody/nothing.git")},
        fixture.root());
    const Problem missing = errorOf<Problem>(LocalGit::remoteBranches(fixture.work(), QStringLiteral("nobody/nothing"), std::nullopt));
    EXPECT_EQ(missing.title, u"Git couldn't reach GitHub");
}
