#pragma once

#include "app/ui/git/GitPane.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// The Git pane on screen: the local release section, with the "Set up releasing" sheet and the
// connect sheets over the window. The hosted parts come from factories so the releasing screens
// can plug theirs in; without one, its place stays empty.
class GitPaneWidget : public QWidget
{
    Q_OBJECT
public:
    struct Hosted
    {
        std::function<QWidget *(GitPane::LocalReleaseArgs)> localReleaseSection;
        std::function<QWidget *(GitPane::SetupCardArgs)> gitSetupCard;
        // The connect sheet, given the close action it must call.
        std::function<QWidget *(std::function<void()> close)> connectSheet;
    };

    GitPaneWidget(GitPane *model, Hosted hosted, QWidget *parent = nullptr);

    GitPane *model() const { return m_model; }
    QWidget *localReleaseSection() const { return m_local; }
    QWidget *setupSheet() const { return m_setupSheet; }
    // The connect card or the setup card, whichever the set-up sheet shows.
    QWidget *setupContent() const { return m_setupContent; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void askComputerLogin();
    void syncSetupSheet();
    void syncConnectSheet(QPointer<QWidget> &sheet, bool wanted, std::function<void()> closed);
    QWidget *connectCard();

    GitPane *m_model;
    Hosted m_hosted;
    QWidget *m_local = nullptr;
    QPointer<QWidget> m_setupSheet;
    QWidget *m_setupHolder = nullptr;
    QPointer<QWidget> m_setupContent;
    bool m_setupShowsCard = false;
    bool m_setupShowsKeyring = false;
    QUuid m_setupID;
    QPointer<QWidget> m_connectOverSetup;
    QPointer<QWidget> m_connectOverPane;
    bool m_waitsForWindow = false;
};
