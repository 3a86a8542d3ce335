#pragma once

#include "app/core/KeyringPromises.h"
#include "app/core/SecretStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// A save of the AI token the keyring could not take yet (no keyring, locked, not answering, none
// running): the tested token waits here, in memory only and never anywhere else, for the rest of
// the run, and is saved as soon as the keyring can keep it, whichever way it became ready (the AI
// page, the window's keyring notice, the desktop). While the AI page is open it makes the save
// itself (it asks before a kept token is replaced); otherwise this does, and says how it went
// (`ended`). Main thread.
class WaitingTokenSave : public QObject
{
    Q_OBJECT
public:
    static WaitingTokenSave &shared();

    struct Waiting
    {
        QString token;
        // The profile's item it is for: it waits while another profile is open.
        QString service;
        // Why the keyring could not take it, as last heard.
        SecretStore::Status why = SecretStore::Status::noKeyring;
    };
    // A save waits for the keyring in the profile open now.
    bool isWaiting() const;
    const std::optional<Waiting> &waiting() const { return m_waiting; }

    // Keeps `token` until the keyring can keep it, in place of any earlier one.
    void wait(const QString &token, SecretStore::Status why);
    // Why the keyring could not take it, heard again.
    void setWhy(SecretStore::Status why);
    // The save is over (made, or another change of the user's took its place): nothing waits.
    void end();
    // The user does not want the save any more.
    void discard();

    // The open AI page, which makes the save itself meanwhile; none once it closes.
    void setPage(QObject *page);
    bool pageOpen() const { return !m_page.isNull(); }
    QObject *page() const { return m_page; }

    // How a save made with the page closed went.
    enum class Outcome {
        saved, // the keyring keeps the token
        unconfirmed, // the keyring did not answer the write: the keyring layer looks again
        anotherKept, // the keyring holds another token: not replaced without the user's word
        refused, // the keyring refused the write (`status`)
    };

    // With the page closed: tries the save now; nothing while the keyring still cannot take it.
    void tryNow();

    // The save as a change of the keyring not made yet, for the record a quit leaves (the item
    // only); none while nothing waits.
    QList<KeyringPromises::Change> changesAtQuit() const;

    // The one line said once the page closes with a save waiting.
    static QString closedLine();

Q_SIGNALS:
    void changed();
    // The save ended with the page closed.
    void ended(WaitingTokenSave::Outcome outcome, SecretStore::Status status);

private:
    explicit WaitingTokenSave(QObject *parent = nullptr);

    std::optional<Waiting> m_waiting;
    QPointer<QObject> m_page;
    bool m_trying = false;
};
