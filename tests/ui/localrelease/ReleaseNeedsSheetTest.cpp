#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProfileSpace.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/ReplaceQuestion.h"
#include "app/ui/kit/WizardHeader.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"
#include "tests/support/Pkcs12Files.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandIns.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

QByteArray profileFile(const QString &name, const QString &applicationIdentifier)
{
    return QByteArray("\x30\x82 signed data ") + QStringLiteral(
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Name</key><string>%1</string>)"
        R"(<key>Entitlements</key><dict><key>application-identifier</key><string>%2</string></dict></dict></plist>)")
                                                     .arg(name, applicationIdentifier)
                                                     .toUtf8()
        + QByteArray(" signature");
}

class ReleaseNeedsSheetTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        container = ModelContainer::open(storeDir.filePath("store.sqlite"));
        context = container->mainContext();
        context->setAutosaveDelay(std::nullopt);
        ReleaseTarget::Setup setup;
        setup.displayName = QStringLiteral("Lumen");
        setup.bundleID = QStringLiteral("com.example.lumen");
        target = ReleaseTarget::make(setup);
        context->insert(target);
        project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        Haptics::resetCount();
    }
    void TearDown() override
    {
        SecretStore::setShared(previous);
        // The shared hub hears the keyring answer again, for the tests after this one.
        KeyringAnswers::shared().note(SecretStore::Status::success);
    }

    std::unique_ptr<ReleaseNeedsSheetModel> sheet(QList<ReleaseNeed> needs, ReleasePlatform platform = ReleasePlatform::ios)
    {
        ReleaseNeedsSheetModel::Services services;
        services.credentials = [this] { return credentials; };
        services.openWizard = [this](CredentialType store, const QString &appName, auto saved, auto closed) {
            wizardOpened = store;
            wizardAppName = appName;
            wizardSaved = saved;
            wizardClosed = closed;
        };
        services.generateKeystore = [this](QString alias, QString password) -> QCoro::Task<QByteArray> {
            generated = {alias, password};
            if (generationFails)
                throw std::runtime_error("no entropy");
            co_return QByteArray("keystore bytes");
        };
        if (!realFiles)
            services.readFile = [this](QString path) -> QCoro::Task<std::optional<QByteArray>> {
                if (!files.contains(path))
                    co_return std::nullopt;
                co_return files.value(path);
            };
        services.unlockKeyring = [this] { ++unlockRequests; };
        if (!realCertificateCheck)
            services.checkCertificate = [](QByteArray, QString, std::shared_ptr<CancelToken>) {
                return CertificateFile::Verdict::opens;
            };
        auto model = std::make_unique<ReleaseNeedsSheetModel>(
            ReleaseRunner::Blocked {target->id(), QStringLiteral("Lumen"), platform, needs}, target, project, context,
            [this] { ++satisfied; }, services);
        return model;
    }

    // Every item of the keyring, by service and account.
    QMap<QString, QByteArray> keptItems() const
    {
        QMap<QString, QByteArray> items;
        for (const auto &item : secrets->allItems(SecretStore::Keychain::dataProtection))
            items.insert(item.service + u'/' + item.account, item.data);
        return items;
    }

    std::shared_ptr<CredentialSet> credential(CredentialType type, const QString &name, int age, bool complete = true)
    {
        auto made = CredentialSet::make(name, type, QDateTime::currentDateTimeUtc().addDays(-age));
        made->setAscKeyID(QStringLiteral("K%1").arg(age));
        made->setAscIssuerID(QStringLiteral("issuer"));
        if (complete)
            CredentialSync::writeSecret("secret", made->id());
        credentials.append(made);
        return made;
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    QTemporaryDir storeDir;
    std::unique_ptr<ModelContainer> container;
    ModelContext *context = nullptr;
    std::shared_ptr<ReleaseTarget> target;
    std::shared_ptr<Project> project;
    QList<std::shared_ptr<CredentialSet>> credentials;
    QHash<QString, QByteArray> files;
    int satisfied = 0;
    std::optional<CredentialType> wizardOpened;
    QString wizardAppName;
    std::function<void(std::shared_ptr<CredentialSet>)> wizardSaved;
    std::function<void()> wizardClosed;
    std::pair<QString, QString> generated;
    bool generationFails = false;
    int unlockRequests = 0;
    bool realCertificateCheck = false;
    // The files are read from disk as the program reads them, not from `files`.
    bool realFiles = false;
};

// The chosen certificate's password has been tried.
void waitForTheTry(const ReleaseNeedsSheetModel &model)
{
    ASSERT_TRUE(uitest::waitUntil([&] { return model.certificateCheck().has_value(); }));
}

} // namespace

TEST_F(ReleaseNeedsSheetTest, TeamIDStepStoresTheTrimmedTextAndFinishes)
{
    auto model = sheet({ReleaseNeed::appleTeamID});
    QSignalSpy dismissed(model.get(), &ReleaseNeedsSheetModel::dismissRequested);
    model->appear();
    EXPECT_EQ(model->primaryTitle(), "Save and release");
    EXPECT_FALSE(model->showsBack());
    EXPECT_EQ(model->headerTitle(), "Before Lumen can go out");
    model->setTeamID(QStringLiteral("  ABCDE\t"));
    EXPECT_FALSE(model->canSave());
    model->setTeamID(QStringLiteral(" ABCDEF "));
    EXPECT_TRUE(model->canSave());
    model->saveCurrentStep();
    EXPECT_EQ(target->teamID(), "ABCDEF");
    EXPECT_EQ(satisfied, 1);
    EXPECT_EQ(Haptics::performedCount(), 1);
    EXPECT_EQ(dismissed.size(), 1);
}

