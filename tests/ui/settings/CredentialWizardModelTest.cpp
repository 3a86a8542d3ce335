#include "tests/support/Gate.h"
#include "tests/support/KeptSecret.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/ui/settings/CredentialWizardModel.h"
#include "app/ui/settings/WizardClipboardChip.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/ui/settings/SettingsTestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QCoroSignal>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::runTask;
using Field = WizardStep::Field;
using Kind = WizardClipboardChip::Detection::Kind;

namespace {

QStringList ids(const QList<WizardStep> &steps)
{
    QStringList list;
    for (const WizardStep &step : steps)
        list << step.id;
    return list;
}

class WizardModelTest : public settingstest::StoreTest
{
protected:
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    QList<QStringList> verifyCalls;
    VerifyStatus answer = VerifyStatus::verified(QStringLiteral("Verified."));
    // A verification that answers only when the test says so.
    bool holdVerification = false;
    std::function<void()> release;

    std::unique_ptr<CredentialWizardModel> wizard(
        CredentialType store, bool asksForApp = false, bool collects = true, const QString &appName = {})
    {
        CredentialWizardModel::Services services;
        services.clock = clock;
        services.verify = [this](CredentialType, QString keyID, QString issuerID, QByteArray secret)
            -> QCoro::Task<VerifyStatus> {
            verifyCalls.append({keyID, issuerID, QString::fromUtf8(secret)});
            if (holdVerification) {
                auto gate = std::make_shared<testsupport::Gate>();
                release = [gate] { gate->open(); };
                co_await gate->wait();
            }
            co_return answer;
        };
        return std::make_unique<CredentialWizardModel>(store, asksForApp, collects, appName, services);
    }

    std::shared_ptr<Project> project(const QString &name = QStringLiteral("Notes"))
    {
        auto p = Project::make(name, {}, {}, LocaleCode(QStringLiteral("en-US")), QString());
        context().insert(p);
        context().save();
        return p;
    }

    QString keyFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir files;
};

} // namespace

TEST(WizardSteps, TablesFollowTheTwoFlags)
{
    EXPECT_EQ(ids(WizardStep::appStoreConnectSteps(false, true)),
        QStringList({"wizard-asc-open", "wizard-asc-generate", "wizard-asc-ids", "wizard-asc-p8", "wizard-asc-verify"}));
    EXPECT_EQ(WizardStep::googlePlaySteps(false, true).first().id, "wizard-play-cloud");
    EXPECT_EQ(WizardStep::googlePlaySteps(false, true).size(), 6);
    EXPECT_EQ(WizardStep::appStoreConnectSteps(true, true).size(), 6);
    EXPECT_EQ(WizardStep::googlePlaySteps(true, true).size(), 7);
    EXPECT_EQ(ids(WizardStep::appStoreConnectSteps(true, false)), QStringList({"wizard-asc-identity"}));
    EXPECT_EQ(ids(WizardStep::googlePlaySteps(true, false)), QStringList({"wizard-play-identity"}));
    EXPECT_TRUE(WizardStep::appStoreConnectSteps(false, false).isEmpty());
    EXPECT_TRUE(WizardStep::googlePlaySteps(false, false).isEmpty());

    for (const auto &steps : {WizardStep::appStoreConnectSteps(true, true), WizardStep::googlePlaySteps(true, true)}) {
        int verifySteps = 0;
        for (const WizardStep &step : steps) {
            verifySteps += step.isVerifyStep ? 1 : 0;
            EXPECT_FALSE(step.disclosure);
        }
        EXPECT_EQ(verifySteps, 1);
        EXPECT_TRUE(steps.last().isVerifyStep);
        EXPECT_EQ(steps.last().fields, QList<Field>({Field::credentialName}));
        EXPECT_EQ(steps.last().title, "Verify & save");
        EXPECT_EQ(steps.first().title, "Which app is this?");
    }
    const auto asc = WizardStep::appStoreConnectSteps(false, true);
    EXPECT_EQ(asc[2].fields, QList<Field>({Field::keyID, Field::issuerID, Field::teamName}));
    EXPECT_EQ(asc[0].link->url.toString(), "https://appstoreconnect.apple.com/access/integrations/api");
    const auto play = WizardStep::googlePlaySteps(false, true);
    EXPECT_EQ(play[2].link->url.toString(),
        "https://console.cloud.google.com/apis/library/androidpublisher.googleapis.com");
    EXPECT_EQ(play[4].link->url.toString(), "https://play.google.com/console");
}

