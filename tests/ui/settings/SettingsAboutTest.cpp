#include "app/core/AppUpdate.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/ui/settings/SettingsHome.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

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
    const QUrl page(QStringLiteral("https://downloads.example.org/brevano"));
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

// Rows with only a title (no status, no detail) take their full height like the others, and the
// page ends at the About card instead of scrolling on into empty space.
TEST_F(SettingsAboutTest, EveryAboutRowIsShownWholeAndThePageEndsAtTheLastRow)
{
    UserDefaults::standard().setValue(AppUpdate::downloadPageUrlKey(), QStringLiteral("http://127.0.0.1:9/brevano"));
    SettingsHome home(*store.container()->mainContext(), store, {});
    for (const QSize size : {QSize(860, 900), QSize(1000, 650), QSize(600, 500)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        SettingsHomeWidget widget(&home, {});
        widget.resize(size);
        widget.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        SettingsRow *last = nullptr;
        for (const char *name : {"tutorial", "rate", "privacy", "terms", "contact", "version"}) {
            SCOPED_TRACE(name);
            auto *row = widget.findChild<SettingsRow *>(QString::fromLatin1(name));
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(row->isVisible());
            EXPECT_GE(row->height(), row->minimumSizeHint().height());
            EXPECT_GT(row->minimumSizeHint().height(), 0);
            last = row;
        }
        auto *scroll = widget.findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        QScrollBar *bar = scroll->verticalScrollBar();
        if (size.height() < 600)
            ASSERT_GT(bar->maximum(), 0);
        if (bar->maximum() == 0)
            continue;
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // Scrolled to the end, no more than the column's bottom padding lies under the last row.
        const int lastBottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
        EXPECT_LE(scroll->viewport()->height() - lastBottom, 16);
        EXPECT_GE(scroll->viewport()->height(), lastBottom);
    }
}
