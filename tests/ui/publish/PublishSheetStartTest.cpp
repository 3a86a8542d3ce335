/*
 * Drives a PublishSheet through the moments around a publish run: the values it derives from
 * project and destination, the checks that can stop a store upload, the gathering of progress and
 * failures, and a folder export with its retry and cancel. The shared fixture supplies the
 * project, two linked keys, the secrets map and recorded telemetry; a test disturbs one of these
 * and then reads the sheet's state. Disturbances meant to be met at the start have to be in place
 * before runStoreUpload() or startExport(). Runs that do start are asynchronous, so waitForRun()
 * comes before their results are read.
 */
#include "app/core/UserFacing.h"
#include "app/core/KeyringAnswers.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Listing.h"
#include "app/model/Release.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace publishtest;
using Job = UploadBoard::Job;
using Store = UploadBoard::Store;

namespace {

// Adds nothing to the fixture but a suite name of its own. The early-stop rows reach project, keys
// and secrets through a reference to this type, so those members have to stay public.
class PublishSheetStartTest : public PublishSheetFixture
{ };

TEST_F(PublishSheetStartTest, DerivedValuesFollowProjectAndDestination)
{
    // One sheet serves the whole test while project and destination change beneath it, so its
    // answers have to be worked out when asked, not kept from construction.
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android});
    auto sheet = makeSheet();
    sheet->setDestination(PublishSheet::Destination::appStore);
    EXPECT_EQ(sheet->destinationPlatforms(), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::macos}));
    EXPECT_TRUE(sheet->uploadsToAppStore());
    EXPECT_EQ(sheet->appleDevices(), (QList<AppleDevice> {AppleDevice::iphone, AppleDevice::mac}));
    EXPECT_FALSE(sheet->needsTVPrivacyPolicy());
    EXPECT_FALSE(sheet->canSendCreativeAssets()); // no header or search image on disk

    sheet->setIncludeScreenshots(false);
    sheet->setIncludeListingCopy(true);
    EXPECT_TRUE(sheet->offersDeviceChoice()); // two Apple devices of listing copy
    sheet->setDestination(PublishSheet::Destination::googlePlay);
    EXPECT_EQ(sheet->destinationPlatforms(), QList<TargetPlatform> {TargetPlatform::android});
    EXPECT_FALSE(sheet->offersDeviceChoice());
    EXPECT_FALSE(sheet->uploadsToAppStore());

    // An empty set of texts is enough to turn the answer from false to true. At this point the
    // destination is Google Play and the project has no TV platform, so neither of those decides
    // it.
    Listing listing = project->listing();
    listing.tvPrivacyPolicy = LocaleTexts {};
    project->setListing(listing);
    EXPECT_TRUE(sheet->needsTVPrivacyPolicy());

    // Only the App Store identifier is emptied. The Play one still stands, and GitHub reports none
    // missing.
    project->setBundleID(QString());
    EXPECT_TRUE(sheet->isAppIdentifierMissing(CredentialType::appStoreConnect));
    EXPECT_FALSE(sheet->isAppIdentifierMissing(CredentialType::googlePlay));
    EXPECT_FALSE(sheet->isAppIdentifierMissing(CredentialType::github));
}

TEST_F(PublishSheetStartTest, CreativeImagesGoWithAnyIPhoneOrIPadPlatform)
{
    struct Row
    {
        const char *name;
        QList<TargetPlatform> platforms;
        bool sends;
    };
    const Row rows[] = {
        {"iPhone", {TargetPlatform::ios}, true},
        {"iPhone Duo alone", {TargetPlatform::iphoneDuo}, true},
        {"iPad", {TargetPlatform::ipados}, true},
        {"Mac only", {TargetPlatform::macos}, false},
    };
    // The image is written in every round, so the Mac row gets false because of its platform and
    // not because a file is absent.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        project->setPlatforms(row.platforms);
        auto sheet = makeSheet();
        sheet->setDestination(PublishSheet::Destination::appStore);
        const auto header = CreativeAssetStore::filePath(sheet->projectFolder(), CreativePlacement::header, en);
        ASSERT_TRUE(header);
        // QFile creates the file but not its parent folders, so the path has to exist before
        // open().
        QDir().mkpath(QFileInfo(*header).path());
        QFile file(*header);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Three bytes that are no real image still give true, so the answer doesn't depend on
        // decoding the file. In the first round the file also appears after the sheet was built,
        // which shows that the disk is looked at later than construction.
        file.write("png");
        file.close();
        EXPECT_EQ(sheet->canSendCreativeAssets(), row.sends);
    }
}

