/*
 * Holds the state behind a step-by-step wizard that takes in a store key, has it checked and saves
 * it. Input arrives through setters, pasted text or a dropped file, and an edit to the key fields
 * discards a finished check result. The verify step opens the way forward only on a successful
 * status, which verify() sets after awaiting the injected service. save() then writes the
 * credential, its secret and the project's link to it as one unit, undoing the earlier parts when
 * a later one throws. Views follow along through changed(), and coroutines hold a QPointer because
 * the model may be destroyed while they wait.
 */
#include "app/ui/settings/CredentialWizardModel.h"

#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/core/Background.h"
#include "app/core/BoundedFile.h"
#include "app/core/Clock.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/Clipboard.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/settings/WizardClipboardChip.h"
#include "app/ui/settings/WizardParts.h"
#include "app/verify/CredentialVerification.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The name the user can edit later; an App Store Connect wizard for an app called Notes starts
// with "Apple: Notes", and with an empty app name just "Apple".
QString initialName(CredentialType store, const QString &appName)
{
    QString name = store == CredentialType::appStoreConnect ? QStringLiteral("Apple") : QStringLiteral("Google Play");
    if (!appName.isEmpty())
        name += QStringLiteral(": ") + appName;
    return name;
}

QList<WizardStep> stepsFor(CredentialType store, bool asksForApp, bool collectsCredential)
{
    switch (store) {
    case CredentialType::appStoreConnect:
        return WizardStep::appStoreConnectSteps(asksForApp, collectsCredential);
    case CredentialType::googlePlay:
        return WizardStep::googlePlaySteps(asksForApp, collectsCredential);
    // GitHub has no steps here, so the list stays empty and currentStep() returns nothing for it.
    case CredentialType::github:
        break;
    }
    return {};
}

// The project values the save changes, to put back when the save fails.
struct ProjectValues
{
    std::optional<QString> bundleID;
    std::optional<QString> packageName;
    std::optional<QUuid> ascCredentialID;
    std::optional<QUuid> playCredentialID;

    // Must be called before the project is touched, since it copies the values as they are at that
    // moment.
    static ProjectValues of(const Project &project)
    {
        return {project.bundleID(), project.packageName(), project.ascCredentialID(), project.playCredentialID()};
    }
    // Writes back all four values, also those the save left alone; an empty optional clears the
    // field again, so a project that had no link before ends without one.
    void applyTo(Project &project) const
    {
        project.setBundleID(bundleID);
        project.setPackageName(packageName);
        project.setAscCredentialID(ascCredentialID);
        project.setPlayCredentialID(playCredentialID);
    }
};

// Runs detached: the caller drops the returned task, so everything needed after the sleep is taken
// by value and lives in the coroutine frame.
QCoro::Task<void> clearFlashLater(
    QPointer<CredentialWizardModel> model, std::shared_ptr<Clock> clock, QString text, std::function<void()> clear)
{
    co_await clock->sleep(CredentialWizardModel::flashTime);
    // The text is compared because a newer flash may have replaced this one during the sleep; the
    // older timer then leaves the newer message standing for its own time.
    if (model && model->ingestFlash() == text)
        clear();
}

} // namespace

