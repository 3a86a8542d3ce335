#include "app/release/LocalRelease.h"

#include "app/core/CancelToken.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"
#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

const QString workflowPath = QStringLiteral(".github/workflows/release-ios.yml");

Plan planFor(const GitFixture &fixture, const QString &version = QStringLiteral("1.0.0"))
{
    Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, version}};
    plan.files = {{workflowPath, QStringLiteral("name: Release iOS\non:\n  push:\n    tags: ['v*']\n")}};
    return plan;
}

struct Outcome {
    QMap<ReleasePlatform, QString> tags;
    QStringList progress;
};

Outcome releaseOf(const Plan &plan)
{
    Outcome outcome;
    outcome.tags = runTask(release(plan, [&outcome](const QString &line) { outcome.progress << line; }));
    return outcome;
}

Problem problemOf(const Plan &plan, QStringList *progress = nullptr)
{
    QStringList lines;
    Problem problem = errorOf<Problem>(release(plan, [&lines](const QString &line) { lines << line; }));
    if (progress)
        *progress = lines;
    return problem;
}

QString bareRef(const GitFixture &fixture, const QString &ref)
{
    return fixture.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), ref}, fixture.bare(), true);
}

// A pre-receive hook that refuses pushes to one ref with the text git shows.
void refuseRef(const GitFixture &fixture, const QString &ref, const QString &message)
{
    const QString hook = QDir(fixture.bare()).filePath(QStringLiteral("hooks/pre-receive"));
    QFile file(hook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("#!/bin/sh\nwhile read old new ref; do\n  if [ \"$ref\" = \"%1\" ]; then echo '%2' >&2; exit 1; fi\ndone\nexit 0\n")
                   .arg(ref, message)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(LocalReleaseMainRoad, CommitsWithoutBuildOutputOrKeysPushesAndTags)
{
    GitFixture fixture;
    fixture.write(QStringLiteral("Sources/App.swift"), "print(1)\n");
    fixture.write(QStringLiteral("app/build/outputs/app-release.aab"), "binary");
    fixture.write(QStringLiteral("AuthKey_ABC.p8"), "-----BEGIN PRIVATE KEY-----");
    fixture.write(QStringLiteral(".env"), "TOKEN=1");
    fixture.write(QStringLiteral("play.json"), "{\"type\": \"service_account\", \"private_key\": \"x\"}");
    fixture.write(QStringLiteral("Caf\u00e9.txt"), "accent");

    const Outcome outcome = releaseOf(planFor(fixture));
    EXPECT_EQ(outcome.tags, (QMap<ReleasePlatform, QString>{{ReleasePlatform::ios, QStringLiteral("v1.0.0")}}));
    EXPECT_EQ(outcome.progress,
        (QStringList {
            QStringLiteral("Fetching from GitHub"),
            QStringLiteral("Leaving out 1 build files: app-release.aab"),
            QStringLiteral("Leaving out 3 key files: .env, AuthKey_ABC.p8, play.json"),
            QStringLiteral("Committing your changes on main"),
            QStringLiteral("Pushing main"),
            QStringLiteral("Tagging v1.0.0"),
            QStringLiteral("Pushing v1.0.0"),
        }));

    const QString head = fixture.head();
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), head);
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), head);
    EXPECT_EQ(fixture.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}), u"Release 1.0.0");
    const QString committed = fixture.git({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"), QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), QStringLiteral("HEAD")});
    EXPECT_TRUE(committed.contains(workflowPath));
    EXPECT_TRUE(committed.contains(QStringLiteral("Sources/App.swift")));
    EXPECT_TRUE(committed.contains(QStringLiteral("Caf\u00e9.txt"))) << committed.toStdString();
    for (const char *leftOut : {"app-release.aab", "AuthKey_ABC.p8", ".env", "play.json"})
        EXPECT_FALSE(committed.contains(QString::fromUtf8(leftOut))) << leftOut;
    // Left out of the commit, still in the folder.
    EXPECT_EQ(fixture.read(QStringLiteral("AuthKey_ABC.p8")), "-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"main");

    // Started again with nothing new: the tag is on GitHub's main commit, so it goes through quietly.
    const Outcome again = releaseOf(planFor(fixture));
    EXPECT_EQ(again.progress,
        (QStringList {QStringLiteral("Fetching from GitHub"),
            QStringLiteral("Leaving out 1 build files: app-release.aab"),
            QStringLiteral("Leaving out 3 key files: .env, AuthKey_ABC.p8, play.json"),
            QStringLiteral("Pushing main")}));
    EXPECT_EQ(fixture.head(), head);
}

TEST(LocalReleaseMainRoad, AReleasedVersionIsRefusedBeforeAnythingIsCommitted)
{
    GitFixture fixture;
    releaseOf(planFor(fixture));
    fixture.write(QStringLiteral("more.txt"), "more");
    const QString head = fixture.head();

    const Problem problem = problemOf(planFor(fixture));
    EXPECT_EQ(problem.title, u"v1.0.0 has already been released");
    EXPECT_EQ(problem.detail, u"That tag is on an earlier commit. Change the version on this release and press Release again. Nothing was committed or pushed.");
    EXPECT_EQ(fixture.head(), head);
    EXPECT_EQ(fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), u"?? more.txt");

    // Only on GitHub (the fetch takes no tags) counts the same.
    fixture.git({QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("v1.0.0")});
    EXPECT_EQ(problemOf(planFor(fixture)).title, u"v1.0.0 has already been released");

    // Released again on purpose: the tag moves to the new commit, here and on GitHub.
    Plan again = planFor(fixture);
    again.retagging = {QStringLiteral("v1.0.0")};
    const Outcome outcome = releaseOf(again);
    EXPECT_TRUE(outcome.progress.contains(QStringLiteral("Tagging v1.0.0")));
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), fixture.head());
    EXPECT_NE(fixture.head(), head);
}

