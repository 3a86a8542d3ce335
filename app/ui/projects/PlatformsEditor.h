#pragma once

#include "app/model/TargetPlatform.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Project;

// Changes which platforms an existing project targets: a tap adds the platform, or removes it,
// asking first when the platform holds saved work (its screenshots, previews or styles, which the
// removal deletes). The last platform cannot be removed. Main thread.
class PlatformsEditor : public QObject
{
    Q_OBJECT
public:
    explicit PlatformsEditor(std::shared_ptr<Project> project,
        std::function<QString(const Project &)> projectFolder = {}, QObject *parent = nullptr);

    QSet<TargetPlatform> selection() const;
    const std::optional<TargetPlatform> &pendingRemoval() const { return m_pending; }
    void toggle(TargetPlatform platform);
    void confirmRemoval();
    void cancelRemoval();

    static QString removalTitle(std::optional<TargetPlatform> platform);
    static QString removalMessage(std::optional<TargetPlatform> platform);

Q_SIGNALS:
    void changed();
    // Once when a removal starts waiting for its answer (not again while it waits).
    void removalQuestionRequested();

private:
    std::shared_ptr<Project> m_project;
    std::function<QString(const Project &)> m_folder;
    std::optional<TargetPlatform> m_pending;
};
