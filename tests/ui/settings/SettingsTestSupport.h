#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/Haptics.h"
#include "tests/support/TempProfile.h"

#include <QTemporaryDir>
#include <memory>

namespace settingstest {

// Own user folders, an in-memory keyring and a store file of the test's own; the default
// profile again afterwards.
class StoreTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        container = ModelContainer::open(storeDir.filePath(QStringLiteral("test.store")));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        Haptics::resetCount();
    }
    void TearDown() override
    {
        container.reset();
        SecretStore::setShared(previous);
        ProfileSpace::setCurrent(ProfileSpace());
    }
    ModelContext &context() { return *container->mainContext(); }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
};

inline const QString pem = QStringLiteral(
    "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\n-----END PRIVATE KEY-----\n");
inline const QString serviceJSON = QStringLiteral(
    R"({"type":"service_account","client_email":"pub@proj.iam.gserviceaccount.com","private_key":"k"})");

} // namespace settingstest
