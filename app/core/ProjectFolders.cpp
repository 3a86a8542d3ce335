/*
 * Tells a project folder that was taken away from one that never existed, by setting what is on
 * disk beside a list of ids kept in the settings. A look at the disk decides first; the list, and
 * then the project's own records, are asked only when nothing stands at the path. Finding or
 * making a folder adds its id, so a later absence can be recognised.
 */
#include "app/core/ProjectFolders.h"

#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {

// Whether the project's own records name a file inside its folder.
bool namesAFile(const Project &project)
{
    if (!project.iconRelativePath().value_or(QString()).isEmpty())
        return true;
    const auto named = [](const std::optional<TemplateOverrides> &overrides) {
        return overrides && !overrides->backgroundImagePath.value_or(QString()).isEmpty();
    };
    if (named(project.templateOverrides()))
        return true;
    if (const auto byScreen = project.templateOverridesByDeviceScreen()) {
        for (const TemplateOverrides &overrides : *byScreen) {
            if (named(overrides))
                return true;
        }
    }
    return false;
}

} // namespace

// The scoped key is worked out once, here: an object kept across a profile switch goes on using
// the earlier profile's list.
ProjectFolders::ProjectFolders()
    : ProjectFolders(UserDefaults::standard(), ProfileSpace::currentScopedKey(madeKey()))
{ }

ProjectFolders::ProjectFolders(UserDefaults &defaults, QString scopedKey)
    : m_defaults(defaults)
    , m_key(std::move(scopedKey))
{ }

QStringList ProjectFolders::ids() const
{
    return m_defaults.stringListValue(m_key).value_or(QStringList());
}

bool ProjectFolders::isRecorded(const QUuid &id) const
{
    return ids().contains(ProfileSpace::lowerID(id));
}

void ProjectFolders::record(const QUuid &id)
{
    // `state` comes here on every sighting of a present folder, so a known id returns before the
    // settings are written.
    QStringList list = ids();
    const QString lower = ProfileSpace::lowerID(id);
    if (list.contains(lower))
        return;
    list.append(lower);
    m_defaults.setValue(m_key, QJsonArray::fromStringList(list));
}

void ProjectFolders::forget(const QUuid &id)
{
    QStringList list = ids();
    if (list.removeAll(ProfileSpace::lowerID(id)) == 0)
        return;
    if (list.isEmpty())
        m_defaults.remove(m_key);
    else
        m_defaults.setValue(m_key, QJsonArray::fromStringList(list));
}

ProjectFolders::State ProjectFolders::look(const QString &folder)
{
    // `exists` follows links, so a link whose target is gone counts as absent there; the
    // `isSymLink` test sends it on to `isDir`, which makes it unreadable rather than not made yet.
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return State::notMadeYet;
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return State::unreadable;
    return State::present;
}

ProjectFolders::State ProjectFolders::state(const Project &project, const QString &folder)
{
    const State seen = look(folder);
    if (seen == State::present)
        record(project.id());
    if (seen != State::notMadeYet)
        return seen;
    return isRecorded(project.id()) || namesAFile(project) ? State::missing : State::notMadeYet;
}

bool ProjectFolders::make(const QUuid &id, const QString &folder)
{
    // `mkpath` also succeeds for a folder that already stands there, so the look afterwards is
    // what refuses one that can't be read.
    if (!QDir().mkpath(folder) || look(folder) != State::present)
        return false;
    record(id);
    return true;
}

bool ProjectFolders::isGone(const Project &project, const QString &folder)
{
    // Not a pure question: a folder found present is recorded on the way.
    const State state = ProjectFolders().state(project, folder);
    return state == State::missing || state == State::unreadable;
}
