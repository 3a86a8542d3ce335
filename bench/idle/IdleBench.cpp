// The main thread's CPU while the program sits idle: the real start-up and screens (offscreen,
// temporary user folders, every peer on an unreachable loopback port), each main screen open and
// no input for 10 seconds. The project is one as a user has it: the wizard's first look, three
// screens of app screenshots in a device frame with headlines, so the editor draws what it draws
// on a desktop. The figure to read is "cpu_percent", the share of one core the main
// thread used (also printed plainly after the table, as the table's "7.5m" means 0.0075); the goal
// is under 1 for every screen. `--animations` measures with the kit's
// animations on, as on a desktop, instead of the offscreen platform's default (off).
// `--size WIDTHxHEIGHT` gives the main window that size (say 1000x650, a small laptop's screen)
// instead of the size the program picks for the screen. The screens: the project list, the
// Listing tab, the Screenshots tab at its top and scrolled to the screen editor's shining buttons,
// the What's New tab with a release open, and the publish sheet.

#include "app/ai/AIEndpoints.h"
#include "app/appstore/ASCAPI.h"
#include "app/core/AppUpdate.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/SecretStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserDefaults.h"
#include "app/compose/ScreenTheme.h"
#include "app/model/DeviceSlot.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/play/PlayAddress.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/RootView.h"
#include "app/ui/core/RootViewWidget.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int quietMs = 10000;

// The main window's size asked for with `--size`, if any.
QSize &windowSize()
{
    static QSize size;
    return size;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget *visibleNamed(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const auto children = top->findChildren<QWidget *>(name);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->isVisible())
                return *it;
    }
    return nullptr;
}

bool click(const QString &name)
{
    for (int tries = 0; tries < 100; ++tries) {
        QWidget *named = visibleNamed(name);
        // A named control may wrap its button (the publish button does).
        auto *button = qobject_cast<QAbstractButton *>(named);
        if (!button && named)
            button = named->findChild<QAbstractButton *>();
        if (button) {
            button->click();
            runEvents(300);
            return true;
        }
        runEvents(50);
    }
    return false;
}

// Scrolls the last enabled shining button of the open screen into view (on the Screenshots tab
// that is the editor's), so the measure covers its frames. False when the screen has none.
bool scrollToLastShine()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        const auto buttons = top->findChildren<BrandButton *>();
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            BrandButton *button = *it;
            if (!button->buttonStyle().shine || !button->isEnabled() || !button->isVisible())
                continue;
            for (QWidget *up = button->parentWidget(); up; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    area->ensureWidgetVisible(button, 50, 120);
                    break;
                }
            }
            runEvents(300);
            return true;
        }
    }
    return false;
}

// A made-up app screen as a user's screenshot shows one: a header bar, a title and cards of
// rows on a light page, so the editor's canvas draws what it draws for a real project.
QImage appScreen(int width, int height, int screen)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 247, 251));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = width / 100.0;
    const QColor accent = QColor::fromHsv((210 + 40 * screen) % 360, 170, 220);
    painter.fillRect(QRectF(0, 0, width, 24 * unit), accent);
    QFont title = painter.font();
    title.setPixelSize(int(7 * unit));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(6 * unit, 10 * unit, 88 * unit, 12 * unit), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("This week"));
    QFont row = title;
    row.setBold(false);
    row.setPixelSize(int(4.5 * unit));
    painter.setFont(row);
    for (int card = 0; card < 5; ++card) {
        const QRectF box(6 * unit, 30 * unit + card * 34 * unit, 88 * unit, 28 * unit);
        if (box.bottom() > height)
            break;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 3 * unit, 3 * unit);
        painter.setBrush(accent.lighter(130));
        painter.drawEllipse(QRectF(box.left() + 4 * unit, box.top() + 6 * unit, 14 * unit, 14 * unit));
        painter.setPen(QColor(40, 44, 60));
        painter.drawText(box.adjusted(22 * unit, 4 * unit, -4 * unit, -14 * unit), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Dinner with Sam · 19:30"));
        painter.setPen(QColor(120, 124, 140));
        painter.drawText(box.adjusted(22 * unit, 14 * unit, -4 * unit, -4 * unit), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("3 friends going"));
    }
    return image;
}

