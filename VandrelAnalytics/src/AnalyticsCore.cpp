/*
 * Ties configuration, identity, sessions and the row streams together behind the public front
 * object. A tracking call touches the session, which may itself write system rows, then asks the
 * recording gate, and recordEventRow builds the row and queues it on the events pipeline.
 * `configure` has to come first for rows to be written, because it makes the session manager and
 * the gate's settings; a user id or screen given earlier is remembered. Leaving the foreground
 * ends the session and flushes, and quitting writes the queues to disk. The list of live cores is
 * shared through a mutex, while a person id resolved on another thread comes back through the
 * event loop.
 */
#include "AnalyticsCore.h"

#include "Console.h"
#include "CrashCapture.h"
#include "PersonId.h"
#include "RowFormat.h"
#include "Sanitize.h"
#include "VandrelAnalytics/VandrelAnalytics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace vandrel {

namespace {

// The user id last signed in, kept across restarts. Comparing with it stops a repeated setUserId
// from writing another sign_in row.
const QString kLastUserId = QStringLiteral("VandrelAnalytics_lastUserId");
// The digest and the container it was fetched for; applyICloudIdentity writes and removes the two
// as a pair.
const QString kICloudIdKey = QStringLiteral("VandrelAnalytics_icloudId");
const QString kICloudContainerKey = QStringLiteral("VandrelAnalytics_icloudContainer");

// Rows stored by an earlier run are found again by these texts, so changing one would leave that
// stream's stored rows behind.
QString queueKey(IngestStream stream)
{
    switch (stream) {
    case IngestStream::events:
        return QStringLiteral("VandrelAnalytics_queue");
    case IngestStream::revenue:
        return QStringLiteral("VandrelAnalytics_revenue_queue");
    case IngestStream::crashes:
        return QStringLiteral("VandrelAnalytics_crash_queue");
    case IngestStream::networkRequests:
        return QStringLiteral("VandrelAnalytics_network_queue");
    }
    return {};
}

// Turns a present but empty text into none, so that "" signs a user out just as nullopt does.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// 1500 ms gives 1.5. The result is negative when the clock was set back between the two moments,
// so callers clamp it.
double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

// Guards liveCores, through which the static exit routine reaches the cores; the constructor adds
// to it and the destructor removes.
std::mutex coresMutex;
std::vector<AnalyticsCore *> liveCores;

} // namespace

// --- Screen timer ---

void ScreenTimer::start(const QString &name, const QString &session, const QDateTime &moment, bool running)
{
    // Drops the time of the screen before, so a caller that needs it must read elapsed() first.
    // With `running` false the timer stands still until resume().
    screen = name;
    sessionId = session;
    accumulated = 0;
    resumedAt = running ? std::optional<QDateTime>(moment) : std::nullopt;
}

void ScreenTimer::resume(const QDateTime &moment)
{
    // A second resume without a pause is ignored; moving resumedAt forward would lose the time
    // already running.
    if (screen && !resumedAt)
        resumedAt = moment;
}

void ScreenTimer::pause(const QDateTime &moment)
{
    if (!resumedAt)
        return;
    // Resumed at 10:00:00 and paused at 10:00:04 adds 4 seconds; a clock set back in between adds
    // 0.
    accumulated += std::max(0.0, secondsBetween(*resumedAt, moment));
    resumedAt.reset();
}

double ScreenTimer::elapsed(const QDateTime &moment) const
{
    if (!resumedAt)
        return std::max(0.0, accumulated);
    // Reads without changing the timer: 4 s accumulated and 2.5 s since the last resume give 6.5.
    // The clamp is on the sum, not on the running part alone.
    return std::max(0.0, accumulated + secondsBetween(*resumedAt, moment));
}

// --- Creation ---

