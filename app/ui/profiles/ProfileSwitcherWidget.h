#pragma once

#include <QPointer>
#include <QToolButton>

class ProfileSwitcher;
class QMenu;

// The profile capsule: the active profile's avatar and name with a chevron, opening the menu of
// profiles, "New Profile…" and "Manage Profiles…". Dimmed and closed while a run is busy; closed
// and showing what it waits for while a switch waits for the old profile's copies.
class ProfileSwitcherWidget : public QToolButton
{
    Q_OBJECT
public:
    explicit ProfileSwitcherWidget(ProfileSwitcher *model, QWidget *parent = nullptr);

    ProfileSwitcher *model() const { return m_model; }
    // Rebuilt from the model each time it opens (and here for tests).
    QMenu *profileMenu() const { return m_menu; }
    void rebuildMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    QString elidedName() const;

    ProfileSwitcher *m_model;
    QMenu *m_menu;
    QPointer<QWidget> m_question; // the unsaved-changes question while it is open
};
