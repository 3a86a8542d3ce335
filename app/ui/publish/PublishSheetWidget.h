#pragma once

#include "app/ui/publish/PublishFooter.h"
#include "app/ui/publish/PublishSheet.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class BrandButton;
class BrandSecondaryButton;
class PublishChoosingPage;
class PublishListingCheckPage;
class PublishProgressPage;
class QVBoxLayout;
class ScreenReview;

// Opens the credential wizard of a store over the sheet for the project; `onClose` runs when it
// closed, saved or not.
using CredentialWizardOpener = std::function<void(QWidget *over, CredentialType store, std::shared_ptr<Project> project,
    bool asksForApp, bool collectsCredential, std::function<void()> onClose)>;

// The publish sheet: the header, the page of the sheet's step (choosing form, listing check,
// screen review, progress, success, results) and the bottom bar, plus what the sheet raises (the
// "Publish failed" alert, the access-gap sheet, the credential wizard, the folder chooser). Each
// page is built when first shown and then kept: a change of the sheet shows the new state in the
// pages in place. A run's ending (and each review) gets a page of its own.
class PublishSheetWidget : public QWidget
{
    Q_OBJECT
public:
    // What the sheet places that is not its own, filled at the composition root: the settings
    // area's credential wizard (without it a wizard request ends as closed).
    struct Hosted
    {
        CredentialWizardOpener credentialWizard;
    };

    PublishSheetWidget(PublishSheet *model, Hosted hosted = {}, QWidget *parent = nullptr);
    ~PublishSheetWidget() override;

    PublishSheet *model() const { return m_model; }
    // The step whose page is shown.
    PublishSheet::Step shownStep() const { return m_shown; }
    // Shows the sheet's state now instead of on the next turn of the event loop.
    void syncNow();

Q_SIGNALS:
    void closeRequested();

private:
    void scheduleSync();
    QWidget *page(PublishSheet::Step step, bool entering);
    void addPage(QWidget *page);
    QWidget *bottomBar();
    void syncBottomBar();
    void syncEscape(PublishSheet::Step step);
    void showError(const QString &message);
    void showAccessGap(const PublishSheet::AccessGapItem &item);
    void openWizard(CredentialType store);
    void pickExportFolder();

    PublishSheet *m_model;
    Hosted m_hosted;
    QVBoxLayout *m_body;
    PublishSheet::Step m_shown = PublishSheet::Step::choosing;
    bool m_synced = false;
    bool m_syncPending = false;
    PublishChoosingPage *m_choosing = nullptr;
    PublishListingCheckPage *m_listingCheck = nullptr;
    PublishProgressPage *m_progress = nullptr;
    // The page of the ending or the review shown now (made for that one ending or review).
    QPointer<QWidget> m_passing;
    const ScreenReview *m_shownReview = nullptr;
    QWidget *m_bar = nullptr;
    BrandSecondaryButton *m_cancelRun = nullptr;
    BrandSecondaryButton *m_close = nullptr;
    BrandButton *m_primary = nullptr;
};

// Presents a publish sheet for a request over a window (what the publish opener does).
void presentPublishSheet(QWidget *over, const PublishRequest &request, PublishSheetWidget::Hosted hosted = {});
