/*
 * Turns the per-position actions of one slot into the work to do and the order that results. The
 * three functions walk the same positions independently. For keep, replace, remove, add they give
 * uploads 1 and 3, deletions 1 and 2, and the order existing 0, uploaded 1, uploaded 3.
 */
#include "app/play/PlayScreens.h"

namespace PlayScreens::ScreenSync {

namespace {

bool sends(ScreenAction action)
{
    return action == ScreenAction::replace || action == ScreenAction::add || action == ScreenAction::resend;
}

bool changeAt(const QList<ScreenChange> &changes, int index, ScreenChange change)
{
    // A position past the end of changes matches nothing, so a short list is read as "not new".
    return index < changes.size() && changes.at(index) == change;
}

} // namespace

QList<int> uploadIndices(const QList<ScreenAction> &actions)
{
    QList<int> out;
    for (int i = 0; i < actions.size(); ++i) {
        if (sends(actions.at(i)))
            out.append(i);
    }
    return out;
}

QList<int> deleteIndices(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes)
{
    QList<int> out;
    for (int i = 0; i < actions.size(); ++i) {
        const ScreenAction action = actions.at(i);
        const bool takesDown
            = action == ScreenAction::replace || action == ScreenAction::remove || action == ScreenAction::resend;
        // A new position has no live screenshot, so its replace is only an upload.
        if (takesDown && !changeAt(changes, i, ScreenChange::newScreen))
            out.append(i);
    }
    return out;
}

QList<Slot> finalOrder(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes)
{
    QList<Slot> out;
    for (int i = 0; i < actions.size(); ++i) {
        const ScreenAction action = actions.at(i);
        if (sends(action))
            out.append(Slot::uploaded(i));
        else if (action == ScreenAction::keep && !changeAt(changes, i, ScreenChange::newScreen))
            out.append(Slot::existing(i));
    }
    return out;
}

} // namespace PlayScreens::ScreenSync
