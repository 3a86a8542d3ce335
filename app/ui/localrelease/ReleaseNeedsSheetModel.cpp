/*
 * Walks a blocked release through its list of needs one step at a time, holding what the user
 * enters until it is stored, then calls back so the release can go on. appear() comes first, as it
 * fills the fields from what is already kept. Signing files and passwords go into keyring slots,
 * while the team ID and the chosen store credential go onto the target, saved with the context.
 * Before a keyring slot is overwritten, mayWrite() looks at what it holds and may park the action
 * as a question, which confirmReplacement() or keepKept() then settles. A save the keyring did not
 * confirm is remembered and settled when the keyring answers again. State changes are announced
 * through changed(), and advance() leads to finish() after the last need.
 */
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"

#include "app/core/Background.h"
#include "app/core/Blanks.h"
#include "app/core/CancelToken.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserFacing.h"
#include "app/core/BoundedFile.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseSigning.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseText.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/ReplaceQuestion.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

// One generated password of this length serves as both the store password and the key password of
// a created keystore.
constexpr qsizetype keystorePasswordLength = 24;
// Counted after trimming, and a lower bound only: canSave() accepts six characters and refuses
// five.
constexpr qsizetype teamIDMinimum = 6;

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Said plainly: a replaced upload key that Google Play already knows cannot be undone from here.
QString keystoreQuestion(const QString &targetName)
{
    return QStringLiteral("An upload keystore is already kept for ") + targetName
        + QStringLiteral(". Google Play takes an update only when it is signed with the same key as the app's first "
                         "upload. If this keystore has signed an upload, replacing it means the app can never be "
                         "updated on Google Play again. Keep it unless you are sure it never has.");
}

// Asked instead of keystoreQuestion() when the kept bytes don't decode. Its promise that the
// unreadable copy is kept aside is carried out by confirmReplacement() before the new record is
// written.
QString damagedKeystoreQuestion(const QString &targetName)
{
    return QStringLiteral("The kept upload keystore for ") + targetName
        + QStringLiteral(" can't be read. Google Play takes an update only when it is signed with the same key as the "
                         "app's first upload. If this keystore has signed an upload, replacing it means the app can "
                         "never be updated on Google Play again. The unreadable copy is kept aside in the keyring. Keep "
                         "it unless you are sure it never has.");
}

// The record kept in a slot, when its bytes decode as one.
template <typename T> std::optional<T> keptRecord(const QByteArray &kept)
{
    return SecretRecordCoding::decoded<T>(kept);
}

// Has the shape Kept::decodes needs, so keptFor() can hand it over as it stands for records where
// decoding is the whole test of being readable.
template <typename T> bool decodes(const QByteArray &kept)
{
    return keptRecord<T>(kept).has_value();
}

} // namespace

// Services left empty by the caller get the real implementation here, so a caller can replace just
// the ones it wants. credentials and openWizard get no default, which is why the code that uses
// them tests them first.
ReleaseNeedsSheetModel::ReleaseNeedsSheetModel(ReleaseRunner::Blocked blocked, std::shared_ptr<ReleaseTarget> target,
    std::shared_ptr<Project> project, ModelContext *context, std::function<void()> onSatisfied, Services services,
    QObject *parent)
    : QObject(parent)
    , m_blocked(std::move(blocked))
    , m_target(std::move(target))
    , m_project(std::move(project))
    , m_context(context)
    , m_onSatisfied(std::move(onSatisfied))
    , m_services(std::move(services))
{
    if (!m_services.generateKeystore) {
        m_services.generateKeystore = [](QString alias, QString password) {
            return KeystoreFiles::generateKeystore(std::move(alias), std::move(password));
        };
    }
    if (!m_services.readFile) {
        m_services.readFile = [](QString path) -> QCoro::Task<std::optional<QByteArray>> {
            co_return co_await BoundedFile::readPicked(path, BoundedFile::maxSigningFileBytes);
        };
    }
    if (!m_services.checkCertificate) {
        m_services.checkCertificate = [](QByteArray file, QString password, std::shared_ptr<CancelToken> cancel) {
            return CertificateFile::check(file, password, cancel);
        };
    }
    if (!m_services.unlockKeyring) {
        // The reason shown with the current error wins over the doubt of the page, and a plain
        // locked keyring is assumed when neither is set. The result is ignored here because the
        // follow-up work hangs on answeredAgain below.
        m_services.unlockKeyring = [this] {
            const auto why = m_errorKeyring ? *m_errorKeyring : pageDoubt().value_or(SecretStore::Status::locked);
            QCoro::connect(KeyringDoubt::act(why), this, [](SecretStore::Status) {});
        };
    }
    // What could not be told is read again once the keyring answers.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // Goes first because it may finish a step or set a "didn't keep it" message. Those
        // messages carry no keyring status, so the clearing further down leaves them standing.
        settleUnconfirmedSave();
        // The store need's page asks its credentials again as it is drawn.
        if (m_keyringDoubt)
            readKept();
        // "Unlock it and try again" is said no longer once it is unlocked: the step can be tried.
        if (m_errorKeyring)
            setError(std::nullopt);
        // Read after the save is settled, so the list of damaged records reflects what the slots
        // hold now.
        readDamage();
        Q_EMIT changed();
    });
}

ReleaseNeedsSheetModel::~ReleaseNeedsSheetModel() = default;

// Equal text returns early, so a field that writes back the value it was just given doesn't set
// off another round of changed().
#define BREVANO_TEXT_SETTER(name, member)                                                                              \
    void ReleaseNeedsSheetModel::name(const QString &text)                                                            \
    {                                                                                                                  \
        if (member == text)                                                                                            \
            return;                                                                                                    \
        member = text;                                                                                                 \
        Q_EMIT changed();                                                                                              \
    }