TEST_F(ReleaseNeedsSheetTest, StepsCountAndGoBackKeepsWhatWasStored)
{
    auto model = sheet({ReleaseNeed::appleTeamID, ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile});
    model->appear();
    model->setTeamID(QStringLiteral("Q4T7LM2XKW"));
    model->saveCurrentStep();
    EXPECT_EQ(model->index(), 1);
    EXPECT_EQ(WizardHeader::stepCaption(model->index() + 1, 3, model->stepTitle()),
        "Step 2 of 3 · Add your distribution certificate");
    EXPECT_EQ(model->primaryTitle(), "Save and continue");
    EXPECT_TRUE(model->showsBack());
    model->goBack();
    EXPECT_EQ(model->index(), 0);
    EXPECT_EQ(target->teamID(), "Q4T7LM2XKW");
    EXPECT_EQ(satisfied, 0);
}

TEST_F(ReleaseNeedsSheetTest, StoreNeedPicksOrAddsACredential)
{
    auto old = credential(CredentialType::appStoreConnect, "Old", 5);
    auto fresh = credential(CredentialType::appStoreConnect, "Fresh", 1);
    credential(CredentialType::appStoreConnect, "Broken", 0, false);
    credential(CredentialType::googlePlay, "Play", 2);
    auto model = sheet({ReleaseNeed::appStoreConnectKey, ReleaseNeed::appleTeamID});
    model->appear();
    EXPECT_EQ(model->usableCredentials(), (QList<std::shared_ptr<CredentialSet>> {fresh, old}));
    EXPECT_EQ(model->stepTitle(), "Choose your App Store Connect key");
    EXPECT_FALSE(model->canSave());
    model->useCredential(old);
    EXPECT_EQ(target->storeCredentialID(), old->id());
    EXPECT_EQ(model->index(), 1);

    // No usable key of the store: the need page with its add button and the wizard.
    credentials.clear();
    auto play = sheet({ReleaseNeed::playServiceAccount, ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    play->appear();
    EXPECT_FALSE(play->showsPicker());
    EXPECT_EQ(play->stepTitle(), "Add your Play Store service account");
    EXPECT_EQ(play->addCredentialTitle(), "Add the service account");
    play->addCredential();
    EXPECT_EQ(wizardOpened, CredentialType::googlePlay);
    EXPECT_EQ(wizardAppName, "Lumen");
    wizardClosed();
    EXPECT_EQ(play->wizardStore(), std::nullopt);
    EXPECT_EQ(play->index(), 0) << "closing the wizard keeps the step";
    play->addCredential();
    auto saved = credential(CredentialType::googlePlay, "New", 0);
    wizardSaved(saved);
    EXPECT_EQ(target->storeCredentialID(), saved->id());
    EXPECT_EQ(play->index(), 1);
}

TEST_F(ReleaseNeedsSheetTest, CredentialSubtitles)
{
    struct Row
    {
        CredentialType type;
        std::optional<QString> team;
        std::optional<QString> key;
        std::optional<QString> subtitle;
    };
    const QList<Row> rows {
        {CredentialType::appStoreConnect, QStringLiteral(" Acme "), QStringLiteral("K1\t"), QStringLiteral("Acme · Key K1")},
        {CredentialType::appStoreConnect, std::nullopt, QStringLiteral("K1"), QStringLiteral("Key K1")},
        {CredentialType::appStoreConnect, QStringLiteral("Acme"), QStringLiteral("  "), QStringLiteral("Acme")},
        {CredentialType::appStoreConnect, std::nullopt, std::nullopt, std::nullopt},
        {CredentialType::googlePlay, QStringLiteral("Acme"), QStringLiteral("K1"), std::nullopt},
    };
    for (const Row &row : rows) {
        auto made = CredentialSet::make(QStringLiteral("c"), row.type);
        made->setAscTeamName(row.team);
        made->setAscKeyID(row.key);
        EXPECT_EQ(ReleaseNeedsSheetModel::credentialSubtitle(*made), row.subtitle);
    }
}

TEST_F(ReleaseNeedsSheetTest, PrefillAndAnEmptyNeedsList)
{
    auto model = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    model->appear();
    EXPECT_EQ(model->keyAlias(), "upload");
    EXPECT_EQ(model->keystoreFileName(), std::nullopt);

    ReleaseKeystore {QStringLiteral("a2V5"), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("mykey")}.save(target->id());
    target->setTeamID(QStringLiteral("TEAM"));
    auto again = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    again->appear();
    EXPECT_EQ(again->keystoreFileName(), "Saved keystore");
    EXPECT_EQ(again->keyAlias(), "mykey");
    EXPECT_EQ(again->teamID(), "TEAM");
    EXPECT_TRUE(again->canSave());

    // Nothing missing: satisfied at once, without a step to show.
    auto empty = sheet({});
    EXPECT_EQ(empty->currentNeed(), std::nullopt);
    EXPECT_FALSE(empty->canSave());
    empty->appear();
    EXPECT_EQ(satisfied, 1);
    EXPECT_TRUE(empty->isFinished());
}

TEST_F(ReleaseNeedsSheetTest, AKeyringFailureLeavesTheStepAsItWas)
{
    files.insert("/in/dist.p12", "p12 bytes");
    auto model = sheet({ReleaseNeed::distributionCertificate, ReleaseNeed::appleTeamID});
    model->appear();
    model->loadCertificateFile("/in/dist.p12");
    model->setP12Password("pw");
    waitForTheTry(*model);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::locked);
    model->saveCurrentStep();
    EXPECT_EQ(model->index(), 0);
    EXPECT_EQ(target->signingRaw(), std::nullopt);
    ASSERT_TRUE(model->error());
    EXPECT_FALSE(model->error()->isEmpty());

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    model->saveCurrentStep();
    EXPECT_EQ(model->index(), 1);
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(target->signingRaw(), "manual");
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow()->p12Base64, QString::fromLatin1(QByteArray("p12 bytes").toBase64()));
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow()->fileName, "dist.p12");
}