// The program with one project as the new-project wizard and a user leave it: iPhone and Android,
// two languages, the wizard's first look, three screens of app screenshots in a device frame, each
// with a headline and a subtitle.
struct Program
{
    QTemporaryDir home;
    std::unique_ptr<VandrelBrevanoApp> brevano;
    std::shared_ptr<Project> project;

    Program()
    {
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        // Nothing answers on port 9 of loopback: every peer fails at once, as offline.
        const QString nowhere = QStringLiteral("http://127.0.0.1:9");
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(RemoteConfig::urlKey(), nowhere + QStringLiteral("/remote-config.json"));
        defaults.setValue(AppUpdate::minimumVersionUrlKey(), nowhere + QStringLiteral("/app-version.json"));
        defaults.setValue(AppUpdate::lookupUrlKey(), nowhere + QStringLiteral("/lookup"));
        defaults.setValue(Telemetry::analyticsServerKey(), nowhere);
        defaults.setValue(AIEndpoints::anthropicBaseKey(), nowhere);
        defaults.setValue(AIEndpoints::includedAIBaseKey(), nowhere);
        defaults.setValue(ASCAPI::baseURLKey(), nowhere);
        defaults.setValue(PlayAddress::publisherBaseKey(), nowhere);
        defaults.setValue(PlayAddress::reportingBaseKey(), nowhere);
        defaults.setValue(PlayAddress::tokenEndpointKey(), nowhere + QStringLiteral("/token"));
        // A returning user: the tutorial seen and the tracking question answered.
        defaults.setValue(RootView::tutorialSeenKey(), true);
        defaults.setValue(QStringLiteral("tracking.authorization"), QStringLiteral("denied"));

        const LocaleCode en(QStringLiteral("en-US"));
        const LocaleCode de(QStringLiteral("de-DE"));
        project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios, TargetPlatform::android}, {en, de}, en,
            QStringLiteral("Plan your week with friends."));
        ModelContext &context = *ProfileStore::shared().container()->mainContext();
        if (!ScreenTheme::all().isEmpty())
            project->setTemplateOverrides(ScreenTheme::all().first().overrides);
        const QStringList headlines {QStringLiteral("Plan your week in seconds"),
            QStringLiteral("See who is free tonight"), QStringLiteral("Never miss a dinner again")};
        const QStringList subtitles {QStringLiteral("Everything your group needs, in one place"),
            QStringLiteral("Friends' plans at a glance"), QStringLiteral("Gentle reminders before you go")};
        QMap<QString, QString> headlineMap;
        QMap<QString, QString> subtitleMap;
        for (int screen = 1; screen <= int(headlines.size()); ++screen) {
            for (const LocaleCode &locale : {en, de}) {
                headlineMap.insert(ProjectScreens::screenLocaleKey(screen, locale), headlines.at(screen - 1));
                subtitleMap.insert(ProjectScreens::screenLocaleKey(screen, locale), subtitles.at(screen - 1));
            }
        }
        project->setHeadlineByScreenLocale(headlineMap);
        project->setSubtitleByScreenLocale(subtitleMap);
        context.insert(project);
        context.save();
        const QString folder = ProfileStore::projectFolder(*project);
        for (const LocaleCode &locale : {en, de}) {
            for (const TargetPlatform platform : {TargetPlatform::ios, TargetPlatform::android}) {
                const DeviceSlot slot = DeviceSlot::make(platform, Orientation::portrait);
                const QString shots = folder + QStringLiteral("/screenshots/source/") + slot.orientedSize.id + u'/'
                    + locale.rawValue;
                QDir().mkpath(shots);
                for (int screen = 1; screen <= int(headlines.size()); ++screen)
                    appScreen(slot.orientedSize.width, slot.orientedSize.height, screen)
                        .save(shots + QStringLiteral("/%1-screen.png").arg(screen, 2, 10, QChar(u'0')), "PNG");
            }
        }
        brevano = std::make_unique<VandrelBrevanoApp>();
        brevano->showMainWindow();
        runEvents(1000);
        // Asked for once the window is shown and placed: under a window manager the window's own
        // placement on its first exposure would otherwise undo the size.
        if (windowSize().isValid()) {
            QWidget &window = brevano->mainWindow();
            for (int tries = 0; tries < 20 && window.size() != windowSize(); ++tries) {
                window.resize(windowSize());
                runEvents(250);
            }
            if (window.size() != windowSize())
                std::fprintf(stderr, "the window is %dx%d, not the size asked for\n", window.width(), window.height());
        }
    }

    RootViewWidget *root() { return brevano->mainWindow().findChild<RootViewWidget *>(); }
};

