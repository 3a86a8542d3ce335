#include "app/ui/targets/TargetScreens.h"

#include "app/ui/git/GitScreens.h"
#include "app/ui/targets/AddReleaseTargetView.h"
#include "app/ui/targets/AddReleaseTargetViewWidget.h"

namespace TargetScreens {

QWidget *addReleaseTarget(ModelContext &context, std::shared_ptr<Project> project, std::function<void()> close)
{
    ModelContext *where = &context;
    AddReleaseTargetViewWidget::Hosted hosted;
    hosted.connectSheet = [where](std::function<void(std::shared_ptr<CredentialSet>)> onSaved, std::function<void()> closeSheet) {
        return GitScreens::connectSheet(*where, std::move(onSaved), std::move(closeSheet));
    };
    // The new targets appear as cards in the automation tab, where their setup continues.
    hosted.openSetup = [close](auto) {
        if (close)
            close();
    };
    return new AddReleaseTargetViewWidget(new AddReleaseTargetView(context, std::move(project)), std::move(hosted));
}

} // namespace TargetScreens
