/*
 * Generates the Apple and Android release workflows as text, parses them as YAML and checks both
 * their layout and what their shell scripts do. The script tests share one path: generate, parse,
 * pick a step by name, run its script with bash in a temporary folder, then look at the exit code,
 * the output and the lines left in the GITHUB_ENV file. Values that GitHub would fill in come from
 * the test, so no runner is needed. The scripts need bash on the machine, and single tests also
 * start git and python3.
 */
#include "app/github/ReleaseWorkflowTemplate.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

using namespace ReleaseWorkflowTemplate;

namespace {

// The names the release files may read: the one table of Actions secrets and variables.
const QSet<QString> knownSecrets {"ASC_API_KEY_BASE64", "ASC_KEY_ID", "ASC_ISSUER_ID", "IOS_DIST_P12_BASE64",
    "IOS_DIST_P12_PASSWORD", "IOS_PROVISIONING_PROFILE_BASE64", "IOS_PROVISIONING_PROFILE_NAME",
    "MAC_PROVISIONING_PROFILE_BASE64", "MAC_PROVISIONING_PROFILE_NAME", "TVOS_PROVISIONING_PROFILE_BASE64",
    "TVOS_PROVISIONING_PROFILE_NAME", "MAC_INSTALLER_P12_BASE64", "MAC_INSTALLER_P12_PASSWORD", "PACKAGES_TOKEN",
    "ANDROID_KEYSTORE_BASE64", "ANDROID_KEY_ALIAS", "ANDROID_STORE_PASSWORD", "ANDROID_KEY_PASSWORD",
    "PLAY_SERVICE_ACCOUNT_JSON"};
const QSet<QString> knownVariables {"XCODE_VERSION", "SCHEME", "BUNDLE_ID", "TEAM_ID", "EXPORT_METHOD", "PACKAGE_NAME",
    "GRADLE_MODULE", "GRADLE_TASK", "JAVA_VERSION", "PLAY_TRACK"};

// One generated workflow; the label names the options behind it, so that a failing check in a loop
// can be traced to them.
struct Variant
{
    QString label;
    QString yaml;
};

// Three triggers times four submissions make twelve combinations. Each gives two Apple workflows,
// one for each way of signing, and one Android workflow, so the list holds 36.
QList<Variant> everyVariant()
{
    QList<Variant> variants;
    const QList<std::optional<ReleaseTrigger>> triggers {std::nullopt, ReleaseTrigger::tag, ReleaseTrigger::mainPush};
    const QList<std::optional<ReleaseSubmission>> submissions {
        std::nullopt, ReleaseSubmission::manual, ReleaseSubmission::testFlight, ReleaseSubmission::automatic};
    // Three shapes of package: a plain public one, a private one with a space in its path and a
    // slash in its branch, and one not linked to a repository, for which no clone step is written.
    const QList<LocalPackageLink> packages {{"../SharedKit", "octo/SharedKit", "main", false},
        {"../Private Kit", "octo/private-kit", "release/1.0", true}, {"../Unlinked", "", "main", false}};
    for (const auto &trigger : triggers) {
        for (const auto &submission : submissions) {
            for (const Signing signing : {Signing::manual, Signing::automatic}) {
                AppleOptions options;
                options.trigger = trigger;
                options.branch = "main";
                options.submission = submission;
                options.signing = signing;
                // The optional parts ride on manual signing, so the automatic variants show the
                // workflow with these options left at their defaults. Automatic signing together
                // with packages is not covered by this list.
                if (signing == Signing::manual) {
                    options.workingDirectory = QString(" /ios/app/ ");
                    options.packages = packages;
                    options.usesXcodeGen = true;
                }
                variants.append({QStringLiteral("apple %1 %2 %3")
                                     .arg(trigger ? rawValue(*trigger) : "none", submission ? rawValue(*submission) : "none")
                                     .arg(int(signing)),
                    appleWorkflow(options)});
            }
            variants.append({"android", androidWorkflow(trigger, "main", submission, QString("android/"))});
        }
    }
    return variants;
}

YAML::Node parse(const QString &text)
{
    return YAML::Load(text.toStdString());
}

QString str(const YAML::Node &node)
{
    return QString::fromStdString(node.as<std::string>());
}

// Finds a step by its name as written in the workflow, before GitHub expands it, such as "Settings
// for ${{ matrix.device }}". A missing step is recorded as a failure but does not stop the test:
// the caller goes on with an empty node.
YAML::Node stepNamed(const YAML::Node &root, const char *job, const QString &name)
{
    for (const auto &step : root["jobs"][job]["steps"]) {
        // Steps may lack a name, and str() throws on a node that is not there, so the name is
        // tested first.
        if (step["name"] && str(step["name"]) == name)
            return step;
    }
    ADD_FAILURE() << "no step " << name.toStdString();
    return {};
}

// What a step left behind. The exit code stays -1 for a script that crashed, which no expected
// value in these tests equals.
struct ScriptRun
{
    int exitCode = -1;
    QString output;
    QString githubEnv;
};

// Runs a step's script with bash in `folder`, with its literal env values and `env` for the
// values GitHub would fill in.
ScriptRun runStep(const YAML::Node &step, const QString &folder, const QMap<QString, QString> &env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (step["env"]) {
        for (const auto &pair : step["env"]) {
            const QString value = str(pair.second);
            // A value holding an expression would reach the script as literal text here, so it is
            // left out and the caller has to give that variable in `env`.
            if (!value.contains("${{"))
                environment.insert(str(pair.first), value);
        }
    }
    const QString githubEnv = folder + "/github_env";
    // Several runs share one folder. Without this, lines from an earlier run could show up in the
    // result of a later one, and the checks for an empty file would mean nothing.
    QFile::remove(githubEnv);
    environment.insert("GITHUB_ENV", githubEnv);
    environment.insert("GITHUB_WORKSPACE", folder);
    environment.insert("RUNNER_TEMP", folder + "/tmp");
    QDir(folder).mkpath("tmp");
    // These go in last so that they win over the step's own literals and the values set above. The
    // upload test replaces PATH this way, and the package test GITHUB_WEB.
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess bash;
    bash.setProcessEnvironment(environment);
    bash.setWorkingDirectory(folder);
    // Error lines may go to either stream; merging them lets the tests search one text.
    bash.setProcessChannelMode(QProcess::MergedChannels);
    // With -e the script ends at the first failing command, as it does in the default shell of a
    // GitHub runner.
    bash.start("bash", {"-e", "-c", str(step["run"])});
    bash.waitForFinished(60000);
    ScriptRun result;
    result.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
    result.output = QString::fromUtf8(bash.readAll());
    QFile file(githubEnv);
    // A script that writes no settings may leave no file at all, which counts as empty and not as
    // an error.
    if (file.open(QIODevice::ReadOnly))
        result.githubEnv = QString::fromUtf8(file.readAll());
    return result;
}

} // namespace