TEST_F(PublishSheetStartTest, EarlyStopsOpenTheWizardOrShowAnErrorAndStartNothing)
{
    struct Row
    {
        const char *name;
        PublishSheet::Destination destination;
        // Runs after SetUp() and before the sheet is built, so the sheet meets the project already
        // changed.
        std::function<void(PublishSheetStartTest &)> arrange;
        std::optional<CredentialType> wizard;
        // Also decides the selection: the row that expects an error runs with screenshots off, the
        // others with screenshots on, so that they get past the check for an empty selection.
        bool hardError;
    };
    // Each row breaks one thing and leaves the rest of the fixture valid. With both stores chosen
    // and only the bundle ID empty, the App Store wizard is the one to open. A random UUID stands
    // for a link whose credential row is gone, as it matches no stored row.
    const QList<Row> rows {
        {"both, empty bundle ID", PublishSheet::Destination::both,
            [](PublishSheetStartTest &t) { t.project->setBundleID(QString()); }, CredentialType::appStoreConnect, false},
        {"App Store without a linked key", PublishSheet::Destination::appStore,
            [](PublishSheetStartTest &t) { t.project->setAscCredentialID(std::nullopt); },
            CredentialType::appStoreConnect, false},
        {"key ID of \"\"", PublishSheet::Destination::appStore,
            [](PublishSheetStartTest &t) { t.ascKey->setAscKeyID(QString()); }, CredentialType::appStoreConnect,
            false},
        {"linked row deleted", PublishSheet::Destination::appStore,
            [](PublishSheetStartTest &t) { t.project->setAscCredentialID(QUuid::createUuid()); },
            CredentialType::appStoreConnect, false},
        {"Play secret in neither keychain", PublishSheet::Destination::googlePlay,
            [](PublishSheetStartTest &t) { t.secrets.remove(t.playKey->id()); }, CredentialType::googlePlay, false},
        {"nothing selected", PublishSheet::Destination::both,
            [](PublishSheetStartTest &) {}, std::nullopt, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest calls SetUp() once per test, not per row. Without this call the bundle ID
        // emptied by the first row would still be empty in the next ones and could open the wizard
        // for the wrong reason.
        SetUp();
        row.arrange(*this);
        auto sheet = makeSheet();
        sheet->setDestination(row.destination);
        if (!row.hardError)
            sheet->setIncludeScreenshots(true);
        else
            sheet->setIncludeScreenshots(false);
        sheet->runStoreUpload();
        EXPECT_EQ(sheet->wizardStore(), row.wizard);
        EXPECT_EQ(sheet->hardError().has_value(), row.hardError);
        // The flag is set even though nothing started, so it tells which kind of run was asked
        // for, not that an upload took place.
        EXPECT_TRUE(sheet->lastRunWasStoreUpload());
        EXPECT_FALSE(sheet->inFlight());
        EXPECT_FALSE(sheet->isTaskRunning());
        // The start event and the working folder come after the checks; an early stop leaves
        // neither behind.
        EXPECT_TRUE(events(QStringLiteral("publish_started")).isEmpty());
        EXPECT_TRUE(workingFolders().isEmpty());
    }
}

TEST_F(PublishSheetStartTest, AKeyTheKeyringCannotShowStopsPublishingWithTheKeyringNotTheWizard)
{
    using Kind = PublishSheet::CredentialStatus::Kind;
    for (const SecretStore::Status why : {SecretStore::Status::locked, SecretStore::Status::notAnswering}) {
        for (const auto destination : {PublishSheet::Destination::appStore, PublishSheet::Destination::googlePlay}) {
            SCOPED_TRACE(SecretStore::describe(why).toStdString());
            // The map is emptied before SetUp() fills it, because the count of 2 at the end of the
            // round would otherwise include keys left from earlier rounds.
            secrets.clear();
            SetUp();
            keyringCannotTell = why;
            auto sheet = makeSheet();
            sheet->refreshCredentialStatuses();
            // Both rows report the keyring, whichever destination this round uses, since they
            // share the one keyring.
            for (const CredentialType store : {CredentialType::appStoreConnect, CredentialType::googlePlay}) {
                const auto status = sheet->credentialStatus(store);
                EXPECT_EQ(status.kind, Kind::keyringCannotTell) << "not \"Choose a … credential\"";
                EXPECT_EQ(status.text, SecretStore::describe(why));
            }
            sheet->setDestination(destination);
            sheet->runStoreUpload();
            // A keyring that can't be read doesn't prove that the key is absent. Opening the
            // wizard would ask for a key that may already be stored, so the start ends in an error
            // instead.
            EXPECT_EQ(sheet->wizardStore(), std::nullopt) << "no wizard for a new key";
            ASSERT_TRUE(sheet->hardError().has_value());
            EXPECT_TRUE(sheet->hardError()->contains(SecretStore::describe(why)));
            EXPECT_TRUE(workingFolders().isEmpty());

            // The sheet reads again by itself once the keyring answers.
            keyringCannotTell.reset();
            KeyringAnswers::shared().note(why);
            KeyringAnswers::shared().note(SecretStore::Status::success);
            QCoreApplication::processEvents();
            EXPECT_EQ(sheet->credentialStatus(CredentialType::appStoreConnect).kind, Kind::ready);
            EXPECT_EQ(secrets.size(), 2) << "nothing was written";
        }
    }
}

TEST_F(PublishSheetStartTest, LegacySecretIsCarriedOverAndMalformedKeyRefused)
{
    auto sheet = makeSheet();
    // take() removes the secret from the current store as it hands it to the legacy one, so the
    // lookup can only succeed through the legacy store. Afterwards the key is expected back in the
    // current store.
    legacySecrets.insert(ascKey->id(), secrets.take(ascKey->id()));
    const auto found = sheet->ascCredentials();
    ASSERT_TRUE(std::holds_alternative<ASCUploader::Credentials>(found));
    EXPECT_EQ(std::get<ASCUploader::Credentials>(found).keyID, QStringLiteral("KEY123"));
    EXPECT_TRUE(secrets.contains(ascKey->id()));

    // Replaces the secret just carried over. Neither 0xff nor 0xfe can occur in valid UTF-8, and
    // the explicit length of 6 covers those two bytes, the space and three letters. The result
    // must be told apart from a missing key.
    secrets.insert(ascKey->id(), QByteArray("\xff\xfe key", 6));
    const auto malformed = sheet->ascCredentials();
    ASSERT_TRUE(std::holds_alternative<PublishSheet::CredentialLookupFailure>(malformed));
    EXPECT_EQ(std::get<PublishSheet::CredentialLookupFailure>(malformed).kind(),
        PublishSheet::CredentialLookupFailure::Kind::malformedSecret);
}

TEST_F(PublishSheetStartTest, UnreadableCredentialRowsStopTheStartWithTheReportedText)
{
    // The store's credential rows cannot be read (their table is gone) while the project still links a key.
    context().save();
    const QString storePath = folders.path(QStringLiteral("store%1/Test.store").arg(m_stores));
    const QUuid projectID = project->id();
    // The ID is kept and every loaded object released before the store is reopened, so that later
    // reads go to the file and not to rows already in memory.
    project.reset();
    ascKey.reset();
    playKey.reset();
    container.reset();
    container = ModelContainer::open(storePath);
    {
        // The inner scope ends the database handle and the query before removeDatabase(), which Qt
        // requires to close a connection cleanly. The connection has its own name and so leaves
        // the default one alone.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("credentialsGone"));
        raw.setDatabaseName(storePath);
        ASSERT_TRUE(raw.open());
        QSqlQuery query(raw);
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\"")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("credentialsGone"));
    // Projects can still be read; only the credential table is gone. The failure below therefore
    // comes from the key lookup.
    project = context().find<Project>(projectID);
    ASSERT_TRUE(project);

    // Emptied so that the two entries counted below belong to this start alone.
    UserFacing::DiagnosticStore::shared().clear();
    auto sheet = makeSheet();
    sheet->setDestination(PublishSheet::Destination::appStore);
    sheet->runStoreUpload();

    // Both texts come from the one error report: the lookup's, then the start's around it.
    const auto shown = UserFacing::DiagnosticStore::shared().entries();
    ASSERT_EQ(shown.size(), 2);
    // The second entry wraps the text of the first, and the sheet then puts the store's name in
    // front of the second.
    EXPECT_EQ(shown[1].shown,
        QStringLiteral("Couldn't load the linked credential from the local store (%1). Try restarting Brevano.")
            .arg(shown[0].shown));
    EXPECT_EQ(sheet->hardError(), QStringLiteral("App Store Connect: ") + shown[1].shown);
    EXPECT_FALSE(sheet->wizardStore().has_value());
    EXPECT_FALSE(sheet->isTaskRunning());
    QStringList contexts;
    // Only the first word of each context is compared, so any detail after it may vary. The order
    // matters: the lookup reports before the start does.
    for (const auto &report : telemetry.framework->reports)
        contexts << report.properties.value(QStringLiteral("context")).toString().section(u' ', 0, 0);
    EXPECT_EQ(contexts, (QStringList {QStringLiteral("general"), QStringLiteral("credentials")}));
}