AnalyticsCore::Environment AnalyticsCore::Environment::standard()
{
    Environment env;
    env.clock = Clock::system();
    env.defaults = Defaults::standard();
    // A factory rather than an instance, because each configure call asks for a transport of its
    // own.
    env.makeTransport = [] { return std::make_shared<NetworkTransport>(); };
    env.personIdStore = std::make_shared<KeyringPersonIdStore>();
    env.iCloudFetcher = std::make_shared<CloudKitUserRecordFetcher>();
    env.context = DeviceContext::current();
    return env;
}

AnalyticsCore::AnalyticsCore(Environment environment)
    : m_clock(std::move(environment.clock))
    , m_defaults(std::move(environment.defaults))
    , m_makeTransport(std::move(environment.makeTransport))
    , m_personIdStore(std::move(environment.personIdStore))
    , m_iCloudFetcher(std::move(environment.iCloudFetcher))
    , m_context(std::move(environment.context))
{
    // Rows queued by an earlier run are loaded now, before any configuration.
    for (const IngestStream stream : allIngestStreams) {
        // Uses m_defaults because the environment's own pointer has been moved from by now;
        // queueCapacity was not moved and can still be read.
        auto queue = std::make_unique<EventQueue>(queueKey(stream), m_defaults, environment.queueCapacity);
        // Later lookups by stream use at(), which throws on a missing entry, so every stream needs
        // its pipeline from here on.
        m_pipelines.emplace(stream, std::make_unique<StreamPipeline>(stream, std::move(queue), m_clock));
    }
    {
        std::lock_guard lock(coresMutex);
        liveCores.push_back(this);
    }
    endWorkWithTheApplication();
}

void AnalyticsCore::endWorkWithTheApplication()
{
    // Once per application object (the list of such routines is emptied as it runs).
    if (QCoreApplication::instance()) {
        // Removing before adding keeps one registration however often this runs. The constructor
        // and configure both call it, since the application object may not exist yet when the core
        // is made.
        qRemovePostRoutine(&AnalyticsCore::endWorkAtExit);
        qAddPostRoutine(&AnalyticsCore::endWorkAtExit);
    }
}

void AnalyticsCore::endWorkAtExit()
{
    // Works on a copy so that the mutex is not held while each core waits for its thread and its
    // writers.
    std::vector<AnalyticsCore *> cores;
    {
        std::lock_guard lock(coresMutex);
        cores = liveCores;
    }
    for (AnalyticsCore *core : cores)
        core->endWork();
}

void AnalyticsCore::endWork()
{
    // The order matters: the resolution's thread is joined first, then pending queue writes are
    // awaited, and the sync comes last so that it covers what they stored.
    m_personIdResolution.reset();
    for (auto &[stream, pipeline] : m_pipelines)
        pipeline->queue().waitForPersist();
    if (m_defaults)
        m_defaults->sync();
}

AnalyticsCore::~AnalyticsCore()
{
    {
        // Leaves the list first, so that an exit routine starting later does not pick up a core
        // being taken apart.
        std::lock_guard lock(coresMutex);
        std::erase(liveCores, this);
    }
    m_personIdResolution.reset();
    for (const auto &connection : std::as_const(m_lifecycleObservers))
        QObject::disconnect(connection);
}

AnalyticsCore &AnalyticsCore::shared()
{
    // Lives as long as the process; never destroyed, so late calls during shutdown stay safe.
    static AnalyticsCore *core = [] {
        auto *c = new AnalyticsCore(Environment::standard());
        // The first use may come from another thread. Moving the core to the application's thread
        // makes its slots and posted calls run there; the move is allowed because the current
        // thread has just created the object.
        if (QCoreApplication *app = QCoreApplication::instance(); app && c->thread() != app->thread())
            c->moveToThread(app->thread());
        return c;
    }();
    return *core;
}

// --- Configuration ---