CredentialWizardModel::CredentialWizardModel(CredentialType store, bool asksForApp, bool collectsCredential,
    const QString &appName, Services services, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_steps(stepsFor(store, asksForApp, collectsCredential))
    , m_collectsCredential(collectsCredential)
    , m_services(std::move(services))
    , m_credentialName(initialName(store, appName))
{
    // Services the caller left empty get their real implementation here, so the rest of the class
    // can call them without checking. Tests or other callers replace just the ones they pass.
    if (!m_services.verify) {
        m_services.verify = [](CredentialType type, QString keyID, QString issuerID, QByteArray secret) {
            return CredentialVerification::verify(type, keyID, issuerID, secret, PlayContext());
        };
    }
    if (!m_services.clock)
        m_services.clock = Clock::system();
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
}

// --- inputs ---------------------------------------------------------------------------------------

void CredentialWizardModel::setStepIndex(int index)
{
    // An unchanged value returns before the signal in this and the other setters. A view that
    // writes its text back on changed() therefore does not start a loop, and does not throw away a
    // finished verification.
    if (index == m_stepIndex)
        return;
    m_stepIndex = index;
    Q_EMIT changed();
}

void CredentialWizardModel::setBundleIdentifier(const QString &text)
{
    if (text == m_bundleIdentifier)
        return;
    m_bundleIdentifier = text;
    Q_EMIT changed();
}

void CredentialWizardModel::setKeyID(const QString &text)
{
    if (text == m_keyID)
        return;
    m_keyID = text;
    // A result belongs to the exact input that was checked, so a different key ID makes it void
    // and the verify step closes again until the next check.
    clearFinishedVerification();
    updateMismatchWarning();
    Q_EMIT changed();
}

void CredentialWizardModel::setIssuerID(const QString &text)
{
    if (text == m_issuerID)
        return;
    m_issuerID = text;
    clearFinishedVerification();
    Q_EMIT changed();
}

void CredentialWizardModel::setP8Text(const QString &text)
{
    if (text == m_p8Text)
        return;
    m_p8Text = text;
    clearFinishedVerification();
    Q_EMIT changed();
}

void CredentialWizardModel::setPlayJSONText(const QString &text)
{
    if (text == m_playJSONText)
        return;
    m_playJSONText = text;
    clearFinishedVerification();
    Q_EMIT changed();
}

void CredentialWizardModel::setP8FileName(const std::optional<QString> &name)
{
    if (name == m_p8FileName)
        return;
    m_p8FileName = name;
    // Without a file there is no file name to disagree with, so the key ID read from it goes too
    // and the warning is worked out again.
    if (!name) {
        m_fileKeyID.reset();
        updateMismatchWarning();
    }
    Q_EMIT changed();
}

void CredentialWizardModel::setPlayJSONFileName(const std::optional<QString> &name)
{
    if (name == m_playJSONFileName)
        return;
    m_playJSONFileName = name;
    Q_EMIT changed();
}

void CredentialWizardModel::setTeamName(const QString &text)
{
    if (text == m_teamName)
        return;
    m_teamName = text;
    Q_EMIT changed();
}

void CredentialWizardModel::setCredentialName(const QString &text)
{
    if (text == m_credentialName)
        return;
    m_credentialName = text;
    Q_EMIT changed();
}

// --- derived values -------------------------------------------------------------------------------

std::optional<WizardStep> CredentialWizardModel::currentStep() const
{
    // The index is stored unchecked by setStepIndex(), so the range is guarded here; an empty step
    // list also ends in nullopt.
    if (m_stepIndex < 0 || m_stepIndex >= m_steps.size())
        return std::nullopt;
    return m_steps.at(m_stepIndex);
}

bool CredentialWizardModel::hasUnsavedInput() const
{
    // Having moved past the first step counts as input even when the fields are blank. The
    // credential name is left out of the list below because the constructor fills it in, so it
    // would always count.
    if (m_stepIndex > 0)
        return true;
    for (const QString *text : {&m_bundleIdentifier, &m_keyID, &m_issuerID, &m_teamName, &m_p8Text, &m_playJSONText})
        if (!text->trimmed().isEmpty())
            return true;
    return false;
}

bool CredentialWizardModel::isBundleIdentifier(const QString &text)
{
    // Needs a letter first and at least one dot: "com.example.my-app" passes, "example" and
    // "1com.app" do not. A hyphen is accepted only after the first dot. The \A and \z anchors also
    // refuse a trailing line break, which $ would let through.
    static const QRegularExpression pattern(QStringLiteral(R"(\A[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_-]+)+\z)"));
    return pattern.match(text).hasMatch();
}

bool CredentialWizardModel::isFieldComplete(Field field) const
{
    switch (field) {
    case Field::bundleID:
    case Field::packageName:
        return isBundleIdentifier(m_bundleIdentifier);
    case Field::keyID:
        return !trimSpaceSeparators(m_keyID).isEmpty();
    case Field::issuerID:
        return WizardKeyText::isUuid(trimSpaceSeparators(m_issuerID));
    // Both names are optional or already filled in, so they never hold up a step.
    case Field::teamName:
    case Field::credentialName:
        return true;
    case Field::p8:
        return WizardKeyText::hasPKCS8Markers(m_p8Text);
    case Field::serviceJSON:
        return serviceAccountEmail().has_value();
    }
    return false;
}

// Parses the pasted text anew on each call and doubles as the completeness test for the JSON
// field. The text must be a JSON object with a string "client_email" and a "private_key" entry;
// only the presence of the latter is looked at, not its content.
std::optional<QString> CredentialWizardModel::serviceAccountEmail() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_playJSONText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue email = object.value(QStringLiteral("client_email"));
    if (!email.isString() || !object.contains(QStringLiteral("private_key")))
        return std::nullopt;
    return email.toString();
}