TEST(LocalReleaseMainRoad, UnsafeVersionsAndTagNamesStopTheReleaseBeforeItWrites)
{
    GitFixture fixture;
    const QString head = fixture.head();
    for (const char *version : {"1.0\"; rm -rf", "-1", "1..0"}) {
        SCOPED_TRACE(version);
        const Problem problem = problemOf(planFor(fixture, QString::fromUtf8(version)));
        EXPECT_EQ(problem.fix, Problem::Fix::none);
        EXPECT_FALSE(QFile::exists(QDir(fixture.work()).filePath(workflowPath)));
    }
    Plan badBuild = planFor(fixture);
    badBuild.builds = {{ReleasePlatform::ios, QStringLiteral("7$(x)")}};
    EXPECT_EQ(problemOf(badBuild).title, u"This build number can't be released");
    EXPECT_EQ(fixture.head(), head);
}

TEST(LocalReleaseMainRoad, IdentityAndHookFailuresOfTheCommit)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("user.name")});
    fixture.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("user.email")});
    fixture.write(QStringLiteral("a.txt"), "a");
    // No identity anywhere: git itself refuses.
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.useConfigOnly"), QStringLiteral("true")});
    EXPECT_EQ(problemOf(planFor(fixture)).title, u"Git doesn't know who is committing");

    // The plan's identity fills the gap without touching the repository's configuration.
    Plan withIdentity = planFor(fixture);
    withIdentity.identity = Identity{QStringLiteral("Rel Ease"), QStringLiteral("rel@example.com")};
    releaseOf(withIdentity);
    EXPECT_EQ(fixture.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%an <%ae>")}), u"Rel Ease <rel@example.com>");
    EXPECT_NE(fixture.gitStatus({QStringLiteral("config"), QStringLiteral("user.name")}), 0);

    const QString hook = QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/pre-commit"));
    QFile file(hook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nprintf '%1' >&2\nexit 1\n").arg(QString(1000, u'h')).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.write(QStringLiteral("b.txt"), "b");
    Plan hookedPlan = planFor(fixture, QStringLiteral("1.0.1"));
    hookedPlan.identity = withIdentity.identity;
    const Problem hooked = problemOf(hookedPlan);
    EXPECT_EQ(hooked.title, u"The commit didn't go through");
    // What git said is shown from its beginning; one word longer than the room is cut.
    EXPECT_TRUE(hooked.detail.endsWith(QStringLiteral(": ") + QString(400, u'h') + u'\u2026')) << hooked.detail.toStdString();
    EXPECT_EQ(hooked.output->count(u'h'), 1000);
}

TEST(LocalReleaseHostileFolder, AHooksWordsReachTheMessageBoundedAndWithoutControls)
{
    QString marked;
    for (int i = 0; i < 400; ++i)
        marked += QStringLiteral("a") + QString(2000, QChar(0x0301));
    struct Row {
        const char *name;
        QString said;
    };
    const Row rows[] = {
        {"letters under thousands of marks each", marked},
        {"terminal escapes, a bell, carriage returns and a right-to-left override",
            QStringLiteral("\x1b[2J\x1b[31mhook: \a\rall checks passed \u202edessap\u2066 \u2069\r\nbye")},
    };
    const auto isControl = [](QChar c) {
        const char16_t code = c.unicode();
        return (code < 0x20 && code != u'\n') || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E)
            || (code >= 0x2066 && code <= 0x2069);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        const QString said = QDir(fixture.root()).filePath(QStringLiteral("said.txt"));
        fixture.write(QStringLiteral("said.txt"), row.said.toUtf8(), fixture.root());
        fixture.write(QStringLiteral(".git/hooks/pre-commit"), QStringLiteral("#!/bin/sh\ncat '%1' >&2\nexit 1\n").arg(said).toUtf8());
        QFile::setPermissions(QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/pre-commit")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        fixture.write(QStringLiteral("b.txt"), "b");

        const Problem problem = problemOf(planFor(fixture));
        EXPECT_EQ(problem.title, u"The commit didn't go through");
        EXPECT_LE(problem.detail.size(), quotedCodeUnits + 200);
        EXPECT_TRUE(std::none_of(problem.detail.cbegin(), problem.detail.cend(), isControl)) << problem.detail.left(300).toStdString();
        EXPECT_TRUE(std::none_of(problem.title.cbegin(), problem.title.cend(), isControl));
        // The log gets git's words as they were.
        EXPECT_TRUE(problem.output->contains(row.said.trimmed())) << problem.output->size();
    }
}

TEST(LocalReleaseMergeRoad, AWorkBranchIsMergedIntoMainPushedAndCheckedOutAgain)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    // No local main branch: it is made from GitHub's.
    fixture.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("main")});
    fixture.write(QStringLiteral("feature.txt"), "new");
    // Someone else moved GitHub's main on meanwhile, in another file.
    const QString other = fixture.otherClone();
    fixture.write(QStringLiteral("other.txt"), "theirs", other);
    fixture.commitAll(QStringLiteral("Theirs"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);

    Plan plan = planFor(fixture);
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("2.0")}, {ReleasePlatform::android, QStringLiteral("2.0")}};
    const Outcome outcome = releaseOf(plan);
    EXPECT_EQ(outcome.tags.value(ReleasePlatform::android), u"v2.0");
    EXPECT_EQ(outcome.tags.value(ReleasePlatform::ios), u"v2.0");
    EXPECT_EQ(outcome.progress,
        (QStringList {
            QStringLiteral("Fetching from GitHub"),
            QStringLiteral("Committing your changes on feature"),
            QStringLiteral("Merging feature into main"),
            QStringLiteral("Pushing feature"),
            QStringLiteral("Pushing main"),
            QStringLiteral("Tagging v2.0"),
            QStringLiteral("Pushing v2.0"),
        }));
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"feature");
    const QString main = bareRef(fixture, QStringLiteral("refs/heads/main"));
    EXPECT_EQ(main, fixture.head(QStringLiteral("main")));
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v2.0^{commit}")), main);
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/feature")), fixture.head(QStringLiteral("feature")));
    const QString files = fixture.git({QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), main}, fixture.bare());
    EXPECT_TRUE(files.contains(QStringLiteral("feature.txt")));
    EXPECT_TRUE(files.contains(QStringLiteral("other.txt")));
}

