/*
 * These tests check generated GitHub Actions release workflows at three depths: the whole text
 * against a committed file, the parsed YAML for single settings, and the shell script of one step
 * run for real. The helpers form a chain in which a workflow text is parsed, a step is picked by
 * name, and its script runs under bash in a temporary folder. That run hands back its exit code,
 * its output and what the script wrote for GITHUB_ENV. Step names are the link between the tests
 * and the generator, so renaming a step there means changing it here too.
 */
#include "app/ui/targets/TargetWorkflowText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

namespace {

using namespace TargetWorkflowText;

// Pairs a generated workflow with the name of the file that must hold the same text.
struct Variant
{
    QString fixture;
    QString text;
};

// Builds 14 variants: two set-up texts, then two triggers times three submissions for both iOS and
// Android. The enumerators are listed by hand, so a new trigger or submission gets no fixture
// check until it is added here.
QList<Variant> variants()
{
    QList<Variant> list {{"release-ios-setup.yml", appleSetUp()}, {"release-android-setup.yml", androidSetUp("main")}};
    for (const ReleaseTrigger trigger : {ReleaseTrigger::tag, ReleaseTrigger::mainPush}) {
        for (const ReleaseSubmission submission :
            {ReleaseSubmission::automatic, ReleaseSubmission::testFlight, ReleaseSubmission::manual}) {
            // The raw values become part of the file name, so changing one makes the test look for
            // a differently named fixture.
            const QString suffix = rawValue(trigger) + u'-' + rawValue(submission) + QStringLiteral(".yml");
            list.append({"release-ios-" + suffix, appleFinished(trigger, submission, "main")});
            list.append({"release-android-" + suffix, androidFinished(trigger, submission, "main")});
        }
    }
    return list;
}

QString fixturePath(const QString &name)
{
    // The macro must expand to a string literal, because it is joined to the next literal at
    // compile time.
    return QStringLiteral(BREVANO_FIXTURES_DIR "/targets/") + name;
}

YAML::Node parse(const QString &text)
{
    return YAML::Load(text.toStdString());
}

// Conversion throws when the node is missing, so an absent key ends the test with an exception and
// not with a comparison failure.
QString str(const YAML::Node &node)
{
    return QString::fromStdString(node.as<std::string>());
}

// Names come back in document order, so comparing the list also checks the order of the inputs.
// yaml-cpp keeps the key `on` as plain text, which is why it can be looked up as a string.
QStringList inputNames(const YAML::Node &root)
{
    QStringList names;
    for (const auto &input : root["on"]["workflow_dispatch"]["inputs"]) {
        names << str(input.first);
        EXPECT_EQ(str(input.second["required"]), "false");
    }
    return names;
}

YAML::Node stepNamed(const YAML::Node &root, const char *job, const QString &name)
{
    for (const auto &step : root["jobs"][job]["steps"]) {
        // A step may have no name, and converting the missing node would throw, so its presence is
        // tested first.
        if (step["name"] && str(step["name"]) == name)
            return step;
    }
    // The failure is recorded without stopping the test. The caller gets an empty node, and
    // reading its script then throws.
    ADD_FAILURE() << "no step " << name.toStdString();
    return {};
}

struct ScriptRun
{
    int exitCode = -1;
    QString output;
    QString githubEnv;
};

// Runs a step's script under bash with `env` standing for the values GitHub fills in.
ScriptRun runStep(const YAML::Node &step, const QString &folder, const QMap<QString, QString> &env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString githubEnv = folder + "/github_env";
    // Cases may share one folder, so lines left by an earlier run would otherwise be read as the
    // result of this one.
    QFile::remove(githubEnv);
    environment.insert("GITHUB_ENV", githubEnv);
    environment.insert("RUNNER_TEMP", folder + "/tmp");
    environment.insert("HOME", folder);
    // The folder's own bin comes first, so a fake tool placed there is found before an installed
    // one.
    environment.insert("PATH", folder + "/bin:" + environment.value("PATH"));
    QDir(folder).mkpath("tmp");
    // Applied last, so a caller can replace any of the settings above.
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess bash;
    bash.setProcessEnvironment(environment);
    bash.setWorkingDirectory(folder);
    bash.setProcessChannelMode(QProcess::MergedChannels);
    // The script is a single argument after -c and the values travel only through the environment,
    // so no quoting added here can change how the script treats them.
    bash.start("bash", {"-c", str(step["run"])});
    bash.waitForFinished(60000);
    ScriptRun result;
    // A crash of bash is reported as -1, which no test takes for success.
    result.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
    result.output = QString::fromUtf8(bash.readAll());
    QFile file(githubEnv);
    // If the script wrote nothing the file does not exist, and githubEnv stays empty.
    if (file.open(QIODevice::ReadOnly))
        result.githubEnv = QString::fromUtf8(file.readAll());
    return result;
}

} // namespace

