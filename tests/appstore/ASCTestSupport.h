#pragma once

#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/Clock.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/UserDefaults.h"
#include "tests/core/RunTask.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/TempProfile.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace asctest {

// A clock whose sleeps pass at once and move its time on, so waits of minutes take no time.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC))
        : m_now(std::move(start))
    { }
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        m_now = m_now.addMSecs(duration.count());
        m_slept += duration;
        co_return;
    }
    void advance(std::chrono::milliseconds duration) { m_now = m_now.addMSecs(duration.count()); }
    std::chrono::milliseconds slept() const { return m_slept; }

private:
    QDateTime m_now;
    std::chrono::milliseconds m_slept {0};
};

// Records the progress reports of a step; an optional hook runs on each (to cancel mid-step).
class ProgressLog
{
public:
    ASCUploader::ProgressHandler handler();
    QStringList messages() const;
    QList<ASCUploader::Progress> reports;
    std::function<void(const ASCUploader::Progress &)> hook;
};

// Every test gets its own user folders (so its own settings) and a fake App Store Connect that
// the client's base URL setting points at.
class ASCTest : public ::testing::Test
{
protected:
    ASCTest();

    ASCUploader::Credentials credentials() const;
    ASCUploader::StepContext context() const { return {cancel, clock}; }
    std::unique_ptr<ASCAPI> api() const;

    // A file of the given bytes in the test's folder, as a file URL.
    QUrl writeFile(const QString &name, const QByteArray &bytes) const;

    testsupport::TempUserFolders folders;
    testsupport::FakeAppStoreConnect fake;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<CancelToken> cancel = CancelToken::make();
    QTemporaryDir files;
};

// Runs a task to its end on a nested event loop and returns its result, rethrowing its error.
template <typename T> T run(QCoro::Task<T> task)
{
    return coretest::runTask(std::move(task));
}

// Runs a task to its end; returns its error, if any.
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The error of a task as an `E`; fails the test when it threw something else or nothing.
template <typename E, typename T> std::optional<E> errorOf(QCoro::Task<T> task)
{
    const std::exception_ptr failure = failureOf(std::move(task));
    if (!failure) {
        ADD_FAILURE() << "expected a failure, the task succeeded";
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected error " << error.what();
    }
    return std::nullopt;
}

template <typename T> std::optional<ASCUploader::UploadError> uploadErrorOf(QCoro::Task<T> task)
{
    return errorOf<ASCUploader::UploadError>(std::move(task));
}

// An ASCTest whose shared secret store is an empty in-memory one, for the signing records.
class ASCSigningTest : public ASCTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
    }
    void TearDown() override { SecretStore::setShared(previous); }

    // A distribution certificate on the fake, named after its serial number.
    QString addDistribution(const QString &serial, const QJsonObject &more = {})
    {
        QJsonObject attributes = more;
        attributes.insert(QStringLiteral("name"), QStringLiteral("Apple Distribution: ") + serial);
        attributes.insert(QStringLiteral("serialNumber"), serial);
        return fake.addCertificate(QStringLiteral("DISTRIBUTION"), attributes);
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
};

QString md5Of(const QByteArray &bytes);

// One base64url part of a token (the header or the claims), decoded as JSON.
QJsonObject decodeTokenPart(const QByteArray &part);

// The claims of a token.
inline QJsonObject claimsOf(const QString &token)
{
    return decodeTokenPart(token.split(u'.').value(1).toLatin1());
}

} // namespace asctest