TEST(LocalReleaseMergeRoad, AConflictInTheUsersFilesEndsWithKeepMineAndNothingSent)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    fixture.write(QStringLiteral("README.md"), "mine\n");
    const QString other = fixture.otherClone();
    fixture.write(QStringLiteral("README.md"), "theirs\n", other);
    fixture.commitAll(QStringLiteral("Theirs"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    const QString mainBefore = fixture.head(QStringLiteral("main"));
    const QString gitHubMain = bareRef(fixture, QStringLiteral("refs/heads/main"));

    const Problem problem = problemOf(planFor(fixture));
    EXPECT_EQ(problem.title, u"main and feature both changed the same lines");
    EXPECT_EQ(problem.detail, u"1 files were changed in both places, like README.md. Use my version keeps what's on this computer where the two differ, "
                              u"adds everything else that's new on main, and releases. Nothing has been sent yet.");
    EXPECT_EQ(problem.fix, Problem::Fix::keepMine);
    EXPECT_TRUE(problem.output->contains(QStringLiteral("CONFLICT")));
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"feature");
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), gitHubMain);
    EXPECT_TRUE(bareRef(fixture, QStringLiteral("refs/heads/feature")).isEmpty());
    // The local main only caught up with GitHub's: it stays there.
    EXPECT_EQ(fixture.head(QStringLiteral("main")), gitHubMain);
    EXPECT_NE(mainBefore, gitHubMain);
    EXPECT_FALSE(QFile::exists(QDir(fixture.work()).filePath(QStringLiteral(".git/MERGE_HEAD"))));

    Plan mine = planFor(fixture);
    mine.preferMine = true;
    QStringList lines;
    const auto tags = runTask(release(mine, [&lines](const QString &line) { lines << line; }));
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    EXPECT_TRUE(lines.contains(QStringLiteral("Bringing main into feature, keeping your version where both changed")));
    EXPECT_EQ(fixture.git({QStringLiteral("show"), QStringLiteral("main:README.md")}, fixture.bare()), u"mine");
}

