// Starting git: the executable, the child's environment and one awaited child process per call;
// the login such a command may carry is in GitLogin.cpp, the filters a read may run in FolderFilters.cpp.
#include "app/release/LocalGit.h"

#include "app/release/BorrowedRepository.h"
#include "app/release/FolderFilters.h"
#include "app/release/GitLogin.h"
#include "app/release/GitProcess.h"

#include "app/core/ProcessExit.h"
#include "app/core/Background.h"
#include "app/core/CancelToken.h"
#include "app/core/Utf8.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubGitLogin.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

QString GitProcess::subcommand(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"-c") {
            ++i;
            continue;
        }
        return arguments[i];
    }
    return {};
}

QString GitProcess::remoteAddress(const QStringList &arguments)
{
    bool afterCommand = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!afterCommand) {
            if (arguments[i] == u"-c")
                ++i;
            else
                afterCommand = true;
            continue;
        }
        if (!arguments[i].startsWith(u'-'))
            return arguments[i];
    }
    return {};
}

qsizetype GitProcess::outputBound(const QStringList &arguments)
{
    const QString command = subcommand(arguments);
    const bool listsRefs = command == u"for-each-ref" || command == u"show-ref" || command == u"ls-remote" || command == u"tag"
        || command == u"worktree";
    return listsRefs ? keptListingBytes : keptOutputBytes;
}

namespace {

QStringList &candidateOverride()
{
    static QStringList candidates;
    return candidates;
}

using GitProcess::subcommand;

bool talksToGitHub(const QStringList &arguments)
{
    const QString command = subcommand(arguments);
    return command == u"fetch" || command == u"push" || command == u"ls-remote";
}

// Commands that compare the work tree with the index without changing either: they may read a
// file through its clean filter.
bool readsWorkTree(const QStringList &arguments)
{
    const QString command = subcommand(arguments);
    return command == u"status" || command == u"diff";
}

// Commands that write files of a commit into the work tree: in a partial clone they must fetch
// the contents it lacks. Every other command that does not talk to GitHub reaches no transport.
bool fillsWorkTree(const QStringList &arguments)
{
    const QString command = subcommand(arguments);
    return command == u"switch" || command == u"checkout" || command == u"merge" || command == u"reset";
}

// Hands complete lines to the listener as they arrive; a progress meter rewrites its line with
// carriage returns, so those end a line too.
class LineFeeder
{
public:
    explicit LineFeeder(std::function<void(const QString &)> listener)
        : m_listener(std::move(listener))
    {
    }

    void feed(const QByteArray &bytes)
    {
        if (!m_listener)
            return;
        m_pending += bytes;
        qsizetype start = 0;
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const char c = m_pending[i];
            if (c != '\n' && c != '\r')
                continue;
            emitLine(m_pending.mid(start, i - start));
            start = i + 1;
        }
        m_pending.remove(0, start);
        // A line that never ends is handed on in pieces rather than kept whole.
        if (m_pending.size() > longestLine) {
            emitLine(m_pending.left(longestLine));
            m_pending.clear();
        }
    }

    void finish()
    {
        if (m_listener && !m_pending.isEmpty())
            emitLine(m_pending);
        m_pending.clear();
    }

private:
    static constexpr qsizetype longestLine = 64 * 1024;

    void emitLine(const QByteArray &line)
    {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            m_listener(text);
    }

    std::function<void(const QString &)> m_listener;
    QByteArray m_pending;
};

// Where the text of `bytes` ends once a character that the end cuts short is dropped.
qsizetype wholeCharactersEnd(const QByteArray &bytes)
{
    qsizetype lead = bytes.size() - 1;
    while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return 0;
    const uchar first = uchar(bytes[lead]);
    const qsizetype length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 1;
    return lead + length <= bytes.size() ? bytes.size() : lead;
}

