// The Listing tab: the App Store form (with the Apple device card and an Apple TV copy) and the
// Google Play form, in the default language and in a second one; the AI brief sheet, its replace
// question and a failed generation.

#include "tests/gallery/Gallery.h"
#include "app/core/KeyringAnswers.h"

#include "app/ai/AIClient.h"
#include "app/model/Project.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QVBoxLayout>

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));

std::shared_ptr<Project> sampleProject(const QString &folder)
{
    auto project = Project::make(QStringLiteral("Sample App"),
        {TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos, TargetPlatform::android}, {en, de}, en,
        QStringLiteral("A calm focus timer with gentle sounds."));
    Listing listing;
    listing.name = {{en, QStringLiteral("Focus Flow: Calm Timer")}, {de, QStringLiteral("Focus Flow: Ruhiger Timer")}};
    listing.subtitle = {{en, QStringLiteral("Deep work, one session at a time")}};
    listing.shortDescription = {{en, QStringLiteral("A calm focus timer with gentle sounds and streaks.")}};
    listing.fullDescription = {{en, QStringLiteral("Focus Flow helps you do deep work.\n\n• Gentle sounds\n• Streaks "
                                                   "that keep you going\n• Works offline")}};
    listing.keywords = {{en, QStringLiteral("focus,timer,pomodoro,study,work")}};
    listing.promotionalText = LocaleTexts {{en, QStringLiteral("New: ambient sound packs for every mood.")}};
    listing.supportURL = QStringLiteral("https://example.com/support");
    listing.privacyURL = QStringLiteral("https://example.com/privacy");
    listing.playVideoURL = LocaleTexts {{en, QStringLiteral("https://youtu.be/dQw4w9WgXcQ")}};
    listing.setSeparated(Listing::Field::fullDescription, true);
    project->setListing(listing);
    QImage logo(1024, 1024, QImage::Format_RGB32);
    logo.fill(QColor(0x8B, 0x5C, 0xF6));
    logo.save(folder + QStringLiteral("/icon.png"));
    project->setIconRelativePath(QStringLiteral("icon.png"));
    return project;
}

QWidget *tab(gallery::Context &context, std::function<void(ListingTab &)> arrange, ListingTab::Services services = {})
{
    services.projectFolder = context.scratchFolder;
    services.scheduleVault = [](const std::shared_ptr<Project> &) {};
    auto *model = new ListingTab(sampleProject(context.scratchFolder), std::move(services));
    arrange(*model);
    ListingTabWidget::Hosted hosted;
    hosted.featureGraphicGenerator = [](QWidget *, std::shared_ptr<Project>, LocaleCode, std::function<void()>) {};
    auto *window = new AppBackground;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ListingTabWidget(model, hosted));
    return window;
}

// The pictures load off the main thread: give them a moment.
void settlePictures(QWidget *)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Then until what was handed to the thread pool in that time has come back.
    gallery::settleWork();
}

BREVANO_GALLERY_SCREEN(listingAppStore, {QStringLiteral("listing.appStore"), {1000, 2000}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &) {});
}, settlePictures});

BREVANO_GALLERY_SCREEN(listingAppleTV, {QStringLiteral("listing.appStore.appleTV"), {1000, 2200}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &model) {
        model.setPickedAppleDevice(AppleDevice::tv);
        model.setSameAsIPhone(false);
    });
}});

BREVANO_GALLERY_SCREEN(listingPlay, {QStringLiteral("listing.play"), {1000, 2300}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &model) { model.setFamily(PlatformFamily::google); });
}, settlePictures});

BREVANO_GALLERY_SCREEN(listingPlayGerman, {QStringLiteral("listing.play.german"), {1000, 2300}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &model) {
        model.setFamily(PlatformFamily::google);
        model.setLocale(de);
    });
}});

// A name and a subtitle over the store's limits: their counters turn red.
BREVANO_GALLERY_SCREEN(listingOverLimit, {QStringLiteral("listing.appStore.overLimit"), {1000, 1200}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &model) {
        Listing listing = model.project()->listing();
        listing.name[en] = QStringLiteral("Focus Flow: Calm Timer for Deep Work and Study");
        listing.subtitle[en] = QStringLiteral("Deep work, one calm session at a time, every day");
        model.project()->setListing(listing);
    });
}});

