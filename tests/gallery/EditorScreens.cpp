// The screen editor's pages of the gallery: a regular screen with its sections open, a marketing
// screen with the template gallery and groups open, the full-size viewer, and an AI job running
// and failed.

#include "tests/gallery/Gallery.h"

#include "app/ai/AIClient.h"
#include "app/core/ProfileStore.h"
#include "app/design/MarketingScreen.h"
#include "app/model/DeviceSlot.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/AppScreens.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/editor/ScreenshotLightbox.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace {

const LocaleCode english(QStringLiteral("en-US"));

// A made-up app screen: a header bar, a total and a list of bills.
QImage appScreen(QSize size, QColor accent, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(246, 247, 251));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    p.fillRect(QRectF(0, 0, w, h * 0.22), accent);
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(int(h * 0.035));
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(w * 0.07, h * 0.06, w * 0.86, h * 0.06), Qt::AlignLeft, QStringLiteral("Dinner at Rosa's"));
    font.setPixelSize(int(h * 0.06));
    p.setFont(font);
    p.drawText(QRectF(w * 0.07, h * 0.12, w * 0.86, h * 0.08), Qt::AlignLeft, QStringLiteral("$ 184.20"));
    for (int i = 0; i < 6; ++i) {
        const QRectF row(w * 0.06, h * (0.26 + i * 0.11), w * 0.88, h * 0.09);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(row, w * 0.04, w * 0.04);
        p.setBrush(QColor::fromHsv((seed * 40 + i * 50) % 360, 140, 230));
        p.drawEllipse(QRectF(row.left() + w * 0.04, row.center().y() - h * 0.022, h * 0.044, h * 0.044));
        p.setBrush(QColor(220, 222, 230));
        p.drawRoundedRect(QRectF(row.left() + w * 0.2, row.top() + h * 0.025, w * 0.4, h * 0.015), 4, 4);
        p.drawRoundedRect(QRectF(row.left() + w * 0.2, row.top() + h * 0.05, w * 0.25, h * 0.012), 4, 4);
    }
    return image;
}

// A project of its own (the shared sample stays untouched) with three iPhone screenshots.
std::shared_ptr<Project> editorProject(gallery::Context &c)
{
    auto project = Project::make(QStringLiteral("Split"), {TargetPlatform::ios, TargetPlatform::android},
        {english}, english, QStringLiteral("Splits bills between friends."));
    Listing listing = Listing::empty();
    listing.subtitle.insert(english, QStringLiteral("Split bills in seconds"));
    project->setListing(listing);
    c.profiles.container()->mainContext()->insert(project);
    const QString folder = ProfileStore::projectFolder(*project);
    const DeviceSlot phone = DeviceSlot::make(TargetPlatform::ios, Orientation::portrait);
    const QString shots = folder + QStringLiteral("/screenshots/source/") + phone.orientedSize.id + QStringLiteral("/en-US");
    QDir().mkpath(shots);
    const QList<QColor> accents {QColor(88, 86, 214), QColor(20, 160, 120), QColor(240, 110, 60)};
    for (int i = 1; i <= 3; ++i) {
        const QString file = shots + QStringLiteral("/%1.png").arg(i, 2, 10, QChar(u'0'));
        appScreen(QSize(phone.orientedSize.width / 3, phone.orientedSize.height / 3), accents[i - 1], i).save(file);
        EditorImages::shared().loadNow(file);
    }
    ProjectScreens::setHeadline(*project, folder, QStringLiteral("Split any bill in seconds"), 1, english);
    ProjectScreens::setSubtitle(*project, folder, QStringLiteral("Fair shares, no maths"), 1, english);
    TemplateOverrides style;
    style.backgroundPrimaryHex = QStringLiteral("#2B1B5A");
    style.backgroundSecondaryHex = QStringLiteral("#6D4AE0");
    style.frameTilt3DRaw = -12;
    style.frameDepthRaw = 0.45;
    style.frameGlowRaw = 0.3;
    style.headlinePreviewSizeRaw = 20;
    ProjectScreens::setScreenOverrides(*project, folder, style, TargetPlatform::ios, 1);
    return project;
}

ScreenPreviewWidget *editor(gallery::Context &c, std::shared_ptr<Project> project, int screen, EditorServices services = {})
{
    ScreenPreview::Inputs inputs;
    inputs.locale = english;
    inputs.screenIndex = screen;
    inputs.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::android, Orientation::portrait)};
    inputs.screenCount = 3;
    inputs.onMoveScreen = [](int) { };
    return ScreenPreviewWidget::make(std::move(project), c.profiles.container()->mainContext(), inputs, std::move(services));
}

QWidget *inScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport's content only: a rule that reached the scroll bars would drop their kit look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return gallery::onBackground(scroll, 16);
}

