// The publish run from end to end, against the loopback App Store Connect and Google Play fakes
// with the real exporter: a replace-mode publish of 10 languages × 10 screenshots on iPhone and
// Android, and then an unchanged re-publish in only-what-changed mode. Reports the requests and
// bytes each sends and its wall time. Goal: the re-publish sends no screenshot bytes and at most
// a fifth of the full publish's requests.
#include "app/appstore/ASCAPI.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/Listing.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/play/PlayAddress.h"
#include "app/publish/ScreenReview.h"
#include "app/ui/publish/PublishSheet.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGooglePlay.h"
#include "tests/support/PublishPeers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The constructor of World indexes its list of ten codes with this count, so a larger number needs
// more codes there. The benchmark names in main() spell out 10x10 as well.
constexpr int languages = 10;
constexpr int screens = 10;

// Serves both as running totals and as the difference between two of them.
struct Counts
{
    qint64 requests = 0;
    qint64 bytes = 0;
    // Already contained in `bytes`, so the two must not be added up.
    qint64 screenshotBytes = 0;
};

// Both fakes, the project and its files, shared by the two benchmarks. The fakes keep what they
// received from one publish to the next, and the second benchmark depends on that.
struct World
{
    // Declared first, so it is removed last, after the store and the other members that use files
    // in it are gone.
    QTemporaryDir folder;
    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGooglePlay play;
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    // Secrets by credential ID, in place of a keychain; the sheet reads them through lookupSecret.
    QHash<QUuid, QByteArray> secrets;
    QString projectFolder;

