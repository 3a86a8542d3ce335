/*
 * Exercises a release's numbers, notes, status and Apple device plans. Values for one store are
 * optional and lie over shared ones, and device plans add a further level for Apple devices other
 * than the iPhone; getters resolve these levels, while setters choose which one is written. Labels
 * and the live status also depend on the owning project, so those tests append the release to a
 * project first. The labels read a process-wide remote flag as well, which a scoped helper sets
 * and clears.
 */
#include "app/model/Release.h"

#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Part = Release::DevicePart;

LocaleTexts notes(const char *text)
{
    return LocaleTexts {{LocaleCode("en-US"), QString::fromUtf8(text)}};
}

// Turns the remote "enable_google" switch on for one test.
struct GoogleSwitch
{
    // Only one key is answered; any other gets no value. `on` is captured by value because the
    // installed function outlives this constructor.
    explicit GoogleSwitch(bool on)
    {
        RemoteFlags::install([on](const QString &key) -> std::optional<bool> {
            if (key == "enable_google")
                return on;
            return std::nullopt;
        });
    }
    // Installs an empty function so the switch does not leak into later tests. It does not restore
    // an earlier one, so two switches must not overlap in scope.
    ~GoogleSwitch() { RemoteFlags::install({}); }
};

std::shared_ptr<Project> projectWith(QList<TargetPlatform> platforms)
{
    return Project::make("P", std::move(platforms), {LocaleCode("en-US")}, LocaleCode("en-US"), "");
}

TEST(Release, StoreNumbersFallBackToTheSharedOnes)
{
    auto release = Release::make("2.0");
    EXPECT_EQ(release->storeVersion(PlatformFamily::google), "2.0");
    // Passing an empty text differs from leaving the field unset: it hides the shared "2.0".
    release->setPlayStoreVersion(QString(""));
    EXPECT_EQ(release->storeVersion(PlatformFamily::google), ""); // an empty text is a value
    EXPECT_EQ(release->storeBuildNumber(PlatformFamily::apple), "");

    release->setBuildNumber(QString("7"));
    release->setStoreBuildNumber("12", PlatformFamily::apple);
    EXPECT_EQ(release->storeBuildNumber(PlatformFamily::apple), "12");
    // Through this setter an empty text clears the store's own number, so the getter falls back to
    // the shared "7" instead of returning "".
    release->setStoreBuildNumber("", PlatformFamily::apple);
    EXPECT_EQ(release->appStoreBuildNumber(), std::nullopt);
    EXPECT_EQ(release->storeBuildNumber(PlatformFamily::apple), "7");
}

TEST(Release, ReleaseNotesAreSharedUntilSeparated)
{
    auto release = Release::make("1.0");
    // While the notes are shared, a write for Google lands in the shared text, which Apple reads
    // too.
    release->setWhatsNew(notes("Shared"), PlatformFamily::google);
    EXPECT_EQ(release->whatsNew(), notes("Shared"));

    // Separating copies the shared notes into the Play notes, so both stores start out with the
    // same text.
    release->setWhatsNewSeparated(true);
    EXPECT_EQ(release->whatsNewPlay(), notes("Shared"));
    release->setWhatsNew(notes("Play only"), PlatformFamily::google);
    release->setWhatsNewSeparated(true); // no second copy
    EXPECT_EQ(release->whatsNewText(PlatformFamily::google), notes("Play only"));
    EXPECT_EQ(release->whatsNewText(PlatformFamily::apple), notes("Shared"));

    // Joining again discards the Play notes; "Play only" is lost and the shared text applies to
    // both.
    release->setWhatsNewSeparated(false);
    EXPECT_TRUE(release->whatsNewPlay().isEmpty());
    EXPECT_EQ(release->whatsNewText(PlatformFamily::google), notes("Shared"));
}

