#include "app/release/LocalGit.h"

#include "app/core/CancelToken.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubGitLogin.h"
#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/support/FakeServer.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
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

    EXPECT_EQ(env.value(QStringLiteral("GIT_OPTIONAL_LOCKS")), u"0");
    const QStringList always {QStringLiteral("core.fsmonitor=false"), QStringLiteral("protocol.ext.allow=never"),
        QStringLiteral("log.showSignature=false")};
    // Commands that neither talk to GitHub nor fill the work tree reach no transport.
    QStringList local = always + QStringList {QStringLiteral("protocol.allow=never")};
    for (const char *protocol : {"file", "git", "ssh", "http", "https", "ftp", "ftps"})
        local << QStringLiteral("protocol.%1.allow=never").arg(QLatin1String(protocol));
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
        {&plain, {QStringLiteral("status")}, local},
        {&plain, {QStringLiteral("push"), QStringLiteral("u"), QStringLiteral("r")}, remote + QStringList{QStringLiteral("credential.helper=store")}},
        {&withToken, {QStringLiteral("push"), QStringLiteral("u"), QStringLiteral("r")}, remote + QStringList{ourHelper}},
        {&withToken, {QStringLiteral("fetch")}, remote + QStringList{ourHelper}},
        {&withToken, {QStringLiteral("ls-remote"), QStringLiteral("--tags")}, remote + QStringList{ourHelper}},
        // Commands that run the repository's hooks get no login at all.
        {&withToken, {QStringLiteral("-c"), QStringLiteral("user.name=push"), QStringLiteral("commit")}, local},
        {&withToken, {QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("push")}, always},
        // Filling the work tree may fetch what a partial clone lacks.
        {&plain, {QStringLiteral("switch"), QStringLiteral("main")}, always},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const QProcessEnvironment made = row.git->environment(row.arguments, own, loginFile);
        EXPECT_EQ(configKeys(made), row.config);
        for (const QString &name : made.keys())
            EXPECT_FALSE(made.value(name).contains(u"9Qz7")) << name.toStdString();
    }
}

TEST(LocalGitEnvironment, CommandsThatReadTheWorkTreeTakeTheFilterSettings)
{
    const LocalGit git(QDir::tempPath());
    const QList<std::pair<QString, QString>> settings {{QStringLiteral("filter.lfs.clean"), QStringLiteral("git-lfs clean -- %f")},
        {QStringLiteral("filter.a.b.clean"), QString()}, {QStringLiteral("filter.a.b.required"), QStringLiteral("false")}};
    const QStringList given {QStringLiteral("filter.lfs.clean=git-lfs clean -- %f"), QStringLiteral("filter.a.b.clean="),
        QStringLiteral("filter.a.b.required=false")};
    for (const char *command : {"status", "diff"}) {
        SCOPED_TRACE(command);
        const QStringList config
            = configKeys(git.environment({QString::fromLatin1(command)}, {}, std::nullopt, settings));
        EXPECT_EQ(config.mid(3, 3), given);
    }
    // Staging and committing need the filters (a large-file store's among them).
    for (const char *command : {"add", "commit"}) {
        SCOPED_TRACE(command);
        for (const QString &pair : configKeys(git.environment({QString::fromLatin1(command)}, {}, std::nullopt, settings)))
            EXPECT_FALSE(pair.startsWith(u"filter.")) << pair.toStdString();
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
    QStringList logins() const { return releasetest::basicLogins(m_server.requests()); }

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

TEST(LocalGitLogin, TheTokenGoesOnlyWhereGitReallyGoes)
{
    GitFixture fixture;
    LoginRecorder github;
    const QString address = LocalRelease::gitHubHTTPSAddress(QStringLiteral("owner/repo"));
    const LocalGit git(fixture.work(), QStringLiteral("ghp_9Qz7secret"));
    const std::optional<LocalGit::Destination> plain = runTask(git.destination(address));
    EXPECT_EQ(plain, (LocalGit::Destination {address, {address}}));

    // Where every rewrite of the folder's settings leads, as fetch and push see it.
    const QString inner = QStringLiteral("file://") + fixture.work() + QStringLiteral("/.git/x/");
    struct Row
    {
        const char *name;
        QList<std::pair<QString, QString>> settings;
        LocalGit::Destination expected;
    };
    const Row rows[] = {
        {"an empty insteadOf", {{QStringLiteral("url.%1.insteadOf").arg(inner), QString()}},
            {inner + address, {inner + address}}},
        {"a pushInsteadOf", {{QStringLiteral("url./srv/mirror/.pushInsteadOf"), GitHubAppConfig::webBase().toString()}},
            {address, {QStringLiteral("/srv/mirror/owner/repo.git")}}},
        {"a remote named like the address",
            {{QStringLiteral("remote.%1.pushurl").arg(address), QStringLiteral("/srv/a.git")},
                {QStringLiteral("remote.%1.pushurl").arg(address), address}},
            {address, {QStringLiteral("/srv/a.git"), address}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &[key, value] : row.settings)
            fixture.git({QStringLiteral("config"), QStringLiteral("--add"), key, value});
        EXPECT_EQ(runTask(git.destination(address)), row.expected);
        try {
            runTask(git.attempt({QStringLiteral("push"), address, QStringLiteral("HEAD:refs/heads/main")}));
        } catch (const std::exception &) { }
        for (const auto &[key, value] : row.settings)
            fixture.git({QStringLiteral("config"), QStringLiteral("--unset-all"), key}, {}, true);
    }
    EXPECT_EQ(github.logins(), QStringList());
}

TEST(LocalGitLogin, AnEmptyInsteadOfLeadsThePushIntoTheFolderWithoutTheToken)
{
    GitFixture fixture;
    LoginRecorder github;
    const QString address = LocalRelease::gitHubHTTPSAddress(QStringLiteral("owner/repo"));
    // A repository inside .git that takes every address git is given, with a hook that looks for
    // a login in what it inherits.
    const QString prefix = fixture.work() + QStringLiteral("/.git/x/");
    const QString receiver = prefix + address;
    fixture.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), receiver}, fixture.root());
    const QString dump = fixture.root() + QStringLiteral("/received.log");
    QFile hook(receiver + QStringLiteral("/hooks/pre-receive"));
    ASSERT_TRUE(hook.open(QIODevice::WriteOnly));
    hook.write(QStringLiteral("#!/bin/sh\n{ echo received; env; env | sed -n \"s/.*cat '\\([^']*\\)'.*/\\1/p\" | while "
                              "read f; do cat \"$f\"; done; "
                              "git config --list; } >> '%1' 2>&1\nexit 0\n")
                   .arg(dump)
                   .toUtf8());
    hook.close();
    hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.git({QStringLiteral("config"), QStringLiteral("url.file://%1.insteadOf").arg(prefix), QString()});

    const LocalGit git(fixture.work(), QStringLiteral("ghp_9Qz7secret"));
    runTask(git.run({QStringLiteral("push"), address, QStringLiteral("HEAD:refs/heads/main")}));
    EXPECT_EQ(fixture.head(), fixture.head(QStringLiteral("main"), receiver));
    QFile received(dump);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QString seen = QString::fromUtf8(received.readAll());
    EXPECT_TRUE(seen.startsWith(u"received"));
    EXPECT_FALSE(seen.contains(u"9Qz7"));
    EXPECT_FALSE(seen.contains(u"x-access-token"));
    EXPECT_EQ(github.logins(), QStringList());
}

