#pragma once

#include "app/core/Clock.h"

#include <QByteArray>
#include <QDateTime>

namespace testsupport {

// A 2048-bit RSA private key in PKCS#8 PEM, made once per program: the key of a service-account
// file for the fake Google Play.
const QByteArray &rsaPrivateKeyPem();

// A clock whose sleeps return at once and move its time on, so store processing polls take no time.
class InstantClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;

private:
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

} // namespace testsupport