void AnalyticsCore::configure(const VandrelAnalyticsConfig &config)
{
    // Without a factory the transport is null and no uploader is made further down; rows can still
    // be queued.
    const auto transport = m_makeTransport ? m_makeTransport() : nullptr;
    // Set before the steps below, because the gate and the iCloud answer both read m_config.
    m_config = config;
    console::setDebugLogging(config.isDebug());

    endWorkWithTheApplication();
    // An id already known is kept, so configuring again does not ask the store a second time.
    if (!m_personId && m_personIdStore)
        startResolvingPersonId();

    startICloudIdentity(config.iCloudContainer());

    std::optional<Uploader> uploader;
    // The logged URL leaves out user info and query, which may hold credentials. After either
    // refusal the uploader stays empty, while recording goes on as usual.
    if (!Uploader::isAcceptableServerUrl(config.serverUrl()))
        console::log(QStringLiteral("refusing to send rows to a server URL that is not https: %1")
                         .arg(config.serverUrl().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    else if (config.projectKey().isEmpty() || config.apiKey().isEmpty())
        console::log(QStringLiteral("an empty project key or API key was passed to configure(); nothing is sent"));
    else if (transport)
        uploader.emplace(config.serverUrl(), config.apiKey(), config.projectKey(), transport);

    // Has to exist before versionRows and becomeActive, which both return early without a session
    // manager.
    m_session = std::make_unique<SessionManager>(m_defaults, config.sessionTimeout());

    observeLifecycle();
    // versionRows is evaluated before becomeActive is entered, so the version is recorded even
    // when the events pipeline is off and its rows are dropped.
    becomeActive(versionRows());

    // Makes up for a setUserId that came before configure and could only be remembered. The id is
    // stored even if the gate holds the row back, and having no id here is not taken as a
    // sign-out.
    if (m_userId && m_defaults->string(kLastUserId) != m_userId) {
        m_defaults->setValue(kLastUserId, *m_userId);
        const QDateTime moment = now();
        const QString sessionId = touchSession(moment, {});
        if (shouldRecordEvents())
            recordEventRow(QStringLiteral("sign_in"), QStringLiteral("system"), moment, sessionId, m_currentScreen,
                std::nullopt, UserChoice::given, m_userId);
    }

    // The send loops start last, after the start-up rows have been queued.
    for (auto &[stream, pipeline] : m_pipelines) {
        pipeline->setUploader(uploader);
        pipeline->startLoop(config.flushInterval());
    }
}

void AnalyticsCore::startResolvingPersonId()
{
    // A second configure while the store is still being asked must not start another resolution.
    if (m_resolvingPersonId)
        return;
    const QString kept = m_defaults->string(personIdDefaultsKey()).value_or(QString());
    // What the last process resolved serves until the keyring answers.
    if (!kept.isEmpty())
        m_personId = kept;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // With no application object there is no event loop to bring an answer back, so the store
        // is read here and the caller waits for it.
        applyPersonId(resolvePersonIdFrom(kept, *m_personIdStore));
        return;
    }
    m_resolvingPersonId = true;
    // The keyring's client may wait for a keyring that does not answer: never on the caller's
    // thread. The answer comes back through the event loop; a core gone by then drops it. The
    // resolution's thread is joined with the core, or before the application object goes.
    QPointer<AnalyticsCore> core(this);
    m_personIdResolution = std::make_unique<PersonIdResolution>(m_personIdStore, kept, [app, core](const QString &id) {
        // The outer callback runs on the resolution's thread and only posts. It posts to the
        // application object, not to the core, so that the check for a core already gone happens
        // on the application's thread.
        QMetaObject::invokeMethod(
            app,
            [core, id] {
                if (core)
                    core->applyPersonId(id);
            },
            Qt::QueuedConnection);
    });
}

void AnalyticsCore::applyPersonId(const QString &id)
{
    // Its thread has given its answer and is ending.
    m_personIdResolution.reset();
    m_resolvingPersonId = false;
    // May replace the kept id that rows have carried since start-up.
    m_personId = id;
    m_defaults->setValue(personIdDefaultsKey(), id);
    // Emitted last, so that listeners find the id both set and stored.
    Q_EMIT personIdResolved();
}

// Tells the pipeline's own switch only; isEnabled also asks the configuration's events flag.
bool AnalyticsCore::eventsPipelineEnabled() const
{
    return m_pipelines.at(IngestStream::events)->isEnabled();
}

bool AnalyticsCore::isEnabled() const
{
    return isStreamEnabled(IngestStream::events);
}

void AnalyticsCore::setEnabled(bool enabled)
{
    pipeline(IngestStream::events).setEnabled(enabled);
}

void AnalyticsCore::setPersonIdStore(std::shared_ptr<VandrelPersonIdStore> store)
{
    // Only swaps the pointer. The next configure reads the store, and only if no person id is
    // known by then.
    m_personIdStore = store ? std::move(store) : std::make_shared<KeyringPersonIdStore>();
}

void AnalyticsCore::flush(std::function<void()> done)
{
    // A call from another thread is posted to the core's thread and starts again there, since the
    // countdown below is a plain int.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, done = std::move(done)]() mutable { flush(std::move(done)); });
        return;
    }
    // Set to the full number before the first flush, so a pipeline that finishes at once cannot
    // end the count early. With four streams it goes 4, 3, 2, 1, 0 and the last one calls `done`.
    // The shared pointers keep the count and the callback alive after this function returns.
    auto remaining = std::make_shared<int>(int(m_pipelines.size()));
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    for (auto &[stream, pipeline] : m_pipelines) {
        pipeline->flush([remaining, finished] {
            if (--*remaining == 0 && *finished)
                (*finished)();
        });
    }
}

