#pragma once

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeepAwake.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/publish/PublishSheet.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <gtest/gtest.h>

#include <memory>

namespace publishtest {

inline const LocaleCode en(QStringLiteral("en-US"));
inline const LocaleCode de(QStringLiteral("de-DE"));

// A project with an App Store and a Google Play credential, secrets in a map standing in for
// the two keychains, recording telemetry and a profile store of its own.
class PublishSheetFixture : public testsupport::TempProfileTest
{
public:
    coretest::ScopedTelemetry telemetry;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ProfileStore> profiles;
    std::shared_ptr<Project> project;
    std::shared_ptr<CredentialSet> ascKey;
    std::shared_ptr<CredentialSet> playKey;
    // Secrets by credential id: the data-protection keychain and the older one.
    QHash<QUuid, QByteArray> secrets;
    QHash<QUuid, QByteArray> legacySecrets;
    // While set, both keychains answer that they cannot tell, for this reason.
    std::optional<SecretStore::Status> keyringCannotTell;
    QString projectFolder;
    QString temporaryFolder;
    int m_stores = 0;

    void SetUp() override
    {
        RemoteFlags::install([](const QString &key) -> std::optional<bool> {
            if (key == QStringLiteral("enable_google"))
                return true;
            return std::nullopt;
        });
        // One profile store at a time holds the profile (tests run SetUp again for each row).
        profiles.reset();
        profiles = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
        container.reset();
        container = ModelContainer::open(folders.path(QStringLiteral("store%1/Test.store").arg(++m_stores)));
        project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en,
            QString());
        project->setBundleID(QStringLiteral("com.example.plans"));
        project->setPackageName(QStringLiteral("com.example.plans"));
        ascKey = CredentialSet::make(QStringLiteral("Key"), CredentialType::appStoreConnect);
        ascKey->setAscKeyID(QStringLiteral("KEY123"));
        ascKey->setAscIssuerID(QStringLiteral("issuer"));
        playKey = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
        context().insert(project);
        context().insert(ascKey);
        context().insert(playKey);
        project->setAscCredentialID(ascKey->id());
        project->setPlayCredentialID(playKey->id());
        secrets.insert(ascKey->id(), "-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----\n");
        secrets.insert(playKey->id(), R"({"type":"service_account"})");
        projectFolder = folders.path(QStringLiteral("project"));
        temporaryFolder = folders.path(QStringLiteral("tmp"));
        QDir().mkpath(projectFolder);
        QDir().mkpath(temporaryFolder);
    }

    void TearDown() override { RemoteFlags::install({}); }

    ModelContext &context() { return *container->mainContext(); }

    PublishSheet::Services services()
    {
        PublishSheet::Services s;
        s.projectFolder = [this](const Project &) { return projectFolder; };
        s.temporaryFolder = temporaryFolder;
        s.profiles = profiles.get();
        s.lookupSecret = [this](const QUuid &id, SecretStore::Keychain keychain) {
            if (keyringCannotTell)
                return SecretRead<QByteArray>::cannotTell(*keyringCannotTell);
            const auto &store = keychain == SecretStore::Keychain::dataProtection ? secrets : legacySecrets;
            if (!store.contains(id))
                return SecretRead<QByteArray>::none();
            return SecretRead<QByteArray>::found(store.value(id));
        };
        s.writeSecret = [this](const QByteArray &bytes, const QUuid &id) { secrets.insert(id, bytes); };
        return s;
    }

    std::unique_ptr<PublishSheet> makeSheet(PublishSheet::ChoiceServices choice = {})
    {
        PublishSheet::Services s = services();
        s.choice = std::move(choice);
        auto sheet = std::make_unique<PublishSheet>(project, context(), s);
        sheet->setDestination(PublishSheet::Destination::both);
        sheet->setIncludeScreenshots(true);
        sheet->setSendPromoText(false);
        sheet->setSelectedLocales({en, de});
        sheet->setSelectedPlatforms({TargetPlatform::ios, TargetPlatform::android});
        return sheet;
    }

    // Runs the event loop until the sheet's task has ended (or a long time passed).
    static void waitForRun(PublishSheet &sheet, int timeoutMs = 120000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (sheet.isTaskRunning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(sheet.isTaskRunning()) << "the run did not end";
    }

    // The recorded usage events of one name, in order.
    QList<QVariantMap> events(const QString &name) const
    {
        QList<QVariantMap> result;
        for (const auto &tracked : telemetry.framework->tracked) {
            if (tracked.kind == QStringLiteral("event") && tracked.name == name)
                result.append(tracked.properties);
        }
        return result;
    }

    // Folders the runs left in the temporary folder.
    QStringList workingFolders() const
    {
        return QDir(temporaryFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

} // namespace publishtest
