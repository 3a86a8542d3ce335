#include "app/core/AppUpdate.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/ui/settings/SettingsHome.h"
#include "tests/support/TempProfile.h"

#include <gtest/gtest.h>

namespace {

class SettingsAboutTest : public testsupport::TempProfileTest
{
protected:
    ProfileStore store {std::make_shared<InMemorySecretStore>(), UserDefaults::standard()};
};

} // namespace

// A package installed here is not reviewed in the App Store: "Rate Brevano" leads to the
// program's own page, the download page of the setting.
TEST_F(SettingsAboutTest, RateBrevanoLeadsToTheProgramsPage)
{
    const QUrl page(QStringLiteral("http://127.0.0.1:9/brevano"));
    UserDefaults::standard().setValue(AppUpdate::downloadPageUrlKey(), page.toString());
    QList<QUrl> opened;
    const UrlOpener::Handler previous = UrlOpener::setHandler([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    SettingsHome home(*store.container()->mainContext(), store, {});
    SettingsHomeWidget widget(&home, {});
    auto *rate = widget.findChild<SettingsRow *>(QStringLiteral("rate"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->statusText(), QStringLiteral("Leave a review on Brevano's web page"));
    rate->click();
    UrlOpener::setHandler(previous);
    EXPECT_EQ(opened, QList<QUrl> {page});
    // The Apple build keeps the App Store's review page.
    EXPECT_EQ(ratingPageURL(UpdateRoad::appStore), appStoreReviewURL());
}
