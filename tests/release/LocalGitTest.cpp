#include "app/core/CancelToken.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubGitLogin.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/support/FakeServer.h"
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

TEST(LocalGitEnvironment, NeverPromptsAndKeepsTheFoldersProgramsAndTheTokenApart)
{
    const LocalGit plain(QDir::tempPath());
    const QProcessEnvironment env = plain.environment({QStringLiteral("status")});
    EXPECT_EQ(env.value(QStringLiteral("GIT_TERMINAL_PROMPT")), u"0");
    EXPECT_TRUE(env.contains(QStringLiteral("GIT_ASKPASS")));
    EXPECT_TRUE(env.value(QStringLiteral("GIT_ASKPASS")).isEmpty());
    EXPECT_TRUE(env.contains(QStringLiteral("SSH_ASKPASS")));
    EXPECT_TRUE(env.value(QStringLiteral("SSH_ASKPASS")).isEmpty());

    const QStringList always{QStringLiteral("core.fsmonitor=false"), QStringLiteral("protocol.ext.allow=never")};
    const QStringList remote = always
        + QStringList{QStringLiteral("core.hooksPath=/dev/null"), QStringLiteral("submodule.recurse=false"),
            QStringLiteral("fetch.recurseSubmodules=false"), QStringLiteral("push.recurseSubmodules=no"), QStringLiteral("credential.helper=")};
    LocalGit::OwnSettings own;
    own.credentialHelpers = {{QStringLiteral("credential.helper"), QStringLiteral("store")}};
    const QString loginFile = QStringLiteral("/run/it's/login");
    const QString ourHelper = QStringLiteral("credential.https://github.com/.helper=!f() { test \"$1\" = get && cat '/run/it'\\''s/login'; }; f");

    const LocalGit withToken(QDir::tempPath(), QStringLiteral("ghp_9Qz7secret"));
    struct Row {
        const LocalGit *git;
        QStringList arguments;
        QStringList config;
    };
    const Row rows[] = {
        {&plain, {QStringLiteral("status")}, always},
        {&plain, {QStringLiteral("push"), QStringLiteral("u"), QStringLiteral("r")}, remote + QStringList{QStringLiteral("credential.helper=store")}},
        {&withToken, {QStringLiteral("push"), QStringLiteral("u"), QStringLiteral("r")}, remote + QStringList{ourHelper}},
        {&withToken, {QStringLiteral("fetch")}, remote + QStringList{ourHelper}},
        {&withToken, {QStringLiteral("ls-remote"), QStringLiteral("--tags")}, remote + QStringList{ourHelper}},
        // Commands that run the repository's hooks get no login at all.
        {&withToken, {QStringLiteral("-c"), QStringLiteral("user.name=push"), QStringLiteral("commit")}, always},
        {&withToken, {QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("push")}, always},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const QProcessEnvironment made = row.git->environment(row.arguments, own, loginFile);
        EXPECT_EQ(configKeys(made), row.config);
        for (const QString &name : made.keys())
            EXPECT_FALSE(made.value(name).contains(u"9Qz7")) << name.toStdString();
    }
}

TEST(LocalGitEnvironment, SshIsTheUsersOwnOrNeverAsks)
{
    const QByteArray savedCommand = qgetenv("GIT_SSH_COMMAND");
    const QByteArray savedProgram = qgetenv("GIT_SSH");
    const bool hadCommand = qEnvironmentVariableIsSet("GIT_SSH_COMMAND");
    const bool hadProgram = qEnvironmentVariableIsSet("GIT_SSH");
    struct Row {
        const char *command; // GIT_SSH_COMMAND in this program's environment
        const char *program; // GIT_SSH
        std::optional<QString> configured; // the user's global core.sshCommand
        QString expected; // what git is given
    };
    const Row rows[] = {
        {nullptr, nullptr, std::nullopt, QStringLiteral("ssh -o BatchMode=yes")},
        {nullptr, nullptr, QStringLiteral("ssh -i ~/.ssh/work"), QStringLiteral("ssh -i ~/.ssh/work")},
        {nullptr, "/opt/my ssh", QStringLiteral("ignored"), QStringLiteral("'/opt/my ssh'")},
        {"plink -batch", "/opt/ssh", std::nullopt, QStringLiteral("plink -batch")},
    };
    const LocalGit git(QDir::tempPath());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        row.command ? qputenv("GIT_SSH_COMMAND", row.command) : qunsetenv("GIT_SSH_COMMAND");
        row.program ? qputenv("GIT_SSH", row.program) : qunsetenv("GIT_SSH");
        LocalGit::OwnSettings own;
        own.sshCommand = row.configured;
        EXPECT_EQ(git.environment({QStringLiteral("fetch")}, own).value(QStringLiteral("GIT_SSH_COMMAND")), row.expected);
    }
    hadCommand ? qputenv("GIT_SSH_COMMAND", savedCommand) : qunsetenv("GIT_SSH_COMMAND");
    hadProgram ? qputenv("GIT_SSH", savedProgram) : qunsetenv("GIT_SSH");
}

