/*
 * Turns crashes and reported errors into rows for the crash pipeline. A non-fatal report is
 * enqueued at once, while a fatal crash is only written to a file in the pending folder, by the
 * terminate handler here or by the signal writer. On a later launch install schedules a pass that
 * reads those files, fills in the fields the dying process left out, stores the queue and then
 * deletes them. Install does its work once, after the core is configured, and makes the folder and
 * buffers ready before it arms any handler.
 */
#include "CrashReporterCore.h"

#include "CrashCapture.h"
#include "KeptFile.h"
#include "RowFormat.h"
#include "Sanitize.h"
#include "Signatures.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <cxxabi.h>
#include <typeinfo>

namespace vandrel {

namespace {

// The terminate handler takes no arguments, so it finds its reporter here; the object must live as
// long as the handler stays set.
CrashReporterCore *g_installedReporter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

QString demangle(const char *name)
{
    // __cxa_demangle returns a malloc'd buffer that free must release. A name it cannot read comes
    // back raw.
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return QString::fromLatin1(name);
    QString out = QString::fromUtf8(readable);
    std::free(readable);
    return out;
}

// An uncaught C++ exception: record it, then let the previous handler end the process.
[[noreturn]] void handleUncaughtException()
{
    CrashReporterCore *reporter = g_installedReporter;
    std::exception_ptr current = std::current_exception();
    // std::terminate can also be called with no exception in flight. Nothing is written here then,
    // and the abort that follows can reach the signal handler, which writes its own file.
    if (reporter && current && !crash::crashCaptured()) {
        QString name = QStringLiteral("unknown");
        std::optional<QString> reason;
        // Throwing the exception again is how its type is learned: a std::exception gives its
        // class and text, anything else only its type name, such as int for throw 5.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            name = CrashReporterCore::typeName(error);
            if (const char *what = error.what(); what && *what)
                reason = QString::fromUtf8(what);
        } catch (...) {
            if (const std::type_info *type = abi::__cxa_current_exception_type())
                name = demangle(type->name());
        }
        const QStringList frames = signatures::stableFrames(signatures::currentStackSymbols());
        reporter->writeCrashFile(reporter->uncaughtExceptionRow(name, reason, frames, {}));
        // Set after the file is written: a fault while writing can still leave a signal file,
        // whereas the SIGABRT that normally ends the process now adds no second one.
        crash::setCrashCaptured();
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

CrashReporterCore::CrashReporterCore(AnalyticsCore &core, QString pendingCrashesDirectory, bool armHandlers)
    : m_core(core)
    , m_directory(std::move(pendingCrashesDirectory))
    , m_armHandlers(armHandlers)
{ }

CrashReporterCore &CrashReporterCore::shared()
{
    // Never deleted, so the terminate handler can still use it while static objects are being
    // destroyed at exit.
    static CrashReporterCore *reporter
        = new CrashReporterCore(AnalyticsCore::shared(), defaultPendingCrashesDirectory());
    return *reporter;
}

QString CrashReporterCore::defaultPendingCrashesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/VandrelAnalytics/pending_crashes");
}

QString CrashReporterCore::typeName(const std::exception &error)
{
    return demangle(typeid(error).name());
}

void CrashReporterCore::prepareCrashDirectory()
{
    QDir().mkpath(m_directory);
    crash::prepareSignalSafeBuffers(m_directory);
}

void CrashReporterCore::install()
{
    if (m_installed)
        return;
    // Crashes are captured only with a configuration that wants them and the stream enabled, and
    // in a debug configuration only in test mode. A refusal leaves m_installed false, so a later
    // call can still succeed.
    const auto &config = m_core.config();
    if (!config || !config->crashes() || (config->isDebug() && !config->testMode())
        || !m_core.isStreamEnabled(IngestStream::crashes))
        return;
    m_installed = true;
    prepareCrashDirectory();
    // Waits for the event loop, so old files do not hold up the caller; with m_core as context the
    // call is dropped if the core goes first.
    QTimer::singleShot(0, &m_core, [this] { processPendingCrashes(); });
    if (!m_armHandlers)
        return;
    g_installedReporter = this;
    g_previousTerminate = std::set_terminate(handleUncaughtException);
    crash::armSignalHandlers();
    if (!crash::isDebuggerAttached())
        crash::startMachExceptionThread();
}

void CrashReporterCore::report(const QString &exceptionClass, const QString &message, const QStringList &stackFrames,
    const QString &kind, const std::optional<QString> &screen, const std::optional<QVariantMap> &properties,
    bool debugOverride)
{
    if (!m_core.shouldRecord(IngestStream::crashes, debugOverride))
        return;
    const DeviceContext &c = m_core.context();
    const QString stackTrace = stackFrames.join(u'\n');
    Row row;
    row.set(QStringLiteral("occurred_at"), occurredAt(QDateTime::currentDateTimeUtc()));
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("kind"), kind);
    row.set(QStringLiteral("is_fatal"), false);
    row.set(QStringLiteral("crash_signature"), signatures::crashSignature(exceptionClass, kind, stackTrace));
    row.set(QStringLiteral("app_version"), c.appVersion.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("app_build"), c.appBuild.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("os_version"), c.osVersion);
    row.set(QStringLiteral("device_model"), c.deviceModel);
    row.set(QStringLiteral("is_debug"), m_core.config()->isDebug());
    // Session, user and screen are left out of the row when absent, whereas a missing app version
    // or build is written as "unknown".
    if (SessionManager *session = m_core.session()) {
        if (auto id = session->currentSessionId())
            row.set(QStringLiteral("session_id"), *id);
    }
    if (auto user = m_core.userId())
        row.set(QStringLiteral("user_id"), *user);
    row.set(QStringLiteral("exception_class"), exceptionClass);
    row.set(QStringLiteral("exception_message"), message);
    row.set(QStringLiteral("stack_trace"), stackTrace);
    if (screen)
        row.set(QStringLiteral("screen"), *screen);
    if (auto safe = sanitize::redactedForRow(properties))
        row.set(QStringLiteral("properties"), *safe);
    m_core.pipeline(IngestStream::crashes).enqueue(row);
}

void CrashReporterCore::flush(std::function<void()> done)
{
    // pipeline() looks the stream up with map::at, which throws when it is absent, so the core's
    // pipelines must exist by now.
    m_core.pipeline(IngestStream::crashes).flush(std::move(done));
}

void CrashReporterCore::setEnabled(bool enabled)
{
    m_core.pipeline(IngestStream::crashes).setEnabled(enabled);
}

// Unlike report, this leaves out is_debug, session_id and user_id, which enrichCrashRow adds when
// the file is read. It sets no _needs_enrichment, so the device and version values of the crashed
// process are kept.
Row CrashReporterCore::uncaughtExceptionRow(const QString &name, const std::optional<QString> &reason,
    const QStringList &stackFrames, const QVariantMap &userInfo) const
{
    const DeviceContext &c = m_core.context();
    const QString stackTrace = stackFrames.join(u'\n');
    const QString kind = QStringLiteral("nsexception");
    Row row;
    row.set(QStringLiteral("occurred_at"), occurredAt(QDateTime::currentDateTimeUtc()));
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("kind"), kind);
    row.set(QStringLiteral("is_fatal"), true);
    row.set(QStringLiteral("crash_signature"), signatures::crashSignature(name, kind, stackTrace));
    row.set(QStringLiteral("app_version"), c.appVersion.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("app_build"), c.appBuild.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("os_version"), c.osVersion);
    row.set(QStringLiteral("device_model"), c.deviceModel);
    row.set(QStringLiteral("exception_class"), name);
    if (reason)
        row.set(QStringLiteral("exception_message"), *reason);
    row.set(QStringLiteral("stack_trace"), stackTrace);
    if (const QString screen = crash::currentCrashScreen(); !screen.isEmpty())
        row.set(QStringLiteral("screen"), screen);
    if (!userInfo.isEmpty()) {
        if (auto safe = sanitize::redactedForRow(QVariantMap {{QStringLiteral("user_info"), userInfo}}))
            row.set(QStringLiteral("properties"), *safe);
    }
    return row;
}