TEST_F(ReleaseNeedsSheetTest, ProfilesAreCheckedAgainstTheApp)
{
    files.insert("/in/right.mobileprovision", profileFile("Lumen Store", "TEAM123.com.example.lumen"));
    files.insert("/in/wild.mobileprovision", profileFile("Wildcard", "TEAM123.*"));
    files.insert("/in/other.mobileprovision", profileFile("Other", "TEAM123.com.example.other"));
    files.insert("/in/notes.txt", "just text");
    auto model = sheet({ReleaseNeed::provisioningProfile});
    model->appear();

    model->loadProfileFile("/in/notes.txt");
    EXPECT_EQ(model->error(), "That file isn't a provisioning profile. Download the App Store profile for this app from the developer portal.");
    EXPECT_TRUE(model->profileBase64().isEmpty());

    model->loadProfileFile("/in/right.mobileprovision");
    EXPECT_EQ(model->profileName(), "Lumen Store");
    EXPECT_EQ(model->profileFileName(), "right.mobileprovision");
    EXPECT_EQ(model->error(), std::nullopt);
    const QString held = model->profileBase64();

    model->loadProfileFile("/in/other.mobileprovision");
    EXPECT_EQ(model->error(), "That profile is for com.example.other, but this app is com.example.lumen. Download the App "
                              "Store profile for com.example.lumen.");
    EXPECT_EQ(model->profileBase64(), held);

    model->loadProfileFile("/in/wild.mobileprovision");
    EXPECT_EQ(model->profileName(), "Wildcard");
    target->setBundleID(std::nullopt);
    model->loadProfileFile("/in/other.mobileprovision");
    EXPECT_EQ(model->profileName(), "Other") << "a target without a bundle ID takes any profile";
    model->saveCurrentStep();
    EXPECT_EQ(IOSProvisioningProfile::read(target->id()).valueOrThrow()->profileName, "Other");
}

TEST_F(ReleaseNeedsSheetTest, ACreatedKeystoreIsKeptAtOnce)
{
    auto model = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    QSignalSpy exported(model.get(), &ReleaseNeedsSheetModel::exportRequested);
    model->appear();
    model->setKeyAlias(QString());
    runTask(model->createKeystore());
    EXPECT_EQ(generated.first, "upload");
    EXPECT_EQ(generated.second.size(), 24);
    EXPECT_EQ(model->storePassword(), generated.second);
    EXPECT_EQ(model->keyPassword(), generated.second);
    EXPECT_EQ(model->keystoreFileName(), "upload.jks");
    EXPECT_EQ(model->keystoreSaveName(), "upload.jks");
    EXPECT_EQ(exported.size(), 1);
    EXPECT_EQ(model->keystoreDocument(), QByteArray("keystore bytes"));
    // Already in the keyring under the target, before the sheet's button is pressed.
    const auto stored = ReleaseKeystore::read(target->id()).valueOrThrow();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->jksBase64, QString::fromLatin1(QByteArray("keystore bytes").toBase64()));
    EXPECT_EQ(stored->keyAlias, "upload");
    EXPECT_EQ(target->androidKeyAlias(), "upload");

    model->keystoreExportFinished(QStringLiteral("The disk is full."));
    EXPECT_EQ(model->error(), "The keystore was created and saved in the app, but writing the file failed: The disk is full.");

    // A failed generation keeps the fields (the kept keystore is replaced only after a yes).
    generationFails = true;
    auto other = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    other->appear();
    runTask(other->createKeystore());
    EXPECT_TRUE(other->replaceQuestion());
    runTask(other->confirmReplacement());
    EXPECT_FALSE(other->creatingKeystore());
    EXPECT_TRUE(other->error().has_value());
    EXPECT_EQ(other->keystoreFileName(), "Saved keystore");
}

// Each store of the sheet over something kept in its slot: it asks, and only a yes replaces it.
struct KeptSlot
{
    const char *name;
    ReleaseNeed need;
    ReleasePlatform platform;
    // Fills the step with a value of its own (different from what is kept).
    std::function<void(ReleaseNeedsSheetModel &)> fill;
    // Stores what was there before.
    std::function<void(const ReleaseTarget &)> keep;
    // The step's write: its save, or Create a keystore.
    std::function<void(ReleaseNeedsSheetModel &)> act;
    // The question's title, and words its message must hold.
    const char *title;
    const char *says;
};