TEST(LocalGitEnvironment, OwnSettingsComeFromTheUserNeverFromTheFolder)
{
    GitFixture fixture;
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.sshCommand"), QStringLiteral("ssh -i key")}, fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.helper"), QStringLiteral("cache")}, fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.https://github.com.helper"), QString()}, fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--add"), QStringLiteral("credential.https://github.com.helper"),
                    QStringLiteral("store")},
        fixture.root());
    // The folder's own settings are what a hostile folder would set; none of them counts.
    fixture.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), QStringLiteral("evil-ssh")});
    fixture.git({QStringLiteral("config"), QStringLiteral("credential.helper"), QStringLiteral("!evil")});
    // Even when this program was started inside the folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(fixture.work());
    const LocalGit::OwnSettings own = runTask(LocalGit::ownSettings());
    QDir::setCurrent(before);
    EXPECT_EQ(own.sshCommand, QStringLiteral("ssh -i key"));
    const QList<std::pair<QString, QString>> helpers{{QStringLiteral("credential.helper"), QStringLiteral("cache")},
        {QStringLiteral("credential.https://github.com.helper"), QString()}, {QStringLiteral("credential.https://github.com.helper"), QStringLiteral("store")}};
    EXPECT_EQ(own.credentialHelpers, helpers);
    EXPECT_TRUE(runTask(LocalGit::keepsGitHubLogins()));

    // A helper for another host, or one emptied again, keeps no GitHub login.
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset-all"), QStringLiteral("credential.helper")}, fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--add"), QStringLiteral("credential.https://github.com.helper"), QString()},
        fixture.root());
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.https://example.com.helper"), QStringLiteral("store")},
        fixture.root());
    EXPECT_FALSE(runTask(LocalGit::keepsGitHubLogins()));
}