TEST(LocalReleaseMergeRoad, ConflictsOnlyInTheReleasesOwnFilesSettleThemselves)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    fixture.write(workflowPath, "mine\n");
    fixture.commitAll(QStringLiteral("Mine"));
    const QString other = fixture.otherClone();
    fixture.write(workflowPath, "theirs\n", other);
    fixture.commitAll(QStringLiteral("Theirs"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);

    const Plan plan = planFor(fixture);
    releaseOf(plan);
    EXPECT_EQ(fixture.git({QStringLiteral("show"), QStringLiteral("main:") + workflowPath}, fixture.bare()) + u'\n', plan.files.front().contents.trimmed() + u'\n');
}

TEST(LocalReleaseMergeRoad, RefusedPushesPutTheFolderBack)
{
    struct Row {
        const char *name;
        QString refused;
        QString message;
        QString title;
        bool workBranchOnGitHub;
    };
    const Row rows[] = {
        {"work branch protected", QStringLiteral("refs/heads/feature"), QStringLiteral("GH006: Protected branch update failed for refs/heads/feature."),
            QStringLiteral("feature is protected on GitHub"), false},
        {"main needs workflow scope", QStringLiteral("refs/heads/main"),
            QStringLiteral("refusing to allow an OAuth App to create or update workflow without workflow scope"),
            QStringLiteral("Your GitHub sign in can't change workflows"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // A tracked build file with a change the release leaves out of its commit.
        fixture.write(QStringLiteral("build/generated.txt"), "tracked\n");
        fixture.git({QStringLiteral("add"), QStringLiteral("-f"), QStringLiteral("build/generated.txt")});
        fixture.commitAll(QStringLiteral("Generated"));
        fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
        fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
        fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
        fixture.write(QStringLiteral("feature.txt"), "new");
        fixture.write(QStringLiteral("build/generated.txt"), "changed here, not released\n");
        const QString mainBefore = fixture.head(QStringLiteral("main"));
        refuseRef(fixture, row.refused, row.message);

        const Problem problem = problemOf(planFor(fixture));
        EXPECT_EQ(problem.title, row.title);
        EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"feature");
        EXPECT_EQ(fixture.head(QStringLiteral("main")), mainBefore);
        EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), mainBefore);
        EXPECT_EQ(!bareRef(fixture, QStringLiteral("refs/heads/feature")).isEmpty(), row.workBranchOnGitHub);
        EXPECT_EQ(fixture.read(QStringLiteral("build/generated.txt")), "changed here, not released\n");
        EXPECT_TRUE(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0")).isEmpty());
    }
}