BREVANO_TEXT_SETTER(setTeamID, m_teamID)
BREVANO_TEXT_SETTER(setKeyAlias, m_keyAlias)
BREVANO_TEXT_SETTER(setStorePassword, m_storePassword)
BREVANO_TEXT_SETTER(setKeyPassword, m_keyPassword)
#undef BREVANO_TEXT_SETTER

void ReleaseNeedsSheetModel::setP12Password(const QString &text)
{
    // Written out instead of using the macro because a new password also makes the last verdict on
    // the certificate worthless and needs a new try.
    if (m_p12Password == text)
        return;
    m_p12Password = text;
    Q_EMIT changed();
    checkCertificate();
}

// Tries the picked .p12 with the typed password and leaves the verdict in m_certificateCheck,
// where canSave() and certificateCheckText() read it. It runs after a new file as well as after a
// password edit, so the two can be given in either order.
QCoro::Task<void> ReleaseNeedsSheetModel::checkCertificate()
{
    // Each keystroke starts a try: the one it replaces stops instead of running to its end.
    m_certificateCheck.reset();
    // With either half missing there is nothing to try. The running try is cancelled so that its
    // verdict can't turn up for input that is no longer there.
    if (m_p12Base64.isEmpty() || m_p12Password.isEmpty()) {
        m_certificateTry.cancel();
        Q_EMIT changed();
        co_return;
    }
    // The work gets its own copies of the file, the password and the check function, so later
    // edits to the fields don't change what is being tried.
    const QByteArray file = QByteArray::fromBase64(m_p12Base64.toLatin1());
    const QString password = m_p12Password;
    auto check = m_services.checkCertificate;
    auto verdict
        = m_certificateTry.run(this, [check, file, password](const auto &cancel) { return check(file, password, cancel); });
    // Sent before waiting: the old verdict is already gone, so Save is refused until the new one
    // arrives.
    Q_EMIT changed();
    // Only the latest try speaks.
    if (const auto answered = co_await std::move(verdict)) {
        m_certificateCheck = *answered;
        Q_EMIT changed();
    }
}

std::optional<QString> ReleaseNeedsSheetModel::certificateCheckText() const
{
    return CertificateFile::triedText(m_certificateCheck);
}

// True only when the stored verdict was reached for exactly this file and this password. Without
// that comparison, the verdict on a replaced certificate would be held against its successor.
bool ReleaseNeedsSheetModel::keptCertificateUnusable(const SigningCertificate &kept) const
{
    // A record that is not whole is a need of its own, not damage; one not tried yet counts as whole.
    if (!kept.isComplete() || !m_keptCertificateCheck || m_keptCertificateCheck->p12Base64 != kept.p12Base64
        || m_keptCertificateCheck->password != kept.p12Password || !m_keptCertificateCheck->verdict)
        return false;
    return CertificateFile::unusable(*m_keptCertificateCheck->verdict);
}

// Picks the wording in damagedNotice() and keptFor(). Whether a record counts as damaged is
// decided by keptCertificateUnusable().
bool ReleaseNeedsSheetModel::keptCertificatePasswordWrong() const
{
    return m_keptCertificateCheck && m_keptCertificateCheck->verdict == CertificateFile::Verdict::wrongPassword;
}

// Tries the kept certificate in the background and has readDamage() run again with the verdict.
// The arguments are taken by value because the caller's record is gone by the time the work ends.
QCoro::Task<void> ReleaseNeedsSheetModel::checkKeptCertificate(QString p12Base64, QString password)
{
    QPointer self(this);
    // Noted before the first wait, with no verdict yet. readDamage() finds the same file and
    // password here and doesn't start a second try while this one runs.
    m_keptCertificateCheck = KeptCertificateCheck {p12Base64, password, std::nullopt};
    const QByteArray file = QByteArray::fromBase64(p12Base64.toLatin1());
    auto check = m_services.checkCertificate;
    std::optional<CertificateFile::Verdict> verdict;
    try {
        // No cancel token is passed: this try runs to its end, and an outdated answer is dropped
        // by the comparison below.
        verdict = co_await runInBackground([check, file, password] { return check(file, password, nullptr); });
    } catch (const std::exception &) {
        // The verdict stays empty, so the record goes on counting as whole, and the same file and
        // password are not tried again by readDamage().
        co_return;
    }
    // What is kept may have changed meanwhile: the answer counts only for the same file and password.
    if (!self || !m_keptCertificateCheck || m_keptCertificateCheck->p12Base64 != p12Base64
        || m_keptCertificateCheck->password != password)
        co_return;
    m_keptCertificateCheck->verdict = verdict;
    // The pair now matches the record and has a verdict, so this call uses the answer and starts
    // no further try.
    readDamage();
    Q_EMIT changed();
}

// The index is held to the last need: with two needs, an index of 3 still gives the second one.
// The empty list has to be ruled out first, since size minus one would then be -1.
std::optional<ReleaseNeed> ReleaseNeedsSheetModel::currentNeed() const
{
    if (m_blocked.needs.isEmpty())
        return std::nullopt;
    return m_blocked.needs.at(std::min<qsizetype>(m_index, m_blocked.needs.size() - 1));
}

// Empty both when there is no need and when the need is not met by a store credential, so callers
// have one case to test.
std::optional<CredentialType> ReleaseNeedsSheetModel::currentStoreType() const
{
    const auto need = currentNeed();
    return need ? ReleaseNeeds::credentialType(*need) : std::nullopt;
}

