/*
 * Works out which release an upload is about and how to title it, with the order and main store
 * taken from ReleasesTab. The selection is read and written through functions that may be empty,
 * and changed() follows project changes and each choice.
 */
#include "app/ui/releases/UploadTab.h"

#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/releases/ReleasesTab.h"

UploadTab::UploadTab(std::shared_ptr<Project> project, std::function<std::optional<QUuid>()> selection,
    std::function<void(std::optional<QUuid>)> setSelection, std::function<void()> onOpenWhatsNew, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
    , m_onOpenWhatsNew(std::move(onOpenWhatsNew))
{
    connect(m_project.get(), &PersistentObject::changed, this, &UploadTab::changed);
}

QList<std::shared_ptr<Release>> UploadTab::sortedReleases() const
{
    return ReleasesTab::newestFirst(m_project->releases());
}

std::shared_ptr<Release> UploadTab::targetRelease() const
{
    const auto releases = sortedReleases();
    if (releases.isEmpty())
        return nullptr;
    if (const auto id = m_selection ? m_selection() : std::nullopt) {
        for (const auto &release : releases) {
            if (release->id() == *id)
                return release;
        }
    }
    // With no selection, or an id that matches no release, the newest one is used; the stored
    // selection is left as it is.
    return releases.first();
}

QString UploadTab::versionTitle(const Release &release) const
{
    const PlatformFamily store = ReleasesTab::mainStore(*m_project);
    const QString version = release.storeVersion(store);
    const QString build = release.storeBuildNumber(store).trimmed();
    if (build.isEmpty())
        return tr("Version %1").arg(version);
    // Passing both texts in one arg() call keeps a percent sign in the version from being taken as
    // a placeholder. "1.2.0" and "42" give "Version 1.2.0 (42)".
    return tr("Version %1 (%2)").arg(version, build);
}

void UploadTab::choose(const Release &release)
{
    // Written before the signal, so listeners that call targetRelease() get the new choice.
    if (m_setSelection)
        m_setSelection(release.id());
    Q_EMIT changed();
}

void UploadTab::openWhatsNew()
{
    if (m_onOpenWhatsNew)
        m_onOpenWhatsNew();
}
