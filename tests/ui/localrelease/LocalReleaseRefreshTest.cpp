#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using localreleasetest::SectionTest;
using testsupport::runTask;

namespace {

class LocalReleaseRefreshTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        fixture = std::make_unique<releasetest::GitFixture>(QStringLiteral("octo/lumen"));
    }
    void TearDown() override
    {
        fixture.reset();
        SectionTest::TearDown();
    }

    QList<SetupCheck> checksOf(LocalReleaseSection &made, ReleasePlatform platform)
    {
        QList<SetupCheck> result;
        for (const SetupCheck &check : made.checks()) {
            if (check.platform == platform)
                result.append(check);
        }
        return result;
    }

    static std::optional<SetupCheck> titled(const QList<SetupCheck> &checks, const QString &title)
    {
        for (const SetupCheck &check : checks) {
            if (check.title == title)
                return check;
        }
        return std::nullopt;
    }

    std::unique_ptr<releasetest::GitFixture> fixture;
};

TEST_F(LocalReleaseRefreshTest, AFolderWithChangesAndATagWorkflow)
{
    fixture->write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags: ['v*']\njobs: {}\n");
    fixture->commitAll(QStringLiteral("Ship on tags"));
    for (const char *name : {"a.swift", "b.swift", "c.swift"})
        fixture->write(QString::fromLatin1(name), "let x = 1\n");
    addSource(ReleasePlatform::ios, fixture->work());
    auto &made = make();
    runTask(made.refresh());

    ASSERT_TRUE(made.checkedOnce());
    EXPECT_FALSE(made.checking());
    const auto checks = checksOf(made, ReleasePlatform::ios);
    const auto folder = titled(checks, QStringLiteral("Code folder"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->state, SetupCheck::State::ok);
    EXPECT_EQ(folder->detail, QStringLiteral("On main, 3 changes to commit. Releases from main."));
    const auto workflow = titled(checks, QStringLiteral("Release workflow"));
    ASSERT_TRUE(workflow);
    EXPECT_EQ(workflow->detail, QStringLiteral("ship.yml builds it when v1.2.0 is pushed."));
    EXPECT_EQ(made.nextTags().value(ReleasePlatform::ios), QStringLiteral("v1.2.0"));
    EXPECT_EQ(made.workflowFiles().value(ReleasePlatform::ios), QStringLiteral("ship.yml"));
    EXPECT_TRUE(made.switches().contains(ReleasePlatform::ios));
    EXPECT_TRUE(made.destinations().contains(ReleasePlatform::ios));
    const auto login = titled(checks, QStringLiteral("GitHub login"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->state, SetupCheck::State::ok);
    EXPECT_EQ(login->detail, QStringLiteral("Git on this computer can push to octo/lumen."));
}

TEST_F(LocalReleaseRefreshTest, NoTagWorkflowAndNoVersion)
{
    release->setVersion(QStringLiteral(" \t "));
    release->setAppStoreVersion(std::nullopt);
    addSource(ReleasePlatform::ios, fixture->work());
    auto &made = make();
    runTask(made.refresh());
    const auto checks = checksOf(made, ReleasePlatform::ios);
    const auto missing = titled(checks, QStringLiteral("No release workflow yet"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->state, SetupCheck::State::problem);
    EXPECT_EQ(missing->action, SetupCheck::Action::setUpWithGitHub);
    EXPECT_EQ(missing->detail,
        QStringLiteral("Nothing in this repository builds the app when a tag is pushed. Add the release workflow once: it "
                       "goes into the repository and your signing keys are stored on GitHub, encrypted, using this "
                       "computer's GitHub login."));
    const auto version = titled(checks, QStringLiteral("Version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->state, SetupCheck::State::problem);
    EXPECT_TRUE(made.nextTags().isEmpty());
    EXPECT_FALSE(made.canRelease(ReleasePlatform::ios));
    EXPECT_EQ(made.problems(ReleasePlatform::ios).size(), 2);

    made.performCheckAction(*missing);
    EXPECT_EQ(setUpAsked, QList {ReleasePlatform::ios});
}

TEST_F(LocalReleaseRefreshTest, AFolderThatIsGoneAsksForTheFolderAgain)
{
    addSource(ReleasePlatform::android, fixture->root() + QStringLiteral("/moved-away"));
    auto &made = make();
    runTask(made.refresh());
    ASSERT_EQ(made.checks().size(), 1);
    const SetupCheck &check = made.checks().first();
    EXPECT_EQ(check.title, QStringLiteral("Code folder"));
    EXPECT_EQ(check.detail, QStringLiteral("It can't be opened. It may have been moved or renamed."));
    EXPECT_EQ(check.action, SetupCheck::Action::chooseFolder);
    EXPECT_EQ(check.platform, ReleasePlatform::android);
}

TEST_F(LocalReleaseRefreshTest, BuildFilesLeftOutAreNamedUpToThree)
{
    const struct {
        int files;
        QString tail;
    } cases[] = {
        {3, QStringLiteral(" Left out, as build files: 1.ipa, 2.ipa, 3.ipa")},
        {5, QStringLiteral(" Left out, as build files: 1.ipa, 2.ipa, 3.ipa…")},
    };
    addSource(ReleasePlatform::ios, fixture->work());
    for (const auto &each : cases) {
        for (int index = 1; index <= each.files; ++index)
            fixture->write(QStringLiteral("build/%1.ipa").arg(index), "binary");
        auto &made = make();
        runTask(made.refresh());
        const auto folder = titled(checksOf(made, ReleasePlatform::ios), QStringLiteral("Code folder"));
        ASSERT_TRUE(folder);
        EXPECT_TRUE(folder->detail.endsWith(each.tail)) << folder->detail.toStdString();
    }
}

TEST_F(LocalReleaseRefreshTest, ASetUpTargetBringsTheEngineChecksInsteadOfTheWorkflowOnes)
{
    fixture->write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags: ['v*']\njobs: {}\n");
    fixture->write(QStringLiteral("App/project.yml"), "name: Lumen\ntargets:\n  Lumen:\n    type: application\n");
    fixture->commitAll(QStringLiteral("App"));
    addSource(ReleasePlatform::ios, fixture->work());
    auto target = addTarget(ReleasePlatform::ios, true);
    auto &made = make();
    runTask(made.refresh());
    const auto checks = checksOf(made, ReleasePlatform::ios);
    EXPECT_FALSE(titled(checks, QStringLiteral("Release workflow")));
    EXPECT_FALSE(titled(checks, QStringLiteral("No release workflow yet")));
    EXPECT_TRUE(made.workflowFiles().isEmpty());
    EXPECT_TRUE(made.switches().isEmpty());
    const auto project = titled(checks, QStringLiteral("Xcode project"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->detail, QStringLiteral("XcodeGen project in App. The build generates it first."));
    EXPECT_EQ(target->subPath(), QStringLiteral("App"));
    EXPECT_TRUE(target->usesXcodeGen());
    EXPECT_EQ(made.nextTags().value(ReleasePlatform::ios), QStringLiteral("v1.2.0"));
    // A set-up target gets no tag patterns from the folder.
    EXPECT_TRUE(made.tagPatterns(ReleasePlatform::ios, fixture->work()).isEmpty());
}


TEST_F(LocalReleaseRefreshTest, DetectionRecordsTheProjectAndSendsTheBuildSettingWithAToken)
{
    QTemporaryDir folder;
    auto file = [&](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(folder.filePath(path)).path());
        QFile out(folder.filePath(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    file(QStringLiteral("settings.gradle"), "include ':app'\n");
    file(QStringLiteral("app/build.gradle"), "android { defaultConfig { applicationId \"com.octo.lumen\" } }\n");
    file(QStringLiteral("Lumen.xcodeproj/project.pbxproj"), "// !$*UTF8*$!\n{ PRODUCT_BUNDLE_IDENTIFIER = com.octo.lumen; }\n");
    auto android = addTarget(ReleasePlatform::android, true);
    auto ios = addTarget(ReleasePlatform::ios, true);
    ios->setXcodeVersion(QStringLiteral("27.0"));
    auto &made = make();

    // No git login and no account: the rows are the same, and GitHub is not asked.
    auto row = runTask(made.detectProject(android, folder.path()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, QStringLiteral("Gradle project"));
    EXPECT_EQ(row->state, SetupCheck::State::ok);
    EXPECT_EQ(row->detail, QStringLiteral("Module :app in the repository root."));
    EXPECT_EQ(android->moduleGradlePath(), QStringLiteral(":app"));
    EXPECT_FALSE(android->gradleRoot());
    EXPECT_TRUE(github.variables().isEmpty());

    addGitHubAccount(testsupport::FakeGitHub::token());
    made.setCredentials(credentials);
    github.addRepo(QStringLiteral("octo"), QStringLiteral("lumen"));
    runTask(made.detectProject(android, folder.path()));
    row = runTask(made.detectProject(ios, folder.path()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->detail, QStringLiteral("In the repository root."));
    EXPECT_FALSE(ios->subPath());
    EXPECT_FALSE(ios->usesXcodeGen());
    EXPECT_EQ(github.variables().value(QStringLiteral("GRADLE_MODULE")), QStringLiteral(":app"));
    EXPECT_EQ(github.variables().value(QStringLiteral("XCODE_VERSION")), QStringLiteral("27.0"));

    // Nothing to build from: a problem row, and the target keeps what it had.
    QTemporaryDir empty;
    row = runTask(made.detectProject(android, empty.path()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, SetupCheck::State::problem);
    EXPECT_EQ(row->detail, QStringLiteral("No app module with an applicationId was found in the folder."));
    EXPECT_EQ(android->moduleGradlePath(), QStringLiteral(":app"));
}

} // namespace