TEST(Release, LabelsFollowTheProjectsFamiliesAndTheGoogleSwitch)
{
    struct Case
    {
        bool google;
        QList<TargetPlatform> platforms;
        const char *appStore, *play;
        const char *version;
    };
    // With the switch off even an Android-only project shows the App Store number. With it on, the
    // project's families decide: one family shows its own number, two show both around a middle
    // dot, and two equal numbers appear once.
    const Case cases[] = {
        {false, {TargetPlatform::android}, "1.2", "1.3", "1.2"},
        {true, {TargetPlatform::android}, "1.2", "1.3", "1.3"},
        {true, {TargetPlatform::ios}, "1.2", "1.3", "1.2"},
        {true, {TargetPlatform::ios, TargetPlatform::chromeOS}, "1.2", "1.3", "1.2 \u00B7 1.3"},
        {true, {TargetPlatform::ios, TargetPlatform::android}, "1.2", "1.2", "1.2"},
    };
    for (const auto &c : cases) {
        // Must be alive while `versionLabel` is called below; it is cleared at the end of each
        // round.
        GoogleSwitch flag(c.google);
        auto project = projectWith(c.platforms);
        auto release = Release::make("1.0");
        release->setAppStoreVersion(QString(c.appStore));
        release->setPlayStoreVersion(QString(c.play));
        project->appendRelease(release);
        EXPECT_EQ(release->versionLabel(), QString::fromUtf8(c.version)) << c.version;
    }

    GoogleSwitch on(true);
    auto release = Release::make("1.0");
    EXPECT_EQ(release->versionLabel(), "1.0"); // no project
    auto both = projectWith({TargetPlatform::ios, TargetPlatform::android});
    both->appendRelease(release);
    // Only the Play build is set, so the label is "42" alone, without a separator for the empty
    // Apple side.
    release->setPlayStoreBuildNumber(QString("42"));
    EXPECT_EQ(release->buildLabel(), "42");
    release->setAppStoreBuildNumber(QString("41"));
    EXPECT_EQ(release->buildLabel(), "41 \u00B7 42");
}

TEST(Release, GoingLiveDemotesTheProjectsOtherLiveRelease)
{
    auto project = projectWith({TargetPlatform::ios});
    auto first = Release::make("1.0");
    auto second = Release::make("2.0");
    project->appendRelease(first);
    project->appendRelease(second);
    first->setStatus(ReleaseStatus::live);
    const QDateTime stamped = first->updatedAt();

    // A project keeps one live release: promoting the second turns the first into released,
    // through the project they share.
    second->setStatus(ReleaseStatus::live);
    EXPECT_EQ(first->status(), ReleaseStatus::released);
    EXPECT_EQ(second->status(), ReleaseStatus::live);

    const QDateTime before = second->updatedAt();
    // The date is moved back a minute so that a fresh stamp would be noticed; two stamps taken in
    // quick succession could be equal.
    second->setUpdatedAt(before.addSecs(-60));
    second->setStatus(ReleaseStatus::live); // same status: nothing changes, not even the date
    EXPECT_EQ(second->updatedAt(), before.addSecs(-60));
    // Demotion may happen within the same clock tick as the first stamp, hence "not earlier"
    // rather than "later".
    EXPECT_GE(first->updatedAt(), stamped);
}

