/*
 * Checks that a reset of the release setup deletes targets, local sources and the connected
 * account with its secret, while the Android keystores all stay readable. One test fills a
 * throwaway store with five targets, each a different case, runs the reset once, then reads both
 * the secret store and the database to see what stayed.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"
#include "tests/support/KeptSecret.h"

#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/release/ReleaseSetupReset.h"

#include <QTemporaryDir>

using namespace releasetest;

namespace {

class ReleaseSetupResetTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        container = ModelContainer::open(storeDir.filePath("store.sqlite"));
        context = container->mainContext();
        // With autosave off, the explicit save in the test decides when the inserted rows are
        // written.
        context->setAutosaveDelay(std::nullopt);
    }

    std::shared_ptr<ReleaseTarget> inserted(ReleasePlatform platform, std::optional<QUuid> project)
    {
        auto made = target(platform);
        made->setProjectID(project);
        context->insert(made);
        return made;
    }

    // Declared before the container, so it is destroyed after it and the store is closed before
    // its folder goes.
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
    ModelContext *context = nullptr;
};

} // namespace

TEST_F(ReleaseSetupResetTest, KeystoresMoveToTheirProjectOnlyWhenThatIsSafe)
{
    const QUuid project = QUuid::createUuid();
    const QUuid otherProject = QUuid::createUuid();
    auto moved = inserted(ReleasePlatform::android, project);
    keystore().save(moved->id());
    // Shares its project with the complete keystore above but lacks a key password, so it must
    // neither move nor replace the one that does.
    auto incomplete = inserted(ReleasePlatform::android, project);
    ReleaseKeystore lacking = keystore();
    lacking.keyPassword.clear();
    lacking.save(incomplete->id());
    auto loose = inserted(ReleasePlatform::android, std::nullopt);
    keystore().save(loose->id());
    // A second Android target of another project whose project already keeps another keystore.
    ReleaseKeystore kept = keystore();
    kept.jksBase64 = QStringLiteral("b3RoZXI=");
    // Keystores are filed by bare ID, so saving one for a project is the same call as for a
    // target.
    kept.save(otherProject);
    auto clashing = inserted(ReleasePlatform::android, otherProject);
    keystore().save(clashing->id());
    auto ios = inserted(ReleasePlatform::ios, project);
    CredentialSync::writeSecret("profile", ios->id());

    context->insert(account);
    auto asc = storeKey(CredentialType::appStoreConnect);
    context->insert(asc);
    context->insert(LocalReleaseSource::make(project, ReleasePlatform::ios, QByteArray("/tmp/app"), QStringLiteral("/tmp/app"), QStringLiteral("octo/app")));
    context->save();
    // The five are the release targets: moved, incomplete, loose, clashing and ios. The App Store
    // key is not counted, which is why the last summary can be empty while that key stays.
    EXPECT_EQ(ReleaseSetupReset::summary(*context), (ReleaseSetupReset::Summary {1, 5, 1}));

    ReleaseSetupReset::run(*context);

    EXPECT_EQ(ReleaseKeystore::read(project).valueOrThrow(), keystore());
    EXPECT_EQ(ReleaseKeystore::read(moved->id()).valueOrThrow(), std::nullopt) << "copied and read back, then deleted";
    EXPECT_EQ(ReleaseKeystore::read(incomplete->id()).valueOrThrow(), lacking) << "an incomplete keystore stays";
    EXPECT_EQ(ReleaseKeystore::read(loose->id()).valueOrThrow(), keystore()) << "no project to keep it";
    EXPECT_EQ(ReleaseKeystore::read(otherProject).valueOrThrow(), kept) << "never overwritten";
    EXPECT_EQ(ReleaseKeystore::read(clashing->id()).valueOrThrow(), keystore());
    EXPECT_EQ(testsupport::keptSecret(ios->id()), std::nullopt);
    EXPECT_EQ(testsupport::keptSecret(account->id()), std::nullopt);
    EXPECT_TRUE(testsupport::keptSecret(asc->id()).has_value());

    // Every target goes, even those whose keystore was left in place, so such a record outlives
    // its target.
    EXPECT_TRUE(context->fetch<ReleaseTarget>().isEmpty());
    EXPECT_TRUE(context->fetch<LocalReleaseSource>().isEmpty());
    EXPECT_EQ(context->fetch<CredentialSet>(), (QList<std::shared_ptr<CredentialSet>> {asc}));
    EXPECT_EQ(ReleaseSetupReset::summary(*context), (ReleaseSetupReset::Summary {}));
}
