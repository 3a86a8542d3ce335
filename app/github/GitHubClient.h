#pragma once

#include "app/core/HttpResponse.h"
#include "app/github/GitHubError.h"
#include "app/github/GitHubRepo.h"
#include "app/github/GitTreeEntry.h"
#include "app/github/WorkflowRunInfo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

class CredentialSet;
class ModelContext;

// Every GitHub REST operation. Each takes the account's access token first and, for repository
// operations, the owner and name next; nothing is cached between calls. Failures are
// GitHubError (GitHub's refusals, answers of the wrong shape) or the instrumented call's own
// NetworkError / Cancelled for transport failures.
//
// Outside text (owners, names, file paths, refs, secret and variable names) enters a request
// path only through `segment` / `filePath`, percent-encoded, so a "#", "?" or ".." in a name can
// never re-target a request that carries the token.
namespace GitHubClient {

using QueryItems = QList<std::pair<QString, QString>>;

// --- REST core -------------------------------------------------------------------------------

// One REST call: the API base URL followed by `path` (which must begin with "/" and already be
// encoded), the query items (replacing a query written into the path when not empty), the
// fixed headers, and `body` serialised as compact JSON. Returns the answer of a 2xx status;
// throws GitHubError::http for any other. The token never follows a redirect off the API origin.
QCoro::Task<HttpResponse> request(QString method, QString path, QString token, QueryItems query,
    std::optional<QJsonValue> body);

// One path segment, percent-encoded. Throws GitHubError::bodyShape ("bad URL …") for an empty
// piece, "." or "..".
QString segment(const QString &piece);
// A repository file path: every "/"-separated segment encoded, the separators kept.
QString filePath(const QString &path);
// "/repos/" + owner + "/" + name (both encoded) + suffix (already encoded).
QString repoPath(const QString &owner, const QString &name, const QString &suffix);

// --- Tokens ------------------------------------------------------------------------------------

// The access token of a GitHub credential, from where its auth mode says it lives. Throws
// GitHubError::notConnected or ::missingClientSecret.
QCoro::Task<QString> accessToken(std::shared_ptr<CredentialSet> credential);
// The account that borrows this computer's own git login for GitHub: an existing one from
// `known`, else a new one (saved in the context) once GitHub accepts the login; null when there
// is no usable login. Never throws.
QCoro::Task<std::shared_ptr<CredentialSet>> connectMacLogin(
    ModelContext &context, QList<std::shared_ptr<CredentialSet>> known);

// --- Account and repositories ----------------------------------------------------------------

QCoro::Task<GitHubUser> currentUser(QString token);
QCoro::Task<std::optional<qint64>> privateRepoCounts(QString token);
// True: the token lists a private repository; false: the account has private repositories the
// token cannot list; nothing: unknown or none. Never throws.
QCoro::Task<std::optional<bool>> privateRepositories(QString token);
// Up to 20 pages of 100.
QCoro::Task<QList<GitHubRepo>> repositories(QString token);
// The created repository's full name. When GitHub answers 422 (the name exists), the existing
// repository of the signed-in user is taken, but only when its visibility matches `isPrivate`.
QCoro::Task<QString> createRepository(QString token, QString name, bool isPrivate);

// --- Trees and contents ----------------------------------------------------------------------

QCoro::Task<GitTree> tree(QString token, QString owner, QString name, QString ref, bool recursive);
// The entries and truncated flag of a tree answer's body.
GitTree parseTree(const QByteArray &body);
// The file's bytes and blob sha at the ref; nothing when GitHub answers 404 or the content
// cannot be decoded.
QCoro::Task<std::optional<std::pair<QByteArray, QString>>> fileContent(
    QString token, QString owner, QString name, QString path, QString ref);
QCoro::Task<std::optional<QString>> fileSHA(QString token, QString owner, QString name, QString path, QString ref);

// --- Actions secrets and variables -----------------------------------------------------------

struct PublicKey
{
    QString keyID;
    QString key; // base64 of a 32-byte Curve25519 public key
};
QCoro::Task<PublicKey> actionsPublicKey(QString token, QString owner, QString name);
// The value sealed (libsodium sealed box) to the key, as padded base64. Throws
// GitHubError::badPublicKey or ::sealFailed.
QString sealSecret(const QString &value, const QString &publicKey);
// The names on the first page of 100.
QCoro::Task<QSet<QString>> secretNames(QString token, QString owner, QString name);
// Stores one sealed secret with the key identifier of the fetch whose key sealed it.
QCoro::Task<void> putSecret(QString token, QString owner, QString name, QString secretName, QString sealed,
    QString keyID);
// Creates the variable, or updates it when GitHub answers 409 or 422.
QCoro::Task<void> setVariable(QString token, QString owner, QString name, QString variable, QString value);

// --- Actions runs, jobs, logs and annotations ------------------------------------------------

QCoro::Task<QList<WorkflowRunInfo>> workflowRuns(QString token, QString owner, QString name, int count);
QCoro::Task<QList<WorkflowRunInfo>> pushRuns(QString token, QString owner, QString name, QString branch);
// Asks GitHub to stop a run; GitHub answers 409 for a run that is already ending.
QCoro::Task<void> cancelRun(QString token, QString owner, QString name, qint64 runID);
QCoro::Task<QList<WorkflowJobInfo>> jobs(QString token, QString owner, QString name, qint64 runID);
// The job's whole log text; GitHub answers with a redirect to storage, which gets no token.
QCoro::Task<QString> jobLog(QString token, QString owner, QString name, qint64 jobID);
QCoro::Task<QStringList> annotations(QString token, QString owner, QString name, qint64 checkRunID);

// --- Shared answer reading -------------------------------------------------------------------

// The body as a JSON document; throws GitHubError::bodyShape when it is not JSON.
QJsonValue parseJSON(const QByteArray &body);
// The bytes as UTF-8 text; nothing when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray &bytes);
// Whether `url` has the scheme, host and port of `base` and no user info.
bool isSameOrigin(const QUrl &url, const QUrl &base);

} // namespace GitHubClient
