#include "app/release/LocalRelease.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LocalRelease;

namespace {
QString lines(std::initializer_list<const char *> parts)
{
    QStringList all;
    for (const char *part : parts)
        all << QString::fromUtf8(part);
    return all.join(u'\n');
}
} // namespace

TEST(ReleaseTags, WhichWorkflowsAPushedTagStarts)
{
    struct Row {
        const char *name;
        QString text;
        bool starts;
    };
    const Row rows[] = {
        {"on push", lines({"on: push"}), true},
        {"on list", lines({"on: [pull_request, push]"}), true},
        {"pull request only", lines({"on: pull_request"}), false},
        {"dash push", lines({"on:", "  - push"}), true},
        {"tags beside branches", lines({"on:", "  push:", "    branches:", "      - main", "    tags:", "      - 'v*'", "jobs:"}), true},
        {"branches only", lines({"on:", "  push:", "    branches: [main]", "jobs:", "  build:"}), false},
        {"paths only", lines({"on:", "  push:", "    paths:", "      - src/**", "jobs:"}), true},
        {"push last line", lines({"on:", "  push:"}), true},
        {"inline tags", lines({"on:", "  push: { tags: [ 'v*' ] }"}), true},
        {"inline branches then sibling", lines({"on:", "  push: { branches: [ main ] }", "  pull_request:"}), true},
        {"inline branches then deeper branches", lines({"on:", "  push: { branches: [ main ] }", "    branches: [main]", "jobs:"}), false},
        {"commented", lines({"# on: push", "on: pull_request"}), false},
        {"quoted on", lines({"\"on\": push"}), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runsOnTagPush(row.text), row.starts);
    }
}

TEST(ReleaseTags, PatternsOfAWorkflow)
{
    EXPECT_EQ(tagPatterns(lines({"    tags: [ \"v*\", 'ios-*' ]"})), (QStringList{QStringLiteral("v*"), QStringLiteral("ios-*")}));
    EXPECT_EQ(tagPatterns(lines({"    tags: v*"})), QStringList{QStringLiteral("v*")});
    EXPECT_EQ(tagPatterns(lines({"    tags:", "    - 'v*'", "      - \"release-*\"", "    branches:", "      - main"})),
        (QStringList{QStringLiteral("v*"), QStringLiteral("release-*")}));
}

