// Code folders whose committed links lead out of them, or that hold pipes and links to devices:
// the scans skip such entries without opening a pipe, and the release never reads or writes
// through them.
#include "app/core/FolderFile.h"
#include "app/release/LocalRelease.h"
#include "app/release/ProjectVersion.h"
#include "app/release/ReleaseDestination.h"
#include "app/release/ReleaseSwitch.h"
#include "app/release/ReleaseText.h"
#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

// A code folder beside a folder outside it that holds what a link could lead to.
class LinkedFolder
{
public:
    // The two folders are siblings in one temporary folder. The helpers below take paths relative
    // to that parent, hence the "code/" and "outside/" prefixes in the tests.
    LinkedFolder()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("code"));
        QDir(m_dir.path()).mkpath(QStringLiteral("outside"));
    }
    QString code() const { return m_dir.filePath(QStringLiteral("code")); }
    QString outside() const { return m_dir.filePath(QStringLiteral("outside")); }
    void write(const QString &path, const QByteArray &bytes) const
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        // ASSERT only leaves this helper, not the calling test, and it needs a function that
        // returns void. That is why read() below uses EXPECT.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray read(const QString &path) const
    {
        QFile file(m_dir.filePath(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The target comes first and is stored as given. A relative one is resolved from the folder
    // the link lies in, not from the temporary folder or the working directory.
    void link(const QString &target, const QString &path) const
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        ASSERT_TRUE(QFile::link(target, full)) << path.toStdString();
    }
    void pipe(const QString &path) const
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        // Opening a pipe for reading blocks until a writer comes, and none ever does here, so code
        // that opened it would hang the test.
        ASSERT_EQ(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    }

private:
    QTemporaryDir m_dir;
};

// Both texts carry version 1.0 and are compared byte for byte later, so a write that went through
// a link would show.
const QByteArray spec = "targets:\n  App:\n    settings:\n      MARKETING_VERSION: 1.0\n";
const QByteArray gradle = "android { defaultConfig { applicationId \"com.me\"\n versionName \"1.0\"\n versionCode 1 } }\n";

} // namespace

TEST(CodeFolderLinks, TheProjectWalkNeverLeavesTheFolderAndTheVersionIsNeverWrittenOutside)
{
    LinkedFolder folder;
    // Complete project files lie outside, so a walk that followed a link would have something to
    // find. Only then does an empty result prove that it stayed inside.
    folder.write(QStringLiteral("outside/App/project.yml"), spec);
    folder.write(QStringLiteral("outside/app/build.gradle"), gradle);
    folder.write(QStringLiteral("outside/settings.gradle"), "");
    folder.write(QStringLiteral("outside/project.pbxproj"), "MARKETING_VERSION = 1.0;\n");
    folder.link(folder.outside(), QStringLiteral("code/Shared")); // a folder elsewhere
    // The links differ in kind: a whole folder, a single project file, and a folder posing as an
    // Xcode project.
    folder.link(folder.outside() + QStringLiteral("/App/project.yml"), QStringLiteral("code/Linked/project.yml"));
    folder.link(folder.outside(), QStringLiteral("code/Linked/Linked.xcodeproj"));
    // Reading this device never reaches an end, so a scan that took it for a project file wouldn't
    // finish.
    folder.link(QStringLiteral("/dev/zero"), QStringLiteral("code/Zero/project.yml"));
    folder.link(QStringLiteral("/dev/zero"), QStringLiteral("code/Zero/build.gradle"));
    folder.pipe(QStringLiteral("code/Pipe/project.yml"));
    folder.pipe(QStringLiteral("code/Pipe/build.gradle.kts"));
    // Larger than any real build file: refused by its size, without being read.
    folder.write(QStringLiteral("code/Huge/project.yml"), "targets:\n");
    // One byte over the limit, to test the boundary itself. The file grows by resizing, so the
    // test needn't write the content out.
    QFile::resize(folder.code() + QStringLiteral("/Huge/project.yml"), ReleaseText::maxBuildFileBytes + 1);

    for (const bool android : {false, true}) {
        SCOPED_TRACE(android ? "android" : "apple");
        EXPECT_EQ(ProjectVersion::findProjectFile(folder.code(), android), std::nullopt);
        // A version and build number that occur nowhere in the files: with no project found, the
        // write has to report that no file was changed.
        EXPECT_EQ(ProjectVersion::writeProjectVersion(folder.code(), android, std::nullopt, QStringLiteral("9.9"), 99), std::nullopt);
    }
    EXPECT_EQ(ProjectVersion::appleProjectSubpath(folder.code()), std::nullopt);
    EXPECT_EQ(ProjectVersion::androidProjectLayout(folder.code()), std::nullopt);
    EXPECT_EQ(folder.read(QStringLiteral("outside/App/project.yml")), spec);
    EXPECT_EQ(folder.read(QStringLiteral("outside/app/build.gradle")), gradle);
}