TEST(ReleaseWorkflow, EveryVariantParsesAndNoScriptHoldsAnExpression)
{
    // Captures the table and the name separately: "secrets.TEAM_ID" gives "secrets" and "TEAM_ID",
    // and would fail below because TEAM_ID is a variable and not a secret.
    static const QRegularExpression reference(QStringLiteral(R"((secrets|vars)\.([A-Za-z0-9_]+))"));
    for (const Variant &variant : everyVariant()) {
        SCOPED_TRACE(variant.label.toStdString());
        YAML::Node root;
        ASSERT_NO_THROW(root = parse(variant.yaml)) << variant.yaml.toStdString();
        ASSERT_TRUE(root["jobs"].IsMap());
        int scripts = 0;
        for (const auto &job : root["jobs"]) {
            for (const auto &step : job.second["steps"]) {
                if (!step["run"])
                    continue;
                ++scripts;
                // GitHub pastes an expression's value into the script before bash reads it, so the
                // value could become commands. Scripts must take such values from environment
                // variables instead.
                EXPECT_FALSE(str(step["run"]).contains("${{")) << str(step["name"]).toStdString();
            }
        }
        // Guards against a pass with nothing checked: if the steps were not found, the loop above
        // would test no script.
        EXPECT_GT(scripts, 1);
        auto matches = reference.globalMatch(variant.yaml);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const QSet<QString> &known = match.captured(1) == "secrets" ? knownSecrets : knownVariables;
            EXPECT_TRUE(known.contains(match.captured(2))) << match.captured(0).toStdString();
        }
        EXPECT_FALSE(variant.yaml.endsWith('\n'));
    }
}

