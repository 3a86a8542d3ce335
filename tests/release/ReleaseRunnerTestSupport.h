#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/github/GitHubError.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseRunner.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <exception>
#include <gtest/gtest.h>

namespace releasetest {

using testsupport::errorOf;
using testsupport::runTask;

// Runs the task to its end, moving the clock on by each wait the task starts (the dispatch
// lookup's waits), and returns its value.
template <typename T> T drive(QCoro::Task<T> &&task, testsupport::ManualClock &clock)
{
    auto value = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<T> inner, auto value, auto failure, auto done) -> QCoro::Task<void> {
        try {
            value->emplace(co_await std::move(inner));
        } catch (...) {
            *failure = std::current_exception();
        }
        *done = true;
    };
    auto started = runner(std::move(task), value, failure, done);
    while (!*done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        if (clock.sleeperCount() > 0)
            clock.advance(std::chrono::seconds(2));
    }
    if (*failure)
        std::rethrow_exception(*failure);
    return std::move(**value);
}

// Own user folders, an in-memory keyring, and the GitHub settings pointed at a fresh fake with
// one repository, "octo/app" on "main".
class ReleaseTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        github.install();
        github.addRepo(QStringLiteral("octo"), QStringLiteral("app"));
        account = CredentialSet::make(QStringLiteral("GitHub"), CredentialType::github);
        account->setGithubAuthModeRaw(QStringLiteral("pat"));
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), account->id());
    }
    void TearDown() override { SecretStore::setShared(previous); }

    QString token() const { return testsupport::FakeGitHub::token(); }

    // A target of the fake's repository, set up and tied to the GitHub account.
    std::shared_ptr<ReleaseTarget> target(ReleasePlatform platform, const QString &name = QStringLiteral("Demo"))
    {
        ReleaseTarget::Setup setup;
        setup.platform = platform;
        setup.displayName = name;
        setup.githubAccountID = account->id();
        setup.repoFullName = QStringLiteral("octo/app");
        setup.repoOwner = QStringLiteral("octo");
        setup.repoName = QStringLiteral("app");
        setup.defaultBranch = QStringLiteral("main");
        setup.bundleID = QStringLiteral("com.example.demo");
        auto made = ReleaseTarget::make(setup);
        made->setLastSetupAt(QDateTime::currentDateTimeUtc());
        return made;
    }

    // A complete store credential with its secret.
    std::shared_ptr<CredentialSet> storeKey(CredentialType type, const QByteArray &secret = "-----BEGIN PRIVATE KEY-----\nkey\n-----END PRIVATE KEY-----\n",
        const QString &name = QStringLiteral("Store key"))
    {
        auto credential = CredentialSet::make(name, type);
        if (type == CredentialType::appStoreConnect) {
            credential->setAscKeyID(QStringLiteral("KEY123"));
            credential->setAscIssuerID(QStringLiteral("issuer-1"));
            credential->setAscTeamName(QStringLiteral("TEAM123456"));
        }
        CredentialSync::writeSecret(secret, credential->id());
        return credential;
    }

    static ReleaseKeystore keystore()
    {
        return ReleaseKeystore {QStringLiteral("amtzYnl0ZXM="), QStringLiteral("store-pass"), QStringLiteral("key-pass"),
            QStringLiteral("upload")};
    }

    // The value GitHub holds for a secret, opened with the fake's key.
    QString opened(const QString &name) const
    {
        const auto sealed = github.secrets().value(name).first;
        const auto bytes = github.open(sealed);
        return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<not sealed to the key>");
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    testsupport::FakeGitHub github;
    std::shared_ptr<CredentialSet> account;
    QStringList lines;
    ReleaseRunner::Progress progress()
    {
        return [this](const QString &line) { lines << line; };
    }
};

} // namespace releasetest