QList<KeptSlot> keptSlots(QHash<QString, QByteArray> &files)
{
    files.insert("/in/new.p12", "new p12");
    files.insert("/in/new.mobileprovision", profileFile("New", "TEAM.com.example.lumen"));
    files.insert("/in/new.jks", "new keystore");
    const auto keepKeystore = [](const ReleaseTarget &t) { ReleaseKeystore {"b2xk", "old", "old", "old"}.save(t.id()); };
    return {
        {"certificate", ReleaseNeed::distributionCertificate, ReleasePlatform::ios,
            [](ReleaseNeedsSheetModel &m) {
                m.loadCertificateFile("/in/new.p12");
                m.setP12Password("new");
                waitForTheTry(m);
            },
            [](const ReleaseTarget &) {
                SigningCertificate kept {"b2xk", "old", std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt};
                kept.save(SigningSlots::distributionCertificate());
            },
            [](ReleaseNeedsSheetModel &m) { m.saveCurrentStep(); }, "Replace the distribution certificate?",
            "every target and project signs with it"},
        {"profile", ReleaseNeed::provisioningProfile, ReleasePlatform::ios,
            [](ReleaseNeedsSheetModel &m) { m.loadProfileFile("/in/new.mobileprovision"); },
            [](const ReleaseTarget &t) { IOSProvisioningProfile {"b2xk", "Old", std::nullopt}.save(t.id(), AppleProfileKind::ios); },
            [](ReleaseNeedsSheetModel &m) { m.saveCurrentStep(); }, "Replace the provisioning profile?",
            "already kept for Lumen"},
        {"keystore from a file", ReleaseNeed::androidKeystore, ReleasePlatform::android,
            [](ReleaseNeedsSheetModel &m) {
                m.loadKeystoreFile("/in/new.jks");
                m.setStorePassword("new");
                m.setKeyPassword("new");
            },
            keepKeystore, [](ReleaseNeedsSheetModel &m) { m.saveCurrentStep(); }, "Replace the upload keystore?",
            "the app can never be updated on Google Play again"},
        {"created keystore", ReleaseNeed::androidKeystore, ReleasePlatform::android, [](ReleaseNeedsSheetModel &) {},
            keepKeystore, [](ReleaseNeedsSheetModel &m) { runTask(m.createKeystore()); }, "Replace the upload keystore?",
            "the app can never be updated on Google Play again"},
    };
}

TEST_F(ReleaseNeedsSheetTest, NothingKeptIsReplacedWithoutAsking)
{
    for (const KeptSlot &slot : keptSlots(files)) {
        SCOPED_TRACE(slot.name);
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        generated = {};
        slot.keep(*target);
        const auto kept = keptItems();
        auto model = sheet({slot.need, ReleaseNeed::appleTeamID}, slot.platform);
        model->appear();
        slot.fill(*model);

        slot.act(*model);
        ASSERT_TRUE(model->replaceQuestion());
        // The one form: "Keep it" is what Return and Escape answer, "Replace" the destructive act.
        const auto question = model->replaceAlert();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->title, slot.title);
        EXPECT_TRUE(question->message.contains(slot.says)) << question->message.toStdString();
        ASSERT_EQ(question->buttons.size(), 2);
        EXPECT_EQ(question->buttons[question->returnButton()].title, "Keep it");
        EXPECT_EQ(question->escapeButton(), question->returnButton());
        EXPECT_EQ(question->buttons[ReplaceQuestion::replaceButton].title, "Replace");
        EXPECT_EQ(question->buttons[ReplaceQuestion::replaceButton].role, Alert::Button::Role::destructive);
        EXPECT_EQ(keptItems(), kept) << "asked, nothing written";
        EXPECT_EQ(model->index(), 0);
        EXPECT_TRUE(generated.first.isEmpty()) << "no keystore is made before the answer";
        model->keepKept();
        EXPECT_FALSE(model->replaceQuestion());
        EXPECT_EQ(keptItems(), kept);

        slot.act(*model);
        runTask(model->confirmReplacement());
        EXPECT_EQ(model->error(), std::nullopt);
        EXPECT_NE(keptItems(), kept) << "replaced after the yes";
        EXPECT_FALSE(model->replaceQuestion());
    }
}

// Each store of the sheet whose write the keyring hangs at (the bound gives up; the write lands
// later or never): it says it couldn't confirm the save, never that it failed, and once the
// keyring answers the step goes on if the record was kept, or says that nothing was saved.
TEST_F(ReleaseNeedsSheetTest, AStoreTheKeyringDidNotConfirmGoesOnOrSaysNothingWasSavedOnceItAnswers)
{
    for (const bool lands : {true, false}) {
        for (const KeptSlot &slot : keptSlots(files)) {
            SCOPED_TRACE(std::string(slot.name) + (lands ? ", the write lands" : ", the write never lands"));
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            slot.keep(*target);
            const auto before = keptItems();
            auto model = sheet({slot.need, ReleaseNeed::appleTeamID}, slot.platform);
            model->appear();
            slot.fill(*model);
            slot.act(*model);
            ASSERT_TRUE(model->replaceQuestion());
            secrets->answerLate(InMemorySecretStore::Operation::write);
            runTask(model->confirmReplacement());
            ASSERT_TRUE(model->error());
            EXPECT_TRUE(model->error()->startsWith("Couldn't confirm the save")) << model->error()->toStdString();
            EXPECT_FALSE(model->error()->contains("failed"));
            EXPECT_EQ(model->index(), 0);

            if (lands)
                secrets->landLate();
            else
                secrets->dropLate();
            KeyringAnswers::shared().note(SecretStore::shared()->state());
            QCoreApplication::processEvents();
            if (lands) {
                EXPECT_EQ(model->error(), std::nullopt);
                EXPECT_NE(keptItems(), before);
                // A step goes on to the next need; a created keystore stays for its export.
                EXPECT_EQ(model->index(), QString(slot.name) == "created keystore" ? 0 : 1);
            } else {
                ASSERT_TRUE(model->error());
                EXPECT_TRUE(model->error()->contains("didn't keep")) << model->error()->toStdString();
                EXPECT_EQ(keptItems(), before) << "what was kept stays";
                EXPECT_EQ(model->index(), 0);
            }
        }
    }
}