TEST(Release, DevicePlansSetApartAndJoinBack)
{
    auto release = Release::make("3.0");
    // iPhone never has a plan; its setters write the release's own fields.
    release->setDevicePartLinked(false, Part::numbers, AppleDevice::iphone);
    EXPECT_EQ(release->appleDevicePlan(AppleDevice::iphone), std::nullopt);
    release->setDeviceVersion("3.1", AppleDevice::iphone);
    EXPECT_EQ(release->appStoreVersion(), QString("3.1"));
    release->setDeviceBuildNumber("", AppleDevice::iphone);
    EXPECT_EQ(release->appStoreBuildNumber(), std::nullopt);

    // Setting numbers apart with no build number anywhere stores an empty build.
    release->setDevicePartLinked(false, Part::numbers, AppleDevice::mac);
    ASSERT_TRUE(release->appleDevicePlan(AppleDevice::mac));
    EXPECT_EQ(release->appleDevicePlan(AppleDevice::mac)->build, QString(""));
    // Setting apart copies the release's current numbers, here 3.1 and no build. The part is then
    // separate but does not differ until one side is edited.
    EXPECT_FALSE(release->devicePartDiffers(Part::numbers, AppleDevice::mac));
    // In a plan an empty build stays stored as an empty text, whereas the same call for the iPhone
    // above cleared the release's field.
    release->setDeviceBuildNumber("", AppleDevice::mac);
    EXPECT_EQ(release->appleDevicePlan(AppleDevice::mac)->build, QString(""));
    release->setDeviceVersion("3.2", AppleDevice::mac);
    EXPECT_TRUE(release->devicePartDiffers(Part::numbers, AppleDevice::mac));
    EXPECT_EQ(release->deviceVersion(AppleDevice::mac), "3.2");
    // The TV's numbers were never set apart, so they still follow the release's 3.1 and not the
    // Mac's 3.2.
    EXPECT_EQ(release->deviceVersion(AppleDevice::tv), "3.1");

    release->setPromoText(notes("Shared promo"));
    release->setDevicePartLinked(false, Part::promoText, AppleDevice::tv);
    release->setDevicePromoText(notes("TV promo"), AppleDevice::tv);
    EXPECT_EQ(release->devicePromoText(AppleDevice::tv), notes("TV promo"));
    EXPECT_EQ(release->promoText(), notes("Shared promo"));
    EXPECT_TRUE(release->devicePartDiffers(Part::promoText, AppleDevice::tv));

    // Joining back the last set-apart parts leaves no plan data at all.
    release->setDevicePartLinked(true, Part::numbers, AppleDevice::mac);
    // The Mac's plan is already gone, so this removes the last one. The stored data must then be
    // unset, not an encoded empty object.
    release->setDevicePartLinked(true, Part::promoText, AppleDevice::tv);
    EXPECT_EQ(release->appleDevicePlansData(), std::nullopt);
    EXPECT_TRUE(release->appleDevicePlans().isEmpty());
}

TEST(Release, UndecodablePlanBytesReadAsNoPlans)
{
    auto release = Release::make("1.0");
    release->setPromoText(notes("Promo"));
    // Bytes that are not JSON raise no error: every part of every device counts as linked and
    // reads the release's own values.
    release->setAppleDevicePlansData(QByteArray("{not json"));
    for (AppleDevice device : allCases<AppleDevice>()) {
        for (Part part : {Part::numbers, Part::whatsNew, Part::promoText})
            EXPECT_TRUE(release->isDevicePartLinked(part, device));
        EXPECT_EQ(release->devicePromoText(device), notes("Promo"));
    }
    // The next plan write replaces the bytes.
    release->setDevicePartLinked(false, Part::whatsNew, AppleDevice::vision);
    EXPECT_EQ(release->appleDevicePlans().keys(), QStringList({"vision"}));
}

TEST(Release, PlanBytesUseLocaleArraysAndLeaveOutEmptyFields)
{
    Release::DevicePlans plans;
    // The four values are the version, the build, the notes and the promo text; the two unset ones
    // must not appear in the JSON as members.
    plans.insert("mac", {QString("1.0"), std::nullopt, notes("Mac notes"), std::nullopt});
    const QJsonObject json = QJsonDocument::fromJson(Release::encodePlans(plans)).object();
    const QJsonObject mac = json["mac"].toObject();
    EXPECT_EQ(mac.keys(), QStringList({"version", "whatsNew"}));
    // Texts by locale are stored as a flat array of locale followed by text, not as an object
    // keyed by locale.
    EXPECT_EQ(mac["whatsNew"], QJsonValue(QJsonArray({"en-US", "Mac notes"})));
    EXPECT_EQ(Release::decodePlans(Release::encodePlans(plans)), plans);
}

} // namespace
