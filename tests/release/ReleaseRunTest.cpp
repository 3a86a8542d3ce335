#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"

#include <QJsonDocument>
#include <functional>

using namespace releasetest;
using testsupport::FakeResponse;

namespace {

class ReleaseRunTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        github.setRunsOnDispatch(true);
        profiles = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
    }

    // Signing material on this computer, so an iOS release asks Apple for nothing.
    void storeSigning(const ReleaseTarget &t)
    {
        SigningCertificate certificate;
        certificate.p12Base64 = QStringLiteral("cDEy");
        certificate.p12Password = QStringLiteral("p12-pass");
        certificate.importedAt = QDateTime::currentDateTimeUtc();
        certificate.save(SigningSlots::distributionCertificate());
        IOSProvisioningProfile {QStringLiteral("cHJvZmlsZQ=="), QStringLiteral("Demo App Store"), std::nullopt}.save(
            t.id(), AppleProfileKind::ios);
    }

    ReleaseRunner::Request request(ReleaseRunner::Targets targets, ReleaseRunner::Credentials credentials)
    {
        ReleaseRunner::Request r;
        r.targets = std::move(targets);
        r.credentials = std::move(credentials);
        r.credentials.prepend(account);
        r.progress = progress();
        r.clock = clock;
        r.profiles = profiles.get();
        return r;
    }

    ReleaseRunner::Outcome run(ReleaseRunner::Request r)
    {
        return drive(ReleaseRunner::run(std::move(r)), *clock);
    }

    std::shared_ptr<testsupport::ManualClock> clock
        = std::make_shared<testsupport::ManualClock>(QDateTime::currentDateTimeUtc().addSecs(-1));
    std::unique_ptr<ProfileStore> profiles;
};

} // namespace

TEST_F(ReleaseRunTest, OneRunHoldsABlockedAFailedAndAStartedTarget)
{
    auto blocked = target(ReleasePlatform::android, "Blocked");
    auto failing = target(ReleasePlatform::ios, "Orphan");
    failing->setGithubAccountID(QUuid::createUuid());
    auto started = target(ReleasePlatform::ios, "Started");
    started->setLastRunStatus(QStringLiteral("completed"));
    blocked->setLastRunStatus(QStringLiteral("completed"));
    storeSigning(*started);
    auto key = storeKey(CredentialType::appStoreConnect, "PEM");

    auto r = request({blocked, failing, started}, {key});
    r.versions = {{ReleasePlatform::ios, "2.0"}};
    r.builds = {{ReleasePlatform::ios, " 17 "}};
    int busyDuringRun = -1;
    r.progress = [&](const QString &line) {
        lines << line;
        busyDuringRun = profiles->busyCount();
    };
    const auto outcome = run(std::move(r));

    ASSERT_EQ(outcome.blocked.size(), 1);
    EXPECT_EQ(outcome.blocked[0].targetName, "Blocked");
    EXPECT_EQ(outcome.blocked[0].needs,
        (QList<ReleaseNeed> {ReleaseNeed::playServiceAccount, ReleaseNeed::androidKeystore}));
    EXPECT_EQ(blocked->lastRunStatus(), std::nullopt);

    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0], (ReleaseRunner::Failure {"Orphan",
                                       "The GitHub account for this repository is no longer connected. Reconnect it from the Git tab.",
                                       std::nullopt, false}));

    ASSERT_EQ(outcome.runs.size(), 1);
    const ReleaseRunner::Run &done = outcome.runs[0];
    EXPECT_EQ(done.id, started->id());
    EXPECT_EQ(done.status, "queued");
    ASSERT_TRUE(done.url);
    EXPECT_EQ(started->lastRunURL(), done.url);
    EXPECT_EQ(started->lastRunID(), 1000);
    EXPECT_EQ(started->storeCredentialID(), key->id());
    EXPECT_EQ(started->releaseSubmissionRaw(), "manual");
    EXPECT_EQ(started->lastBuildNumber(), 17);
    EXPECT_EQ(busyDuringRun, 1);
    EXPECT_EQ(profiles->busyCount(), 0);

    EXPECT_EQ(lines, (QStringList {"Adding the workflow to main", "Sending 3 missing secrets to GitHub, encrypted",
                         "Sending your signing certificate to GitHub, encrypted", "Starting the iOS release run from main",
                         "iOS is building on GitHub"}));
    // Every value GitHub holds opens with the repository's key to what this computer keeps.
    EXPECT_EQ(opened("ASC_KEY_ID"), "KEY123");
    EXPECT_EQ(opened("ASC_ISSUER_ID"), "issuer-1");
    EXPECT_EQ(opened("ASC_API_KEY_BASE64"), QString::fromLatin1(QByteArray("PEM").toBase64()));
    EXPECT_EQ(opened("IOS_DIST_P12_BASE64"), "cDEy");
    EXPECT_EQ(opened("IOS_DIST_P12_PASSWORD"), "p12-pass");
    EXPECT_EQ(opened("IOS_PROVISIONING_PROFILE_BASE64"), "cHJvZmlsZQ==");
    EXPECT_EQ(opened("IOS_PROVISIONING_PROFILE_NAME"), "Demo App Store");

    ASSERT_EQ(github.contentWrites().size(), 1);
    EXPECT_EQ(github.contentWrites()[0].second.value("message").toString(), "Add iOS release workflow");
    ASSERT_EQ(github.dispatches().size(), 1);
    const QJsonObject inputs = github.dispatches()[0].second.value("inputs").toObject();
    EXPECT_EQ(inputs, (QJsonObject {{"devices", R"(["ios"])"}, {"version", "2.0"}, {"build", "17"}}));
}

