/*
 * Turns the profile store's state, the last doubt about the keyring and the settled promises into
 * one notice with a title, a message and one button. The only state kept here is `m_told`, the
 * news that tell() adds and retry() empties; the rest is worked out afresh on request, so
 * `changed` just asks the view to read again. Trouble with the keyring comes first: while
 * keyringShown() is true the news stays in the list, and it shows once the trouble is over.
 * retry() then puts the news away, opens the waiting profile or reads the keyring again.
 */
#include "app/ui/core/KeyringNotice.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/WaitingTokenSave.h"

#include <algorithm>
#include "app/ui/core/WaitingProfileGate.h"

using Status = SecretStore::Status;

namespace {

// The opening quote mark also matters to message(): a quoted name never starts with a lower-case
// letter, so it is left as the user wrote it at the start of a sentence.
QString quoted(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

KeyringNotice::KeyringNotice(ProfileStore &profiles, WaitingProfileGate *gate, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_gate(gate)
{
    // The gate is optional. Without one ready() stays false, so the button never offers Open and
    // retry() goes to the store instead.
    if (m_gate)
        connect(m_gate, &WaitingProfileGate::changed, this, &KeyringNotice::changed);
    connect(&m_profiles, &ProfileStore::keyringChanged, this, &KeyringNotice::changed);
    connect(&m_profiles, &ProfileStore::profilesChanged, this, &KeyringNotice::changed);
    // The busy count changes both the text for a waiting profile and whether Open is enabled, so
    // the view has to read again when a publish or release starts or ends.
    connect(&m_profiles, &ProfileStore::busyCountChanged, this, &KeyringNotice::changed);
    connect(&WaitingTokenSave::shared(), &WaitingTokenSave::changed, this, &KeyringNotice::changed);
    connect(&KeyringPromises::shared(), &KeyringPromises::settled, this, &KeyringNotice::settled);
    // `this` is the context object, so Qt drops the connection with the notice and the lambda
    // can't run on a destroyed one, though the shared sender may live on.
    connect(&WaitingTokenSave::shared(), &WaitingTokenSave::ended, this,
        [this](WaitingTokenSave::Outcome outcome, Status status) {
            using Outcome = WaitingTokenSave::Outcome;
            switch (outcome) {
            case Outcome::saved:
                tell(tr("The keyring is ready: Brevano saved the tested AI token in it."), Told::Kind::good);
                break;
            // A complete sentence with its own way out, so it is `notMadeOwn`: it counts as a
            // change not made in the title but isn't joined to the list that message() builds from
            // `notMade` entries.
            case Outcome::anotherKept:
                tell(tr("Brevano didn't save the tested AI token: the keyring holds another one, which it replaces "
                        "only when you say so. To replace it, paste yours again in Settings → AI."),
                    Told::Kind::notMadeOwn);
                break;
            case Outcome::refused:
                tell(tr("Brevano couldn't save the tested AI token: %1 Paste it again in Settings → AI.")
                         .arg(SecretStore::describe(status)),
                    Told::Kind::notMadeOwn);
                break;
            case Outcome::unconfirmed:
                break; // the keyring layer tells it once the keyring answers
            }
        });
}

void KeyringNotice::tell(const QString &sentence, Told::Kind kind)
{
    if (sentence.isEmpty())
        return;
    // The same sentence is kept once, and a repeat sends no signal. Two failed saves of the AI
    // token give one entry, so the title says "Change not made" and not "Changes not made".
    for (const Told &told : m_told) {
        if (told.sentence == sentence)
            return;
    }
    m_told.append({sentence, kind});
    Q_EMIT changed();
}

// Turns one settled change into news. A change without a name is dropped first, even one left from
// the last quit, so changeName() decides what the user hears of at all.
void KeyringNotice::settled(const KeyringPromises::Settled &settled)
{
    const QString name = changeName(settled.change);
    if (name.isEmpty())
        return;
    const QString where = redoPlace(settled.change);
    if (settled.change.atLastQuit) {
        // Named whatever the keyring turned out to hold: the user never heard how it ended.
        const bool made = settled.outcome == KeyringPromises::Outcome::made;
        // The outcome means different things for the two kinds: an item found proves little about
        // a write, while a removal that was made is certain. Hence four sentences and three kinds
        // of news.
        const bool write = settled.change.kind == KeyringPromises::Kind::write;
        QString how;
        // Nothing of the bytes was recorded, so a write found is only an item found: it may be the
        // one saved before.
        if (write)
            how = made ? tr("It holds one, which may be the one saved before: to be sure, make it again in %1.").arg(where)
                       : tr("It didn't keep it: make it again in %1.").arg(where);
        else
            how = made ? tr("It's done now.") : tr("It wasn't done: make it again in %1.").arg(where);
        // A removal that was made is `atQuit` and counts as good news, a write that was found is
        // `unsure`, and either one not made is `notMadeOwn`. For a found write of the AI token the
        // text reads "The keyring hadn't confirmed saving the AI token when Brevano quit. It holds
        // one, …", under the title "Change not confirmed".
        tell(tr("The keyring hadn't confirmed %1 when Brevano quit.").arg(name) + QLatin1Char(' ') + how,
            !made ? Told::Kind::notMadeOwn : write ? Told::Kind::unsure : Told::Kind::atQuit);
        return;
    }
    // Success in this run is passed over in silence; only changes from the last quit are told when
    // they were made.
    if (settled.outcome == KeyringPromises::Outcome::made)
        return;
    // Only a fragment, such as "saving the AI token (make it again in Settings → AI)". message()
    // puts it after a colon and adds the full stop, so it must not become a sentence of its own.
    tell(tr("%1 (make it again in %2)").arg(name, where), Told::Kind::notMade);
}

QString KeyringNotice::redoPlace(const KeyringPromises::Change &change) const
{
    // Matches the bare service and its per-profile forms. With the service "x", both "x" and
    // "x.profile.1" match, but "x2" and "x.other" don't, since the whole ".profile." part has to
    // follow.
    const auto of = [&](const QString &service) {
        return change.service == service || change.service.startsWith(service + QStringLiteral(".profile."));
    };
    if (of(KeychainStore::service()))
        return tr("Settings → AI");
    if (of(CredentialSync::secretService())) {
        // The row tells a GitHub account from a store credential, which are made again in
        // different places. Without a row, as for another profile's secret, the answer below names
        // both places it may be.
        if (const auto credential = credentialOf(change)) {
            if (credential->type() == CredentialType::github)
                return tr("the GitHub accounts of a project's Git pane");
            return tr("Settings → Store credentials");
        }
        return tr("Settings → Store credentials, or the project's release setup");
    }
    return tr("the profile menu");
}

std::shared_ptr<CredentialSet> KeyringNotice::credentialOf(const KeyringPromises::Change &change) const
{
    // Only the profile open now has its rows here; a secret of another one is named by its kind.
    if (change.service != ProfileSpace::currentScopedKey(CredentialSync::secretService()))
        return nullptr;
    // The store may have no container, and a container may have no main context; both end here as
    // "no row", and the callers fall back to general words.
    ModelContainer *container = m_profiles.container();
    ModelContext *context = container ? container->mainContext() : nullptr;
    if (!context)
        return nullptr;
    // The account of a credential's secret is read as the row's id. Text that is no UUID gives a
    // null id, which stops here before the rows are fetched.
    const QUuid id = QUuid::fromString(change.account);
    if (id.isNull())
        return nullptr;
    for (const auto &credential : context->fetch<CredentialSet>()) {
        if (credential->id() == id)
            return credential;
    }
    // The row can be gone by the time the keyring answers, for instance once the credential is
    // deleted, so callers must expect null even for the open profile.
    return nullptr;
}

QString KeyringNotice::changeName(const KeyringPromises::Change &change) const
{
    using Kind = KeyringPromises::Kind;
    // Items of every profile: the service's own name, with the profile's suffix after it.
    const auto of = [&](const QString &service) {
        return change.service == service || change.service.startsWith(service + QStringLiteral(".profile."));
    };
    if (of(KeychainStore::service())) {
        // A removal not made again stays hidden from every reader, as the user was told.
        if (change.kind == Kind::write)
            return tr("saving the AI token");
        // The empty name makes settled() stop without a word. Only a removal left from the last
        // quit gets a name here.
        return change.atLastQuit ? tr("removing the AI token") : QString();
    }
    if (of(CredentialSync::secretService())) {
        const bool write = change.kind == Kind::write;
        // Tested before the row is looked up, so such an account is told as a copy of a record and
        // never under a credential's name.
        if (change.account.contains(QStringLiteral(".damaged")))
            return write ? tr("keeping a copy of a record that can't be read (the record was not replaced)")
                         : tr("deleting a copy of a record that couldn't be read");
        if (const auto credential = credentialOf(change)) {
            const QString name = quoted(credential->name());
            // There is no default on purpose of the flow: a type without a case leaves the switch
            // and gets the general words below, as a secret without a row does.
            switch (credential->type()) {
            case CredentialType::appStoreConnect:
                return write ? tr("saving the App Store Connect key %1").arg(name)
                             : tr("deleting the App Store Connect key %1").arg(name);
            case CredentialType::googlePlay:
                return write ? tr("saving the Google Play service account %1").arg(name)
                             : tr("deleting the Google Play service account %1").arg(name);
            case CredentialType::github:
                return write ? tr("saving the token of the GitHub account %1").arg(name)
                             : tr("deleting the token of the GitHub account %1").arg(name);
            }
        }
        return write ? tr("saving a signing file or keystore") : tr("deleting a store key, token or signing file");
    }
    // A profile's deletion is told by the profile store itself.
    if (change.service == ProfileStore::profilesService() && change.kind == Kind::write)
        return tr("saving a profile");
    // Empty means "say nothing" to settled(). A profile's deletion ends here, as does a change to
    // a service that none of the tests above match.
    return {};
}

Status KeyringNotice::keyringStatus() const
{
    // The order sets which trouble is told. A list that could not be read wins over a missing
    // keyring, and the doubt left by other reads counts only when neither applies.
    if (m_profiles.listStatus() != Status::success)
        return m_profiles.listStatus();
    if (m_profiles.keyring().hasNoKeyring())
        return Status::noKeyring;
    return KeyringAnswers::shared().doubt();
}

bool KeyringNotice::keyringShown() const
{
    // Nothing is told of a keyring that has not answered yet; the first reading's answer is.
    if (m_profiles.isListPending())
        return false;
    // A waiting profile is enough by itself, even when the status is `success`: that is how
    // "Profile ready" stays on screen after the keyring has answered.
    return m_profiles.waitingProfile() || keyringStatus() != Status::success;
}

bool KeyringNotice::shown() const
{
    // News waits for the first reading of the list too, so it can't appear before it is known
    // whether there is trouble that goes first.
    return keyringShown() || (!m_profiles.isListPending() && !m_told.isEmpty());
}

QString KeyringNotice::waitingProfileName(const ProfileStore &profiles)
{
    const auto &waiting = profiles.waitingProfile();
    // A profile can wait before its name is known, so both the profile and its name are checked.
    // The fallback also covers a store where nothing waits.
    if (waiting && waiting->name)
        return quoted(*waiting->name);
    return tr("the profile you used last");
}

QString KeyringNotice::mainProfileName() const
{
    for (const Profile &profile : m_profiles.profiles()) {
        if (profile.id == ProfileSpace::defaultID())
            return profile.name;
    }
    // Used while the list has no entry with the default id, so the message can still name the
    // profile that is open.
    return Profile::personal().name;
}

bool KeyringNotice::isGoodNews() const
{
    // tellsNotMade() has to come first: `all_of` is true for an empty list, which would turn the
    // notice green with no news at all. One `unsure` entry among good ones is enough to make this
    // false.
    return tellsNotMade() && std::all_of(m_told.cbegin(), m_told.cend(), [](const Told &told) {
        return told.kind == Told::Kind::good || told.kind == Told::Kind::atQuit;
    });
}

bool KeyringNotice::ready() const
{
    // keyringShown() keeps this apart from tellsNotMade(), which needs the opposite, so the button
    // can't mean Open and OK at once. A true result also proves that `m_gate` is not null, which
    // retry() relies on.
    return m_gate && m_gate->holds() && keyringShown() && !m_profiles.isUnlocking();
}

QString KeyringNotice::title() const
{
    if (!shown())
        return {};
    if (tellsNotMade()) {
        // The worst news names the whole list. One change not made beside a saved token gives
        // "Change not made"; with two unsure changes and one saved token the first count is 0, and
        // the title is "Changes not confirmed".
        const auto count = std::count_if(m_told.cbegin(), m_told.cend(),
            [](const Told &told) { return told.kind == Told::Kind::notMade || told.kind == Told::Kind::notMadeOwn; });
        if (count > 0)
            return count == 1 ? tr("Change not made") : tr("Changes not made");
        const auto unsure = std::count_if(
            m_told.cbegin(), m_told.cend(), [](const Told &told) { return told.kind == Told::Kind::unsure; });
        if (unsure > 0)
            return unsure == 1 ? tr("Change not confirmed") : tr("Changes not confirmed");
        if (std::any_of(m_told.cbegin(), m_told.cend(), [](const Told &told) { return told.kind == Told::Kind::atQuit; }))
            return tr("Looked at after the last quit");
        return tr("AI token saved");
    }
    // An open prompt goes before the waiting profile and the status, since its answer may change
    // both.
    if (m_profiles.isUnlocking())
        return keyringStatus() == Status::noKeyring ? tr("Creating the keyring") : tr("Waiting for the keyring");
    if (ready())
        return tr("Profile ready");
    // Reached only when the profile isn't ready. A failure belongs to the profile itself, so it
    // gets a title of its own rather than one that blames the keyring.
    const auto &waiting = m_profiles.waitingProfile();
    if (waiting)
        return waiting->failure ? tr("Profile not open") : tr("Profile waiting for the keyring");
    switch (keyringStatus()) {
    case Status::locked:
        return tr("Keyring locked");
    case Status::notAnswering:
        return tr("Keyring not answering");
    case Status::unavailable:
        return tr("No keyring");
    case Status::noSessionBus:
        return tr("No session bus");
    case Status::noKeyring:
        return tr("No keyring yet");
    default:
        return tr("Keyring unreadable");
    }
}

QString KeyringNotice::message() const
{
    if (!shown())
        return {};
    if (tellsNotMade()) {
        // Fragments and full sentences are sorted apart, because only the fragments can share one
        // sentence.
        QStringList notMade;
        QStringList sentences;
        for (const Told &told : m_told) {
            if (told.kind == Told::Kind::notMade)
                notMade << told.sentence;
            else
                sentences << told.sentence;
        }
        // The joined sentence goes to the front, whatever the order in which the news came.
        // Entries "good S", "a" and "b", the last two `notMade`, read as "…didn't make them: a; b.
        // S".
        if (!notMade.isEmpty())
            sentences.prepend(notMade.size() == 1
                    ? tr("Brevano couldn't confirm a change while the system keyring didn't answer, and the keyring "
                         "didn't make it: %1.")
                          .arg(notMade.first())
                    : tr("Brevano couldn't confirm some changes while the system keyring didn't answer, and the "
                         "keyring didn't make them: %1.")
                          .arg(notMade.join(QStringLiteral("; "))));
        return sentences.join(QLatin1Char(' '));
    }
    const auto &waiting = m_profiles.waitingProfile();
    const QString meanwhile = tr("Meanwhile your profile %1 is open.").arg(quoted(mainProfileName()));
    if (!waiting) {
        if (m_profiles.isUnlocking() && keyringStatus() == Status::noKeyring)
            return tr("Brevano is waiting for your desktop to create the keyring. Choose its password where your "
                      "desktop asks for it.");
        if (m_profiles.isUnlocking())
            return tr("Brevano is waiting for the system keyring to be unlocked, to show all your profiles and "
                      "use your store keys and tokens. Enter the keyring's password where your desktop asks for it.");
        // A keyring found missing while the list was not whole is told as the title tells it.
        if (m_profiles.listStatus() == Status::success || keyringStatus() == Status::noKeyring)
            return doubtMessage();
        // Success and a missing keyring have returned above, so these cases are about a list that
        // could not be read whole. That is why they speak of profiles as well as of keys and
        // tokens.
        switch (m_profiles.listStatus()) {
        case Status::locked:
            return tr("The system keyring is locked, so Brevano can't show all your profiles or use your store keys "
                      "and tokens. Unlock it to use them.");
        case Status::notAnswering:
            return tr("The system keyring does not answer, so Brevano can't show all your profiles or use your store "
                      "keys and tokens. They're back as soon as it answers.");
        case Status::unavailable:
            return tr("No system keyring is running (such as GNOME Keyring or KWallet), so Brevano can't show other "
                      "profiles or use store keys and tokens. Start one, then try again.");
        case Status::noSessionBus:
            return tr("Brevano found no desktop session bus (D-Bus) to reach the system keyring over, so it can't "
                      "show other profiles or use store keys and tokens. Start Brevano from your desktop session, "
                      "then try again.");
        default:
            return tr("The system keyring could not be read, so Brevano can't show all your profiles or use your "
                      "store keys and tokens.");
        }
    }
    const QString name = waitingProfileName(m_profiles);
    // Both values go into one `arg` call, which fills the places in a single pass. Chained calls
    // would read a "%2" inside a profile's name as a place to fill.
    if (m_profiles.isUnlocking())
        return tr("Brevano is waiting for the system keyring to be unlocked to open %1. Enter the keyring's password "
                  "where your desktop asks for it. %2")
            .arg(name, meanwhile);
    // A failure is told before the reason is looked at, so a profile that could not be opened
    // isn't described as one that opens by itself later.
    if (waiting->failure)
        return tr("Brevano couldn't open %1: %2 %3").arg(name, *waiting->failure, meanwhile);
    // Filled with a text that still holds its %1; the name is put in at the end, where the two
    // closing sentences are added for all these reasons alike.
    QString why;
    // The name as the start of a sentence.
    const QString leading = name.at(0).isLower() ? name.at(0).toUpper() + name.mid(1) : name;
    // `success` means the keyring no longer holds the profile back, so the gate and the busy count
    // decide the words. Ready with one publish running: it can be opened later. Not ready with one
    // running: it opens by itself later. Neither: it is opening now.
    switch (waiting->reason) {
    case Status::success:
        if (ready() && m_profiles.busyCount() > 0)
            return tr("%1 is ready. You can open it once the current publish or release finishes. %2")
                .arg(leading, meanwhile);
        if (ready())
            return tr("%1 is ready. Choose Open when you want to switch to it; nothing you're working on is "
                      "interrupted until then. %2")
                .arg(leading, meanwhile);
        if (m_profiles.busyCount() > 0)
            return tr("%1 opens once the current publish or release finishes. %2").arg(leading, meanwhile);
        return tr("Opening %1\u2026").arg(name);
    case Status::locked:
        why = tr("Brevano couldn't open %1 because the system keyring is locked. It opens as soon as the keyring is "
                 "unlocked.");
        break;
    case Status::notAnswering:
        why = tr("Brevano couldn't open %1 because the system keyring does not answer. It opens as soon as the "
                 "keyring answers.");
        break;
    case Status::unavailable:
        why = tr("Brevano couldn't open %1 because no system keyring is running (such as GNOME Keyring or KWallet). "
                 "It opens once one runs.");
        break;
    case Status::noSessionBus:
        why = tr("Brevano couldn't open %1 because it found no desktop session bus (D-Bus) to reach the system "
                 "keyring over. Start Brevano from your desktop session to open it.");
        break;
    default:
        why = tr("Brevano couldn't open %1 because the system keyring could not be read. It opens as soon as it "
                 "can be.");
        break;
    }
    return why.arg(name) + QLatin1Char(' ') + tr("Nothing in the profile has changed.") + QLatin1Char(' ') + meanwhile;
}

// Adds the waiting token save to the keyring's trouble, but only while its page is closed, since
// an open page leaves the save in view there.
QString KeyringNotice::doubtMessage() const
{
    const QString text = keyringDoubtMessage();
    // A token save that waits for this keyring is named in the same words as where it was closed.
    if (WaitingTokenSave::shared().isWaiting() && !WaitingTokenSave::shared().pageOpen())
        return text + QLatin1Char(' ') + WaitingTokenSave::closedLine();
    return text;
}

QString KeyringNotice::keyringDoubtMessage() const
{
    // The list is whole: only the secrets wait for the keyring.
    switch (keyringStatus()) {
    case Status::locked:
        return tr("The system keyring is locked, so Brevano can't use your store keys and tokens. Unlock it to use "
                  "them.");
    case Status::notAnswering:
        return tr("The system keyring does not answer, so Brevano can't use your store keys and tokens. They're back "
                  "as soon as it answers.");
    case Status::unavailable:
        return tr("No system keyring is running (such as GNOME Keyring or KWallet), so Brevano can't use store keys "
                  "and tokens. Start one, then try again.");
    case Status::noSessionBus:
        return tr("Brevano found no desktop session bus (D-Bus) to reach the system keyring over, so it can't use "
                  "store keys and tokens. Start Brevano from your desktop session, then try again.");
    case Status::noKeyring: {
        const QString none = tr("Your desktop has no keyring yet, so Brevano can't keep store keys and tokens. Create "
                                "one to keep them: your desktop asks for its password.");
        // After the user has declined the desktop's prompt, the same advice is given with that
        // result in front, so the notice doesn't look as if nothing had happened.
        return m_profiles.keyring().creationDeclined() ? tr("No keyring was created.") + QLatin1Char(' ') + none
                                                       : none;
    }
    default:
        return tr("The system keyring could not be read, so Brevano can't use your store keys and tokens.");
    }
}

bool KeyringNotice::canRetry() const
{
    // The busy count blocks only Open. With one publish running, "OK" for news and "Unlock" for a
    // locked keyring still work, since neither switches the profile.
    return shown() && !m_profiles.isUnlocking() && !(ready() && m_profiles.busyCount() > 0);
}

QString KeyringNotice::retryTitle()
{
    return tr("Try Again");
}

QString KeyringNotice::actionTitle() const
{
    if (ready())
        return tr("Open");
    if (tellsNotMade())
        return tr("OK");
    const auto &waiting = m_profiles.waitingProfile();
    // A profile's own failure is mapped to `failed`, which has no case below and so gives "Try
    // Again", even if the keyring's reason would have offered Unlock.
    const Status why = waiting ? (waiting->failure ? Status::failed : waiting->reason) : keyringStatus();
    switch (why) {
    case Status::locked:
        return tr("Unlock");
    case Status::noKeyring:
        return tr("Create Keyring");
    default:
        return retryTitle();
    }
}

void KeyringNotice::retry()
{
    // Tested here as well as by the button's enabled state, because this is a public slot target
    // that other code can call at any time.
    if (!canRetry())
        return;
    // OK only empties the list and leaves the keyring alone. With no trouble and no news shown()
    // turns false, and the signal lets the view hide itself.
    if (tellsNotMade()) {
        m_told.clear();
        Q_EMIT changed();
        return;
    }
    if (ready())
        m_gate->open();
    else
        m_profiles.retryKeyring();
}
