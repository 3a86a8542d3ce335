#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AddReleaseTargetView;
class AIErrorHint;
class BrandButton;
class BrandInputField;
class BrandMenuField;
class CredentialSet;
class KitButton;
class SegmentedPicker;
class SymbolLabel;
class QLabel;
class ReleaseTarget;
class SymbolLabel;

// The "New Release Target" form on screen. The connect sheet and the screens Continue leads to
// (one target's setup, or the review list of several) come from factories.
class AddReleaseTargetViewWidget : public QWidget
{
    Q_OBJECT
public:
    struct Hosted
    {
        // The connect sheet, told what to do with a saved account and how to close.
        std::function<QWidget *(std::function<void(std::shared_ptr<CredentialSet>)> onSaved, std::function<void()> close)>
            connectSheet;
        // What Continue leads to, given the new targets (not Android first).
        std::function<void(QList<std::shared_ptr<ReleaseTarget>>)> openSetup;
    };

    AddReleaseTargetViewWidget(AddReleaseTargetView *model, Hosted hosted, QWidget *parent = nullptr);

    AddReleaseTargetView *model() const { return m_model; }
    KitButton *continueButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    QWidget *section(const QString &name, QLabel **header, QWidget *content, QLabel **footer = nullptr);

    AddReleaseTargetView *m_model;
    Hosted m_hosted;
    SegmentedPicker *m_platforms = nullptr;
    BrandMenuField *m_account;
    KitButton *m_connectAnother;
    KitButton *m_connectFirst;
    SymbolLabel *m_keyringNote;
    QWidget *m_repoSection;
    QWidget *m_repoLoading;
    SymbolLabel *m_repoError;
    AIErrorHint *m_repoHint;
    QWidget *m_repoHintWidget;
    KitButton *m_retry;
    BrandMenuField *m_repo;
    QWidget *m_projectSection;
    QWidget *m_scanningRow;
    QLabel *m_scanningText;
    QLabel *m_projectKind;
    BrandMenuField *m_subProject;
    BrandInputField *m_manualPath;
    QLabel *m_scanNote;
    QWidget *m_identifierSection;
    QLabel *m_identifierHeader;
    BrandInputField *m_identifier;
    QWidget *m_detecting;
    KitButton *m_match;
    BrandMenuField *m_ascApp;
    QWidget *m_credentialSection;
    QLabel *m_credentialHeader;
    BrandMenuField *m_credential;
    QWidget *m_nameSection;
    BrandInputField *m_name;
    BrandButton *m_continue;
    QPointer<QWidget> m_connectSheet;
    // Whether the credential picker was on screen at the last sync.
    bool m_credentialPickerShown = false;
};
