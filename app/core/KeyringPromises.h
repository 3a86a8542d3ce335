#pragma once

#include "app/core/SecretStore.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

// The changes of the keyring that were told "not confirmed" (it did not answer in time, and the
// change may still land), kept by the keyring layer until the keyring tells what became of them,
// whether or not the screen that made them is still open. Every such answer of
// `SecretStore::store`, `erase` and `eraseAll` is kept here.
//
// Once the keyring answers again (`KeyringAnswers::answeredAgain`) each is looked at: a write is
// read back, a deleted item looked for. A delete that was asked to be made again
// (`SecretStore::Unconfirmed::makeAgain`) is made again while its item is still there; a write
// never is (something newer may have been meant since), it is told as kept or not. A later change
// of the same item that the keyring answered (done or refused) takes the promise's place, and so
// does a later answered change of any item of a service whose items were all to go.
//
// `keep` and `supersede` may be called from any thread; the promises are settled on the main thread.
class KeyringPromises : public QObject
{
    Q_OBJECT

public:
    enum class Kind { write, erase, eraseAll };

    struct Change
    {
        Kind kind = Kind::write;
        SecretStore::Keychain keychain = SecretStore::Keychain::dataProtection;
        QString service;
        QString account; // empty for `eraseAll`
        QByteArray digest; // of the bytes a write stores; never the bytes themselves
        bool makeAgain = false;

        friend bool operator==(const Change &, const Change &) = default;
    };

    // What the keyring holds now: the change made (it landed, or was made again), not made (a
    // write that did not land, a delete whose item is still there), or refused when made again.
    enum class Outcome { made, notMade, refused };

    struct Settled
    {
        Change change;
        Outcome outcome = Outcome::made;
        // The keyring's refusal when `refused`; else `success`.
        SecretStore::Status status = SecretStore::Status::success;
    };

    static KeyringPromises &shared();

    // The digest a write's change carries for `data`.
    static QByteArray digestOf(const QByteArray &data);

    // Keeps a change `store` did not confirm (a store not owned by a shared pointer keeps none).
    void keep(const std::shared_ptr<SecretStore> &store, Change change);
    // `store` answered `answered` (done or refused): the promises it replaces are dropped.
    void supersede(const SecretStore *store, const Change &answered);

    bool isPending(SecretStore::Keychain keychain, const QString &service, const QString &account) const;
    qsizetype pendingCount() const;

    // Looks at every promise kept, as on `answeredAgain`. Promises the keyring cannot tell about yet
    // stay; a later answer brings the next look.
    void settle();

Q_SIGNALS:
    // One promise is settled: the keyring told what it holds.
    void settled(const KeyringPromises::Settled &settled);

private:
    explicit KeyringPromises(QObject *parent = nullptr);

    struct Pending
    {
        std::weak_ptr<SecretStore> store;
        Change change;
    };

    // Looks at one promise; false while the keyring cannot tell.
    bool settleOne(const Pending &pending);
    // Takes the promise out when it is still kept (not replaced meanwhile).
    bool take(const Pending &pending);

    mutable std::mutex m_mutex;
    QList<Pending> m_pending;
    bool m_settling = false;
};

Q_DECLARE_METATYPE(KeyringPromises::Settled)