// Lets the off-thread pictures (cards, pages, decoded files) arrive before the grab.
void settleRenders(QWidget *)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Then until what was handed to the thread pool in that time has come back.
    gallery::settleWork();
}

} // namespace

BREVANO_GALLERY_SCREEN(editorRegular, {QStringLiteral("editor.regular"), {1280, 1100}, [](gallery::Context &c) {
    auto *widget = editor(c, editorProject(c), 1);
    widget->model()->toggleSection(ScreenPreview::PanelSection::headline);
    return inScroll(widget);
}, settleRenders});

BREVANO_GALLERY_SCREEN(editorSections, {QStringLiteral("editor.regular.sections"), {1280, 1500}, [](gallery::Context &c) {
    auto *widget = editor(c, editorProject(c), 1);
    for (auto section : {ScreenPreview::PanelSection::frame, ScreenPreview::PanelSection::effects,
             ScreenPreview::PanelSection::background})
        widget->model()->toggleSection(section);
    return inScroll(widget);
}, settleRenders});

BREVANO_GALLERY_SCREEN(editorMarketing, {QStringLiteral("editor.marketing"), {1280, 1500}, [](gallery::Context &c) {
    auto project = editorProject(c);
    auto *widget = editor(c, project, 2);
    widget->model()->setScreenKind(true);
    widget->model()->toggleGroup(QStringLiteral("Headline"));
    widget->model()->toggleGroup(QStringLiteral("Award and stars"));
    widget->model()->editStyle([](TemplateOverrides &s) { s.showsAwardRaw = true; });
    return inScroll(widget);
}, settleRenders});

BREVANO_GALLERY_SCREEN(editorLightbox, {QStringLiteral("editor.lightbox"), {900, 900}, [](gallery::Context &c) {
    auto project = editorProject(c);
    auto *model = new ScreenshotLightbox(project, DeviceSlot::make(TargetPlatform::ios, Orientation::portrait), english, 2, [] { });
    auto *widget = new ScreenshotLightboxWidget(model, EditorImages::shared(), ScreenRenders::shared());
    return widget;
}, [](QWidget *shown) {
    static_cast<ScreenshotLightboxWidget *>(shown)->renderNow();
    settleRenders(shown);
}});

BREVANO_GALLERY_SCREEN(editorLightboxEmpty, {QStringLiteral("editor.lightbox.empty"), {760, 820}, [](gallery::Context &c) {
    auto *model = new ScreenshotLightbox(c.project, DeviceSlot::make(TargetPlatform::ios, Orientation::portrait), english, 1, [] { });
    return new ScreenshotLightboxWidget(model, EditorImages::shared(), ScreenRenders::shared());
}});

// The editor as the Screenshots tab hosts it, through the tab's factory.
BREVANO_GALLERY_SCREEN(editorInTab, {QStringLiteral("editor.inTab"), {1280, 1500}, [](gallery::Context &c) {
    auto project = editorProject(c);
    auto *model = new ScreenshotsTab(project);
    ScreenshotsTabWidget::Hosted hosted;
    hosted.screenEditor = [](ScreenshotsTab &tab) { return screenEditorForTab(tab, EditorServices {}); };
    auto *widget = new ScreenshotsTabWidget(model, hosted);
    model->setParent(widget);
    return inScroll(widget);
}, settleRenders});

namespace {

// The headline writer of the two AI job pictures: one that is still thinking when the picture is
// taken, and one whose provider answers with an error.
EditorServices headlineWriter(bool fails)
{
    EditorServices services;
    services.generateHeadline = [fails](QByteArray, QString, QString, QString, int) -> QCoro::Task<HeadlineGenerator::Output> {
        if (fails)
            throw AIClientError::managedHTTP(503, std::nullopt);
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        timer->start(std::chrono::hours(1));
        co_await timer;
        co_return HeadlineGenerator::Output {};
    };
    return services;
}

gallery::Screen headlineJob(const QString &name, bool fails)
{
    return {name, {1280, 1100},
        [fails](gallery::Context &c) -> QWidget * {
            auto *widget = editor(c, editorProject(c), 1, headlineWriter(fails));
            widget->model()->toggleSection(ScreenPreview::PanelSection::headline);
            return inScroll(widget);
        },
        [](QWidget *shown) {
            shown->findChild<ScreenPreviewWidget *>()->model()->startJob(ScreenPreview::AIJob::headline);
            settleRenders(shown);
        }};
}

} // namespace

BREVANO_GALLERY_SCREEN(editorAIRunning, headlineJob(QStringLiteral("editor.ai.running"), false));
BREVANO_GALLERY_SCREEN(editorAIFailed, headlineJob(QStringLiteral("editor.ai.failed"), true));