// What a slot holds when its record is damaged: cut short, or of an older shape.
QList<std::pair<const char *, QByteArray>> damagedRecords(ReleaseNeed need)
{
    switch (need) {
    case ReleaseNeed::androidKeystore:
        return {{"cut short", R"({"jksBase64":"b2xk","storePassword":"old","keyPa)"},
            {"without keyAlias", R"({"jksBase64":"b2xk","storePassword":"old","keyPassword":"old"})"}};
    case ReleaseNeed::distributionCertificate:
        return {{"cut short", R"({"p12Base64":"b2xk","p12Passw)"}, {"half a record", R"({"p12Base64":"b2xk"})"}};
    case ReleaseNeed::provisioningProfile:
        return {{"cut short", R"({"profileBase64":"b2)"}, {"without its name", R"({"profileBase64":"b2xk"})"}};
    default:
        return {};
    }
}

// A damaged record is named on its page (never as a keyring error with Try Again), the page still
// offers a new one, and that replaces the damaged one only after a yes, with the damaged bytes
// kept aside first.
TEST_F(ReleaseNeedsSheetTest, ADamagedRecordIsNamedAndReplacedAfterAYesWithItsBytesKeptAside)
{
    for (const KeptSlot &slot : keptSlots(files)) {
        for (const auto &[shape, bytes] : damagedRecords(slot.need)) {
            SCOPED_TRACE(std::string(slot.name) + ", " + shape);
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            generated = {};
            const QUuid slotID = slot.need == ReleaseNeed::distributionCertificate ? SigningSlots::distributionCertificate()
                                                                                   : target->id();
            const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
            const QString account = slotID.toString(QUuid::WithoutBraces).toUpper();
            secrets->seed(SecretStore::Keychain::dataProtection, {service, account, bytes, true});
            const auto kept = keptItems();

            auto *model = sheet({slot.need, ReleaseNeed::appleTeamID}, slot.platform).release();
            ReleaseNeedsSheetWidget widget(model, context);
            widget.resize(640, 720);
            widget.show();
            ASSERT_TRUE(model->damagedNotice());
            EXPECT_TRUE(model->damagedNotice()->contains("can't be read")) << model->damagedNotice()->toStdString();
            EXPECT_EQ(model->pageDoubt(), std::nullopt) << "the keyring answered";
            EXPECT_EQ(widget.findChild<BrandButton *>("unlockKeyring"), nullptr);
            const auto *notice = widget.findChild<QLabel *>("damagedNotice");
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->text(), *model->damagedNotice());
            if (slot.need == ReleaseNeed::androidKeystore)
                EXPECT_TRUE(widget.findChild<BrandButton *>("createKeystore")) << "a new keystore can be made";

            slot.fill(*model);
            slot.act(*model);
            ASSERT_TRUE(model->replaceQuestion());
            EXPECT_TRUE(model->replaceQuestion()->contains("can't be read")) << model->replaceQuestion()->toStdString();
            EXPECT_EQ(keptItems(), kept) << "asked, nothing written";
            model->keepKept();
            EXPECT_EQ(keptItems(), kept);

            slot.act(*model);
            runTask(model->confirmReplacement());
            EXPECT_EQ(model->error(), std::nullopt);
            const auto after = keptItems();
            EXPECT_EQ(after.value(service + u'/' + account + ".damaged"), bytes) << "the damaged bytes are kept aside";
            EXPECT_NE(after.value(service + u'/' + account), bytes);
            EXPECT_EQ(model->damagedNotice(), std::nullopt);
        }
    }
}

// Keeping the damaged bytes aside is refused by the keyring: nothing replaces them.
TEST_F(ReleaseNeedsSheetTest, ADamagedRecordThatCannotBeKeptAsideIsNotReplaced)
{
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString account = target->id().toString(QUuid::WithoutBraces).toUpper();
    secrets->seed(SecretStore::Keychain::dataProtection, {service, account, R"({"jksBase64":"b2xk"})", true});
    files.insert("/in/new.jks", "new keystore");
    auto model = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android);
    model->appear();
    model->loadKeystoreFile("/in/new.jks");
    model->setStorePassword("new");
    model->setKeyPassword("new");
    model->saveCurrentStep();
    ASSERT_TRUE(model->replaceQuestion());
    const auto kept = keptItems();
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    runTask(model->confirmReplacement());
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    EXPECT_TRUE(model->error());
    EXPECT_EQ(keptItems(), kept);
    EXPECT_EQ(satisfied, 0);
    EXPECT_TRUE(model->damagedNotice());
}

TEST_F(ReleaseNeedsSheetTest, AKeyringThatCannotTellRefusesEveryStoreAndWritesNothing)
{
    using Status = SecretStore::Status;
    for (const Status status : {Status::locked, Status::notAnswering}) {
        for (const KeptSlot &slot : keptSlots(files)) {
            SCOPED_TRACE(slot.name);
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            generated = {};
            slot.keep(*target);
            auto model = sheet({slot.need}, slot.platform);
            model->appear();
            slot.fill(*model);
            const auto kept = keptItems();
            // Reads cannot tell while writes would still go through: the refusal is the sheet's.
            secrets->setFailure(InMemorySecretStore::Operation::find, status);
            slot.act(*model);
            EXPECT_EQ(model->error(), SecretStore::describe(status));
            EXPECT_FALSE(model->replaceQuestion());
            EXPECT_TRUE(generated.first.isEmpty());
            EXPECT_EQ(model->index(), 0);
            EXPECT_EQ(satisfied, 0);
            secrets->setFailure(InMemorySecretStore::Operation::find, Status::success);
            EXPECT_EQ(keptItems(), kept);
        }
    }
}

