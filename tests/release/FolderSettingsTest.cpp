// What a code folder's own settings, and the user's, do to a release: filters, submodules, a
// partial clone's remote, where pushes go, and a git folder kept inside the work tree.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

// Part of each plan from planFor, so a finished release must have it in the tagged commit, and a
// release refused early must not have written it into the folder.
const QString workflowPath = QStringLiteral(".github/workflows/release-ios.yml");

// The plan most tests start from: one platform at version 1.0.0, which the tests then look for as
// the tag v1.0.0, and one file of the release's own. An empty folder means the fixture's work
// tree; tests append to `files` when they need more.
Plan planFor(const GitFixture &fixture, const QString &folder = {})
{
    Plan plan;
    plan.folder = folder.isEmpty() ? fixture.work() : folder;
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{workflowPath, QStringLiteral("name: Release iOS\non:\n  push:\n    tags: ['v*']\n")}};
    return plan;
}

// The callback holds a reference to the local list, which is fine because runTask gives back the
// result before this function returns. A Problem passes through to the caller, and `tags` then
// keeps what it held before.
QStringList progressOf(const Plan &plan, QMap<ReleasePlatform, QString> *tags = nullptr)
{
    QStringList lines;
    const auto made = runTask(release(plan, [&lines](const QString &line) { lines << line; }));
    if (tags)
        *tags = made;
    return lines;
}

// A missing ref gives an empty string, not a failed test, so callers can compare with QString() to
// show that a tag was not sent. Without a repository, it looks in the one that stands for GitHub.
QString bareRef(const GitFixture &fixture, const QString &ref, const QString &repository = {})
{
    return fixture.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), ref},
        repository.isEmpty() ? fixture.bare() : repository, true);
}

// A file whose time differs from the one git recorded, as in a copied or synced folder: the next
// status reads it whole instead of trusting the index. Git may have recorded this very time
// already (a command that refreshed its index since): then only a time of another day makes the
// next read certain, since the change time git also compares counts whole seconds.
void touchOld(const QString &path, QDate day = QDate(2020, 1, 1))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(QDateTime(day, QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
}

// A repository "library" with one committed file s.txt (and the attributes, when given), added
// to the work tree as the submodule "library"; its folder in the work tree.
QString addLibrarySubmodule(const GitFixture &fixture, const QByteArray &attributes = {})
{
    // The library lies beside the work tree, not in it, so that only the submodule added below
    // shows up in the folder.
    const QString source = QDir(fixture.root()).filePath(QStringLiteral("library"));
    fixture.git({QStringLiteral("init"), QStringLiteral("-q"), source}, fixture.root());
    // Committed along with s.txt, so the attributes arrive in the submodule's checkout. The filter
    // they name still needs a command in the submodule's settings, which the caller adds.
    if (!attributes.isEmpty())
        fixture.write(QStringLiteral(".gitattributes"), attributes, source);
    fixture.write(QStringLiteral("s.txt"), "library\n", source);
    fixture.git({QStringLiteral("add"), QStringLiteral("-A")}, source);
    // The identity is given for this one command, so the commit doesn't depend on any name or
    // address in the settings.
    fixture.git({QStringLiteral("-c"), QStringLiteral("user.name=L"), QStringLiteral("-c"), QStringLiteral("user.email=l@example.com"),
                    QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Library")},
        source);
    // Git by default refuses to clone a submodule from a local path, hence the permission for this
    // command. The new submodule is staged but not committed; a caller that wants the folder
    // unchanged has to commit it.
    fixture.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"), QStringLiteral("add"),
        QStringLiteral("-q"), source, QStringLiteral("library")});
    return QDir(fixture.work()).filePath(QStringLiteral("library"));
}

// installOwnFilter writes these files and touchedClone touches them. The names must end in .dat to
// fall under the attribute that picks the filter.
const QStringList filtered {QStringLiteral("a.dat"), QStringLiteral("b.dat"), QStringLiteral("c.dat")};