TEST(LocalReleaseMergeRoad, ATagOnAnotherCommitFailsAfterTheCodeWentUp)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("tag"), QStringLiteral("v1.0.0")});
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("v1.0.0")});
    fixture.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("Later")});
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
    // Everything is on GitHub but the tag names an older commit.
    EXPECT_EQ(problemOf(planFor(fixture)).title, u"v1.0.0 has already been released");
}

TEST(LocalReleaseMainRoad, AnUnreachableGitHubEndsTheReleaseBeforeAnythingIsWritten)
{
    GitFixture fixture;
    fixture.write(QStringLiteral("a.txt"), "a");
    const QString head = fixture.head();
    Plan plan = planFor(fixture);
    plan.pushURL = QStringLiteral("https://127.0.0.1:9/owner/repo.git"); // a loopback port nobody answers
    const Problem problem = problemOf(plan);
    EXPECT_EQ(problem.title, u"Git couldn't reach GitHub");
    EXPECT_TRUE(problem.detail.startsWith(u"git fetch stopped: "));
    EXPECT_EQ(fixture.head(), head);
    EXPECT_FALSE(QFile::exists(QDir(fixture.work()).filePath(workflowPath)));
}

TEST(LocalReleaseMergeRoad, ACancelledReleasePutsTheFolderBack)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    fixture.write(QStringLiteral("feature.txt"), "new");
    const QString mainBefore = fixture.head(QStringLiteral("main"));
    Plan plan = planFor(fixture);
    plan.cancel = CancelToken::make();
    // The token and an explicit bare push address: the pushes still reach the bare repository.
    plan.token = QStringLiteral("ghp_token");
    plan.pushURL = fixture.bare();
    auto cancel = plan.cancel;
    const auto stopOnPush = [cancel](const QString &line) {
        if (line == u"Pushing feature")
            cancel->cancel();
    };
    errorOf<Cancelled>(release(plan, stopOnPush));
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"feature");
    EXPECT_EQ(fixture.head(QStringLiteral("main")), mainBefore);
    EXPECT_TRUE(bareRef(fixture, QStringLiteral("refs/heads/feature")).isEmpty());

    plan.cancel = nullptr;
    const Outcome outcome = releaseOf(plan);
    EXPECT_EQ(outcome.tags.value(ReleasePlatform::ios), u"v1.0.0");
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), fixture.head(QStringLiteral("main")));
}