TEST(WizardClipboardChip, DetectionRules)
{
    struct Row
    {
        const char *name;
        QString text;
        std::optional<Kind> kind;
    };
    const QString pem = settingstest::pem;
    const QList<Row> rows {
        {"key id with line break and spaces", QStringLiteral("  W3QH7KZ2RM\n"), Kind::keyID},
        {"ten capitals without a digit", QStringLiteral("ABCDEFGHIJ"), std::nullopt},
        {"lower-case key id", QStringLiteral("w3qh7kz2rm"), std::nullopt},
        {"seven characters", QStringLiteral("W3QH7KZ"), std::nullopt},
        {"thirteen characters", QStringLiteral("W3QH7KZ2RMABC"), std::nullopt},
        {"lower-case uuid", QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"), Kind::issuerID},
        {"service account type", QStringLiteral(R"({"type":"service_account"})"), Kind::serviceJSON},
        {"other type with both members", QStringLiteral(R"({"type":"x","private_key":1,"client_email":2})"),
            Kind::serviceJSON},
        {"only one member", QStringLiteral(R"({"client_email":"a"})"), std::nullopt},
        {"empty object", QStringLiteral("{}"), std::nullopt},
        {"brace but not json", QStringLiteral("{not json"), std::nullopt},
        {"pem block", pem, Kind::p8},
        {"begin line only", QStringLiteral("-----BEGIN PRIVATE KEY-----\nabc"), std::nullopt},
        {"ec key block", QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nabc\n-----END EC PRIVATE KEY-----"),
            std::nullopt},
        {"blank", QStringLiteral(" \n\t"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = WizardClipboardChip::detect(row.text);
        ASSERT_EQ(found.has_value(), row.kind.has_value());
        if (found) {
            EXPECT_EQ(found->kind, *row.kind);
            EXPECT_EQ(found->text, row.text.trimmed());
        }
    }
}

TEST(WizardClipboardChip, OfferFollowsTheClipboardAndReportsAMiss)
{
    Haptics::resetCount();
    kittest::FakeClipboard clipboard(QStringLiteral("W3QH7KZ2RM\n"));
    QStringList handed;
    bool accept = false;
    WizardClipboardChip chip([&](const QString &text) {
        handed << text;
        return accept;
    });
    chip.refresh();
    EXPECT_TRUE(chip.isVisible());
    EXPECT_EQ(chip.buttonTitle(), "Paste detected Key ID");

    chip.use();
    EXPECT_EQ(handed, QStringList({"W3QH7KZ2RM\n"})) << "the handler gets the text untrimmed";
    EXPECT_FALSE(chip.isVisible());
    EXPECT_EQ(chip.missMessage(), "Nothing usable on the clipboard.");
    EXPECT_EQ(Haptics::performedCount(), 1);

    clipboard.text = QStringLiteral("nothing here");
    chip.refresh();
    EXPECT_FALSE(chip.missMessage()) << "the next check drops the note even when it finds nothing";
    EXPECT_FALSE(chip.isVisible());

    clipboard.text = std::nullopt;
    chip.use();
    EXPECT_EQ(chip.missMessage(), "Nothing usable on the clipboard.");

    clipboard.text = QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73");
    chip.refresh();
    accept = true;
    Haptics::resetCount();
    chip.use();
    EXPECT_FALSE(chip.isVisible());
    EXPECT_FALSE(chip.missMessage());
    EXPECT_EQ(Haptics::performedCount(), 0) << "a success plays nothing from the offer itself";
}

TEST_F(WizardModelTest, InitialValuesAndUnsavedInput)
{
    EXPECT_EQ(wizard(CredentialType::appStoreConnect, false, true, "Notes")->credentialName(), "Apple: Notes");
    EXPECT_EQ(wizard(CredentialType::googlePlay)->credentialName(), "Google Play");
    EXPECT_TRUE(wizard(CredentialType::github)->steps().isEmpty());
    EXPECT_FALSE(wizard(CredentialType::github)->currentStep());

    auto model = wizard(CredentialType::appStoreConnect);
    EXPECT_FALSE(model->hasUnsavedInput());
    model->setKeyID(QStringLiteral(" \n "));
    model->setCredentialName(QStringLiteral("Something"));
    EXPECT_FALSE(model->hasUnsavedInput()) << "blanks and the name count for nothing";
    model->setTeamName(QStringLiteral("T"));
    EXPECT_TRUE(model->hasUnsavedInput());
    auto moved = wizard(CredentialType::googlePlay);
    moved->setStepIndex(1);
    EXPECT_TRUE(moved->hasUnsavedInput());
}

TEST_F(WizardModelTest, FieldCompleteness)
{
    auto model = wizard(CredentialType::appStoreConnect);
    struct Row
    {
        QString bundle;
        bool complete;
    };
    for (const Row &row : QList<Row> {{"com.example.app", true}, {"com", false}, {"1com.example", false},
             {"com..example", false}, {"com.example.app ", false}, {"com.example-app.x_y", true}}) {
        SCOPED_TRACE(row.bundle.toStdString());
        model->setBundleIdentifier(row.bundle);
        EXPECT_EQ(model->isFieldComplete(Field::bundleID), row.complete);
        EXPECT_EQ(model->isFieldComplete(Field::packageName), row.complete);
    }
    model->setKeyID(QStringLiteral(" "));
    EXPECT_FALSE(model->isFieldComplete(Field::keyID));
    model->setKeyID(QStringLiteral("lowercase-and-long-key"));
    EXPECT_TRUE(model->isFieldComplete(Field::keyID));
    model->setIssuerID(QStringLiteral(" 5B2E9F40-7C1A-4D38-9E6B-2A0F4C8D1E73\t"));
    EXPECT_TRUE(model->isFieldComplete(Field::issuerID));
    model->setIssuerID(QStringLiteral("5b2e9f407c1a4d389e6b2a0f4c8d1e73"));
    EXPECT_FALSE(model->isFieldComplete(Field::issuerID));
    model->setP8Text(QStringLiteral("-----BEGIN PRIVATE KEY-----\nabc"));
    EXPECT_FALSE(model->isFieldComplete(Field::p8));
    model->setP8Text(settingstest::pem);
    EXPECT_TRUE(model->isFieldComplete(Field::p8));

    auto play = wizard(CredentialType::googlePlay);
    play->setPlayJSONText(QStringLiteral(R"({"client_email":"a@b.c"})"));
    EXPECT_FALSE(play->serviceAccountEmail()) << "no private_key";
    play->setPlayJSONText(settingstest::serviceJSON);
    EXPECT_EQ(play->serviceAccountEmail(), "pub@proj.iam.gserviceaccount.com");
    EXPECT_TRUE(play->canAdvance(play->steps()[4]));
    EXPECT_TRUE(play->canAdvance(play->steps()[0])) << "a step without fields may always be left";
}

TEST_F(WizardModelTest, PastedMaterialFitsTheStoreAndTheNoteClearsAfterThreeSeconds)
{
    kittest::FakeClipboard clipboard(settingstest::serviceJSON);
    auto play = wizard(CredentialType::googlePlay);
    EXPECT_FALSE(play->ingest(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73")));
    EXPECT_FALSE(play->ingestFlash());

    play->setPlayJSONFileName(QStringLiteral("old.json"));
    EXPECT_TRUE(play->ingest(settingstest::serviceJSON));
    EXPECT_EQ(play->playJSONText(), settingstest::serviceJSON);
    EXPECT_FALSE(play->playJSONFileName());
    EXPECT_EQ(play->ingestFlash(), QStringLiteral("Detected service-account JSON, filled in \u2713"));
    EXPECT_EQ(clipboard.text, QString()) << "the key does not stay on the clipboard";
    EXPECT_EQ(Haptics::performedCount(), 1);

    clock->advance(std::chrono::milliseconds(2900));
    EXPECT_TRUE(play->ingestFlash());
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(play->ingestFlash());

    // An ID is no secret: the clipboard keeps it.
    clipboard.text = QStringLiteral("W3QH7KZ2RM");
    auto apple = wizard(CredentialType::appStoreConnect);
    EXPECT_TRUE(apple->ingest(QStringLiteral("W3QH7KZ2RM")));
    EXPECT_EQ(apple->keyID(), "W3QH7KZ2RM");
    EXPECT_EQ(clipboard.text, QStringLiteral("W3QH7KZ2RM"));
}

TEST_F(WizardModelTest, KeyFileNamesFillOrQuestionTheKeyID)
{
    auto model = wizard(CredentialType::appStoreConnect);
    const QString key = keyFile(QStringLiteral("AuthKey_W3QH7KZ2RM.p8"), settingstest::pem.toUtf8());
    runTask(model->ingestFile(QUrl::fromLocalFile(key)));
    EXPECT_EQ(model->keyID(), "W3QH7KZ2RM");
    EXPECT_EQ(model->p8FileName(), "AuthKey_W3QH7KZ2RM.p8");
    EXPECT_EQ(model->ingestFlash(), QStringLiteral("Key ID W3QH7KZ2RM filled in from the file name \u2713"));
    EXPECT_FALSE(model->keyIDMismatchWarning());

    auto typed = wizard(CredentialType::appStoreConnect);
    typed->setKeyID(QStringLiteral("K8DW2NTA"));
    runTask(typed->ingestFile(QUrl::fromLocalFile(keyFile(QStringLiteral("MyAuthKey_W3QH7KZ2RM.p8"), "x"))));
    EXPECT_EQ(typed->keyID(), "K8DW2NTA");
    EXPECT_EQ(typed->keyIDMismatchWarning(),
        QStringLiteral("The file name says W3QH7KZ2RM but you entered K8DW2NTA. Double-check the Key ID."));
    typed->setKeyID(QStringLiteral("W3QH7KZ2RM"));
    EXPECT_FALSE(typed->keyIDMismatchWarning()) << "corrected Key ID, warning gone";
    typed->setKeyID(QStringLiteral("OTHER1"));
    EXPECT_TRUE(typed->keyIDMismatchWarning());
    runTask(typed->ingestFile(QUrl::fromLocalFile(keyFile(QStringLiteral("authkey_w3qh7kz2rm.p8"), "y"))));
    EXPECT_FALSE(typed->keyIDMismatchWarning()) << "a file that names no Key ID questions nothing";
    EXPECT_EQ(typed->p8Text(), "y");
    EXPECT_EQ(typed->keyID(), "OTHER1");
}

TEST_F(WizardModelTest, UnreadableAndOversizedFilesChangeNothing)
{
    auto model = wizard(CredentialType::appStoreConnect);
    model->setP8Text(QStringLiteral("typed"));
    Haptics::resetCount();
    runTask(model->ingestFile(QUrl::fromLocalFile(keyFile(QStringLiteral("bad.p8"), QByteArray("\xff\xfe\x00", 3)))));
    EXPECT_EQ(model->ingestFlash(), "Couldn't read bad.p8.");
    EXPECT_EQ(model->p8Text(), "typed");
    EXPECT_EQ(Haptics::performedCount(), 1);

    const QByteArray big(CredentialWizardModel::maxKeyFileBytes + 1, 'a');
    runTask(model->ingestFile(QUrl::fromLocalFile(keyFile(QStringLiteral("AuthKey_W3QH7KZ2RM.p8"), big))));
    EXPECT_EQ(model->ingestFlash(), "Couldn't read AuthKey_W3QH7KZ2RM.p8.");
    EXPECT_EQ(model->p8Text(), "typed");
    EXPECT_TRUE(model->keyID().isEmpty());
}

TEST_F(WizardModelTest, VerificationRunsOnceAndEditsResetAFinishedResult)
{
    auto model = wizard(CredentialType::appStoreConnect);
    model->setKeyID(QStringLiteral(" W3QH7KZ2RM "));
    model->setIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    model->setP8Text(settingstest::pem);
    holdVerification = true;
    auto first = model->verify();
    model->verify();
    EXPECT_EQ(model->verifyStatus().kind(), VerifyStatus::Kind::verifying);
    const WizardStep verifyStep = model->steps().last();
    EXPECT_FALSE(model->canAdvance(verifyStep));
    // A running check is not disturbed by a paste.
    EXPECT_TRUE(model->ingest(QStringLiteral("K8DW2NTA1")));
    EXPECT_EQ(model->verifyStatus().kind(), VerifyStatus::Kind::verifying);
    release();
    runTask(std::move(first));
    ASSERT_EQ(verifyCalls.size(), 1);
    EXPECT_EQ(verifyCalls[0], QStringList({"W3QH7KZ2RM", "5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73", settingstest::pem}));
    EXPECT_EQ(model->verifyStatus(), VerifyStatus::verified("Verified."));
    EXPECT_TRUE(model->canAdvance(verifyStep));

    model->setIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e74"));
    EXPECT_EQ(model->verifyStatus().kind(), VerifyStatus::Kind::unverified);

    holdVerification = false;
    answer = VerifyStatus::limited(QStringLiteral("Limited."));
    runTask(model->verify());
    EXPECT_TRUE(model->canAdvance(verifyStep));
    answer = VerifyStatus::failed(QStringLiteral("No."));
    model->setKeyID(QStringLiteral("X1234567"));
    runTask(model->verify());
    EXPECT_FALSE(model->canAdvance(verifyStep));

    auto appOnly = wizard(CredentialType::appStoreConnect, true, false);
    runTask(appOnly->verify());
    EXPECT_EQ(appOnly->verifyStatus().kind(), VerifyStatus::Kind::unverified);
    EXPECT_EQ(verifyCalls.size(), 3);
}

TEST_F(WizardModelTest, AFailedKeyringWriteLeavesNothingAndARetrySavesOnce)
{
    auto model = wizard(CredentialType::appStoreConnect, true, true, "Notes");
    model->setBundleIdentifier(QStringLiteral("com.example.notes"));
    model->setKeyID(QStringLiteral("W3QH7KZ2RM"));
    model->setIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    model->setP8Text(settingstest::pem);
    auto notes = project();

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    EXPECT_THROW(model->save(context(), notes), SecretStoreError);
    EXPECT_TRUE(context().fetch<CredentialSet>().isEmpty());
    EXPECT_FALSE(notes->bundleID()) << "the project changes only with a stored credential";
    EXPECT_FALSE(notes->ascCredentialID());

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    const auto saved = model->save(context(), notes);
    ASSERT_TRUE(saved);
    const auto all = context().fetch<CredentialSet>();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(saved->name(), "Apple: Notes");
    EXPECT_EQ(saved->ascKeyID(), "W3QH7KZ2RM");
    EXPECT_FALSE(saved->ascTeamName());
    EXPECT_TRUE(saved->isVerified());
    EXPECT_EQ(saved->completeness(), CredentialSet::Completeness::complete);
    EXPECT_EQ(notes->bundleID(), "com.example.notes");
    EXPECT_EQ(notes->ascCredentialID(), saved->id());
    EXPECT_EQ(testsupport::keptSecret(saved->id()), settingstest::pem.toUtf8());
}

TEST_F(WizardModelTest, AFailedStoreSaveTakesBackTheSecretAndTheProject)
{
    auto model = wizard(CredentialType::googlePlay, true, true);
    model->setBundleIdentifier(QStringLiteral("com.example.notes"));
    model->setPlayJSONText(settingstest::serviceJSON);
    auto notes = project();
    notes->setPackageName(QStringLiteral("com.old"));
    context().save();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wizard-refuse"));
        db.setDatabaseName(storeDir.filePath(QStringLiteral("test.store")));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON \"CredentialSet\" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wizard-refuse"));

    EXPECT_ANY_THROW(model->save(context(), notes));
    EXPECT_TRUE(context().fetch<CredentialSet>().isEmpty());
    EXPECT_EQ(notes->packageName(), "com.old");
    EXPECT_FALSE(notes->playCredentialID());
    EXPECT_TRUE(secrets->allItems(SecretStore::Keychain::dataProtection).isEmpty()) << "no orphan secret";
}

TEST_F(WizardModelTest, PlaySaveLinksOnlyThePlayCredentialAndAnAppOnlyWizardSavesTheName)
{
    auto model = wizard(CredentialType::googlePlay);
    model->setPlayJSONText(settingstest::serviceJSON);
    model->setTeamName(QStringLiteral("ignored"));
    auto notes = project();
    const QUuid asc = QUuid::createUuid();
    notes->setAscCredentialID(asc);
    const auto saved = model->save(context(), notes);
    EXPECT_EQ(notes->playCredentialID(), saved->id());
    EXPECT_EQ(notes->ascCredentialID(), asc);
    EXPECT_FALSE(saved->ascKeyID());
    EXPECT_FALSE(saved->ascIssuerID());
    EXPECT_FALSE(saved->ascTeamName());

    auto appOnly = wizard(CredentialType::appStoreConnect, true, false);
    ASSERT_EQ(appOnly->steps().size(), 1);
    appOnly->setBundleIdentifier(QStringLiteral(" com.example.other "));
    EXPECT_EQ(appOnly->save(context(), notes), nullptr);
    EXPECT_EQ(notes->bundleID(), "com.example.other");
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 1);
}
