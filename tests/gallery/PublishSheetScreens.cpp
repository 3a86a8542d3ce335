// The publish sheet in each of its steps: the choosing form (content, and a release's What's
// New), the listing-length check (and its automatic fix running), the progress while images are prepared and while uploading, the
// success panel and the results with problems after a store run and after an export.

#include "tests/gallery/Gallery.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/model/ModelContainer.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/UploadBoard.h"
#include "app/ui/publish/PublishSheetWidget.h"

namespace {

// The project made in sheetFor has exactly these four locales, and the pages take their selections
// and violations from them. The boards spell the same codes out as strings, so a changed code has
// to be changed there too.
const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));
const LocaleCode fr(QStringLiteral("fr-FR"));
const LocaleCode is(QStringLiteral("is-IS"));

// Builds the sheet behind every page here. The two callbacks run at different times: configure
// runs before the sheet exists, because the services go into its constructor, while arrange runs
// after prepare(), so what it sets is the last word before the sheet is returned. The page's own
// project can be reached only in arrange, through sheet.project().
PublishSheet *sheetFor(gallery::Context &context, std::function<void(PublishSheet &)> arrange,
    std::shared_ptr<Release> release = nullptr, std::optional<PublishStart> start = PublishStart::listing,
    std::function<void(PublishSheet::Services &)> configure = {})
{
    // Answers a single key and returns nullopt for any other, which means no answer rather than
    // false. It is installed before the sheet is built, so the sheet never asks without it.
    RemoteFlags::install([](const QString &key) -> std::optional<bool> {
        return key == QLatin1String("enable_google") ? std::optional(true) : std::nullopt;
    });
    // A project of its own (not in the store): the other pages keep the sample project as it is.
    auto project = Project::make(QStringLiteral("Sample App"),
        {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android}, {en, de, fr, is}, en, QString());
    project->setBundleID(QStringLiteral("com.vandrel.sample"));
    // listing is a local copy, so the privacy address reaches the project only through setListing.
    Listing listing = project->listing();
    listing.privacyURL = QStringLiteral("https://example.com/privacy");
    project->setListing(listing);
    PublishSheet::Services services;
    // The path is copied into a local and captured by value, because the service is kept with the
    // sheet after this function has returned and must not hold on to the context reference.
    const QString folder = context.scratchFolder;
    services.projectFolder = [folder](const Project &) { return folder; };
    services.choice.scheduleVault = [](const std::shared_ptr<Project> &) {};
    services.choice.hasPublishedScreens = [](const QString &) { return false; };
    // configure is empty by default, and calling an empty std::function throws, hence the test.
    // arrange has no such test, so a page with nothing to arrange still has to pass a callable, as
    // publishRelease does.
    if (configure)
        configure(services);
    auto *sheet = new PublishSheet(project, *context.profiles.container()->mainContext(), services);
    sheet->setRelease(release);
    // The release, store and starting content are set before prepare(), and the page's own state
    // after it. A page that changes something prepare() may have looked at has to refresh it
    // itself, as publishKeyringLocked does with the credential statuses.
    sheet->setStartStore(PlatformFamily::apple);
    sheet->setStartWith(start);
    sheet->prepare();
    arrange(*sheet);
    return sheet;
}

// The sheet is fully arranged before its widget exists, and syncNow() runs before the widget is
// handed back, so the picture need not wait for a later update.
QWidget *shown(PublishSheet *sheet)
{
    auto *widget = new PublishSheetWidget(sheet);
    widget->syncNow();
    return widget;
}

