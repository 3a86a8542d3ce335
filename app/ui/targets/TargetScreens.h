#pragma once

#include <functional>
#include <memory>

class ModelContext;
class Project;
class QWidget;

// Ready-made release-target screens for the hosts that place them.
namespace TargetScreens {

// The "New Release Target" form for a project (none: drafts kept under "global"); `close` is
// called once Continue has made the targets.
QWidget *addReleaseTarget(ModelContext &context, std::shared_ptr<Project> project, std::function<void()> close);

} // namespace TargetScreens
