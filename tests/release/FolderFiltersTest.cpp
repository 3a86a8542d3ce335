// Filters on the folder check: the folder's own settings never start a program through a filter,
// and the user's own filters keep working whole.
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <utility>

using releasetest::GitFixture;
using testsupport::runTask;

namespace {

// Gives a file a modification time in the past that no earlier call gave, so the next status
// reads it whole instead of trusting the index.
void touchOld(const QString &path)
{
    // The counter lives as long as the test program and is not reset between tests, so two calls
    // can't give one time: the first call gives 2020-01-01 00:01 UTC, the second 00:02, whichever
    // file they are for.
    static int calls = 0;
    QFile file(path);
    // Setting a file's time needs the file open, and ReadWrite opens it without cutting its
    // contents. A failed ASSERT here ends this helper alone; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    const QDateTime when = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * ++calls);
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Without `--add`, a later call with the same key replaces the value. The folder's settings go
// through setLocal instead, so a test can set up both sides of a clash separately.
void setGlobal(const GitFixture &fixture, const QList<std::pair<QString, QString>> &settings)
{
    for (const auto &[key, value] : settings)
        fixture.git({QStringLiteral("config"), QStringLiteral("--global"), key, value}, fixture.root());
}

void setLocal(const GitFixture &fixture, const QList<std::pair<QString, QString>> &settings)
{
    // `--add` appends a line instead of replacing one, so an entry the folder already has stays
    // beside the new one.
    for (const auto &[key, value] : settings)
        fixture.git({QStringLiteral("config"), QStringLiteral("--add"), key, value});
}

// Reads through the whole snapshot, while statusOf runs a single status. A test that uses both
// sees the list of changes and also whether git itself succeeded.
QStringList changesOf(const GitFixture &fixture)
{
    return runTask(LocalRelease::snapshot(fixture.work(), fixture.repoFullName())).changes;
}

// The folder check's status read as it is, failed or not.
LocalGit::Result statusOf(const GitFixture &fixture)
{
    return runTask(LocalGit(fixture.work()).attempt({QStringLiteral("status"), QStringLiteral("--porcelain")}));
}

} // namespace

// Each row first shows that the user's Git LFS alone reads the file as unchanged, then adds the
// folder's settings and reads again. What the folder's program recorded is checked before plain
// git gets its turn, because plain git may start that program and add to the same record.
TEST(LocalReleaseFilters, TheFoldersLfsProgramsNeverRunOnTheFolderCheck)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git-lfs")).isEmpty())
        GTEST_SKIP() << "Git LFS isn't installed";
    struct Row
    {
        const char *name;
        QList<std::pair<QString, QString>> settings; // "%1": a program of the folder's
        // When false, the row makes no claim about the list of changes: it still requires a status
        // of 0 and an empty record.
        bool lfsStays; // the user's Git LFS still reads the folder
        // The counter-check: where true, plain git must start the program, which shows that the
        // settings do work and that an empty record means something.
        bool plainRuns; // plain git starts the folder's program
    };
    const Row rows[] = {
        {"an extension",
            {{QStringLiteral("lfs.extension.rec.clean"), QStringLiteral("%1 %f")},
                {QStringLiteral("lfs.extension.rec.smudge"), QStringLiteral("%1 %f")},
                {QStringLiteral("lfs.extension.rec.priority"), QStringLiteral("0")}},
            false, true},
        {"a transfer agent",
            {{QStringLiteral("lfs.customtransfer.rec.path"), QStringLiteral("%1")},
                {QStringLiteral("lfs.standalonetransferagent"), QStringLiteral("rec")}},
            false, false},
        {"Git LFS's own plain entries",
            {{QStringLiteral("lfs.repositoryformatversion"), QStringLiteral("0")},
                {QStringLiteral("lfs.https://example.com/owner/repo.git/info/lfs.access"), QStringLiteral("basic")}},
            true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // The user's Git LFS, as its installer writes it.
        setGlobal(fixture,
            {{QStringLiteral("filter.lfs.clean"), QStringLiteral("git-lfs clean -- %f")},
                {QStringLiteral("filter.lfs.smudge"), QStringLiteral("git-lfs smudge -- %f")},
                {QStringLiteral("filter.lfs.process"), QStringLiteral("git-lfs filter-process")},
                {QStringLiteral("filter.lfs.required"), QStringLiteral("true")}});
        // The attributes have to be there before the commit, so that adding a.bin runs the user's
        // clean command and stores a pointer in place of the contents.
        fixture.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        fixture.write(QStringLiteral("a.bin"), "large contents\n");
        fixture.commitAll(QStringLiteral("Large file"));
        // If the contents were stored as they are, the file would match with or without a filter,
        // and the checks below would prove nothing.
        ASSERT_TRUE(
            fixture.git({QStringLiteral("show"), QStringLiteral("HEAD:a.bin")}).startsWith(u"version https://git-lfs"));
        const QString bin = QDir(fixture.work()).filePath(QStringLiteral("a.bin"));
        touchOld(bin);
        EXPECT_EQ(changesOf(fixture), QStringList());

        // Its body, `cat`, hands its input on unchanged, so a run might leave no trace in git's
        // result. The record is what gives it away.
        const QString program = fixture.recordingProgram(QStringLiteral("folder-lfs"), 0, QStringLiteral("cat"));
        QList<std::pair<QString, QString>> settings;
        // arg() fills in `%1` and leaves `%f` for Git LFS: "%1 %f" becomes the program's path
        // followed by " %f". Values without `%1` must stay as they are.
        for (const auto &[key, value] : row.settings)
            settings.append({key, value.arg(program)});
        setLocal(fixture, settings);
        // The reads above may have put the earlier time in the index. Without a new one, git could
        // skip the file and no filter would be asked for at all.
        touchOld(bin);
        const LocalGit::Result status = statusOf(fixture);
        EXPECT_EQ(status.status, 0) << status.text().toStdString();
        const QStringList changes = changesOf(fixture);
        EXPECT_EQ(fixture.recorded(), QString());
        // Unchanged alone could also mean that changes are hidden, so a real edit must still be
        // listed.
        if (row.lfsStays) {
            EXPECT_EQ(changes, QStringList());
            fixture.write(QStringLiteral("a.bin"), "edited\n");
            EXPECT_EQ(changesOf(fixture), QStringList {QStringLiteral("a.bin")});
        }
        if (row.plainRuns) {
            touchOld(bin);
            fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
            EXPECT_TRUE(fixture.recorded().contains(u"== folder-lfs"));
        }
    }
}

TEST(LocalReleaseFilters, AnEmptyNamedFilterOfTheFolderNeverRuns)
{
    GitFixture fixture;
    // The pattern covers every file, so README.md and .gitattributes are filtered too; that is why
    // all three files are touched below.
    fixture.write(QStringLiteral(".gitattributes"), "* filter=\n");
    fixture.write(QStringLiteral("a.txt"), "a\n");
    fixture.commitAll(QStringLiteral("Attributes"));
    // Set after the commit, so that committing doesn't start the program and the record is still
    // empty when the folder check begins.
    setLocal(fixture,
        {{QStringLiteral("filter..clean"),
             fixture.recordingProgram(QStringLiteral("folder-unnamed"), 0, QStringLiteral("cat"))},
            {QStringLiteral("filter..required"), QStringLiteral("true")}});
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("README.md"), QStringLiteral(".gitattributes")})
        touchOld(QDir(fixture.work()).filePath(name));

    EXPECT_EQ(statusOf(fixture).status, 0);
    EXPECT_EQ(changesOf(fixture), QStringList());
    EXPECT_EQ(fixture.recorded(), QString());
    fixture.write(QStringLiteral("a.txt"), "edited\n");
    EXPECT_EQ(changesOf(fixture), QStringList {QStringLiteral("a.txt")});
    EXPECT_EQ(fixture.recorded(), QString());

    // Plain git starts it.
    fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    EXPECT_TRUE(fixture.recorded().contains(u"== folder-unnamed"));
}