// A filter in the user's own settings that stores every file in another form, as a large-file
// store keeps a pointer: without it, a checked-out file never matches what is stored.
void installOwnFilter(const GitFixture &fixture)
{
    // For example, "a.dat holds plain text" is stored as "n.qng ubyqf cynva grkg". The same
    // command turns it back on checkout.
    const QString rot13 = QStringLiteral("tr A-Za-z N-ZA-Mn-za-m");
    // The filter must be set before the commit below: it is the add that runs the clean command,
    // and without it the files would be stored in plain text.
    for (const auto &[key, value] : {std::pair {QStringLiteral("filter.rot.clean"), rot13},
             std::pair {QStringLiteral("filter.rot.smudge"), rot13}, std::pair {QStringLiteral("filter.rot.required"), QStringLiteral("true")}})
        fixture.git({QStringLiteral("config"), QStringLiteral("--global"), key, value}, fixture.root());
    fixture.write(QStringLiteral(".gitattributes"), "*.dat filter=rot\n");
    for (const QString &name : filtered)
        fixture.write(name, name.toUtf8() + " holds plain text\n");
    fixture.commitAll(QStringLiteral("Filtered files"));
    // Clones are made from GitHub's side, so the filtered files have to be there before
    // touchedClone is called.
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
}

// A fresh clone of GitHub's repository whose filtered files all read as touched.
QString touchedClone(const GitFixture &fixture, const QString &name)
{
    // The checkout has already turned the files back into plain text, and the index trusts them as
    // they are. The new times take that trust away, so the next status has to run the clean
    // command on all three.
    const QString clone = fixture.otherClone(name);
    for (const QString &file : filtered)
        touchOld(QDir(clone).filePath(file));
    return clone;
}

} // namespace

// Goes through one release twice, from two clones, and then adds a rival filter to the second
// clone. The order matters: the second clone must be made after the first release, so that it
// starts from what that release left on GitHub.
TEST(LocalReleaseFilters, TheUsersOwnFilterKeepsAFreshCloneUnchangedAndAReleaseResumes)
{
    GitFixture fixture;
    installOwnFilter(fixture);
    // Stored in the other form, checked out in plain text.
    ASSERT_NE(fixture.git({QStringLiteral("show"), QStringLiteral("main:a.dat")}, fixture.bare()), u"a.dat holds plain text");

    const QString clone = touchedClone(fixture, QStringLiteral("fresh"));
    // A folder check that dropped the user's filter would list all three files here, since their
    // plain text differs from what is stored.
    EXPECT_EQ(runTask(snapshot(clone, fixture.repoFullName())).changes, QStringList());
    // A real edit still shows.
    fixture.write(QStringLiteral("b.dat"), "edited\n", clone);
    // The two other files are touched as well but must stay off the list: a new time is not a
    // change.
    EXPECT_EQ(runTask(snapshot(clone, fixture.repoFullName())).changes, QStringList {QStringLiteral("b.dat")});
    // Puts b.dat back, so that the release below doesn't carry the test's edit.
    fixture.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("b.dat")}, clone);

    // Released from the clone; the app stopped before it was told, and the release is started
    // again in another fresh clone: it goes on instead of calling the version released.
    QMap<ReleasePlatform, QString> tags;
    progressOf(planFor(fixture, clone), &tags);
    ASSERT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    // `^{commit}` follows the tag to its commit, so the comparison after the second run is between
    // commits, whatever kind of tag it is.
    const QString released = bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}"));
    const QString again = touchedClone(fixture, QStringLiteral("again"));
    const QStringList lines = progressOf(planFor(fixture, again), &tags);
    EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
    // This line would mean that the touched files were taken for the user's changes. The tag still
    // at the same commit shows that the second run went on with the first release.
    EXPECT_FALSE(lines.contains(QStringLiteral("Committing your changes on main"))) << lines.join(u'|').toStdString();
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), released);

    // The folder names a filter of the same name with a program of its own: the user's runs
    // instead, so nothing reads as changed and the folder's program never starts.
    fixture.git({QStringLiteral("config"), QStringLiteral("filter.rot.clean"), fixture.recordingProgram(QStringLiteral("folder-rot"), 0, QStringLiteral("cat"))},
        again);
    for (const QString &file : filtered)
        touchOld(QDir(again).filePath(file));
    EXPECT_EQ(runTask(snapshot(again, fixture.repoFullName())).changes, QStringList());
    EXPECT_EQ(fixture.recorded(), QString());
}