// The credentials that can be chosen for the current step: those of its store that are complete,
// newest first. The sort is stable, so sets created at the same moment keep the order the service
// gave them.
QList<std::shared_ptr<CredentialSet>> ReleaseNeedsSheetModel::usableCredentials() const
{
    const auto store = currentStoreType();
    if (!store || !m_services.credentials)
        return {};
    QList<std::shared_ptr<CredentialSet>> all = m_services.credentials();
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    QList<std::shared_ptr<CredentialSet>> usable;
    for (const auto &credential : all) {
        if (credential->type() == *store && credential->completeness() == CredentialSet::Completeness::complete)
            usable.append(credential);
    }
    return usable;
}

QString ReleaseNeedsSheetModel::headerTitle() const
{
    return QStringLiteral("Before ") + m_blocked.targetName + QStringLiteral(" can go out");
}

QString ReleaseNeedsSheetModel::stepTitle() const
{
    // A list with something in it implies a store type, because usableCredentials() returns
    // nothing without one. The fallback value therefore never reaches the title.
    if (!usableCredentials().isEmpty())
        return QStringLiteral("Choose your ") + ReleaseNeeds::storeNoun(currentStoreType().value_or(CredentialType::appStoreConnect));
    const auto need = currentNeed();
    return need ? ReleaseNeeds::title(*need) : QString();
}

// Decides whether the current step has all it needs to be written, and saveCurrentStep() tests it
// again before acting. The two store needs are refused because they are met by choosing or adding
// a credential, not by Save.
bool ReleaseNeedsSheetModel::canSave() const
{
    const auto need = currentNeed();
    if (!need)
        return false;
    switch (*need) {
    case ReleaseNeed::appStoreConnectKey:
    case ReleaseNeed::playServiceAccount:
        return false;
    case ReleaseNeed::distributionCertificate:
        // Tried before it is stored: a wrong password is told here, not at the release.
        return !m_p12Base64.isEmpty() && !m_p12Password.isEmpty() && m_certificateCheck
            && !CertificateFile::unusable(*m_certificateCheck);
    case ReleaseNeed::provisioningProfile:
        return !m_profileBase64.isEmpty() && !m_profileName.isEmpty();
    case ReleaseNeed::appleTeamID:
        return trimBlanks(m_teamID).size() >= teamIDMinimum;
    case ReleaseNeed::androidKeystore:
        return !m_keystoreBase64.isEmpty() && !m_storePassword.isEmpty() && !m_keyPassword.isEmpty()
            && !trimBlanks(m_keyAlias).isEmpty();
    }
    return false;
}

QString ReleaseNeedsSheetModel::primaryTitle() const
{
    // The same test as in advance(), so the button tells what will happen: on the first of two
    // needs it continues, on the second it releases.
    return m_index < m_blocked.needs.size() - 1 ? QStringLiteral("Save and continue") : QStringLiteral("Save and release");
}

QString ReleaseNeedsSheetModel::addCredentialTitle() const
{
    return currentStoreType() == CredentialType::googlePlay ? QStringLiteral("Add the service account")
                                                            : QStringLiteral("Add the key");
}

QString ReleaseNeedsSheetModel::keystoreSaveName() const
{
    return m_keystoreFileName.value_or(QStringLiteral("upload.jks"));
}

// A line to tell App Store Connect keys apart; other types get none. Team "North" with key "K1"
// gives "North · Key K1", and one part alone is shown by itself. Values are trimmed first, so one
// made of blanks counts as missing.
std::optional<QString> ReleaseNeedsSheetModel::credentialSubtitle(const CredentialSet &credential)
{
    if (credential.type() != CredentialType::appStoreConnect)
        return std::nullopt;
    const QString team = trimBlanks(credential.ascTeamName().value_or(QString()));
    const QString key = trimBlanks(credential.ascKeyID().value_or(QString()));
    if (!team.isEmpty() && !key.isEmpty())
        return team + QStringLiteral(" · Key ") + key;
    if (!key.isEmpty())
        return QStringLiteral("Key ") + key;
    if (!team.isEmpty())
        return team;
    return std::nullopt;
}

void ReleaseNeedsSheetModel::appear()
{
    if (m_blocked.needs.isEmpty()) {
        // Nothing is missing: the release can go on as it is.
        finish();
        return;
    }
    // Starts the field from the target's present team ID, so the user corrects it instead of
    // typing it anew.
    m_teamID = m_target->teamID().value_or(QString());
    readKept();
    readDamage();
    Q_EMIT changed();
}

// Fills the keystore fields from the record kept for this target, or notes in m_keyringDoubt that
// the keyring couldn't tell. It runs when the sheet appears and again when the keyring answers
// after such a doubt.
void ReleaseNeedsSheetModel::readKept()
{
    // Cleared before reading, so a read that succeeds this time also takes the old doubt off the
    // page.
    m_keyringDoubt.reset();
    const auto kept = ReleaseKeystore::read(m_target->id());
    if (kept.isFound()) {
        // A keystore the user has picked or made in the meantime stays in the fields.
        if (m_keystoreBase64.isEmpty()) {
            const ReleaseKeystore &keystore = kept.value();
            m_keystoreBase64 = keystore.jksBase64;
            m_storePassword = keystore.storePassword;
            m_keyPassword = keystore.keyPassword;
            m_keyAlias = keystore.keyAlias;
            m_keystoreFileName = QStringLiteral("Saved keystore");
        }
    } else if (kept.cannotTell()) {
        m_keyringDoubt = kept.status();
    }
    // Done after the read, so a kept alias wins and "upload" fills in only when there is none.
    if (m_keyAlias.isEmpty())
        m_keyAlias = QStringLiteral("upload");
}

