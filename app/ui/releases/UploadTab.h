#pragma once

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Project;
class Release;

// The upload screen: names the release to upload (the selected one, else the newest), lets the user
// pick another, and hosts the Git pane that releases it. It shares the selection with the What's
// New tab and writes nothing but that selection.
class UploadTab : public QObject
{
    Q_OBJECT
public:
    UploadTab(std::shared_ptr<Project> project, std::function<std::optional<QUuid>()> selection,
        std::function<void(std::optional<QUuid>)> setSelection, std::function<void()> onOpenWhatsNew,
        QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    QList<std::shared_ptr<Release>> sortedReleases() const;
    // The selected release, else the newest; working it out never writes the selection.
    std::shared_ptr<Release> targetRelease() const;
    // "Version 1.4.0 (42)", or "Version 1.4.0" without a build, for the project's main store.
    QString versionTitle(const Release &release) const;
    void choose(const Release &release);
    void openWhatsNew();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    std::function<std::optional<QUuid>()> m_selection;
    std::function<void(std::optional<QUuid>)> m_setSelection;
    std::function<void()> m_onOpenWhatsNew;
};