TEST_F(PublishSheetStartTest, ProgressReportsGoNewestFirst)
{
    auto sheet = makeSheet();
    // Counts replace each other and are not added up: 1 of 4 followed by 2 of 4 gives 2, not 3.
    sheet->applyProgress({QStringLiteral("a"), 1, 4, std::nullopt});
    sheet->applyProgress({QStringLiteral("b"), 2, 4, std::nullopt});
    EXPECT_EQ(sheet->progressLog(), (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(sheet->progressCompleted(), 2);
    EXPECT_EQ(sheet->progressTotal(), 4);
}

TEST_F(PublishSheetStartTest, RetryCellsJoinUnfinishedCellsAndFailedLocales)
{
    auto sheet = makeSheet();
    PublishExporter::Summary summary;
    // With no board and an empty summary the result is no value at all, not an empty retry.
    EXPECT_FALSE(sheet->retryCells(summary).has_value());

    auto board = std::make_shared<UploadBoard>();
    // This row is finished without failures, so its en-US and de-DE cells stay out of the retry.
    // The feature graphic row below is still open when the board is aborted, so its de-DE cell
    // goes in.
    board->addRow(Store::apple, Job::listing(), {{QStringLiteral("en-US"), 1}, {QStringLiteral("de-DE"), 1}});
    board->finishRow(Store::apple, Job::listing(), {});
    board->addRow(Store::google, Job::featureGraphic(), {{QStringLiteral("de-DE"), 1}});
    board->abort(QStringLiteral("Cancelled"));
    sheet->setBoard(board);
    // A failed translation affects listing and screenshots in both stores, so fr-FR appears in all
    // four of those jobs but not in the feature graphic. The render failure of it-IT belongs to
    // iOS alone, which makes the iOS screenshots the union of the two.
    summary.translationFailures.append({LocaleCode(QStringLiteral("fr-FR")), QStringLiteral("no")});
    PublishExporter::Summary::PlatformStats stats;
    stats.failedLocales = {LocaleCode(QStringLiteral("it-IT"))};
    summary.perPlatform.append({TargetPlatform::ios, stats});

    const std::optional<UploadRetry> retry = sheet->retryCells(summary);
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(retry->ids(Store::google, Job::featureGraphic()), QSet<QString> {QStringLiteral("de-DE")});
    EXPECT_EQ(retry->ids(Store::apple, Job::listing()), QSet<QString> {QStringLiteral("fr-FR")});
    EXPECT_EQ(retry->ids(Store::google, Job::listing()), QSet<QString> {QStringLiteral("fr-FR")});
    EXPECT_EQ(retry->ids(Store::apple, Job::screenshots(TargetPlatform::ios)),
        (QSet<QString> {QStringLiteral("fr-FR"), QStringLiteral("it-IT")}));
    EXPECT_EQ(retry->ids(Store::google, Job::screenshots(TargetPlatform::android)),
        QSet<QString> {QStringLiteral("fr-FR")});
}

TEST_F(PublishSheetStartTest, FailedExportLocalesUniteTranslationAndRenderFailures)
{
    PublishExporter::Summary summary;
    summary.translationFailures.append({LocaleCode(QStringLiteral("fr-FR")), QStringLiteral("no")});
    PublishExporter::Summary::PlatformStats stats;
    stats.failedLocales = {LocaleCode(QStringLiteral("it-IT"))};
    summary.perPlatform.append({TargetPlatform::ios, stats});
    // An export retry needs only languages: the set is flat, and the platform on which it-IT
    // failed is dropped.
    EXPECT_EQ(PublishSheet::failedExportLocales(summary),
        (QSet<LocaleCode> {LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("it-IT"))}));
}

} // namespace