// --- The recording gate ---

bool AnalyticsCore::isStreamEnabled(IngestStream stream) const
{
    // Before configure every stream counts as off.
    if (!m_config)
        return false;
    bool on = false;
    switch (stream) {
    case IngestStream::events:
        on = m_config->events();
        break;
    case IngestStream::revenue:
        on = m_config->revenue();
        break;
    case IngestStream::crashes:
        on = m_config->crashes();
        break;
    case IngestStream::networkRequests:
        on = m_config->network();
        break;
    }
    return on && m_pipelines.at(stream)->isEnabled();
}

// Outside debug an enabled stream is enough. In a debug configuration without test mode the call
// needs its own override, or, for events only, a current screen that was tracked with one: a plain
// click on such a screen is recorded, a plain revenue row is not.
bool AnalyticsCore::shouldRecord(IngestStream stream, bool debugOverride) const
{
    if (!m_config || !isStreamEnabled(stream))
        return false;
    if (!m_config->isDebug())
        return true;
    if (debugOverride || m_config->testMode())
        return true;
    return stream == IngestStream::events && m_currentScreenOverride;
}

// The gate for system rows such as session_start. They have no override of their own, so the
// current screen's stands in. It tests the pipeline's switch and not the configuration's events
// flag.
bool AnalyticsCore::shouldRecordEvents() const
{
    if (!m_config || !eventsPipelineEnabled())
        return false;
    if (!m_config->isDebug() || m_config->testMode())
        return true;
    return m_currentScreenOverride;
}

// --- Sessions ---

