/*
 * Holds the state behind the profile list: which profile is being edited, which one awaits a
 * delete confirmation, and how a deletion is going. Profiles, the active ID and the keyring's
 * state are read from the store on demand, and changed() tells the view to read everything again.
 * A deletion runs from requestDelete() through the user's confirmation to deleteConfirmed(), which
 * first opens the keyring and then lets the store erase the profile. Its outcome ends up as an
 * error or a note, and a deletion left unconfirmed is reported later through the store's news.
 */
#include "app/ui/profiles/ManageProfilesSheet.h"

#include "app/core/ProfileStore.h"
#include "app/core/SecretStore.h"
#include "app/core/UserFacing.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/profiles/ProfileEditorSheet.h"

#include <QCoreApplication>
#include <QPointer>

ManageProfilesSheet::ManageProfilesSheet(
    ProfileStore &store, std::function<void()> onClose, std::function<void()> onNewProfile, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_onClose(std::move(onClose))
    , m_onNewProfile(std::move(onNewProfile))
{
    connect(&store, &ProfileStore::profilesChanged, this, &ManageProfilesSheet::changed);
    connect(&store, &ProfileStore::activeIDChanged, this, &ManageProfilesSheet::changed);
    connect(&store, &ProfileStore::busyCountChanged, this, &ManageProfilesSheet::changed);
    connect(&store, &ProfileStore::keyringChanged, this, &ManageProfilesSheet::changed);
    // Moves the store's news into this sheet's note. It is copied before it is cleared, and
    // clearing it means the same news isn't shown again when the sheet is next opened.
    auto takeNews = [this] {
        if (!m_store.deletionNews())
            return;
        m_deleteNote = m_store.deletionNews();
        m_store.clearDeletionNews();
        Q_EMIT changed();
    };
    connect(&store, &ProfileStore::deletionSettled, this, takeNews);
    // Also run once now, for a deletion that settled while no sheet was listening.
    takeNews();
}

bool ManageProfilesSheet::deletionUnconfirmed(const Profile &profile) const
{
    return m_store.deletionUnconfirmed(profile.id);
}

QString ManageProfilesSheet::unconfirmedCaption()
{
    return tr("Deletion not confirmed yet");
}

std::optional<Profile> ManageProfilesSheet::waitingProfile() const
{
    const auto &waiting = m_store.waitingProfile();
    if (!waiting)
        return std::nullopt;
    return Profile {waiting->id, waiting->name.value_or(tr("Profile you used last")), std::nullopt, QDateTime()};
}

bool ManageProfilesSheet::waitingForKeyring() const
{
    // Both must hold: the flag says that this sheet's own deletion is waiting, the store that an
    // unlock is really under way. An unlock started elsewhere doesn't count.
    return m_waitingForKeyring && m_store.isUnlocking();
}

QString ManageProfilesSheet::waitingCaption()
{
    return tr("Waiting for the keyring");
}

QString ManageProfilesSheet::waitingForKeyringText()
{
    // The same wait as a profile being saved.
    return ProfileEditorSheet::waitingForKeyringText();
}

std::optional<QString> ManageProfilesSheet::keyringNote() const
{
    switch (m_store.listStatus()) {
    case SecretStore::Status::success:
        return std::nullopt;
    case SecretStore::Status::locked:
        return tr("The system keyring is locked, so profiles kept in it may be missing here until it's unlocked.");
    case SecretStore::Status::notAnswering:
        return tr("The system keyring does not answer, so profiles kept in it may be missing here until it answers.");
    case SecretStore::Status::unavailable:
        return tr("No system keyring is running, so profiles kept in one may be missing here.");
    case SecretStore::Status::noSessionBus:
        return tr("Brevano found no desktop session bus to reach the system keyring over, so profiles kept in it may "
                  "be missing here.");
    default:
        return tr("The system keyring could not be read, so profiles kept in it may be missing here.");
    }
}

const QList<Profile> &ManageProfilesSheet::profiles() const
{
    return m_store.profiles();
}

// Falls back to the built-in personal profile's name when the main profile isn't in the list, so
// the sentences built from it still have a name.
QString ManageProfilesSheet::mainProfileName() const
{
    for (const Profile &profile : profiles()) {
        if (isMain(profile))
            return profile.name;
    }
    return Profile::personal().name;
}

bool ManageProfilesSheet::isActive(const Profile &profile) const
{
    return profile.id == m_store.activeID();
}

bool ManageProfilesSheet::isMain(const Profile &profile)
{
    return profile.id == ProfileSpace::defaultID();
}

// The active profile is held back only while work is running, otherwise it may go. The two flags
// allow one deletion at a time, across both the keyring wait and the erasing.
bool ManageProfilesSheet::canDelete(const Profile &profile) const
{
    return !isMain(profile) && !(isActive(profile) && m_store.busyCount() > 0) && !m_deleting && !m_waitingForKeyring
        && !deletionUnconfirmed(profile);
}

QString ManageProfilesSheet::deleteTooltip(const Profile &profile) const
{
    // Checked first, because a pending confirmation blocks deletion whether or not the profile is
    // active and busy.
    if (deletionUnconfirmed(profile))
        return tr("Brevano is waiting for the system keyring to confirm this profile's deletion.");
    if (isActive(profile) && m_store.busyCount() > 0)
        return tr("This profile can be deleted once the current publish or release finishes.");
    return tr("Delete profile");
}

QString ManageProfilesSheet::deleteTitle() const
{
    return m_pendingDelete ? tr("Delete \u201C") + m_pendingDelete->name + QStringLiteral("\u201D?") : QString();
}

QString ManageProfilesSheet::deleteMessage() const
{
    const QString erases = tr("Erases this profile's projects, screenshots, store keys, GitHub accounts, signing "
                              "certificate and vault backups. This can't be undone.");
    // Deleting the profile in use also switches the user to the main one, so the message says so
    // before listing what is erased.
    if (m_pendingDelete && isActive(*m_pendingDelete)) {
        return tr("You're using this profile, so you'll be switched to ") + mainProfileName()
            + tr(" first. Then it erases this profile's projects, screenshots, store keys, GitHub accounts, signing "
                 "certificate and vault backups. This can't be undone.");
    }
    return erases;
}

QString ManageProfilesSheet::mainProfileNote() const
{
    return mainProfileName() + tr(" is your main profile and can't be deleted. You can rename it.");
}

QString ManageProfilesSheet::intro()
{
    return tr("Each profile is its own workspace: projects, store keys, GitHub accounts, signing certificate, Claude "
              "sign in and vault backup are kept apart, on this computer and in the vault folder.");
}

void ManageProfilesSheet::close()
{
    if (m_onClose)
        m_onClose();
}

void ManageProfilesSheet::newProfile()
{
    if (m_onNewProfile)
        m_onNewProfile();
}

void ManageProfilesSheet::edit(const Profile &profile)
{
    // Blocked only while erasing; during the keyring wait, which can be long, editing stays
    // possible.
    if (m_deleting)
        return;
    m_editing = profile;
    Q_EMIT changed();
}

void ManageProfilesSheet::finishEditing()
{
    m_editing.reset();
    Q_EMIT changed();
}

void ManageProfilesSheet::requestDelete(const Profile &profile)
{
    // Checked here as well as in the view, since the store may have become busy after the button
    // was drawn. An open editor also blocks the request.
    if (!canDelete(profile) || m_editing)
        return;
    m_pendingDelete = profile;
    Q_EMIT changed();
}

void ManageProfilesSheet::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void ManageProfilesSheet::clearDeleteError()
{
    m_deleteError.reset();
    Q_EMIT changed();
}

QCoro::Task<void> ManageProfilesSheet::deleteConfirmed()
{
    if (!m_pendingDelete)
        co_return;
    // Taking the profile out closes the question, and a second call returns at the check above.
    // The copy lives in the coroutine, so it stays valid across both waits.
    Profile profile = *std::exchange(m_pendingDelete, std::nullopt);
    m_deleteError.reset();
    m_deleteNote.reset();
    // The sheet may be destroyed during either wait, so each one is followed by a check before any
    // member is touched.
    QPointer<ManageProfilesSheet> self(this);
    // The profile's items go with it: a locked keyring is asked to unlock first, while the sheet
    // stays usable (the prompt may stay open a long time); nothing is erased if it stays locked.
    m_waitingForKeyring = true;
    Q_EMIT changed();
    auto opening = m_store.openKeyring();
    const SecretStore::Status keyring = co_await std::move(opening);
    if (!self)
        co_return;
    // Nothing suspends or signals between clearing this flag and setting m_deleting, so the view
    // never sees a gap in which another deletion could start.
    m_waitingForKeyring = false;
    if (keyring != SecretStore::Status::success) {
        m_deleteError = keyring == SecretStore::Status::locked
            ? tr("The keyring stayed locked, so \u201C%1\u201D was not deleted. Unlock the keyring when asked, then try "
                 "again.")
                  .arg(profile.name)
            : SecretStore::describe(keyring);
        Q_EMIT changed();
        co_return;
    }
    m_deleting = true;
    Q_EMIT changed();
    // Results are collected in locals, because the sheet may be gone when the store finishes or
    // throws; the members are set only after the check below.
    std::optional<QString> failure;
    std::optional<QString> note;
    try {
        auto deleting = m_store.deleteProfile(profile);
        co_await std::move(deleting);
    } catch (const ProfileDeletionUnconfirmedError &unconfirmed) {
        // Not a failure: the keyring may still make it; the store settles it once it answers.
        note = unconfirmed.userMessage();
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    if (!self)
        co_return;
    m_deleting = false;
    // Empty after a success or an unconfirmed deletion, so only a real failure shows as an error.
    m_deleteError = failure;
    // A deletion that settled before this resumed has told its news already.
    if (note && m_store.deletionUnconfirmed(profile.id))
        m_deleteNote = note;
    Q_EMIT changed();
}