TEST(ReleaseWorkflow, AppleLayoutInputsAndTriggers)
{
    AppleOptions options;
    options.branch = "main";
    options.trigger = ReleaseTrigger::mainPush;
    options.submission = ReleaseSubmission::automatic;
    YAML::Node root = parse(appleWorkflow(options));
    EXPECT_EQ(str(root["name"]), "Release iOS");
    QStringList inputs;
    for (const auto &input : root["on"]["workflow_dispatch"]["inputs"])
        inputs << str(input.first);
    // Comparing whole lists fixes the order of the inputs as well as their names.
    EXPECT_EQ(inputs, (QStringList {"version", "build", "devices", "numbers", "release_type", "release_date", "phased"}));
    EXPECT_EQ(str(root["on"]["push"]["branches"][0]), "main");
    EXPECT_FALSE(root["jobs"]["release"]["defaults"]);
    EXPECT_EQ(str(root["jobs"]["upload"]["needs"]), "release");
    EXPECT_EQ(str(root["jobs"]["upload"]["runs-on"]), "macos-15");
    EXPECT_TRUE(stepNamed(root, "upload", "Submit the build for App Store review")["run"]);

    // The same options object is changed from block to block, so whatever a block does not set
    // carries over. The branch stays "main" throughout, and the last block still has " / " as its
    // working directory.
    options.trigger = ReleaseTrigger::tag;
    options.submission = ReleaseSubmission::testFlight;
    options.workingDirectory = QString(" /ios/app/ ");
    root = parse(appleWorkflow(options));
    // Automatic submission has seven inputs; for TestFlight only four of them are expected.
    EXPECT_EQ(root["on"]["workflow_dispatch"]["inputs"].size(), 4u);
    EXPECT_EQ(str(root["on"]["push"]["tags"][0]), "v*");
    // Outer spaces and slashes are dropped while the inner slash stays: " /ios/app/ " becomes
    // "ios/app".
    EXPECT_EQ(str(root["jobs"]["release"]["defaults"]["run"]["working-directory"]), "ios/app");
    EXPECT_TRUE(stepNamed(root, "upload", "Send the build to TestFlight")["run"]);

    // Each of these has nothing left after trimming. The defaults block must then be missing
    // altogether, just as when no directory is set.
    for (const QString directory : {"", "/", " / "}) {
        options.workingDirectory = directory;
        EXPECT_FALSE(parse(appleWorkflow(options))["jobs"]["release"]["defaults"]);
    }
    options.trigger.reset();
    options.submission = ReleaseSubmission::manual;
    const QString manual = appleWorkflow(options);
    EXPECT_FALSE(parse(manual)["on"]["push"]);
    // The upload command being the very end of the text also shows that no TestFlight or review
    // step follows it when submission is manual.
    EXPECT_TRUE(manual.endsWith("--apiIssuer \"$ASC_ISSUER_ID\""));
    EXPECT_EQ(WorkflowSpec::apple(manual).fileName, "release-ios.yml");
}

