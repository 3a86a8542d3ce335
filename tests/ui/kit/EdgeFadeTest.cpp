#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/AppBackground.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A tall page of plain white over the window's background.
class WhitePage : public QWidget
{
public:
    WhitePage() { setFixedHeight(1000); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

QWidget *fadeAt(QScrollArea &area, bool top)
{
    QWidget *found = nullptr;
    for (QWidget *child : area.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == area.viewport() || child->parentWidget() != &area || !child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if ((child->y() == area.viewport()->y()) == top)
            found = child;
    }
    return found;
}

// A screen that paints the window background itself, as the project editor does, with the page
// in a frame of its own further in.
class PaintedHost : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        AppBackground::paint(painter, rect());
    }
};

} // namespace

// The page fades into the window's background at an edge only while more lies beyond it: the last
// line at the edge is the background itself, the page shows whole above the fade, and the fade
// takes no clicks. The background is found whether the host is the kit's background widget or a
// screen that paints it itself, wherever the page lies within it.
TEST(EdgeFade, APageFadesIntoTheBackgroundWhereMoreLiesBeyond)
{
    struct Case
    {
        const char *name;
        bool painted; // the host paints the background itself
        int inset; // where the page lies within the host
    };
    const Case cases[] = {{"the kit's background", false, 0}, {"a screen painting the background", true, 0},
        {"a page further in on such a screen", true, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window(c.painted ? static_cast<QWidget *>(new PaintedHost) : new AppBackground);
        window->resize(400, 300);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(c.inset, c.inset, c.inset, c.inset);
        auto *frame = new QWidget(window.get());
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 0);
        column->addWidget(frame);
        auto *scroll = new QScrollArea(frame);
        QScrollArea &area = *scroll;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"));
        area.setWidget(new WhitePage);
        // As the kit's style leaves a page in a clear scroll area: the window shows through.
        area.widget()->setAutoFillBackground(false);
        inner->addWidget(scroll);
        EdgeFade::attachOverBackground(&area, 28);
        window->show();
        QCoreApplication::processEvents();

        QWidget *top = fadeAt(area, true);
        QWidget *bottom = fadeAt(area, false);
        ASSERT_TRUE(top && bottom);
        EXPECT_FALSE(top->isVisible());
        EXPECT_TRUE(bottom->isVisible());
        EXPECT_TRUE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));

        const QImage shot = window->grab().toImage();
        const QImage background = AppBackground::render(window->size()).toImage();
        const int last = area.viewport()->mapTo(window.get(), QPoint(0, area.viewport()->height() - 1)).y();
        const QColor edge = shot.pixelColor(200, last);
        const QColor behind = background.pixelColor(200, last);
        EXPECT_NEAR(edge.red(), behind.red(), 2);
        EXPECT_NEAR(edge.green(), behind.green(), 2);
        EXPECT_NEAR(edge.blue(), behind.blue(), 2);
        EXPECT_EQ(shot.pixelColor(200, last - 40), QColor(Qt::white));

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        EXPECT_TRUE(top->isVisible());
        EXPECT_FALSE(bottom->isVisible());
    }
}
