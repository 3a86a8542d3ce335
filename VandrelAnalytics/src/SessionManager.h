#pragma once

#include "Defaults.h"
#include "Internal.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

namespace vandrel {

// Which session a row belongs to. The whole state lives in the defaults, so a session spans
// restarts while the gap stays below the timeout; the object itself holds none of it.
class VANDREL_INTERNAL SessionManager
{
public:
    struct Ended
    {
        QString sessionId;
        qint64 durationMs = 0;
        qint64 screensViewed = 0;
        qint64 clicks = 0;
        QDateTime endedAt;
        bool operator==(const Ended &) const = default;
    };

    struct Transition
    {
        enum class Kind { continued, started };
        Kind kind = Kind::continued;
        QString sessionId;
        qint64 number = 0; // started only
        std::optional<Ended> replaced; // started only
        bool operator==(const Transition &) const = default;
    };

    struct Version
    {
        std::optional<QString> version;
        std::optional<QString> build;
    };

    SessionManager(std::shared_ptr<Defaults> defaults, double timeoutSeconds);

    Transition touch(const QDateTime &now);
    std::optional<Ended> endSession(const QDateTime &now);
    std::optional<QString> currentSessionId() const;
    void recordScreen();
    void recordClick();
    bool isNewDay(const QDateTime &now) const;
    void markOpened(const QDateTime &now);
    Version lastVersion() const;
    void recordVersion(const std::optional<QString> &version, const std::optional<QString> &build);
    bool firstOpenDone() const;

    // Seconds to whole milliseconds: negative counts as 0, halves round away from zero.
    static qint64 durationMs(double seconds);
    // yyyy-MM-dd in local time.
    static QString dayText(const QDateTime &moment);

private:
    const std::shared_ptr<Defaults> m_defaults;
    const double m_timeout;
    mutable QMutex m_lock;
};

} // namespace vandrel
