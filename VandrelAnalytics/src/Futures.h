#pragma once

#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>

namespace vandrel {

// Runs a callback-style operation and gives a future that finishes with it.
inline QFuture<void> futureFrom(const std::function<void(std::function<void()>)> &operation)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    operation([promise] { promise->finish(); });
    return future;
}

} // namespace vandrel
