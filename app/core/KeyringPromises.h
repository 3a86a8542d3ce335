#pragma once

#include "app/core/SecretStore.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

// The changes of the keyring that were told "not confirmed" (it did not answer in time, and the
// change may still land), kept by the keyring layer until the keyring tells what became of them,
// whether or not the screen that made them is still open. Every such answer of
// `SecretStore::store`, `erase` and `eraseAll` is kept here.
//
// One item has one promise at most: the user's latest change of it. A later change of any kind
// (write, delete, copy kept aside) takes the place of an older one not confirmed, answered or
// not, so the keyring ends holding what the user did last and only that is told; so does a later
// change of any item of a service whose items were all to go.
//
// Once the keyring answers again (`KeyringAnswers::answeredAgain`) each is looked at: a write is
// read back, a deleted item looked for. A delete that was asked to be made again
// (`SecretStore::Unconfirmed::makeAgain`) is made again while its item is still there; a write
// never is, it is told as kept or not. A write that took the place of such a delete and did not
// land still leaves the item without the bytes the user deleted (bytes written after the delete
// are kept).
//
// At quit the changes still not confirmed are recorded (`recordAtQuit`: the item and the kind of
// change, never the bytes nor a digest of them); the next start names them and looks at them
// (`takeRecordedAtQuit`).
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
        // Recorded at the quit of an earlier run: no digest; looked at, told whatever it found.
        bool atLastQuit = false;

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
    // The changes kept now, oldest first.
    QList<Change> pending() const;

    // The user defaults key of the changes recorded at quit.
    static QString recordKey();
    // Records every change still kept (without its digest), and `waiting` (changes held back
    // before they reached the keyring), for the next start; nothing when none.
    void recordAtQuit(const QList<Change> &waiting = {}) const;
    // Keeps the changes an earlier run recorded at its quit, for `store`, and forgets the record.
    // Their look tells what the keyring holds, made or not.
    void takeRecordedAtQuit(const std::shared_ptr<SecretStore> &store);
    // Looks at the changes kept now and waits for the keyring's answers, for `bound` at most.
    QCoro::Task<void> settleBefore(std::chrono::milliseconds bound);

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
        // For a write that took the place of a delete made again: the bytes the user deleted are
        // deleted should the write not land; those of writes after the delete are kept.
        bool deleteUnder = false;
        QList<QByteArray> keptDigests;
    };
    // Whether the kept `pending` gives way to `change` (the same item, or a delete of all in its service).
    static bool sameItem(const Pending &pending, const SecretStore *store, const Change &change);

    // Looks at one promise; false while the keyring cannot tell.
    bool settleOne(const Pending &pending);
    // Takes the promise out when it is still kept (not replaced meanwhile).
    bool take(const Pending &pending);

    mutable std::mutex m_mutex;
    QList<Pending> m_pending;
    bool m_settling = false;
};

Q_DECLARE_METATYPE(KeyringPromises::Settled)
