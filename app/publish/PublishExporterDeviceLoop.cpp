// The device loop of the export: one progress point per screen of each platform and language,
// its render run ahead on a pool of threads within a memory budget and written in the background,
// and one per language's previews folder copied.

#include "app/publish/PublishExporter.h"

#include "app/ai/Characters.h"
#include "app/compose/FontCatalog.h"
#include "app/core/ProcessExit.h"
#include "app/compose/ProjectSlot.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/core/Background.h"
#include "app/core/UserFacing.h"
#include "app/design/MarketingScreen.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/ProjectScreens.h"
#include "app/publish/AtomicFile.h"
#include "app/publish/PublishExporterParts.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <mutex>

namespace PublishExporter {

using namespace detail;

namespace {

// A pool per worker count, kept for the process: the export never waits for a pool to wind down
// on the main thread, and renders of later runs find their threads ready.
QThreadPool &renderPool(int threads)
{
    static std::mutex lock;
    static std::map<int, QThreadPool *> pools;
    std::lock_guard guard(lock);
    QThreadPool *&pool = pools[threads];
    if (!pool) {
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("render"));
        pool->setMaxThreadCount(threads);
        pool->setExpiryTimeout(30000);
        // Its threads end with the process's end, which waits for the renders still running.
        ProcessExit::waitAtEnd(pool);
    }
    return *pool;
}

// What one screenshot's render gives back to the run.
struct Rendered
{
    QByteArray png;
    std::exception_ptr error;
};

// The memory renders under way may hold, so that more threads do not mean a larger machine.
// A render takes its share before it loads its images and gives it back once its file is made.
class RenderBudget
{
public:
    explicit RenderBudget(qint64 limit)
        : m_limit(limit)
    { }

    void take(qint64 bytes)
    {
        std::unique_lock lock(m_lock);
        // One render alone always goes ahead, however large.
        m_freed.wait(lock, [&] { return m_used == 0 || m_used + bytes <= m_limit; });
        m_used += bytes;
    }
    void give(qint64 bytes)
    {
        {
            std::lock_guard lock(m_lock);
            m_used -= bytes;
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    qint64 m_limit;
    qint64 m_used = 0;
};

// What a render holds at its peak: the canvas, the screenshot decoded at about the canvas's
// size, and the scaled screen and effect layers.
qint64 renderBytes(const ScreenshotRenderer::Slot &slot)
{
    const QSizeF size = ScreenshotRenderer::canvasSize(slot.platform, slot.orientation);
    return qint64(size.width()) * qint64(size.height()) * 4 * 3;
}

constexpr qint64 defaultMemoryBudget = qint64(160) << 20;

// Large blocks (decoded screenshots, encoder output) go back to the system when freed. The C
// library otherwise raises its threshold to the largest block freed so far and keeps such blocks
// in the arena of the thread that freed them: eight render threads then hold several times what
// one needs. Canvases, the largest blocks, are reused by the renderer and need no fresh pages.
// Threads share two arenas rather than one each: what one thread frees another reuses, instead
// of every render thread keeping its own high-water mark of smaller blocks.
void returnLargeBlocks()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_ARENA_MAX, 2);
    });
#endif
}

// Work queued ahead of the progress points; a cancelled run drops what has not started.
struct RenderQueue
{
    explicit RenderQueue(qint64 budget)
        : budget(budget)
    { }
    std::atomic<bool> dropped {false};
    RenderBudget budget;
};