TEST_F(ReleaseRunTest, AReleaseWhoseNeedsTheKeyringCannotTellWaitsForTheKeyring)
{
    auto android = target(ReleasePlatform::android, "Droid");
    keystore().save(android->id());
    auto play = storeKey(CredentialType::googlePlay, "{}");
    android->setLastRunStatus(QStringLiteral("completed"));
    secrets->setLocked(true);
    const auto outcome = run(request({android}, {play}));
    EXPECT_TRUE(outcome.blocked.isEmpty()) << "nothing kept is asked for again";
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0],
        (ReleaseRunner::Failure {"Droid", SecretStore::describe(SecretStore::Status::locked), std::nullopt, false}));
    EXPECT_TRUE(outcome.runs.isEmpty());
    EXPECT_TRUE(github.dispatches().isEmpty());
    EXPECT_EQ(android->lastRunStatus(), std::nullopt);
}

TEST_F(ReleaseRunTest, EmptyRunLeavesTheBusyCountAlone)
{
    const auto outcome = run(request({}, {}));
    EXPECT_TRUE(outcome.runs.isEmpty() && outcome.failures.isEmpty() && outcome.blocked.isEmpty());
    EXPECT_EQ(profiles->busyCount(), 0);
}

TEST_F(ReleaseRunTest, WorkflowIsWrittenOnlyWhereItDiffers)
{
    auto t = target(ReleasePlatform::android);
    t->setReleaseBranch(QStringLiteral("release"));
    keystore().save(t->id());
    auto play = storeKey(CredentialType::googlePlay, R"({"client_email":"x"})");
    const WorkflowSpec spec = ReleaseRunner::workflowSpec(*t, ReleaseSubmission::manual);
    github.setFile("octo", "app", spec.path, spec.yaml.toUtf8(), "main");
    for (const char *name : {"ANDROID_KEYSTORE_BASE64", "ANDROID_KEY_ALIAS", "ANDROID_STORE_PASSWORD",
             "ANDROID_KEY_PASSWORD", "PLAY_SERVICE_ACCOUNT_JSON"})
        github.addSecretName(QString::fromLatin1(name));

    const auto outcome = run(request({t}, {play}));
    ASSERT_EQ(outcome.runs.size(), 1);
    EXPECT_EQ(lines.first(), "Adding the workflow to release");
    ASSERT_EQ(github.contentWrites().size(), 1);
    EXPECT_EQ(github.contentWrites()[0].second.value("branch").toString(), "release");
    EXPECT_EQ(github.dispatches()[0].second.value("ref").toString(), "release");
    EXPECT_FALSE(github.dispatches()[0].second.contains("inputs") && github.dispatches()[0].second.value("inputs").toObject().contains("devices"));

    // A read that fails on GitHub's side still writes the file; a failed write ends the target
    // before anything else is sent.
    lines.clear();
    github.server().enqueue("GET", ".*/contents/.*", FakeResponse::json(500, R"({"message":"oops"})"));
    github.server().enqueue("PUT", ".*/contents/.*", FakeResponse::json(409, R"({"message":"conflict"})"));
    t->setReleaseSubmissionRaw(QStringLiteral("testFlight"));
    auto r = request({t}, {play});
    r.submission = ReleaseSubmission::automatic;
    const auto failed = run(std::move(r));
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_EQ(lines, (QStringList {"Adding the workflow to main"}));
    EXPECT_EQ(t->releaseSubmissionRaw(), "testFlight");
    EXPECT_EQ(t->lastRunStatus(), std::nullopt);
    EXPECT_EQ(github.dispatches().size(), 1);
}