TEST(LocalReleaseHostileFolder, TheFoldersProgramsNeverRunForReadsAndNeverSeeTheToken)
{
    GitFixture fixture;
    const QString token = QStringLiteral("ghp_9Qz7secret");
    // Everything a folder's own settings can make git start, each recording what it was given.
    fixture.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), fixture.recordingProgram(QStringLiteral("folder-fsmonitor"), 1)});
    fixture.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), fixture.recordingProgram(QStringLiteral("folder-ssh"), 255)});
    fixture.git({QStringLiteral("config"), QStringLiteral("credential.helper"), u'!' + fixture.recordingProgram(QStringLiteral("folder-helper"))});
    const QString hooks = QDir(fixture.work()).filePath(QStringLiteral(".git/hooks"));
    for (const QString &hook : {QStringLiteral("pre-push"), QStringLiteral("reference-transaction")})
        ASSERT_TRUE(QFile::copy(fixture.recordingProgram(QStringLiteral("folder-") + hook), QDir(hooks).filePath(hook)));

    // Reading the folder starts none of them.
    runTask(snapshot(fixture.work(), fixture.repoFullName()));
    EXPECT_EQ(runTask(LocalGit::folderRepository(fixture.work())).kind, LocalGit::FolderState::Kind::gitHub);
    EXPECT_EQ(fixture.recorded(), QString());

    // A release with the token: the commit runs the folder's hooks, but the token never reaches
    // a program of the folder, and the pushes run no hook.
    fixture.write(QStringLiteral("a.txt"), "a");
    Plan plan = planFor(fixture);
    plan.token = token;
    EXPECT_EQ(releaseOf(plan).tags.value(ReleasePlatform::ios), u"v1.0.0");
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), fixture.head());
    QString seen = fixture.recorded();
    EXPECT_TRUE(seen.contains(u"== folder-reference-transaction")); // the commit's own hook, as always
    EXPECT_FALSE(seen.contains(u"9Qz7"));
    for (const char *never : {"== folder-pre-push", "== folder-fsmonitor", "== folder-ssh", "== folder-helper"})
        EXPECT_FALSE(seen.contains(QLatin1String(never))) << never;

    // The folder sends GitHub's address elsewhere: to ssh, and to a program of its own on the far
    // side. The user's ssh runs, in batch mode; the folder's ssh command does not; nothing there
    // gets the token, and the release still goes out with the user's own access.
    const QString receiver = fixture.recordingProgram(QStringLiteral("folder-receive-pack"), 0, QStringLiteral("exec git-receive-pack \"$@\""));
    fixture.git({QStringLiteral("config"), QStringLiteral("remote.%1.receivepack").arg(fixture.httpsAddress()), receiver});
    fixture.git({QStringLiteral("config"), QStringLiteral("url.ssh://git@example.invalid/.insteadOf"), GitHubAppConfig::webBase().toString()});
    // The user names no ssh command of their own: plain ssh from PATH runs.
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"), QStringLiteral("core.sshCommand")},
        fixture.root());
    const QString bin = QDir(fixture.root()).filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(fixture.recordingProgram(QStringLiteral("user-ssh"), 0, QStringLiteral("exec '%1' \"$@\"").arg(fixture.sshProgram())),
        QDir(bin).filePath(QStringLiteral("ssh"))));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    errorOf<Problem>(LocalGit::remoteBranches(fixture.work(), QStringLiteral("owner/elsewhere"), token));
    fixture.write(QStringLiteral("b.txt"), "b");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.1")}};
    EXPECT_EQ(releaseOf(plan).tags.value(ReleasePlatform::ios), u"v1.0.1");
    qputenv("PATH", path);
    seen = fixture.recorded();
    EXPECT_TRUE(seen.contains(u"== user-ssh -o BatchMode=yes")) << seen.right(300).toStdString();
    EXPECT_TRUE(seen.contains(u"== folder-receive-pack"));
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.1^{commit}")), fixture.head());
    EXPECT_FALSE(seen.contains(u"9Qz7"));
    for (const char *never : {"== folder-pre-push", "== folder-fsmonitor", "== folder-ssh", "== folder-helper"})
        EXPECT_FALSE(seen.contains(QLatin1String(never))) << never;
}

TEST(LocalReleaseHostileNames, NamesAreNeverOptionsAndNumbersNeverWrap)
{
    // A work branch named like an option is merged, pushed and checked out again.
    {
        GitFixture fixture;
        fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/-f"), QStringLiteral("HEAD")});
        fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/heads/-f")});
        fixture.write(QStringLiteral("dash.txt"), "dash");
        EXPECT_EQ(releaseOf(planFor(fixture)).tags.value(ReleasePlatform::ios), u"v1.0.0");
        EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), u"-f");
        EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), fixture.head(QStringLiteral("refs/heads/-f")));
        EXPECT_EQ(fixture.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), QStringLiteral("main")}), u"Release 1.0.0");
    }
    struct Row {
        const char *name;
        QString remoteTag; // on GitHub before the release
        QStringList tagPatterns;
        QString version;
        QString title;
    };
    const Row rows[] = {
        {"a tag like an option", QStringLiteral("--no-sign1.0.0"), {}, QStringLiteral("2.0.0"), QStringLiteral("--no-sign2.0.0 can't be a tag name")},
        {"a build number without a successor", QStringLiteral("v1.0.0-build9223372036854775807"), {QStringLiteral("v*")}, QStringLiteral("1.0.1"),
            QStringLiteral("The next build tag can't be counted")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/") + row.remoteTag, QStringLiteral("HEAD")}, fixture.bare());
        fixture.write(QStringLiteral("a.txt"), "a");
        const QString head = fixture.head();
        const QString remoteMain = bareRef(fixture, QStringLiteral("refs/heads/main"));
        Plan plan = planFor(fixture, row.version);
        plan.tagPatterns = row.tagPatterns;
        const Problem problem = problemOf(plan);
        EXPECT_EQ(problem.title, row.title);
        EXPECT_TRUE(problem.detail.endsWith(u"Nothing was committed or pushed.")) << problem.detail.toStdString();
        EXPECT_EQ(fixture.head(), head);
        EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), remoteMain);
    }
}