TEST(ReleaseWorkflow, AndroidLayout)
{
    const QString automatic = androidWorkflow(ReleaseTrigger::mainPush, "develop", ReleaseSubmission::automatic, QString(" /android "));
    // The status is the last line of the Android workflow, so the ending alone tells the
    // submissions apart: "completed" for automatic here, "draft" for TestFlight below.
    EXPECT_TRUE(automatic.endsWith("status: completed"));
    const YAML::Node root = parse(automatic);
    EXPECT_EQ(str(root["jobs"]["release"]["defaults"]["run"]["working-directory"]), "android");
    EXPECT_EQ(str(root["on"]["push"]["branches"][0]), "develop");
    EXPECT_EQ(root["on"]["workflow_dispatch"]["inputs"].size(), 2u);
    EXPECT_TRUE(androidWorkflow(std::nullopt, "main", ReleaseSubmission::testFlight, QString("/")).endsWith("status: draft"));
    EXPECT_FALSE(parse(androidWorkflow(std::nullopt, "main", std::nullopt, std::nullopt))["jobs"]["release"]["defaults"]);
    EXPECT_EQ(WorkflowSpec::android("").path, ".github/workflows/release-android.yml");
}

TEST(ReleaseWorkflow, SettingsAndVersionStepsRunInBash)
{
    QTemporaryDir folder;
    AppleOptions options;
    const YAML::Node root = parse(appleWorkflow(options));

    const YAML::Node settings = stepNamed(root, "release", "Settings for ${{ matrix.device }}");
    // The device normally comes from the job matrix, so the test supplies it. One device name sets
    // four values that later steps can read from GITHUB_ENV.
    ScriptRun run = runStep(settings, folder.path(), {{"DEVICE", "tvos"}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.githubEnv, "DEST=generic/platform=tvOS\nUPLOAD_TYPE=appletvos\nASC_PLATFORM=TV_OS\nPROFILE_KIND=tvos\n");
    run = runStep(settings, folder.path(), {{"DEVICE", "watchos"}});
    EXPECT_EQ(run.exitCode, 1);
    // Lines starting with "::error::" are the form GitHub shows as error annotations on a run.
    EXPECT_TRUE(run.output.contains("::error::Unknown device watchos"));

    const YAML::Node version = stepNamed(root, "release", "Work out the version and build number");
    // INPUT_NUMBERS holds overrides by device. For macos the build 9 replaces the general 7, the
    // version falls back to the general 2.0, and the tvos entry has no effect.
    run = runStep(version, folder.path(),
        {{"INPUT_VERSION", "2.0"}, {"INPUT_BUILD", "7"}, {"INPUT_NUMBERS", R"({"macos":{"build":"9"},"tvos":{"version":"3.1"}})"},
            {"DEVICE", "macos"}});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.githubEnv, "VERSION_ARGS= MARKETING_VERSION=2.0 CURRENT_PROJECT_VERSION=9\n");
    run = runStep(version, folder.path(), {{"INPUT_VERSION", ""}, {"INPUT_BUILD", ""}, {"INPUT_NUMBERS", ""}, {"DEVICE", "ios"}});
    EXPECT_TRUE(run.output.contains("Using the version and build number already in the project."));
    // The line is written even with nothing to set, so VERSION_ARGS is defined but empty.
    EXPECT_EQ(run.githubEnv, "VERSION_ARGS=\n");
    // The first value would add a second line to GITHUB_ENV, the second an extra build setting to
    // VERSION_ARGS, and the third holds a shell command. Each must be refused before anything is
    // written.
    for (const QString bad : {"1.0\nEVIL=1", "1.0 CODE_SIGNING_ALLOWED=YES", "$(id)"}) {
        run = runStep(version, folder.path(), {{"INPUT_VERSION", bad}, {"INPUT_BUILD", ""}, {"INPUT_NUMBERS", ""}, {"DEVICE", "ios"}});
        EXPECT_EQ(run.exitCode, 1) << bad.toStdString();
        EXPECT_TRUE(run.githubEnv.isEmpty());
    }
}

