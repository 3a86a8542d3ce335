#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"

#include <QJsonDocument>

#include <memory>

namespace uitest {

// The screens that show a profile kept waiting by the keyring: the keyring holds the profile Work
// besides the main one, and each start of the profile store names the profile in use last time.
class WaitingProfileTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // Every keyring read of the program, not only the profile store's, goes to the test's keyring.
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(secrets);
        secrets->seed(SecretStore::Keychain::dataProtection,
            {ProfileStore::profilesService(), work.id.toString(QUuid::WithoutBraces).toUpper(),
                QJsonDocument(toJson(work).toObject()).toJson(), true});
    }
    void TearDown() override
    {
        ProfileSpace::setCurrent(ProfileSpace());
        SecretStore::setShared(previousSecrets);
    }

    // A start with `saved` as the profile in use when Brevano last ran.
    std::unique_ptr<ProfileStore> start(const QUuid &saved)
    {
        defaults.setValue(ProfileStore::activeIDKey(), saved.toString(QUuid::WithoutBraces).toUpper());
        return std::make_unique<ProfileStore>(secrets, defaults, clock);
    }

    const Profile work {QUuid::createUuid(), "Work", std::nullopt, QDateTime::currentDateTimeUtc()};
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previousSecrets;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    UserDefaults defaults {folders.path("config/defaults.json")};
};

} // namespace uitest
