#include "AnalyticsTestSupport.h"
#include "VandrelAnalytics/src/Entitlements.h"
#include "VandrelAnalytics/src/PersonId.h"
#include "tests/support/FakeServer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace analyticstest;
using testsupport::FakeResponse;
using testsupport::FakeServer;
using vandrel::AnalyticsCore;
using vandrel::IngestStream;

namespace {

const QUrl kIdleServer(QStringLiteral("http://127.0.0.1:9"));

VandrelAnalyticsConfig fullConfig(bool isDebug = false, bool testMode = false,
    std::optional<QString> container = std::nullopt, QUrl server = kIdleServer)
{
    return VandrelAnalyticsConfig(QStringLiteral("proj_0123"), true, true, true, true, container, testMode, isDebug, 5,
        1800, server, QStringLiteral("anon-key"));
}

QList<QVariantMap> events(AnalyticsCore &core)
{
    return queuedRows(core, IngestStream::events);
}

QVariantMap lastEvent(AnalyticsCore &core)
{
    const auto rows = events(core);
    return rows.isEmpty() ? QVariantMap() : rows.last();
}

void clearEvents(AnalyticsCore &core)
{
    auto &queue = core.pipeline(IngestStream::events).queue();
    if (auto batch = queue.peek(1'000'000))
        queue.removeUpTo(batch->lastSequence);
}

} // namespace

TEST(AnalyticsCore, FirstConfigureWritesInstallAndSessionRowsOnce)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig());

    const auto rows = events(*core);
    ASSERT_EQ(eventNames(rows), (QStringList {"first_open", "session_start", "daily_open"}));
    const QString session = rows[0].value("session_id").toString();
    for (const QVariantMap &row : rows) {
        EXPECT_EQ(row.value("session_id").toString(), session);
        EXPECT_EQ(row.value("category").toString(), "system");
    }
    EXPECT_EQ(rows[1].value("properties").toMap().value("session_number").toInt(), 1);

    const int observers = core->lifecycleObserverCount();
    EXPECT_GE(observers, 1);
    core->configure(fullConfig());
    EXPECT_EQ(events(*core).size(), 3); // no second first_open, session_start or daily_open
    EXPECT_EQ(core->lifecycleObserverCount(), observers);
    EXPECT_EQ(f.clock->pendingCount(), 4); // one loop per pipeline
}