bool CredentialWizardModel::canAdvance(const WizardStep &step) const
{
    // The verify step is judged by the check result alone; its fields are not looked at. A step
    // without fields falls through the loop and can be passed at once.
    if (step.isVerifyStep)
        return m_verifyStatus.isSuccess();
    for (Field field : step.fields)
        if (!isFieldComplete(field))
            return false;
    return true;
}

// --- intake ---------------------------------------------------------------------------------------

bool CredentialWizardModel::ingest(const QString &pasted)
{
    using Kind = WizardClipboardChip::Detection::Kind;
    const auto detection = WizardClipboardChip::detect(pasted);
    if (!detection)
        return false;
    const bool apple = m_store == CredentialType::appStoreConnect;
    switch (detection->kind) {
    case Kind::p8:
        // Text meant for the other store is turned down before anything is changed, so a false
        // return means the model is as it was.
        if (!apple)
            return false;
        m_p8Text = detection->text;
        // The pasted key did not come from a file, so the old file name and the key ID taken from
        // it must not linger; otherwise the mismatch warning would compare against a file no
        // longer in use.
        m_p8FileName.reset();
        m_fileKeyID.reset();
        updateMismatchWarning();
        break;
    case Kind::serviceJSON:
        if (m_store != CredentialType::googlePlay)
            return false;
        m_playJSONText = detection->text;
        m_playJSONFileName.reset();
        break;
    case Kind::issuerID:
        if (!apple)
            return false;
        m_issuerID = detection->text;
        break;
    case Kind::keyID:
        if (!apple)
            return false;
        m_keyID = detection->text;
        updateMismatchWarning();
        break;
    }
    // A private key left on the clipboard could be pasted anywhere later; take it off once used.
    if ((detection->kind == Kind::p8 || detection->kind == Kind::serviceJSON) && Clipboard::text() == pasted)
        Clipboard::setText(QString());
    clearFinishedVerification();
    // Also emits changed() for the fields assigned directly above, which bypass the setters; the
    // views then see the new text, warning and status in one go.
    setFlash(QStringLiteral("Detected ") + detection->label() + QStringLiteral(", filled in \u2713"));
    Haptics::perform();
    return true;
}

QCoro::Task<void> CredentialWizardModel::ingestFile(QUrl url)
{
    const QString name = url.fileName();
    std::optional<QString> text;
    QPointer<CredentialWizardModel> self(this);
    // A URL that is not a local file leaves the text empty and ends in the same note as an
    // unreadable one.
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        try {
            // The read runs off the calling thread and is capped at maxKeyFileBytes, so choosing a
            // huge file by mistake neither blocks the page nor fills memory.
            const QByteArray bytes
                = co_await runInBackground([path] { return BoundedFile::read(path, maxKeyFileBytes); });
            text = strictUtf8(bytes);
        } catch (const std::exception &) {
            // Missing, not a regular file, too large or unreadable: all the same note.
        }
    }
    // The wizard may have been closed during the read; no member may be touched before this check.
    if (!self)
        co_return;
    if (!text) {
        setFlash(QStringLiteral("Couldn't read ") + name + u'.');
        Haptics::perform();
        co_return;
    }
    takeFile(name, *text);
}

