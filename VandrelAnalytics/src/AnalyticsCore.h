#pragma once

#include "Clock.h"
#include "Defaults.h"
#include "DeviceContext.h"
#include "HttpTransport.h"
#include "ICloudIdentity.h"
#include "IngestStream.h"
#include "Internal.h"
#include "SessionManager.h"
#include "StreamPipeline.h"
#include "VandrelAnalytics/VandrelAnalyticsConfig.h"
#include "VandrelAnalytics/VandrelPersonIdStore.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vandrel {

class PersonIdResolution;

// Time spent on the current screen while the application is active.
struct VANDREL_INTERNAL ScreenTimer
{
    std::optional<QString> screen;
    std::optional<QString> sessionId;
    double accumulated = 0; // seconds
    std::optional<QDateTime> resumedAt;

    void start(const QString &name, const QString &session, const QDateTime &moment, bool running);
    void resume(const QDateTime &moment);
    void pause(const QDateTime &moment);
    double elapsed(const QDateTime &moment) const;
};

// The framework's state and behaviour behind the public front object; one per process in the
// application, one per case in tests (with their own clock, store and transport). Main thread.
class VANDREL_INTERNAL AnalyticsCore : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<Defaults> defaults;
        std::function<std::shared_ptr<HttpTransport>()> makeTransport;
        std::shared_ptr<VandrelPersonIdStore> personIdStore;
        std::shared_ptr<ICloudUserRecordFetching> iCloudFetcher;
        DeviceContext context;
        qint64 queueCapacity = 5000;

        // The process's own: system clock, standard defaults, network, keyring, device context.
        static Environment standard();
    };

    // A row that the framework writes by itself, with its properties.
    struct SystemRow
    {
        QString name;
        QVariantMap properties;
    };

    enum class UserChoice { objectUser, given };

    explicit AnalyticsCore(Environment environment);
    ~AnalyticsCore() override;

    static AnalyticsCore &shared();

    // --- Public operations (VandrelAnalytics) ---
    void configure(const VandrelAnalyticsConfig &config);
    bool isConfigured() const { return m_config.has_value(); }
    bool isEnabled() const;
    void setEnabled(bool enabled);
    std::optional<QString> currentScreen() const { return m_currentScreen; }
    void setUserId(const std::optional<QString> &userId);
    void trackScreen(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride);
    void trackClick(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride);
    void trackEvent(const QString &name, const std::optional<QVariantMap> &properties, bool debugOverride);
    // Flushes all four pipelines at once; `done` runs when every one has finished.
    void flush(std::function<void()> done);
    void setPersonIdStore(std::shared_ptr<VandrelPersonIdStore> store);

    // --- The recording gate ---
    bool isStreamEnabled(IngestStream stream) const;
    bool shouldRecord(IngestStream stream, bool debugOverride) const;
    bool shouldRecordEvents() const;

    // --- Sessions ---
    QString touchSession(const QDateTime &now, const QList<SystemRow> &extraRows);
    QList<SystemRow> versionRows();
    void becomeActive(const QList<SystemRow> &extraRows);
    void resignActive();
    void emitSessionEnd(const SessionManager::Ended &ended);
    std::optional<QString> sessionIdForRow(const QDateTime &now);

    // --- Application activity ---
    void handleDidBecomeActive();
    void handleWillResignActive();
    void handleWillTerminate();
    int lifecycleObserverCount() const { return int(m_lifecycleObservers.size()); }

    // --- Rows ---
    void recordEventRow(const QString &eventName, const QString &category, const QDateTime &moment,
        const QString &sessionId, const std::optional<QString> &screen, const std::optional<QVariantMap> &properties,
        UserChoice userChoice, const std::optional<QString> &givenUserId = std::nullopt);

    // --- State read by the recorders ---
    StreamPipeline &pipeline(IngestStream stream) { return *m_pipelines.at(stream); }
    const std::optional<VandrelAnalyticsConfig> &config() const { return m_config; }
    std::optional<QString> userId() const { return m_userId; }
    // Absent until resolved: the keyring is asked off the main thread, and the defaults' copy
    // serves meanwhile when there is one.
    std::optional<QString> personId() const { return m_personId; }
    std::optional<QString> iCloudId() const { return m_iCloudId; }
    QDateTime now() const { return m_clock->now(); }
    Clock &clock() { return *m_clock; }
    const DeviceContext &context() const { return m_context; }
    SessionManager *session() { return m_session.get(); }
    Defaults &defaults() { return *m_defaults; }
    bool isInForeground() const { return m_isInForeground; }
    const ScreenTimer &screenTimer() const { return m_screenTimer; }
    bool currentScreenOverride() const { return m_currentScreenOverride; }

Q_SIGNALS:
    // The keyring's answer about the person id has come (`personId` holds the resolved id).
    void personIdResolved();

private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    void trackAction(const QString &name, const QString &category, const std::optional<QVariantMap> &properties,
        bool debugOverride, bool countsClick);
    void observeLifecycle();
    void startICloudIdentity(const std::optional<QString> &container);
    void startResolvingPersonId();
    // The application object is going: the person id's thread is stopped and the queues' and the
    // defaults' writes are done, before what they use is freed.
    void endWork();
    static void endWorkAtExit();
    static void endWorkWithTheApplication();
    void applyPersonId(const QString &id);
    void applyICloudIdentity(const ICloudUserRecordFetching::Result &result, const QString &container);
    bool eventsPipelineEnabled() const;

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Defaults> m_defaults;
    std::function<std::shared_ptr<HttpTransport>()> m_makeTransport;
    std::shared_ptr<VandrelPersonIdStore> m_personIdStore;
    std::shared_ptr<ICloudUserRecordFetching> m_iCloudFetcher;
    DeviceContext m_context;

    std::optional<VandrelAnalyticsConfig> m_config;
    std::unique_ptr<SessionManager> m_session;
    std::map<IngestStream, std::unique_ptr<StreamPipeline>> m_pipelines;
    std::optional<QString> m_currentScreen;
    bool m_currentScreenOverride = false;
    std::optional<QString> m_userId;
    std::optional<QString> m_personId;
    bool m_resolvingPersonId = false;
    std::unique_ptr<PersonIdResolution> m_personIdResolution;
    std::optional<QString> m_iCloudId;
    std::optional<QString> m_iCloudFetchedContainer;
    bool m_isInForeground = false;
    ScreenTimer m_screenTimer;
    QList<QMetaObject::Connection> m_lifecycleObservers;
    int m_lastApplicationState = -1;
};

} // namespace vandrel