TEST(CodeFolderLinks, AProjectBehindALinkInsideIsTakenByItsRealPath)
{
    // Convenience links to folders inside, sorted before the real folders: the version is never
    // written through a link, so the walk takes the real path and the version is written there.
    LinkedFolder folder;
    folder.write(QStringLiteral("code/ios/App/project.yml"), spec);
    // Resolved from code/, so code/Apple leads to code/ios, while code/App below leads straight to
    // the folder that holds project.yml.
    folder.link(QStringLiteral("ios"), QStringLiteral("code/Apple"));
    folder.link(QStringLiteral("ios/App"), QStringLiteral("code/App"));
    folder.write(QStringLiteral("code/android/settings.gradle"), "include ':app'\n");
    folder.write(QStringLiteral("code/android/app/build.gradle"), gradle);
    folder.link(QStringLiteral("android"), QStringLiteral("code/Droid"));
    // The subpath is relative to the code folder and names the real ios/App, though code/App
    // reaches the same project by a shorter way.
    EXPECT_EQ(ProjectVersion::appleProjectSubpath(folder.code()), (ProjectVersion::AppleLocation {QStringLiteral("ios/App"), true}));
    // The layout splits the path: android is the folder with settings.gradle, and :app is the
    // module inside it.
    EXPECT_EQ(ProjectVersion::androidProjectLayout(folder.code()), (ProjectVersion::GradleLayout {QStringLiteral("android"), QStringLiteral(":app")}));
    // Here no build number is given, only a version. The result is the path of the file written,
    // again through the real folders.
    EXPECT_EQ(ProjectVersion::writeProjectVersion(folder.code(), false, std::nullopt, QStringLiteral("2.0"), std::nullopt),
        QStringLiteral("ios/App/project.yml"));
    EXPECT_EQ(ProjectVersion::writeProjectVersion(folder.code(), true, std::nullopt, QStringLiteral("2.0"), 2),
        QStringLiteral("android/app/build.gradle"));
    // The bare 1.0 gives way to a quoted "2.0", since YAML would read an unquoted one as a number.
    EXPECT_TRUE(folder.read(QStringLiteral("code/ios/App/project.yml")).contains("MARKETING_VERSION: \"2.0\""));
    EXPECT_TRUE(folder.read(QStringLiteral("code/android/app/build.gradle")).contains("versionName \"2.0\""));
    // The names already begin with code/, hence the step up. The links themselves must survive the
    // write and not be replaced by folders or files.
    for (const char *link : {"code/Apple", "code/App", "code/Droid"})
        EXPECT_TRUE(QFileInfo(folder.code() + QStringLiteral("/../") + QString::fromLatin1(link)).isSymLink()) << link;

    // A project file that is itself a link is no project: nothing is found, nothing is written.
    LinkedFolder linked;
    linked.write(QStringLiteral("code/specs/app.yml"), spec);
    // From code/App one step up reaches code/, so this leads to code/specs/app.yml. The Xcode link
    // below lies one folder deeper and needs two steps.
    linked.link(QStringLiteral("../specs/app.yml"), QStringLiteral("code/App/project.yml"));
    linked.write(QStringLiteral("code/specs/project.pbxproj"), "MARKETING_VERSION = 1.0;\n");
    linked.link(QStringLiteral("../../specs/project.pbxproj"), QStringLiteral("code/Mac/Mac.xcodeproj/project.pbxproj"));
    linked.write(QStringLiteral("code/specs/app.gradle"), gradle);
    // A regular settings file at the root, so the module's linked build.gradle alone keeps the
    // Gradle layout from being found.
    linked.write(QStringLiteral("code/settings.gradle"), "");
    linked.link(QStringLiteral("../specs/app.gradle"), QStringLiteral("code/app/build.gradle"));
    EXPECT_EQ(ProjectVersion::appleProjectSubpath(linked.code()), std::nullopt);
    EXPECT_EQ(ProjectVersion::androidProjectLayout(linked.code()), std::nullopt);
    for (const bool android : {false, true})
        EXPECT_EQ(ProjectVersion::writeProjectVersion(linked.code(), android, std::nullopt, QStringLiteral("2.0"), 2), std::nullopt);
    // The link targets lie inside the folder, where a write could have reached them, so they are
    // checked as well.
    EXPECT_EQ(linked.read(QStringLiteral("code/specs/app.yml")), spec);
    EXPECT_EQ(linked.read(QStringLiteral("code/specs/app.gradle")), gradle);
}

