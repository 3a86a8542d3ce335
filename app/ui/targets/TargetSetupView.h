#pragma once

#include "app/core/SecretStore.h"
#include "app/github/GitHubPipelineSetup.h"
#include "app/github/GitHubRepo.h"
#include "app/model/ReleaseSubmission.h"
#include "app/model/ReleaseTrigger.h"
#include "app/secrets/AndroidKeystoreRecord.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class ReleaseTarget;
struct KeystoreFileDocument;

// Completes one release target and connects it to GitHub Actions: the store credential, the
// platform's build settings and (Android) the upload keystore; the set-up run commits the
// workflow and stores the secrets and variables; the finish commits the chosen trigger and
// submission and writes the form into the target. Nothing reaches the target before the finish.
// Main thread.
class TargetSetupView : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // KeystoreFiles::generateKeystore when empty.
        std::function<QCoro::Task<QByteArray>(QString alias, QString password)> generateKeystore;
        // Asks the desktop to unlock the keyring (the profile store's one prompt) when empty.
        std::function<void()> unlockKeyring;
    };

    TargetSetupView(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> dismiss = {},
        Services services = {}, QObject *parent = nullptr);
    ~TargetSetupView() override;

    // --- Form ---
    const std::shared_ptr<ReleaseTarget> &target() const { return m_target; }
    const std::optional<QUuid> &storeCredentialID() const { return m_storeCredentialID; }
    const QString &scheme() const { return m_scheme; }
    const QString &bundleID() const { return m_bundleID; }
    const QString &teamID() const { return m_teamID; }
    const QString &xcodeVersion() const { return m_xcodeVersion; }
    const QString &exportMethod() const { return m_exportMethod; }
    const QString &packageName() const { return m_packageName; }
    const QString &moduleGradlePath() const { return m_moduleGradlePath; }
    const QString &javaVersion() const { return m_javaVersion; }
    const QString &playTrack() const { return m_playTrack; }
    const QString &keyAlias() const { return m_keyAlias; }
    const QString &storePassword() const { return m_storePassword; }
    const QString &keyPassword() const { return m_keyPassword; }
    const QString &keystoreBase64() const { return m_keystoreBase64; }
    const std::optional<QString> &keystoreFileName() const { return m_keystoreFileName; }
    bool isCreatingKeystore() const { return m_isCreatingKeystore; }
    const std::optional<QString> &keystoreError() const { return m_keystoreError; }
    // Why the keyring could not tell whether a keystore is kept for the target (locked, not
    // answering): the keystore section says so with Unlock (or Try Again) instead of offering to
    // make or choose one, and the form reads again once the keyring answers.
    const std::optional<SecretStore::Status> &keyringDoubt() const { return m_keyringDoubt; }
    // "Unlock" for a locked keyring, else "Try Again".
    QString unlockTitle() const;
    void unlockKeyring();

    void setStoreCredentialID(std::optional<QUuid> id);
    void setScheme(const QString &text);
    void setBundleID(const QString &text);
    void setTeamID(const QString &text);
    void setXcodeVersion(const QString &text);
    void setExportMethod(const QString &text);
    void setPackageName(const QString &text);
    void setModuleGradlePath(const QString &text);
    void setJavaVersion(const QString &text);
    void setPlayTrack(const QString &text);
    void setKeyAlias(const QString &text);
    // Typed passwords: an imported keystore comes with passwords of its own.
    void setStorePassword(const QString &text);
    void setKeyPassword(const QString &text);

    // --- Run ---
    const QList<GitHubPipelineSetup::Step> &orderedSteps() const { return m_orderedSteps; }
    GitHubPipelineSetup::StepStatus status(const QString &key) const;
    bool isRunning() const { return m_isRunning; }
    bool finished() const { return m_finished; }
    const std::optional<ReleaseTrigger> &chosenTrigger() const { return m_chosenTrigger; }
    const std::optional<ReleaseSubmission> &chosenSubmission() const { return m_chosenSubmission; }
    bool finalizing() const { return m_finalizing; }
    const std::optional<QString> &finalizeError() const { return m_finalizeError; }
    void setChosenTrigger(std::optional<ReleaseTrigger> trigger);
    void setChosenSubmission(std::optional<ReleaseSubmission> submission);

    // --- Derived ---
    // Every credential, newest first.
    QList<std::shared_ptr<CredentialSet>> allCredentials() const;
    std::shared_ptr<CredentialSet> githubCredential() const;
    QList<std::shared_ptr<CredentialSet>> storeCredentials() const;
    std::shared_ptr<CredentialSet> storeCredential() const;
    QString resolvedTeamID() const;
    // What the "Team ID" field shows: the typed ID, else the credential's team name.
    QString teamIDShown() const;
    GitHubRepo repo() const;
    bool canSetUp() const;
    // The message of the first failed step in run order.
    std::optional<QString> failedStepMessage() const;
    QString keystoreSlug() const;
    // The alias and file stem for a repository: letters and digits, runs of others as one "-".
    static QString keystoreSlugOf(const QString &repoName);
    // The secrets and variables a run stores, in order; no secret value is kept anywhere else.
    // `storeSecret` is the store key's secret, read by the caller (nothing without a store key).
    GitHubPipelineSetup::Inputs pipelineInputs(const std::optional<QByteArray> &storeSecret) const;

    // --- Actions ---
    // Every time the screen is shown: the form from the target and its saved keystore.
    void loadSavedValues();
    QCoro::Task<void> setUpAutomation();
    QCoro::Task<void> finishAutomation();
    void resetRun();
    void applyFormToTarget();

    // Keystore. A keystore the form holds, or one kept for the target, is replaced only after the
    // screen asked the user; while the keyring cannot tell, creating is refused.
    bool createWouldReplaceKeystore() const;
    // The kept keystore is there but cannot be read: what the keystore section says.
    bool keptKeystoreIsDamaged() const;
    QString damagedKeystoreText() const;
    QCoro::Task<void> createKeystore();
    // Nothing changes when the file cannot be read.
    // Read off the window's thread as the file itself: a link, a pipe, a device or a file far too
    // large is told as the keystore's error, and changes nothing.
    QCoro::Task<void> importKeystore(QString path);
    void generateStorePassword();
    void generateKeyPassword();
    // The file a creation offers to save (none once it has been offered).
    std::optional<KeystoreFileDocument> takePendingExport();
    QString proposedKeystoreFileName() const;
    void exportKeystore(const KeystoreFileDocument &document, const QString &path);