// A board in mid-run: the Apple listing is finished, the iOS screenshots have been touched for
// en-US alone, and the Google listing still stands as added. publishUploading shows it like this
// and finishedBoard() carries it on to the end, so a row added here needs an ending there.
std::shared_ptr<UploadBoard> sampleBoard()
{
    auto board = std::make_shared<UploadBoard>();
    using Job = UploadBoard::Job;
    board->addRow(UploadBoard::Store::apple, Job::listing(), {{QStringLiteral("en-US"), 1}, {QStringLiteral("de-DE"), 1}});
    board->addRow(UploadBoard::Store::apple, Job::screenshots(TargetPlatform::ios),
        {{QStringLiteral("en-US"), 5}, {QStringLiteral("de-DE"), 5}});
    board->addRow(UploadBoard::Store::google, Job::listing(), {{QStringLiteral("en-US"), 1}});
    board->finishRow(UploadBoard::Store::apple, Job::listing(), {});
    board->setCellState(UploadBoard::Store::apple, Job::screenshots(TargetPlatform::ios), QStringLiteral("en-US"), std::nullopt);
    return board;
}

BREVANO_GALLERY_SCREEN(publishChoosing, {QStringLiteral("publish.choosing"), {820, 1500}, [](gallery::Context &c) {
    // Setting the destination and telling the sheet about it are two calls here, and
    // destinationChanged() has to come second. publishDownload uses the single selectDestination()
    // instead.
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setSelectedLocales({en, de, is});
        sheet.setIncludeScreenshots(true);
        sheet.setDestination(PublishSheet::Destination::both);
        sheet.destinationChanged();
    }));
}});

// Both stores' keys linked while the keyring is locked: the rows name the keyring with Unlock,
// never "Choose a … credential" or the wizard for a new key.
BREVANO_GALLERY_SCREEN(publishKeyringLocked, {QStringLiteral("publish.choosing.keyringLocked"), {820, 1500},
    [](gallery::Context &c) {
        // This is the same context sheetFor passes to the sheet. The credentials are inserted
        // before sheetFor runs, so they are already in the store when the sheet is built.
        ModelContext &store = *c.profiles.container()->mainContext();
        auto apple = CredentialSet::make(QStringLiteral("Apple: Sample App"), CredentialType::appStoreConnect);
        apple->setAscKeyID(QStringLiteral("W3QH7KZ2RM"));
        apple->setAscIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
        auto play = CredentialSet::make(QStringLiteral("Google Play"), CredentialType::googlePlay);
        store.insert(apple);
        store.insert(play);
        return shown(sheetFor(
            c,
            [apple, play](PublishSheet &sheet) {
                // The links are made here because the project is created inside sheetFor. The
                // shared pointers are captured by value, and the project keeps just the ids.
                sheet.project()->setAscCredentialID(apple->id());
                sheet.project()->setPlayCredentialID(play->id());
                sheet.project()->setPackageName(QStringLiteral("com.vandrel.sample"));
                sheet.setSelectedLocales({en, de});
                sheet.setDestination(PublishSheet::Destination::both);
                sheet.destinationChanged();
                // prepare() ran while the project had no credentials linked, so the statuses are
                // read again once the links, the package name and the destination are in place.
                sheet.refreshCredentialStatuses();
            },
            nullptr, PublishStart::listing, [](PublishSheet::Services &services) {
                // cannotTell differs from none(): the secret may well exist, but the keyring will
                // not say. That is why this page asks for an unlock, where a plain "none" would
                // read as a missing key.
                services.lookupSecret = [](const QUuid &, SecretStore::Keychain) {
                    return SecretRead<QByteArray>::cannotTell(SecretStore::Status::locked);
                };
            }));
    }});

