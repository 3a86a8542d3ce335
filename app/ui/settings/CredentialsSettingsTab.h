#pragma once

#include "app/core/SecretStore.h"
#include "app/model/CredentialType.h"
#include "app/model/Profile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class ProfileStore;
class QVBoxLayout;
class QLabel;
class QPushButton;
class BrandToggleRow;

// The "Store credentials" page: the active profile's App Store Connect keys and (while the
// Google Play features are on) Google Play service accounts, newest first, with the wizard to add
// one, a confirmed delete, and the credential sync switch. Keyring work goes through
// CredentialSync. Main thread.
class CredentialsSettingsTab : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The remote switch "enable_google" (the remote configuration by default).
        std::function<bool()> googleEnabled;
    };

    CredentialsSettingsTab(ModelContext &context, ProfileStore &profiles, Services services = {}, QObject *parent = nullptr);

    ModelContext &context() const { return m_context; }
    // The credentials of one store, newest first.
    QList<std::shared_ptr<CredentialSet>> credentials(CredentialType type) const;
    bool showsGooglePlay() const;
    // The notice naming the profile the keys are saved to, with two or more profiles only.
    bool showsProfileNotice() const;
    Profile activeProfile() const;
    QString profileNoticeText() const;

    // Profile-scoped "credentialSyncEnabled", taken when the page is made.
    QString syncKey() const { return m_syncKey; }
    bool credentialSyncEnabled() const;
    // Turning it on shares and picks up credentials at once; off only affects new ones.
    void setCredentialSyncEnabled(bool on);

    const std::optional<CredentialType> &addingCredential() const { return m_adding; }
    void add(CredentialType type);
    void wizardClosed();

    const std::shared_ptr<CredentialSet> &pendingDelete() const { return m_pendingDelete; }
    void requestDelete(std::shared_ptr<CredentialSet> credential);
    void cancelDelete();
    // Erases the secret, its shared description and the credential. A secret that cannot be
    // erased keeps the credential, and the error is shown.
    void confirmDelete();
    const std::optional<QString> &deleteError() const { return m_deleteError; }
    QString deleteTitle() const; // Delete "<name>"?
    static QString deleteMessage();

    // When the page comes on screen: credentials saved elsewhere are restored, local ones shared.
    void appeared();

    // "Incomplete", "Verified" or "Ready"; while the keyring cannot tell whether the secret is
    // kept, what the keyring is (KeyringDoubt::badge): a kept key is never called incomplete. With
    // no keyring yet, "No keyring yet" rather than "Incomplete".
    static QString rowStatus(const CredentialSet &credential);
    // Why the keyring could not tell about a listed credential's secret at the last look, or
    // `noKeyring` when there is no keyring yet; nothing while it answers. The page then says so and
    // offers Unlock, Create Keyring or Try Again.
    std::optional<SecretStore::Status> keyringDoubt() const;
    QString keyringMessage() const;
    QString keyringActionTitle() const;
    // Unlock (or Try Again); the page reads again by itself once the keyring answers.
    void actOnKeyring();
    // The group's count, "<n> saved"; none for no key saved (with no keyring yet, none is).
    std::optional<QString> savedCount(CredentialType type) const;
    static QString storeName(CredentialType type);
    static QString storeSubtitle(CredentialType type);

Q_SIGNALS:
    void changed();
    // A delete was asked for while none was waiting: the question is to be asked once.
    void deleteQuestionRequested();

private:
    ModelContext &m_context;
    ProfileStore &m_profiles;
    Services m_services;
    QString m_syncKey;
    std::optional<CredentialType> m_adding;
    std::shared_ptr<CredentialSet> m_pendingDelete;
    std::optional<QString> m_deleteError;
    // A credential whose key's delete the keyring did not confirm: finished or kept once it answers.
    std::optional<QUuid> m_unconfirmedDelete;
    void settleUnconfirmedDelete();
    void removeCredential(const std::shared_ptr<CredentialSet> &credential);
};

// The page's widget.
class CredentialsSettingsTabWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CredentialsSettingsTabWidget(CredentialsSettingsTab *model, QWidget *parent = nullptr);
    CredentialsSettingsTab *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void openWizard(CredentialType type);
    void confirmDelete();
    QWidget *group(CredentialType type);

    CredentialsSettingsTab *m_model;
    QWidget *m_notice;
    QVBoxLayout *m_groups;
    QWidget *m_deleteError;
    QWidget *m_keyringNotice;
    QLabel *m_keyringMessage;
    QPushButton *m_keyringAction;
    BrandToggleRow *m_syncToggle;
    bool m_appeared = false;
};
