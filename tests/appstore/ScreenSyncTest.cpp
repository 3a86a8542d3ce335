// The screen-sync plan shared by the App Store and Google Play uploaders.
#include "app/model/ScreenSync.h"

#include <gtest/gtest.h>

using ScreenSync::Slot;
using A = ScreenAction;
using C = ScreenChange;

TEST(ScreenSync, AppStoreDecidesEachPosition)
{
    const QList<C> changes {C::same, C::changed, C::new_, C::removed};
    // The flags say which positions are included, and the last argument is true for Google Play.
    // With everything included, each kind of change gets its own action.
    const auto on = ScreenSync::actions(changes, {true, true, true, true}, false);
    EXPECT_EQ(on, (QList<A> {A::keep, A::replace, A::add, A::remove}));
    EXPECT_EQ(ScreenSync::uploadIndices(on), (QList<int> {1, 2}));
    // A replaced position is in both lists, because its old picture goes and a new one comes. A
    // removed one is only deleted.
    EXPECT_EQ(ScreenSync::deleteIndices(on, changes), (QList<int> {1, 3}));
    EXPECT_EQ(
        ScreenSync::finalOrder(on, changes), (QList<Slot> {Slot::existing(0), Slot::uploaded(1), Slot::uploaded(2)}));

    const auto off = ScreenSync::actions(changes, {false, false, false, false}, false);
    // Changes left out leave the store as it is: the removed picture at 3 stays and the new one at
    // 2 is skipped, so the order goes from 1 to 3.
    EXPECT_EQ(off, (QList<A> {A::keep, A::keep, A::skip, A::keep}));
    EXPECT_EQ(
        ScreenSync::finalOrder(off, changes), (QList<Slot> {Slot::existing(0), Slot::existing(1), Slot::existing(3)}));
}

TEST(ScreenSync, GooglePlaySendsEverythingFromTheFirstIncludedChange)
{
    const QList<C> changes {C::same, C::changed, C::same, C::new_};
    EXPECT_EQ(
        ScreenSync::actions(changes, {true, false, true, true}, true), (QList<A> {A::keep, A::keep, A::keep, A::add}));
    // The first included change is at 1, so the unchanged picture at 2 is resent although its flag
    // is false, while the new one at 3 is still skipped. In the check above, the change at 1 is
    // left out, so nothing before 3 is sent.
    const auto actions = ScreenSync::actions(changes, {true, true, false, false}, true);
    EXPECT_EQ(actions, (QList<A> {A::keep, A::replace, A::resend, A::skip}));
    EXPECT_EQ(ScreenSync::uploadIndices(actions), (QList<int> {1, 2}));
    EXPECT_EQ(ScreenSync::deleteIndices(actions, changes), (QList<int> {1, 2}));
    EXPECT_EQ(ScreenSync::finalOrder(actions, changes),
        (QList<Slot> {Slot::existing(0), Slot::uploaded(1), Slot::uploaded(2)}));

    EXPECT_EQ(ScreenSync::actions(changes, {false, false, false, false}, true),
        (QList<A> {A::keep, A::keep, A::keep, A::skip}));

    // After an included change, a removed picture goes whatever its own flag says, and so it is no
    // choice.
    const QList<C> forced {C::changed, C::removed};
    const auto forcedActions = ScreenSync::actions(forced, {true, false}, true);
    EXPECT_EQ(forcedActions, (QList<A> {A::replace, A::remove}));
    EXPECT_TRUE(ScreenSync::isChoice(0, forced, forcedActions, true));
    EXPECT_FALSE(ScreenSync::isChoice(1, forced, forcedActions, true));
}

TEST(ScreenSync, ChoicesAndEdges)
{
    for (const bool play : {false, true}) {
        EXPECT_TRUE(ScreenSync::actions({}, {}, play).isEmpty());
        EXPECT_TRUE(ScreenSync::finalOrder({}, {}).isEmpty());
        EXPECT_FALSE(ScreenSync::isChoice(0, {C::same, C::changed}, {A::keep, A::replace}, play));
    }
    EXPECT_TRUE(ScreenSync::isChoice(1, {C::same, C::changed}, {A::keep, A::keep}, false));
    // Lists of different lengths read nothing outside them.
    EXPECT_EQ(ScreenSync::actions({C::changed, C::new_}, {true}, false), (QList<A> {A::replace, A::skip}));
    EXPECT_EQ(
        ScreenSync::finalOrder({A::keep, A::keep}, {C::same}), (QList<Slot> {Slot::existing(0), Slot::existing(1)}));
    EXPECT_FALSE(ScreenSync::isChoice(7, {C::changed}, {A::replace}, true));

    EXPECT_EQ(fromRaw<ScreenAction>(u"resend"), A::resend);
    EXPECT_EQ(fromRaw<ScreenAction>(u"Resend"), std::nullopt);
    // The underscore is only there because new is a C++ keyword; the raw name goes without it.
    EXPECT_EQ(rawValue(C::new_), "new");
    EXPECT_EQ(fromRaw<ScreenChange>(u"new"), C::new_);
}
