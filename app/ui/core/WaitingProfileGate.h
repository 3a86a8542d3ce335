#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

class ProfileStore;

// Decides when the profile that waited for the keyring opens once the keyring lists it: by itself
// only while the user is in the middle of nothing. Otherwise it stays ready, and opens when the
// user chooses Open (`open`); it does not open by itself later either, since a moment with nothing
// open (a sheet just closed, a field just left) is no sign the user is done with the window.
// Installed on the store for as long as it lives; main thread.
class WaitingProfileGate : public QObject
{
    Q_OBJECT
public:
    // Whether an edit that has the focus counts as being in the middle of something.
    enum class Edits { count, ignored };
    struct Services
    {
        // Whether the user is in the middle of something; empty: `userIsMidway`.
        std::function<bool(Edits)> userIsMidway;
    };
    explicit WaitingProfileGate(ProfileStore &profiles, Services services = {}, QObject *parent = nullptr);
    ~WaitingProfileGate() override;

    // A sheet, pop-up or alert is open in any window, a menu, a drag (a mouse button held), an edit
    // that has the focus of its window, or a run: a publish or release, an export, import or
    // restore (they keep the computer awake), an AI request.
    static bool userIsMidway(const ProfileStore &profiles, Edits edits = Edits::count);

    // The waiting profile is listed and waits for the user's Open: held back while the user was in
    // the middle of something, or because the user chose another profile meanwhile.
    bool holds() const;
    // The user's choice: opens the waiting profile now (asking for the keyring's unlock first
    // should it be locked again). The field the user was typing in before choosing it does not
    // hold it back again.
    void open();

Q_SIGNALS:
    void changed();

private:
    bool opensNow();
    void followStore();

    ProfileStore &m_profiles;
    QPointer<ProfileStore> m_installedOn;
    Services m_services;
    // The waiting profile held for the user.
    std::optional<QUuid> m_held;
    // The user's Open is under way.
    int m_choosing = 0;
};
