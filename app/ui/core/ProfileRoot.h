#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class ProfileStore;

// Gives a window's content the active profile's store, and throws the whole content away and
// builds it afresh when the active profile changes, so no view keeps state of the old profile.
// What the old content had open over the window (its sheets, alerts, menus) closes first.
class ProfileRoot : public QWidget
{
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget *(ProfileStore &profiles)>;

    ProfileRoot(ProfileStore &profiles, ContentFactory content, QWidget *parent = nullptr);

    ProfileStore &profiles() const { return m_profiles; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void contentRebuilt(QWidget *content);

private:
    void rebuild();
    void dismissWhatWasShownFor(QWidget *content);

    ProfileStore &m_profiles;
    ContentFactory m_factory;
    QPointer<QWidget> m_content;
};