QString AnalyticsCore::touchSession(const QDateTime &moment, const QList<SystemRow> &extraRows)
{
    // No session manager before configure; callers get an empty id.
    if (!m_session)
        return {};
    // May go on with the running session or start a new one. Rows are then queued in a fixed
    // order: session_end of the replaced session, the extra rows, session_start, daily_open.
    const SessionManager::Transition transition = m_session->touch(moment);
    const bool started = transition.kind == SessionManager::Transition::Kind::started;
    if (started && transition.replaced)
        emitSessionEnd(*transition.replaced);
    // Extra rows precede session_start but already carry the new session's id.
    for (const SystemRow &row : extraRows) {
        if (shouldRecordEvents())
            recordEventRow(row.name, QStringLiteral("system"), moment, transition.sessionId, m_currentScreen,
                row.properties, UserChoice::objectUser);
    }
    if (started && shouldRecordEvents())
        recordEventRow(QStringLiteral("session_start"), QStringLiteral("system"), moment, transition.sessionId,
            m_currentScreen, QVariantMap {{QStringLiteral("session_number"), transition.number}},
            UserChoice::objectUser);
    if (m_session->isNewDay(moment)) {
        // Marked before the gate is asked, so a daily_open that is held back is not tried again
        // later the same day.
        m_session->markOpened(moment);
        if (shouldRecordEvents())
            recordEventRow(QStringLiteral("daily_open"), QStringLiteral("system"), moment, transition.sessionId,
                m_currentScreen, std::nullopt, UserChoice::objectUser);
    }
    return transition.sessionId;
}

void AnalyticsCore::emitSessionEnd(const SessionManager::Ended &ended)
{
    if (!shouldRecordEvents())
        return;
    // Time and session id come from the ended session, because a new one may already have begun
    // when this is called.
    recordEventRow(QStringLiteral("session_end"), QStringLiteral("system"), ended.endedAt, ended.sessionId,
        m_currentScreen,
        QVariantMap {{QStringLiteral("duration_ms"), ended.durationMs},
            {QStringLiteral("screens_viewed"), ended.screensViewed}, {QStringLiteral("clicks"), ended.clicks}},
        UserChoice::objectUser);
}

QList<AnalyticsCore::SystemRow> AnalyticsCore::versionRows()
{
    QList<SystemRow> rows;
    if (!m_session)
        return rows;
    const auto version = m_context.appVersion;
    const auto build = m_context.appBuild;
    // A first launch gives first_open and no app_update, even though no last version is known.
    if (!m_session->firstOpenDone()) {
        rows.append({QStringLiteral("first_open"), {}});
    } else {
        const SessionManager::Version last = m_session->lastVersion();
        // Going from version 1.2 build 40 to 1.3 build 41 gives app_update with previous_version
        // 1.2 and previous_build 40. A missing value differs from a present one, and is then left
        // out of the properties.
        if (last.version != version || last.build != build) {
            QVariantMap properties;
            if (last.version)
                properties.insert(QStringLiteral("previous_version"), *last.version);
            if (last.build)
                properties.insert(QStringLiteral("previous_build"), *last.build);
            rows.append({QStringLiteral("app_update"), properties});
        }
    }
    // Recorded now, so a row that the gate holds back is not offered again.
    m_session->recordVersion(version, build);
    return rows;
}

void AnalyticsCore::becomeActive(const QList<SystemRow> &extraRows)
{
    if (!m_session || !eventsPipelineEnabled())
        return;
    const QDateTime moment = now();
    // A repeated activation leaves the timer alone but still touches the session below.
    if (!m_isInForeground) {
        m_isInForeground = true;
        m_screenTimer.resume(moment);
    }
    touchSession(moment, extraRows);
}

void AnalyticsCore::resignActive()
{
    if (!m_session || !eventsPipelineEnabled())
        return;
    const QDateTime moment = now();
    // Pausing keeps background time out of the time reported for the screen.
    if (m_isInForeground) {
        m_isInForeground = false;
        m_screenTimer.pause(moment);
    }
    // No row is written when endSession has no ended session to report.
    if (auto ended = m_session->endSession(moment))
        emitSessionEnd(*ended);
}

// With the events pipeline on, asking for an id can itself write session rows. With it off, the
// session still moves on, but silently.
std::optional<QString> AnalyticsCore::sessionIdForRow(const QDateTime &moment)
{
    if (!m_session)
        return std::nullopt;
    if (eventsPipelineEnabled())
        return touchSession(moment, {});
    return m_session->touch(moment).sessionId;
}

// --- Application activity ---

