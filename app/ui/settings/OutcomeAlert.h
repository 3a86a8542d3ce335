#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

// The alert of a screen's outcome messages (a fresh id for each, so a repeated text is a new
// alert): each message is shown once, with one "OK", and `onClosed` runs when it is answered.
class OutcomeAlert
{
public:
    void show(QWidget *over, const QUuid &id, const QString &title, const QString &text, std::function<void()> onClosed);

private:
    QUuid m_shown;
};