TEST(LocalReleaseFilters, ASubmodulesOwnFilterNeverRunsOnTheFolderCheck)
{
    // The check has to leave the submodule's files unread and still notice when the submodule is
    // at another commit. Both are tested, then plain git shows that the filter does start when it
    // is asked.
    GitFixture fixture;
    // A submodule whose files its own settings filter through a program.
    const QString inside = addLibrarySubmodule(fixture, "*.txt filter=library\n");
    fixture.commitAll(QStringLiteral("Submodule"));
    // Written into the submodule's settings, not the outer folder's, and after the submodule was
    // checked out, so adding it has not started the program.
    fixture.git({QStringLiteral("config"), QStringLiteral("filter.library.clean"),
                    fixture.recordingProgram(QStringLiteral("submodule-clean"), 0, QStringLiteral("cat"))},
        inside);
    fixture.git({QStringLiteral("config"), QStringLiteral("filter.library.required"), QStringLiteral("true")}, inside);
    // With its old time the file would be taken as unchanged from the index, and the filter would
    // have no reason to start.
    touchOld(QDir(inside).filePath(QStringLiteral("s.txt")));

    const Snapshot snap = runTask(snapshot(fixture.work(), fixture.repoFullName()));
    EXPECT_EQ(snap.changes, QStringList());
    EXPECT_EQ(fixture.recorded(), QString());
    // A submodule that moved to another commit still counts as a change. (Committing there is
    // plain git, which starts the filter itself.)
    fixture.git({QStringLiteral("-c"), QStringLiteral("user.name=L"), QStringLiteral("-c"), QStringLiteral("user.email=l@example.com"),
                    QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("On")},
        inside);
    touchOld(QDir(inside).filePath(QStringLiteral("s.txt")));
    // The commit has already started the filter, so the record is no longer empty. From here on it
    // is compared with this state.
    const QString before = fixture.recorded();
    // The submodule's HEAD now differs from the commit the outer folder has recorded, and that can
    // be seen without reading a single file in it.
    EXPECT_EQ(runTask(snapshot(fixture.work(), fixture.repoFullName())).changes, QStringList {QStringLiteral("library")});
    EXPECT_EQ(fixture.recorded(), before);

    // Plain git starts it: the folder is as hostile as it looks. (The commit above refreshed the
    // submodule's index with the first time, so the file gets another.)
    touchOld(QDir(inside).filePath(QStringLiteral("s.txt")), QDate(2020, 1, 2));
    fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    // The entries are counted because the commit above left some of its own: looking for the name
    // alone would succeed even if this status had started nothing.
    EXPECT_GT(fixture.recorded().count(u"== submodule-clean"), before.count(u"== submodule-clean"));
}

// Builds a clone that knows of a file but lacks its contents, and has git's search for renames
// want them. The folder check must name the file without fetching it.
TEST(LocalReleaseFolderCheck, APartialCloneFetchesNothingOnTheFolderCheck)
{
    GitFixture fixture;
    // Fifty equal lines of 16 bytes make 800 bytes. The moved file adds one line of 9, so the two
    // are nearly the same and git takes them for a rename, but they aren't identical, so it has to
    // read the contents to find out.
    fixture.write(QStringLiteral("notes.txt"), QByteArray("a line of notes\n").repeated(50));
    fixture.commitAll(QStringLiteral("Notes"));
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
    // The serving side must allow filters; otherwise git ignores the request below and sends
    // everything, and nothing would be missing from the clone.
    fixture.git({QStringLiteral("config"), QStringLiteral("uploadpack.allowFilter"), QStringLiteral("true")}, fixture.bare());
    const QString partial = QDir(fixture.root()).filePath(QStringLiteral("partial"));
    fixture.git({QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--filter=blob:none"), QStringLiteral("file://") + fixture.bare(), partial},
        fixture.root());
    // From here on origin has GitHub's address, like a folder that was cloned from there.
    fixture.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), fixture.httpsAddress()}, partial);
    // GitHub moves on with a renamed and edited file; its contents stay there.
    const QString other = fixture.otherClone();
    fixture.git({QStringLiteral("mv"), QStringLiteral("notes.txt"), QStringLiteral("moved.txt")}, other);
    fixture.write(QStringLiteral("moved.txt"), QByteArray("a line of notes\n").repeated(50) + "one more\n", other);
    fixture.commitAll(QStringLiteral("Moved"), other);
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")}, other);
    // The clone remembers its filter, so this brings the new commit and its tree but not the
    // contents of moved.txt.
    fixture.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")}, partial);
    // The index takes GitHub's tree, whose new file's contents the clone lacks.
    fixture.git({QStringLiteral("read-tree"), QStringLiteral("origin/main")}, partial);
    // Set after the fetch above, so that fetch isn't in the record. The program passes its
    // arguments on to the real upload-pack, so a fetch through it works and still leaves a trace.
    fixture.git({QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"),
                    fixture.recordingProgram(QStringLiteral("folder-upload-pack"), 0, QStringLiteral("exec git-upload-pack \"$@\""))},
        partial);

    const Snapshot snap = runTask(snapshot(partial, fixture.repoFullName()));
    // The name comes from the index, which is enough to list the file; its contents aren't needed
    // for that.
    EXPECT_TRUE(snap.changes.contains(QStringLiteral("moved.txt"))) << snap.changes.join(u' ').toStdString();
    EXPECT_EQ(fixture.recorded(), QString());

    // Plain git fetches through the folder's program for the rename it looks for.
    fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")}, partial);
    EXPECT_TRUE(fixture.recorded().contains(u"== folder-upload-pack"));
}

