// The CJK collections mapped once for the process: every thread draws the same letters from them
// as from the font files, and no drawing thread maps a collection again.
#include "app/compose/FontCatalog.h"
#include "app/compose/HeadlineText.h"
#include "app/model/TemplateOverrides.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

// Headlines (bold) and subtitles (regular) in the four CJK regions' languages.
QImage cjkLines()
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const std::pair<const char *, const char *> lines[] {{"ja", "一週間の予定を数秒で立てよう"},
        {"ko", "일주일 계획을 몇 초 만에 세우세요"}, {"zh-Hans", "几秒钟内规划你的一整周"},
        {"zh-Hant", "幾秒鐘內規劃你的一整週"}};
    double y = 0;
    for (const auto &[locale, text] : lines) {
        const TemplateOverrides style;
        const auto headline = HeadlineText::headline(style, QString::fromUtf8(text), 3.0, LocaleCode(locale));
        const auto subtitle = HeadlineText::subtitle(style, QString::fromUtf8(text), 3.0, LocaleCode(locale));
        if (headline)
            headline->paint(painter, QRectF(0, y, 1200, 120));
        if (subtitle)
            subtitle->paint(painter, QRectF(0, y + 120, 1200, 80));
        y += 200;
    }
    return image;
}

QImage drawnOnAThreadOfItsOwn()
{
    QImage image;
    std::thread([&] { image = cjkLines(); }).join();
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

} // namespace

TEST(SharedFonts, EveryThreadDrawsTheSameLettersFromOneMapping)
{
    if (!FontCatalog::isInstalled(QStringLiteral("Noto Sans CJK JP")))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const QImage fromFiles = drawnOnAThreadOfItsOwn();
    QImage blank(fromFiles.size(), fromFiles.format());
    blank.fill(Qt::black);
    ASSERT_FALSE(fromFiles == blank);

    const QStringList shared = FontCatalog::shareCollections();
    ASSERT_FALSE(shared.isEmpty());
    EXPECT_EQ(FontCatalog::shareCollections(), shared); // once per process
    std::map<QString, int> before;
    for (const QString &file : shared)
        before[file] = mappingsOf(file);

    // Two threads draw at once; the mappings are counted while both still hold their faces.
    QImage drawn[2];
    std::latch done(2), counted(1);
    std::map<QString, int> during;
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            drawn[i] = cjkLines();
            done.count_down();
            counted.wait();
        });
    }
    done.wait();
    for (const QString &file : shared)
        during[file] = mappingsOf(file);
    counted.count_down();
    for (std::thread &t : threads)
        t.join();

    for (const QImage &image : drawn)
        EXPECT_TRUE(image == fromFiles);
    for (const QString &file : shared) {
        EXPECT_EQ(before[file], 1) << file.toStdString();
        EXPECT_EQ(during[file], before[file]) << file.toStdString();
    }
}