TEST(AnalyticsCore, EventRowCarriesTheDeviceAndFiltersProperties)
{
    CoreFixture f;
    f.personIds->itemExists = true;
    f.personIds->item = QStringLiteral("person-1");
    auto core = f.makeCore();
    configureAndResolve(*core, fullConfig());
    core->trackScreen(QStringLiteral("projects"), std::nullopt, false);
    clearEvents(*core);

    core->trackEvent(QStringLiteral("publish_started"),
        QVariantMap {{QStringLiteral("destination"), QStringLiteral("both")},
            {QStringLiteral("user_id"), QStringLiteral("spoof")},
            {QStringLiteral("screen_name"), QStringLiteral("spoof")},
            {QStringLiteral("when"), QDateTime::currentDateTimeUtc()},
            {QStringLiteral("session"), QStringLiteral("kept in event rows")}},
        false);
    const QVariantMap row = lastEvent(*core);
    const QVariantMap expected {
        {"event_name", "publish_started"},
        {"category", "custom"},
        {"device_id", f.context.deviceId},
        {"platform", "linux"},
        {"os_name", "Debian GNU/Linux"},
        {"os_version", "12.0"},
        {"device_model", "Test Machine"},
        {"device_brand", "Test Vendor"},
        {"device_type", "desktop"},
        {"sdk_version", "0.4.0"},
        {"locale", "en_US"},
        {"timezone", "Europe/Berlin"},
        {"is_debug", false},
        {"app_id", "com.vandrelstudio.Brevano"},
        {"app_version", "1.3"},
        {"app_build", "9"},
        {"device_language", "en-US"},
        {"region", "US"},
        {"screen_resolution", "2880x1800"},
        {"person_id", "person-1"},
        {"screen_name", "projects"},
        {"properties", QVariantMap {{"destination", "both"}, {"session", "kept in event rows"}}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(row.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(row.value("is_debug").typeId(), QMetaType::Bool);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(row.value("occurred_at").toString())
                    .hasMatch());
    EXPECT_FALSE(row.contains("user_id"));
    EXPECT_FALSE(row.contains("icloud_id"));

    core->trackClick(
        QStringLiteral("browser_settings"), QVariantMap {{QStringLiteral("platform"), QStringLiteral("x")}}, false);
    EXPECT_FALSE(lastEvent(*core).contains("properties")); // everything filtered: no empty object
}

TEST(AnalyticsCore, ProjectKeyAloneRecordsOnlyTheFrameworksOwnRows)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(VandrelAnalyticsConfig(QStringLiteral("proj"), false, false, false, false, std::nullopt, false,
        false, 5, 1800, kIdleServer, QStringLiteral("k")));
    EXPECT_FALSE(core->isEnabled());
    core->trackScreen(QStringLiteral("a"), std::nullopt, false);
    core->trackClick(QStringLiteral("b"), std::nullopt, false);
    core->trackEvent(QStringLiteral("c"), std::nullopt, false);
    core->setUserId(QStringLiteral("u1"));
    EXPECT_EQ(eventNames(events(*core)), (QStringList {"first_open", "session_start", "daily_open", "sign_in"}));
}

TEST(AnalyticsCore, PreviousScreenIsTimedWithinTheSessionWhileActive)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig());
    core->trackScreen(QStringLiteral("one"), std::nullopt, false);
    EXPECT_FALSE(lastEvent(*core).value("properties").toMap().contains("previous_screen"));

    f.clock->advance(2s);
    core->handleWillResignActive();
    f.clock->advance(10s);
    core->handleDidBecomeActive();
    f.clock->advance(3s);
    core->trackScreen(QStringLiteral("two"), std::nullopt, false);
    QVariantMap properties = lastEvent(*core).value("properties").toMap();
    EXPECT_EQ(properties.value("previous_screen").toString(), "one");
    EXPECT_EQ(properties.value("previous_screen_ms"), QVariant(qint64(5000)));

    f.clock->advance(std::chrono::seconds(1800));
    core->trackScreen(QStringLiteral("three"), std::nullopt, false);
    const auto rows = events(*core);
    EXPECT_EQ(eventNames(rows).mid(rows.size() - 3), (QStringList {"session_end", "session_start", "three"}));
    EXPECT_FALSE(rows.last().value("properties").toMap().contains("previous_screen"));
}

TEST(AnalyticsCore, DebugBuildsRecordOnlyWhatIsLetThrough)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig(true, false));
    EXPECT_TRUE(events(*core).isEmpty()); // no install or session rows either

    core->trackEvent(QStringLiteral("hidden"), std::nullopt, false);
    core->trackEvent(QStringLiteral("forced"), std::nullopt, true);
    EXPECT_EQ(eventNames(events(*core)), QStringList {"forced"});

    core->trackScreen(QStringLiteral("debug-screen"), std::nullopt, true);
    core->trackClick(QStringLiteral("follows-screen"), std::nullopt, false);
    core->trackScreen(QStringLiteral("plain"), std::nullopt, false);
    core->trackClick(QStringLiteral("hidden-again"), std::nullopt, false);
    EXPECT_EQ(eventNames(events(*core)), (QStringList {"forced", "debug-screen", "follows-screen"}));

    // The session and version records moved on all the same.
    EXPECT_TRUE(f.defaults->string(QStringLiteral("VandrelAnalytics_sessionId")).has_value());
    EXPECT_EQ(f.defaults->boolean(QStringLiteral("VandrelAnalytics_firstOpenDone")), true);
    EXPECT_EQ(f.defaults->integer(QStringLiteral("VandrelAnalytics_sessionScreens")), 2);
}

TEST(AnalyticsCore, UserIdWritesSignInAndSignOutOnChangesOnly)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->setUserId(QStringLiteral("before")); // kept; configure writes its sign_in
    core->configure(fullConfig());
    EXPECT_EQ(lastEvent(*core).value("event_name").toString(), "sign_in");
    EXPECT_EQ(lastEvent(*core).value("user_id").toString(), "before");
    clearEvents(*core);

    core->setUserId(QStringLiteral("before"));
    EXPECT_TRUE(events(*core).isEmpty());
    core->setUserId(QStringLiteral("after"));
    core->setUserId(QString()); // empty text counts as none
    const auto rows = events(*core);
    ASSERT_EQ(eventNames(rows), (QStringList {"sign_in", "sign_out"}));
    EXPECT_EQ(rows[1].value("user_id").toString(), "after");
    core->setUserId(std::nullopt);
    EXPECT_EQ(events(*core).size(), 2);

    // A restart with the same id writes nothing.
    core->setUserId(QStringLiteral("again"));
    auto restarted = f.makeCore();
    const qsizetype loaded = events(*restarted).size(); // the earlier run's queue
    restarted->setUserId(QStringLiteral("again"));
    restarted->configure(fullConfig());
    EXPECT_FALSE(eventNames(events(*restarted)).mid(loaded).contains("sign_in"));
}