QFuture<Rendered> startRender(QThreadPool &pool, const std::shared_ptr<RenderQueue> &queue,
    ScreenshotRenderer::Slot slot)
{
    auto promise = std::make_shared<QPromise<Rendered>>();
    QFuture<Rendered> future = promise->future();
    promise->start();
    pool.start([promise, queue, slot = std::move(slot)]() {
        Rendered result;
        const qint64 bytes = renderBytes(slot);
        queue->budget.take(bytes);
        if (!queue->dropped.load()) {
            try {
                const ComposedScreen screen = ScreenshotRenderer::composedScreen(slot);
                result.png = ScreenshotRenderer::render(screen, screen.canvasSize);
            } catch (...) {
                result.error = std::current_exception();
            }
        }
        queue->budget.give(bytes);
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

// One progress point of the device loop.
struct DeviceStep
{
    enum class Kind { screen, previews };
    Kind kind = Kind::screen;
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    // Screens.
    int screen = 0;
    int planned = 0;
    QString file;
    QString headline;
    std::optional<ScreenshotRenderer::Slot> slot;
    // Previews.
    QString source;
    QString destination;
};

QString headlinePart(const Project &project, int screen, const LocaleCode &locale)
{
    const QString headline = ProjectScreens::headline(project, screen, locale);
    if (headline.isEmpty())
        return QStringLiteral("(no headline)");
    return QStringLiteral("‘") + Characters::prefix(headline, 40) + QStringLiteral("’");
}

// The steps of the device loop, in the order of their progress points, with every screen's slot
// built here on the main thread from the project as it stands after translation.
std::vector<DeviceStep> deviceSteps(RunState &run)
{
    std::vector<DeviceStep> steps;
    const Selection &sel = run.selection;
    if (!sel.screenshots && !sel.appPreviews)
        return steps;
    const QList<LocaleCode> locales = sorted(sel.locales);
    for (TargetPlatform p : run.project.platforms()) {
        if (!sel.platforms.contains(p))
            continue;
        run.stats.try_emplace(p);
        const Orientation orientation = ProjectPlatforms::orientation(run.project, p);
        for (const LocaleCode &l : locales) {
            if (sel.screenshots) {
                const QString folder = QDir(run.folder).filePath(
                    QStringLiteral("screenshots/") + rawValue(p) + u'/' + l.pathComponent().value_or(QString()));
                const int planned = run.plan.screenCounts.value(planKey(p, l), 0);
                for (int i = 1; i <= std::max(planned, 1); ++i) {
                    DeviceStep step;
                    step.kind = DeviceStep::Kind::screen;
                    step.platform = p;
                    step.locale = l;
                    step.screen = i;
                    step.planned = planned;
                    step.file = QDir(folder).filePath(QString::asprintf("%02d-screen.png", i));
                    step.headline = headlinePart(run.project, i, l);
                    ScreenshotRenderer::Slot slot
                        = ProjectSlot::make(run.project, run.projectFolder, p, orientation, i, l);
                    slot.poster = MarketingScreen::painter();
                    step.slot = std::move(slot);
                    steps.push_back(std::move(step));
                }
            }
            if (sel.appPreviews) {
                DeviceStep step;
                step.kind = DeviceStep::Kind::previews;
                step.platform = p;
                step.locale = l;
                const QString localeFolder = l.pathComponent().value_or(QString());
                step.source = MediaFiles::videoFolder(run.projectFolder, screenshotSize(p).id, l).value_or(QString());
                step.destination
                    = QDir(run.folder).filePath(QStringLiteral("previews/") + rawValue(p) + u'/' + localeFolder);
                steps.push_back(std::move(step));
            }
        }
    }
    return steps;
}

} // namespace

namespace detail {

QCoro::Task<> deviceLoop(RunState &run, int threads, qint64 memoryBudget)
{
    std::vector<DeviceStep> steps = deviceSteps(run);
    const qint64 budget = memoryBudget > 0 ? memoryBudget : defaultMemoryBudget;
    // No more threads than the budget ever lets render at once: every thread that renders keeps
    // caches of its own (scaled images, an encoder), so idle ones would only add memory.
    qint64 smallest = 0;
    for (const DeviceStep &s : steps) {
        if (s.kind == DeviceStep::Kind::screen) {
            const qint64 bytes = renderBytes(*s.slot);
            smallest = smallest == 0 ? bytes : std::min(smallest, bytes);
        }
    }
    if (smallest > 0) {
        threads = int(std::clamp<qint64>(budget / smallest, 1, threads));
        // The screens' text reads the large CJK collections through one mapping, not one per face.
        co_await runInBackground([] { FontCatalog::shareCollections(); });
    }
    QThreadPool &pool = renderPool(threads);
    returnLargeBlocks();
    auto queue = std::make_shared<RenderQueue>(budget);
    // Renders run ahead of the progress points by a bounded window.
    const size_t window = size_t(std::max(2, 2 * threads));
    std::deque<QFuture<Rendered>> inFlight;
    size_t submitted = 0; // index into steps of the next screen to start
    auto fill = [&]() {
        while (submitted < steps.size() && inFlight.size() < window) {
            DeviceStep &s = steps[submitted++];
            if (s.kind == DeviceStep::Kind::screen)
                inFlight.push_back(startRender(pool, queue, std::move(*s.slot)));
        }
    };
    QSet<QString> madeFolders;
    std::exception_ptr failure;
    try {
        for (const DeviceStep &s : steps) {
            fill();
            Summary::PlatformStats &stats = run.stats[s.platform];
            const QString flagged = LocaleCode::flag(s.locale) + u' ' + s.locale.rawValue;
            if (s.kind == DeviceStep::Kind::previews) {
                const QString source = s.source, destination = s.destination;
                auto copy = runInBackground([source, destination] {
                    return source.isEmpty() ? 0 : copyFolder(source, destination);
                });
                const int n = co_await std::move(copy);
                run.summary.previewsCopied += n;
                run.filesCopied += n;
                co_await progressPoint(run,
                    QStringLiteral("Copying ") + displayName(s.platform) + QStringLiteral(" previews — ")
                        + s.locale.rawValue + QStringLiteral(" (") + plural(n, QStringLiteral("file")) + u')');
                continue;
            }
            const QString folder = QFileInfo(s.file).absolutePath();
            if (!madeFolders.contains(folder)) {
                // A failure shows as failed writes below.
                QDir().mkpath(folder);
                madeFolders.insert(folder);
            }
            stats.expected += 1;
            QFuture<Rendered> future = inFlight.front();
            inFlight.pop_front();
            co_await future;
            Rendered result = future.result();
            if (!result.error) {
                const QByteArray png = result.png;
                const QString file = s.file;
                auto write = runInBackground([png, file] { AtomicFile::write(png, file); });
                try {
                    co_await std::move(write);
                } catch (...) {
                    result.error = std::current_exception();
                }
            }
            if (!result.error) {
                stats.rendered += 1;
                run.filesCopied += 1;
            } else {
                try {
                    std::rethrow_exception(result.error);
                } catch (const std::exception &e) {
                    const QString prefix = rawValue(s.platform) + u' ' + s.locale.rawValue + QStringLiteral(" screen ")
                        + QString::number(s.screen) + QStringLiteral(": ");
                    const QString own = dynamic_cast<const BrevanoError *>(&e)
                        ? static_cast<const BrevanoError &>(e).userMessage()
                        : QString::fromUtf8(e.what());
                    run.skipped.append(prefix + own);
                    stats.failedLocales.insert(s.locale);
                    const QString shown = UserFacing::report(e, UserFacing::Activity::publishing);
                    stats.failures.append(flagged + QStringLiteral(" screen ") + QString::number(s.screen)
                        + QStringLiteral(": ") + shown);
                }
            }
            co_await progressPoint(run,
                flagged + QStringLiteral(" — ") + displayName(s.platform) + QStringLiteral(" screen ")
                    + QString::number(s.screen) + u'/' + QString::number(s.planned) + u' ' + s.headline);
        }
    } catch (...) {
        queue->dropped.store(true);
        failure = std::current_exception();
    }
    if (failure) {
        // Renders already under way finish before the run ends (the rest start and skip at once),
        // so no render outlives its export: nothing is left working when the program quits.
        for (QFuture<Rendered> &future : inFlight)
            co_await future;
        std::rethrow_exception(failure);
    }
}

} // namespace detail

} // namespace PublishExporter
