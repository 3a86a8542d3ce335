#include "app/core/KeyringAnswers.h"
#include "app/model/CredentialSet.h"
#include "app/model/Listing.h"
#include "app/model/Release.h"
#include "tests/support/RunTask.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QFile>

using namespace publishtest;
using Destination = PublishSheet::Destination;
using P = TargetPlatform;

namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

class PublishSheetChoiceTest : public PublishSheetFixture
{
public:
    bool publishedBefore = false;
    int vaultUploads = 0;

    // A sheet as the publish button opens it: defaults, then the opener's hints and prepare().
    std::unique_ptr<PublishSheet> open(std::optional<PlatformFamily> store = std::nullopt,
        QSet<TargetPlatform> devices = {}, std::optional<PublishStart> startWith = std::nullopt,
        std::shared_ptr<Release> release = nullptr)
    {
        PublishSheet::Services s = services();
        s.choice.now = [] { return now; };
        s.choice.hasPublishedScreens = [this](const QString &) { return publishedBefore; };
        s.choice.scheduleVault = [this](const std::shared_ptr<Project> &) { ++vaultUploads; };
        s.choice.aiReady = [] { return SecretPresence::none(); };
        auto sheet = std::make_unique<PublishSheet>(project, context(), s);
        sheet->setStartStore(store);
        sheet->setStartDevices(devices);
        sheet->setStartWith(startWith);
        sheet->setRelease(release);
        sheet->prepare();
        return sheet;
    }

    void mark(TargetPlatform platform, const LocaleCode &locale, QDateTime at = now.addSecs(-7200))
    {
        PublishManifest manifest = PublishManifest::load(projectFolder);
        manifest.entries.insert(PublishManifest::entryKey(publishStore(platform), platform, locale),
            {at, 3, PublishManifest::Source::upload});
        PublishManifest::save(manifest, projectFolder);
    }
};

} // namespace

TEST_F(PublishSheetChoiceTest, OpeningStartsOnWhatWasNotSentYet)
{
    // Nothing sent: the default language, every platform, translation allowed.
    auto first = open(PlatformFamily::apple, {}, PublishStart::listing);
    EXPECT_EQ(first->selectedLocales(), QSet<LocaleCode> {en});
    EXPECT_EQ(first->selectedPlatforms(), (QSet<TargetPlatform> {P::ios, P::android}));
    EXPECT_EQ(first->destination(), Destination::appStore);
    EXPECT_TRUE(first->includeListingCopy());
    EXPECT_TRUE(first->includePrivacyPolicy());
    EXPECT_FALSE(first->includeScreenshots());
    EXPECT_FALSE(first->neverTranslate());
    EXPECT_EQ(first->existingMode(), PublishExporter::ExistingMode::replace);

    // The default language was sent on iPhone: German comes next, only the platforms it lacks.
    mark(P::ios, en);
    publishedBefore = true;
    auto second = open(std::nullopt, {}, PublishStart::screenshots);
    EXPECT_EQ(second->selectedLocales(), QSet<LocaleCode> {de});
    EXPECT_EQ(second->destination(), Destination::download);
    EXPECT_TRUE(second->includeScreenshots());
    EXPECT_EQ(second->existingMode(), PublishExporter::ExistingMode::changedOnly);
    // Devices the opener showed that the project has win; others are ignored.
    auto third = open(PlatformFamily::google, {P::android, P::macos});
    EXPECT_EQ(third->selectedPlatforms(), QSet<TargetPlatform> {P::android});
    EXPECT_EQ(third->destination(), Destination::googlePlay);
    // Every language sent: none selected, and the main button is off.
    mark(P::android, de);
    auto all = open();
    EXPECT_TRUE(all->selectedLocales().isEmpty());
    all->setIncludeScreenshots(true);
    EXPECT_FALSE(all->canPublish());
    // "enable_google" off: a sheet opened on Google Play stays on the folder.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return false; });
    EXPECT_EQ(open(PlatformFamily::google)->destination(), Destination::download);
}

