/*
 * Checks how a repository is matched to a project, and how the app projects inside a repository
 * are found and identified. The matcher and path tests work on plain lists, while the tests with a
 * fixture first put a tree and file contents into the fake GitHub and then run the asynchronous
 * calls to their end with runTask. A SubProject links the two stages: a scan yields it, and
 * identifier and localPackagePaths use it to pick the files to read.
 */
#include "tests/github/GitHubTestSupport.h"

#include "app/github/RepoMatcher.h"
#include "app/github/RepoProjectScanner.h"
#include "app/model/Project.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace githubtest;
using RepoProjectScanner::SubProject;

namespace {

GitHubRepo repoNamed(const QString &name, const QString &owner = "octo")
{
    GitHubRepo repo;
    repo.name = name;
    repo.owner = owner;
    repo.fullName = owner + "/" + name;
    return repo;
}

// Turns pairs of path and type into tree entries. All share one dummy hash, so it suits only code
// that goes by path and type.
QList<GitTreeEntry> entries(const QList<std::pair<QString, QString>> &list)
{
    QList<GitTreeEntry> out;
    for (const auto &[path, type] : list)
        out.append(GitTreeEntry {path, type, "sha"});
    return out;
}

std::optional<RepoMatcher::Match> matchProject(const QString &name, std::optional<QString> bundle, const QList<GitHubRepo> &repos)
{
    auto project = Project::make(name, {}, {LocaleCode {"en-US"}}, LocaleCode {"en-US"}, QString());
    project->setBundleID(bundle);
    return RepoMatcher::match(*project, repos);
}

// The repository is octo/app, the owner and name under which the tests register their trees and
// files in the fake.
class RepoScanTest : public FakeGitHubTest
{
protected:
    GitHubRepo repo = repoNamed("app");
};

} // namespace

TEST(RepoMatcher, NormalizesAndPrefersExactOverFuzzy)
{
    using RepoMatcher::Confidence;
    // Case, punctuation and spaces are dropped while letters and digits stay, accented letters
    // included.
    EXPECT_EQ(RepoMatcher::normalize("My-App_iOS"), "myappios");
    EXPECT_EQ(RepoMatcher::normalize("Acme 2!"), "acme2");
    EXPECT_EQ(RepoMatcher::normalize("Café Ünïcode"), "caféünïcode");
    EXPECT_EQ(RepoMatcher::lastDotComponent(QString("com.example.MyApp")), "MyApp");
    // The empty part after the final dot is skipped, not returned.
    EXPECT_EQ(RepoMatcher::lastDotComponent(QString("com.example.")), "example");
    EXPECT_EQ(RepoMatcher::lastDotComponent(std::nullopt), "");

    EXPECT_EQ(matchProject("My App", std::nullopt, {repoNamed("my-app")})->confidence, Confidence::exact);
    // The fuzzy candidate comes first in the list on purpose: a later exact match must still win.
    const auto acme = matchProject("Acme", std::nullopt, {repoNamed("acme-ios"), repoNamed("acme")});
    EXPECT_EQ(acme->repo.name, "acme");
    EXPECT_EQ(acme->confidence, Confidence::exact);
    EXPECT_EQ(matchProject("Acme", std::nullopt, {repoNamed("acme-ios-app")})->confidence, Confidence::fuzzy);
    // Containment counts in both directions: above, the repository name contains the project's,
    // and here "tvremote" contains "tv".
    EXPECT_EQ(RepoMatcher::bestMatch({"tvremote"}, {repoNamed("tv")})->confidence, Confidence::fuzzy);
    EXPECT_EQ(matchProject("Z", QString("com.example.MyApp"), {repoNamed("other"), repoNamed("myapp")})->repo.name, "myapp");
    EXPECT_EQ(matchProject("", std::nullopt, {repoNamed("x")}), std::nullopt);
    // These names are empty once normalized. Every text contains the empty one, so without a
    // special case they would match any project.
    EXPECT_EQ(matchProject("App", std::nullopt, {repoNamed("---"), repoNamed("._")}), std::nullopt);
    EXPECT_EQ(matchProject("App", std::nullopt, {}), std::nullopt);
    // Two equally good matches are decided by list order, so the first one, owned by "b", is
    // taken.
    EXPECT_EQ(matchProject("App", std::nullopt, {repoNamed("app", "b"), repoNamed("app", "a")})->repo.owner, "b");
}