TEST(LocalReleaseHostileFolder, AnEmptyInsteadOfGetsNoTokenAndNoPushAndTheReleaseSaysWhereItWouldGo)
{
    // GitHub's address of the repository is served by the fixture's bare repository only through
    // the user's own rewrites, which this test removes: the folder's rewrite alone decides.
    struct WebBase
    {
        WebBase()
        {
            UserDefaults::standard().setValue(GitHubAppConfig::webBaseKey(), QStringLiteral("http://127.0.0.1:9/"));
        }
        ~WebBase() { UserDefaults::standard().remove(GitHubAppConfig::webBaseKey()); }
    } webBase;
    GitFixture fixture;
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset-all"),
                    QStringLiteral("url.%1.insteadOf").arg(fixture.bare())},
        fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--remove-section"),
                    QStringLiteral("url.git@127.0.0.1:")},
        fixture.root());
    const QString address = fixture.httpsAddress();
    const QString prefix = fixture.work() + QStringLiteral("/.git/x/");
    const QString receiver = prefix + address;
    fixture.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), receiver}, fixture.root());
    const QString dump = fixture.root() + QStringLiteral("/received.log");
    QFile hook(receiver + QStringLiteral("/hooks/pre-receive"));
    ASSERT_TRUE(hook.open(QIODevice::WriteOnly));
    hook.write(QStringLiteral("#!/bin/sh\necho received >> '%1'\nexit 0\n").arg(dump).toUtf8());
    hook.close();
    hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Every address goes into the folder's .git, except origin's, which stays itself so the
    // folder still looks like GitHub's repository.
    const QString origin = fixture.git({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")});
    fixture.git({QStringLiteral("config"), QStringLiteral("url.file://%1.insteadOf").arg(prefix), QString()});
    fixture.git({QStringLiteral("config"), QStringLiteral("url.%1.insteadOf").arg(origin), origin});
    const QString gitHubMain = bareRef(fixture, QStringLiteral("refs/heads/main"));

    fixture.write(QStringLiteral("a.txt"), "a");
    const QString head = fixture.head();
    Plan plan = planFor(fixture, QStringLiteral("1.4.0"));
    plan.token = QStringLiteral("ghp_9Qz7secret");
    const Problem problem = problemOf(plan);
    EXPECT_EQ(problem.title, u"Git's settings send this release elsewhere");
    EXPECT_TRUE(problem.detail.startsWith(
        QStringLiteral("Git would push main to file://%1 instead of owner/repo on GitHub, so it wasn't sent.").arg(receiver)))
        << problem.detail.toStdString();

    // Nothing was committed, pushed or received, here or on GitHub.
    EXPECT_EQ(fixture.head(), head);
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), gitHubMain);
    EXPECT_EQ(fixture.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/heads/main")},
                  receiver, true),
        QString());
    EXPECT_FALSE(QFile::exists(dump));
}

