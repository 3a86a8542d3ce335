#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class CredentialSet;

class GitHubConnectSheet;
class ManageAccountsView;
class QVBoxLayout;

// The GitHub accounts list on screen: one glass card per account with its target count, its
// verified seal and "Disconnect", then "Connect Account". The connect sheet comes from `makeSheet`
// (given the close action it must call), shown over the window.
class ManageAccountsViewWidget : public QWidget
{
    Q_OBJECT
public:
    // The connect sheet; `replacing` is the account signed in again over its damaged sign-in, if any.
    using SheetFactory = std::function<QWidget *(std::function<void()> close, std::shared_ptr<CredentialSet> replacing)>;

    ManageAccountsViewWidget(ManageAccountsView *model, SheetFactory makeSheet, QWidget *parent = nullptr);

    ManageAccountsView *model() const { return m_model; }
    QWidget *cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void askDisconnect();
    void askReplace();
    void showFailure();

    ManageAccountsView *m_model;
    SheetFactory m_makeSheet;
    QWidget *m_cards;
    QVBoxLayout *m_cardsLayout;
    QWidget *m_sheet = nullptr;
};