TEST(ReleaseWorkflow, UploadPicksTheBuildWithNullglob)
{
    QTemporaryDir folder;
    const YAML::Node root = parse(appleWorkflow(AppleOptions()));
    YAML::Node upload = YAML::Clone(stepNamed(root, "upload", "Upload to App Store Connect"));
    // Stand-in for the uploader: prints what it was given.
    const QString fakeBin = folder.filePath("bin");
    QDir().mkpath(fakeBin);
    QFile xcrun(fakeBin + "/xcrun");
    ASSERT_TRUE(xcrun.open(QIODevice::WriteOnly));
    xcrun.write("#!/bin/bash\necho \"xcrun $*\"\n");
    xcrun.close();
    xcrun.setPermissions(xcrun.permissions() | QFileDevice::ExeOwner);
    const QMap<QString, QString> env {{"PATH", fakeBin + ":" + qEnvironmentVariable("PATH")}, {"ASC_KEY_ID", "KEY1"},
        {"ASC_ISSUER_ID", "issuer"}, {"UPLOAD_TYPE", "macos"}};

    // No build exists yet. Without nullglob, bash would keep an unmatched pattern such as *.pkg as
    // literal text and pass it on as a file name; with it the list is empty and the script can
    // report that.
    ScriptRun run = runStep(upload, folder.path(), env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("::error::No .ipa or .pkg build was found to upload.")) << run.output.toStdString();

    QDir(folder.path()).mkpath("build");
    QFile(folder.filePath("build/App.pkg")).open(QIODevice::WriteOnly);
    run = runStep(upload, folder.path(), env);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("xcrun altool --upload-app -f build/App.pkg -t macos --apiKey KEY1 --apiIssuer issuer"));
}

TEST(ReleaseWorkflow, ExportOptionsEscapeTheirValues)
{
    QTemporaryDir folder;
    AppleOptions options;
    const YAML::Node root = parse(appleWorkflow(options));
    const YAML::Node step = stepNamed(root, "release", "Write ExportOptions.plist");
    // The values mix XML's special characters with both kinds of quotes and a shell command, so
    // they must survive the shell and the plist unchanged.
    const ScriptRun run = runStep(step, folder.path(),
        {{"EXPORT_METHOD", "app-store"}, {"TEAM_ID", "AB<CD>&'\""}, {"BUNDLE_ID", "com.example.$(touch pwned)"},
            {"PROFILE_NAME", "My \"Profile\" & <Co>"}, {"INSTALLER_IDENTITY", "3rd Party Mac Developer Installer: A & B"}});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The script runs in this folder, so had the shell carried out the command in the bundle ID,
    // the file would be here.
    EXPECT_FALSE(QFile::exists(folder.filePath("pwned")));
    QProcess python;
    // A real plist parser reads the file back, which proves that the escaping is valid. Sorted
    // keys make the comparison independent of the order in the plist.
    python.start("python3", {"-c", "import plistlib,sys,json;print(json.dumps(plistlib.load(open(sys.argv[1],'rb')),sort_keys=True))",
                                folder.filePath("tmp/ExportOptions.plist")});
    ASSERT_TRUE(python.waitForFinished(30000));
    // The raw strings need the J delimiter because the expected text itself contains )" after
    // "pwned", which would end a plain raw string. The backslashes are JSON escapes and part of
    // the output.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        R"J({"destination": "export", "installerSigningCertificate": "3rd Party Mac Developer Installer: A & B", "method": "app-store", )J"
        R"J("provisioningProfiles": {"com.example.$(touch pwned)": "My \"Profile\" & <Co>"}, "signingCertificate": "Apple Distribution", )J"
        R"J("signingStyle": "manual", "teamID": "AB<CD>&'\""})J")
        << python.readAllStandardError().toStdString();
}