TEST_F(ReleaseNeedsSheetTest, AKeystoreTheKeyringCannotTellIsNeverOfferedToBeMade)
{
    const ReleaseKeystore kept {QStringLiteral("a2V5"), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("mykey")};
    kept.save(target->id());
    secrets->setLocked(true);
    auto *model = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android).release();
    ReleaseNeedsSheetWidget widget(model, context);
    widget.resize(640, 720);
    widget.show();
    EXPECT_EQ(model->keyringDoubt(), SecretStore::Status::locked);
    EXPECT_TRUE(model->keystoreBase64().isEmpty());
    EXPECT_EQ(widget.findChild<BrandButton *>("createKeystore"), nullptr);
    EXPECT_EQ(widget.findChild<BrandSecondaryButton *>("importKeystore"), nullptr);
    for (const QLabel *label : widget.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains("Create a keystore")) << label->text().toStdString();
    auto *unlock = widget.findChild<BrandButton *>("unlockKeyring");
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->text(), "Unlock");
    EXPECT_EQ(widget.findChild<QLabel *>("keyringDoubt")->text(), SecretStore::describe(SecretStore::Status::locked));
    QTest::mouseClick(unlock, Qt::LeftButton);
    EXPECT_EQ(unlockRequests, 1);

    // The keyring opens (as the desktop's prompt does) and answers the next read: the sheet reads
    // the kept keystore again by itself.
    QSignalSpy changed(model, &ReleaseNeedsSheetModel::changed);
    secrets->setLocked(false);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(changed.wait());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->keyringDoubt(), std::nullopt);
    EXPECT_EQ(model->keystoreFileName(), "Saved keystore");
    EXPECT_EQ(model->keyAlias(), "mykey");
    EXPECT_EQ(widget.findChild<BrandButton *>("unlockKeyring"), nullptr);
}

TEST_F(ReleaseNeedsSheetTest, AStoreKeyTheKeyringCannotTellIsNotAddedAnew)
{
    credential(CredentialType::googlePlay, "Play", 1);
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::notAnswering);
    auto *model = sheet({ReleaseNeed::playServiceAccount}, ReleasePlatform::android).release();
    ReleaseNeedsSheetWidget widget(model, context);
    widget.resize(640, 720);
    widget.show();
    EXPECT_EQ(model->storeDoubt(), SecretStore::Status::notAnswering);
    EXPECT_EQ(widget.findChild<BrandButton *>("addCredential"), nullptr);
    EXPECT_EQ(widget.findChild<BrandSecondaryButton *>("helpLink"), nullptr);
    auto *retry = widget.findChild<BrandButton *>("unlockKeyring");
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), "Try Again");

    // The keyring answers again: the page asks once more and offers the kept key.
    QSignalSpy changed(model, &ReleaseNeedsSheetModel::changed);
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::success);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(changed.wait());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(model->showsPicker());
    EXPECT_EQ(widget.findChild<BrandButton *>("unlockKeyring"), nullptr);
}

TEST_F(ReleaseNeedsSheetTest, WidgetWalksABlockedRelease)
{
    files.insert("/in/dist.p12", "p12 bytes");
    auto *model = sheet({ReleaseNeed::appleTeamID, ReleaseNeed::distributionCertificate}).release();
    ReleaseNeedsSheetWidget widget(model, context);
    widget.resize(640, 720);
    widget.show();
    auto *primary = widget.findChild<BrandButton *>("primary");
    ASSERT_TRUE(primary);
    EXPECT_FALSE(primary->isEnabled());
    auto *team = widget.findChild<BrandInputField *>("teamID");
    ASSERT_TRUE(team);
    QTest::keyClicks(team->lineEdit(), "Q4T7LM2XKW");
    EXPECT_TRUE(primary->isEnabled());
    EXPECT_EQ(primary->text(), "Save and continue");
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(target->teamID(), "Q4T7LM2XKW");
    EXPECT_EQ(widget.findChild<QLabel *>("needTitle")->text(), "Add your distribution certificate");

    model->loadCertificateFile("/in/dist.p12");
    auto *password = widget.findChild<BrandInputField *>("p12Password");
    ASSERT_TRUE(password);
    QTest::keyClicks(password->lineEdit(), "secret");
    waitForTheTry(*model);
    EXPECT_TRUE(primary->isEnabled());
    EXPECT_EQ(widget.findChild<QLabel *>("certificateCheckText")->text(), "Password is right.");
    EXPECT_EQ(primary->text(), "Save and release");
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(satisfied, 1);
}

// In a window too small for the whole step, the password's answer is brought into view beside the
// field being typed in, not left under the sheet's edge.
TEST_F(ReleaseNeedsSheetTest, ThePasswordsAnswerIsInViewInASmallWindow)
{
    files.insert("/in/dist.p12", "p12 bytes");
    auto *model = sheet({ReleaseNeed::distributionCertificate}).release();
    ReleaseNeedsSheetWidget widget(model, context);
    widget.resize(640, 430);
    widget.show();
    model->loadCertificateFile("/in/dist.p12");
    auto *password = widget.findChild<BrandInputField *>("p12Password");
    ASSERT_TRUE(password);
    QTest::keyClicks(password->lineEdit(), "secret");
    waitForTheTry(*model);
    auto *line = widget.findChild<QWidget *>("certificateCheck");
    auto *scroll = widget.findChild<QScrollArea *>("stepContent");
    ASSERT_TRUE(line && scroll);
    ASSERT_TRUE(uitest::waitUntil([&] {
        const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
        return line->isVisible() && scroll->viewport()->rect().contains(shown);
    })) << "the answer stays out of view";
}

