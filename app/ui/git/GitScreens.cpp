/*
 * Builds the GitHub connect sheet and the accounts list by pairing each screen's model with its
 * widget.
 */
#include "app/ui/git/GitScreens.h"

#include "app/ui/git/GitHubConnectSheet.h"
#include "app/ui/git/GitHubConnectSheetWidget.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/ui/git/ManageAccountsViewWidget.h"

namespace GitScreens {

QWidget *connectSheet(ModelContext &context, std::function<void(std::shared_ptr<CredentialSet>)> onSaved,
    std::function<void()> close)
{
    return new GitHubConnectSheetWidget(new GitHubConnectSheet(context, std::move(onSaved), std::move(close)));
}

QWidget *manageAccounts(ModelContext &context)
{
    // The callback below runs later, whenever the list opens a connect sheet, so the context must
    // outlive the returned widget.
    ModelContext *where = &context;
    return new ManageAccountsViewWidget(new ManageAccountsView(context),
        [where](std::function<void()> close, std::shared_ptr<CredentialSet> replacing) {
            auto *sheet = new GitHubConnectSheet(*where, {}, std::move(close));
            // Without a credential to replace, the sheet stays one for adding a new account.
            if (replacing)
                sheet->setReplacing(std::move(replacing));
            return new GitHubConnectSheetWidget(sheet);
        });
}

} // namespace GitScreens