namespace {

class PublishSheetExportTest : public PublishSheetFixture
{ };

TEST_F(PublishSheetExportTest, ExportRetriesIntoTheSameFolderAndCancelsQuietly)
{
    Listing listing;
    listing.name.insert(en, "Plans");
    project->setListing(listing);
    auto sheet = makeSheet();
    sheet->setDestination(PublishSheet::Destination::download);
    sheet->setIncludeScreenshots(false);
    sheet->setIncludeListingCopy(true);
    sheet->setNeverTranslate(true);
    const QString parent = folders.path("exports");
    QDir().mkpath(parent);
    // Taken before the first run and compared after a success, a retry and a cancel, so a hold on
    // the profile that one of them failed to release would show.
    const int busyBefore = profiles->busyCount();

    sheet->startExport(parent);
    EXPECT_TRUE(sheet->inFlight());
    waitForRun(*sheet);
    ASSERT_TRUE(sheet->summary()) << sheet->hardError().value_or("").toStdString();
    ASSERT_TRUE(sheet->lastExportFolder());
    EXPECT_EQ(sheet->lastParentFolder(), parent);
    EXPECT_FALSE(sheet->inFlight());
    EXPECT_FALSE(sheet->lastRunWasStoreUpload());
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "success");
    // Success doesn't depend on this count: with screenshots off it is 0 although listing copy was
    // exported.
    EXPECT_EQ(events("publish_finished").last().value("file_count"), 0);
    EXPECT_TRUE(telemetry.crash->lines.contains("export started — 2 locale(s), retry: false"));