// The committed files are exactly the expected ones. After a deliberate change to the workflow,
// run once with BREVANO_WRITE_FIXTURES=1 and read the difference before committing it.
TEST(TargetWorkflowText, EveryVersionMatchesItsExpectedFile)
{
    const bool write = qEnvironmentVariableIsSet("BREVANO_WRITE_FIXTURES");
    for (const Variant &variant : variants()) {
        SCOPED_TRACE(variant.fixture.toStdString());
        QFile file(fixturePath(variant.fixture));
        // In write mode nothing is compared, so a pass only says that the files could be opened.
        if (write) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(variant.text.toUtf8());
            continue;
        }
        // A missing fixture stops the test here, while a differing text is reported and the loop
        // goes on to the other variants.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), variant.text);
    }
}

TEST(TargetWorkflowText, TriggersInputsAndLastStepFollowTheChoices)
{
    struct Case
    {
        QString text;
        QStringList inputs;
        QString push; // "", "tags" or "branches"
        QString lastUploadStep;
    };
    const QStringList four {"version", "build", "devices", "numbers"};
    // The three extra inputs are expected only in the case with automatic submission; the
    // TestFlight and manual cases keep to four.
    const QStringList seven = four + QStringList {"release_type", "release_date", "phased"};
    const QList<Case> cases {
        {appleSetUp(), four, "", "Upload to App Store Connect"},
        {appleFinished(ReleaseTrigger::mainPush, ReleaseSubmission::manual, "develop"), four, "branches",
            "Upload to App Store Connect"},
        {appleFinished(ReleaseTrigger::tag, ReleaseSubmission::automatic, "main"), seven, "tags",
            "Submit the build for App Store review"},
        {appleFinished(ReleaseTrigger::tag, ReleaseSubmission::testFlight, "main"), four, "tags",
            "Send the build to TestFlight"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inputs.join(',').toStdString() + " " + c.push.toStdString());
        const YAML::Node root = parse(c.text);
        EXPECT_EQ(str(root["name"]), "Release iOS");
        EXPECT_EQ(inputNames(root), c.inputs);
        // A missing key converts to false, so an empty `push` means the workflow has no push
        // trigger at all.
        EXPECT_EQ(bool(root["on"]["push"]), !c.push.isEmpty());
        if (c.push == "branches")
            EXPECT_EQ(str(root["on"]["push"]["branches"][0]), "develop");
        if (c.push == "tags")
            EXPECT_EQ(str(root["on"]["push"]["tags"][0]), "v*");
        const YAML::Node steps = root["jobs"]["upload"]["steps"];
        // Looked up by position and not by name, so a step added after the upload or submission is
        // noticed.
        EXPECT_EQ(str(steps[steps.size() - 1]["name"]), c.lastUploadStep);
        // Signing is automatic with the App Store Connect key: no certificate is imported.
        EXPECT_FALSE(c.text.contains("Import signing certificate"));
        EXPECT_TRUE(c.text.contains("      - name: Work out the version and build number"));
        // Checked on the raw text because parsing drops the layout: the version step must end by
        // writing to GITHUB_ENV, with the Xcode step following on the very next line.
        EXPECT_TRUE(c.text.contains("\"$GITHUB_ENV\"\n      - name: Select Xcode ${{ vars.XCODE_VERSION }}\n"));
    }

    const YAML::Node android = parse(androidFinished(ReleaseTrigger::mainPush, ReleaseSubmission::automatic, "trunk"));
    EXPECT_EQ(str(android["name"]), "Release Android");
    EXPECT_EQ(str(android["on"]["push"]["branches"][0]), "trunk");
    const YAML::Node upload = stepNamed(android, "release", "Upload to Google Play");
    EXPECT_EQ(str(upload["with"]["status"]), "completed");
    const YAML::Node setUp = parse(androidSetUp("trunk"));
    EXPECT_FALSE(setUp["on"]["push"]);
    // The set-up workflow leaves a draft on Google Play, whereas the finished automatic one above
    // completes the release.
    EXPECT_EQ(str(stepNamed(setUp, "release", "Upload to Google Play")["with"]["status"]), "draft");
}

