#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

QStringList option(const QString &key, const QString &value)
{
    return {QStringLiteral("-c"), key + u'=' + value};
}

// A credential helper that answers with the given lines.
void answerCredentialsWith(const GitFixture &fixture, const QString &lines)
{
    const QString script = QDir(fixture.home()).filePath(QStringLiteral("helper.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("#!/bin/sh\nprintf '%1'\n").arg(lines).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.helper"), QStringLiteral("!") + script}, fixture.root());
}

} // namespace

TEST(LocalReleaseIdentity, FillsOnlyWhatGitLacks)
{
    GitFixture fixture;
    const LocalGit git(fixture.work());
    const Identity fallback{QStringLiteral("Fall Back"), QStringLiteral("fb@example.com")};
    EXPECT_TRUE(runTask(commitIdentity(git, fallback)).isEmpty());

    fixture.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("user.email")});
    EXPECT_EQ(runTask(commitIdentity(git, fallback)), option(QStringLiteral("user.email"), QStringLiteral("fb@example.com")));

    fixture.git({QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("user.name")});
    EXPECT_EQ(runTask(commitIdentity(git, fallback)),
        option(QStringLiteral("user.name"), QStringLiteral("Fall Back")) + option(QStringLiteral("user.email"), QStringLiteral("fb@example.com")));

    // No fallback: git's own GitHub login, at GitHub's no-reply domain.
    EXPECT_TRUE(runTask(commitIdentity(git, std::nullopt)).isEmpty());
    struct Row {
        const char *answer;
        std::optional<QString> login;
    };
    const Row rows[] = {
        {"username=octo\\npassword=pw\\n", QStringLiteral("octo")},
        {"username=Personal Access Token\\npassword=pw\\n", std::nullopt},
        {"username=x-access-token\\npassword=pw\\n", std::nullopt},
        {"username=two words\\npassword=pw\\n", std::nullopt},
        {"password=pw\\n", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        answerCredentialsWith(fixture, QString::fromUtf8(row.answer));
        EXPECT_EQ(runTask(storedGitHubLogin(git)), row.login);
    }
    answerCredentialsWith(fixture, QStringLiteral("username=octo\\npassword=pw\\n"));
    EXPECT_EQ(runTask(commitIdentity(git, std::nullopt)),
        option(QStringLiteral("user.name"), QStringLiteral("octo")) + option(QStringLiteral("user.email"), QStringLiteral("octo@users.noreply.github.com")));
    // With a token the stored logins are out of reach, so nothing is found.
    EXPECT_TRUE(runTask(commitIdentity(LocalGit(fixture.work(), QStringLiteral("tok")), std::nullopt)).isEmpty());
}

TEST(LocalReleaseIdentity, StoredPasswordComesFromGitsOwnHelpers)
{
    GitFixture fixture;
    struct Row {
        const char *answer;
        std::optional<QString> password;
    };
    const Row rows[] = {
        {"username=a\\npassword=first\\n", QStringLiteral("first")},
        {"username=a\\n", std::nullopt}, // git would have to ask, and never does
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        answerCredentialsWith(fixture, QString::fromUtf8(row.answer));
        EXPECT_EQ(runTask(LocalGit::storedGitHubToken()), row.password);
    }
}