TEST(AnalyticsCore, AnUpdateIsReportedWithThePreviousVersion)
{
    CoreFixture f;
    f.context.appVersion = QStringLiteral("1.2");
    f.context.appBuild = QStringLiteral("7");
    f.makeCore()->configure(fullConfig());

    f.context.appVersion = QStringLiteral("1.3");
    f.context.appBuild = QStringLiteral("9");
    auto updated = f.makeCore();
    const auto loaded = events(*updated).size(); // the earlier run's queue
    updated->configure(fullConfig());
    const auto rows = events(*updated).mid(loaded);
    const auto it = std::find_if(rows.begin(), rows.end(),
        [](const QVariantMap &r) { return r.value("event_name") == QStringLiteral("app_update"); });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->value("properties").toMap(), (QVariantMap {{"previous_version", "1.2"}, {"previous_build", "7"}}));
    const qsizetype count = events(*updated).size();
    updated->configure(fullConfig());
    EXPECT_EQ(events(*updated).size(), count);
    updated.reset();

    f.context.appBuild = QStringLiteral("10"); // a new build alone is an update too
    auto rebuilt = f.makeCore();
    const auto before = events(*rebuilt).size();
    rebuilt->configure(fullConfig());
    EXPECT_TRUE(eventNames(events(*rebuilt).mid(before)).contains("app_update"));
}

TEST(AnalyticsCore, SwitchingEventsOffDiscardsAndStopsTouchingTheSession)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig());
    core->setEnabled(false);
    EXPECT_EQ(core->pipeline(IngestStream::events).queue().count(), 0);
    const auto lastActivity = f.defaults->date(QStringLiteral("VandrelAnalytics_lastEventAt"));
    f.clock->advance(60s);
    core->trackEvent(QStringLiteral("x"), std::nullopt, false);
    core->handleWillResignActive();
    core->handleDidBecomeActive();
    EXPECT_EQ(core->pipeline(IngestStream::events).queue().count(), 0);
    EXPECT_EQ(f.defaults->date(QStringLiteral("VandrelAnalytics_lastEventAt")), lastActivity);
    EXPECT_FALSE(core->pipeline(IngestStream::events).isLooping());

    core->setEnabled(true);
    EXPECT_TRUE(core->pipeline(IngestStream::events).isLooping());
}

TEST(AnalyticsCore, ResignEndsTheSessionAndFlushesEnabledStreams)
{
    FakeServer server;
    server.on("POST", ".*", FakeResponse::json(200, {}));
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig(false, false, std::nullopt, server.baseUrl()));
    core->pipeline(IngestStream::revenue).setEnabled(false);
    f.clock->set(f.clock->now().addSecs(30)); // without running the loops
    core->handleWillResignActive();
    ASSERT_TRUE(waitUntil([&] { return core->pipeline(IngestStream::events).queue().count() == 0; }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1); // only the events stream had rows
    const auto rows = rowsOfBody(requests[0].body);
    EXPECT_EQ(rows.last().value("event_name").toString(), "session_end");
    EXPECT_EQ(rows.last().value("properties").toMap().value("duration_ms").toLongLong(), 30'000);
}

TEST(AnalyticsCore, RowsOfAnEarlierRunAreUploadedAfterConfigure)
{
    FakeServer server;
    server.on("POST", ".*", FakeResponse::json(200, {}));
    CoreFixture f;
    f.defaults->setValue(QStringLiteral("VandrelAnalytics_network_queue"), QByteArray(R"([{"endpoint":"old"}])"));
    auto core = f.makeCore();
    bool flushed = false;
    core->flush([&] { flushed = true; }); // before configure: nothing is sent
    EXPECT_TRUE(flushed);
    EXPECT_EQ(core->pipeline(IngestStream::networkRequests).queue().count(), 1);

    core->configure(fullConfig(false, false, std::nullopt, server.baseUrl()));
    f.clock->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2; }));
    bool sawOld = false;
    for (const auto &request : server.requests())
        sawOld |= request.body.contains(R"("p_stream":"network_requests","p_rows":[{"endpoint":"old"}])");
    EXPECT_TRUE(sawOld);
}

