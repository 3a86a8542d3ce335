/*
 * Holds the list's data and actions without any widgets: order, selection, creation, status marks
 * and deletion. The sorted list is worked out from the project on each call, so there is no copy
 * to keep up to date. Views listen to changed(), which passes on changes of the project and of the
 * watched releases and also follows the actions here. Actions finish their writes before they send
 * it, so a view that reads back gets the new state. A save that fails with a standard exception is
 * not reported.
 */
#include "app/ui/releases/ReleasesTab.h"

#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/release/ProjectVersion.h"
#include "app/ui/kit/BrandPalette.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

ReleasesTab::ReleasesTab(
    std::shared_ptr<Project> project, ReadSelection selection, WriteSelection setSelection, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_selection(std::move(selection))
    , m_setSelection(std::move(setSelection))
{
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        // New releases are connected before the views hear of the change. The signal then goes out
        // for every property of the project, not just for this one.
        if (property == QLatin1String("releases"))
            watchReleases();
        Q_EMIT changed();
    });
    // Releases that already exist send no "releases" change, so they are connected here.
    watchReleases();
}

std::optional<QUuid> ReleasesTab::selectedReleaseID() const
{
    // Calling an empty std::function would throw, so a missing reader counts as no selection.
    return m_selection ? m_selection() : std::nullopt;
}

void ReleasesTab::setSelection(std::optional<QUuid> id)
{
    if (m_setSelection)
        m_setSelection(std::move(id));
    // The selection is kept elsewhere and gives no notice of its own, so the signal is sent here,
    // after the write.
    Q_EMIT changed();
}

void ReleasesTab::watchReleases()
{
    // This runs again whenever the list changes; the unique connection keeps a release from being
    // connected twice and reporting each change twice. It works with member functions but not with
    // lambdas, hence the separate releaseChanged().
    for (const auto &release : m_project->releases())
        connect(release.get(), &PersistentObject::changed, this, &ReleasesTab::releaseChanged, Qt::UniqueConnection);
}

void ReleasesTab::releaseChanged()
{
    Q_EMIT changed();
}