// The version step is where dispatch inputs reach the job environment and xcodebuild: values other
// than digits and dots stop the run before anything is written.
TEST(TargetWorkflowText, VersionStepRefusesHostileInputsUnderBash)
{
    QTemporaryDir folder;
    const YAML::Node step = stepNamed(parse(appleSetUp()), "release", "Work out the version and build number");
    struct Case
    {
        QString version, build, numbers, device;
        int exitCode;
        QString githubEnv;
    };
    // `numbers` is JSON keyed by device and overrides the general inputs. With version 1.0, build
    // 1 and a tvos entry of 2.0 and 7, a tvos run gets 2.0 and 7, but an ios run keeps 1.0 and 1.
    // In the raw strings \n is a JSON escape, so it turns into a line break only once the JSON is
    // decoded; in the ordinary strings it already is one.
    const QList<Case> cases {
        {"", "", "", "ios", 0, "VERSION_ARGS=\n"},
        {"1.2.3", "42", "", "ios", 0, "VERSION_ARGS= MARKETING_VERSION=1.2.3 CURRENT_PROJECT_VERSION=42\n"},
        {"1.0", "1", R"({"tvos":{"version":"2.0","build":"7"}})", "tvos", 0,
            "VERSION_ARGS= MARKETING_VERSION=2.0 CURRENT_PROJECT_VERSION=7\n"},
        {"1.0", "1", R"({"tvos":{"version":"2.0"}})", "ios", 0,
            "VERSION_ARGS= MARKETING_VERSION=1.0 CURRENT_PROJECT_VERSION=1\n"},
        {"1.0\nEVIL=1", "", "", "ios", 1, ""},
        {"1.0 CODE_SIGN_IDENTITY=x", "", "", "ios", 1, ""},
        {"", "$(touch pwned)", "", "ios", 1, ""},
        {"", "`touch pwned`", "", "ios", 1, ""},
        {"", "", R"({"ios":{"build":"1\nPATH=/tmp"}})", "ios", 1, ""},
        {"", "", R"({"ios":{"version":"1;touch pwned"}})", "ios", 1, ""},
        {"", "", "not json", "ios", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.version + " | " + c.build + " | " + c.numbers).toStdString());
        const ScriptRun run = runStep(step, folder.path(),
            {{"INPUT_VERSION", c.version}, {"INPUT_BUILD", c.build}, {"INPUT_NUMBERS", c.numbers}, {"DEVICE", c.device}});
        // Every non-zero exit counts as 1, since the exact code depends on which command in the
        // script failed.
        EXPECT_EQ(run.exitCode == 0 ? 0 : 1, c.exitCode) << run.output.toStdString();
        EXPECT_EQ(run.githubEnv, c.githubEnv);
        // The script runs inside this folder, so a `touch pwned` that got executed would leave its
        // file here.
        EXPECT_FALSE(QFile::exists(folder.filePath("pwned")));
    }
}

// Each value reaches xcodebuild as one argument, whatever it holds.
TEST(TargetWorkflowText, ArchiveStepPassesEachValueAsOneArgument)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("bin");
    QFile xcodebuild(folder.filePath("bin/xcodebuild"));
    ASSERT_TRUE(xcodebuild.open(QIODevice::WriteOnly));
    // The fake xcodebuild prints each argument in brackets on its own line, which makes the
    // argument boundaries visible.
    xcodebuild.write("#!/bin/bash\nfor a in \"$@\"; do echo \"arg[$a]\"; done\n");
    // The script must be flushed and no longer open for writing before bash can execute it.
    xcodebuild.close();
    xcodebuild.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const YAML::Node step = stepNamed(parse(appleSetUp()), "release", "Archive (automatic signing via ASC key)");
    const ScriptRun run = runStep(step, folder.path(),
        {{"SCHEME", "My App; touch pwned"}, {"TEAM_ID", "AB C"}, {"ASC_KEY_ID", "KEY1"}, {"ASC_ISSUER_ID", "$(id)"},
            {"DEST", "generic/platform=iOS"}, {"VERSION_ARGS", " MARKETING_VERSION=1.2 CURRENT_PROJECT_VERSION=5"}});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Without the trim, the final line break would add an empty last element and shift the check
    // of the last two arguments.
    const QStringList args = run.output.trimmed().split('\n');
    EXPECT_TRUE(args.contains("arg[My App; touch pwned]"));
    EXPECT_TRUE(args.contains("arg[DEVELOPMENT_TEAM=AB C]"));
    EXPECT_TRUE(args.contains("arg[$(id)]"));
    // VERSION_ARGS is the exception that has to split at spaces, here into two settings. That is
    // why the version step must refuse a space inside a number.
    EXPECT_TRUE(args.contains("arg[MARKETING_VERSION=1.2]"));
    EXPECT_TRUE(args.contains("arg[CURRENT_PROJECT_VERSION=5]"));
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList {"arg[clean]", "arg[archive]"}));
    EXPECT_FALSE(QFile::exists(folder.filePath("pwned")));
}