TEST_F(PublishSheetChoiceTest, ReleaseModeStartsWithWhatsNewAndItsDestination)
{
    project->setPlatforms({P::ios, P::macos, P::android});
    auto release = Release::make(QStringLiteral("2.0"));
    auto sheet = open(std::nullopt, {}, std::nullopt, release);
    EXPECT_TRUE(sheet->includeReleaseNotes());
    EXPECT_EQ(sheet->noteDeviceChoice(), (QSet<AppleDevice> {AppleDevice::iphone, AppleDevice::mac}));
    EXPECT_EQ(sheet->destination(), Destination::both);
    EXPECT_TRUE(sheet->headerTitle().startsWith(QStringLiteral("Publish What's New for ")));
    // No Apple device chosen: Google Play only; no Play notes either: the button is off.
    sheet->setNoteDeviceChoice({});
    EXPECT_EQ(sheet->releaseNotesDestination(), Destination::googlePlay);
    sheet->setSendWhatsNewPlay(false);
    EXPECT_EQ(sheet->releaseNotesDestination(), Destination::appStore);
    EXPECT_FALSE(sheet->canPublish());
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return false; });
    sheet->setNoteDeviceChoice({AppleDevice::iphone});
    sheet->setSendWhatsNewPlay(true);
    EXPECT_EQ(sheet->releaseNotesDestination(), Destination::appStore);
}

TEST_F(PublishSheetChoiceTest, DestinationsAndWhatTheyTurnOff)
{
    auto sheet = open();
    EXPECT_EQ(sheet->offeredDestinations(),
        (QList<Destination> {Destination::appStore, Destination::googlePlay, Destination::both, Destination::download}));
    sheet->setIncludeFeatureGraphic(true);
    sheet->setIncludeAppIcon(true);
    sheet->setIncludeAppPreviews(true);
    sheet->setSelectedPlatforms({P::ios});
    sheet->selectDestination(Destination::appStore);
    EXPECT_FALSE(sheet->includeFeatureGraphic());
    EXPECT_FALSE(sheet->includeAppIcon());
    EXPECT_TRUE(sheet->includeAppPreviews());
    EXPECT_EQ(sheet->credentialStores(), QList<CredentialType> {CredentialType::appStoreConnect});
    // Only Apple devices chosen, then Play: every Google platform, previews off, images stay off.
    sheet->selectDestination(Destination::googlePlay);
    EXPECT_EQ(sheet->selectedPlatforms(), QSet<TargetPlatform> {P::android});
    EXPECT_FALSE(sheet->includeAppPreviews());
    EXPECT_FALSE(sheet->includeFeatureGraphic());
    // Release notes alone to a folder: an error, no chooser.
    sheet->selectDestination(Destination::download);
    sheet->setIncludeListingCopy(false);
    sheet->setIncludePrivacyPolicy(false);
    sheet->setIncludeReleaseNotes(true);
    EXPECT_TRUE(sheet->canPublish());
    sheet->primaryAction();
    EXPECT_TRUE(sheet->hardError().has_value());
    EXPECT_FALSE(sheet->isPickingExportFolder());
    sheet->setHardError(std::nullopt);
    sheet->setIncludeScreenshots(true);
    sheet->primaryAction();
    EXPECT_TRUE(sheet->isPickingExportFolder());
    EXPECT_FALSE(sheet->lastRunWasStoreUpload());
    // Apple only, "enable_google" off: App Store and the folder.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return false; });
    EXPECT_EQ(sheet->offeredDestinations(), (QList<Destination> {Destination::appStore, Destination::download}));
}

TEST_F(PublishSheetChoiceTest, OverLongListingStopsThePublishAndSkippingKeepsTheRest)
{
    Listing listing;
    listing.name = {{en, QStringLiteral("A name that is far too long for it")}, {de, QStringLiteral("Kurz")}};
    project->setListing(listing);
    auto sheet = open(PlatformFamily::apple, {}, PublishStart::listing);
    sheet->setSelectedLocales({en, de});
    sheet->setDestination(Destination::both);
    sheet->publish();
    ASSERT_EQ(sheet->listingViolations().size(), 1); // 34 > 30 on the App Store only
    EXPECT_EQ(sheet->listingViolations().first().limit, 30);
    EXPECT_FALSE(sheet->inFlight());
    sheet->backToEdit();
    EXPECT_TRUE(sheet->listingViolations().isEmpty());
    // The auto-fix trims (no AI) and measures again: nothing is left.
    sheet->publish();
    testsupport::runTask(sheet->autoFixListing(sheet->listingViolations()));
    EXPECT_TRUE(sheet->listingViolations().isEmpty());
    EXPECT_EQ(project->listing().name.value(en), QStringLiteral("A name that is far too long"));
    EXPECT_FALSE(sheet->autoFixRunning());
}