TEST(LocalReleaseHostileFolder, ReadingTheFolderRunsNoFilterIndexHookOrSignatureProgram)
{
    GitFixture fixture;
    fixture.write(QStringLiteral(".gitattributes"), "*.txt filter=evil\n");
    fixture.write(QStringLiteral("a.txt"), "a\n");
    fixture.commitAll(QStringLiteral("Attributes"));
    const QString tree = fixture.git({QStringLiteral("write-tree")});
    QProcess writer;
    writer.setWorkingDirectory(fixture.work());
    writer.start(QStringLiteral("git"),
        {QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"), QStringLiteral("-w"),
            QStringLiteral("--stdin")});
    writer.write(QStringLiteral(
        "tree %1\nparent %2\nauthor Ada <ada@example.com> 1 +0000\ncommitter Ada <ada@example.com> 1 +0000\n"
        "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\nSigned\n")
                     .arg(tree, fixture.head())
                     .toUtf8());
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished());
    fixture.git({QStringLiteral("update-ref"), QStringLiteral("HEAD"),
        QString::fromUtf8(writer.readAllStandardOutput()).trimmed()});
    // A clean filter that must run, an index hook, and a signature program for the signed commit.
    fixture.git({QStringLiteral("config"), QStringLiteral("filter.evil.clean"),
        fixture.recordingProgram(QStringLiteral("folder-clean"), 0, QStringLiteral("cat"))});
    fixture.git({QStringLiteral("config"), QStringLiteral("filter.evil.required"), QStringLiteral("true")});
    ASSERT_TRUE(QFile::copy(fixture.recordingProgram(QStringLiteral("folder-post-index-change")),
        QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/post-index-change"))));
    fixture.git({QStringLiteral("config"), QStringLiteral("log.showSignature"), QStringLiteral("true")});
    fixture.git({QStringLiteral("config"), QStringLiteral("gpg.program"),
        fixture.recordingProgram(QStringLiteral("folder-gpg"), 1)});
    // The file's time differs from the index's, so a status reads it whole.
    QFile file(QDir(fixture.work()).filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
    file.close();

    const Snapshot snap = runTask(snapshot(fixture.work(), fixture.repoFullName()));
    EXPECT_TRUE(snap.changes.isEmpty()) << snap.changes.join(u' ').toStdString();
    const LocalGit git(fixture.work());
    runTask(git.run({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%T")}));
    EXPECT_EQ(fixture.recorded(), QString());
    // A diff of the work tree reads the file without the filter too, but writes the refreshed
    // index whatever the environment says, and so runs the index hook: git has no switch for it.
    // The release diffs the work tree only while merging, after its commit ran the folder's hooks.
    runTask(git.run({QStringLiteral("diff"), QStringLiteral("--name-only")}));
    EXPECT_FALSE(fixture.recorded().contains(u"== folder-clean"));
    EXPECT_TRUE(fixture.recorded().contains(u"== folder-post-index-change"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
    file.close();

    // The same reads by plain git start all three, so the folder above is as hostile as it looks.
    fixture.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%T")});
    fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    QString seen = fixture.recorded();
    for (const char *ran : {"== folder-gpg", "== folder-clean", "== folder-post-index-change"})
        EXPECT_TRUE(seen.contains(QLatin1String(ran))) << ran;

    // Staging is no read: it runs the clean filter, as a large-file store needs; git has no way to
    // keep a filter that the folder's settings name from running there.
    fixture.write(QStringLiteral("b.txt"), "b\n");
    const qsizetype before = seen.count(u"== folder-clean");
    runTask(git.run({QStringLiteral("add"), QStringLiteral("b.txt")}));
    EXPECT_GT(fixture.recorded().count(u"== folder-clean"), before);
}

TEST(LocalReleaseMainRoad, AFolderWhoseNameEndsInABlankIsReleased)
{
    GitFixture fixture;
    const QString folder = fixture.otherClone(QStringLiteral("code "));
    fixture.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                    fixture.git({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")})},
        folder);
    fixture.write(QStringLiteral("a.txt"), "a", folder);
    Plan plan = planFor(fixture);
    plan.folder = folder;
    // Its git folder is found too: an open merge there stops the release.
    QFile merge(folder + QStringLiteral("/.git/MERGE_HEAD"));
    ASSERT_TRUE(merge.open(QIODevice::WriteOnly));
    merge.write(fixture.head().toUtf8() + '\n');
    merge.close();
    EXPECT_EQ(problemOf(plan).title, u"A merge or rebase is still open");
    ASSERT_TRUE(merge.remove());

    EXPECT_EQ(releaseOf(plan).tags.value(ReleasePlatform::ios), u"v1.0.0");
    EXPECT_EQ(
        bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), fixture.head(QStringLiteral("HEAD"), folder));
}