TEST(ReleaseWorkflow, PackagesAreClonedInsideTheWorkspaceOnly)
{
    testsupport::TempUserFolders folders;
    QTemporaryDir remote;
    // A local "GitHub": <remote>/octo/SharedKit.git with a branch "main".
    const QString bare = remote.filePath("octo/SharedKit.git");
    QDir().mkpath(remote.filePath("work"));
    // Runs git in `dir` and returns its exit code. The name and email are passed with each call so
    // that the commit works on a machine without a git identity.
    const auto git = [](const QString &dir, const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start("git", QStringList {"-c", "user.name=t", "-c", "user.email=t@example.com"} + args);
        p.waitForFinished(30000);
        return p.exitCode();
    };
    ASSERT_EQ(git(remote.filePath("work"), {"init", "-q", "-b", "main"}), 0);
    QFile marker(remote.filePath("work/Package.swift"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("// swift-tools-version:5.9\n");
    marker.close();
    ASSERT_EQ(git(remote.filePath("work"), {"add", "."}), 0);
    ASSERT_EQ(git(remote.filePath("work"), {"commit", "-q", "-m", "init"}), 0);
    ASSERT_EQ(git(remote.path(), {"clone", "-q", "--bare", "work", bare}), 0);

    QTemporaryDir workspace;
    QDir(workspace.path()).mkpath("ios");
    QFile::remove(workspace.filePath("keep"));
    QFile keep(workspace.filePath("keep"));
    keep.open(QIODevice::WriteOnly);
    keep.close();
    // Paths count from the working directory "ios": "../SharedKit" lands in the workspace, and
    // "../../outside" leaves it. The third package has shell characters in its repository, and the
    // fourth a branch that git would read as an option.
    const QString steps = packageCloneSteps({{"../SharedKit", "octo/SharedKit", "main", false}, {"../../outside", "octo/SharedKit", "main", false},
                                                {"bad", "octo/x;rm -rf", "main", false}, {"bad", "octo/x", "--upload-pack=evil", false}},
        QString("ios"));
    // The function returns bare list items, so a parent key is put in front to make a document
    // that can be parsed.
    const YAML::Node step = YAML::Load(("steps:\n" + steps).toStdString())["steps"][0];
    EXPECT_FALSE(step["env"]["PACKAGE_3_REPO"]) << "ill-formed packages are left out";
    // GITHUB_WEB is the base the repository name is added to, so "octo/SharedKit" is cloned from
    // the local folder without a network.
    const ScriptRun run = runStep(step, workspace.path(), {{"GITHUB_WEB", "file://" + remote.path() + "/"}});
    EXPECT_TRUE(QFile::exists(workspace.filePath("SharedKit/Package.swift"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Cloned octo/SharedKit to " + workspace.filePath("SharedKit")));
    // The packages are handled in order: the first is cloned before the second ends the script
    // with an error. One run therefore shows both results.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("::error::The package path ../../outside leaves the repository."));
    EXPECT_TRUE(QFile::exists(workspace.filePath("keep")));

    const QString privateStep = packageCloneSteps({{"../Kit", "octo/kit", "main", true}}, std::nullopt);
    EXPECT_TRUE(privateStep.contains("PACKAGES_TOKEN: ${{ secrets.PACKAGES_TOKEN }}"));
    // The token may reach the script only as an environment variable; it must not be built into
    // the clone address.
    EXPECT_FALSE(privateStep.contains("x-access-token:$PACKAGES_TOKEN@"));
    // A list without any linked package gives an empty text rather than a step with nothing to do.
    EXPECT_TRUE(packageCloneSteps({{"../Kit", "", "main", true}}, std::nullopt).isEmpty());
}

TEST(ReleaseWorkflow, AndroidBuildChecksWhatReachesGradle)
{
    QTemporaryDir folder;
    QFile gradlew(folder.filePath("gradlew"));
    ASSERT_TRUE(gradlew.open(QIODevice::WriteOnly));
    // Prints each argument in brackets, so a value with a space can be told from two arguments.
    // The file is created without the execute bit, and the step has to manage with that to exit
    // with 0.
    gradlew.write("#!/bin/bash\nfor a in \"$@\"; do echo \"arg[$a]\"; done\n");
    gradlew.close();
    const YAML::Node root = parse(androidWorkflow(std::nullopt, "main", std::nullopt, std::nullopt));
    const YAML::Node step = stepNamed(root, "release", "Build signed AAB");
    QMap<QString, QString> env {{"STORE_PASSWORD", "p w"}, {"KEY_ALIAS", "upload"}, {"KEY_PASSWORD", "k"},
        {"INPUT_VERSION", "1.4.0-beta"}, {"INPUT_BUILD", ""}, {"GRADLE_MODULE", ":android:app"}, {"GRADLE_TASK", "bundleRelease"}};
    ScriptRun run = runStep(step, folder.path(), env);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Module and task are joined with a colon: ":android:app" and "bundleRelease" become
    // ":android:app:bundleRelease".
    EXPECT_TRUE(run.output.contains("arg[:android:app:bundleRelease]"));
    EXPECT_TRUE(run.output.contains("arg[-Pandroid.injected.signing.store.password=p w]"));
    EXPECT_TRUE(run.output.contains("arg[-Pandroid.injected.version.name=1.4.0-beta]"));
    // An empty build number leaves the argument out, so the number in the project stays in force.
    EXPECT_FALSE(run.output.contains("version.code"));

    // Each row replaces one value of the environment that just passed, so a failure can only come
    // from that value.
    for (const auto &[name, value] : QList<std::pair<QString, QString>> {{"INPUT_BUILD", "12 -Pevil=1"}, {"INPUT_BUILD", "3\n4"},
             {"INPUT_VERSION", "1.0 --init-script x"}, {"GRADLE_MODULE", ":app; id"}, {"GRADLE_TASK", "bundleRelease x"}}) {
        QMap<QString, QString> bad = env;
        bad.insert(name, value);
        run = runStep(step, folder.path(), bad);
        EXPECT_EQ(run.exitCode, 1) << value.toStdString();
        EXPECT_TRUE(run.output.contains("::error::")) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("arg[")) << value.toStdString();
    }
}

// GitHub fills in "${{ … }}" wherever it stands, quoted or not: a value from outside the program
// holding one would change what the step sees, so no workflow is written with it.
TEST(ReleaseWorkflow, OutsideValuesHoldingAnExpressionAreRefused)
{
    const QString hostile = QStringLiteral("app${{ secrets.ASC_KEY_ID }}");
    // Returns the message shown to the user, or an empty text if nothing was refused, which then
    // fails the checks below. Exceptions of other types are not caught here.
    const auto refusal = [](const std::function<void()> &build) -> QString {
        try {
            build();
        } catch (const ExpressionInValue &error) {
            return error.userMessage();
        }
        return {};
    };

    AppleOptions options;
    options.branch = "main";
    options.trigger = ReleaseTrigger::mainPush;
    // The name is part of the expected message and not just a label, so it must match the wording
    // the user sees.
    struct Case
    {
        QString name;
        std::function<void()> build;
    };
    // Each Apple case changes its own copy of the options, so exactly one value is hostile and the
    // message has to name that one.
    const QList<Case> cases {
        {"working directory", [&] {
             AppleOptions o = options;
             o.workingDirectory = hostile;
             appleWorkflow(o);
         }},
        {"branch", [&] {
             AppleOptions o = options;
             o.branch = hostile;
             appleWorkflow(o);
         }},
        {"package path", [&] {
             AppleOptions o = options;
             o.packages = {{"../" + hostile, "octo/kit", "main", false}};
             appleWorkflow(o);
         }},
        {"working directory", [&] { androidWorkflow(std::nullopt, "main", std::nullopt, hostile); }},
        {"branch", [&] { androidWorkflow(ReleaseTrigger::mainPush, hostile, std::nullopt, std::nullopt); }},
    };
    for (const Case &c : cases) {
        const QString message = refusal(c.build);
        EXPECT_TRUE(message.startsWith("The " + c.name + " “")) << message.toStdString();
        EXPECT_TRUE(message.contains(hostile)) << message.toStdString();
    }

    // A dollar sign or braces alone are no expression.
    options.workingDirectory = QString("ios/${APP}/{x}");
    EXPECT_EQ(str(parse(appleWorkflow(options))["jobs"]["release"]["defaults"]["run"]["working-directory"]),
        "ios/${APP}/{x}");
}
