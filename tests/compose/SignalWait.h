#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the event loop until `signal` of `sender` fires or `ms` pass; true when it fired.
template <typename Sender, typename Signal> bool waitForSignal(Sender *sender, Signal signal, int ms = 60'000)
{
    QEventLoop loop;
    bool fired = false;
    auto connection = QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return fired;
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Runs the event loop until `done` holds or `ms` pass; true when it held.
template <typename Predicate> bool waitUntil(Predicate done, int ms = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
