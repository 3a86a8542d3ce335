// Text is laid out on one thread kept for it, and the CJK collections are mapped once for the
// process: the letters come out the same whichever thread asks and whichever mapping they come
// from, and threads that draw open no faces of their own.
#include "app/compose/FontCatalog.h"
#include "app/compose/HeadlineText.h"
#include "app/compose/TextLines.h"
#include "app/model/TemplateOverrides.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <thread>

namespace {

// Headlines (bold) and subtitles (regular) in the four CJK regions' languages; `local` lays them
// out on the calling thread, else they go through the text thread as a render's do.
QImage cjkLines(bool local)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    auto draw = [&](const HeadlineText &text, const QRectF &frame) {
        if (!local) {
            text.paint(painter, frame);
            return;
        }
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const HeadlineText::Line &line : text.lines(frame.width()))
            TextLines::addOutlines(path, line.glyphs, line.baseline);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path.translated(frame.topLeft()), text.colour);
        painter.restore();
    };
    const std::pair<const char *, const char *> lines[] {{"ja", "一週間の予定を数秒で立てよう"},
        {"ko", "일주일 계획을 몇 초 만에 세우세요"}, {"zh-Hans", "几秒钟内规划你的一整周"},
        {"zh-Hant", "幾秒鐘內規劃你的一整週"}};
    double y = 0;
    for (const auto &[locale, text] : lines) {
        const TemplateOverrides style;
        if (const auto headline = HeadlineText::headline(style, QString::fromUtf8(text), 3.0, LocaleCode(locale)))
            draw(*headline, QRectF(0, y, 1200, 120));
        if (const auto subtitle = HeadlineText::subtitle(style, QString::fromUtf8(text), 3.0, LocaleCode(locale)))
            draw(*subtitle, QRectF(0, y + 120, 1200, 80));
        y += 200;
    }
    return image;
}

QImage drawnOnAThreadOfItsOwn()
{
    QImage image;
    std::thread([&] { image = cjkLines(true); }).join();
    return image;
}

int mappingsOf(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.endsWith(QFile::encodeName(file)))
            ++count;
    return count;
}

const QStringList cjkFiles {QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
    QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc")};

// Runs `draw` on `count` threads at once and counts the mappings of `files` while every thread
// still holds whatever faces it opened.
std::map<QString, int> mappingsWhileDrawing(int count, const std::function<void(int)> &draw, const QStringList &files)
{
    std::latch done(count), counted(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            draw(i);
            done.count_down();
            counted.wait();
        });
    }
    done.wait();
    std::map<QString, int> during;
    for (const QString &file : files)
        during[file] = mappingsOf(file);
    counted.count_down();
    for (std::thread &t : threads)
        t.join();
    return during;
}

bool cjkInstalled()
{
    return FontCatalog::isInstalled(QStringLiteral("Noto Sans CJK JP")) && QFile::exists(cjkFiles[0])
        && QFile::exists(cjkFiles[1]);
}

} // namespace

TEST(TextThread, ThreadsThatDrawTextGetTheSameLettersAndOpenNoFaces)
{
    if (!cjkInstalled())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const QImage onItsOwn = drawnOnAThreadOfItsOwn();
    QImage blank(onItsOwn.size(), onItsOwn.format());
    blank.fill(Qt::black);
    ASSERT_FALSE(onItsOwn == blank);

    EXPECT_TRUE(cjkLines(false) == onItsOwn); // the text thread opens its faces
    std::map<QString, int> before;
    for (const QString &file : cjkFiles)
        before[file] = mappingsOf(file);
    QImage drawn[3];
    const auto during = mappingsWhileDrawing(
        3, [&](int i) { drawn[i] = cjkLines(false); }, cjkFiles);
    for (const QImage &image : drawn)
        EXPECT_TRUE(image == onItsOwn);
    for (const QString &file : cjkFiles) {
        EXPECT_GE(before[file], 1) << file.toStdString();
        EXPECT_EQ(during.at(file), before[file]) << file.toStdString();
    }
}

TEST(SharedFonts, EveryThreadDrawsTheSameLettersFromOneMapping)
{
    if (!cjkInstalled())
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const QImage fromFiles = drawnOnAThreadOfItsOwn();

    const QStringList shared = FontCatalog::shareCollections();
    for (const QString &file : cjkFiles)
        ASSERT_TRUE(shared.contains(file)) << file.toStdString();
    EXPECT_EQ(FontCatalog::shareCollections(), shared); // once per process
    std::map<QString, int> before;
    for (const QString &file : shared)
        before[file] = mappingsOf(file);

    // Threads that lay out text themselves open faces of their own, here from the one mapping.
    QImage drawn[2];
    const auto during = mappingsWhileDrawing(
        2, [&](int i) { drawn[i] = cjkLines(true); }, shared);
    for (const QImage &image : drawn)
        EXPECT_TRUE(image == fromFiles);
    for (const QString &file : shared) {
        EXPECT_GE(before[file], 1) << file.toStdString();
        EXPECT_EQ(during.at(file), before[file]) << file.toStdString();
    }
}
