// Starting git: the executable, the child's environment and one awaited child process per call.
#include "app/core/Utf8.h"
#include "app/release/LocalGit.h"

#include "app/core/CancelToken.h"
#include "app/github/GitHubAppConfig.h"
#include "app/github/GitHubGitLogin.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

QStringList &candidateOverride()
{
    static QStringList candidates;
    return candidates;
}

// The git subcommand: the first argument that is not a leading "-c name=value" option.
QString subcommand(const QStringList &arguments)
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

bool talksToGitHub(const QStringList &arguments)
{
    const QString command = subcommand(arguments);
    return command == u"fetch" || command == u"push" || command == u"ls-remote";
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
    }

    void finish()
    {
        if (m_listener && !m_pending.isEmpty())
            emitLine(m_pending);
        m_pending.clear();
    }

private:
    void emitLine(const QByteArray &line)
    {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            m_listener(text);
    }

    std::function<void(const QString &)> m_listener;
    QByteArray m_pending;
};

} // namespace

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

QProcessEnvironment LocalGit::environment(const QStringList &arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_ASKPASS"), QString());
    env.insert(QStringLiteral("SSH_ASKPASS"), QString());
    if (!token)
        return env;
    // An empty helper list keeps the stored logins out of the way; the header itself goes only
    // to commands that talk to GitHub, never to the ones that run the repository's hooks.
    QList<std::pair<QString, QString>> pairs{{QStringLiteral("credential.helper"), QString()}};
    if (talksToGitHub(arguments)) {
        const QString base = GitHubAppConfig::webBase().toString();
        const QByteArray basic = (QByteArrayLiteral("x-access-token:") + token->toUtf8()).toBase64();
        pairs.append({QStringLiteral("http.%1.extraheader").arg(base),
            QStringLiteral("AUTHORIZATION: basic ") + QString::fromLatin1(basic)});
    }
    env.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(pairs.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        env.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i), pairs[i].first);
        env.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(i), pairs[i].second);
    }
    return env;
}

namespace {

QCoro::Task<LocalGit::Result> runProcess(const LocalGit &git, QStringList arguments, std::optional<QString> input, bool trim)
{
    const std::optional<QString> executable = LocalGit::gitExecutable();
    if (!executable)
        throw LocalGit::Missing();
    CancelToken::check(git.cancel);

    const bool remote = talksToGitHub(arguments);
    const std::chrono::milliseconds limit = remote ? LocalGit::remoteTimeout : LocalGit::localTimeout;
    // Credential answers hold passwords: they are never shown while they arrive.
    const bool quiet = subcommand(arguments) == u"credential";

    QProcess process;
    process.setProgram(*executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(git.folder);
    process.setProcessEnvironment(git.environment(arguments));
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());

    QByteArray collected;
    LineFeeder feeder(quiet ? std::function<void(const QString &)>() : git.outputLine);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        collected += chunk;
        feeder.feed(chunk);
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
        process.write(input->toUtf8());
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
    collected += rest;
    feeder.feed(rest);
    feeder.finish();
    CancelToken::check(git.cancel);

    LocalGit::Result result;
    result.status = process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
    const std::optional<QString> text = strictUtf8(collected);
    result.output = text ? (trim ? text->trimmed() : *text) : QString();
    co_return result;
}

} // namespace

QCoro::Task<LocalGit::Result> LocalGit::attempt(QStringList arguments, std::optional<QString> input) const
{
    co_return co_await runProcess(*this, std::move(arguments), std::move(input), true);
}

QCoro::Task<LocalGit::Result> LocalGit::attemptUntrimmed(QStringList arguments) const
{
    co_return co_await runProcess(*this, std::move(arguments), std::nullopt, false);
}

QCoro::Task<QString> LocalGit::run(QStringList arguments, std::optional<QString> input) const
{
    const Result result = co_await attempt(arguments, std::move(input));
    if (result.status != 0)
        throw Failure(std::move(arguments), result.status, result.output);
    co_return result.output;
}

QCoro::Task<std::optional<QString>> LocalGit::storedGitHubToken(QString folder)
{
    const LocalGit git(std::move(folder));
    const QString host = GitHubAppConfig::webBase().host();
    Result result;
    try {
        result = co_await git.attempt({QStringLiteral("credential"), QStringLiteral("fill")},
            QStringLiteral("protocol=https\nhost=%1\n\n").arg(host));
    } catch (...) {
        co_return std::nullopt;
    }
    if (result.status != 0)
        co_return std::nullopt;
    const QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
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
    GitHubGitLogin::setSource([](QString folder) { return storedGitHubToken(std::move(folder)); });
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
    const QString trimmed = url.trimmed();
    const qsizetype scheme = trimmed.indexOf(u"://");
    if (scheme >= 0) {
        const qsizetype hostStart = scheme + 3;
        qsizetype hostEnd = trimmed.indexOf(u'/', hostStart);
        if (hostEnd < 0)
            hostEnd = trimmed.size();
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
