#pragma once

#include <QWidget>

class ProfileRoot;

// The settings window: the profile root with the settings view inside, no section chosen when it
// opens. It is rebuilt with the rest on a profile switch.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(ProfileRoot *root, QWidget *parent = nullptr);
    ProfileRoot *profileRoot() const { return m_root; }

private:
    ProfileRoot *m_root;
};
