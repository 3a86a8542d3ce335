#pragma once

#include "app/core/LatestTry.h"
#include "app/appstore/CertificateFile.h"
#include "app/model/CredentialType.h"
#include "app/release/ReleaseRunner.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class CredentialSet;
class ModelContext;
class Project;
class ReleaseTarget;
struct SigningCertificate;

// The sheet that unblocks a release: it walks the blocked release's needs one at a time, stores
// each thing the user supplies or chooses at once (store credential, certificate, profile, Team
// ID, upload keystore) and calls `onSatisfied` after the last one. Main thread.
class ReleaseNeedsSheetModel : public QObject
{
    Q_OBJECT
public:
    // Empty members are filled in by the constructor: KeystoreFiles::generateKeystore and plain file reads.
    // The wizard has none (the widget opens the real one).
    struct Services
    {
        // Every credential set of the active profile (the model sorts them newest first).
        std::function<QList<std::shared_ptr<CredentialSet>>()> credentials;
        // Opens the credential wizard for a store; `saved` is called with the credential the
        // wizard saved, `closed` when it was closed without one.
        std::function<void(CredentialType store, const QString &appName,
            std::function<void(std::shared_ptr<CredentialSet>)> saved, std::function<void()> closed)>
            openWizard;
        // A new upload keystore (PKCS #12) for the alias and password, made off the main thread.
        std::function<QCoro::Task<QByteArray>(QString alias, QString password)> generateKeystore;
        // The whole picked file, read off the main thread; nothing when it cannot be read, or a
        // BrevanoError that names what stands there instead (a link, a pipe, a device, a file
        // far too large).
        std::function<QCoro::Task<std::optional<QByteArray>>(QString path)> readFile;
        // Asks the desktop to unlock the keyring (the profile store's one prompt).
        std::function<void()> unlockKeyring;
        // Whether a .p12 opens with a password (CertificateFile::check), run off the main thread;
        // throws `Cancelled` once the token is cancelled.
        std::function<CertificateFile::Verdict(QByteArray file, QString password, std::shared_ptr<CancelToken> cancel)>
            checkCertificate;
    };

    ReleaseNeedsSheetModel(ReleaseRunner::Blocked blocked, std::shared_ptr<ReleaseTarget> target,
        std::shared_ptr<Project> project, ModelContext *context, std::function<void()> onSatisfied, Services services,
        QObject *parent = nullptr);
    ~ReleaseNeedsSheetModel() override;

    const ReleaseRunner::Blocked &blocked() const { return m_blocked; }
    const std::shared_ptr<ReleaseTarget> &target() const { return m_target; }
    const std::shared_ptr<Project> &project() const { return m_project; }

