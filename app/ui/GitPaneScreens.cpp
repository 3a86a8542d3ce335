/*
 * Builds the Git pane and the setup card by giving their widgets callbacks that create the inner
 * parts on demand. A card opened from the pane goes through `gitSetupCardScreen`, so both ways of
 * showing it share the same wizard wiring. The callbacks hold `context` by reference, so it must
 * outlive the widgets made here.
 */
#include "app/ui/GitPaneScreens.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/ui/git/GitPane.h"
#include "app/ui/git/GitPaneWidget.h"
#include "app/ui/git/GitScreens.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardWidget.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "app/ui/settings/CredentialWizardView.h"

#include <QPointer>

QWidget *gitSetupCardScreen(ModelContext &context, GitSetupCard *card)
{
    // Taken from the card once and shared with the callback, so the wizard's project stays alive
    // independently of the card.
    std::shared_ptr<Project> project = card->project();
    // Store keys added from the card go through the credential wizard, then back to the card.
    auto wizard = [&context, project](GitSetupCardWidget::WizardRequest request) -> QWidget * {
        CredentialWizardView::Request wizardRequest;
        wizardRequest.store = request.store;
        wizardRequest.project = project;
        wizardRequest.asksForApp = request.asksForApp;
        // The card's request decides whether an app is asked for, but a credential is collected in
        // either case.
        wizardRequest.collectsCredential = true;
        wizardRequest.appName = request.appName;
        wizardRequest.finishLabel = GitSetupCard::tr("Save and return");
        wizardRequest.onComplete = std::move(request.onComplete);
        return CredentialWizardView::make(context, std::move(wizardRequest), std::move(request.dismiss));
    };
    return new GitSetupCardWidget(card, wizard);
}

QWidget *gitPaneScreen(ModelContext &context, std::shared_ptr<Project> project, std::shared_ptr<Release> release)
{
    auto *pane = new GitPane(context, std::move(project), std::move(release));
    // The section's slots below ask the pane for credentials, and the weak pointer lets them skip
    // that once the pane is gone.
    QPointer<GitPane> guard(pane);
    GitPaneWidget::Hosted hosted;
    hosted.localReleaseSection = [&context, guard](GitPane::LocalReleaseArgs args) -> QWidget * {
        auto *section = new LocalReleaseSection(context, args.project, args.release, args.credentials,
            [setUp = args.onSetUpWithGitHub](ReleasePlatform platform) {
                // The callback may be empty, so it is tested before it is called.
                if (setUp)
                    setUp(platform);
            },
            args.onConnectGitHub);
        // The credentials handed over are a snapshot: the section follows the store itself.
        QObject::connect(&context, &ModelContext::objectInserted, section, [section, guard] {
            // Runs for an inserted object of any type and replaces the whole list, so no
            // bookkeeping of single credentials is needed. `section` is the context object, so its
            // raw capture cannot be used after its deletion.
            if (guard)
                section->setCredentials(guard->allCredentials());
        });
        // Without this second connection a removed credential would stay in the section's copy
        // until the next insertion.
        QObject::connect(&context, &ModelContext::objectRemoved, section, [section, guard] {
            if (guard)
                section->setCredentials(guard->allCredentials());
        });
        return new LocalReleaseSectionWidget(section);
    };
    hosted.gitSetupCard = [&context](GitPane::SetupCardArgs args) -> QWidget * {
        auto *card = new GitSetupCard(context, args.project, args.accounts, args.existingTargets, args.onFinished,
            args.onlyPlatform);
        return gitSetupCardScreen(context, card);
    };
    hosted.connectSheet = [&context](std::function<void()> close) {
        // The connected credential set is ignored here; only `close` is passed on.
        return GitScreens::connectSheet(context, [](std::shared_ptr<CredentialSet>) {}, close);
    };
    return new GitPaneWidget(pane, hosted);
}
