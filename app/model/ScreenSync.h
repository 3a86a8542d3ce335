#pragma once

#include "app/model/ScreenAction.h"
#include "app/model/ScreenChange.h"

#include <QList>

// The plan for sending only what changed in one store slot (one screenshot set of one platform
// and locale): which positions to upload, which live screenshots to delete, and the order the
// slot ends in. Pure functions; lists are indexed by screen position from 0. Inputs that break
// a precondition (lists of different lengths, a position outside a list) never read outside a
// list: missing entries count as `same` changes, `keep` actions and switched-off includes.
namespace ScreenSync {

// One position of a slot's final order.
class Slot
{
public:
    enum class Kind { existing, uploaded };

    // The live screenshot at `position` of the live list stays in the slot.
    static Slot existing(int position) { return Slot(Kind::existing, position); }
    // The image uploaded from the local file at `position`.
    static Slot uploaded(int position) { return Slot(Kind::uploaded, position); }

    Kind kind() const { return m_kind; }
    int position() const { return m_position; }
    bool isExisting() const { return m_kind == Kind::existing; }
    bool isUploaded() const { return m_kind == Kind::uploaded; }

    friend bool operator==(const Slot &, const Slot &) = default;

private:
    Slot(Kind kind, int position)
        : m_kind(kind)
        , m_position(position)
    { }

    Kind m_kind;
    int m_position;
};

// The action per position from the changes and the user's include switches. App Store Connect
// decides each position by itself; Google Play cannot reorder a slot, so from the first included
// difference on every position is sent again.
QList<ScreenAction> actions(const QList<ScreenChange> &changes, const QList<bool> &include, bool isPlay);

// Positions, ascending, whose action is replace, add or resend: the local files to upload.
QList<int> uploadIndices(const QList<ScreenAction> &actions);

// Positions, ascending, whose action is replace, remove or resend and whose change is not new:
// the live screenshots to delete.
QList<int> deleteIndices(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes);

// What the slot holds afterwards, in position order: `uploaded` for every upload position,
// `existing` for every kept position whose change is not new.
QList<Slot> finalOrder(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes);

// Whether the user may still switch the screen at `position` on or off.
bool isChoice(int position, const QList<ScreenChange> &changes, const QList<ScreenAction> &actions, bool isPlay);

} // namespace ScreenSync