    World()
    {
        // From here on, paths looked up through these variables lie in the temporary folder, not
        // in the user's own.
        qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", folder.filePath("cache").toUtf8());
        RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
        UserDefaults &defaults = UserDefaults::standard();
        // Sends the App Store Connect and Google Play traffic to the loopback fakes, including the
        // token request.
        defaults.setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
        defaults.setValue(PlayAddress::publisherBaseKey(), play.baseUrl().toString());
        defaults.setValue(PlayAddress::reportingBaseKey(), play.baseUrl().toString());
        defaults.setValue(PlayAddress::tokenEndpointKey(), play.tokenUrl().toString());
        // counts() needs only the received sizes, not the bodies.
        asc.setKeepPartBodies(false);
        profiles = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), defaults);
        QDir().mkpath(folder.filePath("store"));
        container = ModelContainer::open(folder.filePath("store/Bench.store"));
        QList<LocaleCode> locales;
        const QStringList codes {"en-US", "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "nl-NL", "pt-BR", "sv"};
        for (const QString &code : codes)
            locales.append(LocaleCode(code));
        project = Project::make("Plans", {TargetPlatform::ios, TargetPlatform::android}, locales, locales.first(), "");
        project->setBundleID("com.example.plans");
        project->setPackageName("com.example.plans");
        Listing listing;
        for (const LocaleCode &locale : locales)
            listing.name.insert(locale, "Plans");
        project->setListing(listing);
        auto ascKey = CredentialSet::make("Key", CredentialType::appStoreConnect);
        ascKey->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        ascKey->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        auto playKey = CredentialSet::make("Play", CredentialType::googlePlay);
        ModelContext &context = *container->mainContext();
        context.insert(project);
        context.insert(ascKey);
        context.insert(playKey);
        // The project refers to its credentials by ID, and the secrets are filed under the same
        // IDs; a mismatch would make the lookup return none.
        project->setAscCredentialID(ascKey->id());
        project->setPlayCredentialID(playKey->id());
        secrets.insert(ascKey->id(), asc.privateKeyPEM().toUtf8());
        // Google's service account format names its own token address, so it has to point at the
        // fake too.
        const QJsonObject account {{"type", "service_account"}, {"private_key", QString::fromLatin1(testsupport::rsaPrivateKeyPem())},
            {"client_email", "bench@example.iam.gserviceaccount.com"}, {"token_uri", play.tokenUrl().toString()}};
        secrets.insert(playKey->id(), QJsonDocument(account).toJson());

        // The app identifiers here must equal the project's bundle ID and package name, and the
        // version gets a localization for each project language.
        const QString app = asc.addApp("com.example.plans");
        const QString version = asc.addVersion(app, "IOS", "PREPARE_FOR_SUBMISSION");
        for (const QString &code : codes)
            asc.addVersionLocalization(version, code);
        play.addApp("com.example.plans");

        projectFolder = folder.filePath("project");
        for (int l = 0; l < languages; ++l) {
            for (int s = 1; s <= screens; ++s) {
                // Two digits with a leading zero: screen 1 gives "/01-screen.png" and screen 10
                // gives "/10-screen.png", so sorting by name keeps the screen order.
                const QString name = QString("/%1-screen.png").arg(s, 2, 10, QChar('0'));
                for (const auto &[device, size] : {std::pair {QStringLiteral("iphone"), QSize(1290, 2796)},
                         std::pair {QStringLiteral("android-phone"), QSize(1080, 2400)}}) {
                    // For the first language and screen 1 on iPhone this ends in
                    // screenshots/source/iphone/en-US/01-screen.png. The loops write 10 × 10 × 2 =
                    // 200 images.
                    const QString path = projectFolder + "/screenshots/source/" + device + "/" + codes[l] + name;
                    QDir().mkpath(QFileInfo(path).path());
                    QImage image(size, QImage::Format_RGB32);
                    // Gives each screen and language its own colour, so no two images of a device
                    // have the same content: screen 3 of the third language is (60, 40, 120). Red
                    // reaches 200 at screen 10; more than 12 screens would pass the limit of 255.
                    image.fill(QColor(20 * s, 20 * l, 120));
                    image.save(path, "PNG");
                }
            }
        }
    }

    // Makes a new sheet for each publish over the same project and context. Its services capture
    // this World, which must therefore outlive the sheet.
    std::unique_ptr<PublishSheet> sheet(PublishExporter::ExistingMode mode)
    {
        PublishSheet::Services services;
        services.projectFolder = [this](const Project &) { return projectFolder; };
        services.temporaryFolder = folder.filePath("tmp");
        QDir().mkpath(services.temporaryFolder);
        services.profiles = profiles.get();
        services.lookupSecret = [this](const QUuid &id, SecretStore::Keychain keychain) {
            // Only the data protection keychain has entries; a lookup elsewhere or for an unknown
            // ID finds none.
            if (keychain != SecretStore::Keychain::dataProtection || !secrets.contains(id))
                return SecretRead<QByteArray>::none();
            return SecretRead<QByteArray>::found(secrets.value(id));
        };
        services.writeSecret = [](const QByteArray &, const QUuid &) {};
        services.clock = std::make_shared<testsupport::InstantClock>();
        services.allowLoopbackPeers = true;
        // A fixed jitter keeps chance out of the measured time.
        services.jitter = [] { return 0.0; };
        auto sheet = std::make_unique<PublishSheet>(project, *container->mainContext(), services);
        sheet->setDestination(PublishSheet::Destination::both);
        sheet->setSelectedLocales(QSet<LocaleCode>(project->locales().begin(), project->locales().end()));
        sheet->setSelectedPlatforms({TargetPlatform::ios, TargetPlatform::android});
        sheet->setIncludeScreenshots(true);
        sheet->setNeverTranslate(true);
        sheet->setExistingMode(mode);
        return sheet;
    }

    // Totals since the fakes were started, not those of one run; publish() takes the difference.
    Counts counts()
    {
        Counts c;
        c.requests = asc.apiRequestCount() + asc.partRequestCount() + play.server().requests().size();
        // For App Store Connect, only uploaded bytes are counted; the loop for Google Play adds
        // the body of each request.
        for (const auto &upload : asc.uploads()) {
            c.bytes += upload.received;
            if (upload.type == "appScreenshots")
                c.screenshotBytes += upload.received;
        }
        for (const auto &request : play.server().requests()) {
            c.bytes += request.body.size();
            if (request.path.startsWith("/upload/"))
                c.screenshotBytes += request.body.size();
        }
        return c;
    }

    // Runs one publish to its end; an only-what-changed run is sent on at its review.
    Counts publish(PublishExporter::ExistingMode mode, benchmark::State &state)
    {
        // Taken before the sheet exists, so whatever it sends is counted. With 900 requests before
        // and 1,000 after, the run is reported as 100.
        const Counts before = counts();
        auto publishSheet = sheet(mode);
        publishSheet->runStoreUpload();
        // Thirty minutes in milliseconds, so a publish that hangs can't block the benchmark for
        // good.
        QDeadlineTimer deadline(30 * 60 * 1000);
        while (publishSheet->isTaskRunning() && !deadline.hasExpired()) {
            // The review is answered once: after that it has a decision and this condition no
            // longer holds.
            if (publishSheet->review() && !publishSheet->review()->decision())
                publishSheet->review()->answer(true);
            // The application never enters exec(), so this call has to deliver the events the
            // publish waits for. The 20 ms cap brings the loop back to the review and the
            // deadline.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Also catches a run that the deadline cut off before it had a summary.
        if (!publishSheet->summary() || publishSheet->summary()->hasProblems())
            state.SkipWithError("the publish did not complete cleanly");
        const Counts after = counts();
        return {after.requests - before.requests, after.bytes - before.bytes, after.screenshotBytes - before.screenshotBytes};
    }
};

// Registered benchmark functions receive only the state, so they reach the World in main() through
// this pointer.
World *world = nullptr;

void report(benchmark::State &state, const Counts &counts)
{
    state.counters["requests"] = double(counts.requests);
    state.counters["bytes_sent"] = double(counts.bytes);
    state.counters["screenshot_bytes"] = double(counts.screenshotBytes);
}

// The time includes making the sheet and counting the traffic. Counters are overwritten by each
// iteration, so they describe the last publish.
void fullPublish(benchmark::State &state)
{
    for (auto _ : state)
        report(state, world->publish(PublishExporter::ExistingMode::replace, state));
}

// Running this alone through a benchmark filter gives other figures, because the fakes then hold
// nothing from a full publish.
void unchangedRepublish(benchmark::State &state)
{
    for (auto _ : state)
        report(state, world->publish(PublishExporter::ExistingMode::changedOnly, state));
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Created after the application and destroyed before it, so its Qt objects never outlive it.
    World instance;
    world = &instance;
    // In this order: the re-publish compares against what the full publish sent.
    benchmark::RegisterBenchmark("Publish/full-replace-10x10-both", fullPublish)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    // One iteration, so the time and the counters belong to the same single publish.
    benchmark::RegisterBenchmark("Publish/unchanged-changedOnly-10x10-both", unchangedRepublish)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
