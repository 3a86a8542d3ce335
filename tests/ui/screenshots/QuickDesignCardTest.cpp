/*
 * Drives the card's model with no window: real PNG files go in through importShots, and the tests
 * read back staged shots, phases, menus and texts. The AI calls and the import are replaced by
 * fakes that write to the test's own project and folder, and the card's callbacks are recorded in
 * fixture fields. Two kinds of time run side by side: the card's own pauses follow a manual clock,
 * while a fake AI run is held by a gate that polls on real timers and so needs the event loop. The
 * moc include at the end belongs to the gate, a Q_OBJECT class declared in a .cpp.
 */
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/StagedShotViewer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QCoroTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Staged = QuickDesignCard::Staged;

// GoogleTest finds this by argument-dependent lookup. QString lives in the global namespace, so
// the overload has to stay outside the anonymous one below, or failed comparisons would not print
// the text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const LocaleCode en("en-US");
const auto ios = TargetPlatform::ios;
const auto android = TargetPlatform::android;
const auto ipad = TargetPlatform::ipados;

// The format is forced to PNG whatever the name ends in, so a path ending in .gif still gets PNG
// data. A failed ASSERT leaves only this helper; the calling test goes on.
void writeImage(const QString &path, QSize size)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A QCoro task that never ends until told to: stands in for an AI run in flight.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Polls every 5 ms of real time until the gate opens, the token is cancelled or the gate
    // itself is gone. An already open gate lets the caller through without suspending, which is
    // why some tests open it before they start a run.
    QCoro::Task<void> wait(std::shared_ptr<CancelToken> token)
    {
        // The fixture can be destroyed while this coroutine is suspended, so each turn checks the
        // pointer before it reads a member.
        QPointer self(this);
        while (self && !open && !token->isCancelled()) {
            auto tick = QCoro::sleepFor(5ms);
            co_await std::move(tick);
        }
        // The cancel check stands before the failure, so a stopped run meets its cancellation
        // first even when a failure is set.
        CancelToken::check(token);
        if (self && failure)
            throw BrevanoError(*failure);
    }
    bool open = false;
    std::optional<QString> failure;
};