void AnalyticsCore::observeLifecycle()
{
    // Old connections go first; otherwise a second configure would make each handler run twice per
    // signal.
    for (const auto &connection : std::as_const(m_lifecycleObservers))
        QObject::disconnect(connection);
    m_lifecycleObservers.clear();

    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The framework links Qt Core only: a GUI application's activity signal is found by name.
    if (app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
        // `configure` makes the object active, so the next change away from active is a resign.
        m_lastApplicationState = int(Qt::ApplicationActive);
        // Connected by text, so onApplicationStateChanged must stay a slot with exactly this
        // signature; a mismatch shows only at run time.
        m_lifecycleObservers.append(QObject::connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
            SLOT(onApplicationStateChanged(Qt::ApplicationState))));
    }
    QPointer<AnalyticsCore> self(this);
    // An application without the activity signal gives this one lifecycle event.
    m_lifecycleObservers.append(QObject::connect(app, &QCoreApplication::aboutToQuit, this, [self] {
        if (self)
            self->handleWillTerminate();
    }));
}

void AnalyticsCore::onApplicationStateChanged(Qt::ApplicationState state)
{
    const int previous = m_lastApplicationState;
    m_lastApplicationState = int(state);
    // Only the step out of active is a resign: active, inactive, hidden calls
    // handleWillResignActive once, at the first change.
    if (state == Qt::ApplicationActive)
        handleDidBecomeActive();
    else if (previous == int(Qt::ApplicationActive))
        handleWillResignActive();
}

void AnalyticsCore::handleDidBecomeActive()
{
    becomeActive({});
}

void AnalyticsCore::handleWillResignActive()
{
    // Comes before the flush so that the session_end row is already queued when sending starts.
    resignActive();
    for (auto &[stream, pipeline] : m_pipelines) {
        if (pipeline->isEnabled())
            pipeline->flush();
    }
}

void AnalyticsCore::handleWillTerminate()
{
    // The session is not ended here, so quitting by itself writes no session_end row.
    for (auto &[stream, pipeline] : m_pipelines) {
        if (pipeline->isEnabled())
            pipeline->flush();
    }
    // The process is about to end: write what is queued and the session state now rather than
    // leaving it to writers that may not get to run.
    for (auto &[stream, pipeline] : m_pipelines)
        pipeline->queue().persistNow();
    // After persistNow, so that the sync covers the queues just written.
    m_defaults->sync();
}

// --- Tracking ---

void AnalyticsCore::recordEventRow(const QString &eventName, const QString &category, const QDateTime &moment,
    const QString &sessionId, const std::optional<QString> &screen, const std::optional<QVariantMap> &properties,
    UserChoice userChoice, const std::optional<QString> &givenUserId)
{
    // Nothing in here asks the gate; callers do that first. A given id lets sign_out name the user
    // who has just left, when m_userId is already empty.
    const std::optional<QString> userId = userChoice == UserChoice::given ? givenUserId : m_userId;
    const DeviceContext &c = m_context;
    Row row;
    row.set(QStringLiteral("event_name"), eventName);
    row.set(QStringLiteral("category"), category);
    row.set(QStringLiteral("occurred_at"), occurredAt(moment));
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("session_id"), sessionId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("os_name"), c.osName);
    row.set(QStringLiteral("os_version"), c.osVersion);
    row.set(QStringLiteral("device_model"), c.deviceModel);
    row.set(QStringLiteral("device_brand"), c.deviceBrand);
    row.set(QStringLiteral("device_type"), c.deviceType);
    row.set(QStringLiteral("sdk_version"), VandrelAnalytics::sdkVersion());
    row.set(QStringLiteral("locale"), c.locale);
    row.set(QStringLiteral("timezone"), c.timezone);
    row.set(QStringLiteral("is_debug"), m_config ? m_config->isDebug() : false);
    // A value that is absent leaves its field out of the row instead of writing an empty one.
    auto optional = [&row](const char *key, const std::optional<QString> &value) {
        if (value)
            row.set(QString::fromLatin1(key), *value);
    };
    optional("app_id", c.appId);
    optional("app_version", c.appVersion);
    optional("app_build", c.appBuild);
    optional("device_language", c.deviceLanguage);
    optional("region", c.region);
    optional("screen_resolution", c.screenResolution);
    // Absent until an id has been resolved or a kept one was found.
    optional("person_id", m_personId);
    optional("icloud_id", m_iCloudId);
    optional("user_id", userId);
    optional("screen_name", screen);
    if (properties) {
        QVariantMap kept;
        for (auto it = properties->cbegin(); it != properties->cend(); ++it) {
            // Host properties under reserved keys are dropped without notice.
            if (sanitize::isUnreservedKey(it.key()))
                kept.insert(it.key(), it.value());
        }
        kept = sanitize::jsonSafeProperties(kept);
        // A map left empty by the two steps above adds no properties field.
        if (!kept.isEmpty())
            row.set(QStringLiteral("properties"), kept);
    }
    pipeline(IngestStream::events).enqueue(row);
}

