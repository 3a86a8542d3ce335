/*
 * Exercises the kit's widgets and helpers one at a time, from empty states, confetti and sliders
 * to file panels and web addresses. Pure functions run through tables of cases, with SCOPED_TRACE
 * naming the case that failed, while widgets are driven by clicks, keys and events. Time is passed
 * in as an argument or through a manual clock, so no test waits for an animation. Where a real
 * panel, alert or clipboard would get in the way, a recorder from the fakes takes its place; it
 * has to exist before the call it is to catch, and it restores the previous handler when it is
 * destroyed.
 */
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/ConfettiLayer.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/GlassIconButton.h"
#include "app/ui/kit/PassthroughSlider.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/kit/UrlOpener.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/kit/KitFakes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Of the three button specs given to `full`, one has a null action and one an empty title, so the
// expected count of 1 covers both ways of being incomplete.
TEST(BrandEmptyState, AButtonNeedsBothTitleAndAction)
{
    int pressed = 0;
    BrandEmptyState titleOnly({}, QStringLiteral("No projects yet"));
    EXPECT_FALSE(titleOnly.hasTile());
    EXPECT_EQ(titleOnly.messageLabel(), nullptr);
    EXPECT_TRUE(titleOnly.buttons().isEmpty());

    BrandEmptyState full(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Nothing here"),
        QStringLiteral("<i>markup</i> stays text"), {QStringLiteral("New Project"), [&] { ++pressed; }},
        {QStringLiteral("No action"), nullptr}, {QString(), [&] { ++pressed; }});
    EXPECT_TRUE(full.hasTile());
    ASSERT_EQ(full.buttons().size(), 1);
    // QLabel's default AutoText would take the tags in this message for markup and draw italics;
    // PlainText shows them as characters.
    EXPECT_EQ(full.messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_LE(full.messageLabel()->maximumWidth(), 340);
    full.buttons().first()->click();
    EXPECT_EQ(pressed, 1);

    BrandEmptyState three({}, QStringLiteral("t"), {}, {QStringLiteral("A"), [] {}}, {QStringLiteral("B"), [] {}},
        {QStringLiteral("C"), [] {}});
    ASSERT_EQ(three.buttons().size(), 3);
    // qobject_cast gives null for an unrelated class, so these three lines pin which button class
    // each position gets, in the order the actions were passed.
    EXPECT_TRUE(qobject_cast<BrandButton *>(three.buttons()[0]));
    EXPECT_TRUE(qobject_cast<BrandSecondaryButton *>(three.buttons()[1]));
    EXPECT_TRUE(qobject_cast<BrandSecondaryButton *>(three.buttons()[2]));
}

TEST(GlassIconButton, LabelIsTooltipAndAccessibleName)
{
    GlassIconButton button(QStringLiteral("globe"), QStringLiteral("Languages"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Languages"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Languages"));
    EXPECT_EQ(button.size(), QSize(34, 34));
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The largest circle in a 34 × 34 button has radius 17 around (17, 17). The point (1, 1) lies
    // about 22.6 from that centre, so it misses, and the total of 1 comes from the second press
    // alone.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // the corner lies outside the circle
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(FillWithAIButton, StateChoosesLabelEnablingAndHelp)
{
    using Label = FillWithAIButton::Label;
    // Each row feeds one state to the three static functions and then to a real button, so the
    // widget cannot drift from the rules without a row failing.
    struct Row
    {
        const char *name;
        FillWithAIButton::State state;
        Label label;
        bool enabled;
        QString help;
    };
    const QString help = QStringLiteral("Writes every field from your brief");
    // The braces fill the state by position: title, running, done, optional reason, help. Running
    // beats done for the label and also disables the button. A reason disables it too and replaces
    // the help text. What counts is whether the optional holds something, not what it holds:
    // std::nullopt leaves the button enabled, while QString() is a present but empty reason, which
    // gives a disabled button with an empty tooltip.
    const Row rows[] = {
        {"idle", {QStringLiteral("Fill with AI"), false, false, std::nullopt, help}, Label::idle, true, help},
        {"running wins over done", {QStringLiteral("Fill with AI"), true, true, std::nullopt, help}, Label::running, false, help},
        {"done stays clickable", {QStringLiteral("Fill with AI"), false, true, std::nullopt, help}, Label::done, true, help},
        {"a reason disables", {QStringLiteral("Fill with AI"), false, false, QStringLiteral("Add a brief first"), help},
            Label::idle, false, QStringLiteral("Add a brief first")},
        {"an empty reason counts", {QStringLiteral("Fill with AI"), false, false, QString(), help}, Label::idle, false, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FillWithAIButton::label(row.state), row.label);
        EXPECT_EQ(FillWithAIButton::enabled(row.state), row.enabled);
        EXPECT_EQ(FillWithAIButton::hoverHelp(row.state), row.help);
        FillWithAIButton button(row.state);
        EXPECT_EQ(button.isEnabled(), row.enabled);
        EXPECT_EQ(button.toolTip(), row.help);
    }
    FillWithAIButton button({QStringLiteral("Fill with AI"), true});
    EXPECT_EQ(button.text(), QStringLiteral("Generating\u2026"));
    // setState swaps the whole state on a live button: the text, the symbol and the enabling all
    // have to follow, not just the values chosen in the constructor.
    button.setState({QStringLiteral("Fill with AI"), false, true});
    EXPECT_EQ(button.text(), QStringLiteral("Done"));
    EXPECT_EQ(button.symbol(), QStringLiteral("checkmark"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // click() does nothing on a disabled button, so the count of 1 also proves that leaving the
    // running state enabled it again.
    button.click();
    EXPECT_EQ(clicks, 1);
}

// The piece holds no timer: frameAt and finishedAt work out everything from the time passed in,
// which lets the test jump to any moment of the fall.
TEST(ConfettiPiece, FallsOnceFromAboveToBelowAndFadesAtTheEnd)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Each draw returns its range's midpoint, so the values are known.
    const RandomSource middle = [](double low, double high) { return (low + high) / 2; };
    ConfettiPiece piece;
    EXPECT_EQ(piece.frameAt(start).y, -50); // not started: above the top edge
    piece.start(QSizeF(400, 600), middle, start);
    // The middle of 0 to 400 is 200, and the middle of 6 to 14, the size limits checked for a
    // whole layer further down, is 10.
    EXPECT_EQ(piece.xStart, 200);
    EXPECT_EQ(piece.size, 10);
    EXPECT_DOUBLE_EQ(piece.duration, 2.5);
    // A midpoint of 0 means that the spin range reaches equally far in both directions.
    EXPECT_EQ(piece.spinDegrees, 0);
    EXPECT_DOUBLE_EQ(piece.delay, 0.3);
    EXPECT_EQ(piece.color, ConfettiPiece::palette().at(5));

    struct Row
    {
        const char *name;
        qint64 ms;
        double y, opacity;
    };
    // The fall lasts 2500 ms after a 300 ms delay and covers 710 units, from -30 to 80 below the
    // 600 high layer. The distance grows with the cube of the progress: 1750 / 2500 = 0.7 and 0.7³
    // = 0.343, so y is about 213.5. Opacity stays 1 up to 0.7 and then drops evenly to 0: at 2125
    // ms the progress is 0.85 and (1 - 0.85) / 0.3 = 0.5.
    const Row rows[] = {
        {"waiting for its delay", 200, -30, 1},
        {"starting to fall", 300, -30, 1},
        {"at 70 % still opaque", 300 + 1750, -30 + 710 * 0.343, 1},
        {"fading", 300 + 2125, -30 + 710 * 0.614125, 0.5},
        {"finished below the bottom", 300 + 2500, 680, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto frame = piece.frameAt(start.addMSecs(row.ms));
        EXPECT_NEAR(frame.y, row.y, 1e-6);
        EXPECT_NEAR(frame.opacity, row.opacity, 1e-6);
    }
    // 2800 ms is the 300 ms delay plus the 2500 ms fall, so the piece counts as finished at the
    // very end and not only after it.
    EXPECT_TRUE(piece.finishedAt(start.addMSecs(2800)));

    // A piece starts only once.
    piece.start(QSizeF(1000, 1000), [](double low, double) { return low; }, start.addSecs(5));
    // The second start offered a wider layer, a later time and a source that returns the low end
    // of each range. Had it taken effect, xStart would no longer be 200.
    EXPECT_EQ(piece.xStart, 200);
    // A layer of zero width lets every piece fall along the left edge.
    ConfettiPiece narrow;
    // The real random source is used here on purpose: with no width to spread over, x has to be 0
    // whatever it draws.
    narrow.start(QSizeF(0, 500), ConfettiLayer::systemRandom(), start);
    EXPECT_EQ(narrow.xStart, 0);
}

TEST(ConfettiLayer, StartsItsPiecesWhenShownAndDrawsNothingWithout)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    // A count of 0 is a valid layer: showing it must neither fail nor create pieces.
    ConfettiLayer empty(0, clock);
    empty.resize(100, 100);
    empty.show();
    EXPECT_TRUE(empty.pieces().isEmpty());
    ConfettiLayer layer(80, clock);
    // The size has to be set before show(), because the pieces start on being shown and draw their
    // x from the width at that moment. The limits 0 and 300 below depend on it.
    layer.resize(300, 200);
    layer.show();
    ASSERT_EQ(layer.pieces().size(), 80);
    // The draws are random here, so the loop checks the ranges and not exact values.
    for (const ConfettiPiece &piece : layer.pieces()) {
        EXPECT_TRUE(piece.startedAt.has_value());
        EXPECT_GE(piece.xStart, 0);
        EXPECT_LE(piece.xStart, 300);
        EXPECT_GE(piece.size, 6);
        EXPECT_LE(piece.size, 14);
    }
    EXPECT_FALSE(layer.isFalling()); // animations are off offscreen
}

TEST(SuccessCelebration, SealSpringsFromAFifthToFullSize)
{
    // The scale is compared exactly, since time 0 has to return the starting value itself and not
    // something close to it.
    EXPECT_EQ(SuccessCelebration::sealAt(0).scale, 0.2);
    EXPECT_EQ(SuccessCelebration::sealAt(0).opacity, 0);
    double peak = 0;
    // Steps of 0.01 up to 2 give about 200 samples, enough to catch the highest point of the
    // spring without knowing when it comes.
    for (double t = 0; t < 2; t += 0.01)
        peak = std::max(peak, SuccessCelebration::sealAt(t).scale);
    // A peak above 1 tells a spring from a plain ease, which would approach full size from below;
    // the upper limit keeps the overshoot small.
    EXPECT_GT(peak, 1.0); // it overshoots a little
    EXPECT_LT(peak, 1.25);
    EXPECT_NEAR(SuccessCelebration::sealAt(3).scale, 1.0, 1e-3);
    EXPECT_NEAR(SuccessCelebration::sealAt(3).opacity, 1.0, 1e-3);
}

TEST(SuccessCelebration, ReturnPressesDoneAndTheUploadedSheetClosesEitherWay)
{
    int dismissed = 0;
    SuccessCelebration celebration(QStringLiteral("Published"), QStringLiteral("All done"), [&] { ++dismissed; });
    celebration.show();
    // The key goes to the celebration itself and not to its button, so this also shows that Return
    // reaches Done without the button having been given the focus.
    QTest::keyClick(&celebration, Qt::Key_Return);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(celebration.confetti()->pieces().size(), 80);

    QWidget window;
    window.resize(1000, 700);
    window.show();
    int closed = 0;
    // present returns the content widget, which is also the key for asking the host about its
    // frame.
    QWidget *sheet = UploadedCelebration::present(&window, QStringLiteral("3 screenshots"), [&] { ++closed; });
    SheetHost *host = SheetHost::of(&window);
    ASSERT_EQ(host->topSheet(), sheet);
    // These are lower limits, not exact sizes, because the host may stretch a sheet towards the
    // height of the window.
    EXPECT_GE(host->frameOf(sheet)->width(), 600);
    EXPECT_GE(host->frameOf(sheet)->height(), 480);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(host->count(), 0);

    // The first sheet has been closed by now, so `sheet` must be given the new one before it is
    // used again.
    sheet = UploadedCelebration::present(&window, QStringLiteral("again"), [&] { ++closed; });
    // static_cast checks nothing at run time: this line relies on present handing back a
    // SuccessCelebration. Pressing Done has to run the callback once and empty the host, just as
    // Escape did.
    static_cast<SuccessCelebration *>(sheet)->doneButton()->click();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(host->count(), 0);
}

TEST(PassthroughSlider, TicksAndSnapping)
{
    struct TickRow
    {
        const char *name;
        double lower, upper, step;
        int ticks;
    };
    // The count is the number of steps plus one: 1 / 0.25 + 1 = 5 and 100 / 5 + 1 = 21. Equal
    // bounds give 2, for the two ends, although that sum would give 1. A step of zero or less
    // gives 0, so there is no division by zero.
    const TickRow tickRows[] = {
        {"quarters", 0, 1, 0.25, 5},
        {"fives", 0, 100, 5, 21},
        {"equal bounds", 3, 3, 1, 2},
        {"no step", 0, 1, 0, 0},
        {"negative step", 0, 1, -1, 0},
    };
    for (const TickRow &row : tickRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PassthroughSlider::tickCount(row.lower, row.upper, row.step), row.ticks);
    }
    struct SnapRow
    {
        const char *name;
        double value, lower, upper, step, expected;
    };
    // A value goes to the nearest multiple of the step, counted from 0 and not from the lower
    // bound, and is clamped afterwards. For example 47.4 / 5 = 9.48 rounds to 9 and gives 45,
    // while 9.5 rounds up to 10 and gives 50. With bounds 1 to 10 and step 4, 1.5 rounds to 0 and
    // is raised to 1; 10 / 4 = 2.5 rounds to 3, and 12 is lowered to 10.
    const SnapRow snapRows[] = {
        {"down to a quarter", 0.3, 0, 1, 0.25, 0.25},
        {"half away from zero", 0.375, 0, 1, 0.25, 0.5},
        {"47.4 in fives", 47.4, 0, 100, 5, 45},
        {"47.5 in fives", 47.5, 0, 100, 5, 50},
        {"multiples from 0 clamped to the lower bound", 1.5, 1, 10, 4, 1},
        {"clamped to the upper bound", 10, 0, 10, 4, 10},
        {"no step leaves the value", 0.3, 0, 1, 0, 0.3},
    };
    for (const SnapRow &row : snapRows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(PassthroughSlider::snapped(row.value, row.lower, row.upper, row.step), row.expected);
    }
}

TEST(PassthroughSlider, ReportsSnappedValuesAndLeavesScrollingToThePanel)
{
    PassthroughSlider slider(0, 1, 0.25);
    QSignalSpy edited(&slider, &PassthroughSlider::valueEdited);
    // Setting the value from code must stay silent. If it reported an edit, a screen that writes
    // the stored value back would answer its own change.
    slider.setValue(0.5);
    EXPECT_EQ(edited.count(), 0);
    // The qualified call reads the integer position of the base class; the slider's own value()
    // gives the number in the caller's range. 0.5 within 0 to 1 lies halfway along the positions.
    EXPECT_EQ(slider.QSlider::value(), PassthroughSlider::positions / 2);
    // The raw position stands for about 0.3, and 0.3 / 0.25 = 1.2 rounds to one step, so the
    // report says 0.25.
    slider.setSliderPosition(int(0.3 * PassthroughSlider::positions)); // as a drag does
    ASSERT_EQ(edited.count(), 1);
    EXPECT_DOUBLE_EQ(edited.at(0).at(0).toDouble(), 0.25);
    slider.setValue(0.25); // the screen stores it: the knob jumps onto it
    EXPECT_EQ(slider.QSlider::value(), PassthroughSlider::positions / 4);

    // The keyboard moves the knob by whole steps.
    PassthroughSlider tilt(-30, 30, 1);
    tilt.setValue(0);
    QSignalSpy tiltEdits(&tilt, &PassthroughSlider::valueEdited);
    QTest::keyClick(&tilt, Qt::Key_Right);
    ASSERT_EQ(tiltEdits.count(), 1);
    EXPECT_DOUBLE_EQ(tiltEdits.at(0).at(0).toDouble(), 1);
    // The reported value is stored, as a screen would do, so that the next key starts from 1.
    tilt.setValue(1);
    QTest::keyClick(&tilt, Qt::Key_PageDown);
    ASSERT_EQ(tiltEdits.count(), 2);
    // Page Down moves ten steps: 1 - 10 = -9.
    EXPECT_DOUBLE_EQ(tiltEdits.at(1).at(0).toDouble(), -9);

    // The wheel goes to the panel around the slider: the slider leaves the event to it.
    PassthroughSlider inside(0, 100, 5);
    inside.setValue(50);
    QSignalSpy insideEdits(&inside, &PassthroughSlider::valueEdited);
    // An angle of -120 is one ordinary notch of a wheel; a plain QSlider would move its value on
    // it.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // The event is marked accepted beforehand, so that finding it not accepted afterwards must
    // come from its handling and not from how it was built.
    wheel.accept();
    QApplication::sendEvent(&inside, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(insideEdits.count(), 0);
    EXPECT_EQ(inside.value(), 50);
}

TEST(StorePicker, PressingTheOtherStoreMovesTheSelection)
{
    StorePicker picker;
    QSignalSpy changed(&picker, &StorePicker::selectionChanged);
    // The picker starts on apple, so pressing that segment changes nothing and must not be
    // reported.
    picker.segment(PlatformFamily::apple)->click();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(picker.selection(), PlatformFamily::apple);
    picker.segment(PlatformFamily::google)->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.selection(), PlatformFamily::google);
    EXPECT_TRUE(picker.segment(PlatformFamily::google)->isChecked());
    EXPECT_FALSE(picker.segment(PlatformFamily::apple)->isChecked());
    // Selecting from code moves the selection silently; the signal count stays at the one real
    // press.
    picker.setSelection(PlatformFamily::apple);
    EXPECT_EQ(changed.count(), 1);
}

TEST(PlayStoreIcon, TriangleSitsInTheLargestSquare)
{
    // A 14 × 28 space draws a 14 × 14 square, centred, inset by 2.24.
    const QPainterPath path = PlayStoreIcon::path(QSizeF(14, 28));
    const QRectF bounds = path.boundingRect();
    // The inset of 2.24 is 16 % of 14. The square starts at y = (28 - 14) / 2 = 7, so the triangle
    // spans 2.24 to 11.76 across and 9.24 to 18.76 down.
    EXPECT_NEAR(bounds.left(), 2.24, 1e-9);
    EXPECT_NEAR(bounds.top(), 7 + 2.24, 1e-9);
    EXPECT_NEAR(bounds.right(), 14 - 2.24, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 7 + 14 - 2.24, 1e-9);
    EXPECT_TRUE(path.contains(QPointF(5, 14)));
}

TEST(FileImporters, OpenThePanelAfterTheUpdateAndReportOnlyAConfirmedChoice)
{
    // Declared first, so that it is in place before any importer asks for a panel and is destroyed
    // after them.
    kittest::RecordedFilePicks picks;
    QWidget screen;
    QList<QUrl> images;
    ImageImporter several(&screen, true, [&](const QList<QUrl> &urls) { images = urls; });
    several.request();
    EXPECT_TRUE(picks.requests.isEmpty()); // opened after the current update
    // request() merely queues the opening; running the event loop once delivers it to the
    // recorder.
    QCoreApplication::processEvents();
    ASSERT_EQ(picks.requests.size(), 1);
    EXPECT_EQ(picks.requests[0].request.mode, FilePicker::Mode::filesAndFolders);
    EXPECT_TRUE(picks.requests[0].request.multiple);
    EXPECT_EQ(picks.requests[0].request.nameFilters, QStringList {QStringLiteral("Images (*.png *.jpg *.jpeg *.heic)")});
    const QList<QUrl> chosen {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/shots"))};
    picks.choose(chosen);
    EXPECT_EQ(images, chosen);

    // With a single image the request also stops offering folders, since a folder could bring in
    // several.
    const auto single = ImageImporter::panelRequest(false);
    EXPECT_EQ(single.mode, FilePicker::Mode::files);
    EXPECT_FALSE(single.multiple);

    std::optional<QUrl> document;
    DocumentImporter keystore(&screen, DocumentImporter::androidKeystore(), [&](const QUrl &url) { document = url; });
    keystore.request();
    QCoreApplication::processEvents();
    // The recorder keeps the image request, so the keystore's is the second entry.
    ASSERT_EQ(picks.requests.size(), 2);
    EXPECT_EQ(picks.requests[1].request.nameFilters,
        (QStringList {QStringLiteral("Android keystore (*.jks *.keystore *.p12 *.pfx)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(picks.requests[1].request.mode, FilePicker::Mode::files);
    // Cancelling is never choosing: nothing is reported.
    EXPECT_FALSE(document.has_value());
    // Without an index, choose answers the latest request, so the keystore importer is called and
    // not the image one.
    picks.choose({QUrl::fromLocalFile(QStringLiteral("/tmp/upload.jks"))});
    EXPECT_EQ(document, QUrl::fromLocalFile(QStringLiteral("/tmp/upload.jks")));
}

TEST(FilePicker, PanelsOpenInTheUsersFoldersNeverTheWorkingFolder)
{
    testsupport::TempUserFolders folders;
    const QString pictures = folders.path(QStringLiteral("Pictures"));
    QDir().mkpath(pictures);
    // On Linux, QStandardPaths looks up the pictures folder in user-dirs.dirs in the configuration
    // folder. Writing that file into the temporary one makes the expected folder independent of
    // the machine.
    QFile dirs(folders.configHome() + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(pictures).toUtf8());
    // Closing flushes the line to disk; startFolder below depends on the file being complete.
    dirs.close();

    const auto images = ImageImporter::panelRequest(true);
    FilePicker::Request folder;
    folder.mode = FilePicker::Mode::folders;
    FilePicker::Request given = images;
    given.directory = QStringLiteral("/srv/shots");
    struct Row
    {
        const char *name;
        FilePicker::Request request;
        QString folder;
    };
    // The order of preference is the request's own directory, then the pictures folder for images,
    // then home. /srv/shots is not created here: the caller's folder is expected back as given.
    const Row rows[] = {
        {"images: the pictures folder", images, pictures},
        {"a folder: home", folder, QDir::homePath()},
        {"the caller's own folder wins", given, QStringLiteral("/srv/shots")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FilePicker::startFolder(row.request), row.folder);
    }
}

namespace {

// The six files of a folder of screenshots, under `folder`.
QStringList sixShots(const QString &folder)
{
    QStringList files;
    QDir().mkpath(folder);
    for (int n = 1; n <= 6; ++n) {
        files << folder + QStringLiteral("/shot-0%1.png").arg(n);
        QFile file(files.last());
        // The files stay empty, as the panel needs no more than their names. EXPECT is used
        // because gtest's ASSERT returns from the function without a value and so does not compile
        // in one that returns a list.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return files;
}

// Keeps the order of the URLs, which the tests compare as well.
QStringList localFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    return paths;
}

} // namespace

TEST(FilePicker, ATypedFolderIsEnteredAndTheFilesChosenThereComeBackOnce)
{
    QTemporaryDir root;
    // A temporary folder may be reached through a link; taking the canonical path up front lets
    // the results be compared as plain strings.
    const QString folder = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/shots");
    const QStringList shots = sixShots(folder);
    QWidget screen;
    screen.show();
    auto request = ImageImporter::panelRequest(true);
    request.directory = QFileInfo(root.path()).canonicalFilePath();
    QList<QStringList> handedBack;
    // The panel opens without blocking and hands its result to the callback. Each call appends one
    // list, so the size of `handedBack` counts the calls. The QPointer turns null if the panel
    // deletes itself on closing.
    QPointer<QFileDialog> panel = FilePicker::openPanel(&screen, request, [&](const QList<QUrl> &urls) {
        handedBack << localFiles(urls);
    });
    ASSERT_TRUE(panel);
    // fileNameEdit is the object name inside Qt's own file dialog, so the test needs that dialog
    // and not the platform's native one.
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    // Typed into the panel as a person types: in the active panel, into the name field.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    name->setFocus();

    // The folder's path and Return: the panel goes into the folder and hands nothing back.
    QTest::keyClicks(name, folder);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(handedBack.isEmpty());
    EXPECT_EQ(QFileInfo(panel->directory().absolutePath()).canonicalFilePath(), folder);
    EXPECT_TRUE(name->text().isEmpty());

    // Then the files' names and Return: the six files, once.
    QTest::keyClicks(name, QStringLiteral("\"shot-01.png\" \"shot-02.png\" \"shot-03.png\" \"shot-04.png\" \"shot-05.png\" \"shot-06.png\""));
    // Quoted names separated by spaces are the dialog's way of writing several files, and they are
    // looked up in the folder just entered.
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(handedBack.size(), 1);
    EXPECT_EQ(handedBack.first(), shots);
    EXPECT_TRUE(!panel || !panel->isVisible());
}

// Here Open is pressed with a folder's name typed in, and the folder itself comes back. Return
// with a folder's path, as in the test before, goes into the folder instead.
TEST(FilePicker, OpenChoosesAFolderAsSuch)
{
    QTemporaryDir root;
    const QString parent = QFileInfo(root.path()).canonicalFilePath();
    sixShots(parent + QStringLiteral("/shots"));
    QWidget screen;
    screen.show();
    auto request = ImageImporter::panelRequest(true);
    request.directory = parent;
    QList<QStringList> handedBack;
    QPointer<QFileDialog> panel = FilePicker::openPanel(&screen, request, [&](const QList<QUrl> &urls) {
        handedBack << localFiles(urls);
    });
    ASSERT_TRUE(panel);
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = panel->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(name && buttons);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("shots"));
    QPushButton *open = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(open);
    open->setFocus(); // a click on Open takes the focus from the name
    open->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(handedBack.size(), 1);
    EXPECT_EQ(handedBack.first(), QStringList {parent + QStringLiteral("/shots")});
}

TEST(FilePicker, APanelHandsBackEachItemOnce)
{
    QTemporaryDir root;
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    const QString folder = base + QStringLiteral("/shots");
    const QStringList shots = sixShots(folder);
    const QString other = base + QStringLiteral("/other.png");
    // The temporary QFile creates the file and closes it again at the end of the statement.
    QFile(other).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(shots[0], base + QStringLiteral("/link.png")));
    struct Row
    {
        const char *name;
        QStringList handed;
        QStringList kept;
    };
    // Items are compared by the place they lead to, so a detour through `..` or a link counts as
    // the same file. A folder takes in whatever lies inside it, even when the files were listed
    // first. Being inside is more than sharing the start of a name: shots-old begins like shots
    // and still stays. What is left keeps the order in which it was given.
    const Row rows[] = {
        {"one folder", {folder}, {folder}},
        {"files", {shots[0], shots[1]}, {shots[0], shots[1]}},
        {"a folder and files inside it", {folder, shots[0], shots[1]}, {folder}},
        {"files, then their folder", {shots[2], folder}, {folder}},
        {"the same file twice", {shots[0], shots[0]}, {shots[0]}},
        {"another spelling of a path", {shots[0], folder + QStringLiteral("/../shots/./shot-01.png")}, {shots[0]}},
        {"a link to a file already there", {shots[0], base + QStringLiteral("/link.png")}, {shots[0]}},
        {"a file beside the folder stays", {folder, other}, {folder, other}},
        {"a folder whose name starts like another's", {folder, base + QStringLiteral("/shots-old")}, {folder, base + QStringLiteral("/shots-old")}},
        {"nothing", {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FilePicker::distinctItems(row.handed), row.kept);
    }
}

TEST(AppBackground, EachSizeOnScreenKeepsItsPicture)
{
    // The window and a taller scrolling page paint in turn: neither redraws the other's picture.
    const QPixmap window = AppBackground::cached(QSize(1200, 800), 1.0);
    const QPixmap page = AppBackground::cached(QSize(1100, 2400), 1.0);
    // Copies of one QPixmap share a cache key, so equal keys mean the stored picture was handed
    // out again. Both sizes are asked for a second time after both were made; a cache with room
    // for one picture would fail here.
    EXPECT_EQ(AppBackground::cached(QSize(1200, 800), 1.0).cacheKey(), window.cacheKey());
    EXPECT_EQ(AppBackground::cached(QSize(1100, 2400), 1.0).cacheKey(), page.cacheKey());
    EXPECT_NE(window.cacheKey(), page.cacheKey());
    EXPECT_EQ(page.deviceIndependentSize().toSize(), QSize(1100, 2400));
}

// A web address no browser could open is shown to be copied, once per click; an address that
// opened, or one that is no web address, shows nothing.
TEST(UrlOpener, AnAddressNoBrowserOpensIsShownToBeCopied)
{
    kittest::RecordedAlerts alerts;
    kittest::FakeClipboard clipboard;
    const QUrl page(QStringLiteral("https://appstoreconnect.apple.com/access/integrations/api"));
    struct Case
    {
        const char *name;
        QUrl url;
        bool browserOpens;
        bool opened;
        bool shown;
    };
    const QList<Case> cases {
        {"no browser", page, false, false, true},
        {"a browser", page, true, true, false},
        {"not a web address", QUrl(QStringLiteral("file:///etc/passwd")), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        int asked = 0;
        // The handler refers to `c` and `asked`, which live for one pass of the loop, so it must
        // not stay installed beyond that pass.
        const auto previous = UrlOpener::setHandler([&](const QUrl &) {
            ++asked;
            return c.browserOpens;
        });
        EXPECT_EQ(UrlOpener::open(c.url), c.opened);
        // Put back before the next check, because a failing ASSERT leaves the test at once and
        // would skip it.
        UrlOpener::setHandler(previous);
        // ASSERT and not EXPECT, as the lines below read the first entry of the list.
        ASSERT_EQ(alerts.shown.size(), c.shown ? 1 : 0);
        if (!c.shown)
            continue;
        EXPECT_TRUE(alerts.shown[0].alert.message.contains(page.toString())) << alerts.shown[0].alert.message.toStdString();
        // The alert's first button is the one that copies; the fake clipboard then holds the whole
        // address.
        alerts.answer(0);
        EXPECT_EQ(clipboard.text, page.toString());
    }
}