// Save over a kept keystore asks in an alert of its own, in view wherever the page was scrolled
// to; the page under it stays as it was, and only "Replace" writes.
TEST_F(ReleaseNeedsSheetTest, TheReplaceQuestionIsAskedWhereTheUserPressed)
{
    ReleaseKeystore {QStringLiteral("b2xk"), QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old")}.save(
        target->id());
    files.insert("/in/new.jks", "new keystore");
    auto *model = sheet({ReleaseNeed::androidKeystore}, ReleasePlatform::android).release();
    ReleaseNeedsSheetWidget widget(model, context);
    widget.resize(600, 480);
    widget.show();
    model->loadKeystoreFile("/in/new.jks");
    model->setStorePassword("new");
    model->setKeyPassword("new");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *scroll = widget.findChild<QScrollArea *>("stepContent");
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the step is taller than the sheet";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // The same step built again (another file in hand) stays where the user was.
    files.insert("/in/other.jks", "another, longer keystore");
    model->loadKeystoreFile("/in/other.jks");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->value(), scrolled);
    model->loadKeystoreFile("/in/new.jks");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar->setValue(bar->maximum());
    QWidget *page = scroll->widget();
    const auto kept = keptItems();

    kittest::RecordedAlerts alerts;
    auto *primary = widget.findChild<BrandButton *>("primary");
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].over, &widget);
    EXPECT_EQ(alerts.shown[0].alert.title, "Replace the upload keystore?");
    EXPECT_EQ(scroll->widget(), page) << "the page is not built again";
    EXPECT_EQ(bar->value(), bar->maximum());
    for (const QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        EXPECT_NE(button->text(), "Replace") << "on the page, only the question replaces what is kept";

    alerts.answer(ReplaceQuestion::keepButton);
    EXPECT_FALSE(model->replaceQuestion());
    EXPECT_EQ(keptItems(), kept);
    EXPECT_EQ(satisfied, 0);

    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), 2) << "asked again at the next press";
    alerts.answer(ReplaceQuestion::replaceButton);
    ASSERT_TRUE(uitest::waitUntil([&] { return satisfied == 1; }));
    EXPECT_NE(keptItems(), kept);
    EXPECT_EQ(alerts.shown.size(), 2);
}

// In the kit's look the store key step's buttons stand by their capsules on the text's edge, and
// the parts holding them keep their glows whole.
TEST_F(ReleaseNeedsSheetTest, TheButtonsOfAStepStandOnTheTextsEdge)
{
    const uitest::BrandLook look;
    {
        auto *model = sheet({ReleaseNeed::playServiceAccount}, ReleasePlatform::android).release();
        ReleaseNeedsSheetWidget widget(model, context);
        widget.resize(700, 780);
        widget.show();
        uitest::settleLayouts();
        auto *title = widget.findChild<QLabel *>("needTitle");
        ASSERT_TRUE(title);
        const int edge = title->mapTo(&widget, QPoint(0, 0)).x();
        auto *add = widget.findChild<BrandButton *>("addCredential");
        auto *link = widget.findChild<BrandSecondaryButton *>("helpLink");
        ASSERT_TRUE(add && link);
        EXPECT_EQ(add->mapTo(&widget, QPoint(0, 0)).x() + add->buttonStyle().margins().left(), edge);
        EXPECT_EQ(link->mapTo(&widget, QPoint(0, 0)).x() + BrandSecondaryButtonStyle::margins().left(), edge);
        for (QWidget *button : {static_cast<QWidget *>(add), static_cast<QWidget *>(link)}) {
            const QWidget *holder = button->parentWidget();
            EXPECT_TRUE(holder->rect().contains(QRect(button->pos(), button->size())))
                << qPrintable(button->objectName()) << "'s glow is cut";
        }
    }
}

namespace {

// A .p12 in every layout the usual tools write is tried as it is chosen and typed: a wrong
// password is said on the page and nothing is stored until the right one opens it.
TEST_F(ReleaseNeedsSheetTest, TheCertificatePasswordIsTriedBeforeItIsStored)
{
    using testsupport::P12Layout;
    realCertificateCheck = true;
    for (const P12Layout layout : {P12Layout::aes, P12Layout::tripleDes, P12Layout::legacyRc2}) {
        SCOPED_TRACE(testsupport::layoutName(layout));
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        const testsupport::P12File p12 = testsupport::makeP12(layout, "right horse");
        files.insert("/in/dist.p12", p12.bytes);
        auto model = sheet({ReleaseNeed::distributionCertificate, ReleaseNeed::appleTeamID});
        model->appear();
        model->loadCertificateFile("/in/dist.p12");
        model->setP12Password("wrong horse");
        waitForTheTry(*model);
        EXPECT_EQ(model->certificateCheck(), CertificateFile::Verdict::wrongPassword);
        EXPECT_EQ(model->certificateCheckText(), "That password doesn't open this certificate.");
        EXPECT_FALSE(model->canSave());
        model->saveCurrentStep();
        EXPECT_EQ(model->index(), 0);
        EXPECT_TRUE(keptItems().isEmpty()) << "a wrong password is never stored";

        model->setP12Password("right horse");
        waitForTheTry(*model);
        EXPECT_EQ(model->certificateCheck(), CertificateFile::Verdict::opens);
        EXPECT_EQ(model->certificateCheckText(), "Password is right.");
        ASSERT_TRUE(model->canSave());
        model->saveCurrentStep();
        EXPECT_EQ(model->index(), 1);
        const auto kept = SigningCertificate::readDistribution().valueOrThrow();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->p12Base64, QString::fromLatin1(p12.bytes.toBase64()));
        EXPECT_EQ(kept->p12Password, "right horse");
    }