// Rebuilds the list of needs whose kept record can't be used, which damagedNotice() turns into
// text. It starts from an empty list each time, so a record that has since been replaced drops
// out.
void ReleaseNeedsSheetModel::readDamage()
{
    m_damaged.clear();
    for (const ReleaseNeed need : m_blocked.needs) {
        bool damaged = false;
        switch (need) {
        case ReleaseNeed::androidKeystore:
            damaged = ReleaseKeystore::read(m_target->id()).isDamaged();
            break;
        case ReleaseNeed::distributionCertificate: {
            // Whole JSON is not enough: a file its kept password does not open can never sign.
            const auto kept = SigningCertificate::readDistribution();
            damaged = kept.isDamaged();
            // For a whole record the verdict of the try decides. A file or password not seen
            // before starts a try in the background; until it answers, the record is not listed as
            // damaged, and its answer runs this method again.
            if (kept.isFound() && kept.value().isComplete()) {
                const SigningCertificate &record = kept.value();
                if (!m_keptCertificateCheck || m_keptCertificateCheck->p12Base64 != record.p12Base64
                    || m_keptCertificateCheck->password != record.p12Password)
                    checkKeptCertificate(record.p12Base64, record.p12Password);
                damaged = keptCertificateUnusable(record);
            }
            break;
        }
        case ReleaseNeed::provisioningProfile:
            damaged = IOSProvisioningProfile::read(SigningSlots::provisioningProfile(m_target->id(), AppleProfileKind::ios))
                          .isDamaged();
            break;
        case ReleaseNeed::appleTeamID:
        case ReleaseNeed::appStoreConnectKey:
        case ReleaseNeed::playServiceAccount:
            break;
        }
        // A need that occurs twice in the list is noted once.
        if (damaged && !m_damaged.contains(need))
            m_damaged.append(need);
    }
}

std::optional<QString> ReleaseNeedsSheetModel::damagedNotice() const
{
    const auto need = currentNeed();
    if (!need || !m_damaged.contains(*need))
        return std::nullopt;
    const QString &target = m_blocked.targetName;
    switch (*need) {
    case ReleaseNeed::androidKeystore:
        return QStringLiteral("The kept upload keystore for ") + target
            + QStringLiteral(" can't be read. Import the keystore you signed with or create a new one; it replaces "
                             "the unreadable one only once you say so.");
    case ReleaseNeed::distributionCertificate:
        if (keptCertificatePasswordWrong())
            return QStringLiteral("The password kept with the distribution certificate doesn't open it. Choose the .p12 "
                                  "file again and enter the password you set while exporting it; it replaces the kept "
                                  "one only once you say so, and every target and project then signs with it.");
        return QStringLiteral("The kept distribution certificate can't be read. Choose the .p12 file again; it "
                              "replaces the unreadable one only once you say so, and every target and project then "
                              "signs with it.");
    case ReleaseNeed::provisioningProfile:
        return QStringLiteral("The kept provisioning profile for ") + target
            + QStringLiteral(" can't be read. Choose the profile file again; it replaces the unreadable one only once "
                             "you say so.");
    case ReleaseNeed::appleTeamID:
    case ReleaseNeed::appStoreConnectKey:
    case ReleaseNeed::playServiceAccount:
        break;
    }
    return std::nullopt;
}

// Tells "the credential is incomplete" apart from "the keyring couldn't say". The first credential
// of this store that can't be judged decides, and its status picks the text and the unlock action.
std::optional<SecretStore::Status> ReleaseNeedsSheetModel::storeDoubt() const
{
    const auto store = currentStoreType();
    if (!store || !m_services.credentials)
        return std::nullopt;
    for (const auto &credential : m_services.credentials()) {
        if (credential->type() != *store)
            continue;
        if (const SecretPresence complete = CredentialSync::completeness(*credential); complete.cannotTell())
            return complete.status();
    }
    return std::nullopt;
}

// The keystore step uses the answer readKept() stored, while the other steps ask the credentials
// afresh on each call.
std::optional<SecretStore::Status> ReleaseNeedsSheetModel::pageDoubt() const
{
    const auto need = currentNeed();
    if (need == ReleaseNeed::androidKeystore)
        return m_keyringDoubt;
    return storeDoubt();
}

QString ReleaseNeedsSheetModel::keyringDoubtText() const
{
    const auto doubt = pageDoubt();
    return doubt ? SecretStore::describe(*doubt) : QString();
}

QString ReleaseNeedsSheetModel::unlockTitle() const
{
    return KeyringDoubt::actionTitle(pageDoubt().value_or(SecretStore::Status::locked));
}

void ReleaseNeedsSheetModel::unlockKeyring()
{
    if (m_services.unlockKeyring)
        m_services.unlockKeyring();
}

// Returns true when the slot may be written now. It is false in two cases: the keyring can't tell,
// which leaves an error, or something else is kept, which leaves a question and records in `then`
// what to run after a yes. Callers must stop on false and announce the change themselves.
bool ReleaseNeedsSheetModel::mayWrite(const Kept &slot, Pending then)
{
    // Set while confirmReplacement() reruns the action. Without it the same record would be found
    // and the same question asked again.
    if (m_replaceConfirmed)
        return true;
    const SecretRead<QByteArray> kept = SecretRecordCoding::secret(slot.slot);
    if (kept.isNone())
        return true;
    // Not being able to look is not the same as an empty slot, so nothing is written. The status
    // goes along with the message so that unlocking can be offered.
    if (kept.cannotTell()) {
        setError(kept.describe(), kept.status());
        return false;
    }
    // Forgets the slot of an earlier question, so a yes to this one can't set aside a record it
    // doesn't concern.
    m_asideSlot.reset();
    // Tested before `same`, because an unusable record gets its own question and has to be copied
    // aside before it is replaced.
    if (slot.decodes && !slot.decodes(kept.value())) {
        m_pending = then;
        m_replaceQuestion = slot.damagedQuestion;
        m_asideSlot = slot.slot;
        return false;
    }
    // Writing back what is already there loses nothing, so no question is asked. This is what lets
    // a user save prefilled keystore fields, or go back and press Save again, undisturbed.
    if (slot.same && slot.same(kept.value()))
        return true;
    m_pending = then;
    m_replaceQuestion = slot.question;
    return false;
}