// An AI that is ready; its answer fails when `fails` is set.
ListingTab::Services readyAI(bool fails = false)
{
    ListingTab::Services services;
    services.aiReady = [] { return SecretPresence::found({}); };
    services.generate = [fails](QString, QString, QString) -> QCoro::Task<ListingGenerator::Generated> {
        if (fails)
            throw AIClientError::managedHTTP(503, std::nullopt);
        co_return ListingGenerator::Generated {};
    };
    return services;
}

// An AI whose token the keyring cannot tell about (locked, not answering).
ListingTab::Services keyringAI(SecretStore::Status why)
{
    ListingTab::Services services = readyAI();
    services.aiReady = [why] { return SecretPresence::cannotTell(why); };
    return services;
}

ListingTab &modelOf(QWidget *shown)
{
    return *shown->findChild<ListingTabWidget *>()->model();
}

// The brief sheet, opened from the "Fill with AI" button as the user does.
BREVANO_GALLERY_SCREEN(listingAIBrief, {QStringLiteral("listing.aiBrief"), {1000, 900}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &) {}, readyAI());
}, [](QWidget *shown) { modelOf(shown).openAIBrief(); }});

// The brief sheet behind a keyring that cannot tell whether the token is kept: named, with Unlock
// or Try Again, and Fill with AI off until it answers.
BREVANO_GALLERY_SCREEN(listingAIBriefLocked, {QStringLiteral("listing.aiBrief.keyringLocked"), {1000, 900},
    [](gallery::Context &c) { return tab(c, [](ListingTab &) {}, keyringAI(SecretStore::Status::locked)); },
    [](QWidget *shown) { modelOf(shown).openAIBrief(); }});

BREVANO_GALLERY_SCREEN(listingAIBriefSilent, {QStringLiteral("listing.aiBrief.keyringNotAnswering"), {1000, 900},
    [](gallery::Context &c) { return tab(c, [](ListingTab &) {}, keyringAI(SecretStore::Status::notAnswering)); },
    [](QWidget *shown) { modelOf(shown).openAIBrief(); }});

// No included AI and no token: the step is the user's own token, with Open Settings → AI.
BREVANO_GALLERY_SCREEN(listingAIBriefNoAI, {QStringLiteral("listing.aiBrief.unavailable"), {1000, 900},
    [](gallery::Context &c) {
        ListingTab::Services services = readyAI();
        services.aiReady = [] { return SecretPresence::none(); };
        return tab(c, [](ListingTab &) {}, services);
    },
    [](QWidget *shown) { modelOf(shown).openAIBrief(); }});

// No included AI and no keyring yet to keep a token in: the keyring is named, with Create Keyring.
BREVANO_GALLERY_SCREEN(listingAIBriefNoKeyring, {QStringLiteral("listing.aiBrief.noKeyring"), {1000, 900},
    [](gallery::Context &c) {
        ListingTab::Services services = readyAI();
        services.aiReady = [] { return SecretPresence::none(); };
        QWidget *shown = tab(c, [](ListingTab &) {}, services);
        // Told only for this picture: the gallery's other screens have a keyring.
        KeyringAnswers::shared().setNoKeyring(true);
        QObject::connect(shown, &QObject::destroyed, [] { KeyringAnswers::shared().setNoKeyring(false); });
        return shown;
    },
    [](QWidget *shown) { modelOf(shown).openAIBrief(); }});

// "Fill with AI" over a language that already has copy: the replace question.
BREVANO_GALLERY_SCREEN(listingAIBriefConfirm, {QStringLiteral("listing.aiBrief.confirm"), {1000, 900}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &) {}, readyAI());
}, [](QWidget *shown) {
    modelOf(shown).openAIBrief();
    QCoreApplication::processEvents();
    // The sheet's own button: it closes the sheet before the question comes up.
    shown->findChild<AIBriefInput *>()->findChild<QAbstractButton *>(QStringLiteral("fillWithAI"))->click();
}});

// The generation failed: the message under the form's header, with the AI hint.
BREVANO_GALLERY_SCREEN(listingAIBriefFailed, {QStringLiteral("listing.aiBrief.failed"), {1000, 900}, [](gallery::Context &c) {
    return tab(c, [](ListingTab &) {}, readyAI(true));
}, [](QWidget *shown) {
    ListingTab &model = modelOf(shown);
    QCoro::connect(model.generate(), &model, [] {});
    QElapsedTimer timer;
    timer.start();
    while (model.generating() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}});

} // namespace
