#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/AppBackground.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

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

} // namespace

// The page fades into the window's background at an edge only while more lies beyond it: the last
// line at the edge is the background itself, the page shows whole above the fade, and the fade
// takes no clicks.
TEST(EdgeFade, APageFadesIntoTheBackgroundWhereMoreLiesBeyond)
{
    AppBackground window;
    window.resize(400, 300);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(&window);
    QScrollArea &area = *scroll;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }"));
    area.setWidget(new WhitePage);
    column->addWidget(scroll);
    EdgeFade::attachOverBackground(&area, 28);
    window.show();
    QCoreApplication::processEvents();

    QWidget *top = fadeAt(area, true);
    QWidget *bottom = fadeAt(area, false);
    ASSERT_TRUE(top && bottom);
    EXPECT_FALSE(top->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_TRUE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QImage shot = window.grab().toImage();
    const QImage background = AppBackground::render(window.size()).toImage();
    const int last = area.viewport()->geometry().bottom();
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