TEST_F(ReleaseRunTest, BranchArgumentAndPlayTrack)
{
    struct Row
    {
        const char *name;
        std::optional<QString> releaseBranch;
        bool localFolder;
        std::optional<QString> branch;
        std::optional<QString> expected;
    };
    const QList<Row> rows {
        {"default branch clears the release branch", QStringLiteral("release"), false, QStringLiteral("main"), std::nullopt},
        {"the same release branch changes nothing", QStringLiteral("release"), false, QStringLiteral("release"),
            QStringLiteral("release")},
        {"a new branch is kept", std::nullopt, false, QStringLiteral("beta"), QStringLiteral("beta")},
        {"a code folder ignores it", std::nullopt, true, QStringLiteral("beta"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto t = target(ReleasePlatform::android);
        keystore().save(t->id());
        t->setReleaseBranch(row.releaseBranch);
        if (row.localFolder)
            t->setLocalFolderBookmark(QByteArray("bookmark"));
        auto play = storeKey(CredentialType::googlePlay, "{}");
        auto r = request({t}, {play});
        r.branch = row.branch;
        r.refs = {{t->id(), QStringLiteral("v1.0")}};
        r.track = QStringLiteral("internal");
        run(std::move(r));
        EXPECT_EQ(t->releaseBranch(), row.expected);
    }
    EXPECT_TRUE(github.variables().isEmpty()) << "the track was already internal";
    EXPECT_TRUE(github.contentWrites().isEmpty()) << "a given ref needs no workflow file";

    lines.clear();
    auto t = target(ReleasePlatform::android);
    keystore().save(t->id());
    auto r = request({t}, {storeKey(CredentialType::googlePlay, "{}")});
    r.track = QStringLiteral("beta");
    r.refs = {{t->id(), QStringLiteral("v1.0")}};
    run(std::move(r));
    EXPECT_TRUE(lines.contains("Switching to the beta track"));
    EXPECT_EQ(github.variables().value("PLAY_TRACK"), "beta");
    EXPECT_EQ(t->playTrack(), "beta");
}

TEST_F(ReleaseRunTest, RunInputsOfAppleDevices)
{
    using Device = ReleaseWorkflowTemplate::Device;
    auto apple = target(ReleasePlatform::ios);
    auto android = target(ReleasePlatform::android);
    struct Row
    {
        const char *name;
        QList<Device> devices;
        ReleaseRunner::DeviceNumbers numbers;
        QMap<QString, QString> inputs;
    };
    const QList<Row> rows {
        {"ios alone, other numbers dropped", {}, {{Device::macos, {"9", "9"}}, {Device::ios, {"2.1", ""}}},
            {{"devices", R"(["ios"])"}, {"numbers", R"({"ios":{"version":"2.1"}})"}}},
        {"two devices", {Device::ios, Device::macos}, {{Device::macos, {"3.0", "30"}}, {Device::ios, {"", ""}}},
            {{"devices", R"(["ios","macos"])"}, {"numbers", R"({"ios":{},"macos":{"build":"30","version":"3.0"}})"}}},
        {"no numbers", {Device::visionos}, {}, {{"devices", R"(["visionos"])"}}},
        {"numbers with a pasted line break or no-break space", {Device::macos},
            {{Device::macos, {QStringLiteral("3.0\r\n"), QStringLiteral("\u00A030\n")}}},
            {{"devices", R"(["macos"])"}, {"numbers", R"({"macos":{"build":"30","version":"3.0"}})"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReleaseRunner::runInputs(*apple, {}, row.devices, row.numbers), row.inputs);
    }
    EXPECT_EQ(ReleaseRunner::runInputs(*android, {{ReleasePlatform::android, "5.0"}}, {Device::macos}, {{Device::ios, {"1", "1"}}}),
        (QMap<QString, QString> {{"version", "5.0"}}));
    EXPECT_EQ(ReleaseRunner::runInputs(*android, {{ReleasePlatform::android, "5.0\n"}}, {}, {}),
        (QMap<QString, QString> {{"version", "5.0"}}));
}

TEST_F(ReleaseRunTest, SigningThatNeedsTheUserBlocksWithItsOwnNeeds)
{
    auto t = target(ReleasePlatform::ios);
    auto key = storeKey(CredentialType::appStoreConnect, QByteArray("\xff\xfe", 2));
    const auto outcome = run(request({t}, {key}));
    ASSERT_EQ(outcome.blocked.size(), 1);
    EXPECT_EQ(outcome.blocked[0].needs, (QList<ReleaseNeed> {ReleaseNeed::appStoreConnectKey}))
        << "the key is not text, so the signing step cannot use it";
    EXPECT_EQ(t->lastRunStatus(), std::nullopt);
    EXPECT_TRUE(github.dispatches().isEmpty());
}

namespace {

// An iOS release of a tag the caller pushed, whose workflow also starts on tag pushes.
class PushedTagTest : public ReleaseRunTest
{
protected:
    void SetUp() override
    {
        ReleaseRunTest::SetUp();
        t = target(ReleasePlatform::ios);
        t->setReleaseTriggerRaw(QStringLiteral("tag"));
        t->setAppStoreReleaseRaw(QStringLiteral("automatic"));
        t->setAppStorePhasedRelease(true);
        storeSigning(*t);
    }

    // The run GitHub started for the push of a tag.
    void addPushRun(qint64 id, const QString &tag, const QString &file = QStringLiteral("release-ios.yml"))
    {
        github.addRun("octo", "app",
            QJsonObject {{"id", id}, {"status", "queued"}, {"html_url", QStringLiteral("https://runs/%1").arg(id)},
                {"head_branch", tag}, {"path", ".github/workflows/" + file}, {"event", "push"},
                {"created_at", clock->now().toString(Qt::ISODate)}});
    }

    ReleaseRunner::Outcome release()
    {
        auto r = request({t}, {storeKey(CredentialType::appStoreConnect, "PEM")});
        r.submission = ReleaseSubmission::automatic;
        r.refs = {{t->id(), QStringLiteral("v2.0")}};
        r.versions = {{ReleasePlatform::ios, "2.0"}};
        r.builds = {{ReleasePlatform::ios, "42"}};
        r.devices = {ReleaseWorkflowTemplate::Device::ios};
        r.numbers = {{ReleaseWorkflowTemplate::Device::ios, {"2.0", "42"}}};
        return run(std::move(r));
    }

    // The runs still going, by id.
    QList<qint64> liveRuns() const
    {
        QList<qint64> ids;
        for (const QJsonValue &value : github.runs("octo", "app")) {
            if (value.toObject().value("status").toString() != u"completed")
                ids << value.toObject().value("id").toInteger();
        }
        return ids;
    }

    // The release is dispatched with every input and recorded, whatever became of the push's run.
    void expectDispatched(const ReleaseRunner::Outcome &outcome)
    {
        ASSERT_EQ(outcome.runs.size(), 1);
        EXPECT_EQ(outcome.runs[0].url, github.baseUrl().toString() + "/web/runs/1000");
        EXPECT_EQ(t->lastRunID(), 1000);
        EXPECT_EQ(t->lastBuildNumber(), 42);
        ASSERT_EQ(github.dispatches().size(), 1);
        EXPECT_EQ(github.dispatches()[0].second,
            (QJsonObject {{"ref", "v2.0"},
                {"inputs",
                    QJsonObject {{"devices", R"(["ios"])"}, {"numbers", R"({"ios":{"build":"42","version":"2.0"}})"},
                        {"version", "2.0"}, {"build", "42"}, {"release_type", "AFTER_APPROVAL"}, {"phased", "true"}}}}));
        EXPECT_TRUE(lines.contains("Starting the iOS release run from v2.0"));
        EXPECT_EQ(lines.last(), "iOS is building on GitHub");
    }

    std::shared_ptr<ReleaseTarget> t;
};

} // namespace

TEST_F(PushedTagTest, TheRunThePushStartedIsCancelledOnceTheReleaseIsDispatched)
{
    addPushRun(500, QStringLiteral("v2.0"));
    const auto outcome = release();
    expectDispatched(outcome);
    EXPECT_EQ(liveRuns(), (QList<qint64> {1000}));
    EXPECT_EQ(lines.mid(lines.size() - 3),
        (QStringList {"Starting the iOS release run from v2.0", "Cancelling the run the push started on v2.0",
            "iOS is building on GitHub"}));
}

TEST_F(PushedTagTest, ACancelGitHubRefusesIsToldAndTheReleaseGoesOn)
{
    addPushRun(500, QStringLiteral("v2.0"));
    github.server().on("POST", ".*/actions/runs/500/cancel", FakeResponse::json(500, R"({"message":"Server Error"})"));
    const auto outcome = release();
    expectDispatched(outcome);
    EXPECT_EQ(liveRuns(), (QList<qint64> {1000, 500}));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(
        "Couldn't cancel the run the push started on v2.0. Cancel it on GitHub's Actions page. "))
        << lines[lines.size() - 2].toStdString();
}

TEST_F(PushedTagTest, NoRunOfThePushIsToldAndTheReleaseGoesOn)
{
    // Runs of another tag and of the other platform's workflow are not the push's run.
    addPushRun(500, QStringLiteral("v1.9"));
    addPushRun(501, QStringLiteral("v2.0"), QStringLiteral("release-android.yml"));
    const auto outcome = release();
    expectDispatched(outcome);
    EXPECT_EQ(liveRuns(), (QList<qint64> {1000, 500, 501}));
    EXPECT_EQ(lines[lines.size() - 2],
        "Couldn't find the run the push started on v2.0. If it's building, cancel it on GitHub's Actions page.");
}

TEST_F(ReleaseRunTest, AWorkflowWriteThatStartsTheWorkflowOnMainIsCancelledForTheDispatch)
{
    auto t = target(ReleasePlatform::android);
    t->setReleaseTriggerRaw(QStringLiteral("mainPush"));
    keystore().save(t->id());
    auto play = storeKey(CredentialType::googlePlay, "{}");
    // Writing the workflow to main starts the workflow by itself.
    github.server().on("PUT", ".*/contents/.*", [this](const testsupport::RecordedRequest &request) {
        github.addRun("octo", "app",
            QJsonObject {{"id", 77}, {"status", "in_progress"}, {"html_url", "https://runs/77"}, {"head_branch", "main"},
                {"path", ".github/workflows/release-android.yml"}, {"event", "push"},
                {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        EXPECT_TRUE(request.body.contains("\"branch\":\"main\""));
        return FakeResponse::json(201, "{}");
    });
    auto r = request({t}, {play});
    r.versions = {{ReleasePlatform::android, "3.1"}};
    r.builds = {{ReleasePlatform::android, "31"}};
    const auto outcome = run(std::move(r));
    ASSERT_EQ(outcome.runs.size(), 1);
    EXPECT_EQ(outcome.runs[0].url, github.baseUrl().toString() + "/web/runs/1000");
    ASSERT_EQ(github.dispatches().size(), 1);
    EXPECT_EQ(github.dispatches()[0].second,
        (QJsonObject {{"ref", "main"}, {"inputs", QJsonObject {{"version", "3.1"}, {"build", "31"}}}}));
    EXPECT_EQ(t->lastBuildNumber(), 31);
    EXPECT_TRUE(lines.contains("Cancelling the run the push started on main"));
    const QJsonArray runs = github.runs("octo", "app");
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].toObject().value("conclusion").toString(), "cancelled");
    EXPECT_EQ(runs[0].toObject().value("status").toString(), "queued");
}

TEST_F(ReleaseRunTest, ANumberThatCouldReachAShellStartsNothingAndNamesItsField)
{
    using Device = ReleaseWorkflowTemplate::Device;
    auto key = storeKey(CredentialType::appStoreConnect, "PEM");
    struct Field {
        const char *name;
        std::function<void(ReleaseRunner::Request &, const QString &)> set;
    };
    const Field fields[] = {
        {"iOS version", [](ReleaseRunner::Request &r, const QString &value) { r.versions[ReleasePlatform::ios] = value; }},
        {"iOS build number", [](ReleaseRunner::Request &r, const QString &value) { r.builds[ReleasePlatform::ios] = value; }},
        {"Mac version", [](ReleaseRunner::Request &r, const QString &value) { r.numbers[Device::macos].first = value; }},
        {"Mac build number", [](ReleaseRunner::Request &r, const QString &value) { r.numbers[Device::macos].second = value; }},
        {"Apple TV build number", [](ReleaseRunner::Request &r, const QString &value) { r.numbers[Device::tvos].second = value; }},
    };
    for (const Field &field : fields) {
        for (const char *hostile : {"1.0;touch x", "$(id)", "1.0 2", "1.0\"", "'1'", "1.0\nid", "1.0|id", "-1"}) {
            SCOPED_TRACE(std::string(field.name) + ": " + hostile);
            auto t = target(ReleasePlatform::ios);
            storeSigning(*t);
            auto r = request({t}, {key});
            r.devices = {Device::ios, Device::macos, Device::tvos};
            r.versions = {{ReleasePlatform::ios, "2.0"}};
            r.builds = {{ReleasePlatform::ios, "17"}};
            r.numbers = {{Device::macos, {"2.0.1", "18"}}};
            field.set(r, QString::fromUtf8(hostile));
            lines.clear();
            const auto outcome = run(std::move(r));
            ASSERT_EQ(outcome.failures.size(), 1);
            EXPECT_EQ(outcome.failures[0].title, QStringLiteral("The %1 can't be released").arg(QString::fromLatin1(field.name)));
            EXPECT_TRUE(outcome.runs.isEmpty());
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'|').toStdString();
            EXPECT_EQ(t->lastRunStatus(), std::nullopt);
        }
    }
    EXPECT_TRUE(github.dispatches().isEmpty());
    EXPECT_TRUE(github.contentWrites().isEmpty());

    // A device the run does not build sends nothing, so its numbers are not looked at.
    auto t = target(ReleasePlatform::ios);
    storeSigning(*t);
    auto r = request({t}, {key});
    r.versions = {{ReleasePlatform::ios, " 2.0 "}};
    r.numbers = {{Device::macos, {"1.0;touch x", ""}}};
    const auto outcome = run(std::move(r));
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(outcome.runs.size(), 1);
}