// Carries out the action the user agreed to. The parked state is taken out first, so a second call
// finds nothing pending and writes nothing.
QCoro::Task<void> ReleaseNeedsSheetModel::confirmReplacement()
{
    QPointer self(this);
    const Pending pending = std::exchange(m_pending, Pending::none);
    m_replaceQuestion.reset();
    // An unreadable record is copied aside before anything replaces it; without the copy nothing
    // is written.
    if (const auto aside = std::exchange(m_asideSlot, std::nullopt); aside && pending != Pending::none) {
        try {
            SecretRecordCoding::keepAside(*aside);
        } catch (const std::exception &error) {
            setError(UserFacing::report(error, UserFacing::Activity::credentials));
            Q_EMIT changed();
            co_return;
        }
    }
    // Covers this one action only and is cleared below, so the next step's kept record is asked
    // about in its turn.
    m_replaceConfirmed = true;
    switch (pending) {
    case Pending::none:
        break;
    case Pending::saveStep:
        saveCurrentStep();
        break;
    case Pending::createKeystore:
        co_await makeKeystore();
        break;
    }
    // Making a keystore takes time, and the sheet may have been closed and destroyed meanwhile; no
    // member may be touched then.
    if (!self)
        co_return;
    m_replaceConfirmed = false;
    readDamage();
    Q_EMIT changed();
}

// Gathers for one need its keyring slot, the two questions, the test for a usable record and the
// test for an equal one. Needs without a signing record get a null slot, which callers read as
// nothing to ask. The tests read the model's fields when they are called, not when this is built,
// so the result must not outlive the model.
ReleaseNeedsSheetModel::Kept ReleaseNeedsSheetModel::keptFor(ReleaseNeed need) const
{
    const QString &target = m_blocked.targetName;
    switch (need) {
    case ReleaseNeed::distributionCertificate:
        return {SigningSlots::distributionCertificate(),
            QStringLiteral("A distribution certificate is already kept, and every target and project signs with it. "
                           "Replacing it makes all of them sign with this one."),
            keptCertificatePasswordWrong()
                ? QStringLiteral("The password kept with the distribution certificate doesn't open it, and every target "
                                 "and project signs with it. The one kept now is set aside in the keyring. Replacing it "
                                 "makes all of them sign with this one.")
                : QStringLiteral("The kept distribution certificate can't be read, and every target and project signs "
                                 "with it. The unreadable copy is kept aside in the keyring. Replacing it makes all of "
                                 "them sign with this one."),
            [this](const QByteArray &kept) {
                // Decoding isn't enough here: a record that reads well but was found unusable with
                // its password also counts as damaged, in step with readDamage().
                const auto certificate = keptRecord<SigningCertificate>(kept);
                return certificate && !keptCertificateUnusable(*certificate);
            },
            [this](const QByteArray &kept) {
                // File name and import time are left out of the comparison: choosing the same .p12
                // again with the same password is no replacement.
                const auto certificate = keptRecord<SigningCertificate>(kept);
                return certificate && certificate->p12Base64 == m_p12Base64 && certificate->p12Password == m_p12Password;
            }};
    case ReleaseNeed::provisioningProfile:
        return {SigningSlots::provisioningProfile(m_target->id(), AppleProfileKind::ios),
            QStringLiteral("A provisioning profile is already kept for ") + target + QStringLiteral(". Replacing it makes ")
                + target + QStringLiteral(" sign with this one."),
            QStringLiteral("The kept provisioning profile for ") + target
                + QStringLiteral(" can't be read. The unreadable copy is kept aside in the keyring. Replacing it makes ")
                + target + QStringLiteral(" sign with this one."),
            decodes<IOSProvisioningProfile>, [this](const QByteArray &kept) {
                const auto profile = keptRecord<IOSProvisioningProfile>(kept);
                return profile && profile->profileBase64 == m_profileBase64 && profile->profileName == m_profileName;
            }};
    case ReleaseNeed::androidKeystore:
        return {m_target->id(), keystoreQuestion(target), damagedKeystoreQuestion(target), decodes<ReleaseKeystore>,
            [this](const QByteArray &kept) {
                // The alias is trimmed as it is when saved. Otherwise " upload" would look
                // different from the kept "upload" and raise a question over nothing. A record
                // that doesn't decode compares as different.
                return keptRecord<ReleaseKeystore>(kept)
                    == ReleaseKeystore {m_keystoreBase64, m_storePassword, m_keyPassword, trimBlanks(m_keyAlias)};
            }};
    case ReleaseNeed::appleTeamID:
    case ReleaseNeed::appStoreConnectKey:
    case ReleaseNeed::playServiceAccount:
        break;
    }
    return {};
}

bool ReleaseNeedsSheetModel::mayWriteStep(ReleaseNeed need)
{
    const Kept kept = keptFor(need);
    return kept.slot.isNull() || mayWrite(kept, Pending::saveStep);
}