// A setting can depend on the branch that is checked out, and a release from a work branch changes
// branches on its way. The address checked at the start may therefore not be the one a later push
// uses.
TEST(LocalReleasePushes, EveryPushIsCheckedWhereItReallyGoesOnTheBranchThenCheckedOut)
{
    struct Row {
        const char *name;
        bool fromMain; // else from a work branch "feature"
        QString rule; // the branch whose checkout sends GitHub's address elsewhere
        QString refused; // what is named as going elsewhere; empty: released
    };
    // In the first row the rule sleeps while feature is checked out and wakes when the release
    // goes to main, so even the push of feature is refused. In the second it holds only on
    // feature, and the release succeeds because its pushes are made from main. In the third it
    // holds from the start.
    const Row rows[] = {
        {"from a work branch, main redirected", false, QStringLiteral("main"), QStringLiteral("feature")},
        {"from a work branch, the work branch redirected", false, QStringLiteral("feature"), {}},
        {"from main, main redirected", true, QStringLiteral("main"), QStringLiteral("main")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // The mirror starts empty, so a single ref in it afterwards would show that a push went
        // there.
        const QString mirror = QDir(fixture.root()).filePath(QStringLiteral("mirror.git"));
        fixture.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), mirror}, fixture.root());
        const QString redirect = QDir(fixture.root()).filePath(QStringLiteral("redirect.cfg"));
        // pushInsteadOf rewrites the address for pushes alone: fetches from GitHub still go to
        // GitHub, so a look at the fetch address would not reveal the redirection. It stands in a
        // file of its own so that it can be included on a condition.
        fixture.git({QStringLiteral("config"), QStringLiteral("-f"), redirect, QStringLiteral("url.%1.pushInsteadOf").arg(mirror),
                        fixture.httpsAddress()},
            fixture.root());
        // Git reads the included file just while the named branch is checked out, so the same push
        // command can go to two places within one release.
        fixture.git({QStringLiteral("config"), QStringLiteral("includeIf.onbranch:%1.path").arg(row.rule), redirect});
        if (!row.fromMain)
            fixture.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
        // Gives the release something to commit, and the third row something that must stay
        // uncommitted.
        fixture.write(QStringLiteral("a.txt"), "a");
        const QString startHead = fixture.head();
        const QString gitHubMain = bareRef(fixture, QStringLiteral("refs/heads/main"));

        QStringList lines;
        try {
            // Both outcomes are possible here, and the row decides which is right: a return when
            // it expects a refusal fails the test, and so does a Problem when it expects a
            // release.
            const auto tags = runTask(release(planFor(fixture), [&lines](const QString &line) { lines << line; }));
            EXPECT_TRUE(row.refused.isEmpty()) << "released although git sent it to the mirror";
            EXPECT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
            // The tag on GitHub must be at the folder's own main, also when the release started
            // from a work branch.
            EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0^{commit}")), fixture.head(QStringLiteral("main")));
        } catch (const Problem &problem) {
            ASSERT_FALSE(row.refused.isEmpty()) << problem.title.toStdString() << ": " << problem.detail.toStdString();
            EXPECT_EQ(problem.title, u"Git's settings send this release elsewhere");
            EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("Git would push %1 to %2 instead of owner/repo on GitHub, so it wasn't sent.")
                                                      .arg(row.refused, mirror)))
                << problem.detail.toStdString();
            // GitHub and the mirror got nothing, and the folder is back on its branch.
            EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), gitHubMain);
            EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0")), QString());
            EXPECT_EQ(fixture.git({QStringLiteral("for-each-ref")}, mirror), QString());
            EXPECT_EQ(fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")}),
                row.fromMain ? u"main" : u"feature");
            // Tested for main alone, where the redirection already holds at the start. For a work
            // branch the row makes no claim about local commits.
            if (row.fromMain)
                EXPECT_EQ(fixture.head(), startHead) << "nothing was committed";
        }
    }
}