void AnalyticsCore::trackScreen(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    // Remembered before any check, so a screen tracked before configure still names later rows.
    // The override must be set before touchSession, whose system rows are gated by it.
    m_currentScreen = name;
    m_currentScreenOverride = debugOverride;
    crash::setCrashScreen(name);

    if (!isConfigured() || !eventsPipelineEnabled())
        return;
    const QDateTime moment = now();
    const QString sessionId = touchSession(moment, {});
    // Counted after the touch, so a screen that opens a new session belongs to that one, and
    // before the gate, so screens held back count too.
    if (m_session)
        m_session->recordScreen();

    std::optional<QPair<QString, qint64>> previous;
    // Read before start() resets the timer, and only within one session. After 12.5 s on Home, the
    // row for Settings names Home as previous_screen with that time in milliseconds; the first
    // screen of a session has no previous one.
    if (m_screenTimer.screen && m_screenTimer.sessionId == sessionId)
        previous = qMakePair(*m_screenTimer.screen, SessionManager::durationMs(m_screenTimer.elapsed(moment)));
    // Restarted even if the gate then drops this row, so the next screen's timing stays right.
    m_screenTimer.start(name, sessionId, moment, m_isInForeground);

    if (!shouldRecord(IngestStream::events, debugOverride))
        return;
    QVariantMap rowProperties = properties.value_or(QVariantMap());
    if (previous) {
        // Replaces host properties of the same names.
        rowProperties.insert(QStringLiteral("previous_screen"), previous->first);
        rowProperties.insert(QStringLiteral("previous_screen_ms"), previous->second);
    }
    recordEventRow(name, QStringLiteral("screen_view"), moment, sessionId, name, rowProperties, UserChoice::objectUser);
}

void AnalyticsCore::trackAction(const QString &name, const QString &category,
    const std::optional<QVariantMap> &properties, bool debugOverride, bool countsClick)
{
    if (!isConfigured() || !eventsPipelineEnabled())
        return;
    const QDateTime moment = now();
    const QString sessionId = touchSession(moment, {});
    // Clicks the gate holds back still count towards the session_end totals.
    if (countsClick && m_session)
        m_session->recordClick();
    if (!shouldRecord(IngestStream::events, debugOverride))
        return;
    recordEventRow(name, category, moment, sessionId, m_currentScreen, properties, UserChoice::objectUser);
}

void AnalyticsCore::trackClick(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    trackAction(name, QStringLiteral("click"), properties, debugOverride, true);
}

void AnalyticsCore::trackEvent(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride)
{
    trackAction(name, QStringLiteral("custom"), properties, debugOverride, false);
}

