/*
 * Covers the GitHubClient calls that read a repository and drive its Actions, from trees and files
 * to secrets, variables, runs, jobs and logs. A test seeds the fake GitHub or queues a raw reply
 * for one path, makes the call, then checks the parsed result and often the recorded request too.
 * A queued reply is used up by one matching request and goes before the seeded data, so it has to
 * be queued just ahead of the call it is meant for. Secrets need a fixed order: fetch the
 * repository key, seal with it, then store the result under the same key id.
 */
#include "tests/github/GitHubTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sodium.h>

using namespace githubtest;
using testsupport::FakeResponse;

namespace {

class GitHubActionsTest : public FakeGitHubTest
{
};

} // namespace

TEST_F(GitHubActionsTest, TreeKeepsEveryTypeAndSkipsIncompleteEntries)
{
    // Of the four entries only "c" is dropped, as it has no type. "a/b" lacks just its sha and
    // stays with an empty one, so it sits at index 1 and the commit at index 2.
    github.setTree("octo", "app", "main",
        QJsonArray {QJsonObject {{"path", "a"}, {"type", "tree"}, {"sha", "1"}}, QJsonObject {{"path", "a/b"}, {"type", "blob"}},
            QJsonObject {{"path", "c"}}, QJsonObject {{"path", "m"}, {"type", "commit"}, {"sha", "3"}}},
        true);
    const GitTree tree = runTask(GitHubClient::tree(token(), "octo", "app", "main", true));
    ASSERT_EQ(tree.entries.size(), 3);
    EXPECT_EQ(tree.entries[1], (GitTreeEntry {"a/b", "blob", ""}));
    EXPECT_EQ(tree.entries[2].type, "commit");
    EXPECT_TRUE(tree.truncated);
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/git/trees/main?recursive=1");

    // A reply without a tree reads as an empty listing that is not truncated.
    github.server().enqueue("GET", "/repos/octo/app/git/trees/.*", FakeResponse::json(200, "{}"));
    const GitTree empty = runTask(GitHubClient::tree(token(), "octo", "app", "dev", false));
    EXPECT_TRUE(empty.entries.isEmpty());
    EXPECT_FALSE(empty.truncated);
    // A flat listing leaves the recursive parameter out altogether instead of sending recursive=0.
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/git/trees/dev");

    // An empty repository: GitHub's status is thrown, not turned into an empty listing.
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::tree(token(), "octo", "none", "main", true)).status(), 409);
}