TEST(RepoProjectScanner, AppleProjectsFromPathsAlone)
{
    const auto found = RepoProjectScanner::appleProjects(entries({
        {"MyApp.xcodeproj", "tree"},
        {"MyApp.xcodeproj/project.xcworkspace", "tree"},
        {"MyApp.xcworkspace", "tree"},
        {"Pods/Pods.xcodeproj", "tree"},
        {"two/A.xcodeproj", "tree"},
        {"two/B.xcodeproj", "tree"},
        {"ws/One.xcworkspace", "tree"},
        {"ws/Two.xcworkspace", "tree"},
        {"zip/Old.xcodeproj.zip", "blob"},
        {"file/Single.xcodeproj", "blob"},
        {"sub/Thing.xcodeproj", "commit"},
    }));
    QStringList ids;
    for (const SubProject &p : found)
        ids << p.id();
    // Each folder gives at most one project: the root pair becomes one MyApp, "two" keeps its
    // first project and "ws" its last workspace. The workspace inside MyApp.xcodeproj, the .zip
    // file and the submodule, whose type is "commit", give none, while the type "blob" is
    // accepted.
    EXPECT_EQ(ids, (QStringList {"ios||MyApp", "ios|Pods|Pods", "ios|file|Single", "ios|two|A", "ios|ws|Two"}));
    EXPECT_EQ(found[0].schemeGuess, "MyApp");
    EXPECT_EQ(found[0].moduleGradlePath, std::nullopt);

    EXPECT_EQ(RepoProjectScanner::joinPath("", "f"), "f");
    EXPECT_EQ(RepoProjectScanner::joinPath("a/b", "f"), "a/b/f");
    EXPECT_EQ(RepoProjectScanner::lastPathComponent("//"), "//");
    EXPECT_EQ(RepoProjectScanner::lastPathComponent("a/b/"), "b");
    EXPECT_EQ(RepoProjectScanner::gradlePath(""), "");
    EXPECT_EQ(RepoProjectScanner::gradlePath("android/app"), ":android:app");
    // The second argument is the build's root folder, which is cut off before slashes become
    // colons. A module that is itself the root has the empty path.
    EXPECT_EQ(RepoProjectScanner::gradlePath("android/app", "android"), ":app");
    EXPECT_EQ(RepoProjectScanner::gradlePath("android", "android"), "");
    // Both roots hold the module, and the deepest one wins.
    EXPECT_EQ(RepoProjectScanner::gradleRootOf("android/app", {"", "android"}), "android");
    // "androidx" begins with "android" but is a different folder, so whole path components have to
    // be compared.
    EXPECT_EQ(RepoProjectScanner::gradleRootOf("androidx/app", {"android"}), "");
}

TEST_F(RepoScanTest, AndroidModulesAreThoseNamingAnApplicationId)
{
    github.addRepo("octo", "app");
    github.setTree("octo", "app", "main",
        QJsonArray {QJsonObject {{"path", "build.gradle"}, {"type", "blob"}},
            QJsonObject {{"path", "android/app/build.gradle.kts"}, {"type", "blob"}},
            QJsonObject {{"path", "lib/build.gradle"}, {"type", "blob"}},
            QJsonObject {{"path", "settings.gradle"}, {"type", "blob"}},
            QJsonObject {{"path", "comment/build.gradle"}, {"type", "blob"}}},
        true);
    github.setFile("octo", "app", "build.gradle", "android { defaultConfig { applicationId 'com.root' } }");
    github.setFile("octo", "app", "android/app/build.gradle.kts", "applicationId = \"com.example.app\"");
    github.setFile("octo", "app", "lib/build.gradle", "plugins { id 'library' }");
    // The scan looks only for the word applicationId, so this comment makes the folder a module.
    // Reading the identifier later finds no value and gives nothing.
    github.setFile("octo", "app", "comment/build.gradle", "// applicationId comes later");
    const auto result = runTask(RepoProjectScanner::scan(token(), repo, ReleasePlatform::android));
    EXPECT_TRUE(result.truncated);
    ASSERT_EQ(result.subProjects.size(), 3);
    // The settings file at the root makes the root module Gradle's root project.
    EXPECT_EQ(result.subProjects[0], (SubProject {ReleasePlatform::android, "", "app", std::nullopt, QString()}));
    EXPECT_EQ(result.subProjects[1].moduleGradlePath, ":android:app");
    EXPECT_EQ(result.subProjects[1].displayName, "app");
    EXPECT_EQ(result.subProjects[2].subPath, "comment");
    // The settings file counts by being in the tree; its content is not requested.
    EXPECT_TRUE(github.server().requests("GET", ".*/settings.gradle").isEmpty());

    EXPECT_EQ(runTask(RepoProjectScanner::identifier(token(), repo, result.subProjects[0])), "com.root");
    EXPECT_EQ(runTask(RepoProjectScanner::identifier(token(), repo, result.subProjects[1])), "com.example.app");
    EXPECT_EQ(runTask(RepoProjectScanner::identifier(token(), repo, result.subProjects[2])), std::nullopt);
}

