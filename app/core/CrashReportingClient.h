#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

// The outside crash reporter: log lines, custom keys, recorded non-fatal errors and the
// collection switch. Nothing is returned. Main thread.
class CrashReportingClient
{
public:
    // A recorded error as the reporter keeps it.
    struct RecordedError
    {
        QString type;
        QString domain;
        qint64 code = 0;
        QString description;
        QVariantMap userInfo;
    };

    virtual ~CrashReportingClient() = default;

    virtual void configure() { }
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void setCustomValue(const QString &key, const QString &value) = 0;
    virtual void log(const QString &line) = 0;
    virtual void recordError(const RecordedError &error) = 0;

    // Keeps custom values in memory and writes log lines and recorded errors to the
    // "brevano.crashreporting" log category while collection is on.
    static std::shared_ptr<CrashReportingClient> local();
};
