#pragma once

#include "app/model/ReleaseStatus.h"
#include "app/model/TargetPlatform.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QColor>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class PersistentObject;
class Project;
class Release;

// The What's New tab of the project editor: the project's releases newest first, where releases
// are created, picked, marked with a status and deleted; the picked one opens in its editor. The
// selection belongs to the editor, so it survives switching tabs; the tab reads and writes it
// through the two functions it is given.
class ReleasesTab : public QObject
{
    Q_OBJECT
public:
    using ReadSelection = std::function<std::optional<QUuid>()>;
    using WriteSelection = std::function<void(std::optional<QUuid>)>;

    ReleasesTab(std::shared_ptr<Project> project, ReadSelection selection, WriteSelection setSelection,
        QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    std::optional<QUuid> selectedReleaseID() const;

    // The project's releases, newest first; equal creation times keep the project's order.
    QList<std::shared_ptr<Release>> sortedReleases() const;
    // The release the detail shows: the first in list order with the selected id.
    std::shared_ptr<Release> selectedRelease() const;
    // The version a new release starts with.
    QString suggestedVersion() const;

    // Creates a draft release after the newest one (numbers carried forward), saves and returns it.
    std::shared_ptr<Release> makeRelease();
    void addRelease();
    void selectRelease(const Release &release);
    void markStatus(Release &release, ReleaseStatus status);
    // Deleting throws away every text of the release, so the list asks first: the question, whose
    // button 0 confirms (`deleteRelease`).
    Alert deleteQuestion(const Release &release) const;
    void deleteRelease(const std::shared_ptr<Release> &release);
    void clearSelection();
    // Runs each time the list column is shown: an empty selection picks the newest release.
    void listShown();

    // Status vocabulary.
    static QList<ReleaseStatus> offeredStatuses();
    static QString statusLabel(ReleaseStatus status);
    static QColor statusColor(ReleaseStatus status);
    static QString markTitle(ReleaseStatus status);

    // The project's main store: the App Store when it has an Apple platform, else Google Play.
    static PlatformFamily mainStore(const Project &project);
    // Sorts releases newest first, keeping the given order for equal creation times.
    static QList<std::shared_ptr<Release>> newestFirst(QList<std::shared_ptr<Release>> releases);
    // A text that reads as a whole number (optional sign, decimal digits) whose successor still
    // fits in 64 bits; nothing otherwise.
    static std::optional<qint64> wholeNumber(const QString &text);
    static QString suggestedVersion(const QList<std::shared_ptr<Release>> &newestFirst, const Project &project);
    // Saves the release's context; a failed save keeps the change in memory without a message.
    static void saveQuietly(const PersistentObject *object);

Q_SIGNALS:
    void changed();

private:
    void setSelection(std::optional<QUuid> id);
    void watchReleases();
    void releaseChanged();

    std::shared_ptr<Project> m_project;
    ReadSelection m_selection;
    WriteSelection m_setSelection;
};