// Where the text of `bytes` starts once the rest of a character cut at the start is dropped.
qsizetype wholeCharactersStart(const QByteArray &bytes)
{
    qsizetype start = 0;
    while (start < bytes.size() && start < 3 && (uchar(bytes[start]) & 0xC0) == 0x80)
        ++start;
    return start;
}

} // namespace

GitProcess::KeptStream::KeptStream(qsizetype first, qsizetype last)
    : m_first(first)
    , m_last(last)
{
}

void GitProcess::KeptStream::append(QByteArrayView chunk)
{
    m_total += chunk.size();
    if (m_head.size() < m_first) {
        const qsizetype taken = std::min(m_first - m_head.size(), chunk.size());
        m_head.append(chunk.first(taken));
        chunk = chunk.sliced(taken);
    }
    if (chunk.isEmpty() || m_last <= 0)
        return;
    m_tail.append(chunk);
    // Trimmed once it holds twice what it keeps, so each byte is moved about once.
    if (m_tail.size() > 2 * m_last)
        m_tail.remove(0, m_tail.size() - m_last);
}

qint64 GitProcess::KeptStream::leftOut() const
{
    return m_total - m_head.size() - std::min<qsizetype>(m_tail.size(), m_last);
}

QByteArray GitProcess::KeptStream::bytes() const
{
    const qint64 omitted = leftOut();
    if (omitted <= 0)
        return m_head + m_tail;
    // Cut between characters, so the text that is kept still reads as UTF-8.
    const QByteArray tail = m_tail.right(m_last);
    const qsizetype headEnd = wholeCharactersEnd(m_head);
    const qsizetype tailStart = wholeCharactersStart(tail);
    const qint64 dropped = omitted + (m_head.size() - headEnd) + tailStart;
    return m_head.left(headEnd) + "\n[" + QByteArray::number(dropped) + " bytes left out here]\n" + tail.mid(tailStart);
}

LocalGit::Failure::Failure(QStringList arguments_, qint32 status_, QString output_)
    : BrevanoError(QStringLiteral("Git stopped before it finished."),
          QStringLiteral("git %1 exited with status %2").arg(subcommand(arguments_)).arg(status_))
    , arguments(std::move(arguments_))
    , status(status_)
    , output(std::move(output_))
{
}

LocalGit::Missing::Missing()
    : BrevanoError(QStringLiteral("Git isn't installed on this computer."))
{
}

LocalGit::LaunchFailed::LaunchFailed(QString reason)
    : BrevanoError(QStringLiteral("Git couldn't be started."), std::move(reason))
{
}

LocalGit::TimedOut::TimedOut(QStringList arguments_, std::chrono::milliseconds limit)
    : BrevanoError(QStringLiteral("Git took longer than %1 minutes and was stopped.")
                       .arg(std::chrono::duration_cast<std::chrono::minutes>(limit).count()),
          QStringLiteral("git %1 timed out").arg(subcommand(arguments_)))
    , arguments(std::move(arguments_))
{
}

LocalGit::LocalGit(QString folder_, std::optional<QString> token_)
    : folder(std::move(folder_))
    , token(std::move(token_))
{
}

std::optional<QString> LocalGit::gitExecutable()
{
    QStringList candidates = candidateOverride();
    if (candidates.isEmpty()) {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("git"));
        if (!onPath.isEmpty())
            candidates << onPath;
        candidates << QStringLiteral("/usr/bin/git") << QStringLiteral("/usr/local/bin/git");
    }
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return std::nullopt;
}

void LocalGit::setExecutableCandidates(QStringList candidates)
{
    candidateOverride() = std::move(candidates);
}

QString LocalGit::Result::text() const
{
    if (error.isEmpty())
        return output;
    if (output.isEmpty())
        return error;
    return output + u'\n' + error;
}