TEST(ReleaseTags, WorkflowFilesOfAFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral(".github/workflows"));
    const auto write = [&dir](const char *name, const char *text) {
        QFile file(dir.filePath(QStringLiteral(".github/workflows/") + QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("b.yaml", "on:\n  push:\n    tags: [ 'b*' ]\n");
    write("a.yml", "on: push\n");
    write("Deploy.YML", "on: push\n");
    write("release-ios.yml", "on: push\n");
    write("ci.yml", "on: pull_request\n");
    write("bad.yml", "on: push\n\xff\xfe");
    EXPECT_EQ(tagWorkflowNames(dir.path()), (QStringList{QStringLiteral("a.yml"), QStringLiteral("b.yaml")}));
    EXPECT_EQ(tagWorkflows(dir.path()).back().patterns, QStringList{QStringLiteral("b*")});
    QTemporaryDir empty;
    EXPECT_TRUE(tagWorkflowNames(empty.path()).isEmpty());
}

TEST(ReleaseTags, PrefixesAndNextTags)
{
    const QStringList both{QStringLiteral("ios-v*"), QStringLiteral("android-v*")};
    EXPECT_EQ(tagPrefix(ReleasePlatform::ios, both), QStringLiteral("ios-v"));
    EXPECT_EQ(tagPrefix(ReleasePlatform::android, both), QStringLiteral("android-v"));
    EXPECT_EQ(tagPrefix(ReleasePlatform::ios, {QStringLiteral("android-v*")}), std::nullopt);
    EXPECT_EQ(tagPrefix(ReleasePlatform::ios, {QStringLiteral("*")}), QStringLiteral("v"));

    struct Row {
        const char *name;
        QString version;
        std::optional<QString> build;
        QStringList patterns;
        QStringList existing;
        QString tag;
    };
    const QStringList v{QStringLiteral("v*")};
    const QStringList builds{QStringLiteral("v2.0.0-build7"), QStringLiteral("v1.9.0-build12")};
    const Row rows[] = {
        {"next build after the highest", QStringLiteral("2.1.0"), std::nullopt, v, builds, QStringLiteral("v2.1.0-build13")},
        {"given build", QStringLiteral("2.1.0"), QStringLiteral("40"), v, builds, QStringLiteral("v2.1.0-build40")},
        {"unreadable build", QStringLiteral("2.1.0"), QStringLiteral("forty"), v, builds, QStringLiteral("v2.1.0-build13")},
        {"signed build", QStringLiteral("2.1.0"), QStringLiteral("+41"), v, builds, QStringLiteral("v2.1.0-build41")},
        {"first tag has no build", QStringLiteral("2.1.0"), std::nullopt, v, {QStringLiteral("v2.0.0"), QStringLiteral("v1.0.0-build3")}, QStringLiteral("v2.1.0")},
        {"no tag with the prefix", QStringLiteral("2.1.0"), QStringLiteral("5"), v, {QStringLiteral("x1.0")}, QStringLiteral("v2.1.0")},
        {"trimmed", QStringLiteral(" 2.1.0 "), std::nullopt, v, {}, QStringLiteral("v2.1.0")},
        {"no pattern: like existing", QStringLiteral("1.3.0"), std::nullopt, {}, {QStringLiteral("android-1.2.0"), QStringLiteral("ios-1.1.0")}, QStringLiteral("ios-1.3.0")},
        {"only the other platform", QStringLiteral("1.3.0"), std::nullopt, {}, {QStringLiteral("android-1.2.0")}, QStringLiteral("v1.3.0")},
        {"bare versions", QStringLiteral("1.3.0"), std::nullopt, {}, {QStringLiteral("1.2.0")}, QStringLiteral("1.3.0")},
        {"pattern for android only", QStringLiteral("1.3.0"), std::nullopt, {QStringLiteral("android-v*")}, {QStringLiteral("ios-1.1.0")}, QStringLiteral("ios-1.3.0")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(releaseTag(row.version, row.build, ReleasePlatform::ios, row.patterns, row.existing), row.tag);
    }
    EXPECT_EQ(buildSuffix(QStringLiteral("v1_BUILD-12")), (BuildSuffix{QStringLiteral("_BUILD-"), 12}));
    EXPECT_EQ(buildSuffix(QStringLiteral("v1-build99999999999999999999")), std::nullopt);
}

TEST(ReleaseTags, CommitMessages)
{
    EXPECT_EQ(commitMessage({{ReleasePlatform::ios, QStringLiteral("1.2.0")}, {ReleasePlatform::android, QStringLiteral("1.2.0")}}), u"Release 1.2.0");
    EXPECT_EQ(commitMessage({{ReleasePlatform::ios, QStringLiteral("1.2.0")}, {ReleasePlatform::android, QStringLiteral("1.3.0")}}),
        u"Release iOS 1.2.0, Android 1.3.0");
    EXPECT_EQ(commitMessage({}), u"Release ");
}

TEST(ReleaseTags, VersionsThatWouldBreakTagsOrProjectFilesAreRefused)
{
    for (const char *good : {"1.4.0", "2", "1.0-beta.2", "2024.05"})
        EXPECT_FALSE(unsafeVersion(QString::fromUtf8(good))) << good;
    for (const char *bad : {"1.0\"", "1'0", "1\\0", "$(rm)", "1;2", "1 0", "-1.0", "\x01" "1"})
        EXPECT_TRUE(unsafeVersion(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(unsafeBuild(QStringLiteral("42")));
    EXPECT_FALSE(unsafeBuild(QStringLiteral("1.0.3")));
    for (const char *bad : {"4a", "-1", "1..2", "", "1;", "1 2"})
        EXPECT_TRUE(unsafeBuild(QString::fromUtf8(bad))) << bad;
}

TEST(ReleaseTags, NumbersThatCouldReachAShellAreRefusedByName)
{
    const char *const hostile[] = {"1.0;touch x", "$(id)", "1.0 2", "1.0\"", "1.0'", "1.0\nid", "1.0&id", "1.0|id", "1.0>x",
        "`id`", "1.0\\", "1.0#", "1.0*", "", " "};
    for (const char *value : hostile) {
        SCOPED_TRACE(value);
        const QString text = QString::fromUtf8(value);
        const std::optional<Problem> version = unsafeVersion(text, QStringLiteral("Mac version"));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->title, u"The Mac version can't be released");
        EXPECT_TRUE(version->detail.startsWith(QStringLiteral("The Mac version \u201c"))) << version->detail.toStdString();
        const std::optional<Problem> build = unsafeBuild(text, QStringLiteral("Apple TV build number"));
        ASSERT_TRUE(build);
        EXPECT_EQ(build->title, u"The Apple TV build number can't be released");
        EXPECT_TRUE(build->detail.startsWith(QStringLiteral("The Apple TV build number \u201c"))) << build->detail.toStdString();
    }
    // Blanks around a number are not part of it; letters, dashes and plus signs are fine in a version.
    for (const char *good : {"1.4.0", " 2.0\t", "1.0-beta.2", "1.0+5", "2024.05", "v3"})
        EXPECT_FALSE(unsafeVersion(QString::fromUtf8(good), QStringLiteral("Mac version"))) << good;
    for (const char *good : {"42", " 43 ", "1.0.3"})
        EXPECT_FALSE(unsafeBuild(QString::fromUtf8(good), QStringLiteral("Mac build number"))) << good;
    EXPECT_EQ(unsafeVersion(QStringLiteral("1;2"))->title, u"This version can't be released");
}

TEST(ReleaseRemotes, ReadingGitHubRemoteURLs)
{
    struct Row {
        const char *url;
        std::optional<RepositoryName> name;
    };
    const Row rows[] = {
        {"git@github.com:Owner/Repo.git", RepositoryName{QStringLiteral("Owner"), QStringLiteral("Repo")}},
        {"HTTPS://GITHUB.COM/Owner/Repo", RepositoryName{QStringLiteral("Owner"), QStringLiteral("Repo")}},
        {"https://github.com/owner/repo.git/", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"https://github.com/owner/repo.GIT", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo.GIT")}},
        {"https://github.com/owner", std::nullopt},
        {"https://github.com/owner/repo/tree/main", std::nullopt},
        {"https://me:tok@github.com/owner/repo.git", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"http://me@github.com/owner/repo.git", std::nullopt},
        {"http://github.com/owner/repo.git", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"https://github.com:443/owner/repo.git", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"ssh://git@github.com:22/owner/repo.git", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"ssh://git@github.com:2222/owner/repo.git", std::nullopt},
        {"https://other.example/@github.com/owner/repo.git", std::nullopt},
        {"ssh://git@github.com/owner/repo.git", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"git://github.com/owner/repo", RepositoryName{QStringLiteral("owner"), QStringLiteral("repo")}},
        {"https://gitlab.com/owner/repo.git", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(parseGitHubRemote(QString::fromUtf8(row.url)), row.name) << row.url;

    const QString listing = QStringLiteral("upstream\thttps://gitlab.com/o/r.git (fetch)\nupstream\thttps://gitlab.com/o/r.git (push)\n"
                                           "mine\tgit@github.com:Owner/Repo.git (fetch)\nmine\tgit@github.com:Owner/Repo.git (push)");
    EXPECT_EQ(matchingRemote(listing, QStringLiteral("owner/repo")), QStringLiteral("mine"));
    EXPECT_EQ(matchingRemote(listing, QStringLiteral("owner/other")), std::nullopt);
    EXPECT_EQ(secondField(QStringLiteral("origin\t  url (fetch)")), QStringLiteral("url"));
    EXPECT_EQ(secondField(QStringLiteral("origin")), std::nullopt);
    EXPECT_EQ(splitOnBlanks(QStringLiteral("a  b\tc"), -1, false), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(splitOnBlanks(QStringLiteral("a b c"), 1), (QStringList{QStringLiteral("a"), QStringLiteral("b c")}));
    EXPECT_EQ(otherRepositoryDetail(QStringLiteral("https://u:secret@gitlab.com/o/r.git"), QStringLiteral("me/app")),
        u"It pushes to https://gitlab.com/o/r.git, but this app releases from me/app. Choose the folder for me/app.");
}

TEST(ReleaseRemotes, FailedGitHubCommandsBecomeProblemsUsersCanActOn)
{
    const QString thousand = QString(600, u'a') + QString(400, u'z');
    struct Row {
        const char *name;
        QString output;
        QString title;
        Problem::Fix fix;
    };
    const Row rows[] = {
        {"protected", QStringLiteral("remote: error: GH006: Protected branch update failed\n ! [remote rejected] main -> main"),
            QStringLiteral("main is protected on GitHub"), Problem::Fix::none},
        {"workflow scope", QStringLiteral("! [remote rejected] main (refusing to allow an OAuth App to create or update workflow `.github/workflows/a.yml` without `workflow` scope)"),
            QStringLiteral("Your GitHub sign in can't change workflows"), Problem::Fix::none},
        {"moved on", QStringLiteral("! [rejected] main -> main (fetch first)"), QStringLiteral("GitHub moved on while releasing"), Problem::Fix::none},
        {"no host", QStringLiteral("fatal: unable to access 'https://github.com/o/r.git/': Could not resolve host: github.com"),
            QStringLiteral("GitHub can't be reached"), Problem::Fix::none},
        {"no login", QStringLiteral("fatal: could not read Username for 'https://github.com': terminal prompts disabled"),
            QStringLiteral("This computer has no GitHub login for git"), Problem::Fix::connectGitHub},
        {"forbidden", QStringLiteral("fatal: unable to access 'https://github.com/o/r.git/': The requested URL returned error: 403"),
            QStringLiteral("GitHub refused the push"), Problem::Fix::none},
        {"unknown", thousand, QStringLiteral("Git couldn't reach GitHub"), Problem::Fix::none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Problem problem = remoteProblem({QStringLiteral("push"), QStringLiteral("url")}, row.output, QStringLiteral("main"));
        EXPECT_EQ(problem.title, row.title);
        EXPECT_EQ(problem.fix, row.fix);
        EXPECT_EQ(problem.output, row.output);
    }
    const Problem unknown = remoteProblem({QStringLiteral("push")}, thousand, QStringLiteral("main"));
    EXPECT_EQ(unknown.detail, QStringLiteral("git push stopped: ") + QString(400, u'a') + u'\u2026');
    EXPECT_EQ(remoteProblem({}, QString(), QStringLiteral("main")).detail, u"git  stopped: ");
    EXPECT_EQ(lastCharacters(QStringLiteral("ab\u0065\u0301"), 1), QStringLiteral("\u0065\u0301"));
}

TEST(ReleaseRemotes, GitsWordsAreShownFromTheirBeginningCutAtAWord)
{
    struct Row {
        const char *name;
        QString text;
        int count;
        QString shown;
    };
    const Row rows[] = {
        {"short enough", QStringLiteral("error: refusing to update"), 400, QStringLiteral("error: refusing to update")},
        {"exactly the room", QStringLiteral("abc def"), 7, QStringLiteral("abc def")},
        {"cut inside a word goes back to its start", QStringLiteral("fatal: could not lock"), 10, QStringLiteral("fatal:\u2026")},
        {"cut at a blank", QStringLiteral("fatal: could not lock"), 12, QStringLiteral("fatal: could\u2026")},
        {"one long word is cut where the room ends", QStringLiteral("abcdefghij klm"), 4, QStringLiteral("abcd\u2026")},
        {"a combining mark stays with its letter", QStringLiteral("e\u0301e\u0301e\u0301 x"), 2, QStringLiteral("e\u0301e\u0301\u2026")},
        {"blanks before the cut go", QStringLiteral("one   two"), 5, QStringLiteral("one\u2026")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(firstCharacters(row.text, row.count), row.shown) << row.name;
    // The message starts where git started, not in the middle of a word.
    const QString said = QStringLiteral("error: The following paths are outside your sparse-checkout definition ") + QString(500, u'x');
    const Problem problem = remoteProblem({QStringLiteral("push")}, said, QStringLiteral("main"));
    EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("git push stopped: error: The following paths"))) << problem.detail.toStdString();
    EXPECT_EQ(problem.output, said);
}

TEST(ReleaseRemotes, GitsWordsShowNoControlsAndStayBoundedInCharactersAndCodeUnits)
{
    struct Row {
        const char *name;
        QString text;
        QString shown;
    };
    const Row rows[] = {
        {"a line break stays, CR LF becomes one", QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("one\ntwo\nthree")},
        {"terminal escapes, a bell and a lone carriage return",
            QStringLiteral("\x1b[31mred\x1b[0m\a\rover"), QStringLiteral("\\x1B[31mred\\x1B[0m\\x07\\x0Dover")},
        {"a tab is a blank", QStringLiteral("a\tb"), QStringLiteral("a b")},
        {"delete and C1 controls", QStringLiteral("a\x7f\u009b2J"), QStringLiteral("a\\x7F\\x9B2J")},
        {"bidi embeddings, overrides and isolates",
            QStringLiteral("\u202aa\u202bb\u202cc\u202dd\u202ee\u2066f\u2067g\u2068h\u2069"),
            QStringLiteral("\\u202Aa\\u202Bb\\u202Cc\\u202Dd\\u202Ee\\u2066f\\u2067g\\u2068h\\u2069")},
        {"other letters stay as written", QStringLiteral("caf\u00e9 \u05e9\u05dc\u05d5\u05dd \U0001F600"),
            QStringLiteral("caf\u00e9 \u05e9\u05dc\u05d5\u05dd \U0001F600")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(firstCharacters(row.text, 400), row.shown) << row.name;

    // One character with thousands of marks, the hook's trick: cut at the code-unit cap.
    QString marked;
    for (int i = 0; i < 400; ++i)
        marked += QStringLiteral("a") + QString(2000, QChar(0x0301));
    const QString cut = firstCharacters(marked, 400);
    EXPECT_EQ(cut.size(), quotedCodeUnits + 1);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("a\u0301")));
    EXPECT_TRUE(cut.endsWith(u'\u2026'));
    // The cap falls inside a pair of code units: the pair goes whole or not at all.
    QString pairs = QStringLiteral("a");
    for (int i = 0; i < 1000; ++i)
        pairs += QString::fromUcs4(U"\U0001D165");
    const QString cutPairs = firstCharacters(pairs, 400);
    EXPECT_LE(cutPairs.size(), quotedCodeUnits + 1);
    EXPECT_FALSE(cutPairs.chopped(1).back().isHighSurrogate());
    // Escapes count towards the cap.
    QString escapes;
    for (int i = 0; i < 1000; ++i)
        escapes += QStringLiteral("e\u0301\x1b");
    const QString cutEscapes = firstCharacters(escapes, 5000);
    EXPECT_LE(cutEscapes.size(), quotedCodeUnits + 1);
    EXPECT_FALSE(cutEscapes.contains(QChar(0x1b)));

    // Names from git in a problem's texts (a branch, a path) show their controls too; the output
    // for the log stays as git wrote it.
    const Problem named(QStringLiteral("ma\u202ein is protected"), QStringLiteral("Resolve a\x1b[2Jb"), Problem::Fix::none,
        QStringLiteral("a\x1b[2Jb"));
    EXPECT_EQ(named.title, QStringLiteral("ma\\u202Ein is protected"));
    EXPECT_EQ(named.detail, QStringLiteral("Resolve a\\x1B[2Jb"));
    EXPECT_EQ(named.userMessage(), named.title);
    EXPECT_EQ(named.output, QStringLiteral("a\x1b[2Jb"));
}

TEST(ReleaseRemotes, GitHubTagsNameTheTaggedCommit)
{
    const QString annotatedFirst = QStringLiteral("A\trefs/tags/v1\nB\trefs/tags/v1^{}\nC\trefs/tags/light\nbroken line");
    const QString peeledFirst = QStringLiteral("B\trefs/tags/v1^{}\nA\trefs/tags/v1");
    EXPECT_EQ(parseRemoteTags(annotatedFirst), (QHash<QString, QString>{{QStringLiteral("v1"), QStringLiteral("B")}, {QStringLiteral("light"), QStringLiteral("C")}}));
    EXPECT_EQ(parseRemoteTags(peeledFirst).value(QStringLiteral("v1")), u"B");
    EXPECT_TRUE(parseRemoteTags(QString()).isEmpty());
}

TEST(ReleaseTags, NumbersAreCheckedToTheirVeryEnd)
{
    // White space around a number is not part of it, whatever its kind; inside it, or anything
    // after a line break, still is.
    struct Row
    {
        const char *name;
        QString text;
        bool safe;
    };
    const Row rows[] = {
        {"plain", QStringLiteral("1.4.1"), true},
        {"a trailing line feed", QStringLiteral("1.4.1\n"), true},
        {"a trailing CRLF", QStringLiteral("1.4.1\r\n"), true},
        {"a trailing tab", QStringLiteral("1.4.1\t"), true},
        {"a trailing no-break space", QStringLiteral("1.4.1\u00A0"), true},
        {"a leading line feed", QStringLiteral("\n1.4.1"), true},
        {"a line after it", QStringLiteral("1.4.1\n2"), false},
        {"a no-break space inside", QStringLiteral("1.4\u00A01"), false},
        {"a line feed and a command", QStringLiteral("1.4.1\nid\n"), false},
        {"a zero-width no-break space", QStringLiteral("1.4.1\uFEFF"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!unsafeVersion(row.text, QStringLiteral("Mac version")), row.safe);
        EXPECT_EQ(!unsafeBuild(row.text, QStringLiteral("Mac build number")), row.safe);
        EXPECT_EQ(!unsafeBuild(row.text), row.safe);
    }
    // The problem shows the number as it was checked.
    EXPECT_TRUE(
        unsafeVersion(QStringLiteral("1;2\n"))->detail.startsWith(QStringLiteral("The version \u201c1;2\u201d holds")));
    // Tags read from git are matched to their end too.
    EXPECT_FALSE(buildSuffix(QStringLiteral("v1.0-build7\n")));
    EXPECT_TRUE(buildSuffix(QStringLiteral("v1.0-build7")));
}

TEST(ReleaseTags, ABuildPast64BitsIsRefusedByName)
{
    EXPECT_FALSE(unsafeBuild(QStringLiteral("9223372036854775807"), QStringLiteral("App Store build number")));
    for (const char *large : {"99999999999999999999", "9223372036854775808", "1.99999999999999999999"}) {
        SCOPED_TRACE(large);
        const std::optional<Problem> problem
            = unsafeBuild(QString::fromLatin1(large), QStringLiteral("App Store build number"));
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->title, u"The App Store build number can't be released");
        EXPECT_TRUE(problem->detail.startsWith(QStringLiteral("The App Store build number \u201c")
            + QString::fromLatin1(large) + QStringLiteral("\u201d is too large")))
            << problem->detail.toStdString();
    }
}