TEST(LocalReleaseFolderCheck, AGitFolderInsideTheWorkTreeIsRefusedUnlessItIsDotGit)
{
    struct Row {
        const char *name;
        std::function<QString(const GitFixture &)> prepare; // gives the folder to check
        QString keptIn; // where the refusal says git's folder is; empty: accepted
    };
    // `target` is where the git folder goes and `named` is what the .git file says, so a row can
    // move it to one place and name that place as a relative or an absolute path.
    const auto movedTo = [](const GitFixture &fixture, const QString &target, const QString &named) {
        const QDir work(fixture.work());
        // A rename doesn't create missing parents: "tools/state" needs "tools" first, while for
        // "meta" the parent is the work tree itself.
        QDir().mkpath(QFileInfo(QDir::cleanPath(work.filePath(target))).path());
        // ADD_FAILURE is used because the ASSERT macros return without a value and can't stand in
        // a function that returns one.
        if (!QDir().rename(work.filePath(QStringLiteral(".git")), QDir::cleanPath(work.filePath(target))))
            ADD_FAILURE() << "cannot move .git to " << target.toStdString();
        fixture.write(QStringLiteral(".git"), "gitdir: " + named.toUtf8() + "\n");
        return fixture.work();
    };
    const Row rows[] = {
        {"a .git file into meta", [&](const GitFixture &f) { return movedTo(f, QStringLiteral("meta"), QStringLiteral("meta")); },
            QStringLiteral("meta")},
        {"an absolute .git file into a folder", [&](const GitFixture &f) {
             // The .git file holds an absolute path here, yet the refusal must name the place
             // relative to the folder, as "tools/state".
             return movedTo(f, QStringLiteral("tools/state"), QDir(f.work()).filePath(QStringLiteral("tools/state")));
         },
            QStringLiteral("tools/state")},
        {"a linked work tree",
            [](const GitFixture &f) {
                // A linked work tree also has a .git file, but the folder it names lies under the
                // main work tree's .git and so outside this one. It needs a branch of its own
                // because main is already checked out.
                const QString linked = QDir(f.root()).filePath(QStringLiteral("linked"));
                f.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side"), linked});
                return linked;
            },
            {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        const QString folder = row.prepare(fixture);
        if (row.keptIn.isEmpty()) {
            // A refusal would come out of runTask as a Problem, so getting a snapshot with a
            // branch means the folder was accepted.
            EXPECT_FALSE(runTask(snapshot(folder, fixture.repoFullName())).branch.isEmpty());
            continue;
        }
        const Problem problem = errorOf<Problem>(snapshot(folder, fixture.repoFullName()));
        EXPECT_EQ(problem.title, u"Git's own folder is inside the code");
        EXPECT_EQ(problem.fix, Problem::Fix::chooseFolder);
        EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("This repository keeps its git folder in %1, inside the folder,").arg(row.keptIn)))
            << problem.detail.toStdString();
        // A release stops there too, before anything is staged.
        fixture.write(QStringLiteral("a.txt"), "a");
        EXPECT_EQ(errorOf<Problem>(release(planFor(fixture), {})).title, u"Git's own folder is inside the code");
        EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), fixture.head());
    }
}

