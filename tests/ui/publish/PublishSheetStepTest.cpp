// The page the publish sheet shows, decided by its model from its state.
#include "app/publish/ScreenReview.h"
#include "tests/ui/publish/PublishFixture.h"

#include <QSignalSpy>

using namespace publishtest;
using Step = PublishSheet::Step;

namespace {

// The fixture supplies makeSheet() and the locales en and de, so these tests drive the model alone
// with no widget.
class PublishSheetStepTest : public PublishSheetFixture
{ };

// Both variants count two uploads, so the translation failure is the only difference between a
// summary that leads to the success page and one that leads to the results page.
PublishExporter::Summary summaryWith(bool problems)
{
    PublishExporter::Summary summary;
    summary.ascUploaded = 2;
    if (problems)
        summary.translationFailures.append({de, QStringLiteral("offline")});
    return summary;
}

TEST_F(PublishSheetStepTest, TheStateDecidesThePageAndTheBottomBar)
{
    // The review has no groups at all. A non-null pointer is enough to bring up the review page.
    const auto review = std::make_shared<ScreenReview>(QList<ScreenReview::Group> {});
    const QList<ListingViolation> violations {{PlatformFamily::apple, de, Listing::Field::name, 40, 30}};
    struct Row
    {
        const char *name;
        std::function<void(PublishSheet &)> set;
        Step step;
        bool bar;
    };
    // Rows that set two things fix the precedence: a waiting review wins over a run in flight, and
    // a summary wins over listing violations. The bottom bar belongs to choosing and progress, and
    // the other four pages go without it.
    const QList<Row> rows {
        {"nothing yet", [](PublishSheet &) {}, Step::choosing, true},
        {"a run going", [](PublishSheet &s) { s.setInFlight(true); }, Step::progress, true},
        {"a review waiting",
            [&](PublishSheet &s) {
                s.setInFlight(true);
                s.setReview(review);
            },
            Step::review, false},
        {"a store rejected lengths", [&](PublishSheet &s) { s.setListingViolations(violations); }, Step::listingCheck,
            false},
        {"everything sent", [](PublishSheet &s) { s.setSummary(summaryWith(false)); }, Step::success, false},
        {"something failed", [](PublishSheet &s) { s.setSummary(summaryWith(true)); }, Step::results, false},
        {"results before the length check",
            [&](PublishSheet &s) {
                s.setListingViolations(violations);
                s.setSummary(summaryWith(true));
            },
            Step::results, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own sheet, because the setters add to the state and a leftover summary
        // would decide the next row's page.
        auto sheet = makeSheet();
        row.set(*sheet);
        EXPECT_EQ(sheet->step(), row.step);
        EXPECT_EQ(sheet->showsBottomBar(), row.bar);
    }
}

TEST_F(PublishSheetStepTest, SettingTheValueItHoldsAnnouncesNoChange)
{
    auto sheet = makeSheet();
    // The spy is attached after construction, so it counts only what the setters below announce.
    QSignalSpy changes(sheet.get(), &PublishSheet::changed);
    sheet->setIncludeScreenshots(true); // already on
    sheet->setSelectedLocales({en, de});
    sheet->setHardError(std::nullopt);
    EXPECT_EQ(changes.count(), 0);
    sheet->setIncludeScreenshots(false);
    sheet->setHardError(QStringLiteral("Nothing to send"));
    // Two setters received a value that differs from the one held, so exactly two announcements
    // are expected, with none left over from the three calls above.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(PublishSheetStepTest, EachRequestIsRaisedOncePerNewValue)
{
    auto sheet = makeSheet();
    QSignalSpy errors(sheet.get(), &PublishSheet::hardErrorRaised);
    QSignalSpy gaps(sheet.get(), &PublishSheet::accessGapRaised);
    QSignalSpy wizards(sheet.get(), &PublishSheet::wizardRequested);
    QSignalSpy folders(sheet.get(), &PublishSheet::exportFolderRequested);

    // Three errors are expected from four calls: the first text, the different second text,
    // nothing for the clearing, then the second text again because the cleared state lies between.
    sheet->setHardError(QStringLiteral("Nothing to send"));
    sheet->setIncludeScreenshots(false); // another change: nothing raised again
    sheet->setHardError(QStringLiteral("Still nothing"));
    sheet->setHardError(std::nullopt);
    sheet->setHardError(QStringLiteral("Still nothing")); // after it was answered, raised anew
    // This has to be fatal, since at(1) on the next line needs at least two recorded signals.
    ASSERT_EQ(errors.count(), 3);
    EXPECT_EQ(errors.at(1).at(0).toString(), QStringLiteral("Still nothing"));

    const StoreAccessGap gap(StoreAccessGap::Store::playStore, StoreAccessGap::Purpose::publishing,
        QStringLiteral("com.example.plans"), std::nullopt, QStringLiteral("HTTP 403"));
    // Both items carry the same gap and differ only in their id, so a count of two shows that the
    // id takes part in the comparison. The locale change between them must not raise the first one
    // again.
    sheet->setAccessGap(PublishSheet::AccessGapItem {QUuid::createUuid(), gap});
    sheet->setSelectedLocales({en});
    sheet->setAccessGap(PublishSheet::AccessGapItem {QUuid::createUuid(), gap}); // a new notice has a new id
    EXPECT_EQ(gaps.count(), 2);

    // The store goes from set to cleared to the same store again. Clearing raises nothing, but it
    // makes the repeated value new, which gives two requests.
    sheet->setWizardStore(CredentialType::googlePlay);
    sheet->setIncludeScreenshots(true);
    sheet->setWizardStore(std::nullopt);
    sheet->setWizardStore(CredentialType::googlePlay);
    ASSERT_EQ(wizards.count(), 2);

    sheet->setIsPickingExportFolder(true);
    sheet->setSelectedLocales({en, de});
    EXPECT_EQ(folders.count(), 1);
}

} // namespace