// No keyring yet: each store row names it with Create Keyring, never "isn't connected yet".
BREVANO_GALLERY_SCREEN(publishNoKeyring, {QStringLiteral("publish.choosing.noKeyring"), {820, 1500},
    [](gallery::Context &c) {
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        // The flag is already on when the sheet is built and its statuses are read, so both see
        // the missing keyring.
        QWidget *made = shown(sheetFor(
            c,
            [](PublishSheet &sheet) {
                sheet.project()->setPackageName(QStringLiteral("com.vandrel.sample"));
                sheet.setSelectedLocales({en, de});
                sheet.setDestination(PublishSheet::Destination::both);
                sheet.destinationChanged();
                sheet.refreshCredentialStatuses();
            },
            nullptr, PublishStart::listing, [](PublishSheet::Services &services) {
                // Here the read does give an answer, that there is no secret. The missing keyring
                // is told apart by the shared flag, not by this result.
                services.lookupSecret = [](const QUuid &, SecretStore::Keychain) { return SecretRead<QByteArray>::none(); };
            }));
        // The flag is shared by the whole process and must stay on while the widget lives, so it
        // is cleared on destruction and not before returning. The widget therefore has to be gone
        // before a page that expects a keyring is built.
        QObject::connect(made, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        return made;
    }});

BREVANO_GALLERY_SCREEN(publishDownload, {QStringLiteral("publish.choosing.download"), {820, 1100}, [](gallery::Context &c) {
    // The nullptr is there only to reach the parameter after it: this page has no release but
    // starts with screenshots instead of the default listing.
    return shown(sheetFor(c, [](PublishSheet &sheet) { sheet.selectDestination(PublishSheet::Destination::download); },
        nullptr, PublishStart::screenshots));
}});

BREVANO_GALLERY_SCREEN(publishRelease, {QStringLiteral("publish.choosing.release"), {820, 1200}, [](gallery::Context &c) {
    // The release alone makes this page; the sheet is otherwise left as prepare() made it.
    return shown(sheetFor(c, [](PublishSheet &) {}, Release::make(QStringLiteral("2.4"))));
}});

BREVANO_GALLERY_SCREEN(publishListingCheck, {QStringLiteral("publish.listingCheck"), {820, 760}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setSelectedLocales({en, de, fr});
        // The two numbers are the text's length and its limit, so the first entry is 10 over (40
        // against 30). The same German name appears once per store, each with its own length and
        // limit. The violations are set directly and not measured from the project's listing, and
        // fr is selected without having any.
        sheet.setListingViolations({{PlatformFamily::apple, de, Listing::Field::name, 40, 30},
            {PlatformFamily::google, de, Listing::Field::name, 60, 50},
            {PlatformFamily::apple, en, Listing::Field::fullDescription, 3950, 3912}});
        sheet.setAutoFixError(QStringLiteral("Not linked, so left for you to shorten: German (Germany) Keywords."));
    }));
}});

// "Fix automatically" running over the same texts.
BREVANO_GALLERY_SCREEN(publishListingFixing, {QStringLiteral("publish.listingCheck.fixing"), {820, 760}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setSelectedLocales({en, de, fr});
        // The same three violations as in publishListingCheck, so the two pages differ only in the
        // running flag here and the note there. Change both lists together.
        sheet.setListingViolations({{PlatformFamily::apple, de, Listing::Field::name, 40, 30},
            {PlatformFamily::google, de, Listing::Field::name, 60, 50},
            {PlatformFamily::apple, en, Listing::Field::fullDescription, 3950, 3912}});
        sheet.setAutoFixRunning(true);
    }));
}});

// The en-US subtitle over its limit, and a pass that gave every text back as it was.
BREVANO_GALLERY_SCREEN(publishListingSubtitle, {QStringLiteral("publish.listingCheck.subtitle"), {820, 760},
    [](gallery::Context &c) {
        return shown(sheetFor(c, [](PublishSheet &sheet) {
            sheet.setSelectedLocales({en, de});
            // A single entry, 22 over: 52 against a limit of 30.
            sheet.setListingViolations({{PlatformFamily::apple, en, Listing::Field::subtitle, 52, 30}});
        }));
    }});
BREVANO_GALLERY_SCREEN(publishListingUnchanged, {QStringLiteral("publish.listingCheck.unchanged"), {820, 760},
    [](gallery::Context &c) {
        return shown(sheetFor(c, [](PublishSheet &sheet) {
            sheet.setSelectedLocales({en, de});
            // The smallest possible excess, one over the limit of 80.
            sheet.setListingViolations({{PlatformFamily::google, de, Listing::Field::shortDescription, 81, 80}});
            // The note comes from ListingAutoFix itself, so the picture follows the wording the
            // app uses.
            sheet.setAutoFixError(ListingAutoFix::unchangedNote());
        }));
    }});