void CredentialWizardModel::takeFile(const QString &name, const QString &text)
{
    switch (m_store) {
    case CredentialType::googlePlay:
        m_playJSONText = text;
        m_playJSONFileName = name;
        break;
    case CredentialType::appStoreConnect: {
        m_p8Text = text;
        m_p8FileName = name;
        // Matches the end of the name: "AuthKey_AB12CD34EF.p8" yields AB12CD34EF, while
        // "AuthKey_AB12CD34EF (1).p8" yields nothing because ".p8" must follow the ID directly.
        static const QRegularExpression authKey(QStringLiteral(R"(AuthKey_([A-Z0-9]{8,12})\.p8\z)"));
        const auto match = authKey.match(name);
        m_fileKeyID = match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
        // Only an empty key ID field is filled in. An ID the user typed is kept, and
        // updateMismatchWarning() below points out the difference instead.
        if (m_fileKeyID && m_keyID.trimmed().isEmpty()) {
            m_keyID = *m_fileKeyID;
            setFlash(QStringLiteral("Key ID ") + *m_fileKeyID + QStringLiteral(" filled in from the file name \u2713"));
        }
        updateMismatchWarning();
        break;
    }
    case CredentialType::github:
        break;
    }
    clearFinishedVerification();
    Haptics::perform();
    Q_EMIT changed();
}

void CredentialWizardModel::setFlash(const QString &text)
{
    m_ingestFlash = text;
    Q_EMIT changed();
    // The timer callback can run after the model is gone, hence the guarded pointer in place of a
    // plain this.
    QPointer<CredentialWizardModel> self(this);
    clearFlashLater(self, m_services.clock, text, [self] {
        if (!self)
            return;
        self->m_ingestFlash.reset();
        Q_EMIT self->changed();
    });
}

void CredentialWizardModel::clearFinishedVerification()
{
    using Kind = VerifyStatus::Kind;
    // A running check is deliberately not reset: verify() uses the verifying state to refuse a
    // second start while the first is still awaited.
    const Kind kind = m_verifyStatus.kind();
    if (kind == Kind::verified || kind == Kind::limited || kind == Kind::failed)
        m_verifyStatus = VerifyStatus::unverified();
}

void CredentialWizardModel::updateMismatchWarning()
{
    const QString typed = m_keyID.trimmed();
    // Warns only when both IDs are known and differ, ignoring blanks around the typed one. The
    // comparison is case-sensitive, so "ab12cd34ef" against AB12CD34EF warns.
    if (m_fileKeyID && !typed.isEmpty() && typed != *m_fileKeyID) {
        m_keyIDMismatchWarning = QStringLiteral("The file name says ") + *m_fileKeyID + QStringLiteral(" but you entered ")
            + typed + QStringLiteral(". Double-check the Key ID.");
    } else {
        m_keyIDMismatchWarning.reset();
    }
}

// --- verification and save ------------------------------------------------------------------------

QByteArray CredentialWizardModel::secretBytes() const
{
    // The same bytes go to the check, to the keyring and into the comparison in
    // unconfirmedSecret(), so the three must keep using this one conversion.
    return (m_store == CredentialType::appStoreConnect ? m_p8Text : m_playJSONText).toUtf8();
}

QCoro::Task<void> CredentialWizardModel::verify()
{
    if (!m_collectsCredential || m_verifyStatus.kind() == VerifyStatus::Kind::verifying)
        co_return;
    // Set before the first suspension, so a second call that arrives during the wait returns at
    // the guard above.
    m_verifyStatus = VerifyStatus::verifying();
    Q_EMIT changed();
    if (m_store == CredentialType::github) {
        m_verifyStatus = VerifyStatus::failed(QStringLiteral("Connect GitHub from the GitHub Action tab."));
        Haptics::perform();
        Q_EMIT changed();
        co_return;
    }
    QPointer<CredentialWizardModel> self(this);
    VerifyStatus result = VerifyStatus::unverified();
    // Covers both a throw while the check is being started and one that surfaces from the await;
    // either becomes a failed status, so the model does not stay in verifying.
    try {
        auto check = m_services.verify(m_store, m_keyID.trimmed(), m_issuerID.trimmed(), secretBytes());
        result = co_await std::move(check);
    } catch (const std::exception &error) {
        result = VerifyStatus::failed(UserFacing::report(error, UserFacing::Activity::credentials));
    }
    if (!self)
        co_return;
    m_verifyStatus = result;
    Haptics::perform();
    Q_EMIT changed();
}