// Finds out whether a save that ended without an answer reached the keyring, by comparing the slot
// with what the fields hold. A step that landed goes on to the next need, while a created keystore
// has its target updated and the page stays, since the user still has to press Save.
void ReleaseNeedsSheetModel::settleUnconfirmedSave()
{
    if (m_unconfirmed == Unconfirmed::none)
        return;
    const auto need
        = m_unconfirmed == Unconfirmed::createdKeystore ? std::optional(ReleaseNeed::androidKeystore) : currentNeed();
    const Kept record = need ? keptFor(*need) : Kept {};
    if (record.slot.isNull()) {
        m_unconfirmed = Unconfirmed::none;
        return;
    }
    const SecretRead<QByteArray> kept = SecretRecordCoding::secret(record.slot);
    // Still no answer: the unconfirmed state is kept, so the next answeredAgain tries once more.
    if (kept.cannotTell())
        return;
    const bool landed = kept.isFound() && record.same(kept.value());
    // Taken out before acting, because saveCurrentStep() below may itself end unconfirmed and set
    // it anew.
    const Unconfirmed which = std::exchange(m_unconfirmed, Unconfirmed::none);
    if (which == Unconfirmed::createdKeystore) {
        if (landed) {
            m_keystoreStored = true;
            // Makes up for what makeKeystore() skipped when its save was cut short: the alias on
            // the target and the saved context.
            m_target->setAndroidKeyAlias(trimBlanks(m_keyAlias));
            saveContext();
            setError(std::nullopt);
        } else {
            setError(QStringLiteral("The system keyring didn't keep the new keystore, so Brevano doesn't have it. "
                                    "Create it again, or choose the file you saved."));
        }
        return;
    }
    if (landed) {
        // Kept after all: the step goes on as a save the keyring confirmed (writing the same
        // record again changes nothing).
        saveCurrentStep();
        return;
    }
    setError(QStringLiteral("The system keyring didn't keep it, so nothing was saved. Press Save to try again."));
}

QString ReleaseNeedsSheetModel::unconfirmedText()
{
    return QStringLiteral("Couldn't confirm the save: the system keyring didn't answer in time. Brevano checks again "
                          "once it answers.");
}

std::optional<Alert> ReleaseNeedsSheetModel::replaceAlert() const
{
    if (!m_replaceQuestion)
        return std::nullopt;
    QString title = QStringLiteral("Replace what is kept?");
    // The fallback stands for no particular need; it leads to the general title set above.
    switch (currentNeed().value_or(ReleaseNeed::appleTeamID)) {
    case ReleaseNeed::distributionCertificate:
        title = QStringLiteral("Replace the distribution certificate?");
        break;
    case ReleaseNeed::provisioningProfile:
        title = QStringLiteral("Replace the provisioning profile?");
        break;
    case ReleaseNeed::androidKeystore:
        title = QStringLiteral("Replace the upload keystore?");
        break;
    case ReleaseNeed::appleTeamID:
    case ReleaseNeed::appStoreConnectKey:
    case ReleaseNeed::playServiceAccount:
        break;
    }
    return ReplaceQuestion::alert(title, *m_replaceQuestion);
}

// The user's no: the parked action is dropped and the slot stays as it is. What was entered
// remains in the fields, so Save asks again.
void ReleaseNeedsSheetModel::keepKept()
{
    m_pending = Pending::none;
    m_asideSlot.reset();
    m_replaceQuestion.reset();
    Q_EMIT changed();
}

void ReleaseNeedsSheetModel::goBack()
{
    if (m_index <= 0)
        return;
    --m_index;
    Q_EMIT changed();
}

void ReleaseNeedsSheetModel::close()
{
    Q_EMIT dismissRequested();
}

// A keyring status is held only together with a message, so clearing the error also takes the
// unlock action away.
void ReleaseNeedsSheetModel::setError(std::optional<QString> error, std::optional<SecretStore::Status> keyring)
{
    m_error = std::move(error);
    m_errorKeyring = m_error ? keyring : std::nullopt;
}

void ReleaseNeedsSheetModel::setError(const std::exception &error)
{
    std::optional<SecretStore::Status> keyring;
    // When the keyring itself refused, its status is kept beside the text, so errorKeyringTitle()
    // can offer the matching action.
    if (const auto *refused = dynamic_cast<const SecretStoreError *>(&error))
        keyring = refused->status();
    setError(UserFacing::report(error, UserFacing::Activity::credentials), keyring);
}

QString ReleaseNeedsSheetModel::errorKeyringTitle() const
{
    return m_errorKeyring ? KeyringDoubt::actionTitle(*m_errorKeyring) : QString();
}

void ReleaseNeedsSheetModel::saveContext()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const std::exception &) {
        // The change stays in the context; its next save takes it along.
    }
}

// Stores just the credential's ID on the target. Nothing is written to the keyring, so there is no
// replacement to ask about and the step is done.
void ReleaseNeedsSheetModel::useCredential(const std::shared_ptr<CredentialSet> &credential)
{
    setError(std::nullopt);
    m_target->setStoreCredentialID(credential->id());
    saveContext();
    advance();
}

void ReleaseNeedsSheetModel::addCredential()
{
    const auto store = currentStoreType();
    if (!store)
        return;
    // Marks the wizard as open before it starts, since wizardClosed() relies on this to tell
    // whether there is still something to end.
    m_wizardStore = store;
    Q_EMIT changed();
    if (!m_services.openWizard)
        return;
    QPointer self(this);
    // Both callbacks can come after the sheet is gone, so each tests the guarded pointer first.
    m_services.openWizard(*store, m_project ? m_project->name() : QString(),
        [self](std::shared_ptr<CredentialSet> saved) {
            if (self)
                self->wizardFinished(saved);
        },
        [self] {
            if (self)
                self->wizardClosed();
        });
}

