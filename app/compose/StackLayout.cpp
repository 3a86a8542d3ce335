/*
 * Pure arithmetic for placing items along one axis and fitting rectangles into a space. For a
 * stack, distribute first chooses the lengths, and offsets then turns lengths into start
 * positions; both need the same spacing for the row to fill the space as planned. The functions
 * share no state.
 */
#include "app/compose/StackLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<double> StackLayout::distribute(double available, double spacing, const std::vector<Child> &children)
{
    const size_t n = children.size();
    std::vector<double> lengths(n, 0.0);
    if (n == 0)
        return lengths;

    // Spacing lies only between children. n is at least 1 here; at 0 the unsigned n - 1 would wrap
    // round.
    double remaining = available - spacing * double(n - 1);
    // Everyone is promised their minimum first.
    for (size_t i = 0; i < n; ++i) {
        // Minimums are kept even if they don't fit: remaining then goes negative, nobody gets
        // extra and the row overflows.
        lengths[i] = std::max(0.0, children[i].minLength);
        remaining -= lengths[i];
    }

    std::vector<int> priorities;
    for (const auto &c : children)
        priorities.push_back(c.priority);
    // Distinct priorities, highest first: a group takes its extra before lower ones see what is
    // left.
    std::sort(priorities.begin(), priorities.end(), std::greater<>());
    priorities.erase(std::unique(priorities.begin(), priorities.end()), priorities.end());

    for (int priority : priorities) {
        std::vector<size_t> group;
        for (size_t i = 0; i < n; ++i)
            if (children[i].priority == priority)
                group.push_back(i);
        // Least flexible first, so the most flexible child takes what the others leave.
        std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) {
            const double fa = children[a].maxLength - children[a].minLength;
            const double fb = children[b].maxLength - children[b].minLength;
            return fa < fb;
        });
        size_t left = group.size();
        for (size_t i : group) {
            const double extraRoom = std::max(0.0, children[i].maxLength - lengths[i]);
            // Equal share among those still waiting. With 100 available, spacing 10 and three
            // children of minimum 0 and maximums 20, 500 and 500, 80 is left: the first is offered
            // 26.7 but takes 20, and the others get 30 each.
            const double share = remaining > 0 ? remaining / double(left) : 0.0;
            const double extra = std::min(extraRoom, share);
            lengths[i] += extra;
            remaining -= extra;
            --left;
        }
    }
    return lengths;
}

std::vector<double> StackLayout::offsets(double origin, double spacing, const std::vector<double> &lengths)
{
    std::vector<double> result;
    result.reserve(lengths.size());
    double at = origin;
    for (double length : lengths) {
        result.push_back(at);
        // Lengths 20 and 30 with spacing 10 start at origin and origin + 30.
        at += length + spacing;
    }
    return result;
}

double StackLayout::align(double origin, double containerLength, double length, Alignment alignment)
{
    switch (alignment) {
    case Alignment::leading:
        return origin;
    case Alignment::trailing:
        return origin + containerLength - length;
    case Alignment::center:
        break;
    }
    // A child longer than its container sticks out equally on both sides.
    return origin + (containerLength - length) / 2.0;
}

QRectF StackLayout::aspectFit(double aspect, const QRectF &space)
{
    // Written as a negation so that NaN is refused too.
    if (!(aspect > 0) || !std::isfinite(aspect) || space.width() <= 0 || space.height() <= 0)
        return QRectF(space.center(), QSizeF(0, 0));
    double width = space.width();
    double height = width / aspect;
    // Full width is tried first. Aspect 0.5 in a 100 x 100 space would be 200 high, so it becomes
    // 50 x 100, moved in by 25.
    if (height > space.height()) {
        height = space.height();
        width = height * aspect;
    }
    return QRectF(
        space.x() + (space.width() - width) / 2.0, space.y() + (space.height() - height) / 2.0, width, height);
}

QRectF StackLayout::aspectFill(const QSizeF &content, const QRectF &space)
{
    if (content.width() <= 0 || content.height() <= 0 || space.width() <= 0 || space.height() <= 0)
        return QRectF(space.center(), QSizeF(0, 0));
    // The larger ratio covers both sides, so the result can overhang the space: 100 x 50 content
    // in 100 x 100 scales by 2 and starts 50 left of it.
    const double scale = std::max(space.width() / content.width(), space.height() / content.height());
    const double width = content.width() * scale;
    const double height = content.height() * scale;
    return QRectF(
        space.x() + (space.width() - width) / 2.0, space.y() + (space.height() - height) / 2.0, width, height);
}

QRectF StackLayout::inset(const QRectF &rect, double left, double top, double right, double bottom)
{
    // Insets wider than the rectangle give length 0, but the corner still moves by the full left
    // and top.
    const double width = std::max(0.0, rect.width() - left - right);
    const double height = std::max(0.0, rect.height() - top - bottom);
    return QRectF(rect.x() + left, rect.y() + top, width, height);
}