TEST(AnalyticsCore, InsecureServerAddressIsRefused)
{
    CoreFixture f;
    auto core = f.makeCore();
    core->configure(fullConfig(false, false, std::nullopt, QUrl(QStringLiteral("http://ingest.example.com"))));
    EXPECT_FALSE(core->pipeline(IngestStream::events).hasUploader());
    core->configure(fullConfig(false, false, std::nullopt, QUrl(QStringLiteral("https://ingest.example.com"))));
    EXPECT_TRUE(core->pipeline(IngestStream::events).hasUploader());
}

TEST(AnalyticsCore, ICloudIdentityFollowsTheFetchAndTheCache)
{
    const QString container = QStringLiteral("iCloud.com.vandrelstudio.brevano");
    {
        // Success: the digest is cached and carried; a second configure fetches no more.
        CoreFixture f;
        f.iCloud->answer = QStringLiteral("_abc123");
        auto core = f.makeCore();
        core->configure(fullConfig(false, false, container));
        ASSERT_TRUE(waitUntil([&] { return core->iCloudId().has_value(); }));
        EXPECT_EQ(*core->iCloudId(), vandrel::sha256Hex(QStringLiteral("_abc123")));
        EXPECT_EQ(core->iCloudId()->size(), 64);
        core->configure(fullConfig(false, false, container));
        EXPECT_EQ(f.iCloud->requestedContainers.size(), 1);
        core->trackEvent(QStringLiteral("e"), std::nullopt, false);
        EXPECT_EQ(lastEvent(*core).value("icloud_id").toString(), *core->iCloudId());
    }
    {
        // Offline: the cached digest of the same container stays; another container's is not used.
        CoreFixture f;
        f.defaults->setValue(QStringLiteral("VandrelAnalytics_icloudId"), QStringLiteral("cached"));
        f.defaults->setValue(QStringLiteral("VandrelAnalytics_icloudContainer"), container);
        auto core = f.makeCore();
        core->configure(fullConfig(false, false, container));
        waitUntil([&] { return false; }, 50);
        EXPECT_EQ(core->iCloudId(), QStringLiteral("cached"));
        core->configure(fullConfig(false, false, QStringLiteral("iCloud.other")));
        EXPECT_FALSE(core->iCloudId().has_value());
        core->configure(fullConfig());
        EXPECT_FALSE(core->iCloudId().has_value());
        EXPECT_EQ(f.defaults->string(QStringLiteral("VandrelAnalytics_icloudId")), QStringLiteral("cached"));
    }
    {
        // Not entitled: cache cleared, one debug line however often.
        ConsoleCapture console;
        CoreFixture f;
        f.iCloud->answer = vandrel::ICloudIdentityError::notEntitled;
        f.defaults->setValue(QStringLiteral("VandrelAnalytics_icloudId"), QStringLiteral("cached"));
        f.defaults->setValue(QStringLiteral("VandrelAnalytics_icloudContainer"), container);
        auto core = f.makeCore();
        core->configure(fullConfig(true, true, container));
        ASSERT_TRUE(waitUntil([&] { return !core->iCloudId().has_value(); }));
        EXPECT_FALSE(f.defaults->value(QStringLiteral("VandrelAnalytics_icloudId")).isValid());
        auto second = f.makeCore();
        second->configure(fullConfig(true, true, container));
        waitUntil([&] { return false; }, 50);
        EXPECT_EQ(console.lines.filter(QStringLiteral("is not in the app's iCloud")).size(), 1);
    }
}