void ReleaseNeedsSheetModel::wizardFinished(const std::shared_ptr<CredentialSet> &credential)
{
    // Cleared first, so a close reported after the result finds no open wizard and does nothing.
    // An empty result leaves the step where it is.
    m_wizardStore.reset();
    if (!credential) {
        Q_EMIT changed();
        return;
    }
    m_target->setStoreCredentialID(credential->id());
    saveContext();
    advance();
}

void ReleaseNeedsSheetModel::wizardClosed()
{
    if (!m_wizardStore)
        return;
    m_wizardStore.reset();
    Q_EMIT changed();
}

// Writes the current step and moves on. A refusal, an open question or a failed write returns
// before advance(), so the user stays on the step with the entered values.
void ReleaseNeedsSheetModel::saveCurrentStep()
{
    const auto need = currentNeed();
    if (!need || !canSave())
        return;
    setError(std::nullopt);
    // This attempt takes the place of an earlier unconfirmed one, which must not be settled on top
    // of it.
    m_unconfirmed = Unconfirmed::none;
    m_replaceQuestion.reset();
    if (!mayWriteStep(*need)) {
        Q_EMIT changed();
        return;
    }
    try {
        switch (*need) {
        case ReleaseNeed::distributionCertificate: {
            SigningCertificate certificate;
            certificate.p12Base64 = m_p12Base64;
            certificate.p12Password = m_p12Password;
            certificate.fileName = m_p12FileName;
            certificate.importedAt = QDateTime::currentDateTimeUtc();
            // The one shared slot: every target and project signs with this certificate.
            certificate.save(SigningSlots::distributionCertificate());
            // Follows the save on purpose: if writing the certificate throws, the target keeps its
            // former signing mode. The profile and keystore steps keep the same order.
            m_target->setSigningRaw(rawValue(ReleaseSigning::manual));
            break;
        }
        case ReleaseNeed::provisioningProfile: {
            const IOSProvisioningProfile profile {m_profileBase64, m_profileName, m_profileFileName};
            profile.save(m_target->id(), AppleProfileKind::ios);
            m_target->setSigningRaw(rawValue(ReleaseSigning::manual));
            break;
        }
        case ReleaseNeed::appleTeamID:
            // Lives on the target and not in the keyring, so it is stored by saveContext() below.
            m_target->setTeamID(trimBlanks(m_teamID));
            break;
        case ReleaseNeed::androidKeystore: {
            // Trimmed once and used for both the record and the target, so the two name the same
            // key.
            const QString alias = trimBlanks(m_keyAlias);
            const ReleaseKeystore keystore {m_keystoreBase64, m_storePassword, m_keyPassword, alias};
            keystore.save(m_target->id());
            m_target->setAndroidKeyAlias(alias);
            break;
        }
        case ReleaseNeed::appStoreConnectKey:
        case ReleaseNeed::playServiceAccount:
            // canSave() already turns these two away; the cases are here to keep the switch
            // complete.
            return;
        }
    } catch (const SecretWriteUnconfirmed &) {
        // Neither success nor failure: the record may have been stored. The step waits here, and
        // settleUnconfirmedSave() decides when the keyring answers. This handler must stay ahead
        // of the general one, which would report a plain failure.
        m_unconfirmed = Unconfirmed::step;
        setError(unconfirmedText());
        Q_EMIT changed();
        return;
    } catch (const std::exception &error) {
        setError(error);
        Q_EMIT changed();
        return;
    }
    saveContext();
    advance();
}

void ReleaseNeedsSheetModel::advance()
{
    // With two needs, index 0 moves on to 1 and index 1 finishes.
    if (m_index < m_blocked.needs.size() - 1) {
        ++m_index;
        Q_EMIT changed();
        return;
    }
    Haptics::perform();
    finish();
}

// Ends the sheet. The flag is set before the callback, so the release is started once even if this
// is reached again, for instance from inside the callback.
void ReleaseNeedsSheetModel::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_onSatisfied)
        m_onSatisfied();
    Q_EMIT changed();
    Q_EMIT dismissRequested();
}

// Reads a picked file and shows the reason when it is refused. An empty result can also mean that
// the model was destroyed while waiting, so callers must test their own guarded pointer before
// touching a member.
QCoro::Task<std::optional<QByteArray>> ReleaseNeedsSheetModel::readPicked(QString path)
{
    QPointer self(this);
    std::optional<QByteArray> bytes;
    std::optional<QString> refused;
    try {
        bytes = co_await m_services.readFile(path);
    } catch (const BrevanoError &error) {
        // Only noted here and shown after the pointer test below, because setting the error needs
        // a model that still exists.
        refused = error.userMessage();
    }
    if (!self)
        co_return std::nullopt;
    if (refused) {
        setError(*refused);
        Q_EMIT changed();
    }
    co_return bytes;
}

QCoro::Task<void> ReleaseNeedsSheetModel::loadCertificateFile(QString path)
{
    QPointer self(this);
    const auto bytes = co_await readPicked(path);
    if (!self || !bytes)
        co_return;
    m_p12Base64 = QString::fromLatin1(bytes->toBase64());
    m_p12FileName = fileName(path);
    setError(std::nullopt);
    Q_EMIT changed();
    // A password may have been typed before the file was picked, so the new file is tried at once.
    checkCertificate();
}