    // Copied before the next run, which may set the sheet's value anew. Passing a set of locales
    // is what makes a start a retry, and a retry has to write into this same folder.
    const QString first = *sheet->lastExportFolder();
    sheet->startExport(parent, QSet<LocaleCode> {LocaleCode("fr-FR")});
    waitForRun(*sheet);
    ASSERT_TRUE(sheet->summary());
    EXPECT_EQ(sheet->summary()->folder, first);
    EXPECT_EQ(events("publish_started").last().value("locale_count"), 2);
    EXPECT_TRUE(telemetry.crash->lines.contains("export started — 2 locale(s), retry: true"));

    sheet->startExport(parent);
    // Cancelled before the event loop turns again, while the run is still in flight. The summary
    // of the previous run must be gone as well, or the sheet would show an old success beside the
    // cancel text.
    sheet->cancel();
    waitForRun(*sheet);
    EXPECT_EQ(sheet->hardError(), "Cancelled. No further work was done; files already written remain on disk.");
    EXPECT_FALSE(sheet->summary());
    EXPECT_EQ(events("publish_finished").last().value("outcome"), "cancelled");
    EXPECT_EQ(profiles->busyCount(), busyBefore);
    EXPECT_EQ(KeepAwake::count(), 0);
}

TEST_F(PublishSheetExportTest, AStartWithoutAWorkingFolderStopsWithItsError)
{
    // The local variable hides the method of the same name even inside its own initializer, so
    // this-> is needed to call it.
    auto services = this->services();
    services.temporaryFolder = folders.path("occupied");
    // A plain file at the path makes creating the folder fail whatever the user's permissions are.
    // The fixture's keys are left intact, so the start gets past the credential checks and stops
    // here.
    QFile blocker(services.temporaryFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();
    PublishSheet sheet(project, context(), services);
    sheet.setSelectedLocales({en});
    sheet.setDestination(PublishSheet::Destination::appStore);
    sheet.setIncludeScreenshots(true);
    sheet.runStoreUpload();
    ASSERT_TRUE(sheet.hardError());
    EXPECT_TRUE(sheet.hardError()->startsWith("Couldn't make a working folder"));
    EXPECT_FALSE(sheet.inFlight());
    EXPECT_FALSE(sheet.isTaskRunning());
    EXPECT_TRUE(events("publish_started").isEmpty());
}

} // namespace
