/*
 * Derives storage paths and scoped names from a profile id, and holds the process-wide current
 * space behind a mutex. The default space keeps the plain base locations and names, while other
 * spaces add their lower-case id.
 */
#include "app/model/ProfileSpace.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace {

std::mutex currentMutex;
ProfileSpace currentSpace;

} // namespace

QUuid ProfileSpace::defaultID()
{
    // Built on first use, so the id is available when currentSpace is constructed during static
    // initialisation.
    static const QUuid id(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    return id;
}

ProfileSpace ProfileSpace::current()
{
    std::lock_guard lock(currentMutex);
    // The copy is made while the lock is held, so a reader never sees a half-written id.
    return currentSpace;
}

void ProfileSpace::setCurrent(const ProfileSpace &space)
{
    std::lock_guard lock(currentMutex);
    currentSpace = space;
}

QString ProfileSpace::lowerID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

QString ProfileSpace::baseFolder()
{
    // Looked up on every call, so a changed XDG_DATA_HOME (tests) is followed.
    return QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VandrelStore"));
}

std::optional<QString> ProfileSpace::folder() const
{
    if (isDefault())
        return std::nullopt;
    return baseFolder() + QStringLiteral("/Profiles/") + lowerID(id);
}

QString ProfileSpace::rootFolder() const
{
    return folder().value_or(baseFolder());
}

QString ProfileSpace::storePath() const
{
    // The store's file name differs too: the default space uses the "-v2" name directly in the
    // base folder.
    if (const auto own = folder())
        return *own + QStringLiteral("/VandrelStore.store");
    return baseFolder() + QStringLiteral("/VandrelStore-v2.store");
}

QString ProfileSpace::projectsFolder(const QString &root) const
{
    const QString base = QDir::cleanPath(root);
    if (isDefault())
        return base + QStringLiteral("/Projects");
    return base + QStringLiteral("/Profiles/") + lowerID(id) + QStringLiteral("/Projects");
}

QString ProfileSpace::scopedKey(const QString &name) const
{
    if (isDefault())
        return name;
    // For example, "theme" becomes "theme.profile." followed by the id.
    return name + QStringLiteral(".profile.") + lowerID(id);
}
