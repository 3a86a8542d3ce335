#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The folder where a start meets the Brevano already running: the session's and the profiles'
// locks and sockets. Only a folder that is the user's own is taken: a real folder (not a link),
// owned by the user, with access for the user alone (0700), as the desktop's runtime folder
// ($XDG_RUNTIME_DIR) is made. Whatever another user could put there first (a lock, a socket that
// answers) is what a start would obey, so a folder that is not the user's is never used.
//
// Without such a runtime folder (su, ssh, a desktop without a login manager), Brevano makes one of
// its own in the temporary folder with a name nobody can guess, and writes that name down in its
// cache folder, which only the user can write: every later start of the user finds it there.
namespace RuntimeFolder {

// Why a folder is not taken.
enum class Fault {
    none,
    missing,
    notAFolder, // a file, a pipe or a device stands at the place
    link, // a link stands at the place (even one to a good folder)
    notOwned, // another user owns it
    wrongMode, // its mode is not 0700: other users may look inside or add to it, or it cannot be used
    readOnly, // its file system is mounted read-only
    tooLong, // its path leaves no room for a socket's name
    unusable, // it cannot be opened or written: see `error`
};
struct Check
{
    Fault fault = Fault::none;
    int error = 0; // the system's error number, where there is one
    unsigned mode = 0; // the folder's access mode, where it is the wrong one
    bool isFine() const { return fault == Fault::none; }
};

// Looks at the folder itself, opened without following a link.
Check check(const QString &folder);
// Why, in words a user reads after the folder's name ("is a link", "belongs to another user").
QString describe(const Check &check);

// The longest name Brevano gives a socket in the folder, and what a local socket's path may hold.
inline constexpr int longestSocketName = 52;
inline constexpr int maxSocketPath = 107;
// `name` fits as a socket's path in `folder`.
bool fitsSocket(const QString &folder, const QString &name);

// Where Brevano's own folder's name is written down: in the user's cache folder.
QString recordPath();
// Brevano's own folder, found again through the record, or made now (under `under`, the
// temporary folder by default, else "/tmp" where that one's path is too long) and recorded. None when none can be made or recorded; `why` says
// why then.
std::optional<QString> own(QString *why = nullptr, const QString &under = QString());

// The desktop's runtime folder ($XDG_RUNTIME_DIR), when it is set and the user's own; `why` says
// what is wrong with it otherwise.
std::optional<QString> desktop(QString *why = nullptr);

// The folder this process holds its session in (set by the session's claim while it holds it);
// while none is set, the desktop's runtime folder, else Brevano's own. Empty when there is none.
QString current();
void setCurrent(const QString &folder);
// Why there is no runtime folder at all (`current` is empty), one reason a folder.
QStringList whyNone();

} // namespace RuntimeFolder