TEST_F(PublishSheetChoiceTest, LocaleNoticesBadgesAndMarks)
{
    EXPECT_TRUE(PublishSheet::storeSkipsLocale(LocaleCode(QStringLiteral("is-IS")), PlatformFamily::apple));
    EXPECT_FALSE(PublishSheet::storeSkipsLocale(LocaleCode(QStringLiteral("en")), PlatformFamily::google));
    // Hebrew reaches Google Play as "iw-IL": not skipped there.
    EXPECT_FALSE(PublishSheet::storeSkipsLocale(LocaleCode(QStringLiteral("he")), PlatformFamily::google));
    const LocaleCode is(QStringLiteral("is-IS"));
    const LocaleCode bare(QStringLiteral("en"));
    EXPECT_EQ(PublishSheet::skipNotice(PlatformFamily::apple, {bare, is}),
        QStringLiteral("App Store will skip 2 locales — ") + LocaleCode::flag(bare) + QStringLiteral(" en, ")
            + LocaleCode::flag(is) + QStringLiteral(" is-IS. Apple's localization list is fixed and doesn't include them."));
    EXPECT_TRUE(PublishSheet::skipNotice(PlatformFamily::google, {is}).startsWith(QStringLiteral("Play Store will skip 1 locale — ")));

    mark(P::ios, en);
    auto sheet = open();
    sheet->setDestination(Destination::both);
    sheet->setSelectedLocales({en, de});
    sheet->setSelectedPlatforms({P::ios, P::android});
    sheet->setIncludeScreenshots(true);
    const auto badge = sheet->deviceUploadBadge(P::ios);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->help, QStringLiteral("Uploaded to App Store for en-US. Last: 2 hours ago."));
    EXPECT_FALSE(sheet->deviceUploadBadge(P::android));
    EXPECT_EQ(sheet->localeUploadBadge(en)->help, QStringLiteral("Uploaded for iPhone. Last: 2 hours ago."));
    EXPECT_TRUE(sheet->isLocaleAlreadyUploaded(en));
    sheet->setIncludeScreenshots(false);
    EXPECT_FALSE(sheet->isLocaleAlreadyUploaded(en));
    EXPECT_EQ(sheet->unmarkedCount(), 3);
    sheet->markSelectedAsUploaded();
    EXPECT_EQ(sheet->unmarkedCount(), 0);
    EXPECT_EQ(PublishManifest::load(projectFolder).entries.size(), 4);
    EXPECT_FALSE(sheet->manifestSaveError());
    // A folder destination has nothing to mark.
    sheet->setDestination(Destination::download);
    EXPECT_EQ(sheet->unmarkedCount(), 0);
}

