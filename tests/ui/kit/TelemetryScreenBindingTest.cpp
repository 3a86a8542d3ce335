/*
 * Follows the current telemetry screen while two bound widgets are shown, changed, destroyed and
 * hidden. The shared tracker is asked for the current screen after each step, and the recorder
 * supplies the full sequence of reports at the end.
 */
#include "app/ui/kit/TelemetryScreenBinding.h"

#include "app/core/TelemetryScreenTracker.h"
#include "tests/core/TelemetryRecorders.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QStringList reportedScreens(const coretest::ScopedTelemetry &t)
{
    QStringList names;
    for (const auto &tracked : t.framework->tracked)
        names << tracked.name;
    return names;
}

// The second round picks up events posted by handlers during the first.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

TEST(TelemetryScreenBinding, ShownWidgetsAreTheCurrentScreen)
{
    coretest::ScopedTelemetry t;
    auto *browser = new QWidget();
    TelemetryScreenBinding::attach(browser, TelemetryScreen::projectBrowser);
    EXPECT_EQ(TelemetryScreenTracker::shared().currentScreen(), std::nullopt);
    browser->show();
    settle();
    EXPECT_EQ(TelemetryScreenTracker::shared().currentScreen(), TelemetryScreen::projectBrowser);

    auto *sheet = new QWidget();
    auto *binding = TelemetryScreenBinding::attach(sheet, TelemetryScreen::editorListing);
    sheet->show();
    settle();
    // Settling before this change lets the listing screen be reported by itself; the final list
    // expects both editor names.
    binding->setScreen(TelemetryScreen::editorScreenshots);
    settle();
    EXPECT_EQ(TelemetryScreenTracker::shared().currentScreen(), TelemetryScreen::editorScreenshots);

    delete sheet; // destroyed while shown: unregistered
    settle();
    EXPECT_EQ(TelemetryScreenTracker::shared().currentScreen(), TelemetryScreen::projectBrowser);
    browser->hide();
    settle();
    EXPECT_EQ(TelemetryScreenTracker::shared().currentScreen(), std::nullopt);
    delete browser;
    settle();
    // Returning to the browser counts as a new report, so its name appears twice, while hiding the
    // last widget adds no entry.
    EXPECT_EQ(reportedScreens(t),
        (QStringList {"project_browser", "editor_listing", "editor_screenshots", "project_browser"}));
}
