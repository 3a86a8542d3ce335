#include "app/core/CancelToken.h"
#include "app/github/GitHubGitLogin.h"
#include "app/release/LocalGit.h"
#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

QStringList configKeys(const QProcessEnvironment &env)
{
    QStringList pairs;
    const int count = env.value(QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("0")).toInt();
    for (int i = 0; i < count; ++i)
        pairs << env.value(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i)) + u'=' + env.value(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(i));
    return pairs;
}

} // namespace

TEST(LocalGitEnvironment, NeverPromptsAndGivesTheTokenOnlyToCommandsThatTalkToGitHub)
{
    const LocalGit plain(QDir::tempPath());
    const QProcessEnvironment env = plain.environment({QStringLiteral("push")});
    EXPECT_EQ(env.value(QStringLiteral("GIT_TERMINAL_PROMPT")), u"0");
    EXPECT_TRUE(env.contains(QStringLiteral("GIT_ASKPASS")));
    EXPECT_TRUE(env.value(QStringLiteral("GIT_ASKPASS")).isEmpty());
    EXPECT_TRUE(env.contains(QStringLiteral("SSH_ASKPASS")));
    EXPECT_TRUE(env.value(QStringLiteral("SSH_ASKPASS")).isEmpty());
    EXPECT_FALSE(env.contains(QStringLiteral("GIT_CONFIG_COUNT")));

    const LocalGit withToken(QDir::tempPath(), QStringLiteral("tok"));
    const QString header = QStringLiteral("http.https://github.com/.extraheader=AUTHORIZATION: basic ")
        + QString::fromLatin1(QByteArrayLiteral("x-access-token:tok").toBase64());
    struct Row {
        QStringList arguments;
        QStringList config;
    };
    const Row rows[] = {
        {{QStringLiteral("push"), QStringLiteral("u"), QStringLiteral("r")}, {QStringLiteral("credential.helper="), header}},
        {{QStringLiteral("fetch")}, {QStringLiteral("credential.helper="), header}},
        {{QStringLiteral("ls-remote"), QStringLiteral("--tags")}, {QStringLiteral("credential.helper="), header}},
        // Commands that run the repository's hooks never see the header.
        {{QStringLiteral("-c"), QStringLiteral("user.name=push"), QStringLiteral("commit")}, {QStringLiteral("credential.helper=")}},
        {{QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("push")}, {QStringLiteral("credential.helper=")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        EXPECT_EQ(configKeys(withToken.environment(row.arguments)), row.config);
    }
}

TEST(LocalGitRun, ReturnsMergedTrimmedOutputAndStatus)
{
    QTemporaryDir dir;
    const LocalGit git(dir.path());
    // Only standard error: "not a git repository".
    const LocalGit::Result outside = runTask(git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_NE(outside.status, 0);
    EXPECT_TRUE(outside.output.startsWith(u"fatal:")) << outside.output.toStdString();
    EXPECT_FALSE(outside.output.endsWith(u'\n'));

    // Output that is only blanks gives the empty text; input reaches standard input.
    const LocalGit::Result blank = runTask(git.attempt({QStringLiteral("stripspace")}, QStringLiteral("   \n\n  \n")));
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(blank.output, QString());
    const LocalGit::Result echoed = runTask(git.attempt({QStringLiteral("stripspace")}, QStringLiteral("  one  \n\n\ntwo\n")));
    EXPECT_EQ(echoed.output, u"one\n\ntwo");

    const LocalGit::Failure failure = errorOf<LocalGit::Failure>(git.run({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_EQ(failure.status, 128);
    EXPECT_EQ(failure.arguments, (QStringList{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_EQ(failure.output, outside.output);
}

TEST(LocalGitRun, WithoutGitNothingStarts)
{
    QTemporaryDir dir;
    LocalGit::setExecutableCandidates({dir.filePath(QStringLiteral("no-git")), QStringLiteral("/dev/null")});
    EXPECT_FALSE(LocalGit::gitExecutable());
    const LocalGit git(dir.path());
    errorOf<LocalGit::Missing>(git.attempt({QStringLiteral("status")}));
    EXPECT_EQ(runTask(LocalGit::storedGitHubToken()), std::nullopt);
    LocalGit::setExecutableCandidates({});
    EXPECT_TRUE(LocalGit::gitExecutable());
}

TEST(LocalGitRun, CancelStopsARunningCommand)
{
    QTemporaryDir dir;
    LocalGit git(dir.path());
    git.cancel = CancelToken::make();
    auto token = git.cancel;
    // A command that says it is running and then waits; the cancel comes with its first line.
    git.outputLine = [token](const QString &) { token->cancel(); };
    errorOf<Cancelled>(git.attempt({QStringLiteral("-c"), QStringLiteral("alias.wait=!echo waiting; sleep 30"), QStringLiteral("wait")}));
}

TEST(LocalGitRun, OutputLinesArriveWhileTheCommandRuns)
{
    GitFixture fixture;
    LocalGit git(fixture.work());
    QStringList lines;
    git.outputLine = [&lines](const QString &line) { lines << line; };
    runTask(git.run({QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("HEAD")}));
    EXPECT_EQ(lines, QStringList{QStringLiteral("First")});
}

TEST(LocalGitStoredToken, OnlyTheFirstPasswordLineCounts)
{
    GitFixture fixture;
    EXPECT_EQ(runTask(LocalGit::storedGitHubToken()), std::nullopt);
    fixture.storeCredential(QStringLiteral("octo"), QStringLiteral("s3cret"));
    EXPECT_EQ(runTask(LocalGit::storedGitHubToken()), QStringLiteral("s3cret"));

    // The GitHub client's fallback login asks git the same way.
    LocalGit::installAsGitHubLogin();
    EXPECT_EQ(runTask(GitHubGitLogin::storedToken()), QStringLiteral("s3cret"));
    GitHubGitLogin::setSource({});
}

TEST(LocalGitFolder, ARecordOpensOnlyAReadableFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("code"));
    QDir().mkpath(folder);
    const QByteArray record = LocalGit::bookmark(folder + QStringLiteral("/./"));
    const std::optional<LocalGit::OpenedFolder> opened = LocalGit::folderURL(record);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->folder, QDir::cleanPath(folder));
    EXPECT_FALSE(opened->refreshedBookmark);

    QDir(folder).removeRecursively();
    EXPECT_FALSE(LocalGit::folderURL(record));
    EXPECT_FALSE(LocalGit::folderURL(QByteArrayLiteral("relative/path")));
    EXPECT_FALSE(LocalGit::folderURL(QByteArray("\xff\xfe", 2)));
}

TEST(LocalGitFolder, UserInfoNeverShows)
{
    struct Row {
        const char *url;
        const char *shown;
    };
    const Row rows[] = {
        {"https://user:ghp_secret@github.com/o/r.git", "https://github.com/o/r.git"},
        {"https://ghp_secret@github.com/o/r.git", "https://github.com/o/r.git"},
        {"https://github.com/o/r.git", "https://github.com/o/r.git"},
        {"ssh://git@example.org:22/o/r.git", "ssh://example.org:22/o/r.git"},
        {"git@github.com:o/r.git", "git@github.com:o/r.git"},
        {"me:pw@host.example:o/r.git", "host.example:o/r.git"},
        {"/srv/git/r.git", "/srv/git/r.git"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LocalGit::withoutUserInfo(QString::fromUtf8(row.url)), QString::fromUtf8(row.shown)) << row.url;
}