void AnalyticsCore::setUserId(const std::optional<QString> &userId)
{
    // From here on an empty id and none are the same.
    const std::optional<QString> id = nonEmpty(userId);
    // Only remembered for now; configure writes the sign_in row for an id set before it.
    if (!isConfigured() || !eventsPipelineEnabled()) {
        m_userId = id;
        return;
    }
    const std::optional<QString> stored = m_defaults->string(kLastUserId);
    m_userId = id;
    if (id) {
        // The same user as in an earlier run gets no new sign_in, though rows carry the id again.
        // Changing from one user to another writes a sign_in for the second and no sign_out for
        // the first.
        if (stored == id)
            return;
        m_defaults->setValue(kLastUserId, *id);
        const QDateTime moment = now();
        // m_userId is already the new id, so a session_start written by this touch carries it as
        // well.
        const QString sessionId = touchSession(moment, {});
        if (shouldRecordEvents())
            recordEventRow(QStringLiteral("sign_in"), QStringLiteral("system"), moment, sessionId, m_currentScreen,
                std::nullopt, UserChoice::given, id);
    } else {
        // Nobody was signed in, so there is no sign-out to report.
        if (!stored)
            return;
        m_defaults->remove(kLastUserId);
        const QDateTime moment = now();
        const QString sessionId = touchSession(moment, {});
        if (shouldRecordEvents())
            recordEventRow(QStringLiteral("sign_out"), QStringLiteral("system"), moment, sessionId, m_currentScreen,
                std::nullopt, UserChoice::given, stored);
    }
}

// --- iCloud identity ---

void AnalyticsCore::startICloudIdentity(const std::optional<QString> &container)
{
    // Rows stop carrying the id, but the cached digest stays in the defaults.
    if (!container) {
        m_iCloudId.reset();
        return;
    }
    // The cached digest serves until the fetch answers.
    m_iCloudId = cachedICloudId(*container, *m_defaults);
    // One fetch per container: configuring again with the same one does not ask again, even after
    // a failed answer.
    if (m_iCloudFetchedContainer == container || !m_iCloudFetcher)
        return;
    m_iCloudFetchedContainer = container;
    QPointer<AnalyticsCore> self(this);
    const QString name = *container;
    m_iCloudFetcher->fetchUserRecordName(name, [self, name](ICloudUserRecordFetching::Result result) {
        if (self)
            self->applyICloudIdentity(result, name);
    });
}

void AnalyticsCore::applyICloudIdentity(const ICloudUserRecordFetching::Result &result, const QString &container)
{
    // The answer may arrive after a later configure has changed or removed the container; it is
    // then dropped.
    if (!m_config || m_config->iCloudContainer() != container)
        return;
    if (const auto *recordName = std::get_if<QString>(&result)) {
        // Only the SHA-256 digest is stored and put on rows, not the record name itself.
        const QString digest = sha256Hex(*recordName);
        m_defaults->setValue(kICloudIdKey, digest);
        m_defaults->setValue(kICloudContainerKey, container);
        m_iCloudId = digest;
        return;
    }
    switch (std::get<ICloudIdentityError>(result)) {
    case ICloudIdentityError::notEntitled:
        console::logOnce(QStringLiteral("icloud-entitlement"),
            QStringLiteral("iCloudContainer \"%1\" is not in the app's iCloud (CloudKit) entitlements "
                           "— icloud_id stays empty.")
                .arg(container));
        // The cached pair goes too, or the next launch would bring the old id back.
        m_defaults->remove(kICloudIdKey);
        m_defaults->remove(kICloudContainerKey);
        m_iCloudId.reset();
        return;
    case ICloudIdentityError::noAccount:
        // Without an account the cached digest no longer describes the current user.
        m_defaults->remove(kICloudIdKey);
        m_defaults->remove(kICloudContainerKey);
        m_iCloudId.reset();
        return;
    // Says nothing about the account, so a cached id stays in use.
    case ICloudIdentityError::unavailable:
        return;
    }
}

} // namespace vandrel
