/*
 * Shows a GitHubConnectSheet as a form and passes clicks and edits on to it. The class keeps
 * pointers to the parts whose look depends on the model, and sync() sets them again whenever the
 * model emits changed().
 */
#pragma once

#include <QWidget>

class AIErrorHint;
class BrandButton;
class BrandInputField;
class BrandSecondaryButton;
class GitHubConnectSheet;
class KitButton;
class SegmentedPicker;
class QLabel;
class SymbolLabel;

// The connect sheet on screen (620 x 700): header, method segments, the token or device
// sign-in section, the account name, the status area and the footer.
class GitHubConnectSheetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GitHubConnectSheetWidget(GitHubConnectSheet *model, QWidget *parent = nullptr);

    GitHubConnectSheet *model() const { return m_model; }
    static QSize idealSize() { return {620, 700}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();

    // Owned by this widget, which makes itself the parent in the constructor.
    GitHubConnectSheet *m_model;
    SegmentedPicker *m_methods = nullptr;
    // The same widget as m_methods, held as a plain QWidget for showing and hiding.
    QWidget *m_methodRow;
    QWidget *m_tokenSection;
    BrandInputField *m_token;
    SymbolLabel *m_authorised;
    QWidget *m_readyText;
    BrandButton *m_signIn;
    QWidget *m_codeTitle;
    QWidget *m_codeBox;
    QLabel *m_code;
    BrandButton *m_open;
    QWidget *m_waiting;
    BrandInputField *m_name;
    SymbolLabel *m_connected;
    SymbolLabel *m_privateWarning;
    SymbolLabel *m_failure;
    BrandSecondaryButton *m_saveKeyring;
    AIErrorHint *m_hint;
    QWidget *m_hintWidget;
    KitButton *m_verify;
    BrandButton *m_save;
};
