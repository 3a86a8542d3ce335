/*
 * Covers what a user is told after a failed release: the lines picked from a job's log, the advice
 * matched to an error text, and the report that joins the failed job and step with those lines.
 * The first two are plain functions of a text and are checked by tables. The report is fetched
 * from the fake GitHub, which serves jobs by run id and logs by job id. The last test decides
 * which workflow runs count as releases at all.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include <QJsonArray>

using namespace releasetest;

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ReleaseFailureReportTest : public ReleaseTest
{
};

// Puts a timestamp in front of a line the way GitHub's job logs do, so the rows can show that it
// gets stripped.
QString stamped(const QString &line)
{
    return QStringLiteral("2026-05-01T10:00:00.1234567Z ") + line;
}

} // namespace

TEST_F(ReleaseFailureReportTest, ErrorLinesCondenseTheLog)
{
    struct Row
    {
        const char *name;
        QStringList log;
        QStringList expected;
    };
    // The numbers keep the lines distinct. Equal texts would be merged and the limit of forty
    // never reached.
    QStringList manyErrors;
    for (int i = 0; i < 45; ++i)
        manyErrors << stamped(QStringLiteral("error: number %1").arg(i));
    QStringList expectedMany;
    for (int i = 0; i < 40; ++i)
        expectedMany << QStringLiteral("error: number %1").arg(i);
    // Every step is followed by an empty line. The expected tail is steps 30 to 49, which is
    // twenty lines only if the empty ones aren't counted.
    QStringList quiet;
    QStringList quietTail;
    for (int i = 0; i < 50; ++i) {
        quiet << stamped(QStringLiteral("step %1").arg(i)) << QString();
        if (i >= 30)
            quietTail << QStringLiteral("step %1").arg(i);
    }
    // A repeated error is listed once, yet the indented lines under its second appearance are
    // still kept. At most three such lines follow an error, so "four" is dropped, and their own
    // indent, spaces or a tab, becomes four spaces. A prefix is cut only when it has the full
    // timestamp form; a date with a space in place of the T stays.
    const QList<Row> rows {
        {"timestamp and marker removed", {stamped("##[error]Process completed with exit code 65.")},
            {"Process completed with exit code 65."}},
        {"short or T-less beginnings stay", {"2026 short error: x", "2026-05-01 10:00:00.000 error: y"},
            {"2026 short error: x", "2026-05-01 10:00:00.000 error: y"}},
        {"same text once, follow-ups each time",
            {stamped("error: same"), stamped("  first"), stamped("error: same"), stamped("\tsecond")},
            {"error: same", "    first", "    second"}},
        {"follow-ups end at a blank or unindented line",
            {stamped("fatal: broken"), stamped("   one"), stamped("   two"), stamped("   three"), stamped("   four"),
                stamped("** BUILD FAILED **"), QString(), stamped("   after blank"), stamped("Error: again"),
                stamped("plain"), stamped("  not kept")},
            {"fatal: broken", "    one", "    two", "    three", "** BUILD FAILED **", "Error: again"}},
        {"at most forty", manyErrors, expectedMany},
        {"no marker: the last twenty lines", quiet, quietTail},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReleaseRunner::errorLines(row.log.join(u'\n')), row.expected);
    }
}

TEST_F(ReleaseFailureReportTest, GuidanceRulesInOrder)
{
    using Action = ReleaseRunner::Guidance::Action;
    struct Row
    {
        const char *name;
        QString text;
        std::optional<QString> title;
        Action action;
    };
    // The order of the rules matters: the Swift version row also has the form of a compile error
    // and must get the more specific advice. Phrases are matched without regard to case, but the
    // compile error pattern isn't, so its upper-case twin finds nothing. The "Not every device
    // went up" phrase isn't enough alone; the row that matches also has HTTP 403.
    const QList<Row> rows {
        {"play permission", "Error: The caller does not have permission", "The Play Store key isn't allowed to release this app",
            Action::none},
        {"newer swift beats compile error", "Foo.swift:1:2: error: module compiled with an older version of Swift",
            "A framework was built with a newer Xcode", Action::openSetup},
        {"packages", "Could not resolve package dependencies", "A Swift package couldn't be resolved", Action::openSetup},
        {"signing clash", "Conflicting provisioning settings", "The signing settings clash with a Swift package", Action::openSetup},
        {"certificate cap", "You have reached the MAXIMUM NUMBER OF CERTIFICATES", "Your Apple account is out of certificate slots",
            Action::chooseASCKey},
        {"permission files", "Not every device went up: HTTP 403", "Apple's permission files couldn't be made on GitHub", Action::none},
        {"first phrase alone falls through", "not every device went up", std::nullopt, Action::none},
        {"signing refused", "No profiles for 'com.example' were found", "Your App Store Connect key can't sign the build",
            Action::chooseASCKey},
        {"compile error, case-sensitive", "App.swift:12:5: error: expected '}'", "The code didn't compile", Action::none},
        {"upper-case regex misses", "APP.SWIFT:12:5: ERROR: x", std::nullopt, Action::none},
        {"scheme", "xcode-select: error", "The scheme or Xcode version is wrong", Action::openSetup},
        {"key rejected", "401 Unauthorized", "App Store Connect rejected the key", Action::chooseASCKey},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto guidance = ReleaseRunner::guidance(row.text);
        EXPECT_EQ(guidance ? std::optional<QString>(guidance->title) : std::nullopt, row.title);
        // Rows that expect no title have no guidance to look into, so their action is never
        // compared.
        if (guidance) {
            EXPECT_EQ(guidance->action, row.action);
            // A button title exists exactly when there is an action to run, and a link never comes
            // without its title or the other way round.
            EXPECT_EQ(guidance->actionTitle.has_value(), row.action != Action::none);
            EXPECT_EQ(guidance->link.has_value(), guidance->linkTitle.has_value());
        }
    }
    const auto play = ReleaseRunner::guidance("the caller does not have permission");
    EXPECT_EQ(play->link->path(), "/console/users-and-permissions");
    EXPECT_EQ(play->steps.size(), 4);
    // This advice takes no log text, so the table above can't reach it.
    EXPECT_EQ(ReleaseRunner::Guidance::noMachine().title, "GitHub had no free Mac to build on");
    EXPECT_EQ(ReleaseRunner::Guidance::noMachine().steps,
        (QStringList {"Press Release again. It goes out with the same build number."}));
}

TEST_F(ReleaseFailureReportTest, ReportPicksTheFailedJobAndReadsItsLog)
{
    // The failed job is second on purpose: taking the first one would report a build that
    // succeeded. The report names both the failed step and its job.
    github.setJobs(5, QJsonArray {
        QJsonObject {{"id", 51}, {"name", "Build (ios)"}, {"status", "completed"}, {"conclusion", "success"},
            {"runner_name", "mac"}, {"steps", QJsonArray {QJsonObject {{"name", "Checkout"}, {"conclusion", "success"}}}}},
        QJsonObject {{"id", 52}, {"name", "Upload (ios)"}, {"status", "completed"}, {"conclusion", "failure"},
            {"runner_name", "mac"}, {"steps", QJsonArray {QJsonObject {{"name", "Upload"}, {"conclusion", "failure"}}}}},
    });
    // The raw line still has its timestamp and marker; the report is expected without them, as
    // errorLines leaves it.
    github.setJobLog(52, "2026-05-01T10:00:00.0000000Z ##[error]Upload refused\n");
    const auto report = runTask(ReleaseRunner::failureReport(token(), "octo", "app", 5));
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (ReleaseRunner::FailureReport {"Upload", {"Upload refused"}, "Upload (ios)", false}));

    // No machine ever took a job.
    github.setJobs(6, QJsonArray {QJsonObject {{"id", 61}, {"name", "Build (ios)"}, {"status", "completed"},
                          {"conclusion", "failure"}, {"steps", QJsonArray {}}}});
    EXPECT_EQ(*runTask(ReleaseRunner::failureReport(token(), "octo", "app", 6)),
        (ReleaseRunner::FailureReport {std::nullopt, {}, "Build (ios)", true}));

    // A log that cannot be read keeps the names; a run without jobs gives nothing.
    github.setJobs(7, QJsonArray {QJsonObject {{"id", 71}, {"name", "Only"}, {"status", "completed"},
                          {"conclusion", "success"}, {"runner_name", "mac"}, {"steps", QJsonArray {}}}});
    EXPECT_EQ(*runTask(ReleaseRunner::failureReport(token(), "octo", "app", 7)),
        (ReleaseRunner::FailureReport {std::nullopt, {}, "Only", false}));
    EXPECT_EQ(runTask(ReleaseRunner::failureReport(token(), "octo", "app", 8)), std::nullopt);
}

TEST_F(ReleaseFailureReportTest, ReleaseRunsByWorkflowPath)
{
    // A run without a workflow path can't be ruled out and counts as a release for both platforms.
    // Once a path is known, it has to be that platform's release workflow.
    WorkflowRunInfo run;
    EXPECT_TRUE(ReleaseRunner::isRelease(run, ReleasePlatform::android));
    EXPECT_TRUE(ReleaseRunner::isRelease(run, ReleasePlatform::ios));
    run.workflowPath = ".github/workflows/release-ios.yml";
    EXPECT_TRUE(ReleaseRunner::isRelease(run, ReleasePlatform::ios));
    EXPECT_FALSE(ReleaseRunner::isRelease(run, ReleasePlatform::android));
    run.workflowPath = ".github/workflows/ci.yml";
    EXPECT_FALSE(ReleaseRunner::isRelease(run, ReleasePlatform::ios));
}
