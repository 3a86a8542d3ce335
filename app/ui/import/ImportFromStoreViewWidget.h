#pragma once

#include "app/model/CredentialType.h"
#include "app/secrets/StoreAccessGap.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BrandButton;
class BrandInputField;
class BrandMenuField;
class BrandSecondaryButton;
class BrandToggleRow;
class CredentialSet;
class FormSection;
class ImportFromStoreView;
class PlainTextButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class Spinner;
class WizardHeader;

// The import sheet's widget: the header with its step, the store choice, the app details form,
// the progress log with its results and access-gap cards, and the footer. Children are built once
// and `sync()` writes the model's state into them.
class ImportFromStoreViewWidget : public QWidget
{
    Q_OBJECT
public:
    // What the sheet places that is not its own, filled at the composition root: the credential
    // wizard, presented over `over` (its completion gets the saved credential set; it returns the
    // sheet it shows; without it a connect request ends as cancelled), and the card that explains
    // a store-access gap (the kit's card when empty).
    struct Hosted
    {
        std::function<QWidget *(QWidget *over, CredentialType store,
            std::function<void(std::shared_ptr<CredentialSet>)> onComplete)>
            credentialWizard;
        std::function<QWidget *(const StoreAccessGap &gap)> accessGapCard;
    };

    // Takes ownership of the model.
    ImportFromStoreViewWidget(ImportFromStoreView *model, Hosted hosted = {}, QWidget *parent = nullptr);

    ImportFromStoreView *model() const { return m_model; }
    void sync();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct StoreSection
    {
        FormSection *section = nullptr;
        BrandMenuField *credential = nullptr;
        QWidget *hint = nullptr;
        BrandSecondaryButton *connect = nullptr;
        // No keyring yet: what is missing, and Create Keyring in place of Connect.
        QWidget *keyring = nullptr;
        QLabel *keyringText = nullptr;
        BrandSecondaryButton *keyringAction = nullptr;
        QWidget *loading = nullptr;
        BrandMenuField *app = nullptr;
        PlainTextButton *enterInstead = nullptr;
        QWidget *manual = nullptr;
        BrandInputField *identifier = nullptr;
        QWidget *manualHint = nullptr;
        QLabel *manualHintText = nullptr;
        PlainTextButton *pickInstead = nullptr;
        QList<QString> menuKey; // the credential entries the menu was built from
        QList<QString> appMenuKey;
    };

    QWidget *buildStoreChoice();
    QWidget *buildForm();
    QWidget *buildProgress();
    void buildStoreSection(StoreSection &section, bool apple);
    void syncStoreSection(StoreSection &section, bool apple);
    void syncProgress();
    void syncDialogs();
    void askRestoreChoice();

    ImportFromStoreView *m_model;
    Hosted m_hosted;
    WizardHeader *m_header;
    QStackedWidget *m_pages;
    QWidget *m_storeChoice;
    QWidget *m_form;
    QScrollArea *m_progressScroll = nullptr;
    QWidget *m_progress;
    StoreSection m_apple;
    StoreSection m_play;
    FormSection *m_projectSection = nullptr;
    BrandInputField *m_projectName = nullptr;
    FormSection *m_scopeSection = nullptr;
    BrandToggleRow *m_screenshots = nullptr;
    BrandToggleRow *m_screenshotsAndGraphics = nullptr;
    QVBoxLayout *m_logColumn = nullptr;
    QList<QLabel *> m_logLines;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QWidget *m_complete = nullptr;
    QVBoxLayout *m_gapColumn = nullptr;
    int m_gapCount = -1;
    BrandSecondaryButton *m_cancel;
    BrandSecondaryButton *m_back;
    BrandButton *m_import;
    Spinner *m_spinner;
    BrandButton *m_failedBack;
    bool m_appeared = false;
    QPointer<QWidget> m_wizard;
};