// One project with three devices, a card built on demand, and counters for what the card reports.
// The callbacks and fakes capture the fixture by pointer, so a card must not outlive the test body
// that made it.
class QuickDesignCardTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        project = Project::make("Pocket Focus", {ios, ipad, android}, {en}, en, "A calm focus timer.");
        folder = ProfileStore::projectFolder(*project);
        drop = folders.path("drop");
        // The count is static and would otherwise carry over from an earlier test in the same
        // process, and tests here compare it with exact numbers.
        Haptics::resetCount();
    }

    // firstFree is what the card is told, not what is on disk. A test can claim that screens 1 to
    // 3 are taken without placing a file, or place files and leave it at 1.
    QuickDesignCard::Inputs inputs(int firstFree = 1, int maxScreens = 10)
    {
        QuickDesignCard::Inputs in;
        // This order is the card order that the layout expectations rely on: iPhone, iPad,
        // Android.
        in.slots = {DeviceSlot::make(ios, Orientation::portrait), DeviceSlot::make(ipad, Orientation::portrait),
            DeviceSlot::make(android, Orientation::portrait)};
        in.locale = en;
        in.firstFreeScreen = firstFree;
        in.maxScreens = maxScreens;
        in.onChange = [this] { ++changes; };
        in.onSelectScreen = [this](int screen) { selected.append(screen); };
        in.onPendingChanged = [this](bool pending) { pendings.append(pending); };
        in.onStartOver = [this] { ++startOvers; };
        return in;
    }

    // The lambdas that are coroutines read their captures through the closure object even after a
    // suspension, so the card's copy of the services has to live until a waiting run has ended.
    QuickDesignCard::Services services()
    {
        QuickDesignCard::Services s;
        s.clock = clock;
        s.chooseStyle = [this](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int> screens,
                            QSet<QString> used, bool thenHeadlines, QuickDesign::Progress progress,
                            std::shared_ptr<CancelToken> token) -> QCoro::Task<std::pair<QString, QString>> {
            // The arguments are recorded before the wait, so a test can inspect the call whether
            // or not the run gets to its end.
            styleCalls.append({screens, used, thenHeadlines});
            progress(QStringLiteral("Writing headlines… 1 of 2"));
            // The text changes before the gate, so a run that is stopped or fails halfway has
            // already altered the project. That gives Undo something to restore.
            project->setHeadlineByScreenLocale(QMap<QString, QString> {{"1|en-US", "Changed"}});
            auto wait = gate.wait(token);
            co_await std::move(wait);
            co_return std::make_pair(nextLook, QStringLiteral("deep"));
        };
        // Unlike the other two AI fakes this one leaves the project untouched, which the
        // expectation of no Undo after a restyle depends on.
        s.refine = [this](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>, QString instruction,
                       std::shared_ptr<CancelToken> token) -> QCoro::Task<QString> {
            instructions.append(instruction);
            auto wait = gate.wait(token);
            co_await std::move(wait);
            co_return QStringLiteral("Warmer now.");
        };
        s.writeHeadlines = [this](std::shared_ptr<Project>, QList<DeviceSlot>, LocaleCode, QList<int>,
                               QuickDesign::Progress, std::shared_ptr<CancelToken> token) -> QCoro::Task<void> {
            // Written before the wait as well: stopping the run leaves "Rewritten" in the project.
            project->setHeadlineByScreenLocale(QMap<QString, QString> {{"1|en-US", "Rewritten"}});
            auto wait = gate.wait(token);
            co_await std::move(wait);
        };
        // Really copies the file to where the project keeps its sources, so later calls such as
        // designableScreens() find it. With failImports set it reports the file's name and places
        // nothing.
        s.importScreenshot = [this](const QString &file, const DeviceSlot &slot, const LocaleCode &locale, int screen,
                                 const std::function<void(const QString &)> &onError) {
            if (failImports) {
                onError(QStringLiteral("Could not read %1.").arg(QFileInfo(file).fileName()));
                return false;
            }
            // The screen number is padded to two digits: screen 2 becomes "02-screen.png".
            // placed() builds the same pattern, and the two have to agree.
            const QString target = *MediaFiles::sourceFolder(folder, slot.orientedSize.id, locale)
                + QStringLiteral("/%1-screen.png").arg(screen, 2, 10, QChar('0'));
            QDir().mkpath(QFileInfo(target).path());
            // QFile::copy refuses to overwrite, so without this a second import onto the same
            // screen would fail.
            QFile::remove(target);
            return QFile::copy(file, target);
        };
        return s;
    }

    std::unique_ptr<QuickDesignCard> card(QuickDesignCard::Inputs in)
    {
        return std::make_unique<QuickDesignCard>(project, nullptr, std::move(in), services());
    }

    // A placed screenshot of the device.
    void placed(TargetPlatform platform, int screen)
    {
        // Writes straight to disk, past the card and its import, so a card that already exists
        // gets no notice of the new file. The tests place screens before they build the card.
        writeImage(QStringLiteral("%1/screenshots/source/%2/en-US/%3-screen.png")
                       .arg(folder, screenshotSize(platform).id)
                       .arg(screen, 2, 10, QChar('0')),
            {64, 128});
    }
    // The default size is one the card takes for an iPhone without asking. The name may hold a
    // subfolder, as in "elsewhere/either.png"; writeImage makes it.
    QString file(const QString &name, QSize size = {640, 1136})
    {
        const QString path = drop + u'/' + name;
        writeImage(path, size);
        return path;
    }
    // The (device, screen) of each staged shot, in order.
    static QList<std::pair<std::optional<TargetPlatform>, int>> layout(const QuickDesignCard &c)
    {
        QList<std::pair<std::optional<TargetPlatform>, int>> out;
        for (const Staged &s : c.staged())
            out.append({s.device, s.screen});
        return out;
    }
    std::shared_ptr<Project> project;
    QString folder;
    QString drop;
    // Shared with the card through services(), so advancing it here moves the card's pauses
    // without waiting in real time.
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    Gate gate;
    QString nextLook = QStringLiteral("stage");
    struct StyleCall
    {
        QList<int> screens;
        QSet<QString> used;
        bool thenHeadlines;
    };
    QList<StyleCall> styleCalls;
    QStringList instructions;
    bool failImports = false;
    int changes = 0;
    int startOvers = 0;
    QList<int> selected;
    // Holds each value reported, in order, so a repeated notification shows up as an extra entry
    // and not just as the same last state.
    QList<bool> pendings;
};