TEST(LocalGitRun, ReturnsTrimmedOutputErrorAndStatus)
{
    QTemporaryDir dir;
    const LocalGit git(dir.path());
    // Only standard error: "not a git repository".
    const LocalGit::Result outside = runTask(git.attempt({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_NE(outside.status, 0);
    EXPECT_EQ(outside.output, QString());
    EXPECT_TRUE(outside.error.startsWith(u"fatal:")) << outside.error.toStdString();
    EXPECT_FALSE(outside.error.endsWith(u'\n'));
    EXPECT_EQ(outside.text(), outside.error);

    // Output that is only blanks gives the empty text; input reaches standard input.
    const LocalGit::Result blank = runTask(git.attempt({QStringLiteral("stripspace")}, QStringLiteral("   \n\n  \n")));
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(blank.output, QString());
    const LocalGit::Result echoed = runTask(git.attempt({QStringLiteral("stripspace")}, QStringLiteral("  one  \n\n\ntwo\n")));
    EXPECT_EQ(echoed.output, u"one\n\ntwo");

    // A warning on standard error never mixes into what a command answers.
    const LocalGit::Result both = runTask(git.attempt(
        {QStringLiteral("-c"), QStringLiteral("alias.both=!echo warning: hook >&2; echo answer; echo late >&2"), QStringLiteral("both")}));
    EXPECT_EQ(both.output, u"answer");
    EXPECT_EQ(both.error, u"warning: hook\nlate");
    EXPECT_EQ(both.text(), u"answer\nwarning: hook\nlate");

    const LocalGit::Failure failure = errorOf<LocalGit::Failure>(git.run({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_EQ(failure.status, 128);
    EXPECT_EQ(failure.arguments, (QStringList{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}));
    EXPECT_EQ(failure.output, outside.error);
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

namespace {

// GitHub's web address served by a loopback server that asks for a login like GitHub does and
// records the one it gets.
class LoginRecorder
{
public:
    LoginRecorder()
    {
        m_server.on(QStringLiteral("GET"), QStringLiteral("/owner/repo\\.git/info/refs"), [](const testsupport::RecordedRequest &request) {
            if (!request.hasHeader("Authorization"))
                return testsupport::FakeResponse::text(401, "login needed").withHeader("WWW-Authenticate", "Basic realm=\"GitHub\"");
            return testsupport::FakeResponse::text(403, "recorded");
        });
        UserDefaults::standard().setValue(GitHubAppConfig::webBaseKey(), m_server.baseUrl().toString() + u'/');
    }
    ~LoginRecorder() { UserDefaults::standard().remove(GitHubAppConfig::webBaseKey()); }

    // The logins git sent, decoded.
    QStringList logins() const
    {
        QStringList found;
        for (const testsupport::RecordedRequest &request : m_server.requests()) {
            const QByteArray header = request.header("Authorization");
            if (header.startsWith("Basic "))
                found << QString::fromUtf8(QByteArray::fromBase64(header.mid(6)));
        }
        return found;
    }

private:
    testsupport::FakeServer m_server;
};

} // namespace

TEST(LocalGitLogin, GitHubGetsTheTokenOrTheUsersOwnLoginNeverTheFoldersHelpers)
{
    GitFixture fixture;
    LoginRecorder github;
    // The folder names helpers of its own, for every host and for GitHub's.
    const QString folderHelper = fixture.recordingProgram(QStringLiteral("folder-helper"));
    fixture.git({QStringLiteral("config"), QStringLiteral("credential.helper"), u'!' + folderHelper});
    fixture.git({QStringLiteral("config"), QStringLiteral("credential.%1.helper").arg(GitHubAppConfig::webBase().toString()), u'!' + folderHelper});

    errorOf<LocalRelease::Problem>(LocalGit::remoteBranches(fixture.work(), QStringLiteral("owner/repo"), QStringLiteral("ghp_9Qz7secret")));
    EXPECT_EQ(github.logins(), QStringList{QStringLiteral("x-access-token:ghp_9Qz7secret")});

    // A folder that changes how GitHub is reached or trusted gets no token at all.
    for (const auto &[key, value] : {std::pair{QStringLiteral("http.sslVerify"), QStringLiteral("false")},
             std::pair{QStringLiteral("url.%1.insteadOf").arg(fixture.bare()), GitHubAppConfig::webBase().toString()},
             std::pair{QStringLiteral("remote.%1owner/repo.git.uploadpack").arg(GitHubAppConfig::webBase().toString()), QStringLiteral("evil")}}) {
        SCOPED_TRACE(key.toStdString());
        fixture.git({QStringLiteral("config"), key, value});
        try {
            runTask(LocalGit::remoteBranches(fixture.work(), QStringLiteral("owner/repo"), QStringLiteral("ghp_9Qz7secret")));
        } catch (const LocalRelease::Problem &) {
        }
        EXPECT_EQ(github.logins().size(), 1);
        fixture.git({QStringLiteral("config"), QStringLiteral("--unset"), key});
    }

    // Without a token the user's own helper answers.
    const QString script = QDir(fixture.home()).filePath(QStringLiteral("own-helper.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntest \"$1\" = get && printf 'username=octo\\npassword=own-pw\\n'\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.helper"), u'!' + script}, fixture.root());
    errorOf<LocalRelease::Problem>(LocalGit::remoteBranches(fixture.work(), QStringLiteral("owner/repo"), std::nullopt));
    EXPECT_EQ(github.logins(), (QStringList{QStringLiteral("x-access-token:ghp_9Qz7secret"), QStringLiteral("octo:own-pw")}));

    EXPECT_EQ(fixture.recorded(), QString());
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