// Two rules for leaving files out, by size and by folder name, must not touch the files the plan
// itself brings. A real build file lies in the same folder to show that the rule is still at work
// in that very release.
TEST(LocalReleaseMainRoad, TheReleasesOwnFilesAreNeverLeftOutAsBuildFiles)
{
    struct Row {
        const char *name;
        QString path;
        qsizetype size; // bytes of the file's contents
    };
    const Row rows[] = {
        {"a choice file past 50 MiB", QStringLiteral(".github/vandrel-release.json"), 52'428'801},
        {"a file in a folder named like build output", QStringLiteral("fastlane/build/choices.json"), 100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        fixture.write(QStringLiteral("app/build/outputs/app.aab"), "binary");
        Plan plan = planFor(fixture);
        // Each "x" is one byte once written as UTF-8, so the number of characters is also the size
        // of the file.
        plan.files.append({row.path, QString(row.size, u'x')});
        const QStringList lines = progressOf(plan);
        // The count must be exactly 1: if the plan's file had been left out too, the line would
        // differ.
        EXPECT_TRUE(lines.contains(QStringLiteral("Leaving out 1 build files: app.aab"))) << lines.join(u'|').toStdString();
        // Read from GitHub's side through the tag, so it shows what was really sent and not just
        // what the folder holds. `-r` goes into folders and gives full paths.
        const QString committed = fixture.git({QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
                                                  QStringLiteral("refs/tags/v1.0.0")},
            fixture.bare());
        EXPECT_TRUE(committed.contains(row.path)) << committed.toStdString();
        EXPECT_FALSE(committed.contains(QStringLiteral("app.aab")));
    }
}

// Each row puts the rule in another of the places git reads ignore rules from. The rule hits both
// the release's file and the user's notes.json, so one release shows that the first goes in while
// the second stays out.
TEST(LocalReleaseMainRoad, TheReleasesOwnFilesGoInPastEveryIgnoreRule)
{
    const QString choices = QStringLiteral(".github/vandrel-release.json");
    struct Row {
        const char *name;
        std::function<void(const GitFixture &)> ignore;
    };
    const Row rows[] = {
        {"*.json in .gitignore",
            [](const GitFixture &f) {
                // Committed first, so the new .gitignore is part of the history and not one more
                // change for the release.
                f.write(QStringLiteral(".gitignore"), "*.json\n");
                f.commitAll(QStringLiteral("Ignore JSON"));
            }},
        {".github/ in the folder's own excludes",
            [](const GitFixture &f) { f.write(QStringLiteral(".git/info/exclude"), ".github/\nnotes.json\n"); }},
        {".github/ in the user's global excludes",
            [](const GitFixture &f) {
                // Kept in the home folder and set by its absolute path, so the rule comes from the
                // user's settings and leaves no file in the work tree.
                const QString excludes = QDir(f.home()).filePath(QStringLiteral("ignore"));
                f.write(QStringLiteral("ignore"), ".github/\nnotes.json\n", f.home());
                f.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.excludesFile"), excludes}, f.root());
            }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        row.ignore(fixture);
        fixture.write(QStringLiteral("a.txt"), "a");
        fixture.write(QStringLiteral("notes.json"), "{}"); // the user's ignored file stays out
        Plan plan = planFor(fixture);
        plan.files.append({choices, QStringLiteral("{\"devices\":[\"iphone\"]}\n")});
        QMap<ReleasePlatform, QString> tags;
        progressOf(plan, &tags);
        ASSERT_EQ(tags.value(ReleasePlatform::ios), u"v1.0.0");
        const QString tagged = fixture.git(
            {QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), QStringLiteral("refs/tags/v1.0.0")}, fixture.bare());
        // Split into lines so that a whole path has to match; a search in the text as one piece
        // would also accept a longer path that contains it.
        const QStringList files = tagged.split(u'\n');
        EXPECT_TRUE(files.contains(choices)) << tagged.toStdString();
        EXPECT_TRUE(files.contains(workflowPath)) << tagged.toStdString();
        EXPECT_TRUE(files.contains(QStringLiteral("a.txt"))) << tagged.toStdString();
        EXPECT_FALSE(files.contains(QStringLiteral("notes.json"))) << tagged.toStdString();
        // Being listed isn't enough: the tagged file must also have the contents the plan gave it.
        EXPECT_EQ(fixture.git({QStringLiteral("show"), QStringLiteral("refs/tags/v1.0.0:") + choices}, fixture.bare()),
            u"{\"devices\":[\"iphone\"]}");
    }
}

TEST(LocalReleaseMainRoad, ACommitWithoutTheReleasesOwnFileIsNeverReleased)
{
    GitFixture fixture;
    const QString choices = QStringLiteral(".github/vandrel-release.json");
    // A commit hook of the folder's takes the file back out of the commit, and the commit still
    // succeeds.
    const QString hook = QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/pre-commit"));
    // `--cached` takes the file out of the index and leaves it in the folder, and
    // `--ignore-unmatch` keeps git content when it isn't there. Git thus reports a successful
    // commit, and only a look into the commit shows that the file is missing.
    fixture.write(QStringLiteral(".git/hooks/pre-commit"),
        "#!/bin/sh\ngit rm -q --cached --ignore-unmatch .github/vandrel-release.json\nexit 0\n");
    // Git skips a hook that isn't executable, and the file would then stay in the commit.
    QFile(hook).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fixture.write(QStringLiteral("a.txt"), "a");
    const QString gitHubMain = bareRef(fixture, QStringLiteral("refs/heads/main"));
    Plan plan = planFor(fixture);
    plan.files.append({choices, QStringLiteral("{}\n")});

    const Problem problem = errorOf<Problem>(release(plan, {}));
    EXPECT_EQ(problem.title, u"The release's own files aren't in the commit");
    EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("Git left .github/vandrel-release.json out of the commit on main,")))
        << problem.detail.toStdString();
    // The commit on the local main may exist by now, so the test looks at what must not follow
    // from it: no new main on GitHub, and no tag there or in the folder.
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), gitHubMain);
    EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/tags/v1.0.0")), QString());
    EXPECT_EQ(fixture.git({QStringLiteral("tag")}), QString());
}