Program &program()
{
    static Program *instance = new Program();
    return *instance;
}

// Each screen's figure, printed plainly at the end: the table writes small counters with an SI
// prefix ("7.5m" is 0.0075 %), which reads as 7.5 % at a glance.
QList<std::pair<QString, double>> &figures()
{
    static QList<std::pair<QString, double>> list;
    return list;
}

// Opens the screen, lets it settle, then measures a quiet stretch.
void idle(benchmark::State &state, const QString &screen, const std::function<bool(Program &)> &open)
{
    Program &p = program();
    if (!open(p)) {
        state.SkipWithError("the screen did not open");
        return;
    }
    runEvents(2000);
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        runEvents(quietMs);
        const double used = threadCpuSeconds() - before;
        state.SetIterationTime(quietMs / 1000.0);
        const double percent = 100.0 * used / (quietMs / 1000.0);
        state.counters["cpu_percent"] = percent;
        figures().append({screen, percent});
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool animations = false;
    // Google Benchmark must not see our own flags.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--animations") == 0) {
            animations = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            const QStringList parts = QString::fromLocal8Bit(argv[++i]).split(u'x');
            if (parts.size() == 2)
                windowSize() = QSize(parts.at(0).toInt(), parts.at(1).toInt());
            if (!windowSize().isValid()) {
                std::fprintf(stderr, "--size takes WIDTHxHEIGHT, such as 1000x650\n");
                return 2;
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VandrelBrevanoApp::prepare(app);
    if (animations)
        AnimationPolicy::setOverride(true);

    const auto add = [](const char *name, std::function<bool(Program &)> open) {
        const QString screen = QString::fromLatin1(name).section(u'/', 1, 1);
        benchmark::RegisterBenchmark(name, [open, screen](benchmark::State &s) { idle(s, screen, open); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    };
    add("Idle/ProjectList", [](Program &p) { return p.root() != nullptr; });
    add("Idle/ListingTab", [](Program &p) {
        p.root()->model()->open(p.project);
        return click(QStringLiteral("tab.listing"));
    });
    add("Idle/ScreenshotsTab", [](Program &) { return click(QStringLiteral("tab.screenshots")); });
    add("Idle/ScreenshotsTabEditor", [](Program &) { return scrollToLastShine(); });
    // The release editor of the What's New tab, with its shining "Fill with AI" for the promotional text.
    add("Idle/WhatsNewTab", [](Program &) {
        if (!click(QStringLiteral("tab.releases")))
            return false;
        if (visibleNamed(QStringLiteral("createFirstRelease")) && !click(QStringLiteral("createFirstRelease")))
            return false;
        return scrollToLastShine();
    });
    // Over the Screenshots tab as the editor case left it.
    add("Idle/PublishSheet", [](Program &) {
        return click(QStringLiteral("tab.screenshots")) && click(QStringLiteral("publishButton"));
    });

    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    for (const auto &[screen, percent] : figures())
        std::printf("%-22s %.4f %% of a core\n", qPrintable(screen + u':'), percent);
    benchmark::Shutdown();
    return 0;
}
