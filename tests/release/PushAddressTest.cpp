// Where git really sends a push to an address, against where the release believes it goes.
#include "app/release/LocalRelease.h"
#include "app/release/LocalGit.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LocalRelease;

namespace {

// A loopback web proxy: notes the place each connection asks for ("host:port") and refuses it,
// so git goes no further than saying where it was headed.
class ConnectRecorder : public QTcpServer
{
public:
    ConnectRecorder()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_seen[socket] += socket->readAll();
                    const QByteArray &seen = m_seen[socket];
                    if (!seen.contains("\r\n\r\n"))
                        return;
                    const QList<QByteArray> words = seen.left(seen.indexOf("\r\n")).split(' ');
                    targets << QString::fromLatin1(words.value(0) == "CONNECT" ? words.value(1) : seen.left(seen.indexOf("\r\n")));
                    m_seen.remove(socket);
                    socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QStringList targets;

private:
    QHash<QTcpSocket *, QByteArray> m_seen;
};

struct Reached {
    QString host; // without the user
    int port = 0;
    QString path; // what the far side is asked for over ssh; over https it travels encrypted
    bool operator==(const Reached &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Reached &reached)
{
    return out << reached.host.toStdString() << ':' << reached.port << " '" << reached.path.toStdString() << '\'';
}

// Git's own settings for the probe: pushes over https go through the proxy, over ssh to a
// program that notes its arguments and fails.
class PushProbe
{
public:
    PushProbe()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        m_log = m_dir.filePath(QStringLiteral("ssh.log"));
        const QString ssh = m_dir.filePath(QStringLiteral("ssh.sh"));
        QFile program(ssh);
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(QStringLiteral("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> '%1'\necho == >> '%1'\nexit 255\n").arg(m_log).toUtf8());
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString config = m_dir.filePath(QStringLiteral("gitconfig"));
        QFile settings(config);
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[http]\n\tproxy = http://127.0.0.1:%1\n[core]\n\tsshCommand = %2\n[ssh]\n\tvariant = ssh\n"
                                      "[user]\n\tname = P\n\temail = p@example.com\n")
                           .arg(m_proxy.serverPort())
                           .arg(ssh)
                           .toUtf8());
        settings.close();
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"GIT_SSH", "GIT_SSH_COMMAND", "GIT_CONFIG_COUNT", "GIT_DIR", "GIT_WORK_TREE", "http_proxy",
                 "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            m_env.remove(QString::fromLatin1(name));
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), config);
        m_env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        m_repo = m_dir.filePath(QStringLiteral("repo"));
        QDir().mkpath(m_repo);
        git({QStringLiteral("init"), QStringLiteral("-q")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("One")});
    }

    bool listening() const { return m_proxy.isListening(); }

    // Where a push to the address went; nothing when it went to neither (a local path).
    std::optional<Reached> push(const QString &address)
    {
        m_proxy.targets.clear();
        QFile::remove(m_log);
        git({QStringLiteral("push"), QStringLiteral("--"), address, QStringLiteral("HEAD:refs/heads/probe")});
        if (!m_proxy.targets.isEmpty()) {
            const QString target = m_proxy.targets.first();
            const qsizetype colon = target.lastIndexOf(u':');
            return Reached {target.left(colon).toLower(), target.mid(colon + 1).toInt(), {}};
        }
        QFile log(m_log);
        if (!log.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList arguments = QString::fromUtf8(log.readAll()).split(u'\n');
        arguments = arguments.mid(0, arguments.indexOf(QStringLiteral("==")));
        Reached reached {{}, 22, {}};
        for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == u"-p")
                reached.port = arguments[++i].toInt();
            else if (arguments[i] == u"-o")
                ++i;
            else if (reached.host.isEmpty() && !arguments[i].startsWith(u'-'))
                reached.host = arguments[i].section(u'@', -1);
        }
        // "git-receive-pack 'path'"
        const QString command = arguments.value(arguments.size() - 1);
        reached.path = command.section(u'\'', 1, 1);
        return reached;
    }