TEST_F(RepoScanTest, ModulePathsCountFromTheBuildThatHoldsThem)
{
    struct Row
    {
        const char *name;
        QStringList paths;
        QString moduleFolder;
        QString expected;
    };
    // The module path counts from the folder with the settings file: with android/settings.gradle,
    // "android/app" becomes ":app". Without such a file it counts from the top of the repository,
    // so "mobile" becomes ":mobile".
    for (const Row &row : {
             Row {"build in a subfolder", {"android/settings.gradle", "android/app/build.gradle"}, "android/app", ":app"},
             Row {"module is the build", {"settings.gradle.kts", "build.gradle.kts"}, "", ""},
             Row {"root build, nested module", {"settings.gradle", "apps/phone/build.gradle"}, "apps/phone", ":apps:phone"},
             Row {"no settings file", {"mobile/build.gradle"}, "mobile", ":mobile"},
         }) {
        SCOPED_TRACE(row.name);
        // A new fake for each row keeps files of earlier rows out of the scan; install() points
        // the settings at it instead of the fixture's own.
        testsupport::FakeGitHub fresh;
        fresh.install();
        fresh.addRepo("octo", "app");
        QJsonArray tree;
        for (const QString &path : row.paths) {
            tree.append(QJsonObject {{"path", path}, {"type", "blob"}});
            if (path.contains("build.gradle"))
                fresh.setFile("octo", "app", path, "android { defaultConfig { applicationId 'com.x' } }");
            else
                fresh.setFile("octo", "app", path, "include ':app'");
        }
        fresh.setTree("octo", "app", "main", tree);
        const auto result = runTask(RepoProjectScanner::scan(token(), repo, ReleasePlatform::android));
        ASSERT_EQ(result.subProjects.size(), 1);
        EXPECT_EQ(result.subProjects[0].subPath, row.moduleFolder);
        EXPECT_EQ(result.subProjects[0].moduleGradlePath, row.expected);
    }
}

TEST_F(RepoScanTest, AppleIdentifierAndLocalPackages)
{
    const SubProject project {ReleasePlatform::ios, "ios", "MyApp", QString("MyApp"), std::nullopt};
    github.setFile("octo", "app", "ios/MyApp.xcodeproj/project.pbxproj",
        "PRODUCT_BUNDLE_IDENTIFIER = \"com.example.quoted\";\n"
        "relativePath = ../SharedKit; relativePath = \"../SharedKit\";\n relativePath = Packages/Local;\n"
        "relativePath = \" ../Other \";");
    EXPECT_EQ(runTask(RepoProjectScanner::identifier(token(), repo, project)), "\"com.example.quoted\"");
    // The path that appears both bare and quoted is listed once, and spaces inside the quotes are
    // trimmed. Packages/Local does not lead out of its folder and is left out.
    EXPECT_EQ(runTask(RepoProjectScanner::localPackagePaths(token(), repo, project)), (QStringList {"../SharedKit", "../Other"}));

    // The identifier refers to a build variable that cannot be resolved from this text, so the
    // search moves on to the fastlane Appfile.
    github.setFile("octo", "app", "ios/MyApp.xcodeproj/project.pbxproj", "PRODUCT_BUNDLE_IDENTIFIER = $(BASE).app;");
    github.setFile("octo", "app", "ios/fastlane/Appfile", "app_identifier(\" com.example.fromAppfile \")");
    EXPECT_EQ(runTask(RepoProjectScanner::identifier(token(), repo, project)), "com.example.fromAppfile");

    const SubProject android {ReleasePlatform::android, "x", "x", std::nullopt, QString(":x")};
    EXPECT_TRUE(runTask(RepoProjectScanner::localPackagePaths(token(), repo, android)).isEmpty());
    github.setRateLimited(true);
    // A refused request must surface as an error; returning nothing would look like a project
    // without an identifier.
    EXPECT_EQ(errorOf<GitHubError>(RepoProjectScanner::identifier(token(), repo, project)).status(), 403);
}
