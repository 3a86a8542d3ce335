#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// A folder Brevano made and may remove again, named by a root it trusts (its data folder, the
// vault folder the user chose) and the names below it. The root is opened once and every step
// below it is taken from that open folder without following a link, so nothing put at the path
// since (a link to the user's files, another user's folder, a mount) is mistaken for the folder.
// A folder is told apart from any other by its device and inode, as it was recorded. Blocking;
// any thread.
class OwnFolder
{
public:
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    // An identity as a record keeps it: {"device", "inode"} as decimal texts, which (unlike a JSON
    // number) hold every 64-bit value. Nothing from a value that is not such an object.
    static QJsonObject toJson(const Identity &identity);
    static std::optional<Identity> identityFrom(const QJsonValue &value);

    enum class State {
        folder, // a folder of this user's, on the root's device, reached through no link
        absent, // nothing stands there (or the root itself is not there)
        notOwn, // a link, a file, a device, another user's folder or a mount, here or on the way
    };
    struct Look
    {
        State state = State::absent;
        Identity identity; // for `folder`
    };

    enum class Outcome {
        removed, // gone with everything in it, or nothing was there
        refused, // what stands there is not the recorded folder: nothing was removed
        partly, // the recorded folder, but some of it could not be removed
    };

    // Opens `root` (a link at the root itself is followed: the root is a folder the app or the
    // user named); `below` are plain names, never "." or ".." or holding a "/" (else nothing is
    // opened, and nothing is ever removed).
    OwnFolder(const QString &root, QStringList below);
    ~OwnFolder();
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;

    // Whether the root was opened as a folder.
    bool hasRoot() const { return m_root >= 0; }
    // Whether the root's path still leads to the folder opened (nothing put at its place since), so
    // that what is read there by its path (a mark) is the opened folder's.
    bool rootStillThere() const;
    // The folder's path, for messages.
    QString path() const;

    Look look() const;
    // Removes the folder where it is still the one `recorded` names, walking it from the open
    // folder: a link inside is removed as a link, never followed, and a mount inside is left.
    Outcome remove(const Identity &recorded) const;

private:
    // Opens the folder holding the last name; -1 when a step is missing or not own (`look` says).
    int openParent(Look &look) const;

    QString m_rootPath;
    QStringList m_below;
    bool m_plain = false; // every name below the root is a plain name
    int m_root = -1;
};
