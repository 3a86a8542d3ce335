/*
 * Drops debug lines while the atomic flag is off; otherwise prefixes them and passes them to the
 * installed sink or, without one, to standard output, flushed line by line. The mutex guards the
 * sink and the once-only keys, while the flag is read without it.
 */
#include "Console.h"

#include <QMutex>
#include <QSet>
#include <atomic>
#include <cstdio>

namespace vandrel::console {
namespace {

std::atomic<bool> g_debugLogging {false};

struct State
{
    QMutex mutex;
    QSet<QString> loggedOnceKeys;
    std::function<void(const QString &)> sink;
};

State &state()
{
    static State s;
    return s;
}

void emitLine(const QString &line)
{
    State &s = state();
    // Copied under the lock and called after it is released, so a sink that logs again does not
    // deadlock on the mutex.
    std::function<void(const QString &)> sink;
    {
        QMutexLocker lock(&s.mutex);
        sink = s.sink;
    }
    if (sink) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

void setDebugLogging(bool on)
{
    g_debugLogging.store(on);
}

bool debugLogging()
{
    return g_debugLogging.load();
}

void log(const QString &message)
{
    if (!debugLogging())
        return;
    emitLine(QStringLiteral("[VandrelAnalytics] ") + message);
}

void logOnce(const QString &key, const QString &message)
{
    // A call made while logging is off does not use up its key.
    if (!debugLogging())
        return;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        if (s.loggedOnceKeys.contains(key))
            return;
        s.loggedOnceKeys.insert(key);
    }
    emitLine(QStringLiteral("[VandrelAnalytics] ") + message);
}

void setSinkForTesting(std::function<void(const QString &)> sink)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.sink = std::move(sink);
    s.loggedOnceKeys.clear();
}

} // namespace vandrel::console
