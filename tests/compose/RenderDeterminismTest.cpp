// A render must be a pure function of its slot: publishing compares checksums, and the export
// renders on every core. The child half runs in a fresh process started by the parent half, so
// the first render of a process is measured, not one after other tests have drawn text.
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"

#include "tests/compose/TestImages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

const char *childVariable = "BREVANO_RENDER_DETERMINISM_CHILD";

TemplateOverrides theme(const char *id)
{
    for (const ScreenTheme &t : ScreenTheme::all())
        if (t.id == QLatin1String(id))
            return t.overrides;
    ADD_FAILURE() << "no theme " << id;
    return {};
}

// The slots under test first: the iPhone "cloud" screen (its subtitle about 73 pixels high) and
// the same on the watch, whose letters are small enough for glyph caches. Then others that draw
// the same families at the same and at other sizes, starting with other letters, so a worker has
// font state of its own when it reaches the slots under test.
constexpr int subjects = 2;

QList<ScreenshotRenderer::Slot> slotsIn(const QString &folder)
{
    QList<ScreenshotRenderer::Slot> slots;
    auto add = [&](TargetPlatform platform, const char *themeID, const char *headline, const char *subtitle,
                   int screen) {
        ScreenshotRenderer::Slot slot;
        slot.projectFolder = folder;
        slot.platform = platform;
        slot.screen = screen;
        slot.locale = LocaleCode(QStringLiteral("en-US"));
        slot.defaultLocale = slot.locale;
        slot.storedStyle = theme(themeID);
        slot.headline = QString::fromUtf8(headline);
        slot.subtitle = QString::fromUtf8(subtitle);
        slots << slot;
    };
    add(TargetPlatform::ios, "cloud", "Plan your whole week", "Smart lists that sort themselves", 1);
    add(TargetPlatform::watchos, "cloud", "Plan your whole week", "Smart lists that sort themselves", 1);
    add(TargetPlatform::ios, "cloud", "Quick jotted notes", "Wavy glyphs: ¿¡ «» 0123456789", 2);
    add(TargetPlatform::watchos, "cloud", "jump, lil' ones", "Smart: 1 2 3", 1);
    add(TargetPlatform::ios, "linen", "Journal every day", "Plan your whole week", 1);
    ScreenshotRenderer::Slot poster = slots.front();
    poster.storedStyle.isMarketingRaw = true;
    slots << poster;
    return slots;
}

void writeProject(const QString &folder)
{
    writeImage(folder + "/screenshots/source/iphone/en-US/01-screen.png", QSize(129, 280), QColor(240, 240, 250));
    writeImage(folder + "/screenshots/source/iphone/en-US/02-screen.png", QSize(129, 280), QColor(30, 60, 90));
    writeImage(folder + "/screenshots/source/watch/en-US/01-screen.png", QSize(41, 50), QColor(20, 20, 20));
}

QString checksum(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString renderedChecksum(const ScreenshotRenderer::Slot &slot, const QString &destination)
{
    ScreenshotRenderer::renderSlot(slot, destination);
    QFile file(destination);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable ") + destination;
    return checksum(file.readAll());
}

} // namespace

// Runs only as the child of SameBytesOnAnyRunAndThread: renders each slot under test as the very
// first render of the process, again, and then on four workers after the other slots; writes
// one line of checksums per slot under test.
TEST(RenderDeterminismChild, RendersInAFreshProcess)
{
    const QString folder = qEnvironmentVariable(childVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "started by RenderDeterminism.SameBytesOnAnyRunAndThread";
    ASSERT_EQ(ScreenshotRenderer::renderCount(), 0) << "not a fresh process";
    const auto slots = slotsIn(folder);

    std::vector<QStringList> sums(subjects);
    for (int s = 0; s < subjects; ++s) {
        const ScreenshotRenderer::Slot &slot = slots[s];
        sums[size_t(s)] << checksum(ScreenshotRenderer::render(ScreenshotRenderer::composedScreen(slot),
            ScreenshotRenderer::canvasSize(slot.platform, slot.orientation)));
        sums[size_t(s)] << renderedChecksum(slot, folder + QStringLiteral("/main-%1.png").arg(s));
    }

    constexpr int workers = 4;
    std::vector<QStringList> results(workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            try {
                // Each worker takes the other slots in its own order before the slots under test.
                const qsizetype others = slots.size() - subjects;
                for (qsizetype i = 0; i < others; ++i) {
                    const qsizetype k = subjects + (i + w) % others;
                    ScreenshotRenderer::renderSlot(slots[k], folder + QStringLiteral("/w%1-%2.png").arg(w).arg(k));
                }
                for (int s = 0; s < subjects; ++s)
                    results[size_t(w)] << renderedChecksum(slots[s], folder + QStringLiteral("/w%1-s%2.png").arg(w).arg(s));
            } catch (const std::exception &e) {
                results[size_t(w)] = QStringList(subjects, QStringLiteral("error ") + QString::fromUtf8(e.what()));
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (const QStringList &r : results)
        for (int s = 0; s < subjects; ++s)
            sums[size_t(s)] << r.value(s);

    QFile out(folder + "/checksums.txt");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QStringList &line : sums)
        out.write(line.join(u' ').toUtf8() + '\n');
}

TEST(RenderDeterminism, SameBytesOnAnyRunAndThread)
{
    QTemporaryDir dir;
    writeProject(dir.path());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=RenderDeterminismChild.RendersInAFreshProcess")});
    ASSERT_TRUE(child.waitForFinished(240000)) << "child did not finish";
    const QByteArray log = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << log.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << log.toStdString();

    QFile file(dir.filePath("checksums.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), subjects);
    const auto slots = slotsIn(dir.path());
    const QStringList names {"first render", "second render", "worker 1", "worker 2", "worker 3", "worker 4"};
    for (int s = 0; s < subjects; ++s) {
        const QStringList sums = lines[s].split(u' ');
        ASSERT_EQ(sums.size(), names.size());
        for (int i = 1; i < sums.size(); ++i)
            EXPECT_EQ(sums[i], sums[0]) << "slot " << s << ": " << names[i].toStdString() << " differs from the first";
        // This process has drawn other text before: the bytes are still those of the fresh one.
        EXPECT_EQ(renderedChecksum(slots[s], dir.filePath("parent.png")), sums[0]) << "slot " << s;
    }
}
