// What a git command keeps of what it prints: a hook's megabytes of words keep their first and
// last MiB with a line that says how much was left out; git's own output is never read cut short.
#include "app/release/GitProcess.h"
#include "app/release/LocalGit.h"

#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using releasetest::GitFixture;
using testsupport::runTask;

namespace {

// A pre-commit hook that prints the file's bytes to standard error and refuses.
void hookPrinting(const GitFixture &fixture, const QByteArray &said)
{
    const QString file = QDir(fixture.root()).filePath(QStringLiteral("said.bin"));
    fixture.write(QStringLiteral("said.bin"), said, fixture.root());
    const QString hook = QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/pre-commit"));
    fixture.write(QStringLiteral(".git/hooks/pre-commit"), QStringLiteral("#!/bin/sh\ncat '%1' >&2\nexit 1\n").arg(file).toUtf8());
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(GitOutputBounds, AHooksMegabytesKeepTheirFirstAndLastMiBCutBetweenCharacters)
{
    constexpr qsizetype mib = 1024 * 1024;
    struct Row {
        const char *name;
        QByteArray fill; // repeated between the first and the last words
        qsizetype offset; // bytes before the fill, so a cut may fall inside a character
    };
    const Row rows[] = {
        {"plain letters", "x", 0},
        {"two-byte characters, cut in the middle of one at both ends", "\xc3\xa9", 0},
        {"four-byte characters, cut in the middle of one at both ends", "\xf0\x9f\x98\x80", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        const QByteArray said = "FIRST" + QByteArray(row.offset, 'o') + row.fill.repeated(6 * mib / row.fill.size()) + "LAST!";
        hookPrinting(fixture, said);
        fixture.write(QStringLiteral("b.txt"), "b");
        const LocalGit git(fixture.work());
        runTask(git.run({QStringLiteral("add"), QStringLiteral("-A")}));

        const LocalGit::Result result
            = runTask(git.attempt({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("x")}));
        EXPECT_NE(result.status, 0);
        // Whole characters only: the kept bytes still read as UTF-8.
        ASSERT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.error.startsWith(u"FIRST"));
        EXPECT_TRUE(result.error.endsWith(u"LAST!"));
        const QByteArray kept = result.error.toUtf8();
        EXPECT_LE(kept.size(), 2 * GitProcess::keptErrorBytes + 64);
        EXPECT_GE(kept.size(), 2 * GitProcess::keptErrorBytes - 64);
        // The line says exactly how much is missing.
        const qsizetype line = kept.indexOf("\n[");
        ASSERT_GE(line, 0);
        const qsizetype end = kept.indexOf(" bytes left out here]\n", line);
        ASSERT_GT(end, line);
        const qint64 leftOut = kept.mid(line + 2, end - line - 2).toLongLong();
        EXPECT_EQ(leftOut + kept.size() - (end + 22 - line), said.size());
    }
}

TEST(GitOutputBounds, OutputPastItsBoundFailsTheCommandInsteadOfBeingReadCut)
{
    struct Row {
        const char *name;
        qsizetype size;
        bool whole;
    };
    const Row rows[] = {
        {"just within the bound", GitProcess::keptOutputBytes, true},
        {"one byte past it", GitProcess::keptOutputBytes + 1, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        fixture.write(QStringLiteral("big.bin"), QByteArray(row.size, 'b'), fixture.root());
        const LocalGit git(fixture.work());
        const QString blob = runTask(git.run({QStringLiteral("hash-object"), QStringLiteral("-w"), QDir(fixture.root()).filePath(QStringLiteral("big.bin"))}));
        const LocalGit::Result result = runTask(git.attempt({QStringLiteral("cat-file"), QStringLiteral("blob"), blob}));
        if (row.whole) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.bytes.size(), row.size);
        } else {
            EXPECT_NE(result.status, 0);
            // The reason comes first, and nothing of the cut output is kept to be quoted.
            EXPECT_TRUE(result.error.startsWith(u"fatal: git's output passed 16 MiB and was cut short")) << result.error.toStdString();
            EXPECT_TRUE(result.bytes.isEmpty());
            EXPECT_TRUE(result.output.isEmpty());
            EXPECT_FALSE(result.text().contains(u"bbbb"));
            EXPECT_EQ(runTask(GitProcess::readBytes(git, {QStringLiteral("cat-file"), QStringLiteral("blob"), blob})), std::nullopt);
        }
    }
}

TEST(GitOutputBounds, AListingOfAMonoreposRefsIsReadWhole)
{
    // 300,000 branches, as a large monorepo holds: the listing runs well past the bound of other
    // output and is still read whole.
    GitFixture fixture;
    const LocalGit git(fixture.work());
    const QByteArray head = runTask(git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).toLatin1();
    constexpr int count = 300'000;
    QByteArray packed = "# pack-refs with: peeled fully-peeled sorted \n";
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names << "refs/heads/team/some-longer-feature-name-" + QByteArray::number(i).rightJustified(7, '0');
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : std::as_const(names))
        packed += head + ' ' + name + '\n';
    fixture.write(QStringLiteral(".git/packed-refs"), packed);

    const std::optional<QByteArray> listing
        = runTask(GitProcess::readBytes(git, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname) %(refname)")}));
    ASSERT_TRUE(listing.has_value());
    EXPECT_GT(listing->size(), GitProcess::keptOutputBytes);
    EXPECT_EQ(listing->count('\n'), count + 2); // and main with GitHub's copy of it
}