namespace {

// A text as one word of a POSIX shell line.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// The ssh program for git: the user's own when their environment or global settings name one,
// else ssh that never asks for a passphrase on the terminal this program was started from.
// Always given through GIT_SSH_COMMAND, which git prefers to a repository's core.sshCommand.
std::optional<QString> sshCommand(const QProcessEnvironment &env, const LocalGit::OwnSettings &own)
{
    if (!env.value(QStringLiteral("GIT_SSH_COMMAND")).isEmpty())
        return std::nullopt; // already the user's, and already ahead of the repository's
    if (const QString program = env.value(QStringLiteral("GIT_SSH")); !program.isEmpty())
        return shellQuoted(program);
    if (own.sshCommand && !own.sshCommand->isEmpty())
        return *own.sshCommand;
    return QStringLiteral("ssh -o BatchMode=yes");
}

} // namespace

QProcessEnvironment LocalGit::environment(const QStringList &arguments, const OwnSettings &own,
    const std::optional<QString> &loginFile, const QList<std::pair<QString, QString>> &filterSettings) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_ASKPASS"), QString());
    env.insert(QStringLiteral("SSH_ASKPASS"), QString());
    // A status would otherwise write the refreshed index, which runs the folder's
    // post-index-change hook. (A diff of the work tree writes it all the same: git has no switch
    // for that one.)
    env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    if (outsideRepository) {
        // The search for a repository ends at the folder, and nothing points git at one.
        env.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"), QFileInfo(QDir::cleanPath(folder)).path());
        for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                 "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE", "GIT_CONFIG"})
            env.remove(QString::fromLatin1(name));
    }
    // Settings given this way come after every configuration file, the repository's included.
    QList<std::pair<QString, QString>> pairs {
        {QStringLiteral("core.fsmonitor"), QStringLiteral("false")},
        {QStringLiteral("protocol.ext.allow"), QStringLiteral("never")},
        // A signed commit in a log would run the folder's gpg.program.
        {QStringLiteral("log.showSignature"), QStringLiteral("false")},
    };
    if (readsWorkTree(arguments))
        pairs += filterSettings;
    if (!talksToGitHub(arguments) && !fillsWorkTree(arguments)) {
        // A partial clone fetches missing contents (for a status's rename detection, say) through
        // its remote, and a file or ssh transport starts the program the folder's settings name
        // for the far side. A protocol's own setting outranks the general one, so each is named.
        pairs.append({QStringLiteral("protocol.allow"), QStringLiteral("never")});
        for (const char *protocol : {"file", "git", "ssh", "http", "https", "ftp", "ftps"})
            pairs.append({QStringLiteral("protocol.%1.allow").arg(QLatin1String(protocol)), QStringLiteral("never")});
    }
    if (talksToGitHub(arguments)) {
        pairs.append({QStringLiteral("core.hooksPath"), QStringLiteral("/dev/null")});
        pairs.append({QStringLiteral("submodule.recurse"), QStringLiteral("false")});
        pairs.append({QStringLiteral("fetch.recurseSubmodules"), QStringLiteral("false")});
        pairs.append({QStringLiteral("push.recurseSubmodules"), QStringLiteral("no")});
        if (const std::optional<QString> ssh = sshCommand(env, own))
            env.insert(QStringLiteral("GIT_SSH_COMMAND"), *ssh);
        // An empty helper empties the list gathered so far, the repository's helpers included.
        pairs.append({QStringLiteral("credential.helper"), QString()});
        if (token && loginFile) {
            // The token stays in a private file; only its name is in the settings hooks could see.
            pairs.append({QStringLiteral("credential.%1.helper").arg(GitHubAppConfig::webBase().toString()),
                QStringLiteral("!f() { test \"$1\" = get && cat %1; }; f").arg(shellQuoted(*loginFile))});
        } else if (!token) {
            pairs += own.credentialHelpers;
        }
    }
    // Pairs the user's own environment already gives stay first.
    bool counted = false;
    const int given = env.value(QStringLiteral("GIT_CONFIG_COUNT")).toInt(&counted);
    const qsizetype first = counted && given > 0 ? given : 0;
    env.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(first + pairs.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        env.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(first + i), pairs[i].first);
        env.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(first + i), pairs[i].second);
    }
    return env;
}

