// The App Store Connect scripts the Apple workflow embeds, run with python3 against the fake.
#include "app/github/ReleaseWorkflowTemplate.h"
#include "tests/support/FakeAppStoreConnect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// A query item by its decoded name (requests encodes the brackets of "filter[app]").
QString param(const RecordedRequest &request, const QString &name)
{
    // Decoding both halves lets a request sent with "filter%5Bapp%5D=1" be looked up as
    // "filter[app]". If a name occurs twice, the first one wins.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded)) {
        if (key == name)
            return value;
    }
    // A missing parameter gives a null QString. It compares equal to an empty string, so a check
    // against "" can't tell an absent parameter from an empty one.
    return {};
}

// Runs each embedded script as a real python3 process whose requests go to the fake, then reads
// the recorded requests back. SetUp must register a reply for each endpoint the scripts reach; a
// test then changes only the environment.
class AppStoreScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appID = fake.addApp("com.example.app", QString("App"));
        versionID = fake.addVersion(appID, "IOS", "PREPARE_FOR_SUBMISSION");
        // Another processed build comes first: the scripts must not take it.
        fake.server().on("GET", "/v1/builds", [this](const RecordedRequest &request) {
            // These checks run inside the handler, so they are repeated on each poll of the build
            // list and not just on the first.
            EXPECT_EQ(param(request, "filter[app]"), appID);
            EXPECT_EQ(param(request, "filter[processingState]"), "VALID");
            EXPECT_EQ(param(request, "filter[preReleaseVersion.platform]"), "IOS");
            // The reply ignores filter[version] and lists both builds. With BUILD_NUMBER 42 the
            // script has to compare the version attribute itself: taking the first entry would
            // give build-41.
            const QJsonArray builds {QJsonObject {{"type", "builds"}, {"id", "build-41"}, {"attributes", QJsonObject {{"version", "41"}}}},
                QJsonObject {{"type", "builds"}, {"id", "build-42"}, {"attributes", QJsonObject {{"version", "42"}}}}};
            return FakeResponse::json(200, QJsonDocument(QJsonObject {{"data", builds}}).toJson());
        });
        fake.server().on("PATCH", "/v1/appStoreVersions/.*", FakeResponse::json(200, R"({"data":{}})"));
        // The 409 plays a version whose phased release exists already. The script must report that
        // and carry on to the submission, not fail.
        fake.server().on("POST", "/v1/appStoreVersionPhasedReleases", FakeResponse::json(409, R"({"errors":[]})"));
        fake.server().on("POST", "/v1/reviewSubmissions", FakeResponse::json(201, R"({"data":{"type":"reviewSubmissions","id":"sub-1"}})"));
        fake.server().on("POST", "/v1/reviewSubmissionItems", FakeResponse::json(201, R"({"data":{"id":"item-1"}})"));
        fake.server().on("PATCH", "/v1/reviewSubmissions/sub-1", FakeResponse::json(200, R"({"data":{"id":"sub-1"}})"));
        // One external and one internal group, so that the TestFlight test can tell from the path
        // which of them received the build.
        fake.server().on("GET", "/v1/apps/.*/betaGroups",
            FakeResponse::json(200, R"({"data":[{"id":"g-ext","attributes":{"name":"Public","isInternalGroup":false}},
                {"id":"g-int","attributes":{"name":"Team","isInternalGroup":true}}]})"));
        fake.server().on("POST", "/v1/betaGroups/.*/relationships/builds", FakeResponse::json(204, ""));
    }

    // Returns the exit code and everything the script printed. The values in extra override the
    // defaults set here.
    std::pair<int, QString> runScript(const QByteArray &script, const QMap<QString, QString> &extra)
    {
        const QString path = folder.filePath("script.py");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script);
        // Closing flushes the buffered bytes; python would otherwise be able to read a script that
        // is cut short.
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASC_KEY_ID", fake.keyID());
        env.insert("ASC_ISSUER_ID", fake.issuerID());
        // A PEM key spans several lines, and base64 turns it into one line that fits an
        // environment value.
        env.insert("ASC_KEY_B64", QString::fromLatin1(fake.privateKeyPEM().toUtf8().toBase64()));
        // Padded with spaces, unlike the id registered in SetUp, so each run that keeps this
        // default also covers trimming.
        env.insert("BUNDLE_ID", " com.example.app ");
        // Empty, yet the build filter and the submission body are expected to say IOS: an empty
        // platform falls back to that.
        env.insert("ASC_PLATFORM", "");
        env.insert("BUILD_NUMBER", "42");
        env.insert("ASC_API_BASE", fake.baseUrl().toString());
        // No pause between polls, or the test that uses up all 40 of them would take as long as a
        // real wait.
        env.insert("ASC_POLL_PAUSE", "0");
        // Keeps requests from sending loopback calls to a proxy inherited from the system
        // environment.
        env.insert("NO_PROXY", "127.0.0.1");
        // Must come after the defaults, because insert replaces an existing value: BUILD_NUMBER 43
        // from a test displaces the 42 above.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess python;
        python.setProcessEnvironment(env);
        // With stderr merged in, a Python traceback shows up in the output that the failed
        // assertions print.
        python.setProcessChannelMode(QProcess::MergedChannels);
        // The Debian interpreter, which has the packages the scripts need (pyjwt, cryptography,
        // requests); a python3 earlier on PATH may be another one.
        python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {path});
        python.waitForFinished(120000);
        return {python.exitCode(), QString::fromUtf8(python.readAll())};
    }

    // The index counts matching requests in the order they arrived. Past the end, value() gives a
    // default request, so the result is an empty object and the comparison fails without a crash.
    QJsonObject bodyOf(const QString &method, const QString &path, int index = 0)
    {
        return QJsonDocument::fromJson(fake.server().requests(method, path).value(index).body).object();
    }

    testsupport::FakeAppStoreConnect fake;
    QTemporaryDir folder;
    QString appID;
    QString versionID;
};

