/*
 * Renders App Store style screenshots through ScreenshotRenderer and checks the files, errors and
 * composed screens that come back. A fresh temporary project holds one iPhone screenshot, an icon
 * and a background, and its slot is adjusted step by step before being passed to renderSlot, which
 * writes a PNG, or to composedScreen, which stops before drawing. The renderer keeps state for the
 * whole process (a render counter, a warmed-up flag, reused canvases), so the tests compare
 * counter differences and do not rely on which test ran first. The failure cases also check that a
 * render that throws leaves the previous output file as it was.
 */
#include "app/compose/ScreenshotRenderer.h"

#include "app/compose/ScreenTheme.h"
#include "app/core/PngEncoding.h"
#include "tests/compose/TestImages.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing output shows up as a failed
// size or content check in the caller.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A project folder with an iPhone screenshot for screen 1 in "en-US" (the default locale).
struct Project
{
    // Deletes the whole folder when the Project goes out of scope, so paths taken from it are
    // valid only while the Project lives.
    QTemporaryDir dir;
    ScreenshotRenderer::Slot slot;

    Project()
    {
        slot.projectFolder = dir.path();
        slot.platform = TargetPlatform::ios;
        slot.orientation = Orientation::portrait;
        slot.screen = 1;
        // Differs from the default locale on purpose: the only screenshot is under "en-US", so a
        // render of this slot succeeds only through the fallback to defaultLocale.
        slot.locale = LocaleCode(QStringLiteral("de-DE"));
        slot.defaultLocale = LocaleCode(QStringLiteral("en-US"));
        slot.headline = QStringLiteral("Plan your week");
        writeImage(
            dir.filePath("screenshots/source/iphone/en-US/01-screen.png"), QSize(129, 280), QColor(240, 240, 250));
        writeImage(dir.filePath("icon.png"), QSize(64, 64), Qt::red);
        writeImage(dir.filePath("art/bg.png"), QSize(64, 64), Qt::blue);
    }
};

// Runs a block with the effective user "nobody" when the test runs as root, so folder
// permissions apply.
struct Unprivileged
{
    bool dropped = false;
    Unprivileged()
    {
        // Only the effective user changes. The real user stays root, which is what lets the
        // destructor switch back.
        if (geteuid() == 0)
            dropped = seteuid(65534) == 0;
    }
    // Root returns at the end of the enclosing block, so code after that block can change
    // permissions and delete files again.
    ~Unprivileged()
    {
        if (dropped) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
};

// Temporary folders are created for their owner alone, so "nobody" could not even reach the source
// screenshot inside. The hex digits are Qt's owner, user, group and other permissions: 0x7755 lets
// others list and enter folders, 0x6644 lets them read files.
void openUp(const QString &root)
{
    // The iterator below yields only what is inside the root, so the root is opened separately.
    QFile::setPermissions(root, QFileDevice::Permissions(0x7755));
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::setPermissions(
            path, QFileInfo(path).isDir() ? QFileDevice::Permissions(0x7755) : QFileDevice::Permissions(0x6644));
    }
}

} // namespace

// The orientation decides which side is longer, whichever way the platform's size is usually
// quoted: iOS gives 2796 x 1290 and 1290 x 2796 for the same slot.
TEST(ScreenshotRenderer, CanvasFollowsTheOrientation)
{
    EXPECT_EQ(ScreenshotRenderer::canvasSize(TargetPlatform::ios, Orientation::landscape), QSizeF(2796, 1290));
    EXPECT_EQ(ScreenshotRenderer::canvasSize(TargetPlatform::ios, Orientation::portrait), QSizeF(1290, 2796));
    EXPECT_EQ(ScreenshotRenderer::canvasSize(TargetPlatform::macos, Orientation::portrait), QSizeF(1800, 2880));
    EXPECT_EQ(ScreenshotRenderer::canvasSize(TargetPlatform::tvos, Orientation::landscape), QSizeF(3840, 2160));
}

