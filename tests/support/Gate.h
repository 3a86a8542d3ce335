#pragma once

#include <QObject>
#include <QPointer>
#include <QCoroSignal>
#include <QCoroTask>

namespace testsupport {

// Holds a coroutine until the test opens the gate; the waiter resumes on the next turn of the
// event loop, as a zero-length timer would resume it.
class Gate : public QObject
{
    Q_OBJECT
public:
    QCoro::Task<> wait()
    {
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
    }

    void open()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_open = true;
                Q_EMIT opened();
            },
            Qt::QueuedConnection);
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

} // namespace testsupport