void CrashReporterCore::writeCrashFile(const Row &row)
{
    prepareCrashDirectory();
    // The UUID keeps apart two crashes written in the same millisecond.
    const QString name = QStringLiteral("crash_%1_%2.json")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const auto bytes = json::write(row);
    if (!bytes)
        return;
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written report
    // never appears under the .json name.
    QSaveFile file(m_directory + u'/' + name);
    if (file.open(QIODevice::WriteOnly)) {
        // A failed flush (a full disk) must not leave an empty crash file in place.
        if (file.write(*bytes) == bytes->size() && file.flush())
            file.commit();
    }
}

Row CrashReporterCore::enrichCrashRow(Row row) const
{
    // Values already in the row win; the gaps are filled from the launch that reads the file.
    if (!row.contains(QStringLiteral("is_debug")))
        row.set(QStringLiteral("is_debug"),
            m_core.config() ? m_core.config()->isDebug() : VandrelAnalyticsConfig::defaultIsDebug());
    if (!row.contains(QStringLiteral("session_id")) && m_core.session()) {
        if (auto id = m_core.session()->currentSessionId())
            row.set(QStringLiteral("session_id"), *id);
    }
    if (!row.contains(QStringLiteral("user_id"))) {
        if (auto user = m_core.userId())
            row.set(QStringLiteral("user_id"), *user);
    }
    // The marker is removed whatever it holds, so it never reaches the queue. Only a real boolean
    // true counts, not 1 or the text "true".
    const QVariant needs = row.value(QStringLiteral("_needs_enrichment"));
    row.remove(QStringLiteral("_needs_enrichment"));
    if (needs.typeId() != QMetaType::Bool || !needs.toBool())
        return row;

    const DeviceContext &c = m_core.context();
    row.set(QStringLiteral("device_id"), c.deviceId);
    row.set(QStringLiteral("platform"), platformName());
    row.set(QStringLiteral("app_version"), c.appVersion.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("app_build"), c.appBuild.value_or(QStringLiteral("unknown")));
    row.set(QStringLiteral("os_version"), c.osVersion);
    row.set(QStringLiteral("device_model"), c.deviceModel);
    const QVariant unixSeconds = row.value(QStringLiteral("occurred_at_unix"));
    // Noted before the removal, since a row without the field keeps the occurred_at it came with.
    // A value that is no integer is dropped and sets no time.
    const bool hadUnix = row.contains(QStringLiteral("occurred_at_unix"));
    row.remove(QStringLiteral("occurred_at_unix"));
    if (hadUnix) {
        if (auto seconds = json::integerValue(unixSeconds))
            row.set(QStringLiteral("occurred_at"), occurredAt(QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC)));
    }
    return row;
}

void CrashReporterCore::processPendingCrashes()
{
    QDir dir(m_directory);
    if (!dir.exists())
        return;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList handled;
    StreamPipeline &pipeline = m_core.pipeline(IngestStream::crashes);
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() != QLatin1String("json"))
            continue;
        const QString path = dir.filePath(entry);
        // A crash report is small; what stands in its place otherwise is not one.
        if (const std::optional<QByteArray> kept = readKeptFile(path, 4LL * 1024 * 1024)) {
            if (auto object = json::parseObject(*kept))
                pipeline.enqueue(enrichCrashRow(Row::fromMap(*object)));
        }
        // Outside the check, so a file that cannot be read or parsed is also deleted below and
        // does not come back at every launch.
        handled.append(path);
    }
    if (handled.isEmpty())
        return;
    // The rows must be stored before their files go: a crash during start-up would otherwise lose
    // every report of a crash loop. When the queue cannot be written the files stay for next time.
    if (!pipeline.queue().persistNow())
        return;
    for (const QString &path : std::as_const(handled))
        QFile::remove(path);
}

} // namespace vandrel