TEST(CodeFolderLinks, ReleaseReadersSkipPipesDevicesAndLinksOut)
{
    LinkedFolder folder;
    // The two texts belong together: a v* tag starts the workflow, its step runs the ios lane
    // release, and the Fastfile defines that lane.
    const QByteArray workflow = "on:\n  push:\n    tags: ['v*']\njobs:\n  r:\n    steps:\n      - run: fastlane ios release\n";
    const QByteArray fastfile = "platform :ios do\n  lane :release do\n    deliver(force: true)\n  end\nend\n";
    folder.write(QStringLiteral("outside/release.yml"), workflow);
    folder.write(QStringLiteral("outside/Fastfile"), fastfile);
    folder.write(QStringLiteral("code/.github/workflows/plain.yml"), workflow);
    folder.pipe(QStringLiteral("code/.github/workflows/pipe.yml"));
    folder.link(QStringLiteral("/dev/zero"), QStringLiteral("code/.github/workflows/zero.yml"));
    // The same bytes as plain.yml, so it can only be left out for where it leads.
    folder.link(folder.outside() + QStringLiteral("/release.yml"), QStringLiteral("code/.github/workflows/far.yml"));

    QStringList names;
    for (const LocalRelease::TagWorkflow &found : LocalRelease::tagWorkflows(folder.code()))
        names << found.file;
    EXPECT_EQ(names, QStringList {QStringLiteral("plain.yml")});

    // A Fastfile that leads out of the folder is neither read nor switched.
    folder.link(folder.outside() + QStringLiteral("/Fastfile"), QStringLiteral("code/fastlane/Fastfile"));
    // The names meet different obstacles: plain.yml can be read but its Fastfile leads outside,
    // while the other three are a pipe, a link to a device and a link out.
    for (const char *name : {"plain.yml", "pipe.yml", "zero.yml", "far.yml"}) {
        SCOPED_TRACE(name);
        const QString workflowFile = QString::fromLatin1(name);
        EXPECT_EQ(ReleaseSwitch::readLane(workflowFile, folder.code(), false), std::nullopt);
        EXPECT_EQ(ReleaseSwitch::state(workflowFile, folder.code(), false), ReleaseSwitch::State::unsupported);
        // Installing has to throw instead of quietly doing nothing. For plain.yml the error is the
        // FolderFile::Error caught below, so that type has to remain a BrevanoError.
        EXPECT_THROW(ReleaseSwitch::install(workflowFile, folder.code(), false), BrevanoError);
        EXPECT_EQ(ReleaseDestination::read(workflowFile, folder.code(), ReleasePlatform::ios), ReleaseDestination::unclear(workflowFile));
    }
    // Caught by hand because the kind and the message matter too; the failure after the call
    // reports an install that went through.
    try {
        ReleaseSwitch::install(QStringLiteral("plain.yml"), folder.code(), false);
        ADD_FAILURE() << "switched";
    } catch (const FolderFile::Error &error) {
        EXPECT_EQ(error.kind(), FolderFile::Error::Kind::outside);
        EXPECT_EQ(error.userMessage(), u"fastlane/Fastfile leads outside the chosen folder, so it wasn't read.");
    }
    EXPECT_EQ(folder.read(QStringLiteral("outside/Fastfile")), fastfile);

    // The same Fastfile inside the folder is switched.
    QFile::remove(folder.code() + QStringLiteral("/fastlane/Fastfile"));
    folder.write(QStringLiteral("code/fastlane/Fastfile"), fastfile);
    // The workflow and the Fastfile bytes are the same as before; only the place of the Fastfile
    // has changed, and with it the answer.
    EXPECT_EQ(ReleaseSwitch::state(QStringLiteral("plain.yml"), folder.code(), false), ReleaseSwitch::State::canInstall);
    EXPECT_TRUE(ReleaseDestination::read(QStringLiteral("plain.yml"), folder.code(), ReleasePlatform::ios).goesLive);
    // A Fastfile that is a pipe is refused without waiting for a writer.
    QFile::remove(folder.code() + QStringLiteral("/fastlane/Fastfile"));
    folder.pipe(QStringLiteral("code/fastlane/Fastfile"));
    EXPECT_EQ(ReleaseSwitch::state(QStringLiteral("plain.yml"), folder.code(), false), ReleaseSwitch::State::unsupported);
}

