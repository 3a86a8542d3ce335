#include "app/ui/core/ProfileRoot.h"

#include "app/core/ProfileStore.h"
#include "app/ui/kit/SheetHost.h"

#include <QApplication>
#include <QVBoxLayout>

ProfileRoot::ProfileRoot(ProfileStore &profiles, ContentFactory content, QWidget *parent)
    : QWidget(parent)
    , m_profiles(profiles)
    , m_factory(std::move(content))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The store switches its container before its active id, so the rebuilt tree finds the new
    // store.
    connect(&m_profiles, &ProfileStore::activeIDChanged, this, &ProfileRoot::rebuild);
    rebuild();
}

void ProfileRoot::rebuild()
{
    if (m_content) {
        dismissWhatWasShownFor(m_content);
        layout()->removeWidget(m_content);
        delete m_content;
    }
    m_content = m_factory ? m_factory(m_profiles) : new QWidget();
    m_content->setParent(this);
    layout()->addWidget(m_content);
    Q_EMIT contentRebuilt(m_content);
}

void ProfileRoot::dismissWhatWasShownFor(QWidget *content)
{
    // Sheets and alerts live on the window's sheet host, not inside the content: left there they
    // would stay over the new content and call into the old one.
    if (auto *host = window()->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly))
        host->dismissPresentedWithin(content);
    // A menu or list opened from the content is a window of its own.
    for (QWidget *popup : QApplication::topLevelWidgets()) {
        if (!popup->isVisible() || !(popup->windowType() == Qt::Popup || popup->windowType() == Qt::ToolTip))
            continue;
        if (QWidget *opener = popup->parentWidget(); opener && (opener == content || content->isAncestorOf(opener)))
            popup->close();
    }
}
