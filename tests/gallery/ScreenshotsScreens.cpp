// The Screenshots tab's pages of the gallery (the tab with its device rows, app previews and
// header and search images, the feature graphic sheet) and the language picker of the listing.

#include "tests/gallery/Gallery.h"

#include "app/core/ProfileStore.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/AppScreens.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/AddLocaleSheetWidget.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/LocalePickerViewWidget.h"
#include "app/ui/listing/LocaleSelection.h"
#include "app/ui/screenshots/FeatureGraphicGenerator.h"
#include "app/ui/screenshots/FeatureGraphicGeneratorWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"
#include "app/model/ModelContainer.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/screenshots/QuickDesignHost.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));

// A screenshot-like picture: a gradient with a few bars.
QImage samplePicture(QSize size, QColor top)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top);
    g.setColorAt(1, top.darker(300));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 180));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(size.width() * 0.1, size.height() * (0.2 + 0.12 * i), size.width() * 0.8,
                              size.height() * 0.07),
            20, 20);
    return image;
}

void saveSource(const Project &project, const QString &device, const LocaleCode &locale, int screen, QSize size, QColor colour)
{
    const QString folder = ProfileStore::projectFolder(project) + "/screenshots/source/" + device + "/" + locale.rawValue;
    QDir().mkpath(folder);
    samplePicture(size, colour).save(folder + QStringLiteral("/%1-screen.png").arg(screen, 2, 10, QLatin1Char('0')));
}

// A project with an iPhone, an iPad and an Android phone, two screens and a header image.
std::shared_ptr<Project> sampleProject()
{
    RemoteFlags::install([](const QString &key) -> std::optional<bool> {
        if (key == QLatin1String("enable_google"))
            return true;
        return std::nullopt;
    });
    auto project = Project::make(QStringLiteral("Focus Timer"),
        {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android}, {en, de}, en, {});
    saveSource(*project, "iphone", en, 1, {1290, 2796}, QColor("#7C6CF6"));
    saveSource(*project, "ipad", en, 1, {2752, 2064}, QColor("#3B82F6"));
    saveSource(*project, "iphone", en, 2, {1290, 2795}, QColor("#EC4899"));
    ProjectScreens::setScreenName(*project, QStringLiteral("Hero"), 1);
    ProjectScreens::setCreativeLine(*project, QStringLiteral("Deep work, one sprint at a time"), CreativePlacement::searchResults, en);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    samplePicture({1920, 823}, QColor("#8B5CF6")).save(&buffer, "PNG");
    CreativeAssetStore::write(png, ProfileStore::projectFolder(*project), CreativePlacement::header, en);
    return project;
}

QWidget *tab(gallery::Context &c, std::function<void(ScreenshotsTab &)> prepare = {}, bool hostedAsInTheProgram = false)
{
    auto project = sampleProject();
    auto *model = new ScreenshotsTab(project);
    if (prepare)
        prepare(*model);
    ScreenshotsTabWidget::Hosted hosted;
    if (hostedAsInTheProgram) {
        // The places the program fills from the other areas: the Quick Design card, the screen
        // editor and the publish bar.
        ModelContext *context = c.profiles.container()->mainContext();
        hosted.quickDesignCard = [context](ScreenshotsTab &t) { return makeQuickDesignCard(t, context); };
        hosted.screenEditor = [](ScreenshotsTab &t) { return screenEditorForTab(t); };
        hosted.publishFooter = [](ScreenshotsTab &t) -> QWidget * {
            return new PublishFooter({t.project(), nullptr, {}, std::nullopt, PublishStart::screenshots});
        };
    }
    auto *widget = new ScreenshotsTabWidget(model, std::move(hosted));
    model->setParent(widget);
    // Keeps the project alive with the window.
    QObject::connect(widget, &QObject::destroyed, [project] {});
    return widget;
}

QWidget *picker(gallery::Context &)
{
    auto *selection = new LocaleSelection({en, de, LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("ja"))}, en);
    auto *model = new LocalePickerView(*selection);
    auto *widget = new LocalePickerViewWidget(model);
    selection->setParent(widget);
    model->setParent(widget);
    return gallery::onBackground(widget);
}

} // namespace

BREVANO_GALLERY_SCREEN(screenshotsTab, {QStringLiteral("screenshots.tab"), {1200, 2300}, [](gallery::Context &c) { return tab(c); }});
BREVANO_GALLERY_SCREEN(screenshotsTabHosted, {QStringLiteral("screenshots.tab.hosted"), {1280, 3000},
                                                 [](gallery::Context &c) { return tab(c, {}, true); }});
BREVANO_GALLERY_SCREEN(screenshotsTabScreen2,
    {QStringLiteral("screenshots.tab.wrongShape"), {1200, 1100},
        [](gallery::Context &c) { return tab(c, [](ScreenshotsTab &t) { t.selectScreen(2); }); }});
BREVANO_GALLERY_SCREEN(screenshotsTabPlayLimit,
    {QStringLiteral("screenshots.tab.playLimit"), {1200, 1000}, [](gallery::Context &c) {
         return tab(c, [](ScreenshotsTab &t) {
             t.selectScreen(9);
             t.report(QStringLiteral("Couldn't read image at broken.png."));
         });
     }});
BREVANO_GALLERY_SCREEN(screenshotsTabLocked, {QStringLiteral("screenshots.tab.quickDesignPending"), {1200, 900},
                                                 [](gallery::Context &c) {
                                                     return tab(c, [](ScreenshotsTab &t) { t.setQuickDesignPending(true); });
                                                 }});
BREVANO_GALLERY_SCREEN(listingLocalePicker,
    {QStringLiteral("listing.localePicker"), {560, 520}, [](gallery::Context &c) { return picker(c); }});
BREVANO_GALLERY_SCREEN(listingAddLocaleSheet,
    {QStringLiteral("listing.addLocaleSheet"), {1000, 650}, [](gallery::Context &) {
         // As the program shows it: a sheet on the smallest window.
         QWidget *window = gallery::onBackground(new QWidget);
         auto *selection = new LocaleSelection({en, de}, en);
         auto *model = new AddLocaleSheet(*selection);
         auto *widget = new AddLocaleSheetWidget(model);
         selection->setParent(widget);
         model->setParent(widget);
         SheetHost::of(window)->present(widget, {QSize(520, 620), QSize(480, 540)}, window);
         return window;
     }});
BREVANO_GALLERY_SCREEN(screenshotsFeatureGraphic,
    {QStringLiteral("screenshots.featureGraphic"), {820, 680}, [](gallery::Context &) {
         auto project = sampleProject();
         auto *model = new FeatureGraphicGenerator(project, en, {});
         auto *widget = new FeatureGraphicGeneratorWidget(model);
         model->setParent(widget);
         return widget;
     }});
BREVANO_GALLERY_SCREEN(screenshotsFeatureGraphicSolid,
    {QStringLiteral("screenshots.featureGraphic.solid"), {820, 680}, [](gallery::Context &) {
         auto project = sampleProject();
         auto *model = new FeatureGraphicGenerator(project, de, {});
         model->setMode(BackgroundMode::solid);
         auto *widget = new FeatureGraphicGeneratorWidget(model);
         model->setParent(widget);
         return widget;
     }});
