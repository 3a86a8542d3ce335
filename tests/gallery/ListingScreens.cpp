// The Listing tab: the App Store form (with the Apple device card and an Apple TV copy) and the
// Google Play form, in the default language and in a second one.

#include "tests/gallery/Gallery.h"

#include "app/model/Project.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"

#include <QCoreApplication>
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

QWidget *tab(gallery::Context &context, std::function<void(ListingTab &)> arrange)
{
    auto *model = new ListingTab(sampleProject(context.scratchFolder), {});
    arrange(*model);
    ListingTabWidget::Options options;
    options.projectFolder = context.scratchFolder;
    options.scheduleVault = [](const std::shared_ptr<Project> &) {};
    options.featureGraphicGenerator = [](QWidget *, std::shared_ptr<Project>, LocaleCode, std::function<void()>) {};
    auto *window = new AppBackground;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ListingTabWidget(model, options));
    return window;
}

// The pictures load off the main thread: give them a moment.
void settlePictures(QWidget *)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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

} // namespace
