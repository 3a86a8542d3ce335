/*
 * Plans one slot in two steps. actions() first settles one action per position from the change and
 * the include switch, by separate rules for the two stores. uploadIndices(), deleteIndices() and
 * finalOrder() then only read that action list, and isChoice() reads it to tell which switches
 * still matter. The changes passed to the later calls must be the ones the actions were made from,
 * since positions are matched by index alone.
 */
#include "app/model/ScreenSync.h"

namespace ScreenSync {

namespace {

ScreenChange changeAt(const QList<ScreenChange> &changes, qsizetype position)
{
    return position >= 0 && position < changes.size() ? changes.at(position) : ScreenChange::same;
}

bool includeAt(const QList<bool> &include, qsizetype position)
{
    return position >= 0 && position < include.size() && include.at(position);
}

// Shared by uploadIndices() and finalOrder(), so a position is uploaded exactly when the final
// order holds an uploaded slot for it.
bool uploads(ScreenAction action)
{
    return action == ScreenAction::replace || action == ScreenAction::add || action == ScreenAction::resend;
}

// A switched-off difference leaves the live screenshot in place, but a switched-off new screen has
// nothing live to keep and becomes skip.
ScreenAction appStoreAction(ScreenChange change, bool include)
{
    switch (change) {
    case ScreenChange::same:
        return ScreenAction::keep;
    case ScreenChange::changed:
        return include ? ScreenAction::replace : ScreenAction::keep;
    case ScreenChange::new_:
        return include ? ScreenAction::add : ScreenAction::skip;
    case ScreenChange::removed:
        return include ? ScreenAction::remove : ScreenAction::keep;
    }
    return ScreenAction::keep;
}

ScreenAction untouched(ScreenChange change)
{
    return change == ScreenChange::new_ ? ScreenAction::skip : ScreenAction::keep;
}

// From the first included difference on, only a new screen still obeys its switch. With same,
// changed, same, removed and only position 1 included, the result is keep, replace, resend,
// remove, although position 3 is switched off.
ScreenAction playActionFromFirst(ScreenChange change, bool include)
{
    switch (change) {
    case ScreenChange::same:
        return ScreenAction::resend;
    case ScreenChange::changed:
        return ScreenAction::replace;
    case ScreenChange::new_:
        return include ? ScreenAction::add : ScreenAction::skip;
    case ScreenChange::removed:
        return ScreenAction::remove;
    }
    return ScreenAction::keep;
}

} // namespace

QList<ScreenAction> actions(const QList<ScreenChange> &changes, const QList<bool> &include, bool isPlay)
{
    QList<ScreenAction> out;
    out.reserve(changes.size());
    if (!isPlay) {
        for (qsizetype p = 0; p < changes.size(); ++p)
            out.append(appStoreAction(changes.at(p), includeAt(include, p)));
        return out;
    }
    qsizetype first = -1;
    for (qsizetype p = 0; p < changes.size(); ++p) {
        // Both conditions are needed: an included screen that did not change must not start the
        // resending.
        if (changes.at(p) != ScreenChange::same && includeAt(include, p)) {
            first = p;
            break;
        }
    }
    for (qsizetype p = 0; p < changes.size(); ++p) {
        // When no difference is included, first stays -1 and the whole slot is left untouched.
        if (first < 0 || p < first)
            out.append(untouched(changes.at(p)));
        else
            out.append(playActionFromFirst(changes.at(p), includeAt(include, p)));
    }
    return out;
}

QList<int> uploadIndices(const QList<ScreenAction> &actions)
{
    QList<int> out;
    for (qsizetype p = 0; p < actions.size(); ++p) {
        if (uploads(actions.at(p)))
            out.append(int(p));
    }
    return out;
}

QList<int> deleteIndices(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes)
{
    QList<int> out;
    for (qsizetype p = 0; p < actions.size(); ++p) {
        const ScreenAction action = actions.at(p);
        const bool deletes
            = action == ScreenAction::replace || action == ScreenAction::remove || action == ScreenAction::resend;
        // Replace and resend positions appear in both the delete and the upload list. actions()
        // never gives a new screen one of these three actions, so the last test matters only for
        // lists that do not belong together.
        if (deletes && changeAt(changes, p) != ScreenChange::new_)
            out.append(int(p));
    }
    return out;
}

QList<Slot> finalOrder(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes)
{
    QList<Slot> out;
    for (qsizetype p = 0; p < actions.size(); ++p) {
        const ScreenAction action = actions.at(p);
        // Skip and remove add no slot, and positions are not renumbered: keep, replace, remove,
        // add gives existing 0, uploaded 1, uploaded 3.
        if (uploads(action))
            out.append(Slot::uploaded(int(p)));
        else if (action == ScreenAction::keep && changeAt(changes, p) != ScreenChange::new_)
            out.append(Slot::existing(int(p)));
    }
    return out;
}

bool isChoice(int position, const QList<ScreenChange> &changes, const QList<ScreenAction> &actions, bool isPlay)
{
    const ScreenChange change = changeAt(changes, position);
    if (change == ScreenChange::same)
        return false;
    if (!isPlay)
        return true;
    // The start of the resent part is found again from the actions, because the include list is
    // not passed in.
    qsizetype first = -1;
    for (qsizetype p = 0; p < actions.size(); ++p) {
        const ScreenAction action = actions.at(p);
        if (action == ScreenAction::replace || action == ScreenAction::add || action == ScreenAction::remove
            || action == ScreenAction::resend) {
            first = p;
            break;
        }
    }
    if (first < 0)
        return true;
    // The first acting position stays switchable, so the user can turn it off again. Later changed
    // or removed screens are locked, because playActionFromFirst() ignores their switch.
    return change == ScreenChange::new_ || position <= first;
}

} // namespace ScreenSync
