#include "app/ui/core/ProfileRoot.h"

#include "app/core/ProfileStore.h"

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
        layout()->removeWidget(m_content);
        delete m_content;
    }
    m_content = m_factory ? m_factory(m_profiles) : new QWidget();
    m_content->setParent(this);
    layout()->addWidget(m_content);
    Q_EMIT contentRebuilt(m_content);
}
