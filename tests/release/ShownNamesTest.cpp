// Characters that draw nothing or turn the text around them, in git's words and in the folder's
// names: shown as escapes wherever a message or the progress line shows them.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <unicode/uchar.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::runTask;

namespace {

// A character that would reach a label as it is: a control, a format character or another that
// draws nothing, by Unicode's own data.
bool unseenCode(char32_t code)
{
    const UChar32 point = UChar32(code);
    const int8_t type = u_charType(point);
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR
        || type == U_PARAGRAPH_SEPARATOR || u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// One character as a text (QString::fromUcs4 would take a leading U+FEFF for a byte-order mark and drop it).
QString character(char32_t code)
{
    if (code > 0xFFFF)
    {
        const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(code)));
}

// The characters of a text, pairs of code units taken as one.
QList<char32_t> codesOf(const QString &text)
{
    QList<char32_t> codes;
    for (const char32_t code : text.toUcs4())
        codes << code;
    return codes;
}

} // namespace

TEST(ShownNames, FormatCharactersAreEscapesInGitsWordsTitlesAndNames)
{
    struct Row {
        const char *name;
        char32_t code;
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
        {"soft hyphen", 0x00AD, "\\u00AD"},
        {"zero-width non-joiner", 0x200C, "\\u200C"},
        {"word joiner", 0x2060, "\\u2060"},
        {"function application", 0x2061, "\\u2061"},
        {"invisible times", 0x2062, "\\u2062"},
        {"invisible separator", 0x2063, "\\u2063"},
        {"invisible plus", 0x2064, "\\u2064"},
        {"inhibit symmetric swapping", 0x206A, "\\u206A"},
        {"nominal digit shapes", 0x206F, "\\u206F"},
        {"Mongolian vowel separator", 0x180E, "\\u180E"},
        {"language tag", 0xE0001, "\\U000E0001"},
        {"tag latin capital letter a", 0xE0041, "\\U000E0041"},
        {"musical symbol begin beam", 0x1D173, "\\U0001D173"},
        {"Kaithi number sign", 0x110BD, "\\U000110BD"},
        {"combining grapheme joiner", 0x034F, "\\u034F"},
        {"variation selector-16", 0xFE0F, "\\uFE0F"},
        {"variation selector-17", 0xE0100, "\\U000E0100"},
        {"Hangul filler", 0x3164, "\\u3164"},
        {"shorthand format letter overlap", 0x1BCA0, "\\U0001BCA0"},
        {"unassigned in the tag block", 0xE0FFF, "\\U000E0FFF"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QStringLiteral("main") + character(row.code) + QStringLiteral("-fix");
        const QString shown = QStringLiteral("main") + QLatin1String(row.shown) + QStringLiteral("-fix");
        EXPECT_EQ(firstCharacters(text, 400), shown);
        EXPECT_EQ(visibleName(text), shown);
        const Problem problem(text + QStringLiteral(" is protected on GitHub"), QStringLiteral("Pull ") + text, Problem::Fix::none, text);
        EXPECT_EQ(problem.title, shown + QStringLiteral(" is protected on GitHub"));
        EXPECT_EQ(problem.detail, QStringLiteral("Pull ") + shown);
        EXPECT_EQ(problem.output, text);
    }
    // Letters that only look alike, a no-break space and characters past the first plane stay as written.
    EXPECT_EQ(visibleName(QStringLiteral("ma\u0131n\u00A0y\U0001F680\U00020000")), QStringLiteral("ma\u0131n\u00A0y\U0001F680\U00020000"));
    // A lone half of a pair is shown as the code unit it is.
    EXPECT_EQ(visibleName(QString(QChar(0xD83D)) + u'x'), QStringLiteral("\\uD83Dx"));
    // A name keeps to one line; git's words keep their line breaks.
    EXPECT_EQ(visibleName(QStringLiteral("a\nb\r\nc\td")), QStringLiteral("a\\x0Ab\\x0D\\x0Ac\\x09d"));
    EXPECT_EQ(visibleControls(QStringLiteral("a\nb\r\nc\td")), QStringLiteral("a\nb\nc d"));
}

TEST(ShownNames, EveryFormatAndIgnorableCharacterIsEscaped)
{
    // Every code point Unicode counts as a format character or default-ignorable, and every
    // control, through both escapes: none of them is left, everything else stays.
    int escapedCount = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        if (!unseenCode(code) || code == u'\n' || code == u'\r' || code == u'\t')
            continue;
        ++escapedCount;
        const QString text = QStringLiteral("a") + character(code) + QStringLiteral("b");
        for (const QString &shown : {visibleName(text), visibleControls(text)}) {
            const QList<char32_t> codes = codesOf(shown);
            ASSERT_TRUE(std::none_of(codes.cbegin(), codes.cend(), unseenCode)) << std::hex << uint32_t(code);
            ASSERT_TRUE(shown.startsWith(u"a\\") && shown.endsWith(u'b')) << std::hex << uint32_t(code);
        }
    }
    // The format class alone holds well over a hundred assigned characters.
    EXPECT_GT(escapedCount, 4000);
}

TEST(ShownNames, TheProgressLineShowsTheFolderNamesEscaped)
{
    GitFixture fixture;
    const QString branch = QStringLiteral("fe\u202Eature\u200B\u2060");
    fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), branch});
    fixture.write(QStringLiteral("feature.txt"), "new\n");
    fixture.write(QStringLiteral("build/\x1b[2J\x07out\u200F.apk"), "apk");
    fixture.write(QStringLiteral("two\nlines.aab"), "aab");
    fixture.write(QStringLiteral("\u202Ekey\uFEFF\U000E0041.p8"), "key");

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
        {"a key file with an override and a byte-order mark", QStringLiteral("Leaving out 1 key files: \\u202Ekey\\uFEFF\\U000E0041.p8")},
        {"the branch committed on", QStringLiteral("Committing your changes on fe\\u202Eature\\u200B\\u2060")},
        {"the branch merged", QStringLiteral("Merging fe\\u202Eature\\u200B\\u2060 into main")},
        {"the branch pushed", QStringLiteral("Pushing fe\\u202Eature\\u200B\\u2060")},
    };
    for (const Row &row : rows)
        EXPECT_TRUE(progress.contains(row.line)) << row.name << ": " << progress.join(u'|').toStdString();
    for (const QString &line : std::as_const(progress)) {
        const QList<char32_t> codes = codesOf(line);
        EXPECT_TRUE(std::none_of(codes.cbegin(), codes.cend(), unseenCode)) << line.toStdString();
    }
    // The names themselves went to git as they are.
    EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}), branch);
}
