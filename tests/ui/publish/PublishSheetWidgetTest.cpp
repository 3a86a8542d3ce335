#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/publish/PublishSheetWidget.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

using namespace publishtest;

namespace {

class PublishSheetWidgetTest : public PublishSheetFixture
{ };

void rebuild(PublishSheetWidget &widget)
{
    widget.rebuildNow();
}

// A button of the shown content (the replaced content is hidden until it is deleted).
QPushButton *shownButton(const PublishSheetWidget &widget, const QString &name)
{
    for (QPushButton *button : widget.findChildren<QPushButton *>(name))
        if (button->isVisibleTo(&widget))
            return button;
    return nullptr;
}

} // namespace

TEST_F(PublishSheetWidgetTest, TheStepFollowsTheStateAndInterruptionsAreShownOnce)
{
    kittest::RecordedAlerts alerts;
    auto *model = makeSheet().release();
    PublishSheet::ChoiceServices choice;
    choice.scheduleVault = [](const std::shared_ptr<Project> &) {};
    model->setChoiceServices(choice);
    PublishSheetWidget widget(model);
    EXPECT_EQ(widget.step(), QStringLiteral("choosing"));
    auto *primary = shownButton(widget, QStringLiteral("primaryAction"));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text(), QStringLiteral("Publish"));

    model->setListingViolations({{PlatformFamily::apple, de, Listing::Field::name, 40, 30}});
    rebuild(widget);
    EXPECT_EQ(widget.step(), QStringLiteral("listingCheck"));
    EXPECT_EQ(shownButton(widget, QStringLiteral("primaryAction")), nullptr); // no bottom bar
    auto *skip = shownButton(widget, QStringLiteral("skipLocales"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->text(), QStringLiteral("Skip 1 locale and Publish (1 left)"));

    model->setListingViolations({});
    model->setInFlight(true);
    rebuild(widget);
    EXPECT_EQ(widget.step(), QStringLiteral("progress"));
    EXPECT_NE(shownButton(widget, QStringLiteral("cancelRun")), nullptr);
    model->setInFlight(false);

    PublishExporter::Summary summary;
    summary.ascUploaded = 2;
    model->setSummary(summary);
    rebuild(widget);
    EXPECT_EQ(widget.step(), QStringLiteral("success"));
    summary.translationFailures.append({de, QStringLiteral("offline")});
    model->setLastRunWasStoreUpload(true);
    model->setSummary(summary);
    rebuild(widget);
    EXPECT_EQ(widget.step(), QStringLiteral("results"));
    // After a store run there is no folder to open.
    EXPECT_EQ(shownButton(widget, QStringLiteral("openFolder")), nullptr);
    EXPECT_NE(shownButton(widget, QStringLiteral("retryFailed")), nullptr);

    // "Publish failed" once per error; its OK clears it.
    model->setHardError(QStringLiteral("Nothing to send"));
    rebuild(widget);
    rebuild(widget);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().alert.title, QStringLiteral("Publish failed"));
    alerts.answer(0);
    EXPECT_FALSE(model->hardError());
}

TEST_F(PublishSheetWidgetTest, EscapeClosesTheResultsOnceTheRunHasEnded)
{
    auto *model = makeSheet().release();
    QWidget window;
    window.resize(1000, 800);
    auto *widget = new PublishSheetWidget(model);
    SheetHost::of(&window)->present(widget, {QSize(720, 640)});
    window.show();
    QSignalSpy closing(model, &PublishSheet::closeRequested);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);

    PublishExporter::Summary summary;
    summary.translationFailures.append({de, QStringLiteral("offline")});
    for (const bool failed : {true, false}) {
        SCOPED_TRACE(failed ? "results" : "success");
        model->setInFlight(true);
        rebuild(*widget);
        model->setInFlight(false);
        model->setSummary(failed ? summary : PublishExporter::Summary {});
        rebuild(*widget);
        ASSERT_EQ(widget->step(), failed ? QStringLiteral("results") : QStringLiteral("success"));
        const int before = int(closing.size());
        QApplication::sendEvent(SheetHost::of(&window), &escape);
        EXPECT_EQ(closing.size(), before + 1);
        EXPECT_FALSE(model->summary());
    }
}