TEST_F(PublishSheetChoiceTest, AFailedManifestSaveIsReported)
{
    auto sheet = open();
    sheet->setDestination(Destination::appStore);
    sheet->setSelectedPlatforms({P::ios});
    // The project folder's place is taken by a file: the manifest cannot be written.
    QDir(projectFolder).removeRecursively();
    QFile blocker(projectFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sheet->markSelectedAsUploaded();
    EXPECT_TRUE(sheet->manifestSaveError().has_value());
    EXPECT_EQ(sheet->unmarkedCount(), 0); // the marks stay on screen
}

TEST_F(PublishSheetChoiceTest, CredentialRowsAndTheSoleCredentialLink)
{
    auto sheet = open();
    EXPECT_EQ(sheet->credentialStatus(CredentialType::appStoreConnect).text,
        QStringLiteral("App Store Connect is ready to publish"));
    project->setPackageName(QString());
    sheet->refreshCredentialStatuses();
    EXPECT_EQ(sheet->credentialStatus(CredentialType::googlePlay).text,
        QStringLiteral("Google Play Console needs the app's Package Name"));
    // An unlinked project with one credential per store gets both links and one vault upload.
    project->setAscCredentialID(std::nullopt);
    project->setPlayCredentialID(std::nullopt);
    vaultUploads = 0;
    auto linked = open();
    EXPECT_EQ(project->ascCredentialID(), ascKey->id());
    EXPECT_EQ(project->playCredentialID(), playKey->id());
    EXPECT_EQ(vaultUploads, 1);
    // Two App Store keys and none linked: no link; the row asks to choose.
    auto second = CredentialSet::make(QStringLiteral("Second"), CredentialType::appStoreConnect);
    context().insert(second);
    project->setAscCredentialID(std::nullopt);
    auto two = open();
    EXPECT_FALSE(project->ascCredentialID());
    EXPECT_EQ(two->credentialStatus(CredentialType::appStoreConnect).kind,
        PublishSheet::CredentialStatus::Kind::chooseCredential);
    two->linkCredential(CredentialType::appStoreConnect, ascKey->id());
    EXPECT_TRUE(two->credentialStatus(CredentialType::appStoreConnect).ready());
}

TEST_F(PublishSheetChoiceTest, ExportRetryWithoutAFolderGoesBackToChoosing)
{
    auto sheet = open();
    PublishExporter::Summary summary;
    summary.translationFailures.append({de, QStringLiteral("offline")});
    sheet->setSummary(summary);
    sheet->retryFailed(summary);
    EXPECT_FALSE(sheet->summary());
    EXPECT_FALSE(sheet->inFlight());
    int closes = 0;
    QObject::connect(sheet.get(), &PublishSheet::closeRequested, [&closes] { ++closes; });
    sheet->setSummary(summary);
    sheet->closeAfterRun();
    EXPECT_FALSE(sheet->summary());
    EXPECT_EQ(closes, 1);
}

// The sheet's readers of the keyring follow it by themselves: a key row that was ready names the
// keyring once it is heard locked or silent, and is ready again once it answers; the AI auto-fix
// changes nothing behind a keyring that cannot tell whether the token is kept, names it with
// Unlock or Try Again, and is free to run again once the keyring answers.
TEST_F(PublishSheetChoiceTest, KeyRowsAndTheAutoFixFollowTheKeyring)
{
    using Status = SecretStore::Status;
    KeyringAnswers::shared().note(Status::success);
    QCoreApplication::processEvents();
    for (const Status why : {Status::locked, Status::notAnswering}) {
        SCOPED_TRACE(static_cast<int>(why));
        Listing listing;
        listing.name = {{en, QStringLiteral("A name that is far too long for it")}};
        project->setListing(listing);
        SecretPresence readiness = SecretPresence::cannotTell(why);
        int requests = 0;
        PublishSheet::Services s = services();
        s.choice.aiReady = [&readiness] { return readiness; };
        // The over-long name is the default language's: the AI is asked to shorten it.
        s.choice.autoFix.shorten = [&requests](QStringList, LocaleCode, QList<int>) -> QCoro::Task<QStringList> {
            ++requests;
            co_return QStringList {QStringLiteral("Plans")};
        };
        s.choice.now = [] { return now; };
        s.choice.hasPublishedScreens = [](const QString &) { return false; };
        s.choice.scheduleVault = [](const std::shared_ptr<Project> &) {};
        PublishSheet sheet(project, context(), s);
        sheet.setStartStore(PlatformFamily::apple);
        sheet.setStartWith(PublishStart::listing);
        sheet.prepare();
        EXPECT_TRUE(sheet.credentialStatus(CredentialType::appStoreConnect).ready());
        sheet.setSelectedLocales({en});
        sheet.publish();
        ASSERT_EQ(sheet.listingViolations().size(), 1);

        // Heard by another reader: the row says what is true now.
        keyringCannotTell = why;
        KeyringAnswers::shared().note(why);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.credentialStatus(CredentialType::appStoreConnect).kind,
            PublishSheet::CredentialStatus::Kind::keyringCannotTell);

        testsupport::runTask(sheet.autoFixListing(sheet.listingViolations()));
        EXPECT_EQ(project->listing().name.value(en), QStringLiteral("A name that is far too long for it"))
            << "nothing is cut while the AI may well be there";
        EXPECT_EQ(sheet.autoFixError(), ListingAutoFix::keyringNote(why));
        EXPECT_EQ(sheet.autoFixKeyringDoubt(), why);
        EXPECT_EQ(requests, 0);

        // The keyring answers again.
        keyringCannotTell.reset();
        readiness = SecretPresence::found({});
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet.credentialStatus(CredentialType::appStoreConnect).ready());
        EXPECT_FALSE(sheet.autoFixKeyringDoubt());
        EXPECT_FALSE(sheet.autoFixError());
        testsupport::runTask(sheet.autoFixListing(sheet.listingViolations()));
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(project->listing().name.value(en), QStringLiteral("Plans"));
    }
}
