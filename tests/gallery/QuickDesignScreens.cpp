// The Quick Design pages of the gallery: the card in each of its modes, over a
// sample project of its own with synthetic screenshots, and the staged-shot viewer.

#include "tests/gallery/Gallery.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/design/QuickStyle.h"
#include "app/model/ModelContainer.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/screenshots/StagedShotViewer.h"
#include "app/ui/screenshots/StagedShotViewerWidget.h"

#include <QCoroTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTimer>

namespace {

// Local to this file through the unnamed namespace, so it does not clash with a constant of the
// same name in another gallery file.
const LocaleCode en("en-US");

// An app screen of `size`: a tinted header, a few rows of content and a tab bar.
QImage appScreen(QSize size, QColor tint, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(245, 246, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a multiple of a twentieth of the width, so the drawing scales with the
    // screen: u is 32 at 640 wide and 76.8 at 1536.
    const double u = size.width() / 20.0;
    p.fillRect(QRectF(0, 0, size.width(), u * 6), tint);
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 6; ++row) {
        // Cards are 2.8u high and start every 3.4u, which leaves gaps of 0.6u. The first starts at
        // 7.5u, below the header that ends at 6u, and the sixth ends at 27.3u.
        const double y = u * (7.5 + row * 3.4);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(u, y, size.width() - 2 * u, u * 2.8), u * 0.6, u * 0.6);
        p.setBrush(tint.lighter(120 + 10 * ((row + seed) % 4)));
        p.drawEllipse(QRectF(u * 1.6, y + u * 0.5, u * 1.8, u * 1.8));
        p.setBrush(QColor(200, 204, 214));
        // The seed varies the line lengths between screens. With seed 1 the rows alternate between
        // 9u and 12u; the longest possible, 13u, ends at 17.2u, inside the card's right edge at
        // 19u.
        p.drawRoundedRect(QRectF(u * 4.2, y + u * 0.8, u * (8 + (row * 3 + seed) % 6), u * 0.5), u * 0.25, u * 0.25);
        p.drawRoundedRect(QRectF(u * 4.2, y + u * 1.6, u * 6, u * 0.4), u * 0.2, u * 0.2);
    }
    // Drawn last so that it covers cards reaching this far. On the 1536 × 2048 tablet the bar
    // starts at about 23.7u and hides what would show of the sixth card; on the tall phones it
    // lies well below the cards.
    p.fillRect(QRectF(0, size.height() - u * 3, size.width(), u * 3), QColor(255, 255, 255));
    return image;
}

void save(const QImage &image, const QString &path)
{
    // QImage::save does not create folders, so the path has to be made first. mkpath also succeeds
    // when the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, "PNG");
}

// Picked by screen number less one for up to four screens, and dropFiles() uses index 3 directly,
// so the list needs at least four colours.
const QList<QColor> tints {QColor(91, 75, 219), QColor(236, 72, 153), QColor(16, 185, 129), QColor(245, 158, 11)};

// A project of its own (not the shared sample), targeting iPhone, iPad and Android.
std::shared_ptr<Project> sampleProject(bool designed)
{
    auto project = Project::make(QStringLiteral("Pocket Focus"), {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android},
        {en}, en, QStringLiteral("A calm focus timer for deep work."));
    // The undesigned project ends here: no screenshots on disk, no headlines and no style, which
    // is what the fresh and staging pages start from.
    if (!designed)
        return project;
    const QString folder = ProfileStore::projectFolder(*project);
    // Screens 1 to 4 get an iPhone source and 1 to 3 an Android one, so Android has one picture
    // fewer. Numbers are padded to two digits, as in 01-screen.png. The iPad is a target but gets
    // no files.
    for (int n = 1; n <= 4; ++n) {
        save(appScreen({645, 1398}, tints[n - 1], n), folder + QStringLiteral("/screenshots/source/iphone/en-US/%1-screen.png").arg(n, 2, 10, QChar('0')));
        if (n <= 3)
            save(appScreen({540, 1170}, tints[n - 1], n), folder + QStringLiteral("/screenshots/source/android-phone/en-US/%1-screen.png").arg(n, 2, 10, QChar('0')));
    }
    const auto palettes = QuickStyle::palettes(0.72, 0.6);
    const TemplateOverrides style = QuickStyle::overrides(QuickStyle::looks()[3], palettes[0]);
    const QStringList headlines {"Focus in one tap", "Plan a calm day", "See your streaks", "Breathe between sessions"};
    // The style is set per platform and screen, the headline once per screen and locale. Both use
    // the folder the screenshots were written to.
    for (int n = 1; n <= 4; ++n) {
        for (TargetPlatform p : {TargetPlatform::ios, TargetPlatform::android})
            ProjectScreens::setScreenOverrides(*project, folder, style, p, n);
        ProjectScreens::setHeadline(*project, folder, headlines[n - 1], n, en);
    }
    project->setTemplateOverrides(style);
    return project;
}

QuickDesignCard::Inputs inputs(const Project &project)
{
    QuickDesignCard::Inputs in;
    in.slots = {DeviceSlot::make(TargetPlatform::ios, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::ipados, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::android, Orientation::portrait)};
    in.locale = en;
    // Worked out from the slots and the project as they stand, so the slots must be filled first
    // and the project must already have its design.
    in.firstFreeScreen = QuickDesignCard::firstFreeScreen(project, in.slots, en);
    in.maxScreens = 10;
    return in;
}