    // State.
    int index() const { return m_index; }
    const std::optional<QString> &error() const { return m_error; }
    // The keyring behind `error` when the user can act on it from the page (it was locked, had no
    // keyring yet, or could not tell): the error then carries Unlock, Create Keyring or Try Again
    // (`errorKeyringTitle`, `unlockKeyring`).
    const std::optional<SecretStore::Status> &errorKeyring() const { return m_errorKeyring; }
    QString errorKeyringTitle() const;
    const QString &p12Base64() const { return m_p12Base64; }
    const QString &p12Password() const { return m_p12Password; }
    const std::optional<QString> &p12FileName() const { return m_p12FileName; }
    // The chosen .p12 tried with the password typed; none while no file and password are there,
    // or while the try runs (`checkingCertificate`).
    const std::optional<CertificateFile::Verdict> &certificateCheck() const { return m_certificateCheck; }
    bool checkingCertificate() const { return m_certificateTry.running(); }
    // The line under the password: "Password is right.", or why the file is refused or untried.
    std::optional<QString> certificateCheckText() const;
    // What the try of the kept certificate's file with its kept password found (the damage test
    // behind `damagedNotice`); none while it runs or nothing whole is kept.
    std::optional<CertificateFile::Verdict> keptCertificateCheck() const
    {
        return m_keptCertificateCheck ? m_keptCertificateCheck->verdict : std::nullopt;
    }
    const QString &profileBase64() const { return m_profileBase64; }
    const QString &profileName() const { return m_profileName; }
    const std::optional<QString> &profileFileName() const { return m_profileFileName; }
    const QString &teamID() const { return m_teamID; }
    const QString &keystoreBase64() const { return m_keystoreBase64; }
    const std::optional<QString> &keystoreFileName() const { return m_keystoreFileName; }
    const QString &keyAlias() const { return m_keyAlias; }
    const QString &storePassword() const { return m_storePassword; }
    const QString &keyPassword() const { return m_keyPassword; }
    bool creatingKeystore() const { return m_creatingKeystore; }
    // The bytes the save panel offers while it is asked for.
    const std::optional<QByteArray> &keystoreDocument() const { return m_keystoreDoc; }
    const std::optional<CredentialType> &wizardStore() const { return m_wizardStore; }
    bool isFinished() const { return m_finished; }
    // Why the keyring could not tell whether a keystore is kept for the target (locked, not
    // answering): the keystore page then says so instead of offering to make or choose one, and
    // reads again when the keyring answers.
    const std::optional<SecretStore::Status> &keyringDoubt() const { return m_keyringDoubt; }
    // Why the keyring cannot tell whether a stored credential of the current store need is
    // complete: the page then says so instead of offering to add a new one.
    std::optional<SecretStore::Status> storeDoubt() const;
    // The doubt of the current page (the keystore's, or the store need's).
    std::optional<SecretStore::Status> pageDoubt() const;
    QString keyringDoubtText() const;
    // "Unlock" for a locked keyring, else "Try Again".
    QString unlockTitle() const;
    // Something is kept where the step would write: the question asked before it is replaced.
    const std::optional<QString> &replaceQuestion() const { return m_replaceQuestion; }
    // What is kept for the current need is there but cannot be read (cut short, or of an older
    // shape; for the certificate also a file its kept password does not open): the sentence that names it. The page still offers to supply a new one, which
    // replaces the kept one only after a yes, and the unreadable bytes are kept aside first.
    std::optional<QString> damagedNotice() const;
    // That question as the sheet asks it, in the one form of every replace question: "Keep it"
    // (the default) or "Replace" (`confirmReplacement`).
    std::optional<Alert> replaceAlert() const;

    void setP12Password(const QString &text);
    void setTeamID(const QString &text);
    void setKeyAlias(const QString &text);
    void setStorePassword(const QString &text);
    void setKeyPassword(const QString &text);

    // Derived values. An empty needs list has no current need: it counts as satisfied.
    std::optional<ReleaseNeed> currentNeed() const;
    std::optional<CredentialType> currentStoreType() const;
    QList<std::shared_ptr<CredentialSet>> usableCredentials() const;
    bool showsPicker() const { return !usableCredentials().isEmpty(); }
    QString headerTitle() const;
    QString stepTitle() const;
    bool canSave() const;
    bool showsBack() const { return m_index > 0; }
    QString primaryTitle() const;
    // "Add the key" or "Add the service account" for a store need.
    QString addCredentialTitle() const;
    // The name the save panel suggests.
    QString keystoreSaveName() const;
    static std::optional<QString> credentialSubtitle(const CredentialSet &credential);

    // Actions.
    // Each time the sheet comes on screen: fills the Team ID and a stored keystore; an empty
    // needs list finishes at once.
    void appear();
    void goBack();
    void close();
    void useCredential(const std::shared_ptr<CredentialSet> &credential);
    void addCredential();
    void wizardFinished(const std::shared_ptr<CredentialSet> &credential);
    void wizardClosed();
    void saveCurrentStep();
    QCoro::Task<void> loadCertificateFile(QString path);
    QCoro::Task<void> loadProfileFile(QString path);
    QCoro::Task<void> loadKeystoreFile(QString path);
    // Asks first when a keystore is kept for the target; refuses while the keyring cannot tell.
    QCoro::Task<void> createKeystore();
    // The answers to `replaceQuestion`: replace what is kept (the step goes on), or keep it.
    QCoro::Task<void> confirmReplacement();
    void keepKept();
    void unlockKeyring();
    // The save panel's end: nothing on success (or a cancel), the panel's error otherwise.
    void keystoreExportFinished(const std::optional<QString> &failure);

Q_SIGNALS:
    void changed();
    // The sheet asks its host to close it.
    void dismissRequested();
    // A new keystore waits for the save panel (`keystoreDocument`, `keystoreSaveName`).
    void exportRequested();

private:
    enum class Pending { none, createKeystore, saveStep };

