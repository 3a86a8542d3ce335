#pragma once

#include <QList>
#include <functional>
#include <memory>

class ModelContext;
class Project;
class QWidget;
class ReleaseTarget;

// Ready-made release-target screens for the hosts that place them.
namespace TargetScreens {

// The "New Release Target" form for a project (none: drafts kept under "global"); `close` is
// called once Continue has made the targets, which then open in their setup screen (one target)
// or the review list (several) over the same window.
QWidget *addReleaseTarget(ModelContext &context, std::shared_ptr<Project> project, std::function<void()> close);
// One target's setup screen; `close` is called when it finished (or is closed).
QWidget *targetSetup(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> close);
// A target's card; "Set up" opens the setup screen over the card's window.
QWidget *targetCard(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> onDelete);
// The review list of targets made together; deleting from it asks first.
QWidget *reviewList(ModelContext &context, QList<std::shared_ptr<ReleaseTarget>> targets);
// Asks before deleting `target` over `over`'s window: keeps its upload keystore unless the user
// erases it, and offers to export it first. `done` runs once the target is gone.
void confirmDelete(QWidget *over, ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> done);

} // namespace TargetScreens
