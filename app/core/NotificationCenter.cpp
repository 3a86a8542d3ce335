/*
 * Makes the shared center at first use, with the application object as parent, and emits posted
 * names.
 */
#include "app/core/NotificationCenter.h"

#include <QCoreApplication>

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = new NotificationCenter(QCoreApplication::instance());
    return *center;
}

void NotificationCenter::post(const QString &name)
{
    Q_EMIT posted(name);
}