    void readKept();
    // Tries the chosen .p12 with the typed password; the latest try wins.
    QCoro::Task<void> checkCertificate();
    // The picked file's bytes; none (the error told) when it cannot be read or the sheet went.
    QCoro::Task<std::optional<QByteArray>> readPicked(QString path);
    // Tries the kept certificate's file with its kept password, for the damage test.
    QCoro::Task<void> checkKeptCertificate(QString p12Base64, QString password);
    // Whether the kept certificate record, decoded, is one its own password does not open.
    bool keptCertificateUnusable(const SigningCertificate &kept) const;
    // The last try of the kept certificate found its kept password wrong.
    bool keptCertificatePasswordWrong() const;
    // Whether the step may write `slot`: nothing kept there, what is kept is `same`, or the user
    // said to replace it. Otherwise asks (`then` goes on after a yes) or, when the keyring cannot
    // tell, refuses with its sentence; either way nothing is written.
    // `damagedQuestion` is asked instead when what is kept does not `decode`; a yes then keeps the
    // kept bytes aside before anything is written.
    struct Kept
    {
        QUuid slot;
        QString question;
        QString damagedQuestion;
        std::function<bool(const QByteArray &kept)> decodes;
        std::function<bool(const QByteArray &kept)> same;
    };
    bool mayWrite(const Kept &kept, Pending then);
    Kept keptFor(ReleaseNeed need) const;
    void readDamage();
    bool mayWriteStep(ReleaseNeed need);
    // Once the keyring answers: a save it did not confirm goes on if its record was kept, else
    // says that nothing was saved.
    void settleUnconfirmedSave();
    static QString unconfirmedText();
    QCoro::Task<void> makeKeystore();
    void advance();
    void finish();
    void saveContext();
    void setError(std::optional<QString> error, std::optional<SecretStore::Status> keyring = std::nullopt);
    // The same for a failed step: a keyring's refusal keeps its status for the page's button.
    void setError(const std::exception &error);

    ReleaseRunner::Blocked m_blocked;
    std::shared_ptr<ReleaseTarget> m_target;
    std::shared_ptr<Project> m_project;
    ModelContext *m_context;
    std::function<void()> m_onSatisfied;
    Services m_services;

    int m_index = 0;
    std::optional<QString> m_error;
    std::optional<SecretStore::Status> m_errorKeyring;
    QString m_p12Base64;
    QString m_p12Password;
    std::optional<QString> m_p12FileName;
    std::optional<CertificateFile::Verdict> m_certificateCheck;
    LatestTry m_certificateTry;
    // The kept certificate's file and password as last tried, and what the try found.
    struct KeptCertificateCheck
    {
        QString p12Base64;
        QString password;
        std::optional<CertificateFile::Verdict> verdict;
    };
    std::optional<KeptCertificateCheck> m_keptCertificateCheck;
    QString m_profileBase64;
    QString m_profileName;
    std::optional<QString> m_profileFileName;
    QString m_teamID;
    QString m_keystoreBase64;
    std::optional<QString> m_keystoreFileName;
    QString m_keyAlias;
    QString m_storePassword;
    QString m_keyPassword;
    bool m_creatingKeystore = false;
    // The created keystore reached the keyring under the target.
    bool m_keystoreStored = false;
    std::optional<QByteArray> m_keystoreDoc;
    std::optional<CredentialType> m_wizardStore;
    bool m_finished = false;
    std::optional<SecretStore::Status> m_keyringDoubt;
    // The needs whose kept record is there but cannot be read.
    QList<ReleaseNeed> m_damaged;
    // The slot whose unreadable record a yes keeps aside before it is replaced.
    std::optional<QUuid> m_asideSlot;
    std::optional<QString> m_replaceQuestion;
    Pending m_pending = Pending::none;
    // The user said to replace what is kept, for the action asked about.
    bool m_replaceConfirmed = false;
    // A save the keyring did not confirm: the current step's, or the created keystore's.
    enum class Unconfirmed { none, step, createdKeystore };
    Unconfirmed m_unconfirmed = Unconfirmed::none;
};