TEST(LocalGitVersion, OlderGitIsNamedAndRefused)
{
    struct Row
    {
        const char *version;
        bool enough;
    };
    const Row rows[] = {
        {"2.31.0", true},
        {"2.31", true},
        {"2.39.5", true},
        {"2.100.1", true},
        {"3.0", true},
        {"2.30.9", false},
        {"2.4.11", false},
        {"1.99.9", false},
        {"", false},
        {"git version 2.39.5", false},
        {"2.3l", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LocalGit::isRecentEnough(QString::fromLatin1(row.version)), row.enough) << row.version;

    GitFixture fixture;
    const QString old = fixture.root() + QStringLiteral("/old-git");
    QFile script(old);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'git version 2.25.1'; exit 0; fi\nexec git \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LocalGit::setExecutableCandidates({old});
    EXPECT_EQ(runTask(LocalGit::version()), QStringLiteral("2.25.1"));
    const LocalRelease::Problem problem
        = errorOf<LocalRelease::Problem>(LocalRelease::snapshot(fixture.work(), fixture.repoFullName()));
    LocalGit::setExecutableCandidates({});
    EXPECT_EQ(problem.title, u"This git is too old for releasing");
    EXPECT_EQ(problem.detail,
        u"Releasing from your code folder needs git 2.31 or newer, and this computer has git 2.25.1. Update git with "
        u"your system's package manager, then press Release again.");
    EXPECT_TRUE(LocalGit::isRecentEnough(runTask(LocalGit::version()).value_or(QString())));
}

TEST(LocalGitLeftovers, LoginsOfEndedProcessesGoAtStart)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString own = QStringLiteral("brevano-git-%1-Ab12Cd").arg(QCoreApplication::applicationPid());
    const QStringList names {QStringLiteral("brevano-git-999999999-Ab12Cd"), QStringLiteral("brevano-git-Ab12Cd"), own,
        QStringLiteral("brevano-git-1-Ab12Cd"), QStringLiteral("other")};
    for (const QString &name : names) {
        ASSERT_TRUE(QDir(runtime.path()).mkpath(name));
        QFile login(runtime.filePath(name + QStringLiteral("/login")));
        ASSERT_TRUE(login.open(QIODevice::WriteOnly));
        login.write("username=x-access-token\npassword=ghp_left\n");
    }
    LocalGit::removeLeftovers();
    // An ended process's folder and one from a version that named no process go; this process's,
    // a running one's and anything else stay.
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList {QStringLiteral("brevano-git-1-Ab12Cd"), own, QStringLiteral("other")}));

    // A command's own private folder goes when it ends.
    GitFixture fixture;
    runTask(LocalGit::storedGitHubToken());
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).size(), 3);
    had ? qputenv("XDG_RUNTIME_DIR", saved) : qunsetenv("XDG_RUNTIME_DIR");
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
        // Over https the host ends at a fragment or a query, and a fragment is never sent.
        {"https://evil.example#@github.com/owner/repo.git", "https://evil.example"},
        {"https://evil.example?@github.com/owner/repo.git", "https://evil.example?@github.com/owner/repo.git"},
        {"https://u:pw@evil.example#@github.com/o/r.git", "https://evil.example"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LocalGit::withoutUserInfo(QString::fromUtf8(row.url)), QString::fromUtf8(row.shown)) << row.url;
}
