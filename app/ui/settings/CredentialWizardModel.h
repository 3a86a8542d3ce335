#pragma once

#include "app/core/SecretRead.h"
#include "app/core/SecretStore.h"
#include "app/model/CredentialType.h"
#include "app/ui/settings/WizardStep.h"
#include "app/verify/VerifyStatus.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class CredentialSet;
class ModelContext;
class Project;

// The state and logic of one run of the credential wizard: what the user entered for an App Store
// Connect API key or a Google Play service account, whether each input is usable and whether a
// step may be left, key material taken in from a paste, the clipboard or a file, the verification
// against the store, and the save: a new CredentialSet in the active profile's store with its
// secret in the keyring, linked to the project the wizard was opened for. The sheet moves
// `stepIndex`; the model has no navigation of its own. Main thread.
//
// Construction takes plain values, so any screen can open a wizard:
//
//     auto *model = new CredentialWizardModel(CredentialType::googlePlay, /*asksForApp*/ false,
//                                             /*collectsCredential*/ true, project->name());
//
// and shows it with CredentialWizardView::present (CredentialWizardView.h).
class CredentialWizardModel : public QObject
{
    Q_OBJECT
public:
    // What the model reaches outside through; empty members use the real service.
    struct Services
    {
        // CredentialVerification::verify with the program's Play context.
        std::function<QCoro::Task<VerifyStatus>(CredentialType, QString keyID, QString issuerID, QByteArray secret)>
            verify;
        // Times the 3-second notes (the system clock by default).
        std::shared_ptr<Clock> clock;
        // The keyring's prompt when a save was refused for want of a keyring or an unlock
        // (KeyringDoubt::act by default): the desktop's prompt to create or unlock it.
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
    };

    using Field = WizardStep::Field;

    // The largest key file taken in; a larger one gets the "Couldn't read …" note.
    static constexpr qint64 maxKeyFileBytes = 1024 * 1024;
    static constexpr std::chrono::seconds flashTime {3};

    // `asksForApp` puts the "Which app is this?" step first; `collectsCredential` adds the key
    // steps and makes the save create a credential; `appName` (may be empty) ends the default
    // credential name ("Apple: Notes").
    CredentialWizardModel(CredentialType store, bool asksForApp, bool collectsCredential, const QString &appName,
        Services services = {}, QObject *parent = nullptr);

    CredentialType store() const { return m_store; }
    const Services &services() const { return m_services; }
    const QList<WizardStep> &steps() const { return m_steps; }
    bool collectsCredential() const { return m_collectsCredential; }
    int stepIndex() const { return m_stepIndex; }
    const QString &bundleIdentifier() const { return m_bundleIdentifier; }
    const QString &keyID() const { return m_keyID; }
    const QString &issuerID() const { return m_issuerID; }
    const QString &teamName() const { return m_teamName; }
    const QString &p8Text() const { return m_p8Text; }
    const std::optional<QString> &p8FileName() const { return m_p8FileName; }
    const QString &playJSONText() const { return m_playJSONText; }
    const std::optional<QString> &playJSONFileName() const { return m_playJSONFileName; }
    const QString &credentialName() const { return m_credentialName; }
    const std::optional<QString> &ingestFlash() const { return m_ingestFlash; }
    const std::optional<QString> &keyIDMismatchWarning() const { return m_keyIDMismatchWarning; }
    const VerifyStatus &verifyStatus() const { return m_verifyStatus; }

    void setStepIndex(int index);
    void setBundleIdentifier(const QString &text);
    // The key inputs: an edit turns a finished verification back to unverified.
    void setKeyID(const QString &text);
    void setIssuerID(const QString &text);
    void setP8Text(const QString &text);
    void setPlayJSONText(const QString &text);
    // Shown under the key editor; a paste that is not recognised clears it.
    void setP8FileName(const std::optional<QString> &name);
    void setPlayJSONFileName(const std::optional<QString> &name);
    void setTeamName(const QString &text);
    void setCredentialName(const QString &text);

    // The step at `stepIndex`, or none outside the list.
    std::optional<WizardStep> currentStep() const;
    bool isLastStep() const { return m_stepIndex + 1 == m_steps.size(); }
    // Whether closing the wizard would lose something.
    bool hasUnsavedInput() const;
    bool isFieldComplete(Field field) const;
    // The "client_email" of the service-account JSON (which must also have a "private_key").
    std::optional<QString> serviceAccountEmail() const;
    bool canAdvance(const WizardStep &step) const;

    // Takes pasted text when it is key material of this store; returns whether it did. Key
    // material taken from the clipboard is cleared from it.
    bool ingest(const QString &pasted);
    // Reads a chosen or dropped key file (at most 1 MiB of UTF-8 text).
    QCoro::Task<void> ingestFile(QUrl url);
    // Checks the key against the store; one check at a time.
    QCoro::Task<void> verify();
    // Saves the credential (secret first, then the store) and only then links and names the
    // project; a failure takes everything of this call back and throws. None when the wizard
    // only asked which app the project is.
    // A secret the keyring did not confirm (SecretWriteUnconfirmed) is remembered: the next save
    // uses the same credential id, and `unconfirmedSecret` tells whether it landed.
    std::shared_ptr<CredentialSet> save(ModelContext &context, const std::shared_ptr<Project> &project);
    // Whether a save's secret the keyring did not confirm is kept: found when the keyring holds
    // this key (the save can be finished without writing it again), none when it does not or no
    // save waits, or the keyring still cannot tell.
    SecretAnswer unconfirmedSecret() const;
    bool hasUnconfirmedSecret() const { return m_unconfirmedSecretID.has_value(); }
    void forgetUnconfirmedSecret() { m_unconfirmedSecretID.reset(); }

    static bool isBundleIdentifier(const QString &text);

Q_SIGNALS:
    void changed();

private:
    void setFlash(const QString &text);
    void clearFinishedVerification();
    void updateMismatchWarning();
    void setWarning(std::optional<QString> warning);
    void takeFile(const QString &name, const QString &text);
    QByteArray secretBytes() const;

    const CredentialType m_store;
    const QList<WizardStep> m_steps;
    const bool m_collectsCredential;
    Services m_services;
    int m_stepIndex = 0;
    QString m_bundleIdentifier;
    QString m_keyID;
    QString m_issuerID;
    QString m_teamName;
    QString m_p8Text;
    std::optional<QString> m_p8FileName;
    QString m_playJSONText;
    std::optional<QString> m_playJSONFileName;
    QString m_credentialName;
    std::optional<QString> m_ingestFlash;
    std::optional<QString> m_keyIDMismatchWarning;
    // The Key ID named by the last key file's name, for the mismatch warning.
    std::optional<QString> m_fileKeyID;
    VerifyStatus m_verifyStatus = VerifyStatus::unverified();
    // The credential id of a save whose secret the keyring did not confirm.
    std::optional<QUuid> m_unconfirmedSecretID;
};