TEST(CodeFolderLinks, TheFolderCheckPassesPipesAndDevicesWithoutOpeningThem)
{
    GitFixture fixture;
    const QString work = fixture.work();
    fixture.write(QStringLiteral(".github/workflows/deploy.yml"), "on:\n  push:\n    tags: ['v*']\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(work + QStringLiteral("/.github/workflows/pipe.yml")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), work + QStringLiteral("/.github/workflows/zero.yml")));
    // This pipe lies outside the work folder and is reached through key.json, so the check has to
    // look at what a link leads to, not just at the entry.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fixture.root() + QStringLiteral("/pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fixture.root() + QStringLiteral("/pipe"), work + QStringLiteral("/key.json")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), work + QStringLiteral("/zero.json")));
    // The one regular JSON file, with the content of a service account key. It shows that the
    // check does read ordinary files and lists this one as skipped.
    fixture.write(QStringLiteral("play.json"), "{\"type\": \"service_account\", \"private_key\": \"x\"}");

    const LocalRelease::Snapshot snap = runTask(LocalRelease::snapshot(work, fixture.repoFullName()));
    EXPECT_EQ(snap.tagWorkflows, QStringList {QStringLiteral("deploy.yml")});
    EXPECT_TRUE(snap.skipped.contains(QStringLiteral("play.json")));
    // Neither entry can be judged by its content without being opened, so both are passed over and
    // don't show up as skipped.
    EXPECT_FALSE(snap.skipped.contains(QStringLiteral("key.json")));
    EXPECT_FALSE(snap.skipped.contains(QStringLiteral("zero.json")));
}

TEST(CodeFolderLinks, ACommittedLinkOnTheWayStopsTheReleaseBeforeItWritesOutside)
{
    GitFixture fixture;
    const QString outside = fixture.root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/workflows")));
    // The whole .github folder is a link. Git commits the link itself, not what lies behind it, so
    // both planned files would land outside the work folder.
    ASSERT_TRUE(QFile::link(outside, fixture.work() + QStringLiteral("/.github")));
    fixture.commitAll(QStringLiteral("CI lives elsewhere"));
    // Pushed first, so the remote main already has the link commit when the release starts.
    fixture.git({QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
    const QString head = fixture.head();

    LocalRelease::Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::ios, QStringLiteral("1.0.0")}};
    plan.files = {{QStringLiteral(".github/workflows/release-ios.yml"), QStringLiteral("name: Release iOS\n")},
        {QStringLiteral(".github/vandrel-release.json"), QStringLiteral("{}\n")}};
    const LocalRelease::Problem problem = errorOf<LocalRelease::Problem>(LocalRelease::release(plan, {}));
    // Both planned files lie behind the link; the problem names the first of them.
    EXPECT_EQ(problem.title, u"The release file .github/workflows/release-ios.yml can't be written");
    EXPECT_TRUE(problem.detail.startsWith(QStringLiteral(".github/workflows/release-ios.yml leads through a link")))
        << problem.detail.toStdString();
    // Hidden and System also list dot files, pipes and broken links, so no stray entry goes
    // unnoticed. Only the workflows folder made above may be there, and it has to be empty.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList {QStringLiteral("workflows")});
    EXPECT_TRUE(QDir(outside + QStringLiteral("/workflows")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(fixture.head(), head);
    // With -q, rev-parse prints nothing for a ref that doesn't exist, so empty output means the
    // release made no v1.0.0 tag.
    EXPECT_EQ(fixture.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), QStringLiteral("refs/tags/v1.0.0")}, {}, true), QString());
}