    // A file that is no .p12 at all is refused with what to export instead.
    files.insert("/in/notes.p12", "just some text");
    auto model = sheet({ReleaseNeed::distributionCertificate});
    model->appear();
    model->loadCertificateFile("/in/notes.p12");
    model->setP12Password("pw");
    waitForTheTry(*model);
    EXPECT_EQ(model->certificateCheck(), CertificateFile::Verdict::notACertificate);
    EXPECT_TRUE(model->certificateCheckText()->startsWith("That file isn't a .p12 certificate.")) << model->certificateCheckText()->toStdString();
    EXPECT_FALSE(model->canSave());
}

// The damage test of the kept certificate tries its file with its kept password: one the password
// does not open is named and replaced after a yes, kept aside first; one that opens, in the older
// layout too, is whole.
TEST_F(ReleaseNeedsSheetTest, AKeptCertificateItsPasswordDoesNotOpenIsNamedAndKeptAside)
{
    realCertificateCheck = true;
    const testsupport::P12File p12 = testsupport::makeP12(testsupport::P12Layout::legacyRc2, "pw");
    const QString file = QString::fromLatin1(p12.bytes.toBase64());
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString account = SigningSlots::distributionCertificate().toString(QUuid::WithoutBraces).toUpper();

    SigningCertificate {file, "pw", QString("dist.p12"), QDateTime::currentDateTimeUtc(), std::nullopt}.save(
        SigningSlots::distributionCertificate());
    auto whole = sheet({ReleaseNeed::distributionCertificate});
    whole->appear();
    ASSERT_TRUE(uitest::waitUntil([&] { return whole->keptCertificateCheck().has_value(); }));
    EXPECT_EQ(whole->keptCertificateCheck(), CertificateFile::Verdict::opens);
    EXPECT_EQ(whole->damagedNotice(), std::nullopt);

    SigningCertificate {file, "mistyped", QString("dist.p12"), QDateTime::currentDateTimeUtc(), std::nullopt}.save(
        SigningSlots::distributionCertificate());
    const QByteArray keptBytes = keptItems().value(service + u'/' + account);
    auto model = sheet({ReleaseNeed::distributionCertificate});
    model->appear();
    ASSERT_TRUE(uitest::waitUntil([&] { return model->damagedNotice().has_value(); }));
    EXPECT_TRUE(model->damagedNotice()->startsWith("The password kept with the distribution certificate doesn't open it."))
        << model->damagedNotice()->toStdString();

    files.insert("/in/dist.p12", p12.bytes);
    model->loadCertificateFile("/in/dist.p12");
    model->setP12Password("pw");
    waitForTheTry(*model);
    model->saveCurrentStep();
    ASSERT_TRUE(model->replaceQuestion());
    EXPECT_TRUE(model->replaceQuestion()->contains("doesn't open it")) << model->replaceQuestion()->toStdString();
    runTask(model->confirmReplacement());
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(keptItems().value(service + u'/' + account + ".damaged"), keptBytes) << "set aside before the replacement";
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow()->p12Password, "pw");
    EXPECT_EQ(satisfied, 1);
}

// A picked certificate, profile or keystore that is no file of its own (a pipe, a link, a device,
// a file far too large) is told in a sentence at once, read off the window's thread, and changes
// nothing; a real file next to them is taken.
TEST_F(ReleaseNeedsSheetTest, APickedFileThatIsNoFileOfItsOwnIsToldWithoutWaiting)
{
    realFiles = true;
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("elsewhere")));
    auto model = sheet({ReleaseNeed::distributionCertificate});
    model->appear();
    const qint64 before = testsupport::peakResidentBytes();
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QStringLiteral("picked-%1.p12").arg(++n));
        testsupport::putStandIn(row.kind, path, folder.filePath("elsewhere"), "p12 bytes");
        for (const auto &load : {&ReleaseNeedsSheetModel::loadCertificateFile, &ReleaseNeedsSheetModel::loadProfileFile,
                 &ReleaseNeedsSheetModel::loadKeystoreFile}) {
            runTask(((*model).*load)(path));
            ASSERT_TRUE(model->error().has_value());
            EXPECT_TRUE(model->error()->startsWith(QString::fromUtf8(row.told))) << model->error()->toStdString();
        }
        EXPECT_FALSE(model->p12FileName().has_value());
        EXPECT_FALSE(model->profileFileName().has_value());
        EXPECT_FALSE(model->keystoreFileName().has_value());
    }
    EXPECT_LT(testsupport::peakResidentBytes() - before, 16LL * 1024 * 1024) << "nothing was read whole";
    const QString real = folder.filePath("dist.p12");
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("p12 bytes");
    file.close();
    runTask(model->loadCertificateFile(real));
    EXPECT_EQ(model->p12FileName(), "dist.p12");
    EXPECT_FALSE(model->error().has_value());
}

} // namespace
