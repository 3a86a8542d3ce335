/*
 * Checks the texts and small decisions around publishing without opening the sheet. Summaries
 * filled by hand go through PublishResults, listings that are too long through ListingAutoFix, and
 * times through RelativeDate, and the results are compared word for word. The auto-fix gets fake
 * AI services that log their calls, so both the changed listing and the route to it can be
 * checked. The button test replaces the process-wide flag source and opener handler and has to put
 * them back.
 */
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/publish/ListingAutoFix.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/publish/PublishResults.h"
#include "app/ui/publish/RelativeDate.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {
const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));
using F = Listing::Field;
} // namespace

TEST(PublishResults, FinishedTextsOfExportsAndStoreRuns)
{
    // Each row fills an otherwise empty summary. The flag storeRun is passed separately because
    // the same counts can read differently for an export and for a store run.
    struct Row
    {
        const char *name;
        std::function<void(PublishExporter::Summary &)> fill;
        bool storeRun;
        QString title;
        QString message;
    };
    // The rows show how counts combine: screenshots keep one line per store, while one App Store
    // and one Play listing add up to "2 listings updated". An empty summary is a completed export
    // but "Up to Date" for a store run.
    const Row rows[] = {
        {"nothing counted, export", [](auto &) {}, false, QStringLiteral("Export Complete"),
            QStringLiteral("Saved to /tmp/out.")},
        {"one release run",
            [](auto &s) { s.releaseRunsDispatched = 1; }, true, QStringLiteral("Released"),
            QStringLiteral("The app is building on GitHub (1 release run). Watch it from the Git pane of the Releases tab.")},
        {"screenshots to both stores",
            [](auto &s) {
                s.ascUploaded = 1;
                s.playUploaded = 3;
            },
            true, QStringLiteral("Published"),
            QStringLiteral("1 screenshot uploaded to App Store Connect\n3 screenshots uploaded to Play Store")},
        {"listings and privacy",
            [](auto &s) {
                s.ascListingUpdated = 1;
                s.playListingUpdated = 1;
                s.ascPrivacyUpdated = 1;
                s.releaseNotesUpdated = 2;
            },
            true, QStringLiteral("Published"),
            QStringLiteral("2 listings updated\nPrivacy policy updated in 1 language\n2 release-note localizations updated")},
        // A store run that sent only previews and the icon: no word of its deleted working folder.
        {"store run with previews only",
            [](auto &s) {
                s.ascPreviewsUploaded = 2;
                s.appIconDone = true;
            },
            true, QStringLiteral("Published"),
            QStringLiteral("2 app preview video(s) uploaded. Apple processes video for a few minutes before it shows in "
                           "App Store Connect.\nPlay Store app icon included")},
        {"store run with nothing", [](auto &) {}, true, QStringLiteral("Up to Date"),
            QStringLiteral("Nothing new needed sending.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PublishExporter::Summary summary;
        // The folder is set for store runs too, so its absence from their messages is a real
        // result and not just a missing value.
        summary.folder = QStringLiteral("/tmp/out");
        row.fill(summary);
        EXPECT_EQ(PublishResults::finishedTitle(summary, row.storeRun), row.title);
        EXPECT_EQ(PublishResults::finishedMessage(summary, row.storeRun), row.message);
        // For export rows the first operand is false and the check passes, since their message may
        // name the folder.
        EXPECT_FALSE(row.storeRun && PublishResults::finishedMessage(summary, row.storeRun).contains(summary.folder));
    }
}

TEST(PublishResults, OutcomeLinesCountsAndFirstStoreError)
{
    // Counts of one and two cover the singular and plural wording, and comparing the whole list
    // also fixes the order of the lines. Counts left at zero produce no line.
    PublishExporter::Summary summary;
    summary.previewsCopied = 1;
    summary.featureGraphicsCopied = 2;
    summary.creativesCopied = 1;
    summary.textFilesWritten = 1;
    QStringList texts;
    for (const auto &line : PublishResults::outcomeLines(summary))
        texts << line.text;
    EXPECT_EQ(texts, (QStringList {QStringLiteral("1 app preview copied"), QStringLiteral("2 feature graphics copied"),
                         QStringLiteral("1 header and search image(s) copied"), QStringLiteral("1 text JSON file written")}));

    // Three of five screens with no failure recorded gives the plain "3 / 5 screens".
    PublishExporter::Summary::PlatformStats stats;
    stats.rendered = 3;
    stats.expected = 5;
    EXPECT_EQ(PublishResults::countText(summary, TargetPlatform::ios, stats), QStringLiteral("3 / 5 screens"));
    // The Play failure is recorded before the App Store one, so the choice of the first store
    // error cannot simply follow the order in which they were added.
    summary.playFailures.append({TargetPlatform::android, en, QStringLiteral("Play refused")});
    summary.ascFailures.append({TargetPlatform::ios, en, QStringLiteral("ASC refused")});
    // Now all five screens are rendered, so only the failed upload can explain the different text.
    stats.rendered = 5;
    EXPECT_EQ(PublishResults::countText(summary, TargetPlatform::ios, stats), QStringLiteral("rendered 5/5 · upload failed"));
    // The App Store error wins; the context names the platforms of the run.
    summary.perPlatform = {{TargetPlatform::ios, stats}, {TargetPlatform::android, stats}};
    // The result is optional and is dereferenced below, hence the fatal check that follows.
    const auto error = PublishResults::firstStoreError(summary);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->store, QStringLiteral("App Store Connect"));
    const ErrorContext context = PublishResults::errorContext(summary, *error);
    EXPECT_EQ(context.service, QStringLiteral("App Store Connect API"));
    EXPECT_EQ(context.details.value(0).value, QStringLiteral("iPhone, Android"));
    // Only a track error: the Play hint.
    PublishExporter::Summary track;
    // This summary has no failure entries, only the track error, and that alone must count as a
    // store error.
    track.playReleaseNotesTrackError = QStringLiteral("No release on production");
    EXPECT_EQ(PublishResults::firstStoreError(track)->store, QStringLiteral("Google Play"));
    EXPECT_FALSE(PublishResults::firstStoreError(PublishExporter::Summary {}));
}

TEST(ListingAutoFix, LocalTrimCutsAtAWordAndNeverSplitsACharacter)
{
    struct Row
    {
        QString text;
        int limit;
        QString expected;
    };
    // "Hello wonderful world" at 10 would end inside the second word, so it falls back to "Hello".
    // A single long word has no boundary and is cut at exactly 10. The emoji takes two UTF-16
    // units, the fifth and sixth, so a limit of 5 would split it and it is dropped whole. A limit
    // of 0 leaves the text as it is. Leading spaces go, while the tab inside stays.
    const Row rows[] = {
        {QStringLiteral("Hello wonderful world"), 10, QStringLiteral("Hello")},
        {QStringLiteral("Supercalifragilistic"), 10, QStringLiteral("Supercalif")},
        {QStringLiteral("Short"), 10, QStringLiteral("Short")},
        {QStringLiteral("abcd\U0001F600 xyz"), 5, QStringLiteral("abcd")},
        {QStringLiteral("Anything"), 0, QStringLiteral("Anything")},
        {QStringLiteral("  two\twords here"), 12, QStringLiteral("two\twords")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(ListingAutoFix::localTrim(row.text, row.limit), row.expected);
    }
}

TEST(ListingAutoFix, TranslatesShortensTrimsSkipsUnlinkedAndFixesThePlayCopy)
{
    // English is the default language, so it is the source for translations and cannot itself be
    // fixed by translating.
    auto project = Project::make(QStringLiteral("Focus"), {TargetPlatform::ios, TargetPlatform::android},
        {en, de, LocaleCode(QStringLiteral("fr-FR"))}, en, QString());
    const LocaleCode fr(QStringLiteral("fr-FR"));
    Listing listing;
    // The German name has 38 characters and the French one is also over 30, while the English name
    // they are translated from is short.
    listing.name = {{en, QStringLiteral("Focus")}, {de, QStringLiteral("Ein viel zu langer deutscher Name hier")},
        {fr, QStringLiteral("Un nom français beaucoup trop long")}};
    listing.keywords = {{de, QStringLiteral("alt")}};
    // Breaks the link between the German keywords and the default language, so the fix must not
    // overwrite them.
    listing.setLanguageLinked(F::keywords, de, false);
    listing.fullDescription = {{en, QStringLiteral("Shared")}};
    // Gives Play its own description. The two copies hold different texts, so the checks can tell
    // which one was changed.
    listing.setSeparated(F::fullDescription, true);
    listing.setTexts({{en, QStringLiteral("Play copy that is far too long")}}, F::fullDescription, PlatformFamily::google);
    project->setListing(listing);
    // Each violation takes a different route: the German name is translated, the German keywords
    // are skipped, the French name falls back to trimming after a failed translation, and the
    // English Play description is shortened.
    QList<ListingViolation> violations {
        {PlatformFamily::apple, de, F::name, 38, 30},
        {PlatformFamily::apple, de, F::keywords, 120, 100},
        {PlatformFamily::apple, fr, F::name, 33, 30},
        {PlatformFamily::google, en, F::fullDescription, 30, 10},
    };
    // Logs the calls to both AI services in order, with the locale and the first limit.
    QList<QString> translatedTo;
    ListingAutoFix::Services services {[] { return SecretPresence::found({}); },
        [&translatedTo](QStringList texts, LocaleCode, LocaleCode to, QList<std::optional<int>> caps)
            -> QCoro::Task<QStringList> {
            // Logged before the exception below, so the failed French attempt still appears in the
            // list. A missing limit would show as -1.
            translatedTo << to.rawValue + QLatin1Char('/') + QString::number(caps.value(0).value_or(-1));
            // The failure hits one language only, which shows that it does not stop the others
            // from being fixed.
            if (to.rawValue == QLatin1String("fr-FR"))
                throw std::runtime_error("offline");
            co_return QStringList {QStringLiteral("Fokus")};
        },
        // The default language is shortened in place, not translated into itself.
        [&translatedTo](QStringList texts, LocaleCode locale, QList<int> caps) -> QCoro::Task<QStringList> {
            translatedTo << QStringLiteral("shorten ") + locale.rawValue + QLatin1Char('/') + QString::number(caps.value(0));
            // The first nine characters of the Play text are "Play copy", which fits the limit of
            // 10, so no further trimming is needed.
            co_return QStringList {texts.value(0).left(9)};
        }};
    // Runs the coroutine to its end and returns its note, so the project can be read directly
    // afterwards.
    const auto note = runTask(ListingAutoFix::run(project, violations, services));
    const Listing after = project->listing();
    EXPECT_EQ(after.name.value(de), QStringLiteral("Fokus"));
    // Besides the new name, the listing stores the English text it was made from, under a key
    // built from field and locale.
    EXPECT_EQ(after.writtenFrom->value(Listing::separatedKey(F::name, de)), QStringLiteral("Focus"));
    EXPECT_EQ(after.keywords.value(de), QStringLiteral("alt")); // unlinked: left alone
    // The limit of 30 falls just after the space behind "trop", so the trimmed name has 29
    // characters.
    EXPECT_EQ(after.name.value(fr), QStringLiteral("Un nom français beaucoup trop")); // failed: trimmed
    // The separated Play description was measured on the Play copy: that is what gets fixed.
    EXPECT_EQ(after.fullDescription.value(en), QStringLiteral("Shared"));
    EXPECT_EQ(after.texts(F::fullDescription, PlatformFamily::google).value(en), QStringLiteral("Play copy"));
    // No entry exists for the keywords, so the unlinked field never reached a service. Both
    // translations come before the shortening.
    EXPECT_EQ(translatedTo,
        (QList<QString> {QStringLiteral("de-DE/30"), QStringLiteral("fr-FR/30"), QStringLiteral("shorten en-US/10")}));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(QStringLiteral("1 field(s) couldn't be re-translated — local trim was used instead. "
                                                "First: fr-FR Name: ")));
    // Without AI: everything trimmed locally, the unlinked note shown.
    services.aiReady = [] { return SecretPresence::none(); };
    // Only the unlinked keywords are passed, so nothing is left to trim and the note consists of
    // the hint alone.
    const auto second = runTask(ListingAutoFix::run(project, {violations.at(1)}, services));
    EXPECT_EQ(second, QStringLiteral("Not linked, so left for you to shorten: ") + LocaleCode::displayName(de)
            + QStringLiteral(" Keywords."));
    // Without violations there is nothing to report, and the note is empty even though AI is not
    // ready.
    EXPECT_FALSE(runTask(ListingAutoFix::run(project, {}, services)));
}

TEST(RelativeDate, LargestWholeUnit)
{
    // Both times are passed in, so a fixed "now" makes the results independent of the clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    EXPECT_EQ(RelativeDate::format(now, now), QStringLiteral("now"));
    // Two days and five seconds: the rest below a full day is dropped.
    EXPECT_EQ(RelativeDate::format(now.addSecs(-2 * 86400 - 5), now), QStringLiteral("2 days ago"));
    // Exactly 3600 seconds already counts as one hour and not as 60 minutes.
    EXPECT_EQ(RelativeDate::format(now.addSecs(-3600), now), QStringLiteral("1 hour ago"));
    // A later time gives the "in" form, and 180 seconds are three whole minutes.
    EXPECT_EQ(RelativeDate::format(now.addSecs(180), now), QStringLiteral("in 3 minutes"));
}

TEST(PublishButton, EnabledHelpAndTitle)
{
    auto googleOnly = Project::make(QStringLiteral("A"), {TargetPlatform::android}, {en}, en, QString());
    auto none = Project::make(QStringLiteral("B"), {}, {en}, en, QString());
    // The source answers false for whatever flag it is asked about, so the test does not depend on
    // a flag's name.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return false; });
    EXPECT_FALSE(PublishButton::isEnabledFor(*googleOnly));
    EXPECT_FALSE(PublishButton::isEnabledFor(*none));
    // The same Android project is now enabled, so the flags alone made the difference.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
    EXPECT_TRUE(PublishButton::isEnabledFor(*googleOnly));
    // The source is installed through a static call and would outlast this test, so the fake one
    // is replaced with an empty function.
    RemoteFlags::install({});
    // With the first argument false, the missing platforms decide the text even though the second
    // argument is true.
    EXPECT_EQ(PublishButton::help(false, true), QStringLiteral("This project has no platforms configured yet."));
    EXPECT_EQ(PublishButton::help(true, false), QStringLiteral("Choose what to publish and where to send it."));
    EXPECT_EQ(PublishButton::title(QStringLiteral("Publish"), true), QStringLiteral("Publish What's New"));

    // The button hands its request to the opener.
    QList<PublishRequest> opened;
    // The handler refers to a local list, so it must not stay installed after the test.
    // setHandler() returns the one it replaces, which is kept for the last line.
    const auto previous = PublishSheetOpener::setHandler([&opened](QWidget *, const PublishRequest &request) {
        opened.append(request);
    });
    auto apple = Project::make(QStringLiteral("C"), {TargetPlatform::ios}, {en}, en, QString());
    PublishFooter footer({apple, nullptr, {TargetPlatform::ios}, PlatformFamily::apple, PublishStart::listing});
    // click() emits its signal directly, so the request can be checked on the next line without
    // running the event loop.
    footer.publishButton()->button()->click();
    // Stops before first() is called on a list that may be empty.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().startWith, PublishStart::listing);
    EXPECT_EQ(opened.first().devices, QSet<TargetPlatform> {TargetPlatform::ios});
    // Puts the earlier handler back while the local list still exists.
    PublishSheetOpener::setHandler(previous);
}
