#pragma once

#include "app/ui/settings/CredentialWizardView.h"

#include <QPointer>
#include <QWidget>

class AIErrorHint;
class BrandButton;
class BrandInputField;
class ConfettiLayer;
class IconButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Spinner;
class SymbolLabel;
class WizardFieldLabel;
class WizardHeader;
class WizardSecretField;

// The wizard sheet's widget: header, the current step's page in a scroll area (rebuilt when the
// step changes, so each step starts at the top), and the navigation bar. Everything it shows is
// read from the view model on `changed`.
class CredentialWizardViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CredentialWizardViewWidget(CredentialWizardView *view, QWidget *parent = nullptr);
    ~CredentialWizardViewWidget() override;

    CredentialWizardView *view() const { return m_view; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *backButton() const { return m_back; }
    BrandButton *primaryButton() const { return m_primary; }
    IconButton *closeButton() const { return m_close; }
    // The discard confirmation, when open.
    QWidget *discardPopover() const { return m_popover; }
    QWidget *page() const { return m_page.widget; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct FieldInputs
    {
        WizardStep::Field field;
        WizardFieldLabel *label = nullptr;
        BrandInputField *input = nullptr;
        WizardSecretField *keyInput = nullptr;
        SymbolLabel *account = nullptr;
    };
    struct Page
    {
        QPointer<QWidget> widget;
        int stepIndex = -1;
        QList<FieldInputs> fields;
        QWidget *verifyPanel = nullptr;
        SymbolLabel *verifyMessage = nullptr;
        QWidget *verifyingRow = nullptr;
        QLabel *verifyingText = nullptr;
        QPushButton *tryAgain = nullptr;
        SymbolLabel *flash = nullptr;
        SymbolLabel *mismatch = nullptr;
        SymbolLabel *saveError = nullptr;
        // Create Keyring or Unlock beside a save the keyring refused.
        QPushButton *saveKeyring = nullptr;
        AIErrorHint *hint = nullptr;
    };

    void sync();
    void buildPage();
    QWidget *fieldBlock(WizardStep::Field field, QWidget *parent);
    QWidget *teamBlock(QWidget *parent);
    QWidget *verifyPanel(QWidget *parent);
    void syncVerifyPanel();
    void syncPopover();
    void placeOverlays();

    CredentialWizardView *m_view;
    WizardHeader *m_header;
    IconButton *m_close;
    QScrollArea *m_scroll;
    QPushButton *m_cancel;
    QPushButton *m_back;
    BrandButton *m_primary;
    ConfettiLayer *m_confetti = nullptr;
    QPointer<QWidget> m_popover;
    std::optional<CredentialWizardView::DiscardAnchor> m_popoverAnchor;
    Page m_page;
};
