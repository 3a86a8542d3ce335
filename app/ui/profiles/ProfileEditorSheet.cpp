/*
 * Holds the draft of a new or edited profile and carries it through saving. save() opens the
 * keyring, writes the profile and, for a new one, switches to it before closing. m_saving blocks a
 * second save while one is waiting, and the view follows through changed. If the keyring leaves a
 * write unconfirmed, m_unconfirmed stays set until settleUnconfirmedSave() has read the list again
 * and either finishes the save or reports that it was lost. m_previewID and m_created make
 * repeated attempts act on one and the same profile.
 */
#include "app/ui/profiles/ProfileEditorSheet.h"

#include "app/core/Background.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserFacing.h"
#include "app/ui/profiles/ProfileSwitcher.h"

#include <QCoreApplication>
#include <QPointer>

ProfileEditorSheet::ProfileEditorSheet(
    ProfileStore &store, std::optional<Profile> profile, std::function<void()> onClose, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_profile(std::move(profile))
    , m_onClose(std::move(onClose))
{
    if (m_profile) {
        m_name = m_profile->name;
        m_imageData = m_profile->imageData;
    }
    // waitingForKeyring() depends on the store, so the store's change is passed on; outside a save
    // its answer is false anyway.
    connect(&m_store, &ProfileStore::keyringChanged, this, [this] {
        if (m_saving)
            Q_EMIT changed();
    });
    connect(
        &KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &ProfileEditorSheet::settleUnconfirmedSave);
}

void ProfileEditorSheet::settleUnconfirmedSave()
{
    if (!m_unconfirmed || m_saving)
        return;
    // If the list still cannot be read, m_unconfirmed stays set and the next answer from the
    // keyring tries again.
    m_store.refresh();
    if (m_store.listStatus() != SecretStore::Status::success)
        return;
    m_unconfirmed = false;
    // Picks the id the unconfirmed write used: the edited profile's, that of a profile created
    // earlier, or the preview id that createProfile() was given.
    const QUuid id = m_profile ? m_profile->id : m_created.value_or(m_previewID);
    const QList<Profile> &listed = m_store.profiles();
    const auto it = std::find_if(listed.cbegin(), listed.cend(), [&](const Profile &p) { return p.id == id; });
    // Being listed is not proof enough, since an edited profile was listed before the save too.
    // The name, in the form displayName() gives it, and the picture must match as well.
    const bool kept
        = it != listed.cend() && it->name == ProfileStore::displayName(m_name) && it->imageData == m_imageData;
    if (!kept) {
        m_saveError = tr("The system keyring didn't keep the profile, so nothing was saved. Press %1 to try again.")
                          .arg(confirmTitle());
        Q_EMIT changed();
        return;
    }
    if (m_profile) {
        m_saveError.reset();
        Q_EMIT changed();
        if (m_onClose)
            m_onClose();
        return;
    }
    // Created after all: the save goes on to the switch, as if the keyring had said so at once.
    m_created = id;
    save();
}

QString ProfileEditorSheet::unconfirmedText()
{
    return tr("Couldn't confirm the save: the system keyring didn't answer in time. Brevano checks again once it "
              "answers.");
}

bool ProfileEditorSheet::waitingForKeyring() const
{
    // The store may be unlocking for something else, so the sheet claims the wait only during its
    // own save.
    return m_saving && m_store.isUnlocking();
}

QString ProfileEditorSheet::waitingForKeyringText()
{
    return tr("Waiting for the system keyring to be unlocked. Enter the keyring's password where your desktop asks "
              "for it.");
}

QString ProfileEditorSheet::keyringProblem(SecretStore::Status status) const
{
    if (status == SecretStore::Status::success)
        return {};
    if (status == SecretStore::Status::locked)
        return isNew() ? tr("The keyring stayed locked, so the profile wasn't created. Unlock the keyring when asked, "
                            "then try again.")
                       : tr("The keyring stayed locked, so the profile wasn't saved. Unlock the keyring when asked, "
                            "then try again.");
    return SecretStore::describe(status);
}

Profile ProfileEditorSheet::previewProfile() const
{
    // A blank name becomes a question mark in the preview only; the draft keeps what was typed and
    // canSave() still refuses it.
    const QString name = trimmedName().isEmpty() ? QStringLiteral("?") : trimmedName();
    if (m_profile)
        return Profile {m_profile->id, name, m_imageData, m_profile->createdAt};
    return Profile {m_previewID, name, m_imageData, m_previewCreatedAt};
}

QString ProfileEditorSheet::title() const
{
    return isNew() ? tr("New Profile") : tr("Edit Profile");
}

QString ProfileEditorSheet::confirmTitle() const
{
    return isNew() ? tr("Create") : tr("Save");
}

QString ProfileEditorSheet::pictureButtonTitle() const
{
    return m_imageData ? tr("Change Picture\u2026") : tr("Choose Picture\u2026");
}

QString ProfileEditorSheet::pictureErrorText()
{
    return tr("That file couldn't be read as a picture. Try a PNG, JPEG or HEIC.");
}

QString ProfileEditorSheet::namePlaceholder()
{
    return tr("For example Personal, or the company name");
}

QString ProfileEditorSheet::newProfileNote()
{
    return tr("A profile is a separate workspace with its own projects, store keys, GitHub accounts, signing "
              "certificate and vault backup. Nothing is shared between profiles, so work and personal accounts "
              "never mix.");
}

void ProfileEditorSheet::setName(const QString &name)
{
    // An unchanged name emits nothing, so a name that merely comes back from the view starts no
    // new sync.
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ProfileEditorSheet::removePicture()
{
    m_imageData.reset();
    Q_EMIT changed();
}

QCoro::Task<void> ProfileEditorSheet::usePickedPicture(QStringList paths)
{
    // An empty choice leaves both the picture and an earlier picture error as they were.
    if (paths.isEmpty())
        co_return;
    // Decoding a large photo takes a moment: off the main thread.
    const QString path = paths.first();
    // The sheet may be closed while the file is read. The background work uses only its copy of
    // the path, and no member is touched after the wait until self is checked.
    QPointer<ProfileEditorSheet> self(this);
    auto reading = runInBackground([path]() { return ProfileStore::pictureData(path); });
    std::optional<QByteArray> data = co_await std::move(reading);
    if (!self)
        co_return;
    if (data) {
        m_imageData = std::move(data);
        m_imageError = false;
    } else {
        // The previous picture stays in the draft; only the error is raised.
        m_imageError = true;
    }
    Q_EMIT changed();
}

void ProfileEditorSheet::cancel()
{
    // The owner may drop the sheet in this callback, so here and in the other paths nothing of the
    // sheet is used after it.
    if (m_onClose)
        m_onClose();
}

void ProfileEditorSheet::submit()
{
    if (canSave())
        save();
}

QCoro::Task<void> ProfileEditorSheet::save()
{
    const QString name = trimmedName();
    // Checked here besides canSave(), because the confirm button and settleUnconfirmedSave() call
    // save() directly.
    if (name.isEmpty() || m_saving)
        co_return;
    // This attempt replaces the last one, so a late keyring answer must no longer be judged
    // against the old write.
    m_saveError.reset();
    m_unconfirmed = false;
    QPointer<ProfileEditorSheet> self(this);

    // The profile is kept in the keyring: a locked one is asked to unlock first, without holding
    // the window; the sheet says it waits, and Cancel still closes it.
    m_saving = true;
    Q_EMIT changed();
    auto opening = m_store.openKeyring();
    const SecretStore::Status keyring = co_await std::move(opening);
    if (!self)
        co_return;
    // Cleared before any error is shown, since canSave() stays false while it is set and the user
    // could not try again.
    m_saving = false;
    if (keyring != SecretStore::Status::success) {
        m_saveError = keyringProblem(keyring);
        Q_EMIT changed();
        co_return;
    }

    if (m_profile) {
        try {
            m_store.updateProfile(m_profile->id, name, m_imageData);
        } catch (const SecretWriteUnconfirmed &) {
            // Not a failure yet: the write may still have gone through. The flag lets
            // settleUnconfirmedSave() find out once the keyring answers.
            m_unconfirmed = true;
            m_saveError = unconfirmedText();
            Q_EMIT changed();
            co_return;
        } catch (const std::exception &error) {
            m_saveError = UserFacing::report(error, UserFacing::Activity::saving);
            Q_EMIT changed();
            co_return;
        }
        if (m_onClose)
            m_onClose();
        co_return;
    }

    QUuid id;
    try {
        // Reached when an earlier attempt created the profile but did not get through the switch.
        // The update carries along a name or picture changed since then.
        if (m_created) {
            id = *m_created;
            m_store.updateProfile(id, name, m_imageData);
        } else {
            // Its preview id: a save made again after one the keyring did not confirm rewrites
            // the same profile rather than adding a second.
            id = m_store.createProfile(name, m_imageData, m_previewID).id;
            // Set only once createProfile() has returned. If it throws, the next attempt creates
            // with the same preview id again.
            m_created = id;
        }
    } catch (const SecretWriteUnconfirmed &) {
        m_unconfirmed = true;
        m_saveError = unconfirmedText();
        Q_EMIT changed();
        co_return;
    } catch (const std::exception &error) {
        m_saveError = UserFacing::report(error, UserFacing::Activity::saving);
        Q_EMIT changed();
        co_return;
    }

    // The switch comes before closing, so a failed one can still be shown here. A successful one
    // rebuilds the window (this sheet with it); a refused one (a run is busy) keeps the new
    // profile inactive and closes the sheet.
    m_saving = true;
    Q_EMIT changed();
    auto switching = ProfileSwitcher::switchReporting(m_store, id);
    const std::optional<QString> failure = co_await std::move(switching);
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        // The profile exists by now and m_created keeps its id, so pressing Create again updates
        // it and retries the switch.
        m_saveError = failure;
        Q_EMIT changed();
        co_return;
    }
    Q_EMIT changed();
    if (m_onClose)
        m_onClose();
}
