#include "app/ui/core/SettingsWindow.h"

#include "app/ui/core/ProfileRoot.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(ProfileRoot *root, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_root(root)
{
    setWindowTitle(tr("Settings"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root->setParent(this);
    layout->addWidget(root);
}
