#pragma once

#include <QWidget>

class ProfileRoot;

// The settings window: the profile root with the settings view inside, no section chosen when it
// opens. It is rebuilt with the rest on a profile switch. Escape (when no sheet or control inside
// takes it) and Ctrl+W close it; it opens whole on the screen of the window it is opened from.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(ProfileRoot *root, QWidget *parent = nullptr);
    ProfileRoot *profileRoot() const { return m_root; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnScreen();

    ProfileRoot *m_root;
    bool m_placed = false;
};
