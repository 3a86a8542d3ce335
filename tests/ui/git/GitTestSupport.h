/*
 * Common ground for the git screen tests, with helpers that put accounts and release targets
 * straight into the main context. A derived fixture calls this SetUp first and this TearDown last,
 * so that context(), the fake GitHub and the keyring exist throughout its own work.
 */
#pragma once

#include "app/core/InMemorySecretStore.h"
#include "tests/support/KeptSecret.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <gtest/gtest.h>

namespace gittest {

// Own user folders and store, an in-memory keyring and the GitHub settings pointed at a fake.
class GitScreenTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        github.install();
        // The shared keyring is process-wide, so the former one is remembered before the swap and
        // put back in TearDown.
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(secrets);
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
    }
    void TearDown() override
    {
        // The store closes while the in-memory keyring is still the shared one.
        container.reset();
        SecretStore::setShared(previousSecrets);
    }

    ModelContext &context() { return *container->mainContext(); }

    std::shared_ptr<CredentialSet> account(const QString &name, std::optional<QString> login, int minutesAgo = 0)
    {
        // Sets the creation time back: minutesAgo 10 becomes -600 seconds. A larger number makes
        // an older account, which decides its place in newest-first lists.
        auto made = CredentialSet::make(
            name, CredentialType::github, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        made->setGithubLogin(login);
        made->setGithubAuthModeRaw(QStringLiteral("pat"));
        context().insert(made);
        return made;
    }

    std::shared_ptr<ReleaseTarget> target(const QString &name, const QUuid &accountID,
        std::optional<QUuid> projectID = std::nullopt)
    {
        ReleaseTarget::Setup setup;
        setup.displayName = name;
        setup.githubAccountID = accountID;
        setup.projectID = projectID;
        auto made = ReleaseTarget::make(setup);
        context().insert(made);
        return made;
    }

    // Empty when no secret is kept under this id.
    std::optional<QByteArray> secretOf(const QUuid &id) { return testsupport::keptSecret(id); }

    testsupport::FakeGitHub github;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previousSecrets;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
};

} // namespace gittest
