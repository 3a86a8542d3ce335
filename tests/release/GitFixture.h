#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>

namespace releasetest {

// Real git in temporary folders, without network: a private HOME and global configuration,
// no system configuration, a work repository whose origin names GitHub, and a bare repository
// that GitHub's HTTPS address is redirected to. Pushes go as many users send them, through the
// user's own pushInsteadOf to GitHub's ssh address, where the user's ssh command (`sshProgram`)
// serves the same bare repository.
class GitFixture
{
public:
    explicit GitFixture(QString repoFullName = QStringLiteral("owner/repo"));
    ~GitFixture();

    QString root() const { return m_dir.path(); }
    QString work() const { return m_work; }
    QString bare() const { return m_bare; }
    QString home() const { return m_home; }
    QString repoFullName() const { return m_repo; }
    QString httpsAddress() const;
    // The user's ssh command: serves GitHub's ssh address from the bare repository, and reaches
    // no other host.
    QString sshProgram() const { return m_ssh; }

    // Runs git synchronously in the folder (work tree by default); fails the test on a non-zero
    // status unless `mayFail`.
    QString git(const QStringList &arguments, const QString &folder = {}, bool mayFail = false) const;
    int gitStatus(const QStringList &arguments, const QString &folder = {}) const;

    void write(const QString &path, const QByteArray &contents, const QString &folder = {}) const;
    QByteArray read(const QString &path, const QString &folder = {}) const;
    void commitAll(const QString &message, const QString &folder = {}) const;
    // A second clone of the bare repository, as another developer's computer.
    QString otherClone(const QString &name = QStringLiteral("other")) const;
    // A pre-receive hook in the bare repository that prints the text and refuses.
    void refuseWith(const QString &message) const;
    // A credential store that knows this login for GitHub.
    void storeCredential(const QString &user, const QString &password) const;
    QString head(const QString &ref = QStringLiteral("HEAD"), const QString &folder = {}) const;
    // A program that records its name, arguments and environment in `recorded()`, then exits
    // with the status or, when given, runs the shell line `then`; its path.
    QString recordingProgram(const QString &name, int exitStatus = 0, const QString &then = {}) const;
    // What recording programs wrote so far.
    QString recorded() const;

private:
    QTemporaryDir m_dir;
    QString m_repo;
    QString m_home;
    QString m_work;
    QString m_bare;
    QString m_ssh;
    QByteArray m_savedHome;
    QByteArray m_savedGlobal;
    bool m_hadHome = false;
    bool m_hadGlobal = false;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_savedSsh;
};

} // namespace releasetest