TEST(CodeFolderLinks, ACommittedLinkInsideIsNeverWrittenThroughAndStopsTheReleaseBeforeTheCommit)
{
    struct Row
    {
        const char *name;
        QString link; // committed at this path
        QString target; // leading here, inside the folder
        QString file; // the release file whose path it takes
    };
    const QString choices = QStringLiteral(".github/vandrel-release.json");
    const QString workflow = QStringLiteral(".github/workflows/release-ios.yml");
    // Targets are resolved from the link's own folder: ../.git/config from .github, one step more
    // from .github/workflows. In the last row .github itself is the link, so the choice file would
    // end up as .git/vandrel-release.json.
    const Row rows[] = {
        {"the choice file to git's settings", choices, QStringLiteral("../.git/config"), choices},
        {"the workflow to git's settings", workflow, QStringLiteral("../../.git/config"), workflow},
        {"the choice file to a tracked source", choices, QStringLiteral("../Sources/Secret.swift"), choices},
        {"a folder on the way to .git", QStringLiteral(".github"), QStringLiteral(".git"), choices},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new repository for each row, so no link or commit carries over to the next.
        GitFixture fixture;
        fixture.write(QStringLiteral("Sources/Secret.swift"), "let secret = 1\n");
        const QString linkPath = fixture.work() + u'/' + row.link;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linkPath).path()));
        ASSERT_TRUE(QFile::link(row.target, linkPath));
        fixture.commitAll(QStringLiteral("A link"));
        fixture.git(
            {QStringLiteral("push"), QStringLiteral("-q"), fixture.httpsAddress(), QStringLiteral("main:main")});
        // Head, git's settings and the remote main are recorded after the push, so a later
        // difference can only come from the release.
        const QString head = fixture.head();
        const QByteArray config = fixture.read(QStringLiteral(".git/config"));
        const QString remoteMain = fixture.git({QStringLiteral("rev-parse"), QStringLiteral("main")}, fixture.bare());

        LocalRelease::Plan plan;
        plan.folder = fixture.work();
        plan.repoFullName = fixture.repoFullName();
        plan.mainBranch = QStringLiteral("main");
        plan.versions = {{ReleasePlatform::ios, QStringLiteral("2.1.0")}};
        plan.files = {{row.file, QStringLiteral("{\"release\": true}\n")}};
        const LocalRelease::Problem problem = errorOf<LocalRelease::Problem>(LocalRelease::release(plan, {}));
        // The title names the release file and not the link, which matters in the last row, where
        // the link is the folder above it.
        EXPECT_EQ(problem.title, QStringLiteral("The release file %1 can't be written").arg(row.file));
        EXPECT_TRUE(problem.detail.startsWith(
            row.file + QStringLiteral(" leads through a link, so nothing was written there.")))
            << problem.detail.toStdString();
        EXPECT_TRUE(problem.detail.endsWith(u"Nothing was committed or pushed."));

        // In the first two rows this file is the link's target, so a write through the link would
        // have put the JSON text here.
        EXPECT_EQ(fixture.read(QStringLiteral(".git/config")), config);
        EXPECT_EQ(fixture.read(QStringLiteral("Sources/Secret.swift")), "let secret = 1\n");
        // The link must also not have been replaced by a regular file, which would leave its
        // target intact and still change a committed path.
        EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
        EXPECT_EQ(fixture.head(), head);
        // An empty list means nothing was left staged: the release stopped before the index
        // changed, not just before the commit.
        EXPECT_EQ(fixture.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QString());
        // Main hasn't moved in the bare repository and no tag has arrived there, so nothing was
        // pushed either.
        EXPECT_EQ(fixture.git({QStringLiteral("rev-parse"), QStringLiteral("main")}, fixture.bare()), remoteMain);
        EXPECT_EQ(fixture.git({QStringLiteral("tag")}, fixture.bare()), QString());
    }
}