// Accepts a profile once its name can be read and its app fits. The fields are set after both
// tests, so a refused file leaves an earlier choice untouched.
QCoro::Task<void> ReleaseNeedsSheetModel::loadProfileFile(QString path)
{
    QPointer self(this);
    const auto bytes = co_await readPicked(path);
    if (!self || !bytes)
        co_return;
    const auto name = IOSProvisioningProfile::readProfileName(*bytes);
    if (!name) {
        setError(QStringLiteral("That file isn't a provisioning profile. Download the App Store profile for this app "
                                "from the developer portal."));
        Q_EMIT changed();
        co_return;
    }
    const QString app = trimBlanks(m_target->bundleID().value_or(QString()));
    const auto profileApp = IOSProvisioningProfile::readBundleID(*bytes);
    // A profile for com.example.shop is refused for com.example.mail, while one ending in * is let
    // through as a wildcard. If either ID is unknown there is nothing to compare and the file is
    // accepted.
    if (profileApp && !app.isEmpty() && *profileApp != app && !profileApp->endsWith(u'*')) {
        setError(QStringLiteral("That profile is for ") + *profileApp + QStringLiteral(", but this app is ") + app
            + QStringLiteral(". Download the App Store profile for ") + app + u'.');
        Q_EMIT changed();
        co_return;
    }
    m_profileBase64 = QString::fromLatin1(bytes->toBase64());
    m_profileFileName = fileName(path);
    m_profileName = *name;
    setError(std::nullopt);
    Q_EMIT changed();
}

QCoro::Task<void> ReleaseNeedsSheetModel::loadKeystoreFile(QString path)
{
    QPointer self(this);
    const auto bytes = co_await readPicked(path);
    if (!self || !bytes)
        co_return;
    m_keystoreBase64 = QString::fromLatin1(bytes->toBase64());
    m_keystoreFileName = fileName(path);
    // An alias the user has typed stays, as the imported file may hold its key under another name
    // than "upload".
    if (m_keyAlias.isEmpty())
        m_keyAlias = QStringLiteral("upload");
    setError(std::nullopt);
    Q_EMIT changed();
}

// Starts a new keystore if the slot is free, and otherwise leaves the question. After a yes,
// confirmReplacement() goes straight to makeKeystore(), which is why the test for a creation
// already running stands in both.
QCoro::Task<void> ReleaseNeedsSheetModel::createKeystore()
{
    if (m_creatingKeystore)
        co_return;
    setError(std::nullopt);
    m_replaceQuestion.reset();
    Kept kept = keptFor(ReleaseNeed::androidKeystore);
    // Any keystore kept is asked about: a new one is never the same.
    kept.same = {};
    if (!mayWrite(kept, Pending::createKeystore)) {
        Q_EMIT changed();
        co_return;
    }
    co_await makeKeystore();
}

QCoro::Task<void> ReleaseNeedsSheetModel::makeKeystore()
{
    if (m_creatingKeystore)
        co_return;
    setError(std::nullopt);
    QString alias = trimBlanks(m_keyAlias);
    if (alias.isEmpty())
        alias = QStringLiteral("upload");
    // Made before the running flag is set, so a failure here can return without having to take the
    // flag back.
    QString password;
    try {
        password = ReleaseKeystore::randomPassword(keystorePasswordLength);
    } catch (const std::exception &error) {
        setError(UserFacing::report(error, UserFacing::Activity::file));
        Q_EMIT changed();
        co_return;
    }
    // Set before the wait: a second press while the keystore is being generated returns at once
    // instead of making another key.
    m_creatingKeystore = true;
    Q_EMIT changed();

    QPointer self(this);
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        auto generation = m_services.generateKeystore(alias, password);
        QByteArray made = co_await std::move(generation);
        bytes = std::move(made);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::file);
    }
    // If the sheet has gone meanwhile, the new keystore is dropped; nothing has been stored or put
    // on the target yet.
    if (!self)
        co_return;
    m_creatingKeystore = false;
    if (!bytes) {
        setError(failure);
        Q_EMIT changed();
        co_return;
    }
    // The fields are filled before the write. If the save fails the user can still press Save, and
    // if it stays unconfirmed, settleUnconfirmedSave() has these values to compare with the slot.
    m_keyAlias = alias;
    m_storePassword = password;
    m_keyPassword = password;
    m_keystoreBase64 = QString::fromLatin1(bytes->toBase64());
    m_keystoreFileName = alias + QStringLiteral(".jks");
    // Kept under the target at once: a keystore held only by the sheet would be lost with it,
    // and every later update must be signed with this one key.
    try {
        const ReleaseKeystore keystore {m_keystoreBase64, password, password, alias};
        keystore.save(m_target->id());
        m_target->setAndroidKeyAlias(alias);
        // Reached only when the save went through. keystoreExportFinished() uses it to say whether
        // the app holds the keystore when writing the file fails.
        m_keystoreStored = true;
        saveContext();
    } catch (const SecretWriteUnconfirmed &) {
        m_unconfirmed = Unconfirmed::createdKeystore;
        setError(unconfirmedText());
    } catch (const std::exception &error) {
        setError(error);
    }
    // The export is offered even when the keyring save failed or wasn't confirmed, so the user can
    // still get a copy of the key as a file.
    m_keystoreDoc = *bytes;
    Q_EMIT changed();
    Q_EMIT exportRequested();
}

// Called with no text when the export went well. The document is let go either way, and the fields
// keep the keystore for the Save that follows.
void ReleaseNeedsSheetModel::keystoreExportFinished(const std::optional<QString> &failure)
{
    m_keystoreDoc.reset();
    if (failure) {
        const QString text = *failure;
        // When the app holds the keystore, the message says so first, because only the extra file
        // is missing. Otherwise the plain reason is shown, with no claim that anything was saved.
        setError(m_keystoreStored
                ? QStringLiteral("The keystore was created and saved in the app, but writing the file failed: ") + text
                : text);
    }
    Q_EMIT changed();
}
