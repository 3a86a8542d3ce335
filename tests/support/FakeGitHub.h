#pragma once

#include "tests/support/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <deque>
#include <mutex>
#include <optional>

namespace testsupport {

// A loopback GitHub: the REST API (user, paged repositories, trees, contents, Actions public key
// with a real libsodium key pair, secrets, variables, dispatches, runs, jobs, job logs,
// annotations), the OAuth device flow and the status summary. Job logs answer with a 302 to a
// second server (`storage()`, another origin) that records the headers it gets. Every API
// request must carry "Bearer " + `token()`; others get 401. `install()` points the program's
// GitHub settings at the fake.
class FakeGitHub
{
public:
    FakeGitHub();
    ~FakeGitHub();
    FakeGitHub(const FakeGitHub &) = delete;
    FakeGitHub &operator=(const FakeGitHub &) = delete;

    FakeServer &server() { return m_api; }
    FakeServer &storage() { return m_storage; }
    QUrl baseUrl() const { return m_api.baseUrl(); }
    static QString token() { return QStringLiteral("ghp_fake_token_123"); }

    // Writes the GitHub address settings (API, web, device flow, status page) to the fake.
    void install() const;

    // --- Seeding ---
    void setUser(const QString &login, qint64 id, std::optional<qint64> ownedPrivate = std::nullopt,
        std::optional<qint64> totalPrivate = std::nullopt);
    // Adds a repository the token can reach (listed newest first, paged by "page"/"per_page").
    void addRepo(const QString &owner, const QString &name, bool isPrivate = false,
        const QString &defaultBranch = QStringLiteral("main"), bool canPush = true);
    // The recursive tree of a ref: entries of {"path","type","sha"}.
    void setTree(const QString &owner, const QString &name, const QString &ref, const QJsonArray &entries,
        bool truncated = false);
    // A file at a ref (any ref when `ref` is empty); served base64 in lines of 60, as GitHub does.
    void setFile(const QString &owner, const QString &name, const QString &path, const QByteArray &bytes,
        const QString &ref = {});
    QString fileSha(const QByteArray &bytes) const;
    void addRun(const QString &owner, const QString &name, const QJsonObject &run);
    // The repository's runs, newest first; a cancel marks a run completed and cancelled.
    QJsonArray runs(const QString &owner, const QString &name) const;
    // While on, each dispatch starts a queued run (listed first) on the dispatched ref, with ids
    // from 1000 up and the current time as its creation time.
    void setRunsOnDispatch(bool on);
    void setJobs(qint64 runID, const QJsonArray &jobs);
    void setJobLog(qint64 jobID, const QByteArray &text);
    void setAnnotations(qint64 checkRunID, const QJsonArray &annotations);
    // Every API request is answered 403 with GitHub's rate-limit message while on.
    void setRateLimited(bool on);

    // --- Actions secrets and variables ---
    QString publicKeyID() const { return QStringLiteral("568250167242549743"); }
    QString publicKeyBase64() const;
    // Opens what was sealed to the fake's key; nothing when it does not open.
    std::optional<QByteArray> open(const QString &sealedBase64) const;
    // Stored secrets by name: the sealed value and the key id it came with.
    QMap<QString, std::pair<QString, QString>> secrets() const;
    void addSecretName(const QString &name);
    QMap<QString, QString> variables() const;
    // Bodies of workflow dispatches, by workflow file name, in order.
    QList<std::pair<QString, QJsonObject>> dispatches() const;
    // Commits made with a contents PUT, by path.
    QList<std::pair<QString, QJsonObject>> contentWrites() const;

    // --- Device flow ---
    // Answers of the token endpoint, in order; the last one repeats.
    void queueTokenAnswer(const QJsonObject &answer);
    void setDeviceCodeAnswer(int status, const QJsonObject &answer);

    // --- Status page ---
    void setStatusSummary(const QByteArray &json);

private:
    FakeResponse respond(const RecordedRequest &request);
    FakeResponse respondLocked(const RecordedRequest &request);

    FakeServer m_api;
    FakeServer m_storage;
    mutable std::mutex m_mutex;
    QJsonObject m_user;
    QJsonArray m_repos;
    QHash<QString, QJsonObject> m_trees; // owner/name@ref
    QHash<QString, QByteArray> m_files; // owner/name:path@ref
    QHash<QString, QJsonArray> m_runs; // owner/name
    QHash<qint64, QJsonArray> m_jobs;
    QHash<qint64, QByteArray> m_logs;
    QHash<qint64, QJsonArray> m_annotations;
    bool m_rateLimited = false;
    bool m_runsOnDispatch = false;
    qint64 m_nextRunID = 1000;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
    QMap<QString, std::pair<QString, QString>> m_secrets;
    QMap<QString, QString> m_variables;
    QList<std::pair<QString, QJsonObject>> m_dispatches;
    QList<std::pair<QString, QJsonObject>> m_contentWrites;
    std::deque<QJsonObject> m_tokenAnswers;
    int m_deviceStatus = 200;
    QJsonObject m_deviceAnswer;
    QByteArray m_statusSummary;
};

} // namespace testsupport