// The fix behind a keyring that cannot tell whether the AI's token is kept: nothing was cut, the
// keyring is named with Unlock beside it.
BREVANO_GALLERY_SCREEN(publishListingKeyring, {QStringLiteral("publish.listingCheck.keyringLocked"), {820, 760},
    [](gallery::Context &c) {
        return shown(sheetFor(c, [](PublishSheet &sheet) {
            sheet.setSelectedLocales({en, de, fr});
            sheet.setListingViolations({{PlatformFamily::apple, de, Listing::Field::name, 40, 30},
                {PlatformFamily::google, de, Listing::Field::name, 60, 50}});
            // The note and the doubt take the same status: the first gives the text, the second
            // tells the sheet what state the keyring is in. If they differed, the page would
            // contradict itself.
            sheet.setAutoFixError(ListingAutoFix::keyringNote(SecretStore::Status::locked));
            sheet.setAutoFixKeyringDoubt(SecretStore::Status::locked);
        }));
    }});

// The fix cut a text locally because the AI answered empty, and every text now fits: the
// choosing form is back, with the fix's note on top.
BREVANO_GALLERY_SCREEN(publishChoosingAfterFix, {QStringLiteral("publish.choosing.afterFix"), {820, 1100},
    [](gallery::Context &c) {
        return shown(sheetFor(c, [](PublishSheet &sheet) {
            // No violations and no running flag are set, so the check has nothing to show and the
            // note is all that sets this page apart from a plain choosing form.
            sheet.setSelectedLocales({en, de});
            sheet.setAutoFixError(ListingAutoFix::failureNote(
                1, false, true, QStringLiteral("en-US Subtitle: ") + ListingAutoFix::emptyAnswer()));
        }));
    }});

BREVANO_GALLERY_SCREEN(publishPreparing, {QStringLiteral("publish.progress.preparing"), {820, 760}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setInFlight(true);
        sheet.setLastRunWasStoreUpload(true);
        // 9 of 24 steps is 37.5 percent, a bar visibly part way. No board is set, which is the
        // difference from publishUploading.
        sheet.setProgressTotal(24);
        sheet.setProgressCompleted(9);
        sheet.setShowLog(true);
        // Newest entry first: the line for the start of the upload is last, and screen 4 stands
        // above screen 3.
        sheet.setProgressLog({QStringLiteral("Rendering iPhone · de-DE · screen 4"),
            QStringLiteral("Rendering iPhone · de-DE · screen 3"), QStringLiteral("Translating de-DE listing"),
            QStringLiteral("store upload started — both, 2 locale(s)")});
    }));
}});

BREVANO_GALLERY_SCREEN(publishUploading, {QStringLiteral("publish.progress.uploading"), {820, 900}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setInFlight(true);
        sheet.setLastRunWasStoreUpload(true);
        // The board takes the place of the total, the count and the log that publishPreparing
        // sets.
        sheet.setBoard(sampleBoard());
    }));
}});

BREVANO_GALLERY_SCREEN(publishSuccess, {QStringLiteral("publish.success"), {820, 760}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        // Only counts are filled in. The failure lists stay empty and no run is in flight, so
        // nothing competes with the success panel.
        PublishExporter::Summary summary;
        summary.ascUploaded = 10;
        summary.playUploaded = 8;
        summary.ascListingUpdated = 2;
        summary.playListingUpdated = 2;
        summary.ascPreviewsUploaded = 1;
        sheet.setLastRunWasStoreUpload(true);
        sheet.setSummary(summary);
    }));
}});

