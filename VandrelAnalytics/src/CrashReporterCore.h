#pragma once

#include "AnalyticsCore.h"
#include "Internal.h"
#include "Json.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace vandrel {

// The crash reporter's behaviour: caught-error rows, the crash files of fatal failures and their
// completion at the next launch. Main thread, except the uncaught-exception handler.
class VANDREL_INTERNAL CrashReporterCore
{
public:
    // `armHandlers` false leaves the process's crash handlers alone (tests of the file handling).
    CrashReporterCore(AnalyticsCore &core, QString pendingCrashesDirectory, bool armHandlers = true);

    static CrashReporterCore &shared();
    // The caches folder of this application + "VandrelAnalytics/pending_crashes".
    static QString defaultPendingCrashesDirectory();

    bool isInstalled() const { return m_installed; }
    bool isEnabled() const { return m_core.isStreamEnabled(IngestStream::crashes); }
    QString pendingCrashesDirectory() const { return m_directory; }

    void install();
    void report(const QString &exceptionClass, const QString &message, const QStringList &stackFrames,
        const QString &kind, const std::optional<QString> &screen, const std::optional<QVariantMap> &properties,
        bool debugOverride);
    void flush(std::function<void()> done);
    void setEnabled(bool enabled);

    // Queues the row of every crash file and deletes the files once the rows are safely stored.
    void processPendingCrashes();
    Row enrichCrashRow(Row row) const;
    // The complete row of an uncaught exception, written to its own file.
    void writeCrashFile(const Row &row);
    Row uncaughtExceptionRow(const QString &name, const std::optional<QString> &reason, const QStringList &stackFrames,
        const QVariantMap &userInfo) const;

    // The dynamic type of an exception, readable ("std::runtime_error").
    static QString typeName(const std::exception &error);

private:
    void prepareCrashDirectory();

    AnalyticsCore &m_core;
    QString m_directory;
    bool m_armHandlers;
    bool m_installed = false;
};

} // namespace vandrel
