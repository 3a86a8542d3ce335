#pragma once

#include "app/core/OwnedThread.h"

#include <functional>
#include <memory>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

// Which Secret Service the keyring calls reach. libsecret keeps one connection to it for the whole
// process (its proxy and its session with the daemon). A daemon that ended, or one started again
// since, knows nothing of them, and the proxy does not follow the name to a new owner, so every
// call through it would fail for the rest of the run. The owner of the name is looked at before
// each call (`follow`): once it is another one (or none), libsecret's connection is dropped (`drop`,
// the store's own) and the next call makes a fresh one.
class KeyringConnection
{
public:
    // The D-Bus name and object of the Secret Service.
    static constexpr const char *serviceName = "org.freedesktop.secrets";
    static constexpr const char *servicePath = "/org/freedesktop/secrets";

    // Before a call, on `bus`: drops libsecret's connection (`drop`) when the name has another
    // owner than it was made with, or none, or a fresh one was asked for.
    static void follow(GDBusConnection *bus, int timeoutMs, GCancellable *cancel, void (*drop)());
    // The next call connects afresh, whoever owns the name then (the user asked to try again, or
    // the name moved).
    static void askFresh();
};

// The watch on the Secret Service's name, on a thread and a main context of its own, so a daemon
// that is started again (or comes back after none), or goes away, is seen when it happens, whether
// or not anything asks the keyring then. `moved` is called on the watch's thread.
class KeyringNameWatch
{
public:
    explicit KeyringNameWatch(std::function<void()> moved);
    // Stops the watch and waits for its thread.
    ~KeyringNameWatch();
    KeyringNameWatch(const KeyringNameWatch &) = delete;
    KeyringNameWatch &operator=(const KeyringNameWatch &) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
    OwnedThread m_thread;
};
