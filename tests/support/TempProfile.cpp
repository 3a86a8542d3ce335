#include "tests/support/TempProfile.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr const char *ownTemporaryFolderVariable = "BREVANO_TEST_TEMP";

pid_t programChild = -1;

// A signal for the program (ctest's or the user's) is the program's, not the waiting process's.
void passOn(int signal)
{
    if (programChild > 0)
        ::kill(programChild, signal);
}

// Removes a tree, opening up first the folders a test made unreadable or unwritable.
void removeTree(const std::filesystem::path &path)
{
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory) {
        ::chmod(path.c_str(), S_IRWXU);
        std::filesystem::directory_iterator entry(path, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
            removeTree(entry->path());
    }
    std::filesystem::remove(path, error);
}

// Ends every process whose parent this one is, again and again until none is left: what the
// program left running comes to this process as its own parent ends (a child subreaper).
void endLeftProcesses()
{
    const std::string self = std::to_string(::getpid());
    for (;;) {
        std::error_code error;
        std::filesystem::directory_iterator entry("/proc", error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            // The fourth field of /proc/<pid>/stat, after the command's name in parentheses.
            std::ifstream stat(entry->path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::string state, parent;
            std::istringstream(line.substr(close + 1)) >> state >> parent;
            if (parent == self)
                ::kill(pid_t(std::stol(name)), SIGKILL);
        }
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
            return;
    }
}

[[noreturn]] void endAsTheProgramEnded(int status)
{
    std::fflush(nullptr);
    if (WIFSIGNALED(status)) {
        // Ended by the same signal, so ctest tells a crash as a crash; the program's core is enough.
        const rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(WTERMSIG(status), SIG_DFL);
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, WTERMSIG(status));
        ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        ::raise(WTERMSIG(status));
        std::_Exit(128 + WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

std::optional<QByteArray> swapEnv(const char *name, const QString &value)
{
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(name))
        old = qgetenv(name);
    qputenv(name, value.toLocal8Bit());
    return old;
}

void restoreEnv(const char *name, const std::optional<QByteArray> &old)
{
    if (old)
        qputenv(name, *old);
    else
        qunsetenv(name);
}

} // namespace

void runInOwnTemporaryFolder()
{
    if (std::getenv(ownTemporaryFolderVariable))
        return;
    const char *given = std::getenv("TMPDIR");
    // A short name: tests make local sockets in folders below it, and a socket's whole path must
    // fit in 107 bytes.
    std::string folder = std::string(given && *given ? given : "/tmp") + "/XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("no temporary folder for the program");
        std::_Exit(1);
    }
    // Other users may pass through it (not list it), as through the folder it is in: a test that
    // acts as another user reaches the files it opened up for that user.
    ::chmod(folder.c_str(), S_IRWXU | S_IXGRP | S_IXOTH);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv(ownTemporaryFolderVariable, folder.c_str(), 1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t waiting = ::getpid();
    std::fflush(nullptr);
    programChild = ::fork();
    if (programChild < 0) {
        std::perror("cannot start the program in a process of its own");
        removeTree(folder);
        std::_Exit(1);
    }
    if (programChild == 0) {
        // Ends with the waiting process, should that be killed (a timeout).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != waiting)
            std::_Exit(1);
        return;
    }
    struct sigaction action = {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(signal, &action, nullptr);
    int status = 0;
    while (::waitpid(programChild, &status, 0) < 0 && errno == EINTR) { }
    programChild = -1;
    endLeftProcesses();
    removeTree(folder);
    endAsTheProgramEnded(status);
}

TempUserFolders::TempUserFolders()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("cache"));
    m_oldData = swapEnv("XDG_DATA_HOME", dataHome());
    m_oldConfig = swapEnv("XDG_CONFIG_HOME", configHome());
    m_oldCache = swapEnv("XDG_CACHE_HOME", cacheHome());
}

TempUserFolders::~TempUserFolders()
{
    restoreEnv("XDG_DATA_HOME", m_oldData);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfig);
    restoreEnv("XDG_CACHE_HOME", m_oldCache);
}

QString TempUserFolders::dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
QString TempUserFolders::configHome() const { return m_dir.filePath(QStringLiteral("config")); }
QString TempUserFolders::cacheHome() const { return m_dir.filePath(QStringLiteral("cache")); }

QString TempUserFolders::path(const QString &relative) const
{
    const QString full = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

} // namespace testsupport
