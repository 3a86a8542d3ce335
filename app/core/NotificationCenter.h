#pragma once

#include <QObject>
#include <QString>

// Application-wide notifications by name, posted without a sender: the menu's New Project
// command posts one, the root view listens. Main thread.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    static inline const QString newProjectRequested = QStringLiteral("VandrelBrevano.newProjectRequested");

    static NotificationCenter &defaultCenter();
    using QObject::QObject;

    void post(const QString &name);

Q_SIGNALS:
    void posted(const QString &name);
};
