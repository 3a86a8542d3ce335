/*
 * Checks three small core helpers: the keep-awake count, PNG encoding and file modification dates.
 * The keep-awake tests swap in an inhibitor that logs its calls as strings, so what reaches the
 * desktop can be compared as a list, in order. That inhibitor and the count are process-wide, so a
 * test puts the earlier inhibitor back and ends the holds it began.
 */
#include "app/core/KeepAwake.h"

#include "app/core/FileDates.h"
#include "app/core/PngEncoding.h"
#include "tests/support/TempProfile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

class RecordingInhibitor : public KeepAwake::Inhibitor
{
public:
    QStringList calls;
    // The cookie handed out; it must come back in uninhibit, hence "uninhibit:7" in the log. Zero
    // stands for no hold.
    quint32 next = 7;
    quint32 inhibit(const QString &reason) override
    {
        calls << QStringLiteral("inhibit:") + reason;
        return next;
    }
    void uninhibit(quint32 cookie) override { calls << QStringLiteral("uninhibit:%1").arg(cookie); }
};

struct ScopedInhibitor
{
    std::shared_ptr<RecordingInhibitor> recorder = std::make_shared<RecordingInhibitor>();
    // Must stay below recorder: members are initialised in declaration order, and this one
    // installs recorder while keeping the inhibitor it replaces.
    std::shared_ptr<KeepAwake::Inhibitor> previous = KeepAwake::setInhibitor(recorder);
    ~ScopedInhibitor() { KeepAwake::setInhibitor(previous); }
};

} // namespace

TEST(KeepAwake, OverlappingHoldsShareOneActivityWithTheFirstReason)
{
    ScopedInhibitor scoped;
    beginKeepAwakeActivity(QStringLiteral("Exporting screenshots"));
    beginKeepAwakeActivity(QStringLiteral("Uploading to the stores"));
    // Two holds drop to one, so nothing is released yet; the second reason never reached the
    // inhibitor.
    endKeepAwakeActivity();
    EXPECT_EQ(scoped.recorder->calls, (QStringList {"inhibit:Exporting screenshots"}));
    endKeepAwakeActivity();
    EXPECT_EQ(scoped.recorder->calls, (QStringList {"inhibit:Exporting screenshots", "uninhibit:7"}));
    EXPECT_EQ(KeepAwake::count(), 0);
}

TEST(KeepAwake, AnUnbalancedEndDoesNotBreakLaterHolds)
{
    ScopedInhibitor scoped;
    // With no hold open the count stays at 0. Were it to reach -2, the next begin would give -1
    // and not count as a first hold.
    endKeepAwakeActivity();
    endKeepAwakeActivity();
    EXPECT_EQ(KeepAwake::count(), 0);
    beginKeepAwakeActivity(QStringLiteral("Importing a store listing"));
    EXPECT_EQ(scoped.recorder->calls, (QStringList {"inhibit:Importing a store listing"}));
    endKeepAwakeActivity();
    EXPECT_EQ(KeepAwake::count(), 0);
}

TEST(KeepAwake, WithoutADesktopNothingHappensQuietly)
{
    ScopedInhibitor scoped;
    // A begin answered with cookie 0 leaves nothing to release, so the end adds no uninhibit
    // entry.
    scoped.recorder->next = 0;
    beginKeepAwakeActivity(QStringLiteral("Restoring projects from iCloud"));
    endKeepAwakeActivity();
    EXPECT_EQ(scoped.recorder->calls, (QStringList {"inhibit:Restoring projects from iCloud"}));

    // The real inhibitor: without a session bus or screensaver service it returns no cookie and
    // stays quiet; with one, the hold is released again.
    const quint32 cookie = KeepAwake::desktopInhibitor()->inhibit(QStringLiteral("test"));
    if (cookie != 0)
        KeepAwake::desktopInhibitor()->uninhibit(cookie);
    SUCCEED();
}

TEST(PngEncoding, FlattenRemovesAlphaOverBlackAndPlainKeepsIt)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 128));

    auto decode = [](const QByteArray &bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        // The buffer is still closed here; QImageReader opens it for reading itself.
        QImageReader reader(&buffer, "png");
        return reader.read();
    };

    const auto flat = pngData(image, true);
    ASSERT_TRUE(flat.has_value());
    EXPECT_TRUE(flat->startsWith("\x89PNG"));
    const QImage flatImage = decode(*flat);
    EXPECT_FALSE(flatImage.hasAlphaChannel());
    EXPECT_EQ(flatImage.size(), image.size());
    // qRgb carries alpha 255, so this checks opacity as well as black.
    EXPECT_EQ(flatImage.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(flatImage.pixel(0, 0), qRgb(255, 0, 0));
    // Blue 255 at alpha 128 over black: 255 * 128 / 255 = 128.
    EXPECT_EQ(qBlue(flatImage.pixel(1, 0)), 128);

    const auto plain = pngData(image, false);
    ASSERT_TRUE(plain.has_value());
    const QImage plainImage = decode(*plain);
    EXPECT_TRUE(plainImage.hasAlphaChannel());
    EXPECT_EQ(qAlpha(plainImage.pixel(3, 1)), 0);

    // A null image has nothing to encode or flatten, so both give no value.
    EXPECT_EQ(pngData(QImage(), false), std::nullopt);
    EXPECT_EQ(flattenedImage(QImage()), std::nullopt);
}

TEST(FileDates, ModificationDateOrNone)
{
    testsupport::TempUserFolders folders;
    const QString path = folders.path(QStringLiteral("a/file.png"));
    EXPECT_EQ(fileModificationDate(path), std::nullopt);
    QFile file(path);
    // QFile creates the file but not its folder, so "a" must exist by now.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const auto date = fileModificationDate(path);
    ASSERT_TRUE(date.has_value());
    // A minute either way allows for coarse file times and a slow machine.
    EXPECT_LE(qAbs(date->secsTo(QDateTime::currentDateTime())), 60);
}