// Lets queued coroutine steps and timers run until `done` holds.
template <typename F> void waitFor(F done)
{
    // Gives up quietly after 400 rounds, at most about 2.4 seconds of nominal waiting, so the
    // caller has to check the result itself. The real sleep matters because the gate's 5 ms ticks
    // do not follow the manual clock.
    for (int i = 0; i < 400 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace

// Each row sets up a state and checks which sections the card offers in it. The first five flags
// are the setup, the next five the expected view.
TEST_F(QuickDesignCardTest, ModesFollowTheState)
{
    struct Row
    {
        const char *name;
        bool screens, staged, replacing, collapsedPreference, running;
        bool foldable, startOver, dropZone, summary, restyle;
        QuickDesignCard::ActionForm form;
    };
    using F = QuickDesignCard::ActionForm;
    // The fold preference is on in "fresh", "staging", "replacing" and "running unfolds" too, yet
    // only "folded" expects the summary: folding needs designed screens, nothing staged, no
    // replacement and no run.
    const Row rows[] = {
        {"fresh", false, false, false, true, false, false, false, true, false, false, F::design},
        {"staging", true, true, false, true, false, false, false, true, false, false, F::design},
        {"designed", true, false, false, false, false, true, true, false, false, true, F::none},
        {"replacing", true, false, true, true, false, true, false, true, false, false, F::replace},
        {"folded", true, false, false, true, false, true, false, false, true, false, F::none},
        {"running unfolds", true, false, false, true, true, true, true, false, false, true, F::none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // New user folders for each row, so a screenshot placed by one row is not found by the
        // next. Declared before the card, they also outlive it.
        testsupport::TempUserFolders fresh;
        project = Project::make("Pocket Focus", {ios}, {en}, en, "");
        folder = ProfileStore::projectFolder(*project);
        if (row.screens)
            placed(ios, 1);
        auto c = card(inputs(row.screens ? 2 : 1));
        c->setCollapsed(row.collapsedPreference);
        if (row.staged)
            c->importShots({file("01.png")});
        if (row.replacing)
            c->startReplacing();
        // The gate is still closed here, so the run stays in flight while the expectations below
        // are read.
        if (row.running)
            QCoro::connect(c->rewriteHeadlines(), c.get(), [] {});
        const bool collapsed = c->isCollapsed();
        const bool designed = c->hasScreensAndNothingStaged();
        EXPECT_EQ(designed, row.foldable);
        EXPECT_EQ(c->showsStartOverMenu(), row.startOver);
        EXPECT_EQ(c->showsDropZone() && !collapsed, row.dropZone);
        EXPECT_EQ(collapsed, row.summary);
        EXPECT_EQ(!collapsed && !c->designableScreens().isEmpty() && c->staged().isEmpty() && !c->isReplacing(), row.restyle);
        EXPECT_EQ(c->actionForm(), row.form);
        EXPECT_EQ(c->phase().has_value(), row.running);
        // Ends the run before the card goes away and the next row replaces the project the fakes
        // write to. The gate is closed again afterwards so that another running row would be held
        // too. Rows without a run pass through at once.
        gate.open = true;
        c->stopRun();
        waitFor([&] { return !c->phase(); });
        gate.open = false;
    }
}

// The number comes from the files on disk, as firstFreeScreen stays 1 throughout. The device names
// come from the slots: iPad and Mac are named although only iPhone files were placed.
TEST_F(QuickDesignCardTest, SummaryNamesTheScreensAndDevices)
{
    placed(ios, 1);
    QuickDesignCard::Inputs one = inputs();
    one.slots = {DeviceSlot::make(ios, Orientation::portrait)};
    EXPECT_EQ(card(one)->summaryText(), "1 screen designed for iPhone.");
    placed(ios, 2);
    QuickDesignCard::Inputs three = inputs();
    three.slots = {DeviceSlot::make(ios, Orientation::portrait), DeviceSlot::make(ipad, Orientation::portrait),
        DeviceSlot::make(TargetPlatform::macos, Orientation::landscape)};
    EXPECT_EQ(card(three)->summaryText(), "2 screens designed for iPhone, iPad, and Mac.");
}

// Numbers in the file names are kept when they can be used as they stand; otherwise the whole drop
// is numbered in input order from the first free screen.
TEST_F(QuickDesignCardTest, IntakeNumbersShotsFromTheirNamesOrTheNextFreeScreen)
{
    struct Row
    {
        const char *name;
        QStringList files;
        int firstFree;
        bool replacing;
        QList<int> screens;
    };
    // With firstFree 4, names 01 to 03 point at taken screens and become 4, 5, 6. With a limit of
    // 10, "shot 11" cannot be kept, so its drop becomes 1, 2. In the last row 2 and 5 are usable
    // and screens 3 and 4 stay empty.
    const Row rows[] = {
        {"numbers from 1", {"shot 01.png", "shot 02.png", "shot 03.png"}, 1, false, {1, 2, 3}},
        {"numbers after the placed screens", {"shot 01.png", "shot 02.png", "shot 03.png"}, 4, false, {4, 5, 6}},
        {"replacing starts at 1", {"shot 01.png", "shot 02.png", "shot 03.png"}, 4, true, {1, 2, 3}},
        {"input order wins when one has no number", {"shot 03.png", "home.png", "shot 01.png"}, 1, false, {1, 2, 3}},
        {"a repeated number", {"a 02.png", "b 02.png"}, 1, false, {1, 2}},
        {"a number above the limit", {"shot 11.png", "shot 01.png"}, 1, false, {1, 2}},
        {"gaps stay", {"shot 02.png", "shot 05.png"}, 1, false, {2, 5}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList paths;
        for (const QString &name : row.files)
            paths << file(name);
        auto c = card(inputs(row.firstFree));
        if (row.replacing)
            c->startReplacing();
        c->importShots(paths);
        QList<int> screens;
        for (const Staged &s : c->staged()) {
            EXPECT_EQ(s.device, ios);
            screens << s.screen;
        }
        EXPECT_EQ(screens, row.screens);
    }
}

TEST_F(QuickDesignCardTest, IntakeCopiesSortsDevicesAndReportsEmptyDrops)
{
    auto c = card(inputs());
    // The file holds PNG data under a .gif name, so it is the name that gets it turned away. An
    // empty result must not mark the card as pending either.
    c->importShots({file("a.gif")});
    EXPECT_EQ(c->errorText(), "No PNG, JPEG or HEIC screenshots found there.");
    EXPECT_TRUE(c->staged().isEmpty());
    EXPECT_TRUE(pendings.isEmpty());

    // iPad and iPhone sizes, one size both phones share, and a file that is no picture at all.
    QFile broken(drop + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    c->importShots({file("elsewhere/either.png", {1080, 2340})});
    // The callback reports a change of state, not each import: the second drop below adds four
    // more shots and the list still holds a single true.
    EXPECT_EQ(pendings, QList<bool> {true});
    c->importShots({file("tab 01.png", {1536, 2048}), drop + "/broken.png", file("phone 01.png"), file("phone 02.png")});
    EXPECT_FALSE(c->errorText());
    EXPECT_EQ(pendings, QList<bool> {true});
    using L = QList<std::pair<std::optional<TargetPlatform>, int>>;
    // Devices in card order, then the unsorted ones of the drop.
    EXPECT_EQ(layout(*c), (L {{std::nullopt, 0}, {ios, 1}, {ios, 2}, {ipad, 1}, {std::nullopt, 0}}));
    EXPECT_EQ(c->unsortedCount(), 2);
    // Taken as a copy, because the import further down changes the staged list and the card is
    // destroyed before the end.
    const Staged either = c->staged()[0];
    EXPECT_EQ(either.options, (QList<TargetPlatform> {ios, android}));
    EXPECT_TRUE(either.thumbnail);
    EXPECT_FALSE(c->staged()[4].thumbnail);
    EXPECT_NE(either.url, either.source);
    EXPECT_TRUE(QFile::exists(either.url));
    EXPECT_TRUE(QFileInfo(either.url).fileName().endsWith(".png"));
    EXPECT_EQ(either.source, drop + "/elsewhere/either.png");

    // The same numbered files again: their screens are taken, so they follow the last one.
    c->importShots({drop + "/phone 01.png", drop + "/phone 02.png"});
    // Five shots are staged already, so the new ones stand at positions 5 and 6. iPhone screens 1
    // and 2 are taken, which gives them 3 and 4.
    EXPECT_EQ(c->staged()[5].screen, 3);
    EXPECT_EQ(c->staged()[6].screen, 4);

    // The working copies go with the card.
    const QString copy = either.url;
    c.reset();
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(QuickDesignCardTest, PreviewsOfTwoColourPicturesKeepTheirColours)
{
    // A two-colour screenshot is stored with a one-bit colour table; its preview is read smaller.
    QImage twoColours(1290, 2796, QImage::Format_Mono);
    // Index 0 is blue and index 1 white. The fill paints everything blue, and the loop then turns
    // the top 400 rows white.
    twoColours.setColorTable({qRgb(0x33, 0x66, 0xcc), qRgb(0xff, 0xff, 0xff)});
    twoColours.fill(0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < twoColours.width(); ++x)
            twoColours.setPixel(x, y, 1);
    ASSERT_TRUE(QDir().mkpath(drop));
    ASSERT_TRUE(twoColours.save(drop + "/plain 01.png"));
    auto c = card(inputs());
    c->importShots({drop + "/plain 01.png"});
    ASSERT_EQ(c->staged().size(), 1);
    const std::optional<QImage> &preview = c->staged()[0].thumbnail;
    ASSERT_TRUE(preview);
    // The longer side shrinks from 2796 to 720, a factor of about 0.26, so the white band of 400
    // rows ends near row 103. Row 20 is well inside it and row 710 well inside the blue, away from
    // any blending at the edge.
    EXPECT_EQ(std::max(preview->width(), preview->height()), 720);
    EXPECT_EQ(QColor(preview->pixel(preview->width() / 2, preview->height() - 10)), QColor(0x33, 0x66, 0xcc));
    EXPECT_EQ(QColor(preview->pixel(preview->width() / 2, 20)), QColor(Qt::white));
}

// The steps build on each other: each one starts from the positions the previous one left, so
// inserting or reordering a call changes the numbers after it.
TEST_F(QuickDesignCardTest, AssignAndMoveScreen)
{
    auto c = card(inputs());
    c->importShots({file("p 01.png"), file("p 02.png"), file("p 03.png"), file("t 01.png", {1536, 2048})});
    const auto id = [&](int i) { return c->staged()[i].id; };
    using L = QList<std::pair<std::optional<TargetPlatform>, int>>;
    // Shots are followed by id from here on, which keeps working whatever device or screen a shot
    // is moved to.
    const QUuid p1 = id(0), p2 = id(1), p3 = id(2), t1 = id(3);
    const auto where = [&](const QUuid &shot) {
        const auto s = c->find(shot);
        return std::make_pair(s->device, s->screen);
    };

    c->moveScreen(1, 3);
    // A column moves for all devices at once and the ones between close up: 1 goes to 3, 2 to 1
    // and 3 to 2. The iPad has only screen 1, which follows to 3. The list order itself does not
    // change.
    EXPECT_EQ(layout(*c), (L {{ios, 3}, {ios, 1}, {ios, 2}, {ipad, 3}}));
    c->moveScreen(3, 1);
    EXPECT_EQ(layout(*c), (L {{ios, 1}, {ios, 2}, {ios, 3}, {ipad, 1}}));
    c->moveScreen(1, 4); // onto the empty last column: a gap stays
    EXPECT_EQ(layout(*c), (L {{ios, 4}, {ios, 1}, {ios, 2}, {ipad, 4}}));
    c->moveScreen(4, 1);

    c->assign(p1, ios, 3); // same device: the two swap
    EXPECT_EQ(where(p1), std::make_pair(std::optional(ios), 3));
    EXPECT_EQ(where(p3), std::make_pair(std::optional(ios), 1));
    c->assign(t1, ios, 2); // another device: the occupant goes to the next free screen
    // At this point the iPhone has p3 on 1, p2 on 2 and p1 on 3. The iPad shot takes 2, and p2
    // cannot swap into another device, so it goes to 4.
    EXPECT_EQ(where(t1), std::make_pair(std::optional(ios), 2));
    EXPECT_EQ(where(p2), std::make_pair(std::optional(ios), 4));
    c->assign(QUuid::createUuid(), ios, 1); // unknown id: nothing
    EXPECT_EQ(c->staged().size(), 4);

    // Drops: a header takes only screens the grid shows, a cell only a shot id.
    EXPECT_EQ(c->stagedScreens(), (QList<int> {1, 2, 3, 4, 5}));
    // Screen 0 does not exist, 9 lies beyond the five columns shown, and the other two refused
    // payloads are a shot id and a number that does not parse. A refused drop returns false and
    // moves nothing the later checks rely on.
    EXPECT_FALSE(c->dropOnHeader("screen:0", 2));
    EXPECT_FALSE(c->dropOnHeader("screen:9", 2));
    EXPECT_FALSE(c->dropOnHeader(QuickDesignCard::itemPayload(p1), 2));
    EXPECT_FALSE(c->dropOnHeader("screen:x", 2));
    EXPECT_TRUE(c->dropOnHeader("screen:1", 2));
    EXPECT_FALSE(c->dropOnCell("screen:1", ios, 1));
    EXPECT_FALSE(c->dropOnCell("item:nonsense", ios, 1));
    EXPECT_TRUE(c->dropOnCell(QuickDesignCard::itemPayload(t1), ipad, 5));
    EXPECT_EQ(where(t1), std::make_pair(std::optional(ipad), 5));
    // The prefix "item:" has 5 characters and a UUID without braces 36, which makes 41. The id is
    // written in upper case.
    EXPECT_EQ(QuickDesignCard::itemPayload(t1).size(), 41);
    EXPECT_EQ(QuickDesignCard::itemPayload(t1).mid(5), t1.toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(QuickDesignCardTest, GridValues)
{
    auto c = card(inputs(1, 10));
    // Two columns are the minimum. Beyond that the grid runs to the highest staged screen plus one
    // empty column to drop onto, so a shot on screen 5 gives 1 to 6.
    EXPECT_EQ(c->stagedScreens(), (QList<int> {1, 2}));
    c->importShots({file("p 01.png")});
    EXPECT_EQ(c->stagedScreens(), (QList<int> {1, 2}));
    c->importShots({file("p 05.png")});
    EXPECT_EQ(c->stagedScreens(), (QList<int> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(c->screenLimit(ios), 10);
    EXPECT_EQ(c->screenLimit(android), 8);
    // A tile is 150 wide: 150 × 1136 / 640 is 266, above the cap of 240. A device without shots
    // gets the cap as well.
    EXPECT_NEAR(c->tileHeight(ios), std::min(240.0, 150 * 1136.0 / 640), 0.5);
    EXPECT_EQ(c->tileHeight(android), 240);

    // Unsorted shots: the device menu offers detection's guesses first; choosing one numbers it.
    c->importShots({file("elsewhere/either.png", {1080, 2340})});
    const Staged either = c->staged().last();
    // Detection offers iPhone and Android for this size; the card's remaining device, the iPad,
    // follows them.
    EXPECT_EQ(c->deviceMenuDevices(either), (QList<TargetPlatform> {ios, android, ipad}));
    c->chooseDevice(either.id, ipad);
    EXPECT_EQ(c->find(either.id)->screen, 1);
    c->chooseDevice(either.id, ios);
    // The iPhone has shots on 1 and 5. The newcomer goes after the last one, to 6, and does not
    // fill the gap at 2.
    EXPECT_EQ(c->find(either.id)->screen, 6);

    // "Move to screen": its own screen is left out, a taken screen swaps.
    const Staged first = c->staged()[0];
    const auto items = c->moveMenuItems(first);
    EXPECT_EQ(items.first().screen, 2);
    EXPECT_EQ(items.first().title, "Screen 2");
    const auto five = std::find_if(items.begin(), items.end(), [](const auto &i) { return i.screen == 5; });
    EXPECT_EQ(five->title, "Screen 5 (swap)");

    // Android shots beyond Google Play's limit.
    c->clearAll();
    EXPECT_EQ(pendings, (QList<bool> {true, false}));
    c->importShots({file("elsewhere/either.png", {1080, 2340})});
    c->chooseDevice(c->staged()[0].id, android);
    c->assign(c->staged()[0].id, android, 9);
    c->importShots({file("p 01.png")});
    // Android stops at 8, so its shot on 9 is beyond the limit, while the iPhone goes to 10.
    EXPECT_EQ(c->beyondCount(android), 1);
    EXPECT_FALSE(c->isBeyondEverywhere(9)); // the iPhone takes screen 9
    // Only devices with staged shots have a say: once the iPhone shot is gone, Android alone
    // decides, and screen 9 is out of reach for it.
    c->removeStaged(c->staged()[1].id);
    EXPECT_TRUE(c->isBeyondEverywhere(9));
}

TEST_F(QuickDesignCardTest, TileAndTrayHeightsFromThePreviews)
{
    auto c = card(inputs());
    c->importShots({file("either.png", {1080, 2340})});
    ASSERT_EQ(c->unsortedCount(), 1);
    EXPECT_EQ(c->trayHeight(), 240); // 150 × 2.17 is above the cap
    QuickDesignCard::Inputs wide = inputs();
    wide.slots = {DeviceSlot::make(TargetPlatform::macos, Orientation::landscape)};
    auto mac = card(wide);
    // This size belongs to the Mac alone here, so nothing waits in the tray. The tile is 150 ×
    // 1800 / 2880 = 93.75 high, below the cap and therefore not cut.
    mac->importShots({file("m1.png", {2880, 1800}), file("m2.png", {2880, 1800})});
    EXPECT_EQ(mac->unsortedCount(), 0);
    EXPECT_DOUBLE_EQ(mac->tileHeight(TargetPlatform::macos), 93.75);
    EXPECT_EQ(mac->trayHeight(), 240); // no unsorted shot
}

// Walks one placement through working, done and idle on the manual clock, then repeats it with an
// import that fails.
TEST_F(QuickDesignCardTest, PlacementRunShowsItsPhasesAndSelectsTheLowestScreen)
{
    auto c = card(inputs());
    c->importShots({file("p 02.png"), file("p 03.png")});
    QPointer<QuickDesignCard> alive(c.get());
    bool finished = false;
    QCoro::connect(c->runPlacement(false), c.get(), [&] { finished = true; });
    EXPECT_EQ(c->importPhase(), WorkPhase::working);
    clock->advance(40ms);
    EXPECT_FALSE(c->staged().isEmpty()); // placed, still shown
    EXPECT_EQ(changes, 1);
    // This makes 600 ms in all, the time the working phase is held even though the files were in
    // place after 40 ms. The done mark then stands for another 1400 ms.
    clock->advance(560ms);
    EXPECT_EQ(c->importPhase(), WorkPhase::done);
    EXPECT_TRUE(c->justAddEnabled());
    clock->advance(1400ms);
    waitFor([&] { return finished; });
    EXPECT_EQ(c->importPhase(), WorkPhase::idle);
    EXPECT_TRUE(c->staged().isEmpty());
    EXPECT_EQ(selected, QList<int> {2});
    EXPECT_EQ(c->designableScreens(), (QList<int> {2, 3}));
    // Only iPhone shots were staged, yet the Android folder has screen 2 as well: the placement
    // fills that phone's slot from the same picture.
    EXPECT_TRUE(QFile::exists(folder + "/screenshots/source/android-phone/en-US/02-screen.png"));

    // Every import fails: straight back to idle, the first failure shown, nothing selected.
    failImports = true;
    c->importShots({file("p 05.png")});
    finished = false;
    QCoro::connect(c->runPlacement(false), c.get(), [&] { finished = true; });
    // A failed placement skips the done mark, so 600 ms are enough to get back to idle here and no
    // further 1400 ms are needed.
    clock->advance(600ms);
    waitFor([&] { return finished; });
    EXPECT_EQ(c->importPhase(), WorkPhase::idle);
    EXPECT_TRUE(c->staged().isEmpty());
    ASSERT_TRUE(c->errorText());
    // It names the user's file, not the card's working copy of it.
    EXPECT_EQ(*c->errorText(), QStringLiteral("Could not read p 05.png."));
    EXPECT_EQ(selected, QList<int> {2});
}

// A single shot without a device blocks all three actions. Starting a replacement keeps what is
// staged, and cancelling it throws the staged shots away.
TEST_F(QuickDesignCardTest, ButtonsWaitForDevices)
{
    auto c = card(inputs());
    EXPECT_FALSE(c->designEnabled());
    EXPECT_EQ(c->designTitle(), "Design with AI");
    c->importShots({file("either.png", {1080, 2340})});
    EXPECT_EQ(c->designTitle(), "Add all and design with AI");
    EXPECT_FALSE(c->designEnabled());
    EXPECT_FALSE(c->justAddEnabled());
    c->startReplacing();
    EXPECT_FALSE(c->replaceEnabled());
    c->chooseDevice(c->staged()[0].id, ios);
    EXPECT_TRUE(c->replaceEnabled());
    c->cancelReplacing();
    EXPECT_TRUE(c->staged().isEmpty());
    EXPECT_FALSE(c->isReplacing());
}

TEST_F(QuickDesignCardTest, StyleRunsRememberLooksAndUndo)
{
    placed(ios, 1);
    auto c = card(inputs(2));
    const QStringList looks {"clean", "friendly", "editorial", "stage", "dynamic", "minimal", "spotlight", "playful"};
    // Each run is told the looks used before it, so run i sees i of them. Only the first asks for
    // headlines afterwards.
    for (int i = 0; i < 8; ++i) {
        nextLook = looks[i];
        // The fake has already written "Changed" seven times. A different text before the last run
        // is what lets the undo below show which state it restores.
        if (i == 7)
            ProjectScreens::setHeadline(*project, folder, "Mine", 1, en);
        gate.open = true;
        testsupport::runTask(c->startStyleRun(i == 0));
        EXPECT_EQ(styleCalls.last().thenHeadlines, i == 0);
        EXPECT_EQ(styleCalls.last().used.size(), i);
    }
    // The eighth look completes the round, and the memory starts over with just that one, so the
    // next run could choose any of the others again.
    EXPECT_EQ(c->usedLooks(), QSet<QString> {"playful"});
    EXPECT_EQ(Haptics::performedCount(), 8);
    EXPECT_EQ(c->doneAction(), QuickDesignCard::anotherStyleKey());
    EXPECT_EQ(c->actionPhase(QuickDesignCard::anotherStyleKey()), WorkPhase::done);
    clock->advance(1400ms);
    EXPECT_FALSE(c->doneAction());

    // Undo puts back the texts of before the last run and clears itself.
    ASSERT_TRUE(c->undo());
    // The fake's text is still there before the undo; afterwards the title set by hand is back.
    EXPECT_EQ(ProjectScreens::headline(*project, 1, en), "Changed");
    c->undoLastRun();
    EXPECT_FALSE(c->undo());
    EXPECT_EQ(ProjectScreens::headline(*project, 1, en), "Mine");

    // Erase forgets the looks. The question is asked once while it waits.
    int questions = 0;
    // Asking again while the question is open sends no second signal. An answer of either kind
    // closes it, which is why the later ask can lead to the confirmed start over.
    QObject::connect(c.get(), &QuickDesignCard::startOverQuestionRequested, [&] { ++questions; });
    c->askToStartOver();
    c->askToStartOver();
    EXPECT_TRUE(c->confirmingStartOver());
    EXPECT_EQ(questions, 1);
    c->answerStartOver(false);
    EXPECT_EQ(startOvers, 0);
    c->askToStartOver();
    c->answerStartOver(true);
    EXPECT_EQ(startOvers, 1);
    EXPECT_TRUE(c->usedLooks().isEmpty());
}

TEST_F(QuickDesignCardTest, StopAndFailuresOfRuns)
{
    placed(ios, 1);
    auto c = card(inputs(2));
    bool finished = false;
    QCoro::connect(c->rewriteHeadlines(), c.get(), [&] { finished = true; });
    EXPECT_EQ(c->phase(), "Writing headlines…");
    EXPECT_EQ(c->actionPhase(QuickDesignCard::headlinesKey()), WorkPhase::working);
    // The gate is shut and notices the cancelled token on its next tick, so the run ends only once
    // waitFor lets real time pass. Stopping counts neither as an error nor as a finished run,
    // hence no message and no haptic.
    c->stopRun();
    waitFor([&] { return finished; });
    EXPECT_FALSE(c->phase());
    EXPECT_FALSE(c->errorText());
    EXPECT_TRUE(c->undo()); // earlier screens may have changed
    EXPECT_EQ(Haptics::performedCount(), 0);

    gate.failure = QStringLiteral("The AI service is busy.");
    gate.open = true;
    // The open gate lets the run go straight to the failure, whose text becomes the card's error.
    // A failure performs a haptic, unlike a stop.
    testsupport::runTask(c->startStyleRun(false));
    EXPECT_EQ(c->errorText(), "The AI service is busy.");
    EXPECT_EQ(Haptics::performedCount(), 1);

    // A restyle: trimmed for AI, keyed as typed; a failure leaves undo alone.
    c->undoLastRun();
    // Blank input ends before the service is called, so no instruction is recorded.
    testsupport::runTask(c->refineStyle("   "));
    EXPECT_TRUE(instructions.isEmpty());
    testsupport::runTask(c->refineStyle("  warmer  "));
    EXPECT_EQ(instructions, QStringList {"warmer"});
    EXPECT_FALSE(c->undo());
    gate.failure.reset();
    c->setRefineText("  warmer  ");
    EXPECT_TRUE(c->canApplyRefine());
    testsupport::runTask(c->refineStyle(c->refineText()));
    // Success fills the note and empties the field. The done mark keeps the text with its spaces,
    // while the service was given it trimmed.
    EXPECT_EQ(c->refineNote(), "Warmer now.");
    EXPECT_TRUE(c->refineText().isEmpty());
    EXPECT_EQ(c->doneAction(), "  warmer  ");
    // That restyle left every style and text as it was: no Undo that would do nothing.
    EXPECT_FALSE(c->undo());
    c->setRefineText("   ");
    EXPECT_FALSE(c->canApplyRefine());
}

TEST(StagedShotViewer, PagesWithinTheShots)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    int closed = 0;
    // With no shots the requested id cannot be found, and the viewer has to cope with showing
    // nothing.
    StagedShotViewer none({}, a, [&] { ++closed; });
    none.showStart();
    EXPECT_FALSE(none.hasShot());
    EXPECT_FALSE(none.showsPager());

    // The requested id is in neither shot, so the viewer falls back to the first one. The second
    // shot has no size and no screen number, which leaves its title and size texts empty.
    StagedShotViewer viewer({{a, {}, {}, QSizeF(1290.7, 2796), "iPhone · ", 3}, {b, {}, {}, std::nullopt, "", std::nullopt}},
        QUuid::createUuid(), [&] { ++closed; });
    viewer.showStart();
    EXPECT_EQ(viewer.index(), 0);
    EXPECT_EQ(viewer.titleText(), "iPhone · Screen 3");
    // Fractions are cut off, not rounded: 1290.7 reads as 1290.
    EXPECT_EQ(viewer.sizeText(), QString("1290") + QChar(0x00D7) + "2796");
    EXPECT_EQ(viewer.counterText(), "1 / 2");
    EXPECT_FALSE(viewer.canGoBack());
    viewer.back();
    EXPECT_EQ(viewer.index(), 0);
    // The second call is already at the last shot and has no effect; paging does not wrap round.
    viewer.forward();
    viewer.forward();
    EXPECT_EQ(viewer.index(), 1);
    EXPECT_EQ(viewer.titleText(), "");
    EXPECT_EQ(viewer.sizeText(), "");

    StagedShotViewer started({{a, {}, {}, {}, "", {}}, {b, {}, {}, {}, "", {}}}, b, [&] { ++closed; });
    started.showStart();
    EXPECT_EQ(started.index(), 1);
    started.close();
    EXPECT_EQ(closed, 1);
}

#include "QuickDesignCardTest.moc"