TEST_F(GitHubActionsTest, FileContentAndSha)
{
    // 200 bytes make 268 base64 characters, enough to be split over several lines.
    const QByteArray bytes(200, 'x');
    github.setFile("octo", "app", "ios/Info.plist", bytes);
    const auto file = runTask(GitHubClient::fileContent(token(), "octo", "app", "ios/Info.plist", "feature/x"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->first, bytes) << "base64 split into lines decodes as one block";
    EXPECT_EQ(file->second, github.fileSha(bytes));
    // The slash in the branch name must survive the encoding of the query.
    EXPECT_EQ(github.server().requests().last().query.queryItemValue("ref", QUrl::FullyDecoded), "feature/x");
    EXPECT_EQ(runTask(GitHubClient::fileSHA(token(), "octo", "app", "ios/Info.plist", "main")), github.fileSha(bytes));
    // A file that doesn't exist is an ordinary answer, nullopt, and not an error.
    EXPECT_EQ(runTask(GitHubClient::fileContent(token(), "octo", "app", "missing", "main")), std::nullopt);
    EXPECT_EQ(runTask(GitHubClient::fileSHA(token(), "octo", "app", "missing", "main")), std::nullopt);

    const QString path = "/repos/octo/app/contents/f";
    // Line feeds in the content are accepted, but a carriage return makes it invalid. The \r\n
    // here is a JSON escape, because the raw string leaves it untouched.
    github.server().enqueue("GET", path, FakeResponse::json(200, R"({"sha":"s","content":"aGk=\r\n"})"));
    EXPECT_EQ(runTask(GitHubClient::fileContent(token(), "octo", "app", "f", "main")), std::nullopt);
    // Missing content still gives a result, with empty bytes; a missing sha, two steps below,
    // gives none.
    github.server().enqueue("GET", path, FakeResponse::json(200, R"({"sha":"s"})"));
    EXPECT_EQ(runTask(GitHubClient::fileContent(token(), "octo", "app", "f", "main")),
        (std::pair<QByteArray, QString>(QByteArray(), "s")));
    github.server().enqueue("GET", path, FakeResponse::json(200, R"({"content":"aGk="})"));
    EXPECT_EQ(runTask(GitHubClient::fileContent(token(), "octo", "app", "f", "main")), std::nullopt);
    // GitHub answers with an array when the path is a folder. That is thrown, not reported as a
    // missing file.
    github.server().enqueue("GET", path, FakeResponse::json(200, "[]"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::fileSHA(token(), "octo", "app", "f", "main")).text(), "response is not an object");
    // A refusal has to be thrown: returned as nullopt, it would look as if the file were not
    // there.
    github.server().enqueue("GET", path, FakeResponse::json(403, R"({"message":"no"})"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::fileContent(token(), "octo", "app", "f", "main")).status(), 403);
}

TEST_F(GitHubActionsTest, SealedSecretsOpenWithTheRepositoryKey)
{
    const auto key = runTask(GitHubClient::actionsPublicKey(token(), "octo", "app"));
    EXPECT_EQ(key.keyID, github.publicKeyID());
    // A sealed box uses a new ephemeral key pair each time, so sealing the same text twice gives
    // different results. Sealed values can't be compared to see whether a secret has changed.
    const QString first = GitHubClient::sealSecret("p@ss wörd", key.key);
    const QString second = GitHubClient::sealSecret("p@ss wörd", key.key);
    EXPECT_NE(first, second);
    // A sealed box adds 48 bytes: the 32 byte ephemeral public key and a 16 byte tag. The text is
    // 10 bytes in UTF-8, as the ö takes two, so 58 in all.
    EXPECT_EQ(QByteArray::fromBase64(first.toLatin1()).size(), QByteArray("p@ss wörd").size() + 48);
    EXPECT_EQ(github.open(first), QByteArray("p@ss wörd"));
    // Even an empty secret is sealed: the 48 bytes alone make 64 base64 characters.
    EXPECT_EQ(GitHubClient::sealSecret("", key.key).size(), 64);

    // The key id has to travel with the value, since it names the key that can open it.
    runTask(GitHubClient::putSecret(token(), "octo", "app", "ASC_KEY_ID", first, key.keyID));
    EXPECT_EQ(github.secrets().value("ASC_KEY_ID"), (std::pair<QString, QString>(first, key.keyID)));
    EXPECT_EQ(runTask(GitHubClient::secretNames(token(), "octo", "app")), QSet<QString> {"ASC_KEY_ID"});
}

TEST_F(GitHubActionsTest, SealRefusesBadKeys)
{
    const QByteArray raw(32, 'k');
    // One byte of text plus 48 makes 49 bytes, or 68 base64 characters with padding.
    EXPECT_EQ(GitHubClient::sealSecret("x", QString::fromLatin1(raw.toBase64())).size(), 68);
    const auto kindOf = [](const QString &key) {
        try {
            GitHubClient::sealSecret("x", key);
        } catch (const GitHubError &error) {
            return error.kind();
        }
        // Reached when sealing succeeds. None of the checks below expect http, so a key accepted
        // by mistake fails them.
        return GitHubError::Kind::http;
    };
    // The decoding is strict: a single trailing newline already makes the key badPublicKey.
    EXPECT_EQ(kindOf(QString::fromLatin1(raw.toBase64()) + "\n"), GitHubError::Kind::badPublicKey);
    EXPECT_EQ(kindOf("not base64!"), GitHubError::Kind::badPublicKey);
    // Valid base64 of the wrong length gets past the decoding and fails later, so 31 and 33 bytes
    // give sealFailed instead.
    EXPECT_EQ(kindOf(QString::fromLatin1(QByteArray(31, 'k').toBase64())), GitHubError::Kind::sealFailed);
    EXPECT_EQ(kindOf(QString::fromLatin1(QByteArray(33, 'k').toBase64())), GitHubError::Kind::sealFailed);
}

TEST_F(GitHubActionsTest, PublicKeyAndSecretListShapes)
{
    const QString keyPath = "/repos/octo/app/actions/secrets/public-key";
    // The numeric key_id is refused and not turned into text.
    github.server().enqueue("GET", keyPath, FakeResponse::json(200, R"({"key_id":123,"key":"abc"})"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::actionsPublicKey(token(), "octo", "app")).text(), "missing key_id/key on public-key");
    github.server().enqueue("GET", keyPath, FakeResponse::json(200, "[]"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::actionsPublicKey(token(), "octo", "app")).text(), "response is not an object");

    const QString listPath = "/repos/octo/app/actions/secrets";
    github.server().enqueue("GET", listPath, FakeResponse::json(200, "{}"));
    EXPECT_TRUE(runTask(GitHubClient::secretNames(token(), "octo", "app")).isEmpty());
    // Entries whose name is missing or not a string are skipped, and the rest of the list still
    // counts.
    github.server().enqueue("GET", listPath, FakeResponse::json(200, R"({"secrets":[{"name":"A"},{"name":1},{"x":2}]})"));
    EXPECT_EQ(runTask(GitHubClient::secretNames(token(), "octo", "app")), QSet<QString> {"A"});
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/actions/secrets?per_page=100");
}

TEST_F(GitHubActionsTest, VariablesAreCreatedOrUpdated)
{
    // The first call creates the variable. The second finds it there and updates it, which is why
    // exactly one PATCH is expected below.
    runTask(GitHubClient::setVariable(token(), "octo", "app", "PLAY_TRACK", "internal"));
    runTask(GitHubClient::setVariable(token(), "octo", "app", "PLAY_TRACK", "beta"));
    EXPECT_EQ(github.variables().value("PLAY_TRACK"), "beta");
    const auto patch = github.server().requests("PATCH", ".*");
    ASSERT_EQ(patch.size(), 1);
    EXPECT_EQ(patch[0].path, "/repos/octo/app/actions/variables/PLAY_TRACK");
    EXPECT_EQ(QJsonDocument::fromJson(patch[0].body).object(), (QJsonObject {{"name", "PLAY_TRACK"}, {"value", "beta"}}));

    const QString post = "/repos/octo/app/actions/variables";
    // A 422 on the create also leads to the update. When that fails too, its status and text reach
    // the caller, not those of the create.
    github.server().enqueue("POST", post, FakeResponse::json(422, "{}"));
    github.server().enqueue("PATCH", post + "/X", FakeResponse::json(500, "patch failed"));
    const auto failed = errorOf<GitHubError>(GitHubClient::setVariable(token(), "octo", "app", "X", "1"));
    EXPECT_EQ(failed.status(), 500);
    EXPECT_EQ(failed.text(), "patch failed");

    github.server().clearRequests();
    // A 403 means no permission rather than an existing variable, so no update may follow.
    github.server().enqueue("POST", post, FakeResponse::json(403, "{}"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::setVariable(token(), "octo", "app", "Y", "1")).status(), 403);
    EXPECT_TRUE(github.server().requests("PATCH", ".*").isEmpty());
}

TEST_F(GitHubActionsTest, RunsAndJobsAreReadLeniently)
{
    github.addRun("octo", "app", QJsonObject {{"id", 3}, {"status", QJsonValue()}, {"conclusion", QJsonValue()},
                                     {"created_at", "2026-03-01T10:00:00Z"}, {"updated_at", "2026-03-01T10:00:00.123Z"},
                                     {"html_url", "https://h/3"}, {"head_branch", "main"}});
    // An id given as a string is not converted, so this run is dropped. With the two below, three
    // of the five runs go and two remain.
    github.addRun("octo", "app", QJsonObject {{"id", "4"}});
    // Out of the integer range or not whole: no id, so no run.
    github.addRun("octo", "app", QJsonObject {{"id", 1e300}});
    github.addRun("octo", "app", QJsonObject {{"id", 4.5}});
    github.addRun("octo", "app", QJsonObject {{"id", 5}, {"status", "completed"}, {"conclusion", "failure"},
                                     {"path", ".github/workflows/release-ios.yml"}, {"created_at", "2026-03-01T12:00:00+02:00"}});
    const auto runs = runTask(GitHubClient::workflowRuns(token(), "octo", "app", 5));
    ASSERT_EQ(runs.size(), 2);
    // A null status reads as "queued", while a null conclusion stays unset.
    EXPECT_EQ(runs[0].status, "queued");
    EXPECT_FALSE(runs[0].conclusion);
    EXPECT_EQ(runs[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(runs[0].updatedAt) << "fractional seconds are not accepted";
    EXPECT_EQ(runs[0].workflowPath, "");
    EXPECT_EQ(runs[1].conclusion, "failure");
    // 12:00 at +02:00 is 10:00 UTC, so the offset is applied and not cut off.
    EXPECT_EQ(runs[1].createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/actions/runs?event=workflow_dispatch&per_page=5");

    runTask(GitHubClient::pushRuns(token(), "octo", "app", "release/1.0"));
    // The slash in the branch has to be sent as %2F; the raw target is compared because decoding
    // would hide the difference.
    EXPECT_EQ(github.server().requests().last().rawTarget, "/repos/octo/app/actions/runs?event=push&branch=release%2F1.0&per_page=10");
    github.server().enqueue("GET", "/repos/octo/app/actions/runs", FakeResponse::json(200, "[]"));
    EXPECT_EQ(errorOf<GitHubError>(GitHubClient::workflowRuns(token(), "octo", "app", 1)).text(), "response is not an object");
    // An object without a run list means no runs, whereas the array above is an error.
    github.server().enqueue("GET", "/repos/octo/app/actions/runs", FakeResponse::json(200, "{}"));
    EXPECT_TRUE(runTask(GitHubClient::workflowRuns(token(), "octo", "app", 1)).isEmpty());

    // neverStarted needs a completed job with no steps and no runner. "idle" fits; "ran" has both;
    // "queued" is not completed. "nostatus" fits as well: a missing status reads as completed, and
    // steps that are not an array count as none.
    QJsonArray jobs {
        QJsonObject {{"id", 1}, {"name", "idle"}, {"status", "completed"}, {"steps", QJsonArray {}}, {"runner_name", QJsonValue()}},
        QJsonObject {{"id", 2}, {"name", "ran"}, {"status", "completed"}, {"runner_name", "r1"}, {"conclusion", "failure"},
            {"steps", QJsonArray {QJsonObject {{"name", "A"}, {"conclusion", "failure"}}, QJsonObject {{"name", "B"}, {"conclusion", "success"}},
                          QJsonObject {{"conclusion", "failure"}}, QJsonObject {{"name", "C"}, {"conclusion", "failure"}},
                          QJsonObject {{"name", "D"}, {"conclusion", "cancelled"}}}}},
        QJsonObject {{"id", 3}, {"name", "queued"}, {"status", "queued"}},
        QJsonObject {{"id", 4}, {"name", "nostatus"}, {"steps", "x"}},
        QJsonObject {{"id", 5}},
    };
    // Makes 65 jobs in all. The page of 50 holds the five above and 45 of these, and the nameless
    // job 5 is dropped, which leaves 49.
    for (int i = 0; i < 60; ++i)
        jobs.append(QJsonObject {{"id", 100 + i}, {"name", "n"}, {"status", "in_progress"}});
    github.setJobs(9, jobs);
    const auto parsed = runTask(GitHubClient::jobs(token(), "octo", "app", 9));
    ASSERT_EQ(parsed.size(), 49) << "one page of 50, one without a name left out";
    EXPECT_TRUE(parsed[0].neverStarted);
    EXPECT_FALSE(parsed[1].neverStarted);
    // Only steps that failed and have a name are listed: B succeeded, D was cancelled and the
    // third step has no name.
    EXPECT_EQ(parsed[1].failedStepNames, (QStringList {"A", "C"}));
    EXPECT_FALSE(parsed[2].neverStarted);
    EXPECT_EQ(parsed[3].status, "completed");
    EXPECT_TRUE(parsed[3].neverStarted);
}

TEST_F(GitHubActionsTest, JobLogFollowsTheRedirectWithoutTheToken)
{
    github.setJobLog(77, "line 1\nline 2\n");
    EXPECT_EQ(runTask(GitHubClient::jobLog(token(), "octo", "app", 77)), "line 1\nline 2\n");
    // The log takes two requests: the API answers with a redirect, and the text itself comes from
    // a separate storage server.
    const auto api = github.server().requests().last();
    EXPECT_FALSE(api.hasHeader("Accept"));
    EXPECT_EQ(api.header("X-GitHub-Api-Version"), "2022-11-28");
    const auto stored = github.storage().requests().last();
    // The token belongs to the API alone; sent along with the redirect, it would be handed to
    // another host.
    EXPECT_FALSE(stored.hasHeader("Authorization"));
    EXPECT_EQ(stored.header("User-Agent"), "VandrelBrevano");

    const auto missing = errorOf<GitHubError>(GitHubClient::jobLog(token(), "octo", "app", 78));
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.text(), "no such log");
    // These two bytes are not valid UTF-8. The log then reads as empty, without an error.
    github.setJobLog(79, QByteArray("\xff\xfe", 2));
    EXPECT_EQ(runTask(GitHubClient::jobLog(token(), "octo", "app", 79)), "");
}

TEST_F(GitHubActionsTest, Annotations)
{
    // The second annotation has no message and is skipped.
    github.setAnnotations(5, QJsonArray {QJsonObject {{"message", "Signing failed"}}, QJsonObject {{"path", "x"}}});
    EXPECT_EQ(runTask(GitHubClient::annotations(token(), "octo", "app", 5)), QStringList {"Signing failed"});
    // An object where a list is expected gives no annotations instead of an error, unlike the run
    // list, which throws on the wrong shape.
    github.server().enqueue("GET", ".*/annotations", FakeResponse::json(200, R"({"message":"Not Found"})"));
    EXPECT_TRUE(runTask(GitHubClient::annotations(token(), "octo", "app", 6)).isEmpty());
}
