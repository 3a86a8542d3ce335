#pragma once

#include "app/core/SecretStore.h"
#include "app/model/Profile.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class ProfileStore;

// Creates a profile (and then switches to it) or renames and re-pictures an existing one.
// Nothing is written before Create or Save. A store that refuses the keyring write, or a switch
// that fails, leaves the sheet open with the error shown.
class ProfileEditorSheet : public QObject
{
    Q_OBJECT
public:
    ProfileEditorSheet(ProfileStore &store, std::optional<Profile> profile, std::function<void()> onClose,
        QObject *parent = nullptr);

    bool isNew() const { return !m_profile; }
    const QString &name() const { return m_name; }
    const std::optional<QByteArray> &imageData() const { return m_imageData; }
    bool imageError() const { return m_imageError; }
    // The last failure of Create or Save, shown under the fields.
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool isSaving() const { return m_saving; }
    // Create or Save waits for the keyring to be unlocked (the desktop's prompt is open); Cancel
    // still closes the sheet.
    bool waitingForKeyring() const;
    static QString waitingForKeyringText();
    // What Create or Save says when the keyring did not confirm the write.
    static QString unconfirmedText();

    QString trimmedName() const { return m_name.trimmed(); }
    Profile previewProfile() const;
    QString title() const;
    QString confirmTitle() const;
    bool canSave() const { return !trimmedName().isEmpty() && !m_saving; }
    QString pictureButtonTitle() const;
    static QString pictureErrorText();
    static QString namePlaceholder();
    static QString newProfileNote();

    void setName(const QString &name);
    void removePicture();
    // The importer's choice: the first file becomes the picture when it reads as one.
    QCoro::Task<void> usePickedPicture(QStringList paths);
    void cancel();
    // Return in the name field: saves when the trimmed name is not empty.
    void submit();
    QCoro::Task<void> save();

Q_SIGNALS:
    void changed();

private:
    ProfileStore &m_store;
    std::optional<Profile> m_profile;
    std::function<void()> m_onClose;
    QString m_name;
    std::optional<QByteArray> m_imageData;
    bool m_imageError = false;
    std::optional<QString> m_saveError;
    bool m_saving = false;
    // A created profile whose switch failed: a second Create retries the switch, not the creation.
    std::optional<QUuid> m_created;
    // A Create or Save whose write the keyring did not confirm: once it answers, the list read
    // again tells whether it was kept (then the save goes on) or not (then it says so).
    bool m_unconfirmed = false;
    void settleUnconfirmedSave();
    // The keyring's answer when it cannot take the profile; empty when it can.
    QString keyringProblem(SecretStore::Status status) const;

    // Preview identity of a new profile, fixed for the sheet's life.
    QUuid m_previewID = QUuid::createUuid();
    QDateTime m_previewCreatedAt = QDateTime::currentDateTimeUtc();
};
