/*
 * Builds a disposable git world in a temporary folder: a bare repository standing in for the
 * remote, a work repository with one pushed commit, and a private HOME with its own global
 * configuration. The constructor changes process-wide environment variables first, because every
 * git child started later inherits them, and the destructor puts HOME, the global configuration
 * path and the ssh variables back. Fetches of the HTTPS address are rewritten to the bare folder,
 * while pushes to it are rewritten to an ssh address that a generated script serves. The other
 * methods run git or write files in those folders, using the work repository when no folder is
 * given.
 */
#include "tests/release/GitFixture.h"

#include "app/github/GitHubAppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace releasetest {

GitFixture::GitFixture(QString repoFullName)
    : m_repo(std::move(repoFullName))
{
    // qgetenv returns an empty array both for an unset and for an empty variable, so the flag is
    // what tells the destructor whether to restore or to unset.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_savedHome = qgetenv("HOME");
    m_hadGlobal = qEnvironmentVariableIsSet("GIT_CONFIG_GLOBAL");
    m_savedGlobal = qgetenv("GIT_CONFIG_GLOBAL");

    m_home = m_dir.filePath(QStringLiteral("home"));
    m_work = m_dir.filePath(QStringLiteral("work"));
    m_bare = m_dir.filePath(QStringLiteral("remote.git"));
    QDir().mkpath(m_home);
    QDir().mkpath(m_work);
    // This has to happen before the first git call below: the `--global` settings are written to
    // whichever file these variables name at that moment.
    qputenv("HOME", m_home.toUtf8());
    qputenv("GIT_CONFIG_GLOBAL", QDir(m_home).filePath(QStringLiteral(".gitconfig")).toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");

    // The user's ssh command comes from the fixture's settings, not from the test's environment.
    for (const char *name : {"GIT_SSH_COMMAND", "GIT_SSH"}) {
        // nullopt records a variable that was unset, as distinct from one set to an empty value.
        m_savedSsh.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qunsetenv(name);
    }

    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"), QStringLiteral("main"), m_bare}, m_dir.path());
    // GitHub's HTTPS address of the repository is served by the bare repository.
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("url.%1.insteadOf").arg(m_bare), httpsAddress()}, m_dir.path());
    // So is its ssh address "git@<host>:owner/repo.git", which pushes are sent to.
    const QString sshRoot = m_dir.filePath(QStringLiteral("ssh"));
    // For "owner/repo" this is ssh/owner/repo.git, a link to the bare repository. Its parent
    // folder must exist first, since QFile::link creates no folders.
    const QString served = QDir(sshRoot).filePath(m_repo + QStringLiteral(".git"));
    QDir().mkpath(QFileInfo(served).path());
    QFile::link(m_bare, served);
    m_ssh = m_dir.filePath(QStringLiteral("github-ssh.sh"));
    {
        // Git probes an ssh program it doesn't recognize with -G; failing that probe makes git
        // treat it as a simple one and pass just the host and the command. The loop leaves the
        // last argument in `last`. The command then runs inside the ssh folder, so the relative
        // path 'owner/repo.git' resolves to the link made above.
        QFile program(m_ssh);
        if (!program.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ADD_FAILURE() << "cannot write " << m_ssh.toStdString();
        // The last argument is the command for the far side, such as "git-receive-pack 'owner/repo.git'".
        program.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = -G ] && exit 1\nfor last; do :; done\n"
                                     "case \" $* \" in *\" git@%1 \"*) ;; *) echo \"ssh: Could not resolve hostname\" >&2; exit 255 ;; esac\n"
                                     "cd '%2' && exec sh -c \"$last\"\n")
                          .arg(GitHubAppConfig::webBase().host(), sshRoot)
                          .toUtf8());
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.sshCommand"), m_ssh}, m_dir.path());
    // For a push git looks at pushInsteadOf before insteadOf, so one HTTPS address is fetched
    // straight from the bare folder but pushed through the script.
    git({QStringLiteral("config"), QStringLiteral("--global"),
            QStringLiteral("url.git@%1:.pushInsteadOf").arg(GitHubAppConfig::webBase().host()), GitHubAppConfig::webBase().toString()},
        m_dir.path());
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("init.defaultBranch"), QStringLiteral("main")}, m_dir.path());
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("advice.detachedHead"), QStringLiteral("false")}, m_dir.path());

    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Ada Dev")});
    git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("ada@example.com")});
    const QString host = GitHubAppConfig::webBase().host();
    git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("git@%1:%2.git").arg(host, m_repo)});
    write(QStringLiteral("README.md"), "hello\n");
    commitAll(QStringLiteral("First"));
    // The first push already travels the whole rewritten route, so a broken script or rewrite
    // shows up here as a test failure.
    git({QStringLiteral("push"), QStringLiteral("-q"), httpsAddress(), QStringLiteral("main:main")});
    // Fetching from an address instead of a named remote updates no tracking branches by itself;
    // the explicit refspec fills refs/remotes/origin.
    git({QStringLiteral("fetch"), QStringLiteral("-q"), httpsAddress(), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
}

GitFixture::~GitFixture()
{
    // The temporary folder is a member and is removed after this body, so HOME stops pointing into
    // it before it disappears.
    if (m_hadHome)
        qputenv("HOME", m_savedHome);
    else
        qunsetenv("HOME");
    if (m_hadGlobal)
        qputenv("GIT_CONFIG_GLOBAL", m_savedGlobal);
    else
        qunsetenv("GIT_CONFIG_GLOBAL");
    // A variable without a saved value needs nothing here, because the constructor left it unset.
    for (const auto &[name, value] : std::as_const(m_savedSsh)) {
        if (value)
            qputenv(name.constData(), *value);
    }
}

QString GitFixture::httpsAddress() const
{
    // Joined without a separator, so the web base must end in a slash. It is read on each call, so
    // the result follows a change of the web base.
    return GitHubAppConfig::webBase().toString() + m_repo + QStringLiteral(".git");
}

namespace {
std::pair<int, QString> runGit(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setProgram(QStringLiteral("git"));
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    // Error text and normal output arrive as one string, so a warning from git also ends up in
    // what `git()` returns.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With an empty standard input, a command that reads from it sees the end at once instead of
    // waiting for a person.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    process.waitForFinished(-1);
    // The exit code means nothing after a crash, so -1 stands for that case. Trimming drops the
    // final newline, which lets callers use a printed commit id directly as an argument.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAll()).trimmed()};
}
} // namespace

QString GitFixture::git(const QStringList &arguments, const QString &folder, bool mayFail) const
{
    // A failure is recorded but doesn't stop the test; the caller still gets the output, which is
    // then git's error text.
    const auto [status, output] = runGit(arguments, folder.isEmpty() ? m_work : folder);
    if (status != 0 && !mayFail)
        ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " failed: " << output.toStdString();
    return output;
}

int GitFixture::gitStatus(const QStringList &arguments, const QString &folder) const
{
    // Unlike `git()`, this never fails the test, so it suits commands whose status is the thing
    // being checked.
    return runGit(arguments, folder.isEmpty() ? m_work : folder).first;
}

void GitFixture::write(const QString &path, const QByteArray &contents, const QString &folder) const
{
    // QDir::filePath returns an absolute path unchanged, in which case the folder plays no part.
    const QString full = QDir(folder.isEmpty() ? m_work : folder).filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    // ASSERT_TRUE returns from this function only, and needs it to return void; the caller carries
    // on after the recorded failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray GitFixture::read(const QString &path, const QString &folder) const
{
    QFile file(QDir(folder.isEmpty() ? m_work : folder).filePath(path));
    // A file that can't be opened reads as empty, the same as an empty file. `recorded()` relies
    // on this before any program has run.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void GitFixture::commitAll(const QString &message, const QString &folder) const
{
    // -A stages deletions and new files too. With nothing to commit, git exits non-zero and the
    // test fails.
    git({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message}, folder);
}

QString GitFixture::otherClone(const QString &name) const
{
    const QString path = m_dir.filePath(name);
    // The name must not belong to a folder that already has content, or git refuses to clone. The
    // identity is set per clone because the global configuration holds none.
    git({QStringLiteral("clone"), QStringLiteral("-q"), httpsAddress(), path}, m_dir.path());
    git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Bo Other")}, path);
    git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("bo@example.com")}, path);
    return path;
}

void GitFixture::refuseWith(const QString &message) const
{
    const QString hook = QDir(m_bare).filePath(QStringLiteral("hooks/pre-receive"));
    QFile file(hook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString quoted = message;
    // Ends the quoted string, adds an escaped quote and opens it again: don't becomes 'don'\''t'
    // in the script.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    file.write(QStringLiteral("#!/bin/sh\necho '%1' >&2\nexit 1\n").arg(quoted).toUtf8());
    file.close();
    // Git skips a hook that isn't executable, and the push would then go through.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void GitFixture::storeCredential(const QString &user, const QString &password) const
{
    const QString store = QDir(m_home).filePath(QStringLiteral(".git-credentials"));
    QFile file(store);
    // Truncating means the store holds one login, the latest. Git's store helper finds this file
    // through HOME.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("https://%1:%2@%3\n").arg(user, password, GitHubAppConfig::webBase().host()).toUtf8());
    file.close();
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("credential.helper"), QStringLiteral("store")}, m_dir.path());
}

QString GitFixture::head(const QString &ref, const QString &folder) const
{
    return git({QStringLiteral("rev-parse"), ref}, folder);
}

QString GitFixture::recordingProgram(const QString &name, int exitStatus, const QString &then) const
{
    const QString path = m_dir.filePath(name + QStringLiteral(".sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    const QString log = m_dir.filePath(QStringLiteral("recorded.log"));
    // A given `then` replaces the exit line, so `exitStatus` has no effect in that case.
    const QString last = then.isEmpty() ? QStringLiteral("exit %1").arg(exitStatus) : then;
    // The braces send both the heading and the environment to the log, and >> lets several
    // programs share it in call order. A program named tool, run with a b, starts its entry with
    // "== tool a b". The three values are filled in by one arg() call, so a %1 inside `then` stays
    // as it is.
    file.write(QStringLiteral("#!/bin/sh\n{ echo \"== %1 $*\"; env; } >> '%2'\n%3\n").arg(name, log, last).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString GitFixture::recorded() const
{
    return QString::fromUtf8(read(QStringLiteral("recorded.log"), m_dir.path()));
}

} // namespace releasetest
