/*
 * Stands between the profile store and the menu: it turns store and keyring state into texts and
 * flags, and runs switches as coroutines. Store signals are folded into one `changed`, after which
 * a view reads everything again. A switch goes through choose to switchTo and ends in silence, in
 * `switchFailed`, or in a question about unsaved changes. While that question is open,
 * `m_askingFor` holds the wanted profile, and either an answer or a complete save clears it and
 * resumes the switch.
 */
#include "app/ui/profiles/ProfileSwitcher.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/secrets/VaultSync.h"

#include <QCoreApplication>
#include <algorithm>
#include <QPointer>

ProfileSwitcher::ProfileSwitcher(
    ProfileStore &store, std::function<void()> onNewProfile, std::function<void()> onManageProfiles, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_onNewProfile(std::move(onNewProfile))
    , m_onManageProfiles(std::move(onManageProfiles))
{
    connect(&store, &ProfileStore::profilesChanged, this, &ProfileSwitcher::changed);
    connect(&store, &ProfileStore::activeIDChanged, this, &ProfileSwitcher::changed);
    connect(&store, &ProfileStore::busyCountChanged, this, &ProfileSwitcher::changed);
    connect(&store, &ProfileStore::keyringChanged, this, &ProfileSwitcher::changed);
    connect(&store, &ProfileStore::switchingChanged, this, &ProfileSwitcher::changed);
    // The flush status is shared by the whole application, but busyText shows it only during a
    // switch, so at other times a new status changes nothing here.
    connect(&VaultSync::shared(), &VaultSync::flushStatusChanged, this, [this] {
        if (m_store.isSwitching())
            Q_EMIT changed();
    });
}

std::optional<QString> ProfileSwitcher::busyText() const
{
    // Whichever way the switch was asked for.
    return m_store.isSwitching() ? VaultSync::shared().flushStatus() : std::nullopt;
}

Profile ProfileSwitcher::activeProfile() const
{
    for (const Profile &profile : m_store.profiles()) {
        if (profile.id == m_store.activeID())
            return profile;
    }
    return Profile::personal();
}

const QList<Profile> &ProfileSwitcher::profiles() const
{
    return m_store.profiles();
}

bool ProfileSwitcher::isActive(const Profile &profile) const
{
    return profile.id == m_store.activeID();
}

bool ProfileSwitcher::isEnabled() const
{
    // Also while a switch waits for the old profile's work: another choice takes its place.
    return m_store.busyCount() == 0;
}

QString ProfileSwitcher::tooltip() const
{
    // The busy text wins over both other texts, even when the button is disabled.
    if (const std::optional<QString> busy = busyText())
        return *busy;
    return isEnabled() ? tr("Switch profile. Each profile keeps its own projects, keys and backups.")
                       : tr("Profiles can be switched once the current publish or release finishes.");
}

QString ProfileSwitcher::accessibleName() const
{
    return tr("Profile: ") + activeProfile().name;
}

// Turns an exception from the store into text for the caller instead of letting it escape the
// task. It is static and touches no switcher, so it does not depend on one outliving the switch.
QCoro::Task<std::optional<QString>> ProfileSwitcher::switchReporting(ProfileStore &store, QUuid id)
{
    std::optional<QString> failure;
    try {
        auto switching = store.switchTo(id);
        co_await std::move(switching);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    co_return failure;
}

QCoro::Task<void> ProfileSwitcher::choose(QUuid id)
{
    // The store refuses it without a word; the user hears why nothing opens.
    if (m_store.deletionUnconfirmed(id)) {
        const auto &all = m_store.profiles();
        const auto listed = std::find_if(all.cbegin(), all.cend(), [&](const Profile &p) { return p.id == id; });
        // The profile may be missing from the list by now; the message is then built with an empty
        // name.
        m_switchError = ProfileStore::deletionWaitsMessage(listed != all.cend() ? listed->name : QString());
        Q_EMIT changed();
        Q_EMIT switchFailed();
        // This function is not a coroutine itself, so it has to hand back a task: the lambda makes
        // one that finishes at once. It captures nothing, so nothing dangles when the lambda
        // object is gone.
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return switchTo(id, false);
}

QCoro::Task<void> ProfileSwitcher::switchTo(QUuid id, bool discardUnsaved)
{
    // The switcher can be destroyed while the task is suspended. After the co_await, members may
    // be touched only once `self` has been checked.
    QPointer<ProfileSwitcher> self(this);
    std::optional<QString> failure;
    // A choice made while an earlier one waits for the old profile's work takes its place in the
    // store; the earlier one then returns without a word.
    try {
        auto switching
            = m_store.switchTo(id, discardUnsaved ? ProfileStore::UnsavedChanges::discard : ProfileStore::UnsavedChanges::keep);
        co_await std::move(switching);
    } catch (const UnsavedChangesError &error) {
        if (self) {
            // The question is registered before the signal goes out, so an answer given from
            // inside a slot already finds a matching `m_askingFor`.
            startAsking(id);
            Q_EMIT unsavedChangesQuestionRequested(id, error.userMessage());
        }
        co_return;
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    // A successful switch rebuilds the window, this switcher with it.
    if (!self || !failure)
        co_return;
    // The text is stored before either signal, because slots read it back through switchError().
    m_switchError = failure;
    Q_EMIT changed();
    Q_EMIT switchFailed();
}

Alert ProfileSwitcher::unsavedChangesQuestion(const QString &cause)
{
    Alert alert;
    alert.title = tr("Your latest changes aren't saved");
    alert.message = cause + QStringLiteral("\n\n") + tr("If you switch now, these changes are lost.");
    // answerUnsavedChanges depends on this order: index 0 discards the changes, any other index
    // tries to save again.
    alert.buttons = {{tr("Switch Without Saving"), Alert::Button::Role::destructive},
        {tr("Retry"), Alert::Button::Role::primary}};
    return alert;
}

QCoro::Task<void> ProfileSwitcher::answerUnsavedChanges(QUuid id, int button)
{
    // Saved meanwhile, the switch has gone on already.
    if (m_askingFor != id)
        return []() -> QCoro::Task<void> { co_return; }();
    // Clearing the question first makes a second answer a no-op and stops a later save from
    // starting the same switch again. If saving still fails, switchTo opens a new question.
    stopAsking();
    return switchTo(id, button == 0);
}

void ProfileSwitcher::startAsking(QUuid id)
{
    // Drops the watch of an earlier question, so at most one connection is held. Without a
    // container or main context no watch is made, and the question then waits for its answer
    // alone.
    stopAsking();
    m_askingFor = id;
    ModelContainer *container = m_store.container();
    if (ModelContext *context = container ? container->mainContext() : nullptr)
        m_savedWhileAsking = connect(context, &ModelContext::saved, this, &ProfileSwitcher::savedWhileAsking);
}

void ProfileSwitcher::stopAsking()
{
    m_askingFor.reset();
    disconnect(m_savedWhileAsking);
}

void ProfileSwitcher::savedWhileAsking()
{
    // sender() is set only when this runs as a slot of the context's signal; a direct call would
    // return below. If the context still has changes after the save, the question stays open,
    // since switching could still lose them.
    const auto *context = qobject_cast<ModelContext *>(sender());
    if (!m_askingFor || !context || context->hasChanges())
        return;
    // Copied out because stopAsking resets the optional that holds it.
    const QUuid id = *m_askingFor;
    stopAsking();
    Q_EMIT unsavedChangesQuestionResolved();
    // The store begins the switch from the event loop, not inside this save's own signal.
    switchTo(id, false);
}

void ProfileSwitcher::newProfile()
{
    if (m_onNewProfile)
        m_onNewProfile();
}

void ProfileSwitcher::manageProfiles()
{
    if (m_onManageProfiles)
        m_onManageProfiles();
}

void ProfileSwitcher::refresh()
{
    m_store.refresh();
}

std::optional<QString> ProfileSwitcher::waitingItem() const
{
    const auto &waiting = m_store.waitingProfile();
    if (!waiting)
        return std::nullopt;
    // The states are tested in order: an unlock in progress, then a profile ready to open, then
    // one that needs another try. A waiting profile named "Work" therefore reads "Open Work" once
    // ready, and a generic phrase stands in while the name is unknown.
    if (m_store.isUnlocking())
        return tr("%1 (waiting for the keyring to be unlocked)")
            .arg(waiting->name.value_or(tr("Profile you used last")));
    if (waitingIsReady())
        return tr("Open %1").arg(waiting->name.value_or(tr("the profile you used last")));
    // The action first, as the menu's other actions read.
    return tr("Try Again to Open %1 (waiting for the keyring)")
        .arg(waiting->name.value_or(tr("the profile you used last")));
}

bool ProfileSwitcher::waitingIsReady() const
{
    // Listed by the keyring and held for the user's choice: it waits for nothing any more.
    const auto &waiting = m_store.waitingProfile();
    return waiting && !m_store.isUnlocking() && waiting->reason == SecretStore::Status::success && !waiting->failure;
}

bool ProfileSwitcher::canCreateProfile() const
{
    return !m_store.keyring().hasNoKeyring();
}

// Describes the keyring itself, so it yields to waitingItem whenever a profile waits. A successful
// list status gives an item only when there is no keyring to create profiles in; every other
// status gives one, with an unlock in progress taking precedence over the reason.
std::optional<QString> ProfileSwitcher::keyringItem() const
{
    if (m_store.waitingProfile())
        return std::nullopt;
    // Profiles are kept in the keyring: with none yet, making one comes first.
    if (m_store.listStatus() == SecretStore::Status::success && !canCreateProfile())
        return m_store.isUnlocking() ? tr("Waiting for the keyring to be created…")
                                     : tr("Create a Keyring to Add Profiles…");
    if (m_store.listStatus() == SecretStore::Status::success)
        return std::nullopt;
    if (m_store.isUnlocking())
        return tr("Waiting for the keyring to be unlocked…");
    // Success has returned above, so the default covers the remaining failures.
    switch (m_store.listStatus()) {
    case SecretStore::Status::locked:
        return tr("Unlock the Keyring to Show Every Profile…");
    case SecretStore::Status::notAnswering:
        return tr("Keyring not answering: Try Again");
    case SecretStore::Status::unavailable:
        return tr("No keyring running: Try Again");
    case SecretStore::Status::noSessionBus:
        return tr("No session bus for the keyring: Try Again");
    default:
        return tr("Keyring unreadable: Try Again");
    }
}

QCoro::Task<void> ProfileSwitcher::retryKeyring()
{
    return m_store.retryKeyring();
}

void ProfileSwitcher::clearSwitchError()
{
    m_switchError.reset();
    Q_EMIT changed();
}
