#pragma once

#include "app/core/SecretRead.h"
#include "app/model/CredentialType.h"
#include "app/verify/VerifyStatus.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;

// Chooses the stored credential of one store a project publishes with, checks it against the
// store, deletes it (with its keyring secret and metadata) or asks for a new one. The badges are
// worked out when the credentials change, not on every paint (each asks the keyring). A check's
// verdict belongs to the credential it checked: it is dropped when another one is selected by
// the time it arrives. Main thread.
class CredentialPicker : public QObject
{
    Q_OBJECT
public:
    enum class Status { success, failure, idle, verifying };
    // `keyringCannotTell`: the keyring could not tell whether the secret is kept (locked, not
    // answering, or there is no keyring yet); the picker then names the keyring and offers Unlock,
    // Try Again or Create Keyring, never a new key.
    enum class Badge { verified, none, incomplete, keyringCannotTell };
    enum class Tone { green, red, secondary };

    struct StatusLine
    {
        QString text;
        QString symbol;
        Tone tone = Tone::secondary;
    };

    struct Services
    {
        std::function<QCoro::Task<VerifyStatus>(std::shared_ptr<CredentialSet>)> verify;
        std::function<void(const QUuid &)> deleteSecret; // errors ignored by the picker
        std::function<void(const QUuid &)> deleteMeta;
        // Whether the credential can be used, as the keyring answers (CredentialSync::completeness).
        std::function<SecretPresence(const CredentialSet &)> completeness;
        // Unlock or Try Again for a keyring that could not tell (KeyringDoubt::act).
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
    };

    CredentialPicker(ModelContext &context, CredentialType type, std::function<std::optional<QUuid>()> selection,
        std::function<void(std::optional<QUuid>)> setSelection, std::function<void()> onCreateNew,
        Services services = {}, QObject *parent = nullptr);

    CredentialType type() const { return m_type; }
    // The credentials of the picker's store, newest first.
    QList<std::shared_ptr<CredentialSet>> filteredCredentials() const;
    std::optional<QUuid> selection() const { return m_selection(); }
    // The selected credential (of any store), or null.
    std::shared_ptr<CredentialSet> selectedCredential() const;
    // The selection names a credential that no longer exists.
    bool isStale() const;
    Badge badge(const QUuid &credentialID) const { return m_badges.value(credentialID, Badge::incomplete); }
    Status status() const { return m_status; }
    const QString &statusText() const { return m_statusText; }
    StatusLine statusLine() const;
    // "Verify" or "Re-verify"; "Unlock" or "Try Again" while the keyring cannot tell about the
    // selected credential's secret (then `verify` asks the keyring instead of the store).
    QString verifyTitle() const;
    // Why the keyring could not tell about the selected credential's secret, or `noKeyring` when
    // there is no keyring yet to keep one in (also with none selected); nothing otherwise.
    std::optional<SecretStore::Status> keyringDoubt() const;
    const std::shared_ptr<CredentialSet> &pendingDelete() const { return m_pendingDelete; }

    void select(std::optional<QUuid> id);
    void createNew();
    QCoro::Task<void> verify();
    void requestDelete();
    void cancelDelete();
    void confirmDelete();
    // Re-reads the credentials and the selection (a change of selection clears the verdict).
    void refresh();

    static QString deleteTitle(const QString &name);
    static QString deleteMessage();

Q_SIGNALS:
    void changed();
    // A delete was asked for while none was waiting: the question is to be asked once.
    void deleteQuestionRequested(const QString &name);

private:
    void watch(const std::shared_ptr<CredentialSet> &credential);

    ModelContext &m_context;
    CredentialType m_type;
    std::function<std::optional<QUuid>()> m_selection;
    std::function<void(std::optional<QUuid>)> m_setSelection;
    std::function<void()> m_onCreateNew;
    Services m_services;
    QList<std::shared_ptr<CredentialSet>> m_all;
    QHash<QUuid, Badge> m_badges;
    QHash<QUuid, SecretStore::Status> m_doubts;
    std::optional<QUuid> m_lastSelection;
    Status m_status = Status::idle;
    QString m_statusText;
    std::shared_ptr<CredentialSet> m_pendingDelete;
    quint64 m_check = 0;
};