namespace {

const QString privatePrefix = QStringLiteral("brevano-git-");

QString privateBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

} // namespace

// A private folder that lives as long as one command: where git runs outside any repository, or
// the private repository a command with the login runs in. Its name carries this process's id,
// so a later start can tell a leftover from the folder of a command still running.
std::unique_ptr<QTemporaryDir> GitProcess::privateFolder()
{
    const QString name
        = privatePrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
    auto folder = std::make_unique<QTemporaryDir>(QDir(privateBase()).filePath(name));
    if (!folder->isValid())
        throw LocalGit::LaunchFailed(QStringLiteral("No private folder for git: %1").arg(folder->errorString()));
    return folder;
}

bool GitProcess::removeTree(const QString &path)
{
    // Qt's own removal reads names as UTF-8 and leaves other names (a ref's, say) behind.
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    const auto remove = [](const char *entry, const struct stat *, int, struct FTW *) {
        return ::remove(entry) == 0 || errno == ENOENT ? 0 : -1;
    };
    return ::nftw(name.constData(), remove, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

LocalGit GitProcess::reader(const LocalGit &git)
{
    LocalGit reader(git.folder);
    reader.cancel = git.cancel;
    reader.outsideRepository = git.outsideRepository;
    return reader;
}

QCoro::Task<std::optional<QByteArray>> GitProcess::readBytes(
    const LocalGit &git, QStringList arguments, const BorrowedRepository *borrowed)
{
    const LocalGit::Result result = co_await run(git, std::move(arguments), std::nullopt, false, false, borrowed);
    if (result.status != 0)
        co_return std::nullopt;
    co_return result.bytes;
}

QCoro::Task<LocalGit::Result> GitProcess::run(const LocalGit &git, QStringList arguments, std::optional<QByteArray> input,
    bool trim, bool untranslated, const BorrowedRepository *borrowed)
{
    const std::optional<QString> executable = LocalGit::gitExecutable();
    if (!executable)
        throw LocalGit::Missing();
    CancelToken::check(git.cancel);

    const bool remote = talksToGitHub(arguments);
    const std::chrono::milliseconds limit = remote ? LocalGit::remoteTimeout : LocalGit::localTimeout;
    // Credential answers hold passwords: they are never shown while they arrive.
    const bool quiet = subcommand(arguments) == u"credential";

    LocalGit::OwnSettings own;
    std::unique_ptr<GitLogin> login;
    std::optional<QString> loginFile;
    // The private repository a command with the login runs in.
    std::unique_ptr<BorrowedRepository> lent;
    if (remote) {
        own = co_await LocalGit::ownSettings();
        CancelToken::check(git.cancel);
        if (git.token && !borrowed && co_await GitProcess::tokenMayGo(git, arguments)) {
            lent = co_await BorrowedRepository::borrowFolder(git, subcommand(arguments) != u"ls-remote");
            CancelToken::check(git.cancel);
            // Where it goes from there, with the user's own settings alone.
            const QString address = GitProcess::remoteAddress(arguments);
            if (GitProcess::goesTo(co_await GitProcess::destinationIn(git, address, lent.get()), arguments, address)) {
                borrowed = lent.get();
                login = std::make_unique<GitLogin>(*git.token);
                loginFile = login->path();
            } else {
                lent.reset();
            }
        }
        CancelToken::check(git.cancel);
    }
    QList<std::pair<QString, QString>> filters;
    if (readsWorkTree(arguments)) {
        filters = co_await GitProcess::folderFilterSettings(git);
        CancelToken::check(git.cancel);
    }

    QProcess process;
    // A git still running when Brevano ends is ended with it, not left behind.
    const ProcessExit::EndsWithProcess endsWithBrevano(process);
    process.setProgram(*executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(borrowed ? borrowed->dir->path() : git.folder);
    QProcessEnvironment environment = git.environment(arguments, own, loginFile, filters);
    if (borrowed) {
        for (const char *name : {"GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                 "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE", "GIT_CONFIG", "GIT_CEILING_DIRECTORIES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("GIT_DIR"), borrowed->dir->path());
        if (borrowed->objects)
            environment.insert(QStringLiteral("GIT_OBJECT_DIRECTORY"), *borrowed->objects);
    }
    if (untranslated) {
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LANGUAGE"));
    }
    process.setProcessEnvironment(environment);
    if (login)
        login->passTo(process);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());

    const qsizetype bound = GitProcess::outputBound(arguments);
    GitProcess::KeptStream collected(bound, 0);
    GitProcess::KeptStream collectedErrors(GitProcess::keptErrorBytes, GitProcess::keptErrorBytes);
    const std::function<void(const QString &)> listener = quiet ? std::function<void(const QString &)>() : git.outputLine;
    // Progress meters write to standard error; each stream keeps its own unfinished line.
    LineFeeder feeder(listener);
    LineFeeder errorFeeder(listener);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        collected.append(chunk);
        feeder.feed(chunk);
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&] {
        const QByteArray chunk = process.readAllStandardError();
        collectedErrors.append(chunk);
        errorFeeder.feed(chunk);
    });
    QMetaObject::Connection cancelConnection;
    if (git.cancel) {
        QPointer<QProcess> guard(&process);
        cancelConnection = QObject::connect(git.cancel.get(), &CancelToken::cancelled, &process, [guard] {
            if (guard)
                guard->kill();
        });
    }

    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite);
    if (!started) {
        QObject::disconnect(cancelConnection);
        throw LocalGit::LaunchFailed(process.errorString());
    }
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    const bool finished = co_await qCoro(process).waitForFinished(limit);
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
        QObject::disconnect(cancelConnection);
        CancelToken::check(git.cancel);
        throw LocalGit::TimedOut(arguments, limit);
    }
    QObject::disconnect(cancelConnection);
    const QByteArray rest = process.readAllStandardOutput();
    collected.append(rest);
    feeder.feed(rest);
    feeder.finish();
    const QByteArray restErrors = process.readAllStandardError();
    collectedErrors.append(restErrors);
    errorFeeder.feed(restErrors);
    errorFeeder.finish();
    CancelToken::check(git.cancel);

    const qint32 status = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    // Megabytes of text take the window's thread too long to convert.
    LocalGit::Result result = co_await runInBackground(
        [status, trim, bound, output = collected.bytes(), outputLeftOut = collected.leftOut(), errors = collectedErrors.bytes()] {
            LocalGit::Result converted;
            converted.status = status;
            converted.error = strictUtf8(errors).value_or(QString()).trimmed();
            if (outputLeftOut > 0) {
                // The reason first, and none of the cut output: a message quotes the start of
                // what a failed command said, and a listing is no reason.
                converted.status = converted.status == 0 ? 128 : converted.status;
                const QString cut = QStringLiteral("fatal: git's output passed %1 MiB and was cut short, so it wasn't read")
                                        .arg(bound / (1024 * 1024));
                converted.error = converted.error.isEmpty() ? cut : cut + u'\n' + converted.error;
                return converted;
            }
            const std::optional<QString> text = strictUtf8(output);
            converted.output = text ? (trim ? text->trimmed() : *text) : QString();
            converted.bytes = output;
            return converted;
        });
    // The login goes before anything else runs.
    login.reset();
    if (lent && subcommand(arguments) == u"fetch")
        result = co_await lent->settleFetch(git, arguments, std::move(result));
    co_return result;
}