Q_SIGNALS:
    void changed();
    // A creation finished: the screen opens the save panel for `takePendingExport`.
    void exportRequested();

private:
    void setField(QString &field, const QString &text);
    QCoro::Task<void> putWorkflowFile(QString token, QString path, QString content, QString message, QString branch,
        std::optional<QString> sha);

    ModelContext &m_context;
    std::shared_ptr<ReleaseTarget> m_target;
    std::function<void()> m_dismiss;
    Services m_services;

    std::optional<QUuid> m_storeCredentialID;
    QString m_scheme;
    QString m_bundleID;
    QString m_teamID;
    QString m_xcodeVersion;
    QString m_exportMethod;
    QString m_packageName;
    QString m_moduleGradlePath;
    QString m_javaVersion;
    QString m_playTrack;
    QString m_keyAlias;
    QString m_storePassword;
    QString m_keyPassword;
    QString m_keystoreBase64;
    std::optional<QString> m_keystoreFileName;
    bool m_isCreatingKeystore = false;
    std::optional<QString> m_keystoreError;
    std::optional<SecretStore::Status> m_keyringDoubt;
    // The keystore the form was filled with from the keyring: the one the user has seen.
    std::optional<ReleaseKeystore> m_shownKeystore;
    // Fills the form's keystore from the one kept for the target.
    void takeSavedKeystore(const ReleaseKeystore &saved);
    std::optional<QByteArray> m_pendingExport;

    QList<GitHubPipelineSetup::Step> m_orderedSteps;
    QHash<QString, GitHubPipelineSetup::StepStatus> m_statuses;
    bool m_isRunning = false;
    bool m_finished = false;
    std::optional<ReleaseTrigger> m_chosenTrigger = ReleaseTrigger::tag;
    std::optional<ReleaseSubmission> m_chosenSubmission = ReleaseSubmission::manual;
    bool m_finalizing = false;
    std::optional<QString> m_finalizeError;
};
