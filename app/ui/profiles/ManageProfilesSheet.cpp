#include "app/ui/profiles/ManageProfilesSheet.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/ProfileSpace.h"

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
}

const QList<Profile> &ManageProfilesSheet::profiles() const
{
    return m_store.profiles();
}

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

bool ManageProfilesSheet::canDelete(const Profile &profile) const
{
    return !isMain(profile) && !(isActive(profile) && m_store.busyCount() > 0) && !m_deleting;
}

QString ManageProfilesSheet::deleteTooltip(const Profile &profile) const
{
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
    Profile profile = *std::exchange(m_pendingDelete, std::nullopt);
    m_deleting = true;
    m_deleteError.reset();
    Q_EMIT changed();
    QPointer<ManageProfilesSheet> self(this);
    std::optional<QString> failure;
    try {
        auto deleting = m_store.deleteProfile(profile);
        co_await std::move(deleting);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    if (!self)
        co_return;
    m_deleting = false;
    m_deleteError = failure;
    Q_EMIT changed();
}