// Tells whether an earlier write that got no confirmation landed after all. It is found only if
// the stored bytes equal the current input; if the user has changed the key since, the answer is
// none and save() writes again.
SecretAnswer CredentialWizardModel::unconfirmedSecret() const
{
    if (!m_unconfirmedSecretID)
        return SecretAnswer::none;
    const auto kept = CredentialSync::lookupSecretIn(SecretStore::Keychain::dataProtection, *m_unconfirmedSecretID);
    if (kept.cannotTell())
        return SecretAnswer::cannotTell;
    return kept.isFound() && kept.value() == secretBytes() ? SecretAnswer::found : SecretAnswer::none;
}

std::shared_ptr<CredentialSet> CredentialWizardModel::save(ModelContext &context, const std::shared_ptr<Project> &project)
{
    const QString identifier = m_bundleIdentifier.trimmed();
    // Taken before changeProject can run, as it is what restoreProject puts back.
    const std::optional<ProjectValues> before = project ? std::optional(ProjectValues::of(*project)) : std::nullopt;
    auto changeProject = [&](std::optional<QUuid> credentialID) {
        if (!project)
            return;
        const bool apple = m_store == CredentialType::appStoreConnect;
        const bool play = m_store == CredentialType::googlePlay;
        // An empty identifier keeps whatever the project already has instead of clearing it.
        if (!identifier.isEmpty()) {
            if (apple)
                project->setBundleID(identifier);
            else if (play)
                project->setPackageName(identifier);
        }
        if (credentialID) {
            if (apple)
                project->setAscCredentialID(credentialID);
            else if (play)
                project->setPlayCredentialID(credentialID);
        }
    };
    auto restoreProject = [&] {
        if (project && before)
            before->applyTo(*project);
    };

    // With no credential to collect, only the identifier is saved. The null return here means
    // success without a credential; failure is always a throw.
    if (!m_collectsCredential) {
        changeProject(std::nullopt);
        try {
            context.save();
        } catch (...) {
            restoreProject();
            throw;
        }
        return nullptr;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A save whose secret may have landed keeps its id, so the secret is found under it.
    auto credential = CredentialSet::make(
        m_credentialName.trimmed(), m_store, now, m_unconfirmedSecretID.value_or(QUuid::createUuid()));
    if (m_store == CredentialType::appStoreConnect) {
        credential->setAscKeyID(m_keyID.trimmed());
        credential->setAscIssuerID(m_issuerID.trimmed());
        credential->setAscTeamName(m_teamName.isEmpty() ? std::nullopt : std::optional<QString>(m_teamName));
    }
    // The sheet only saves after a verified or limited result.
    credential->setLastVerifiedAt(now);
    context.insert(credential);
    try {
        // The write is skipped only when the secret is known to be there already. If the keyring
        // cannot tell, it is written again under the same id.
        if (unconfirmedSecret() != SecretAnswer::found)
            CredentialSync::writeSecret(secretBytes(), credential->id());
    } catch (const SecretWriteUnconfirmed &) {
        // Remembering the id lets the next attempt look up and reuse this secret; a fresh id would
        // leave the first one stored with nothing pointing to it. The credential itself is taken
        // out again, since its secret is not confirmed.
        m_unconfirmedSecretID = credential->id();
        context.remove(credential.get());
        throw;
    } catch (...) {
        context.remove(credential.get());
        throw;
    }
    // The secret is now confirmed, so a later save must start with an id of its own and not reuse
    // this one.
    m_unconfirmedSecretID.reset();
    // The project changes only together with a stored credential and secret.
    changeProject(credential->id());
    try {
        context.save();
    } catch (...) {
        // The project is put back first, so it does not keep a link to the credential removed
        // next.
        restoreProject();
        context.remove(credential.get());
        try {
            CredentialSync::deleteSecret(credential->id());
        } catch (const std::exception &) {
            // The secret of a credential that does not exist is harmless and found by nothing.
        }
        throw;
    }
    // Runs only after the context is saved, so no details are published for a credential that was
    // rolled back.
    CredentialSync::publishMeta(*credential);
    return credential;
}