QCoro::Task<LocalGit::Result> LocalGit::attempt(QStringList arguments, std::optional<QString> input) const
{
    std::optional<QByteArray> bytes;
    if (input)
        bytes = input->toUtf8();
    co_return co_await GitProcess::run(*this, std::move(arguments), std::move(bytes), true);
}

QCoro::Task<LocalGit::Result> LocalGit::attemptUntrimmed(QStringList arguments) const
{
    co_return co_await GitProcess::run(*this, std::move(arguments), std::nullopt, false);
}

QCoro::Task<QString> LocalGit::run(QStringList arguments, std::optional<QString> input) const
{
    const Result result = co_await attempt(arguments, std::move(input));
    if (result.status != 0)
        throw Failure(std::move(arguments), result.status, result.text());
    co_return result.output;
}

QCoro::Task<std::optional<QString>> LocalGit::version()
{
    const std::optional<QString> executable = gitExecutable();
    if (!executable)
        co_return std::nullopt;
    // The executable's path keys the answer: a program runs one git for its whole life.
    static QHash<QString, QString> known;
    if (const auto found = known.constFind(*executable); found != known.constEnd())
        co_return *found;
    Result result;
    try {
        result = co_await LocalGit(QDir::tempPath()).attempt({QStringLiteral("--version")});
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (result.status != 0 || result.output.isEmpty())
        co_return std::nullopt;
    static const QRegularExpression named(QStringLiteral("^git version ([0-9]+\\.[0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch match = named.match(result.output);
    const QString version = match.hasMatch() ? match.captured(1) : result.output.section(u'\n', 0, 0);
    known.insert(*executable, version);
    co_return version;
}

bool LocalGit::isRecentEnough(const QString &version)
{
    static const QRegularExpression numbers(QStringLiteral("^([0-9]{1,6})\\.([0-9]{1,6})(?:[^0-9]|\\z)"));
    const QRegularExpressionMatch match = numbers.match(version);
    if (!match.hasMatch())
        return false;
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).toInt();
    return major > neededMajor || (major == neededMajor && minor >= neededMinor);
}

void LocalGit::removeLeftovers()
{
    const QDir base(privateBase());
    const QStringList names
        = base.entryList({privatePrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = base.filePath(name);
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        // "brevano-git-<process id>-XXXXXX"; a name without the id is from an older version and
        // always a leftover.
        const QStringList parts = name.mid(privatePrefix.size()).split(u'-');
        bool numbered = false;
        const qint64 owner = parts.size() == 2 ? parts[0].toLongLong(&numbered) : 0;
        if (numbered && owner > 0 && owner <= std::numeric_limits<pid_t>::max()) {
            const bool running
                = owner == QCoreApplication::applicationPid() || ::kill(pid_t(owner), 0) == 0 || errno == EPERM;
            if (running)
                continue;
        }
        GitProcess::removeTree(path);
    }
}

QCoro::Task<LocalGit::OwnSettings> LocalGit::ownSettings()
{
    OwnSettings own;
    std::unique_ptr<QTemporaryDir> outside;
    Result result;
    try {
        outside = GitProcess::privateFolder();
        LocalGit git(outside->path());
        git.outsideRepository = true;
        result = co_await git.attempt({QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--get-regexp"),
            QStringLiteral("^(core\\.sshcommand|credential\\.(.*\\.)?helper)$")});
    } catch (const std::exception &) {
        co_return own;
    }
    if (result.status != 0)
        co_return own;
    // Entries end with NUL; the name and the value are split by a line feed.
    for (const QString &entry : result.output.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
        const qsizetype split = entry.indexOf(u'\n');
        const QString key = split < 0 ? entry : entry.left(split);
        const QString value = split < 0 ? QString() : entry.mid(split + 1);
        if (key == u"core.sshcommand")
            own.sshCommand = value;
        else
            own.credentialHelpers.append({key, value});
    }
    co_return own;
}

QCoro::Task<bool> LocalGit::keepsGitHubLogins()
{
    const OwnSettings own = co_await ownSettings();
    const QString host = GitHubAppConfig::webBase().host().toLower();
    bool any = false;
    for (const auto &[key, value] : own.credentialHelpers) {
        // "credential.helper" holds for every host, "credential.<address>.helper" for one.
        const QString scope = key == u"credential.helper" ? QString() : key.mid(11, key.size() - 18);
        if (!scope.isEmpty() && !scope.toLower().contains(host))
            continue;
        // An empty helper empties the list so far.
        any = !value.isEmpty();
    }
    co_return any;
}

QCoro::Task<std::optional<LocalGit::Result>> LocalGit::storedGitHubLogin()
{
    const QString host = GitHubAppConfig::webBase().host();
    try {
        const std::unique_ptr<QTemporaryDir> outside = GitProcess::privateFolder();
        LocalGit git(outside->path());
        git.outsideRepository = true;
        const Result result = co_await git.attempt(
            {QStringLiteral("credential"), QStringLiteral("fill")}, QStringLiteral("protocol=https\nhost=%1\n\n").arg(host));
        if (result.status != 0)
            co_return std::nullopt;
        co_return result;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> LocalGit::storedGitHubToken()
{
    const std::optional<Result> result = co_await storedGitHubLogin();
    if (!result)
        co_return std::nullopt;
    const QStringList lines = result->output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(u"password=")) {
            const QString password = line.mid(9);
            if (password.isEmpty())
                co_return std::nullopt;
            co_return password;
        }
    }
    co_return std::nullopt;
}

void LocalGit::installAsGitHubLogin()
{
    // Asked outside any repository whatever folder the caller names.
    GitHubGitLogin::setSource([](QString) { return storedGitHubToken(); });
}

QByteArray LocalGit::bookmark(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8();
}

std::optional<LocalGit::OpenedFolder> LocalGit::folderURL(const QByteArray &bookmark)
{
    const std::optional<QString> path = strictUtf8(bookmark);
    if (!path || path->isEmpty() || !QDir::isAbsolutePath(*path))
        return std::nullopt;
    const QFileInfo info(*path);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    // The record is the path itself, so it never goes stale and is never renewed.
    return OpenedFolder{QDir::cleanPath(*path), std::nullopt};
}

bool LocalGit::isSandboxed()
{
    return qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

QString LocalGit::withoutUserInfo(const QString &url)
{
    QString trimmed = url.trimmed();
    const qsizetype scheme = trimmed.indexOf(u"://");
    if (scheme >= 0) {
        const qsizetype hostStart = scheme + 3;
        // Over http and https the host ends where the path, the query or the fragment begins, as
        // the HTTP library git hands the address to reads it: the host of
        // "https://a.example#@github.com/" is a.example. Over ssh and git only a slash ends it.
        const QString name = trimmed.left(scheme).toLower();
        const bool web = name == u"https" || name == u"http" || name == u"ftp" || name == u"ftps";
        // A fragment is never sent: what is left names what git reaches.
        if (const qsizetype fragment = trimmed.indexOf(u'#', hostStart); web && fragment >= 0)
            trimmed.truncate(fragment);
        qsizetype hostEnd = hostStart;
        while (hostEnd < trimmed.size() && trimmed[hostEnd] != u'/'
            && !(web && (trimmed[hostEnd] == u'?' || trimmed[hostEnd] == u'#')))
            ++hostEnd;
        const qsizetype at = trimmed.lastIndexOf(u'@', hostEnd - 1);
        if (at >= hostStart)
            return trimmed.left(hostStart) + trimmed.mid(at + 1);
        return trimmed;
    }
    // scp-like "user@host:path": a bare user name ("git") is no secret, "user:password@" is.
    const qsizetype at = trimmed.indexOf(u'@');
    if (at > 0 && trimmed.left(at).contains(u':'))
        return trimmed.mid(at + 1);
    return trimmed;
}