TEST(LocalReleaseJoin, GitHubsCopyOfTheBranchIsMergedOrTheMergeUndone)
{
    GitFixture fixture;
    const LocalGit git(fixture.work());
    const QList<ReleaseFile> files{{QStringLiteral("own.yml"), QStringLiteral("release's\n")}};
    // Nothing on GitHub for this branch, then nothing new.
    runTask(joinRemoteBranch(git, {}, QStringLiteral("fresh"), QStringLiteral("origin/fresh"), files));
    runTask(joinRemoteBranch(git, {}, QStringLiteral("main"), QStringLiteral("origin/main"), files));

    const QString other = fixture.otherClone();
    fixture.write(QStringLiteral("own.yml"), "theirs\n", other);
    fixture.write(QStringLiteral("README.md"), "theirs\n", other);
    fixture.commitAll(QStringLiteral("Theirs"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
    fixture.write(QStringLiteral("own.yml"), "mine\n");
    fixture.write(QStringLiteral("README.md"), "mine\n");
    fixture.commitAll(QStringLiteral("Mine"));
    const QString head = fixture.head();

    const Problem problem = errorOf<Problem>(joinRemoteBranch(git, {}, QStringLiteral("main"), QStringLiteral("origin/main"), files));
    EXPECT_EQ(problem.title, u"main on GitHub has changes this computer doesn't");
    EXPECT_EQ(problem.detail, u"They touch the same lines as yours. Pull main in GitHub Desktop or Xcode, settle the conflicts, then press Release again.");
    EXPECT_EQ(fixture.head(), head);
    EXPECT_EQ(fixture.read(QStringLiteral("own.yml")), "mine\n");
    EXPECT_FALSE(QFile::exists(QDir(fixture.work()).filePath(QStringLiteral(".git/MERGE_HEAD"))));

    // Only the release's own file in conflict: it takes the release's contents.
    fixture.write(QStringLiteral("README.md"), "theirs\n");
    fixture.commitAll(QStringLiteral("Agree"));
    runTask(joinRemoteBranch(git, {}, QStringLiteral("main"), QStringLiteral("origin/main"), files));
    EXPECT_EQ(fixture.read(QStringLiteral("own.yml")), "release's\n");
    EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("origin/main"), QStringLiteral("HEAD")}), 0);
}

TEST(LocalReleaseJoin, MainThatAlreadyHoldsEarlierWorkIsJoinedKeepingTheBranch)
{
    GitFixture fixture;
    const LocalGit git(fixture.work());
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    fixture.write(QStringLiteral("feature.txt"), "v1\n");
    fixture.commitAll(QStringLiteral("Feature"));
    // GitHub's main got the same content through a squash merge.
    const QString other = fixture.otherClone();
    fixture.write(QStringLiteral("feature.txt"), "v1\n", other);
    fixture.commitAll(QStringLiteral("Squashed feature"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
    fixture.write(QStringLiteral("feature.txt"), "v2\n");
    fixture.commitAll(QStringLiteral("More"));

    QStringList lines;
    runTask(joinMainBranch(git, {}, QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("origin/main"), false,
        [&lines](const QString &line) { lines << line; }));
    EXPECT_EQ(lines, QStringList{QStringLiteral("main already has your earlier work, joining them")});
    EXPECT_EQ(fixture.read(QStringLiteral("feature.txt")), "v2\n");
    EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("origin/main"), QStringLiteral("HEAD")}), 0);
}

TEST(LocalReleaseJoin, KeepMineTakesThisSideAndRemovesWhatThisSideDeleted)
{
    GitFixture fixture;
    const LocalGit git(fixture.work());
    fixture.write(QStringLiteral("gone.txt"), "base\n");
    fixture.commitAll(QStringLiteral("Base"));
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    fixture.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("gone.txt")});
    fixture.write(QStringLiteral("README.md"), "mine\n");
    fixture.commitAll(QStringLiteral("Mine"));
    const QString other = fixture.otherClone();
    fixture.write(QStringLiteral("gone.txt"), "theirs\n", other);
    fixture.write(QStringLiteral("README.md"), "theirs\n", other);
    fixture.commitAll(QStringLiteral("Theirs"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});

    // Without keep-mine nothing happens here.
    const QString head = fixture.head();
    runTask(joinMainBranch(git, {}, QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("origin/main"), false, {}));
    EXPECT_EQ(fixture.head(), head);

    runTask(joinMainBranch(git, {}, QStringLiteral("feature"), QStringLiteral("main"), QStringLiteral("origin/main"), true, {}));
    EXPECT_EQ(fixture.read(QStringLiteral("README.md")), "mine\n");
    EXPECT_FALSE(QFile::exists(QDir(fixture.work()).filePath(QStringLiteral("gone.txt"))));
    EXPECT_EQ(fixture.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("origin/main"), QStringLiteral("HEAD")}), 0);
}
