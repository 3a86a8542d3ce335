#include "app/compose/ContinuousCorners.h"
#include "app/compose/PerspectiveTilt.h"
#include "app/compose/StackLayout.h"

#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>

TEST(StackLayout, FixedChildrenFirstThenPriorityTakesTheRest)
{
    using C = StackLayout::Child;
    // Headline (fixed 100), spacer (flexible), device (flexible up to 500, served first).
    auto lengths = StackLayout::distribute(1000, 10, {C::fixed(100), C::flexible(0), C::flexible(0, 500, 1)});
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_DOUBLE_EQ(lengths[0], 100);
    EXPECT_DOUBLE_EQ(lengths[2], 500);
    EXPECT_DOUBLE_EQ(lengths[1], 1000 - 20 - 100 - 500);

    // The device can use everything: the spacer shrinks to its minimum.
    lengths = StackLayout::distribute(1000, 10, {C::fixed(100), C::flexible(0), C::flexible(0, 5000, 1)});
    EXPECT_DOUBLE_EQ(lengths[1], 0);
    EXPECT_DOUBLE_EQ(lengths[2], 880);

    // Equal flexible children share evenly; minimums are kept even when the stack overflows.
    lengths = StackLayout::distribute(300, 0, {C::flexible(), C::flexible(), C::flexible()});
    EXPECT_DOUBLE_EQ(lengths[0], 100);
    EXPECT_DOUBLE_EQ(lengths[2], 100);
    lengths = StackLayout::distribute(50, 10, {C::fixed(40), C::flexible(30)});
    EXPECT_DOUBLE_EQ(lengths[0], 40);
    EXPECT_DOUBLE_EQ(lengths[1], 30);
}

TEST(StackLayout, AlignAndOffsets)
{
    using A = StackLayout::Alignment;
    EXPECT_DOUBLE_EQ(StackLayout::align(10, 100, 40, A::leading), 10);
    EXPECT_DOUBLE_EQ(StackLayout::align(10, 100, 40, A::center), 40);
    EXPECT_DOUBLE_EQ(StackLayout::align(10, 100, 40, A::trailing), 70);
    const auto at = StackLayout::offsets(5, 10, {20, 0, 30});
    EXPECT_EQ(at, (std::vector<double> {5, 35, 45}));
}

TEST(StackLayout, AspectFitAndFill)
{
    // Portrait iPhone offered a square: 138.4 × 300, centred.
    const QRectF fit = StackLayout::aspectFit(1290.0 / 2796.0, QRectF(0, 0, 300, 300));
    EXPECT_NEAR(fit.width(), 138.41, 0.01);
    EXPECT_DOUBLE_EQ(fit.height(), 300);
    EXPECT_NEAR(fit.center().x(), 150, 1e-9);

    // A wide image on a tall canvas fills the height and is cut equally left and right.
    const QRectF fill = StackLayout::aspectFill(QSizeF(2000, 1000), QRectF(0, 0, 1290, 2796));
    EXPECT_DOUBLE_EQ(fill.height(), 2796);
    EXPECT_DOUBLE_EQ(fill.width(), 5592);
    EXPECT_NEAR(fill.left(), -(5592 - 1290) / 2.0, 1e-9);

    EXPECT_TRUE(StackLayout::aspectFit(0, QRectF(0, 0, 10, 10)).isEmpty());
    EXPECT_TRUE(StackLayout::aspectFit(1, QRectF(0, 0, 0, 10)).isEmpty());
    EXPECT_EQ(StackLayout::inset(QRectF(0, 0, 10, 10), 8, 0, 8, 0).width(), 0);
}

