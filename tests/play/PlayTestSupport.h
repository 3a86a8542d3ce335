#pragma once

#include "app/core/Clock.h"
#include "app/play/PlayContext.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Readable QString values in gtest failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace playtest {

// An RSA key made once per test program, and the check of an RS256 signature against it.
const QByteArray &privateKeyPem();
bool verifiesRS256(const QString &compactToken);

// A clock whose sleeps return at once; it records each wait and moves its time on by it.
class InstantClock : public Clock
{
public:
    explicit InstantClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'750, Qt::UTC));
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;
    const std::vector<std::chrono::milliseconds> &sleeps() const { return m_sleeps; }

private:
    QDateTime m_now;
    std::vector<std::chrono::milliseconds> m_sleeps;
};

// Every test gets its own settings pointing the Play peers at a fresh fake, an instant clock,
// no jitter, and a key file whose token_uri is the fake's token endpoint.
class PlayTest : public testsupport::TempProfileTest
{
protected:
    PlayTest();

    PlayContext context() const;
    // A service-account key file; `overrides` replace or add members (a null value removes one).
    QByteArray keyFile(const QJsonObject &overrides = {}) const;
    // A PNG-named file in the test's folder holding `bytes`.
    QUrl imageFile(const QString &name, const QByteArray &bytes);

    testsupport::FakeGooglePlay play;
    std::shared_ptr<InstantClock> clock = std::make_shared<InstantClock>();
    QTemporaryDir files;
};

// The Play tests' names for the shared task runners.
template <typename T> T wait(QCoro::Task<T> &&task)
{
    return testsupport::runTask(std::move(task));
}

template <typename E, typename T> E caught(QCoro::Task<T> &&task)
{
    return testsupport::errorOf<E>(std::move(task));
}

// The paths of the recorded requests, "METHOD path", in order.
QStringList requestLines(const testsupport::FakeServer &server);

} // namespace playtest
