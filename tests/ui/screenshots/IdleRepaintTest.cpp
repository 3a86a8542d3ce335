// A Screenshots tab left alone paints nothing, and with animations on only the shining buttons
// that can be pressed repaint, at most 30 times a second: counted over one quiet second.
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/AppScreens.h"
#include "app/ui/editor/ScreenPreviewWidget.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/screenshots/ScreenshotsTab.h"
#include "app/ui/screenshots/ScreenshotsTabWidget.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Counts paint events per widget while it lives.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    QHash<QWidget *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *widget = qobject_cast<QWidget *>(watched))
                ++paints[widget];
        return false;
    }
};

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool isShiningButton(QWidget *widget)
{
    auto *button = qobject_cast<BrandButton *>(widget);
    return button && button->buttonStyle().shine && button->isEnabled() && button->isVisible();
}

class IdleRepaintTest : public editortest::EditorTest
{
protected:
    void TearDown() override
    {
        AnimationPolicy::setOverride(std::nullopt);
        EditorTest::TearDown();
    }
};

} // namespace

TEST_F(IdleRepaintTest, AQuietScreenshotsTabPaintsOnlyItsShiningButtons)
{
    // A screenshot in place, so the editor's "Fill with AI" is enabled and shines.
    addScreenshot(editortest::slotOf(TargetPlatform::ios), 1);
    auto *model = new ScreenshotsTab(project);
    ScreenshotsTabWidget::Hosted hosted;
    hosted.screenEditor = [](ScreenshotsTab &tab) { return screenEditorForTab(tab); };
    QWidget window;
    window.resize(1200, 800);
    auto *tab = new ScreenshotsTabWidget(model, std::move(hosted), &window);
    model->setParent(tab);
    tab->resize(window.size());

    for (const bool animations : {false, true}) {
        SCOPED_TRACE(animations ? "animations on" : "animations off");
        AnimationPolicy::setOverride(animations);
        window.show();
        // The first frame and anything it schedules: on a busy machine a late layout pass can
        // land after a fixed pause, so wait (as long as a loaded machine needs) for a stretch
        // without paints.
        runEvents(300);
        if (!animations)
            for (int i = 0; i < 200; ++i) {
                PaintCounter settling;
                runEvents(300);
                if (settling.paints.isEmpty())
                    break;
            }
        PaintCounter counter;
        QElapsedTimer counted;
        counted.start();
        runEvents(1000);
        // At most 30 frames a second over the time the loop really ran (a busy machine wakes the
        // quit timer late), and one frame on the edge.
        const int frames = int(std::ceil(double(counted.elapsed()) * 30.0 / 1000.0)) + 1;
        if (!animations) {
            QStringList painted;
            for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it)
                painted << QStringLiteral("%1 %2 ×%3").arg(it.key()->metaObject()->className(), it.key()->objectName()).arg(it.value());
            EXPECT_TRUE(counter.paints.isEmpty()) << counter.paints.size() << " widgets painted: " << painted.join(", ").toStdString();
            continue;
        }
        bool anyShining = false;
        for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it) {
            QWidget *painted = it.key();
            SCOPED_TRACE(painted->metaObject()->className() + std::string(" ") + painted->objectName().toStdString());
            if (isShiningButton(painted)) {
                anyShining = true;
                EXPECT_LE(it.value(), frames);
                continue;
            }
            // Anything else paints only as the ground under the shining buttons it holds.
            const QList<BrandButton *> buttons = painted->findChildren<BrandButton *>();
            const auto shining = std::count_if(buttons.begin(), buttons.end(), [](BrandButton *b) { return isShiningButton(b); });
            EXPECT_GT(shining, 0);
            EXPECT_LE(it.value(), frames * shining);
        }
        EXPECT_TRUE(anyShining) << "the editor's Fill with AI button shines";
        window.hide();
    }
}
