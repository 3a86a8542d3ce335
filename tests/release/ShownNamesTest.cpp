// Characters that draw nothing or turn the text around them, in git's words and in the folder's
// names: shown as escapes wherever a message or the progress line shows them.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::runTask;

namespace {

// A character that would reach a label as it is: a control or a format character.
bool unseen(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || (code >= 0x200B && code <= 0x200F) || code == 0x2028
        || code == 0x2029 || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF
        || (code >= 0xFFF9 && code <= 0xFFFB);
}

} // namespace

TEST(ShownNames, FormatCharactersAreEscapesInGitsWordsTitlesAndNames)
{
    struct Row {
        const char *name;
        char16_t code;
        const char *shown;
    };
    const Row rows[] = {
        {"left-to-right mark", 0x200E, "\\u200E"},
        {"right-to-left mark", 0x200F, "\\u200F"},
        {"Arabic letter mark", 0x061C, "\\u061C"},
        {"zero-width space", 0x200B, "\\u200B"},
        {"zero-width joiner", 0x200D, "\\u200D"},
        {"byte-order mark", 0xFEFF, "\\uFEFF"},
        {"line separator", 0x2028, "\\u2028"},
        {"paragraph separator", 0x2029, "\\u2029"},
        {"interlinear annotation anchor", 0xFFF9, "\\uFFF9"},
        {"interlinear annotation separator", 0xFFFA, "\\uFFFA"},
        {"interlinear annotation terminator", 0xFFFB, "\\uFFFB"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QStringLiteral("main") + QChar(row.code) + QStringLiteral("-fix");
        const QString shown = QStringLiteral("main") + QLatin1String(row.shown) + QStringLiteral("-fix");
        EXPECT_EQ(firstCharacters(text, 400), shown);
        EXPECT_EQ(visibleName(text), shown);
        const Problem problem(text + QStringLiteral(" is protected on GitHub"), QStringLiteral("Pull ") + text, Problem::Fix::none, text);
        EXPECT_EQ(problem.title, shown + QStringLiteral(" is protected on GitHub"));
        EXPECT_EQ(problem.detail, QStringLiteral("Pull ") + shown);
        EXPECT_EQ(problem.output, text);
    }
    // Letters that only look alike, and a joiner that isn't one of them, stay as written.
    EXPECT_EQ(visibleName(QStringLiteral("ma\u0131n\u200Cx\u00A0y")), QStringLiteral("ma\u0131n\u200Cx\u00A0y"));
    // A name keeps to one line; git's words keep their line breaks.
    EXPECT_EQ(visibleName(QStringLiteral("a\nb\r\nc\td")), QStringLiteral("a\\x0Ab\\x0D\\x0Ac\\x09d"));
    EXPECT_EQ(visibleControls(QStringLiteral("a\nb\r\nc\td")), QStringLiteral("a\nb\nc d"));
}

TEST(ShownNames, TheProgressLineShowsTheFolderNamesEscaped)
{
    GitFixture fixture;
    const QString branch = QStringLiteral("fe\u202Eature\u200B");
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), branch});
    fixture.write(QStringLiteral("feature.txt"), "new\n");
    fixture.write(QStringLiteral("build/\x1b[2J\x07out\u200F.apk"), "apk");
    fixture.write(QStringLiteral("two\nlines.aab"), "aab");
    fixture.write(QStringLiteral("\u202Ekey\uFEFF.p8"), "key");

    Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("name: Release iOS\n")}};
    QStringList progress;
    runTask(release(plan, [&progress](const QString &line) { progress << line; }));

    struct Row {
        const char *name;
        QString line;
    };
    const Row rows[] = {
        {"build files with terminal escapes, a bell, a mark and a line break",
            QStringLiteral("Leaving out 2 build files: \\x1B[2J\\x07out\\u200F.apk, two\\x0Alines.aab")},
        {"a key file with an override and a byte-order mark", QStringLiteral("Leaving out 1 key files: \\u202Ekey\\uFEFF.p8")},
        {"the branch committed on", QStringLiteral("Committing your changes on fe\\u202Eature\\u200B")},
        {"the branch merged", QStringLiteral("Merging fe\\u202Eature\\u200B into main")},
        {"the branch pushed", QStringLiteral("Pushing fe\\u202Eature\\u200B")},
    };
    for (const Row &row : rows)
        EXPECT_TRUE(progress.contains(row.line)) << row.name << ": " << progress.join(u'|').toStdString();
    for (const QString &line : std::as_const(progress))
        EXPECT_TRUE(std::none_of(line.cbegin(), line.cend(), unseen)) << line.toStdString();
    // The names themselves went to git as they are.
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), branch);
}
