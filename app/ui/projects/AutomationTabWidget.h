#pragma once

#include "app/ui/projects/ProjectAreaParts.h"

#include <QPointer>
#include <QWidget>

class AutomationTab;
class KitButton;
class QVBoxLayout;

// The automation tab on screen: the introduction or the "Setup is complete" card, the target
// cards, and the links to add automation and to the GitHub accounts (opened as sheets).
class AutomationTabWidget : public QWidget
{
    Q_OBJECT
public:
    AutomationTabWidget(AutomationTab *model, ProjectAreaParts parts, QWidget *window, QWidget *parent = nullptr);

    AutomationTab *model() const { return m_model; }
    KitButton *addButton() const { return m_add; }
    KitButton *accountsButton() const { return m_accounts; }
    QWidget *cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void askDelete();
    void exportPendingKeystore();
    void present(QWidget *sheet);

    AutomationTab *m_model;
    ProjectAreaParts m_parts;
    QPointer<QWidget> m_window;
    QWidget *m_cards;
    QVBoxLayout *m_cardsLayout;
    QVBoxLayout *m_addHolder;
    KitButton *m_add = nullptr;
    KitButton *m_accounts;
};