QList<std::shared_ptr<Release>> ReleasesTab::newestFirst(QList<std::shared_ptr<Release>> releases)
{
    // The list came in by value, so sorting it leaves the caller's order alone.
    std::stable_sort(releases.begin(), releases.end(),
        [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return releases;
}

QList<std::shared_ptr<Release>> ReleasesTab::sortedReleases() const
{
    return newestFirst(m_project->releases());
}

std::shared_ptr<Release> ReleasesTab::selectedRelease() const
{
    const auto id = selectedReleaseID();
    if (!id)
        return nullptr;
    for (const auto &release : sortedReleases()) {
        if (release->id() == *id)
            return release;
    }
    // An id that no release carries gives the same result as no selection.
    return nullptr;
}

PlatformFamily ReleasesTab::mainStore(const Project &project)
{
    return project.hasApplePlatforms() ? PlatformFamily::apple : PlatformFamily::google;
}

std::optional<qint64> ReleasesTab::wholeNumber(const QString &text)
{
    // The pattern must cover the whole text, because toLongLong() by itself accepts surrounding
    // spaces. "007" passes and gives 7, while "", " 7" and "1.5" give nothing.
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A number whose successor does not fit is no number to count on.
    if (!ok || value == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return value;
}

// Takes the first entry as the newest, so the list must already be sorted. Three whole numbers
// have the last one raised, so "2.4.9" becomes "2.4.10". With any other count ".1" is added: "2.4"
// becomes "2.4.1".
QString ReleasesTab::suggestedVersion(const QList<std::shared_ptr<Release>> &newestFirst, const Project &project)
{
    if (newestFirst.isEmpty())
        return QStringLiteral("1.0.0");
    const QString version = newestFirst.first()->storeVersion(mainStore(project));
    QList<qint64> numbers;
    for (const QString &piece : version.split(u'.', Qt::SkipEmptyParts)) {
        if (const auto number = wholeNumber(piece))
            numbers.append(*number);
    }
    if (numbers.size() == 3)
        return QStringLiteral("%1.%2.%3").arg(numbers[0]).arg(numbers[1]).arg(numbers[2] + 1);
    return version + QStringLiteral(".1");
}

QString ReleasesTab::suggestedVersion() const
{
    return suggestedVersion(sortedReleases(), *m_project);
}

void ReleasesTab::saveQuietly(const PersistentObject *object)
{
    // Null and an object without a context are both accepted; there is nothing to save then.
    ModelContext *context = object ? object->modelContext() : nullptr;
    if (!context)
        return;
    try {
        context->save();
    } catch (const std::exception &) {
        // The change stays in memory; the next save takes it along.
    }
}

std::shared_ptr<Release> ReleasesTab::makeRelease()
{
    // Read before the new release joins the project, so first() below is still the previous
    // release.
    const auto releases = sortedReleases();
    Release::Values values;
    values.version = suggestedVersion(releases, *m_project);
    values.createdAt = QDateTime::currentDateTimeUtc();
    values.updatedAt = values.createdAt;
    auto release = Release::make(std::move(values));
    if (!releases.isEmpty()) {
        const auto &newest = releases.first();
        // Each store carries its own numbers forward. A build of "41" becomes "42"; an empty
        // version or a build such as "41b" leaves that value as Release::make() set it.
        for (const PlatformFamily store : {PlatformFamily::apple, PlatformFamily::google}) {
            const QString version = newest->storeVersion(store).trimmed();
            if (!version.isEmpty()) {
                const QString next = ProjectVersion::nextVersion(version);
                if (store == PlatformFamily::apple)
                    release->setAppStoreVersion(next);
                else
                    release->setPlayStoreVersion(next);
            }
            if (const auto build = wholeNumber(newest->storeBuildNumber(store).trimmed()))
                release->setStoreBuildNumber(QString::number(*build + 1), store);
        }
    }
    ModelContext *context = m_project->modelContext();
    // The group lives until the function returns, so inserting, linking and saving all fall within
    // it.
    ModelContext::UndoGroup group(context, tr("New Release"));
    if (context)
        context->insert(release);
    release->setProject(m_project);
    saveQuietly(m_project.get());
    watchReleases();
    return release;
}

void ReleasesTab::addRelease()
{
    // The release has joined the project before its id is selected, so views that react to the
    // selection can find it.
    const auto release = makeRelease();
    setSelection(release->id());
}

void ReleasesTab::selectRelease(const Release &release)
{
    setSelection(release.id());
}

void ReleasesTab::markStatus(Release &release, ReleaseStatus status)
{
    release.setStatus(status);
    saveQuietly(&release);
    Q_EMIT changed();
}

Alert ReleasesTab::deleteQuestion(const Release &release) const
{
    Alert alert;
    alert.title = tr("Delete Release %1?").arg(release.versionLabel());
    alert.message = tr("Its What's New and Promotional Text in every language are deleted with it.");
    // The order matters: ReleasesTabWidget::confirmDelete() deletes on button 0, so Cancel must
    // not come first.
    alert.buttons = {{tr("Delete Release"), Alert::Button::Role::destructive}, {tr("Cancel"), Alert::Button::Role::cancel}};
    return alert;
}

void ReleasesTab::deleteRelease(const std::shared_ptr<Release> &release)
{
    if (!release)
        return;
    // The selection moves on before the release goes. It goes to the newest of the others, not to
    // the neighbour: with C, B, A listed, deleting B selects C. If none is left it becomes empty.
    if (selectedReleaseID() == release->id()) {
        std::optional<QUuid> next;
        for (const auto &other : sortedReleases()) {
            if (other->id() != release->id()) {
                next = other->id();
                break;
            }
        }
        // Calls the writer directly, because setSelection() would send changed() while the deleted
        // release is still listed.
        if (m_setSelection)
            m_setSelection(next);
    }
    // The context is fetched before the removal and used for the save too, so the save does not
    // depend on the removed release.
    if (ModelContext *context = release->modelContext()) {
        ModelContext::UndoGroup group(context, tr("Delete Release"));
        context->remove(release.get());
        try {
            context->save();
        } catch (const std::exception &) {
        }
    } else {
        // Without a context there is no store to delete from, so the release is only unlinked from
        // its project.
        release->setProject(nullptr);
    }
    Q_EMIT changed();
}

void ReleasesTab::clearSelection()
{
    setSelection(std::nullopt);
}

void ReleasesTab::listShown()
{
    // Only a missing selection is filled, so coming back to the tab keeps an older release that
    // was picked.
    if (selectedReleaseID())
        return;
    const auto releases = sortedReleases();
    if (!releases.isEmpty())
        setSelection(releases.first()->id());
}

QList<ReleaseStatus> ReleasesTab::offeredStatuses()
{
    // The other statuses have a colour in statusColor() but cannot be chosen by hand.
    return {ReleaseStatus::draft, ReleaseStatus::live, ReleaseStatus::released};
}

QString ReleasesTab::statusLabel(ReleaseStatus status)
{
    return label(status);
}

QColor ReleasesTab::statusColor(ReleaseStatus status)
{
    static const QColor systemGray {0x8E, 0x8E, 0x93};
    static const QColor systemBlue {0x0A, 0x84, 0xFF};
    // There is no default case, so a compiler that checks switches can report a status added
    // later. The return after it covers values outside the enum.
    switch (status) {
    case ReleaseStatus::draft:
    case ReleaseStatus::released:
        return systemGray;
    case ReleaseStatus::rendered:
        return systemBlue;
    case ReleaseStatus::uploadedToASC:
    case ReleaseStatus::uploadedToPlay:
        return BrandPalette::brandViolet;
    case ReleaseStatus::live:
        return BrandPalette::systemGreen;
    }
    return systemGray;
}

QString ReleasesTab::markTitle(ReleaseStatus status)
{
    return tr("Mark as %1").arg(statusLabel(status));
}