TEST(LocalReleaseFolderCheck, AFailedReadIsNeverAFolderWithNothingToCommit)
{
    GitFixture fixture;
    // Committed before the filter exists: a required filter that fails would make this commit fail
    // as well.
    fixture.write(QStringLiteral("a.dat"), "a\n");
    fixture.commitAll(QStringLiteral("Data"));
    // The user's own filter, required, fails on the file git has to read again.
    for (const auto &[key, value] : {std::pair {QStringLiteral("filter.broken.clean"), QStringLiteral("false")},
             std::pair {QStringLiteral("filter.broken.required"), QStringLiteral("true")}})
        fixture.git({QStringLiteral("config"), QStringLiteral("--global"), key, value}, fixture.root());
    // This file gives attributes without being part of the work tree, so the setup itself adds no
    // change to the folder.
    fixture.write(QStringLiteral(".git/info/attributes"), "*.dat filter=broken\n");
    touchOld(QDir(fixture.work()).filePath(QStringLiteral("a.dat")));
    // Makes sure that git really fails here. If it trusted the index, the status would succeed and
    // the rest would test nothing.
    ASSERT_NE(fixture.gitStatus({QStringLiteral("status"), QStringLiteral("--porcelain")}), 0);

    const Problem problem = errorOf<Problem>(snapshot(fixture.work(), fixture.repoFullName()));
    // An empty list of changes would be the dangerous answer, since a release would take it as
    // nothing to commit. The failure must come out as a Problem that carries git's own words
    // between the opening and the advice.
    EXPECT_EQ(problem.title, u"The folder's changes can't be read");
    EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("Git couldn't read the folder: "))) << problem.detail.toStdString();
    EXPECT_TRUE(problem.detail.contains(QStringLiteral("clean filter 'broken' failed"))) << problem.detail.toStdString();
    EXPECT_TRUE(problem.detail.endsWith(QStringLiteral(" Fix what git names, then press Release again."))) << problem.detail.toStdString();
    // `output` may be empty, so it is tested before it is read.
    EXPECT_TRUE(problem.output && problem.output->contains(QStringLiteral("clean filter 'broken' failed")));

    // A release stops there, before anything is written or committed.
    const QString head = fixture.head();
    // The release makes the same check before it writes the plan's files: HEAD hasn't moved and
    // the workflow file isn't in the folder.
    EXPECT_EQ(errorOf<Problem>(release(planFor(fixture), {})).title, u"The folder's changes can't be read");
    EXPECT_EQ(fixture.head(), head);
    EXPECT_FALSE(QFileInfo::exists(QDir(fixture.work()).filePath(workflowPath)));
}

TEST(LocalReleaseFolderCheck, ASparseCheckoutIsRefusedInPlainWords)
{
    GitFixture fixture;
    // Two folders are needed, one that the sparse checkout keeps and one that it leaves out.
    fixture.write(QStringLiteral("app/main.swift"), "print(1)\n");
    fixture.write(QStringLiteral("docs/readme.md"), "docs\n");
    fixture.commitAll(QStringLiteral("Folders"));
    fixture.git({QStringLiteral("sparse-checkout"), QStringLiteral("set"), QStringLiteral("app")});
    // Shows that the checkout really became sparse before the refusal is tested.
    ASSERT_FALSE(QFileInfo::exists(QDir(fixture.work()).filePath(QStringLiteral("docs/readme.md"))));

    const Problem problem = errorOf<Problem>(snapshot(fixture.work(), fixture.repoFullName()));
    EXPECT_EQ(problem.title, u"This folder has only part of the repository");
    EXPECT_EQ(problem.fix, Problem::Fix::chooseFolder);
    EXPECT_TRUE(problem.detail.contains(QStringLiteral("Run \"git sparse-checkout disable\" in this folder"))) << problem.detail.toStdString();

    // Once it is a full checkout again, the folder is fine.
    fixture.git({QStringLiteral("sparse-checkout"), QStringLiteral("disable")});
    // The refusal must follow the folder's present state: once the advice is taken, the same
    // folder is read normally.
    EXPECT_EQ(runTask(snapshot(fixture.work(), fixture.repoFullName())).branch, u"main");
}