private:
    void git(const QStringList &arguments)
    {
        QProcess process;
        process.setProgram(QStringLiteral("git"));
        process.setArguments(arguments);
        process.setWorkingDirectory(m_repo);
        process.setProcessEnvironment(m_env);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        process.waitForStarted();
        // The proxy answers from this thread's events while git waits for it.
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents();
            process.waitForFinished(20);
        }
    }

    QTemporaryDir m_dir;
    ConnectRecorder m_proxy;
    QString m_log;
    QString m_repo;
    QProcessEnvironment m_env;
};

} // namespace

TEST(LocalReleasePushes, AnAddressIsGitHubsWhereGitReallyPushesToGitHub)
{
    PushProbe probe;
    ASSERT_TRUE(probe.listening());
    struct Row {
        const char *address;
        std::optional<Reached> reached; // where git went; nothing for a folder on this computer
        bool reaches; // what the release decides: the repository on GitHub
    };
    const Reached https {QStringLiteral("github.com"), 443, {}};
    const Row rows[] = {
        {"https://github.com/owner/repo.git", https, true},
        {"https://GitHub.COM/Owner/Repo", https, true},
        {"https://github.com/owner/repo.git/", https, true},
        {"https://x-access-token:secret@github.com/owner/repo.git", https, true},
        {"https://github.com/owner/other.git", https, false},
        {"https://other.example/@github.com/owner/repo.git", Reached {QStringLiteral("other.example"), 443, {}}, false},
        {"https://github.com@other.example/owner/repo.git", Reached {QStringLiteral("other.example"), 443, {}}, false},
        {"https://other.example#@github.com/owner/repo.git", Reached {QStringLiteral("other.example"), 443, {}}, false},
        {"https://other.example?@github.com/owner/repo.git", Reached {QStringLiteral("other.example"), 443, {}}, false},
        {"https://github.com:8443/owner/repo.git", Reached {QStringLiteral("github.com"), 8443, {}}, false},
        {"git@github.com:owner/repo.git", Reached {QStringLiteral("github.com"), 22, QStringLiteral("owner/repo.git")}, true},
        {"github.com:owner/repo.git", Reached {QStringLiteral("github.com"), 22, QStringLiteral("owner/repo.git")}, true},
        {"ssh://git@github.com/owner/repo.git", Reached {QStringLiteral("github.com"), 22, QStringLiteral("/owner/repo.git")}, true},
        {"ssh://git@github.com:22/owner/repo.git", Reached {QStringLiteral("github.com"), 22, QStringLiteral("/owner/repo.git")}, true},
        {"ssh://git@ssh.github.com:443/owner/repo.git", Reached {QStringLiteral("ssh.github.com"), 443, QStringLiteral("/owner/repo.git")},
            true},
        {"ssh://git@github.com:2222/owner/repo.git", Reached {QStringLiteral("github.com"), 2222, QStringLiteral("/owner/repo.git")}, false},
        {"git@github.com:owner/other.git", Reached {QStringLiteral("github.com"), 22, QStringLiteral("owner/other.git")}, false},
        {"git@other.example:github.com/owner/repo.git",
            Reached {QStringLiteral("other.example"), 22, QStringLiteral("github.com/owner/repo.git")}, false},
        {"other.example:github.com:owner/repo.git",
            Reached {QStringLiteral("other.example"), 22, QStringLiteral("github.com:owner/repo.git")}, false},
        {"./github.com:owner/repo.git", std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        const QString address = QString::fromUtf8(row.address);
        EXPECT_EQ(probe.push(address), row.reached);
        EXPECT_EQ(reachesRepository(address, QString(), QStringLiteral("owner/repo")), row.reaches);
        // The address as a message shows it names the server git reached.
        if (row.reached && row.reached->path.isEmpty()) {
            const QString shown = LocalGit::withoutUserInfo(address);
            const QString prefix = QStringLiteral("https://") + row.reached->host;
            EXPECT_TRUE(shown.startsWith(prefix, Qt::CaseInsensitive)) << shown.toStdString();
            const QString after = shown.mid(prefix.size(), 1);
            EXPECT_TRUE(after.isEmpty() || after == u"/" || after == u":" || after == u"?") << shown.toStdString();
        }
    }
}