TEST(AnalyticsCore, TheActualCloudFetcherReportsNoEntitlement)
{
    vandrel::CloudKitUserRecordFetcher fetcher;
    std::optional<vandrel::ICloudUserRecordFetching::Result> result;
    fetcher.fetchUserRecordName(QStringLiteral("iCloud.x"), [&](auto r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::get<vandrel::ICloudIdentityError>(*result), vandrel::ICloudIdentityError::notEntitled);

    const QVariant containers = QStringList {QStringLiteral("iCloud.x")};
    EXPECT_TRUE(
        vandrel::isCloudKitContainerEntitled(QStringLiteral("iCloud.x"), containers, QStringLiteral("CloudKit")));
    EXPECT_FALSE(vandrel::isCloudKitContainerEntitled(QStringLiteral("iCloud.X"), containers, QStringLiteral("*")));
    EXPECT_FALSE(vandrel::isCloudKitContainerEntitled(
        QStringLiteral("iCloud.x"), containers, QStringList {QStringLiteral("CloudDocuments")}));
}

// The keyring is asked off the caller's thread: one that does not answer never holds `configure`,
// the defaults' copy serves meanwhile, and the keyring's own id wins once it answers.
TEST(AnalyticsCore, ConfigureDoesNotWaitForTheKeyringsPersonId)
{
    class HeldStore final : public VandrelPersonIdStore
    {
    public:
        VandrelPersonIdRead read() override
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
            return VandrelPersonIdRead::found(QStringLiteral("in-keyring"));
        }
        void write(const QString &) override { ADD_FAILURE() << "a found id is never written"; }
        void release()
        {
            {
                std::lock_guard lock(m_mutex);
                m_released = true;
            }
            m_wake.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_released = false;
    };
    const QString key = QStringLiteral("VandrelAnalytics_personId");
    CoreFixture f;
    f.defaults->setValue(key, QStringLiteral("kept-in-defaults"));
    auto held = std::make_shared<HeldStore>();
    const std::unique_ptr<HeldStore, void (*)(HeldStore *)> releaseAtEnd(held.get(), [](HeldStore *s) { s->release(); });
    auto core = f.makeCore();
    core->setPersonIdStore(held);
    bool resolved = false;
    QObject::connect(core.get(), &vandrel::AnalyticsCore::personIdResolved, [&resolved] { resolved = true; });

    core->configure(fullConfig()); // returns while the keyring has not answered
    EXPECT_EQ(core->personId(), QStringLiteral("kept-in-defaults"));
    EXPECT_FALSE(resolved);

    held->release();
    ASSERT_TRUE(waitUntil([&] { return resolved; }));
    EXPECT_EQ(core->personId(), QStringLiteral("in-keyring"));
    EXPECT_EQ(f.defaults->string(key), QStringLiteral("in-keyring"));
}

TEST(AnalyticsCore, PersonIdComesFromTheKeyringOrTheDefaults)
{
    const QString key = QStringLiteral("VandrelAnalytics_personId");
    {
        vandrel::MemoryDefaults defaults;
        FakePersonIdStore store;
        store.itemExists = true;
        store.item = QStringLiteral("synced-from-other-mac");
        EXPECT_EQ(vandrel::resolvePersonId(defaults, store), "synced-from-other-mac");
        EXPECT_EQ(defaults.string(key), QStringLiteral("synced-from-other-mac"));
    }
    {
        vandrel::MemoryDefaults defaults;
        defaults.setValue(key, QStringLiteral("kept-in-defaults"));
        FakePersonIdStore store;
        EXPECT_EQ(vandrel::resolvePersonId(defaults, store), "kept-in-defaults");
        EXPECT_EQ(store.item, QStringLiteral("kept-in-defaults"));
    }
    {
        vandrel::MemoryDefaults defaults;
        FakePersonIdStore store;
        store.failRead = true;
        const QString id = vandrel::resolvePersonId(defaults, store);
        EXPECT_EQ(id, id.toLower());
        EXPECT_EQ(id.size(), 36);
        EXPECT_EQ(defaults.string(key), id);
        EXPECT_EQ(store.writes, 0);
    }
    {
        vandrel::MemoryDefaults defaults;
        FakePersonIdStore store;
        store.itemExists = true;
        store.item = QString(); // an empty item stays; the candidate is used
        const QString id = vandrel::resolvePersonId(defaults, store);
        EXPECT_FALSE(id.isEmpty());
        EXPECT_EQ(store.item, QString());
        EXPECT_EQ(defaults.string(key), id);
    }
    {
        CoreFixture f;
        auto core = f.makeCore();
        configureAndResolve(*core, fullConfig());
        core->configure(fullConfig());
        QCoreApplication::processEvents();
        EXPECT_EQ(f.personIds->reads, 2); // one resolve: a read, a write, a read back
    }
}
