#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class PersistentObject;

// The profile's GitHub accounts, newest first, each with the number of release targets (of any
// project) that use it; disconnecting asks first, erases the token and removes the account.
// Targets that used it keep its id and stop running until reassigned. Main thread.
class ManageAccountsView : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<void(const QUuid &)> deleteSecret; // CredentialSync::deleteSecret
    };

    explicit ManageAccountsView(ModelContext &context, Services services = {}, QObject *parent = nullptr);

    QList<std::shared_ptr<CredentialSet>> githubAccounts() const;
    int targetCount(const CredentialSet &account) const;
    // "@login", else the account's name.
    static QString title(const CredentialSet &account);
    // "No targets", "1 target", "3 targets".
    QString targetsLine(const CredentialSet &account) const;

    const std::shared_ptr<CredentialSet> &pendingDisconnect() const { return m_pending; }
    void requestDisconnect(const std::shared_ptr<CredentialSet> &account);
    void cancelDisconnect();
    // Erases the token and removes the account. When the keyring refuses, the account stays
    // (its token would outlive it otherwise) and `failure()` says why.
    void disconnect();
    QString disconnectTitle() const;
    QString disconnectMessage(const CredentialSet *account) const;
    const std::optional<QString> &failure() const { return m_failure; }
    void dismissFailure();

    // The account's kept sign-in (a device sign-in record) is there but cannot be read: the line
    // that says so, else nothing. Such an account is signed in again to replace it.
    std::optional<QString> damagedLine(const CredentialSet &account) const;
    // Signing in again over a damaged sign-in asks first (`replaceQuestion`); a yes opens the
    // connect sheet for that account (`replacing`), whose save keeps the unreadable copy aside and
    // writes the new sign-in under the same account.
    const std::shared_ptr<CredentialSet> &pendingReplace() const { return m_pendingReplace; }
    void requestReplace(const std::shared_ptr<CredentialSet> &account);
    QString replaceQuestion() const;
    void confirmReplace();
    void cancelReplace();
    const std::shared_ptr<CredentialSet> &replacing() const { return m_replacing; }

    bool showingConnect() const { return m_showingConnect; }
    // Closing the connect sheet also ends a replacement.
    void setShowingConnect(bool showing);

Q_SIGNALS:
    void changed();
    // Once when a disconnect starts waiting for its answer (not again while it waits).
    void disconnectQuestionRequested();
    // Once when a disconnect fails, until the failure is dismissed.
    void failureRaised();
    // Once when signing in again over a damaged sign-in waits for its answer.
    void replaceQuestionRequested();

private:
    void watch(PersistentObject *object);
    // Once the keyring answers: an account whose token's delete it did not confirm goes if the
    // token is gone, else stays with a word that it was not disconnected.
    void settleUnconfirmed();
    void removeAccount(const std::shared_ptr<CredentialSet> &account);

    ModelContext &m_context;
    Services m_services;
    std::shared_ptr<CredentialSet> m_pending;
    std::shared_ptr<CredentialSet> m_pendingReplace;
    std::shared_ptr<CredentialSet> m_replacing;
    std::optional<QString> m_failure;
    bool m_showingConnect = false;
    std::optional<QUuid> m_unconfirmed;
};
