/*
 * Checks which device slots a project yields, in what order and at what pixel size, and which
 * store's screenshot limit applies to it. A test installs a remote flag lookup where Google
 * platforms matter, builds a project from a platform list and then reads DeviceSlot::slots or
 * StoreScreenLimit::of. The lookup is state outside the fixture object, so the fixture resets it
 * after each test.
 */
#include "app/model/DeviceSlot.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"
#include "app/model/RemoteFlags.h"

#include <QSize>
#include <gtest/gtest.h>

namespace {

const LocaleCode en("en-US");

class DeviceSlotTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so a switch set by one test does not
    // reach the next.
    void TearDown() override { RemoteFlags::install({}); }

    static void googleSwitch(bool on)
    {
        // The lambda copies the flag, since it is called after this function has returned. Other
        // keys get nullopt, which means no remote answer rather than false.
        RemoteFlags::install([on](const QString &key) -> std::optional<bool> {
            if (key == QStringLiteral("enable_google"))
                return on;
            return std::nullopt;
        });
    }
};

TEST_F(DeviceSlotTest, SlotsFollowDeclarationOrderNotStoredOrder)
{
    googleSwitch(true);
    auto project = Project::make("A", {TargetPlatform::android, TargetPlatform::ios}, {en}, en, "");
    const QList<DeviceSlot> slots = DeviceSlot::slots(*project);
    // Must be an ASSERT: with fewer slots the indexing below would run out of range.
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(slots[0].id(), "ios-iphone");
    EXPECT_EQ(slots[1].id(), "android-android-phone");
    EXPECT_EQ(slots[1].orientedSize.width, 1080);
    EXPECT_EQ(slots[1].orientedSize.height, 2400);
}

TEST_F(DeviceSlotTest, GoogleSwitchOffLeavesOnlyApplePlatforms)
{
    googleSwitch(false);
    auto google = Project::make("A", {TargetPlatform::android, TargetPlatform::chromeOS}, {en}, en, "");
    EXPECT_TRUE(DeviceSlot::slots(*google).isEmpty());
    // The limit follows the platforms chosen, not the visible slots: this project has no slots
    // left and still counts as Google Play. A mixed or an empty platform list gives the App Store
    // limit.
    EXPECT_EQ(StoreScreenLimit::of(*google), StoreScreenLimit::googlePlay);
    auto mixed = Project::make("A", {TargetPlatform::android, TargetPlatform::ipados}, {en}, en, "");
    EXPECT_EQ(StoreScreenLimit::of(*mixed), StoreScreenLimit::appStore);
    auto none = Project::make("A", {}, {en}, en, "");
    EXPECT_EQ(StoreScreenLimit::of(*none), StoreScreenLimit::appStore);
}

TEST_F(DeviceSlotTest, OrientationRulesAndOrientedSizes)
{
    auto project = Project::make("A",
        {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::watchos, TargetPlatform::tvos,
            TargetPlatform::visionos, TargetPlatform::macos},
        {en}, en, "");
    // Starts without stored orientations, so ios and ipados, which are not set below, show their
    // defaults: portrait for the phone, landscape for the tablet.
    project->setPlatformOrientations(QMap<TargetPlatform, Orientation> {});
    ProjectPlatforms::setOrientation(*project, Orientation::landscape, TargetPlatform::watchos);
    ProjectPlatforms::setOrientation(*project, Orientation::portrait, TargetPlatform::visionos);
    ProjectPlatforms::setOrientation(*project, Orientation::portrait, TargetPlatform::tvos);
    ProjectPlatforms::setOrientation(*project, Orientation::portrait, TargetPlatform::macos);
    // Keyed by id, so the checks do not depend on slot order. A missing slot yields an invalid
    // QSize and fails its comparison.
    QMap<QString, QSize> sizes;
    for (const DeviceSlot &slot : DeviceSlot::slots(*project))
        sizes.insert(slot.id(), QSize(slot.orientedSize.width, slot.orientedSize.height));
    EXPECT_EQ(sizes.value("ios-iphone"), QSize(1290, 2796));
    EXPECT_EQ(sizes.value("ipados-ipad"), QSize(2752, 2064));
    // The watch and the vision device keep their one orientation although the opposite was
    // requested above, whereas tv and mac swap width and height.
    EXPECT_EQ(sizes.value("watchos-watch"), QSize(422, 514));
    EXPECT_EQ(sizes.value("visionos-vision"), QSize(3840, 2160));
    EXPECT_EQ(sizes.value("tvos-tv"), QSize(2160, 3840));
    EXPECT_EQ(sizes.value("macos-mac"), QSize(1800, 2880));
    EXPECT_EQ(DeviceSlot::make(TargetPlatform::ios, Orientation::landscape).orientedSize.width, 2796);
}

TEST_F(DeviceSlotTest, SlotsDifferingInOrientationShareTheirIdOnly)
{
    const DeviceSlot a = DeviceSlot::make(TargetPlatform::tvos, Orientation::landscape);
    const DeviceSlot b = DeviceSlot::make(TargetPlatform::tvos, Orientation::portrait);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this pins that orientation takes part in it.
    EXPECT_NE(qHash(a), qHash(b));
    // Turning a slot leaves its base size alone: the width stays 3840 even in portrait.
    EXPECT_EQ(b.baseSize.width, 3840);
}

} // namespace
