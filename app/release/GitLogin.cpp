// The GitHub login a command that talks to GitHub is given, and whether it may be given at all.
#include "app/release/GitLogin.h"

#include "app/release/BorrowedRepository.h"
#include "app/release/GitProcess.h"

#include "app/github/GitHubAppConfig.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// What our credential helper answers for GitHub.
QByteArray loginAnswer(const QString &token)
{
    QString line = token;
    line.remove(u'\n');
    line.remove(u'\r');
    return QByteArrayLiteral("username=x-access-token\npassword=") + line.toUtf8() + QByteArrayLiteral("\n");
}

// Whether the folder's own settings (not the user's) change how GitHub's address is reached or
// its certificate is checked: another program on the far side, or a trust setting a proxy could
// use. Where the address leads is asked of git itself (`LocalGit::destination`).
QCoro::Task<bool> repositoryRedirects(const LocalGit &git, const QString &address)
{
    const LocalGit reader = GitProcess::reader(git);
    const LocalGit::Result listed = co_await GitProcess::run(reader,
        {QStringLiteral("config"), QStringLiteral("--show-scope"), QStringLiteral("-z"), QStringLiteral("--get-regexp"),
            QStringLiteral("^(remote|http)\\.")},
        std::nullopt, false);
    if (listed.status == 1)
        co_return false; // nothing set
    if (listed.status != 0)
        co_return true; // unreadable settings: no token rather than a guess
    // Entries are "scope", NUL, "name", line feed, "value", NUL.
    const QStringList fields = listed.output.split(QChar(u'\0'));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString &scope = fields[i];
        if (scope != u"local" && scope != u"worktree")
            continue;
        const qsizetype split = fields[i + 1].indexOf(u'\n');
        const QString key = split < 0 ? fields[i + 1] : fields[i + 1].left(split);
        const QString lower = key.toLower();
        if (!address.isEmpty() && key.startsWith(QStringLiteral("remote.") + address + u'.'))
            co_return true;
        if (lower.startsWith(u"http.") && (lower.endsWith(u".sslverify") || lower.endsWith(u".sslcainfo") || lower.endsWith(u".sslcapath")))
            co_return true;
    }
    co_return false;
}

// GitHub's HTTPS address of a repository, as the release names it: the configured web base,
// then owner/name.git.
bool isGitHubHTTPSAddress(const QString &address)
{
    const QString base = GitHubAppConfig::webBase().toString();
    if (base.isEmpty() || !address.startsWith(base))
        return false;
    static const QRegularExpression repository(QStringLiteral("^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+\\.git\\z"));
    return repository.match(QStringView(address).mid(base.size())).hasMatch();
}

} // namespace

GitLogin::GitLogin(const QString &token)
{
    const QByteArray answer = loginAnswer(token);
    m_descriptor = ::memfd_create("git-login", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (m_descriptor >= 0) {
        const bool written = ::write(m_descriptor, answer.constData(), size_t(answer.size())) == answer.size()
            && ::fcntl(m_descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
        if (written)
            return;
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_folder = GitProcess::privateFolder();
    m_file = writeLoginFile(*m_folder, answer);
}

GitLogin::~GitLogin()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString GitLogin::path() const
{
    return m_descriptor >= 0 ? QStringLiteral("/dev/fd/%1").arg(m_descriptor) : m_file;
}

void GitLogin::passTo(QProcess &process) const
{
    if (m_descriptor < 0)
        return;
    const int descriptor = m_descriptor;
    process.setChildProcessModifier([descriptor] { ::fcntl(descriptor, F_SETFD, 0); });
}

// A file only this user can read; one that could not be written whole is removed again.
QString GitLogin::writeLoginFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("login"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw LocalGit::LaunchFailed(QStringLiteral("The GitHub login for git couldn't be prepared: %1").arg(file.errorString()));
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString problem = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        throw LocalGit::LaunchFailed(QStringLiteral("The GitHub login for git couldn't be prepared: %1").arg(problem));
    }
    return path;
}

QCoro::Task<std::optional<LocalGit::Destination>> GitProcess::destinationIn(const LocalGit &git, QString address, const BorrowedRepository *borrowed)
{
    const LocalGit reader = GitProcess::reader(git);
    // The same look-up of the remote that fetch and push make, without reaching it.
    const LocalGit::Result shown = co_await GitProcess::run(reader,
        {QStringLiteral("remote"), QStringLiteral("show"), QStringLiteral("-n"), QStringLiteral("--"), address},
        std::nullopt, false, true, borrowed);
    if (shown.status != 0)
        co_return std::nullopt;
    // "* remote <address>", one "  Fetch URL: ", every "  Push  URL: ", then "  HEAD branch: "
    // and lines about branches. A line feed inside a configured address would add a line of
    // these kinds, so any such line out of place makes the answer unusable.
    const QString fetchLine = QStringLiteral("  Fetch URL: ");
    const QString pushLine = QStringLiteral("  Push  URL: ");
    const QString headLine = QStringLiteral("  HEAD branch: ");
    const QStringList lines = shown.output.split(u'\n');
    if (lines.value(0) != QStringLiteral("* remote ") + address)
        co_return std::nullopt;
    LocalGit::Destination where;
    int fetches = 0;
    qsizetype i = 1;
    for (; i < lines.size() && !lines[i].startsWith(headLine); ++i) {
        if (lines[i].startsWith(fetchLine)) {
            ++fetches;
            where.fetch = lines[i].mid(fetchLine.size());
        } else if (lines[i].startsWith(pushLine)) {
            where.push << lines[i].mid(pushLine.size());
        } else {
            co_return std::nullopt;
        }
    }
    if (i == lines.size() || fetches != 1 || where.push.isEmpty())
        co_return std::nullopt;
    for (++i; i < lines.size(); ++i) {
        if (lines[i].startsWith(headLine) || lines[i].startsWith(fetchLine) || lines[i].startsWith(pushLine))
            co_return std::nullopt;
    }
    co_return where;
}

bool GitProcess::goesTo(const std::optional<LocalGit::Destination> &where, const QStringList &arguments, const QString &address)
{
    if (!where)
        return false;
    return GitProcess::subcommand(arguments) == u"push" ? where->push == QStringList {address} : where->fetch == address;
}

QCoro::Task<bool> GitProcess::tokenMayGo(const LocalGit &git, const QStringList &arguments)
{
    const std::optional<QString> version = co_await LocalGit::version();
    if (!version || !LocalGit::isRecentEnough(*version))
        co_return false;
    const QString address = GitProcess::remoteAddress(arguments);
    if (!isGitHubHTTPSAddress(address))
        co_return false;
    if (!goesTo(co_await destinationIn(git, address, nullptr), arguments, address))
        co_return false;
    co_return !co_await repositoryRedirects(git, address);
}

QCoro::Task<std::optional<LocalGit::Destination>> LocalGit::destination(QString address) const
{
    co_return co_await GitProcess::destinationIn(*this, std::move(address), nullptr);
}
