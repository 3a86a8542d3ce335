#pragma once

#include <QRectF>
#include <QSizeF>
#include <limits>
#include <vector>

// The little layout arithmetic the composition needs: dividing a row or column between fixed and
// flexible children, and fitting or covering a box with a given aspect ratio. Pure functions.
class StackLayout
{
public:
    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    // One child along the stack's axis. A fixed child has minLength == maxLength.
    struct Child
    {
        double minLength = 0;
        double maxLength = unlimited;
        // Higher priorities are offered the space first; the others keep only their minimum
        // until the higher ones are served.
        int priority = 0;

        static Child fixed(double length) { return {length, length, 0}; }
        static Child flexible(double minLength = 0, double maxLength = unlimited, int priority = 0)
        {
            return {minLength, maxLength, priority};
        }
    };

    enum class Alignment { leading, center, trailing };

    // Lengths of the children along the axis, in order, for `available` length with `spacing`
    // between neighbours. Within one priority the least flexible child is served first with an
    // equal share of what is left; a child never gets less than its minimum (the stack may then
    // overflow) nor more than its maximum.
    static std::vector<double> distribute(double available, double spacing, const std::vector<Child> &children);

    // Start offsets along the axis for lengths laid out from `origin` with `spacing`.
    static std::vector<double> offsets(double origin, double spacing, const std::vector<double> &lengths);

    // Where a child of `length` starts inside a container of `containerLength` starting at `origin`.
    static double align(double origin, double containerLength, double length, Alignment alignment);

    // The largest rectangle of `aspect` (width / height) inside `space`, centred. Empty for a
    // non-positive aspect or an empty space.
    static QRectF aspectFit(double aspect, const QRectF &space);

    // `content` scaled (aspect kept) so it covers `space` completely, centred; the overflow lies
    // symmetrically outside `space`.
    static QRectF aspectFill(const QSizeF &content, const QRectF &space);

    // `rect` shrunk by the insets (left, top, right, bottom); never negative in size.
    static QRectF inset(const QRectF &rect, double left, double top, double right, double bottom);
};