TEST(ScreenshotRenderer, FindsTheSourceFileByNumber)
{
    QTemporaryDir dir;
    // The files are created empty, so the lookup must go by name alone. "2-b.png" is created
    // before "2-a.heic" to show that the name order decides between two matches, not the order of
    // creation.
    for (const char *name :
        {"10-screen.png", "003-screen.JPG", ".1-hidden.png", "2-notes.txt", "2-b.png", "2-a.heic", "x1.png"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    const QDir folder(dir.path());
    // Leading zeros do not matter to the number and upper case does not matter to the extension.
    EXPECT_EQ(ScreenshotRenderer::screenshotFile(folder, 3), dir.filePath("003-screen.JPG"));
    EXPECT_EQ(ScreenshotRenderer::screenshotFile(folder, 2), dir.filePath("2-a.heic"));
    EXPECT_EQ(ScreenshotRenderer::screenshotFile(folder, 10), dir.filePath("10-screen.png"));
    // None of the near misses counts as screen 1: ".1-hidden.png" is a hidden file, "x1.png" does
    // not start with the number, and "10-screen.png" is number 10.
    EXPECT_FALSE(ScreenshotRenderer::screenshotFile(folder, 1));
    EXPECT_FALSE(ScreenshotRenderer::screenshotFile(QDir(dir.filePath("missing")), 1));
}

TEST(ScreenshotRenderer, WritesAnOpaquePngOfTheExactSizeTheSameEveryTime)
{
    Project project;
    const QString out = project.dir.filePath("out.png");
    const int before = ScreenshotRenderer::renderCount();
    // Has to be read before the first renderSlot, which sets the flag. Another test may already
    // have warmed the renderer up, depending on order and filters.
    const bool firstInProcess = !ScreenshotRenderer::warmedUp();
    ScreenshotRenderer::renderSlot(project.slot, out);
    EXPECT_TRUE(ScreenshotRenderer::warmedUp());
    // The first render of the process counts two extra renders for warming up, so the counter
    // moves by 3; after that it moves by 1 for each call.
    EXPECT_EQ(ScreenshotRenderer::renderCount() - before, firstInProcess ? 3 : 1);

    const QByteArray png = readFile(out);
    // A PNG begins with an 8-byte signature and a 25-byte header chunk, 33 bytes together, so the
    // byte reads below stay in range.
    ASSERT_GT(png.size(), 33);
    EXPECT_EQ(png.mid(1, 3), "PNG");
    // Signature (8), chunk length (4), chunk type (4), width (4), height (4) and bit depth (1)
    // come first, which puts the colour type at offset 25.
    EXPECT_EQ(int(uchar(png.at(25))), 2) << "colour type: RGB without alpha";
    const QImage image = QImage::fromData(png, "PNG");
    EXPECT_EQ(image.size(), QSize(1290, 2796));
    EXPECT_FALSE(image.hasAlphaChannel());

    const int again = ScreenshotRenderer::renderCount();
    ScreenshotRenderer::renderSlot(project.slot, out);
    EXPECT_EQ(ScreenshotRenderer::renderCount() - again, 1);
    // The second render has overwritten the file, while `png` still holds the first render's bytes
    // in memory.
    EXPECT_EQ(QCryptographicHash::hash(readFile(out), QCryptographicHash::Sha256),
        QCryptographicHash::hash(png, QCryptographicHash::Sha256));

    // Landscape on a portrait size gives the turned canvas.
    project.slot.orientation = Orientation::landscape;
    ScreenshotRenderer::renderSlot(project.slot, out);
    EXPECT_EQ(QImage(out).size(), QSize(2796, 1290));
}

TEST(ScreenshotRenderer, EveryPlatformRendersAtItsSlotSize)
{
    Project project;
    for (TargetPlatform platform : allCases<TargetPlatform>()) {
        // Each platform reads its screenshots from a folder named by its size id. The image again
        // goes under the default locale, not the slot's "de-DE".
        const QString folder = project.dir.filePath("screenshots/source/" + screenshotSize(platform).id + "/en-US");
        // The same 100 x 200 image serves every platform, so the output size can only come from
        // the slot.
        writeImage(folder + "/01-screen.png", QSize(100, 200), Qt::white);
        project.slot.platform = platform;
        for (Orientation orientation : {Orientation::portrait, Orientation::landscape}) {
            project.slot.orientation = orientation;
            // Platform and orientation are both in the name, so a size is never read from a file
            // left by an earlier pass.
            const QString out = project.dir.filePath("out-" + rawValue(platform) + rawValue(orientation) + ".png");
            ScreenshotRenderer::renderSlot(project.slot, out);
            // An output that is missing or unreadable loads as a null image of size 0 x 0 and
            // fails here too.
            EXPECT_EQ(QSizeF(QImage(out).size()), ScreenshotRenderer::canvasSize(platform, orientation))
                << rawValue(platform).toStdString();
        }
    }
}

TEST(ScreenshotRenderer, MissingScreenshotFailsAndLeavesTheOldFile)
{
    Project project;
    // The project only has a file for screen 1.
    project.slot.screen = 2;
    const QString out = project.dir.filePath("out.png");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    try {
        ScreenshotRenderer::renderSlot(project.slot, out);
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test.
        FAIL() << "expected noScreenshot";
    } catch (const ScreenshotRenderer::RenderError &e) {
        EXPECT_EQ(e.kind(), ScreenshotRenderer::RenderError::Kind::noScreenshot);
        EXPECT_EQ(e.userMessage(), "No screenshot uploaded for this slot.");
    }
    EXPECT_EQ(readFile(out), "old");

    // A file that is no image is no screenshot either.
    QFile broken(project.dir.filePath("screenshots/source/iphone/en-US/02-screen.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a png");
    broken.close();
    // The lookup now finds a file for screen 2 by its name, but it cannot be decoded, and that
    // must end in an error as well.
    EXPECT_THROW(ScreenshotRenderer::renderSlot(project.slot, out), ScreenshotRenderer::RenderError);

    // A marketing screen renders without one.
    project.slot.storedStyle.isMarketingRaw = true;
    // The broken file is still in place, so success here shows that a marketing screen does not
    // depend on it. This render also replaces the "old" contents.
    ScreenshotRenderer::renderSlot(project.slot, out);
    EXPECT_EQ(QImage(out).size(), QSize(1290, 2796));
}

TEST(ScreenshotRenderer, ReadOnlyFolderKeepsTheOldFileAndReportsTheError)
{
    Project project;
    const QString folder = project.dir.filePath("export");
    QDir().mkpath(folder);
    const QString out = folder + "/01-screen.png";
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    // Comes after the folder and the old file exist, so that both are opened up, and before the
    // next call, which openUp would otherwise undo.
    openUp(project.dir.path());
    // Takes the write permission from the folder, not from the old file. Run as an ordinary user,
    // the test still owns a writable file, so it is the folder that has to stop the render.
    QFile::setPermissions(folder,
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    {
        Unprivileged nobody;
        // Still root means the switch failed, and root ignores folder permissions, so the expected
        // error could not occur. The skip returns at once, hence the permissions are put back
        // first.
        if (geteuid() == 0) {
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
            GTEST_SKIP() << "running as root without the right to act as another user";
        }
        EXPECT_THROW(ScreenshotRenderer::renderSlot(project.slot, out), ScreenshotRenderer::WriteError);
    }
    EXPECT_EQ(readFile(out), "old bytes");
    // Without write permission on the folder an ordinary user could not delete the file in it when
    // the temporary project is cleaned up.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    // Missing parent folders are not created for the caller; they are reported as a write error.
    EXPECT_THROW(ScreenshotRenderer::renderSlot(project.slot, project.dir.filePath("no/such/folder/x.png")),
        ScreenshotRenderer::WriteError);
}

TEST(ScreenshotRenderer, ImagesHandedToTheComposition)
{
    Project project;
    project.slot.iconRelativePath = QStringLiteral("icon.png");
    project.slot.storedStyle.backgroundImagePath = QStringLiteral("art/bg.png");

    auto screen = ScreenshotRenderer::composedScreen(project.slot);
    EXPECT_TRUE(screen.preloadedScreenshot); // from the default locale
    EXPECT_FALSE(screen.preloadedIcon); // not a marketing screen
    EXPECT_FALSE(screen.preloadedBackground); // not image mode
    EXPECT_EQ(screen.screenIndex, 1);
    EXPECT_EQ(screen.locale.rawValue, "de-DE");

    // Both conditions are switched on together: the background needs image mode and the icon needs
    // a marketing screen. The stored paths were already set for the first call and had no effect
    // there.
    project.slot.storedStyle.backgroundModeRaw = BackgroundMode::image;
    project.slot.storedStyle.isMarketingRaw = true;
    screen = ScreenshotRenderer::composedScreen(project.slot);
    EXPECT_TRUE(screen.preloadedIcon);
    EXPECT_TRUE(screen.preloadedBackground);
    project.slot.storedStyle.showsLogoLockupRaw = false;
    EXPECT_FALSE(ScreenshotRenderer::composedScreen(project.slot).preloadedIcon);

    // Stored paths that leave the project folder are not followed.
    project.slot.storedStyle.backgroundImagePath = QStringLiteral("../outside.png");
    // Image mode is still on, so the changed path is what decides the result.
    EXPECT_FALSE(ScreenshotRenderer::composedScreen(project.slot).preloadedBackground);
    // Nor are locale codes that are not folder names.
    project.slot.locale = LocaleCode(QStringLiteral("../../etc"));
    // Both codes have to be unusable, since a valid default locale would still supply the
    // screenshot.
    project.slot.defaultLocale = LocaleCode(QStringLiteral("../x"));
    // A marketing screen needs no screenshot and would not throw.
    project.slot.storedStyle.isMarketingRaw = false;
    EXPECT_THROW(ScreenshotRenderer::composedScreen(project.slot), ScreenshotRenderer::RenderError);
}

// Canvases are handed from one render to the next and an opaque background is not painted over
// black first: whatever an earlier render left must never show. Each look is rendered after a
// different one at the same size, and against the plain way: a fresh black canvas, the screen
// drawn on it, the PNG encoded.
TEST(ScreenshotRenderer, ReusedCanvasesGiveThePlainRendersBytes)
{
    QImage shot(120, 260, QImage::Format_RGB32);
    shot.fill(QColor(230, 235, 250));
    QList<TemplateOverrides> looks {TemplateOverrides {}};
    TemplateOverrides solid;
    solid.backgroundModeRaw = BackgroundMode::solid;
    solid.backgroundPrimaryHex = QStringLiteral("#3A6EA5");
    // Same mode, but with an eight-digit colour. A background that is not opaque lets what lies
    // under it show through, so this look would reveal a canvas that was not cleared.
    TemplateOverrides translucent = solid;
    translucent.backgroundPrimaryHex = QStringLiteral("#3A6EA580");
    TemplateOverrides twoColours;
    twoColours.backgroundModeRaw = BackgroundMode::gradient;
    twoColours.backgroundPrimaryHex = QStringLiteral("#FF8800");
    twoColours.backgroundSecondaryHex = QStringLiteral("#220044");
    looks << solid << translucent << twoColours;
    for (const ScreenTheme &theme : ScreenTheme::all())
        looks << theme.overrides;

    const QSizeF size(150, 320);
    for (qsizetype i = 0; i < looks.size(); ++i) {
        ComposedScreen screen;
        screen.canvasSize = size;
        screen.preloadedScreenshot = shot;
        screen.preloadedOnly = true;
        screen.headline = QStringLiteral("Plan your week");
        screen.storedStyle = looks[i];
        SCOPED_TRACE(testing::Message() << "look " << i);

        QImage plain(size.toSize(), QImage::Format_RGB32);
        plain.fill(Qt::black);
        {
            // The inner block ends the painter before the image is encoded.
            QPainter painter(&plain);
            screen.paint(painter);
        }
        const auto expected = pngData(plain, true);
        ASSERT_TRUE(expected);

        ComposedScreen before = screen;
        // Takes the next look in the list, and the last one wraps round to the first. With at
        // least four looks this is always another entry.
        before.storedStyle = looks[(i + 1) % looks.size()];
        before.headline = QStringLiteral("Something else entirely");
        // The result is dropped; the call only leaves a used canvas of the same size for the next
        // render to pick up.
        ScreenshotRenderer::render(before, size);
        EXPECT_EQ(ScreenshotRenderer::render(screen, size), *expected);
    }
}
