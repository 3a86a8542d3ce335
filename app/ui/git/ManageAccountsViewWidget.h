#pragma once

#include <QWidget>
#include <functional>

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
    using SheetFactory = std::function<QWidget *(std::function<void()> close)>;

    ManageAccountsViewWidget(ManageAccountsView *model, SheetFactory makeSheet, QWidget *parent = nullptr);

    ManageAccountsView *model() const { return m_model; }
    QWidget *cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void askDisconnect();
    void showFailure();

    ManageAccountsView *m_model;
    SheetFactory m_makeSheet;
    QWidget *m_cards;
    QVBoxLayout *m_cardsLayout;
    QWidget *m_sheet = nullptr;
};
