#pragma once

#include "Defaults.h"
#include "Internal.h"
#include "VandrelAnalytics/VandrelPersonIdStore.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vandrel {

// The person id in the system keyring (Secret Service), reached through its command-line client
// so the framework needs nothing beyond Qt Core. The item has the service
// "com.vandrelstudio.vandrelanalytics" and the account "person_id". A missing client or keyring is
// a failure, which makes the caller fall back to the id kept in the defaults.
//
// Nothing here raises the keyring's unlock prompt: the item is read with a search that leaves
// locked items locked (a locked item is a failure, not a missing id), and it is written only after
// the bus client (`busClient`) has found the default collection unlocked. Each client run is given
// `timeoutMs` to finish; a keyring that does not answer is a failure, never a missing id.
class VANDREL_INTERNAL KeyringPersonIdStore final : public VandrelPersonIdStore
{
public:
    explicit KeyringPersonIdStore(QString program = QStringLiteral("secret-tool"),
        QString busClient = QStringLiteral("dbus-send"), int timeoutMs = 2000);
    VandrelPersonIdRead read() override;
    void write(const QString &id) override;

    static constexpr int errNotFound = -25300;
    static constexpr int errDuplicate = -25299;
    static constexpr int errUnavailable = -25291;
    static constexpr int errLocked = -25308;

private:
    // Throws unless the default collection is there and unlocked.
    void requireUnlocked();
    // The client's search: whether an item is listed, and its secret when it could be read.
    // Throws when the client cannot answer.
    struct Search
    {
        bool listed = false;
        std::optional<QByteArray> secret;
    };
    Search search();

    QString m_program;
    QString m_busClient;
    int m_timeoutMs;
};

// The id every row carries as "person_id": the keyring's, else the defaults' copy (or a new one),
// which is then written to the keyring. Never fails; the defaults always end up with the answer.
VANDREL_INTERNAL QString resolvePersonId(Defaults &defaults, VandrelPersonIdStore &store);
// The same without the defaults, for another thread: `kept` is the defaults' copy (empty when there
// is none); the caller keeps the answer in the defaults. A keyring that cannot tell is never
// written: the kept id (or a new one) serves until a later process can read it.
VANDREL_INTERNAL QString resolvePersonIdFrom(const QString &kept, VandrelPersonIdStore &store);
// The defaults key of the resolved id's copy.
VANDREL_INTERNAL QString personIdDefaultsKey();

// `resolvePersonIdFrom` on a thread of its own, so a keyring that does not answer never holds the
// caller, and never outliving its owner or the application: `stop` ends a keyring client still
// running on it at once (killed, the read counted as one that cannot tell) and joins the thread,
// and the application object's end does so for every resolution still under way, before anything
// it runs on is freed. A store of the application's own is waited for as it is.
class VANDREL_INTERNAL PersonIdResolution
{
public:
    // `done` gets the answer on the resolution's thread, unless it was stopped first.
    PersonIdResolution(std::shared_ptr<VandrelPersonIdStore> store, QString kept,
        std::function<void(const QString &)> done);
    ~PersonIdResolution();
    PersonIdResolution(const PersonIdResolution &) = delete;
    PersonIdResolution &operator=(const PersonIdResolution &) = delete;

    void stop();
    // Stops every resolution under way (the application object's end).
    static void stopAll();

private:
    std::atomic<bool> m_stopping {false};
    std::thread m_thread;
};

} // namespace vandrel