// AI runs that stay in flight while the picture is taken.
QuickDesignCard::Services pendingAI()
{
    QuickDesignCard::Services s;
    s.chooseStyle = [](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>, QSet<QString>, bool,
                        QuickDesign::Progress progress, std::shared_ptr<CancelToken>) -> QCoro::Task<std::pair<QString, QString>> {
        // Reported before the coroutine first suspends, so the text is there as soon as the run
        // has been started.
        progress(QStringLiteral("Writing headlines… 3 of 4"));
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        // An hour outlasts the picture. co_await suspends the run without blocking the event loop,
        // so the page still paints while the result stays outstanding.
        timer->start(std::chrono::hours(1));
        co_await timer;
        co_return std::make_pair(QString(), QString());
    };
    return s;
}

QWidget *host(QuickDesignCard *model)
{
    auto *card = new QuickDesignCardWidget(model);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(card);
    // The scroll area stretches the page to its viewport; the stretch item takes the spare height,
    // so the card stays at the top at its own size.
    layout->addStretch(1);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches the page's autoFillBackground on, so it has to be turned off
    // after that call for the gallery's background to show through.
    page->setAutoFillBackground(false);
    return gallery::onBackground(scroll, 12);
}

// Callers rely on the order of the five paths: three iPhone shots, the iPad one, then the
// ambiguous capture. stagedShotViewer reads the first three and quickDesignStaging splits off the
// last.
QStringList dropFiles(const QString &scratch)
{
    QStringList files;
    for (int n = 1; n <= 3; ++n) {
        const QString path = scratch + QStringLiteral("/Pocket Focus/iPhone/Home %1.png").arg(n, 2, 10, QChar('0'));
        save(appScreen({640, 1136}, tints[n - 1], n), path);
        files << path;
    }
    const QString tablet = scratch + QStringLiteral("/Pocket Focus/iPad/Dashboard 01.png");
    save(appScreen({1536, 2048}, tints[3], 4), tablet);
    files << tablet;
    // A size both phones share: it waits for the user to choose its device.
    const QString either = scratch + QStringLiteral("/Downloads/capture.png");
    save(appScreen({1080, 2340}, tints[1], 5), either);
    files << either;
    return files;
}

QuickDesignCard *model(gallery::Context &c, bool designed, QuickDesignCard::Services services = {})
{
    auto project = sampleProject(designed);
    // The inputs are computed from the finished project, so a designed one is described with its
    // screens in place.
    return new QuickDesignCard(project, c.profiles.container()->mainContext(), inputs(*project), std::move(services));
}

} // namespace

BREVANO_GALLERY_SCREEN(quickDesignFresh, {"screenshots.quickDesign.fresh", {1100, 560}, [](gallery::Context &c) {
    return host(model(c, false));
}});

BREVANO_GALLERY_SCREEN(quickDesignStaging, {"screenshots.quickDesign.staging", {1100, 1300}, [](gallery::Context &c) {
    auto *m = model(c, false);
    const QStringList files = dropFiles(c.scratchFolder);
    // The capture that either phone could have taken, dropped on its own, waits to be sorted.
    m->importShots({files.last()});
    // The first four of the five files; the fifth has just been imported by itself.
    m->importShots(files.mid(0, files.size() - 1));
    return host(m);
}});

BREVANO_GALLERY_SCREEN(quickDesignDesigned, {"screenshots.quickDesign.designed", {1100, 1000}, [](gallery::Context &c) {
    // The folded state is a stored preference, so it is reset before the card is made, in case it
    // was left folded.
    UserDefaults::standard().setValue(QuickDesignCard::collapsedKey(), false);
    auto *m = model(c, true);
    m->setRefineText(QStringLiteral("make it warmer"));
    return host(m);
}});

BREVANO_GALLERY_SCREEN(quickDesignReplacing, {"screenshots.quickDesign.replacing", {1100, 1000}, [](gallery::Context &c) {
    auto *m = model(c, true);
    m->startReplacing();
    return host(m);
}});

BREVANO_GALLERY_SCREEN(quickDesignFolded, {"screenshots.quickDesign.folded", {1100, 300}, [](gallery::Context &c) {
    auto *m = model(c, true);
    // This is undone in the second function, which gets the widget, and not before returning,
    // where it would affect the picture itself.
    m->setCollapsed(true);
    return host(m);
    // The preference is shared by every project: unfolded again for the other pages.
}, [](QWidget *) { UserDefaults::standard().setValue(QuickDesignCard::collapsedKey(), false); }});

BREVANO_GALLERY_SCREEN(quickDesignRunning, {"screenshots.quickDesign.running", {1100, 1000}, [](gallery::Context &c) {
    auto *m = model(c, true, pendingAI());
    // Starts the run without waiting for it. The services from pendingAI() hold it at the timer,
    // so the card is hosted with the run in flight, and the empty continuation needs no result.
    QCoro::connect(m->startStyleRun(false), m, [] {});
    return host(m);
}});

BREVANO_GALLERY_SCREEN(stagedShotViewer, {"screenshots.stagedShotViewer", {1000, 800}, [](gallery::Context &c) {
    const QStringList files = dropFiles(c.scratchFolder);
    QList<StagedShotViewer::Shot> shots;
    // Takes just the iPhone files, whose drawn size is the 640 × 1136 given here; index 3 would be
    // the iPad shot. Numbers run from 1 to 3.
    for (int i = 0; i < 3; ++i)
        shots.append({QUuid::createUuid(), QImage(files[i]), files[i], QSizeF(640, 1136), QStringLiteral("iPhone · "), i + 1});
    // Opens on the second of three shots, so there is a neighbour on either side.
    auto *viewer = new StagedShotViewerWidget(new StagedShotViewer(shots, shots[1].id, [] {}));
    return viewer;
}});