TEST(LocalReleaseFilters, TheUsersOwnEntriesStayWholeWhenTheFolderNamesTheSameFilter)
{
    struct Row
    {
        const char *name;
        QList<std::pair<QString, QString>> settings; // "%1": a program of the folder's
        // When false, the row checks that the status succeeds and that the folder's program stays
        // unstarted, but not which files read as changed.
        bool userFilters; // the user's own filter still reads the folder
    };
    const Row rows[] = {
        {"its own clean command", {{QStringLiteral("filter.rot.clean"), QStringLiteral("%1")}}, true},
        {"only whether it is required",
            {{QStringLiteral("filter.rot.required"), QStringLiteral("true")},
                {QStringLiteral("filter.rot.smudge"), QStringLiteral("%1")}},
            true},
        {"a long-running process, which git would take over the user's clean command",
            {{QStringLiteral("filter.rot.process"), QStringLiteral("%1")},
                {QStringLiteral("filter.rot.required"), QStringLiteral("true")}},
            false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // The user's filter stores files in another form and has no long-running process.
        const QString rot13 = QStringLiteral("tr A-Za-z N-ZA-Mn-za-m");
        // Rot13 undoes itself, so one command serves both ways: "plain text" is stored as "cynva
        // grkg" and checked out as "plain text" again. `required` makes a failing filter an error
        // instead of letting the contents through unfiltered.
        setGlobal(fixture,
            {{QStringLiteral("filter.rot.clean"), rot13}, {QStringLiteral("filter.rot.smudge"), rot13},
                {QStringLiteral("filter.rot.required"), QStringLiteral("true")}});
        fixture.write(QStringLiteral(".gitattributes"), "*.dat filter=rot\n");
        fixture.write(QStringLiteral("a.dat"), "plain text\n");
        fixture.commitAll(QStringLiteral("Filtered"));
        ASSERT_EQ(fixture.git({QStringLiteral("show"), QStringLiteral("HEAD:a.dat")}), u"cynva grkg");

        const QString program = fixture.recordingProgram(QStringLiteral("folder-rot"), 0, QStringLiteral("cat"));
        QList<std::pair<QString, QString>> settings;
        for (const auto &[key, value] : row.settings)
            settings.append({key, value.arg(program)});
        setLocal(fixture, settings);
        touchOld(QDir(fixture.work()).filePath(QStringLiteral("a.dat")));
        // The read succeeds, and the user's filter decides when it still can.
        const LocalGit::Result status = statusOf(fixture);
        EXPECT_EQ(status.status, 0) << status.text().toStdString();
        // This tells the user's filter from no filter: without it, "plain text" in the folder
        // would be compared with the stored "cynva grkg", and a.dat would be listed although
        // nobody edited it.
        if (row.userFilters) {
            EXPECT_EQ(status.output, QString());
            EXPECT_EQ(changesOf(fixture), QStringList());
            fixture.write(QStringLiteral("a.dat"), "edited\n");
            EXPECT_EQ(changesOf(fixture), QStringList {QStringLiteral("a.dat")});
        }
        EXPECT_EQ(fixture.recorded(), QString());
    }
}