// Follows the keys down through nested objects. A missing key or a value that is not an object
// ends as an undefined value, which reads as "" or false, so a wrong path fails the comparison
// quietly.
QJsonValue dig(QJsonValue value, const QStringList &keys)
{
    for (const QString &key : keys)
        value = value.toObject().value(key);
    return value;
}

} // namespace

TEST_F(AppStoreScriptsTest, StepsCarryTheScriptsAsBase64)
{
    const QString step = ReleaseWorkflowTemplate::submitStep();
    // The step text is a bare list fragment; putting "steps:" in front makes it a document that
    // YAML can parse on its own.
    const YAML::Node node = YAML::Load(("steps:\n" + step).toStdString())["steps"];
    ASSERT_EQ(node.size(), 2u);
    EXPECT_EQ(node[0]["name"].as<std::string>(), "Work out the uploaded build number");
    const QString run = QString::fromStdString(node[1]["run"].as<std::string>());
    EXPECT_TRUE(run.contains(QString::fromLatin1(ReleaseWorkflowTemplate::submitScript().toBase64())));
    EXPECT_TRUE(ReleaseWorkflowTemplate::submitScript().startsWith("import os, sys, time, base64, jwt, requests"));
    EXPECT_TRUE(ReleaseWorkflowTemplate::testFlightScript().startsWith("import os, sys, time, base64, jwt, requests"));
}

TEST_F(AppStoreScriptsTest, SubmitTakesTheBuildThisRunUploaded)
{
    // Case and padding must not matter: " scheduled " has to arrive as SCHEDULED, and " TRUE " has
    // to switch the phased release on.
    const auto [code, output] = runScript(ReleaseWorkflowTemplate::submitScript(),
        {{"RELEASE_TYPE", " scheduled "}, {"RELEASE_DATE", "2026-07-01T00:00:00Z"}, {"PHASED", " TRUE "}});
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Release type: SCHEDULED at 2026-07-01T00:00:00Z"));
    EXPECT_TRUE(output.contains("Phased release was already on for this version."));
    EXPECT_TRUE(output.contains("Submitted for App Store review."));

    // Both PATCH calls hit the same path and differ only in order: the build is attached first,
    // the release type set second. Swapping them in the script breaks the indexes here.
    const QJsonObject attach = bodyOf("PATCH", "/v1/appStoreVersions/.*", 0);
    EXPECT_EQ(dig(attach, {"data", "relationships", "build", "data", "id"}).toString(), "build-42");
    const QJsonObject release = bodyOf("PATCH", "/v1/appStoreVersions/.*", 1);
    EXPECT_EQ(dig(release, {"data", "attributes", "releaseType"}).toString(), "SCHEDULED");
    EXPECT_EQ(dig(release, {"data", "attributes", "earliestReleaseDate"}).toString(), "2026-07-01T00:00:00Z");
    EXPECT_EQ(dig(bodyOf("POST", "/v1/reviewSubmissions"), {"data", "attributes", "platform"}).toString(), "IOS");
    EXPECT_EQ(param(fake.server().requests("GET", "/v1/builds").first(), "filter[version]"), "42");
    // Submitting is a separate last step, a PATCH on the id that the earlier POST returned.
    EXPECT_TRUE(dig(bodyOf("PATCH", "/v1/reviewSubmissions/sub-1"), {"data", "attributes", "submitted"}).toBool());
}

TEST_F(AppStoreScriptsTest, SubmitGivesUpWhenTheBuildNeverShows)
{
    // The fake lists versions 41 and 42 only, so 43 is missed on every poll until the script stops
    // with exit code 1.
    const auto [code, output] = runScript(ReleaseWorkflowTemplate::submitScript(), {{"BUILD_NUMBER", "43"}, {"RELEASE_TYPE", "now"}});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(output.contains("Uploaded build did not finish processing in time.")) << output.toStdString();
    EXPECT_EQ(fake.server().requests("GET", "/v1/builds").size(), 40);
    // Giving up has to happen before the version is touched, or a failed run would leave it half
    // changed.
    EXPECT_TRUE(fake.server().requests("PATCH", "/v1/appStoreVersions/.*").isEmpty());

    // The blank id trims to nothing. This run uses the same fake, so the request counts of the
    // first run have to be checked before it.
    const auto [emptyCode, emptyOutput] = runScript(ReleaseWorkflowTemplate::submitScript(), {{"BUNDLE_ID", " "}});
    EXPECT_EQ(emptyCode, 1);
    EXPECT_TRUE(emptyOutput.contains("BUNDLE_ID is empty — set the bundle id on the release target to auto-submit."));
}

TEST_F(AppStoreScriptsTest, TestFlightSendsToInternalGroupsOnly)
{
    const auto [code, output] = runScript(ReleaseWorkflowTemplate::testFlightScript(), {});
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Sent to TestFlight group: Team"));
    const auto sent = fake.server().requests("POST", "/v1/betaGroups/.*/relationships/builds");
    // Stops here unless there is exactly one request, since the next lines index into the list.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, "/v1/betaGroups/g-int/relationships/builds");
    EXPECT_EQ(dig(QJsonDocument::fromJson(sent[0].body).object()["data"].toArray().first(), {"id"}).toString(), "build-42");
    EXPECT_EQ(param(fake.server().requests("GET", "/v1/apps/.*/betaGroups").first(), "limit"), "200");
}