// Being outside the folder isn't what decides: linked work trees and submodules keep their git
// folder elsewhere too. They are taken because that git folder points back at them, which it
// doesn't in the refused rows.
TEST(LocalReleaseFolderCheck, AGitFolderOutsideIsTakenOnlyWhenItIsThisFoldersOwn)
{
    struct Row {
        const char *name;
        std::function<QString(const GitFixture &)> prepare; // gives the folder to check
        bool accepted;
    };
    const Row rows[] = {
        {"a linked work tree",
            [](const GitFixture &f) {
                // The git folder for this one is .git/worktrees/linked in the main work tree, and
                // it records the path of the linked folder, so the two name each other.
                const QString linked = QDir(f.root()).filePath(QStringLiteral("linked"));
                f.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side"), linked});
                return linked;
            },
            true},
        {"a .git file naming another clone's git folder",
            [](const GitFixture &f) {
                const QString other = f.otherClone();
                const QString copied = QDir(f.root()).filePath(QStringLiteral("copied"));
                QDir().mkpath(copied);
                f.write(QStringLiteral("a.txt"), "a", copied);
                // The link goes one way: the other clone's git folder belongs to the work tree
                // around it. A commit made from here would land in that clone.
                f.write(QStringLiteral(".git"), "gitdir: " + QDir(other).filePath(QStringLiteral(".git")).toUtf8() + "\n", copied);
                return copied;
            },
            false},
        {"the folder's own git folder moved out of it",
            [](const GitFixture &f) {
                // Here it is the folder's own history, but once moved, the git folder says nothing
                // about which work tree it belongs to, so it can't be told from a stranger's. The
                // relative path in the .git file counts from the work tree.
                const QString moved = QDir(f.root()).filePath(QStringLiteral("outside.git"));
                if (!QDir().rename(QDir(f.work()).filePath(QStringLiteral(".git")), moved))
                    ADD_FAILURE() << "cannot move .git";
                f.write(QStringLiteral(".git"), "gitdir: ../outside.git\n");
                return f.work();
            },
            false},
        {"a .git file naming a linked work tree's folder of another work tree",
            [](const GitFixture &f) {
                const QString linked = QDir(f.root()).filePath(QStringLiteral("linked"));
                f.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side"), linked});
                const QString copied = QDir(f.root()).filePath(QStringLiteral("copied"));
                QDir().mkpath(copied);
                // This git folder does record a work tree, but it is "linked" and not "copied", so
                // having a record isn't enough: it has to name this very folder.
                f.write(QStringLiteral(".git"), "gitdir: " + QDir(f.work()).filePath(QStringLiteral(".git/worktrees/linked")).toUtf8() + "\n", copied);
                return copied;
            },
            false},
        {"a submodule's folder, whose settings name it as their work tree",
            [](const GitFixture &f) {
                // Git keeps a submodule's git folder under .git/modules of the outer repository
                // and sets core.worktree there to the submodule's folder.
                const QString inside = addLibrarySubmodule(f);
                // The submodule was cloned from the local library, so its origin has to be changed
                // to GitHub's address before it can pass as a folder of this repository.
                f.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), f.httpsAddress()}, inside);
                // `-B` makes main at the present commit or moves it there, so the branch has this
                // name whatever the library's first branch was called.
                f.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-B"), QStringLiteral("main")}, inside);
                return inside;
            },
            true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        const QString folder = row.prepare(fixture);
        if (row.accepted) {
            EXPECT_FALSE(runTask(snapshot(folder, fixture.repoFullName())).branch.isEmpty());
            continue;
        }
        // Asked from git before the check, and with links in the path resolved, because the
        // refusal names the real place and a temporary folder may be reached through a link.
        const QString otherGit
            = QFileInfo(fixture.git({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")}, folder)).canonicalFilePath();
        const Problem problem = errorOf<Problem>(snapshot(folder, fixture.repoFullName()));
        EXPECT_EQ(problem.title, u"Git's folder for this code belongs elsewhere");
        EXPECT_EQ(problem.fix, Problem::Fix::chooseFolder);
        EXPECT_TRUE(problem.detail.startsWith(QStringLiteral("The .git file in this folder points to %1, outside it,").arg(otherGit)))
            << problem.detail.toStdString();
        // A release from it commits nothing into the other repository and sends nothing.
        const QString otherHead = fixture.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, folder);
        const QString gitHubMain = bareRef(fixture, QStringLiteral("refs/heads/main"));
        // The folder has to be passed on: in two of the refused rows it is "copied", while planFor
        // would otherwise take the fixture's work tree.
        EXPECT_EQ(errorOf<Problem>(release(planFor(fixture, folder), {})).title, u"Git's folder for this code belongs elsewhere");
        EXPECT_EQ(fixture.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, folder), otherHead);
        EXPECT_EQ(bareRef(fixture, QStringLiteral("refs/heads/main")), gitHubMain);
    }
}