// Shared by the store and export result pages, so that the same problems can be compared in both.
// It mixes a platform with failed screens, one that rendered in full, a failed translation and a
// refused store upload.
PublishExporter::Summary problemSummary()
{
    PublishExporter::Summary summary;
    summary.folder = QStringLiteral("/tmp/Sample App export");
    PublishExporter::Summary::PlatformStats ios;
    // The numbers have to agree: 5 expected less 3 rendered leaves the 2 failures listed, both in
    // de-DE, which is therefore the one failed locale.
    ios.rendered = 3;
    ios.expected = 5;
    ios.failures = {QStringLiteral("de-DE screen 4: the headline font is missing"),
        QStringLiteral("de-DE screen 5: the screenshot file cannot be read")};
    ios.failedLocales = {de};
    PublishExporter::Summary::PlatformStats android;
    android.rendered = 5;
    android.expected = 5;
    // The stats go in by value, so both have to be filled in before this line.
    summary.perPlatform = {{TargetPlatform::ios, ios}, {TargetPlatform::android, android}};
    summary.translationFailures = {{fr, QStringLiteral("The AI couldn't finish that request.")}};
    summary.playFailures = {{TargetPlatform::android, en, QStringLiteral("HTTP 403: The caller does not have permission")}};
    summary.featureGraphicsCopied = 2;
    summary.textFilesWritten = 3;
    return summary;
}

// The board as a store run leaves it: every row finished, the failures of the summary below.
std::shared_ptr<UploadBoard> finishedBoard()
{
    // sampleBoard() has already finished the Apple listing, so two rows remain. The screenshots
    // row is finished with a failure for one locale, while failRow gives the Google listing one
    // message for the whole row. Both texts repeat those in problemSummary() and should change
    // with them.
    auto board = sampleBoard();
    using Job = UploadBoard::Job;
    board->finishRow(UploadBoard::Store::apple, Job::screenshots(TargetPlatform::ios),
        {{QStringLiteral("de-DE"), QStringLiteral("screen 4: the headline font is missing")}});
    board->failRow(UploadBoard::Store::google, {Job::listing()},
        QStringLiteral("HTTP 403: The caller does not have permission"));
    return board;
}

BREVANO_GALLERY_SCREEN(publishResultsStore, {QStringLiteral("publish.results.storeRun"), {820, 1200}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        // A store run has both a board and a summary. publishResultsExport passes the same summary
        // with this flag off and without a board.
        sheet.setLastRunWasStoreUpload(true);
        sheet.setBoard(finishedBoard());
        sheet.setSummary(problemSummary());
    }));
}});

BREVANO_GALLERY_SCREEN(publishResultsExport, {QStringLiteral("publish.results.export"), {820, 1000}, [](gallery::Context &c) {
    return shown(sheetFor(c, [](PublishSheet &sheet) {
        sheet.setLastRunWasStoreUpload(false);
        sheet.setSummary(problemSummary());
    }));
}});

// An export whose translations waited on a keyring that does not answer: with issues, the keyring
// named per language, Retry failed.
BREVANO_GALLERY_SCREEN(publishResultsKeyring, {QStringLiteral("publish.results.export.keyring"), {820, 1000},
    [](gallery::Context &c) {
        return shown(sheetFor(c, [](PublishSheet &sheet) {
            sheet.setLastRunWasStoreUpload(false);
            PublishExporter::Summary summary;
            summary.folder = QStringLiteral("/tmp/Sample App export");
            PublishExporter::Summary::PlatformStats ios;
            // Every picture was made, 10 of 10, so the two translation failures are the only
            // issues on the page.
            ios.rendered = ios.expected = 10;
            summary.perPlatform = {{TargetPlatform::ios, ios}};
            // One description serves both languages. It is taken from SecretStore so that the
            // wording matches what the app says elsewhere.
            const QString said = SecretStore::describe(SecretStore::Status::notAnswering);
            summary.translationFailures = {{de, said}, {fr, said}};
            summary.textFilesWritten = 3;
            sheet.setSummary(summary);
        }));
    }});

} // namespace