TEST(ContinuousCorners, CornersEaseInEarlierThanCircularArcs)
{
    const QRectF rect(0, 0, 200, 400);
    const double r = 40;
    const QPainterPath squircle = ContinuousCorners::roundedRect(rect, r);
    QPainterPath circular;
    circular.addRoundedRect(rect, r, r);

    EXPECT_NEAR(squircle.boundingRect().left(), 0, 1e-6);
    EXPECT_NEAR(squircle.boundingRect().bottom(), 400, 1e-6);
    EXPECT_TRUE(squircle.contains(rect.center()));
    // Deep in a corner: outside both shapes.
    EXPECT_FALSE(squircle.contains(QPointF(0.2 * r, 0.2 * r)));
    EXPECT_FALSE(squircle.contains(QPointF(200 - 0.2 * r, 400 - 0.2 * r)));
    // Just past where a circular corner ends, the continuous one still curves away from the edge.
    const QPointF nearEdge(1.0 * r, 0.004 * r);
    EXPECT_TRUE(circular.contains(nearEdge));
    EXPECT_FALSE(squircle.contains(nearEdge));
    // On the diagonal both pass about 0.29 r from the corner.
    EXPECT_TRUE(squircle.contains(QPointF(0.31 * r, 0.31 * r)));
    EXPECT_FALSE(squircle.contains(QPointF(0.27 * r, 0.27 * r)));

    // Too small for the curve: circular corners of at most half the shorter side.
    const QPainterPath tight = ContinuousCorners::roundedRect(QRectF(0, 0, 20, 100), 30);
    EXPECT_TRUE(tight.contains(QPointF(10, 50)));
    EXPECT_FALSE(tight.contains(QPointF(1, 1)));
    EXPECT_TRUE(ContinuousCorners::roundedRect(QRectF(0, 0, 0, 10), 4).isEmpty());

    const QPainterPath pill = ContinuousCorners::capsule(QRectF(0, 0, 100, 20));
    EXPECT_TRUE(pill.contains(QPointF(50, 10)));
    EXPECT_FALSE(pill.contains(QPointF(1, 1)));
    EXPECT_TRUE(pill.contains(QPointF(1, 10)));
}

TEST(PerspectiveTilt, TurnsTheNamedEdgeAwayAndKeepsTheCentre)
{
    const QRectF rect(0, 0, 200, 400);
    const QTransform y = PerspectiveTilt::transform(rect, 20, PerspectiveTilt::Axis::vertical, 0.6);
    EXPECT_TRUE(y.isAffine() == false);
    const QPointF c = y.map(rect.center());
    EXPECT_NEAR(c.x(), 100, 1e-9);
    EXPECT_NEAR(c.y(), 200, 1e-9);
    // Right edge turned away: shorter than the left edge.
    const double left = y.map(rect.bottomLeft()).y() - y.map(rect.topLeft()).y();
    const double right = y.map(rect.bottomRight()).y() - y.map(rect.topRight()).y();
    EXPECT_GT(left, 400);
    EXPECT_LT(right, 400);

    // Horizontal axis: the top leans back (narrower than the bottom).
    const QTransform x = PerspectiveTilt::transform(rect, 20, PerspectiveTilt::Axis::horizontal, 0.6);
    const double top = x.map(rect.topRight()).x() - x.map(rect.topLeft()).x();
    const double bottom = x.map(rect.bottomRight()).x() - x.map(rect.bottomLeft()).x();
    EXPECT_LT(top, 200);
    EXPECT_GT(bottom, 200);

    // The eye is max(w, h) / perspective away; a point on the axis keeps its place.
    EXPECT_DOUBLE_EQ(PerspectiveTilt::eyeDistance(rect, 0.6), 400 / 0.6);
    const double d = 400 / 0.6;
    const double s = std::sin(20 * M_PI / 180), co = std::cos(20 * M_PI / 180);
    const QPointF topRight = y.map(rect.topRight());
    EXPECT_NEAR(topRight.x(), 100 + 100 * co / (1 + 100 * s / d), 1e-9);

    EXPECT_TRUE(PerspectiveTilt::transform(rect, 0, PerspectiveTilt::Axis::vertical, 0.6).isIdentity());
    EXPECT_TRUE(PerspectiveTilt::transform(rect, std::nan(""), PerspectiveTilt::Axis::vertical, 0.6).isIdentity());
}
