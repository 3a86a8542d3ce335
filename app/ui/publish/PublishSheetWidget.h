#pragma once

#include "app/ui/publish/PublishFooter.h"
#include "app/ui/publish/PublishSheet.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

// Opens the credential wizard of a store over the sheet for the project (the settings area's
// wizard when empty); `onClose` runs when it closed, saved or not.
using CredentialWizardOpener = std::function<void(QWidget *over, CredentialType store, std::shared_ptr<Project> project,
    bool asksForApp, bool collectsCredential, std::function<void()> onClose)>;

// The publish sheet: the header, the content of the current step (choosing form, listing check,
// screen review, progress, results) and the bottom bar, plus the interruptions the state asks for
// (the "Publish failed" alert, the access-gap sheet, the credential wizard, the folder chooser).
// The content is built again from the model whenever it changes; the scroll position is kept.
class PublishSheetWidget : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        CredentialWizardOpener credentialWizard;
    };

    PublishSheetWidget(PublishSheet *model, Options options = {}, QWidget *parent = nullptr);
    ~PublishSheetWidget() override;

    PublishSheet *model() const { return m_model; }
    // Which step the content shows now ("choosing", "listingCheck", "review", "progress",
    // "success", "results").
    QString step() const { return m_step; }
    // Builds the content now instead of on the next turn of the event loop.
    void rebuildNow();

Q_SIGNALS:
    void closeRequested();

private:
    void scheduleRebuild();
    void interruptions();
    QWidget *choosingForm();
    QWidget *listingCheck();
    QWidget *progressView();
    QWidget *bottomBar();
    QWidget *whatToPublish();
    QWidget *releaseNotes();
    QWidget *destination();
    QWidget *devices();
    QWidget *locales();
    QWidget *credentialRow(CredentialType store);
    void openWizard(CredentialType store);

    PublishSheet *m_model;
    Options m_options;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    QWidget *m_bar = nullptr;
    QString m_step;
    bool m_rebuildPending = false;
    int m_scroll = 0;
    std::optional<QString> m_shownError;
    std::optional<QUuid> m_shownGap;
    std::optional<CredentialType> m_shownWizard;
    QPointer<class UploadBoardView> m_boardView;
    std::shared_ptr<UploadBoard> m_boardViewBoard;
};

// Presents a publish sheet for a request over a window (the application's publish opener).
void presentPublishSheet(QWidget *over, const PublishRequest &request, PublishSheetWidget::Options options = {});
