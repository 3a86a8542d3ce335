#pragma once

#include "app/ui/core/RootViewScreens.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class ProfileSwitcherWidget;

// Until the project browser lands: the projects by name (newest first), the profile switcher in
// the header, and one button per browser callback.
class ProjectBrowserStandIn : public QWidget
{
    Q_OBJECT
public:
    ProjectBrowserStandIn(const RootViewScreens::Context &context, RootViewScreens::BrowserCallbacks callbacks,
        QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    ProfileSwitcherWidget *switcher() const { return m_switcher; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    std::shared_ptr<Project> selected() const;
    void confirmDelete();

    RootView &m_root;
    ProfileStore &m_profiles;
    RootViewScreens::BrowserCallbacks m_callbacks;
    ProfileSwitcherWidget *m_switcher;
    QListWidget *m_list;
    QLabel *m_empty;
    QPushButton *m_open;
    QPushButton *m_edit;
    QPushButton *m_backup;
    QPushButton *m_delete;
    QCheckBox *m_alsoICloud;
};

QWidget *makeProjectBrowserStandIn(const RootViewScreens::Context &context, RootViewScreens::BrowserCallbacks callbacks);
