// The editor's canvas draws on the main thread, where large fills are drawn in bands; the export
// draws on the thread pool's own threads, where they are not. Both must give the same pixels.
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"

#include "tests/compose/TestImages.h"

#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

// The screen as the canvas draws it: at half the store size's points, twice as many pixels.
QImage canvasPicture(const ComposedScreen &screen)
{
    QImage image(screen.canvasSize.toSize() * 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(2, 2);
    screen.paint(painter);
    return image;
}

template <typename T> T onPoolThread(const std::function<T()> &work)
{
    T result;
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        result = work();
        done.release();
    });
    done.acquire();
    return result;
}

} // namespace

TEST(BandedDrawing, TheMainThreadDrawsWhatAPoolThreadDraws)
{
    QTemporaryDir dir;
    QImage shot(1290, 2796, QImage::Format_RGB32);
    {
        QPainter p(&shot);
        QLinearGradient g(0, 0, 0, shot.height());
        g.setColorAt(0, QColor(250, 250, 252));
        g.setColorAt(1, QColor(40, 90, 200));
        p.fillRect(shot.rect(), g);
    }
    QDir().mkpath(dir.filePath("screenshots/source/iphone/en-US"));
    ASSERT_TRUE(shot.save(dir.filePath("screenshots/source/iphone/en-US/01-screen.png")));

    for (const ScreenTheme &theme : ScreenTheme::all()) {
        SCOPED_TRACE(theme.id.toStdString());
        ScreenshotRenderer::Slot slot;
        slot.projectFolder = dir.path();
        slot.platform = TargetPlatform::ios;
        slot.screen = 1;
        slot.locale = LocaleCode(QStringLiteral("en-US"));
        slot.defaultLocale = slot.locale;
        slot.storedStyle = theme.overrides;
        slot.headline = QStringLiteral("Plan your whole week");
        slot.subtitle = QStringLiteral("Smart lists that sort themselves");
        ComposedScreen screen = ScreenshotRenderer::composedScreen(slot);
        screen.canvasSize = ScreenshotRenderer::canvasSize(slot.platform, slot.orientation) / 6.66;
        const QImage main = canvasPicture(screen);
        const QImage pooled = onPoolThread<QImage>([&] { return canvasPicture(screen); });
        EXPECT_TRUE(main == pooled) << "the canvas picture differs";
        if (theme.id == QLatin1String("arcade") || theme.id == QLatin1String("default")) {
            // The whole store-size file, as the export writes it.
            const ComposedScreen full = ScreenshotRenderer::composedScreen(slot);
            const QSizeF size = ScreenshotRenderer::canvasSize(slot.platform, slot.orientation);
            EXPECT_EQ(ScreenshotRenderer::render(full, size),
                onPoolThread<QByteArray>([&] { return ScreenshotRenderer::render(full, size); }));
        }
    }
}
