/*
 * Pins the wording and links shown when a store accepts a key that cannot reach the app. Each test
 * builds a gap from a store, a purpose, an app identifier, an optional account and the store's own
 * reply, then compares the texts it gives. The steps vary with the purpose for the Play Store but
 * not for App Store Connect, and one Play step varies with whether the account is known.
 */
#include "app/secrets/StoreAccessGap.h"

#include <gtest/gtest.h>

using Gap = StoreAccessGap;

TEST(StoreAccessGap, DescriptionsNameTheIdentifierUnchanged)
{
    // The identifier has capitals so that any change of case on its way into the text would show.
    const Gap appStore(Gap::Store::appStore, Gap::Purpose::importing, QStringLiteral("Com.Example.App"), std::nullopt,
        QStringLiteral("403 FORBIDDEN"));
    EXPECT_EQ(appStore.errorDescription(),
        QStringLiteral("App Store Connect accepted the key, so the key itself is "
                       "fine. It just can't see Com.Example.App app."));
    // The store's reply comes back word for word as both the reason and the detail.
    EXPECT_EQ(appStore.failureReason(), QStringLiteral("403 FORBIDDEN"));
    EXPECT_EQ(appStore.detail(), QStringLiteral("403 FORBIDDEN"));
    EXPECT_EQ(appStore.title(), QStringLiteral("Give this key access to the app"));
    EXPECT_EQ(appStore.consoleLink().title, QStringLiteral("Open App Store Connect"));
    // Just the path is compared, so this does not check the host or a query.
    EXPECT_EQ(appStore.consoleLink().url.path(), QStringLiteral("/access/integrations/api"));

    const Gap play(Gap::Store::playStore, Gap::Purpose::publishing, QStringLiteral("com.Example.app"),
        QStringLiteral("bot@p.iam.gserviceaccount.com"), QStringLiteral("The caller does not have permission"));
    EXPECT_EQ(play.errorDescription(),
        QStringLiteral("The Play Store accepted the key, so the account itself is fine. What's missing is "
                       "access to com.Example.app for the service account inside it."));
    EXPECT_EQ(play.title(), QStringLiteral("Give this service account access to the app"));
    EXPECT_EQ(play.consoleLink().title, QStringLiteral("Open Play Console"));
    EXPECT_EQ(play.consoleLink().url.path(), QStringLiteral("/console"));
    EXPECT_TRUE(play.closingNote().contains(QStringLiteral("case sensitive")));
}

TEST(StoreAccessGap, AppStoreStepsDoNotDependOnThePurpose)
{
    const Gap importing(
        Gap::Store::appStore, Gap::Purpose::importing, QStringLiteral("com.example.app"), std::nullopt, {});
    const Gap publishing(
        Gap::Store::appStore, Gap::Purpose::publishing, QStringLiteral("com.example.app"), std::nullopt, {});
    // Stops the test here if the count is wrong, since the index used below would then be out of
    // range.
    ASSERT_EQ(importing.steps().size(), 5);
    EXPECT_EQ(importing.steps(), publishing.steps());
    // Index 3 is the fourth step, where the identifier is filled in.
    EXPECT_EQ(importing.steps()[3],
        QStringLiteral("If that key can only see selected apps, add com.example.app to its list."));
}

TEST(StoreAccessGap, PlayStepsDifferByPurposeOnlyInTheFifthAndSeventh)
{
    const Gap importing(Gap::Store::playStore, Gap::Purpose::importing, QStringLiteral("com.example.app"),
        QStringLiteral("bot@p.iam.gserviceaccount.com"), {});
    const Gap publishing(Gap::Store::playStore, Gap::Purpose::publishing, QStringLiteral("com.example.app"),
        QStringLiteral("bot@p.iam.gserviceaccount.com"), {});
    const QStringList a = importing.steps(), b = publishing.steps();
    ASSERT_EQ(a.size(), 7);
    ASSERT_EQ(b.size(), 7);
    // Checks both directions: indexes 4 and 6, the fifth and seventh steps, must differ, and the
    // other five must be equal. A purpose that no longer changed one of those two would fail as
    // well.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i] == b[i], i != 4 && i != 6) << "step " << i + 1;
    EXPECT_EQ(a[6], QStringLiteral("Give it a minute to take effect, then import again."));
    EXPECT_EQ(b[6], QStringLiteral("Give it a minute to take effect, then publish again."));
    // Publishing needs a release permission, so its fifth step has to name it.
    EXPECT_TRUE(b[4].contains(QStringLiteral("Release to production")));
    // The account's address is put into the third step, so the reader knows which entry to look
    // for.
    EXPECT_EQ(a[2],
        QStringLiteral("Look for bot@p.iam.gserviceaccount.com in the list. If it isn't there, press "
                       "Invite new user and paste that address in."));
}

TEST(StoreAccessGap, PlayGapWithoutAccountPointsAtClientEmail)
{
    // With no account given, the third step describes where to find the address instead of showing
    // it. The description takes the address's place in the same sentence, which is why "in the
    // list" follows it directly.
    const Gap gap(Gap::Store::playStore, Gap::Purpose::importing, QStringLiteral("com.example.app"), std::nullopt, {});
    EXPECT_EQ(gap.steps()[2],
        QStringLiteral("Look for the service account address, which is the client_email value inside the JSON "
                       "key file you connected in the list. If it isn't there, press Invite new user and paste "
                       "that address in."));
}
