/*
 * Holds one process-wide flag reader behind a mutex and answers flag queries through it.
 */
#include "app/model/RemoteFlags.h"

#include <mutex>

namespace {

std::mutex readerMutex;
RemoteFlags::Reader currentReader;

} // namespace

void RemoteFlags::install(Reader reader)
{
    std::lock_guard lock(readerMutex);
    currentReader = std::move(reader);
}

bool RemoteFlags::boolValue(const QString &key)
{
    Reader reader;
    {
        // Only the copy is made under the lock. The reader runs after release, so it may call back
        // into this class without deadlocking on the non-recursive mutex.
        std::lock_guard lock(readerMutex);
        reader = currentReader;
    }
    if (!reader)
        return false;
    return reader(key).value_or(false);
}
