#include "tests/release/GitFixture.h"
#include "tests/ui/localrelease/LocalReleaseSectionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

using localreleasetest::SectionTest;
using testsupport::runTask;

namespace {

const char *const appleFastfile = "platform :ios do\n  lane :release do\n    build_app\n"
                                  "    deliver(submit_for_review: true, force: true)\n  end\nend\n";
const char *const playFastfile = "platform :android do\n  lane :deploy do\n    gradle(task: \"bundle\")\n"
                                 "    upload_to_play_store(track: \"internal\", aab: path)\n  end\nend\n";

class LocalReleaseChoicesTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos, TargetPlatform::android});
        project->setLocales({LocaleCode(QStringLiteral("en-US")), LocaleCode(QStringLiteral("de-DE"))});
    }

    QString key() const { return project->id().toString(QUuid::WithoutBraces).toUpper(); }
    void store(const QString &name, const QJsonValue &value) { defaults->setValue(name, value); }
};

// A code folder whose tag workflows run fastlane lanes the release switch can wrap.
class ChoiceFolderTest : public LocalReleaseChoicesTest
{
protected:
    void SetUp() override
    {
        LocalReleaseChoicesTest::SetUp();
        fixture = std::make_unique<releasetest::GitFixture>(QStringLiteral("octo/lumen"));
        fixture->write(QStringLiteral(".github/workflows/ship-ios.yml"),
            "on:\n  push:\n    tags: ['ios-v*']\njobs:\n  ship:\n    steps:\n      - run: fastlane ios release\n");
        fixture->write(QStringLiteral(".github/workflows/ship-android.yml"),
            "on:\n  push:\n    tags: ['android-v*']\njobs:\n  ship:\n    steps:\n      - run: fastlane android deploy\n");
        fixture->write(QStringLiteral("fastlane/Fastfile"), QByteArray(appleFastfile) + "\n" + playFastfile);
        fixture->commitAll(QStringLiteral("Ship on tags"));
        fixture->git({QStringLiteral("push"), QStringLiteral("-q"), fixture->httpsAddress(), QStringLiteral("main:main")});
    }
    void TearDown() override
    {
        SectionTest::TearDown();
        fixture.reset();
    }
    std::unique_ptr<releasetest::GitFixture> fixture;
};

} // namespace

TEST_F(LocalReleaseChoicesTest, StoredValuesAreReadExactlyAndAnythingElseIsTheDefault)
{
    auto &pane = make();
    EXPECT_EQ(pane.choiceKey(ReleasePlatform::android), "releaseChoice." + key() + ".android");
    EXPECT_EQ(pane.deviceKey(AppleDevice::tv, QStringLiteral("after")), "releaseDevice." + key() + ".tv.after");
    EXPECT_EQ(pane.rolloutKey(), "releaseRollout." + key());

    // Nothing stored: only the first Apple device is ticked, everything goes to testers.
    EXPECT_TRUE(pane.isDeviceOn(AppleDevice::iphone));
    EXPECT_FALSE(pane.isDeviceOn(AppleDevice::mac));
    EXPECT_EQ(pane.storeChoice(ReleasePlatform::android), ReleaseSwitch::Choice::testers);
    EXPECT_EQ(pane.playRollout(), ReleaseSwitch::PlayRollout::everyone);

    struct Case {
        QString suffix;
        QJsonValue value;
        ReleaseSwitch::Choice choice;
        ReleaseSwitch::AfterApproval after;
    };
    const QList<Case> cases {
        {QStringLiteral("choice"), QStringLiteral("review"), ReleaseSwitch::Choice::review, ReleaseSwitch::AfterApproval::manual},
        {QStringLiteral("choice"), QStringLiteral("Review"), ReleaseSwitch::Choice::testers, ReleaseSwitch::AfterApproval::manual},
        {QStringLiteral("choice"), true, ReleaseSwitch::Choice::testers, ReleaseSwitch::AfterApproval::manual},
        {QStringLiteral("after"), QStringLiteral("phased"), ReleaseSwitch::Choice::testers, ReleaseSwitch::AfterApproval::phased},
        {QStringLiteral("after"), QStringLiteral("automatic"), ReleaseSwitch::Choice::testers, ReleaseSwitch::AfterApproval::automatic},
        {QStringLiteral("after"), QStringLiteral("soon"), ReleaseSwitch::Choice::testers, ReleaseSwitch::AfterApproval::manual},
    };
    for (const Case &c : cases) {
        defaults->remove(pane.deviceKey(AppleDevice::mac, QStringLiteral("choice")));
        defaults->remove(pane.deviceKey(AppleDevice::mac, QStringLiteral("after")));
        store(pane.deviceKey(AppleDevice::mac, c.suffix), c.value);
        const auto pick = pane.storedPick(AppleDevice::mac);
        EXPECT_EQ(pick.choice, c.choice) << c.suffix.toStdString() << " " << c.value.toVariant().toString().toStdString();
        EXPECT_EQ(pick.afterApproval, c.after) << c.suffix.toStdString();
        EXPECT_FALSE(pick.version);
        EXPECT_TRUE(pick.releaseNotes.isEmpty());
    }
    store(pane.choiceKey(ReleasePlatform::android), QStringLiteral("Review"));
    EXPECT_EQ(pane.storeChoice(ReleasePlatform::android), ReleaseSwitch::Choice::testers);
    store(pane.deviceKey(AppleDevice::iphone, QStringLiteral("on")), QStringLiteral("true"));
    EXPECT_TRUE(pane.isDeviceOn(AppleDevice::iphone)) << "a text is not a tick: the default holds";

    // Writers store the value and raise the change counter.
    const int before = pane.choiceVersion();
    pane.setDeviceOn(AppleDevice::mac, true);
    pane.setPlayChoice(ReleaseSwitch::Choice::review);
    pane.setPlayRollout(ReleaseSwitch::PlayRollout::tenth);
    EXPECT_EQ(pane.choiceVersion(), before + 3);
    EXPECT_EQ(defaults->boolValue("releaseDevice." + key() + ".mac.on"), true);
    EXPECT_EQ(defaults->stringValue("releaseChoice." + key() + ".android"), QStringLiteral("review"));
    EXPECT_EQ(defaults->stringValue("releaseRollout." + key()), QStringLiteral("tenth"));
    EXPECT_EQ(pane.storeChoice(ReleasePlatform::android), ReleaseSwitch::Choice::review);
    EXPECT_EQ(pane.playRollout(), ReleaseSwitch::PlayRollout::tenth);
}

TEST_F(LocalReleaseChoicesTest, ApplePicksCarryTheDevicePlansNumbersAndNotes)
{
    release->setAppStoreVersion(QStringLiteral("2.0"));
    release->setAppStoreBuildNumber(QStringLiteral("40"));
    release->setWhatsNew({{LocaleCode(QStringLiteral("en-US")), QStringLiteral("  Faster sync\n")}}, PlatformFamily::apple);
    // The Mac has its own version but no build; Apple TV only its own What's New.
    release->setDevicePartLinked(false, Release::DevicePart::numbers, AppleDevice::mac);
    release->setDevicePartLinked(false, Release::DevicePart::whatsNew, AppleDevice::tv);
    release->setDeviceVersion(QStringLiteral(" 2.0.1\t"), AppleDevice::mac);
    release->setDeviceWhatsNew({{LocaleCode(QStringLiteral("de-DE")), QStringLiteral("Fernbedienung")}}, AppleDevice::tv);
    auto &pane = make();
    pane.setDeviceOn(AppleDevice::mac, true);
    pane.setDeviceOn(AppleDevice::tv, true);
    pane.setDeviceChoice(AppleDevice::tv, ReleaseSwitch::Choice::review);
    pane.setDeviceAfterApproval(AppleDevice::tv, ReleaseSwitch::AfterApproval::automatic);

    const auto picks = pane.applePicks();
    ASSERT_EQ(picks.size(), 3);
    EXPECT_EQ(picks[0].device, AppleDevice::iphone);
    EXPECT_FALSE(picks[0].version);
    EXPECT_EQ(picks[0].releaseNotes, (QMap<QString, QString> {{"en-US", "Faster sync"}, {"de-DE", "Faster sync"}}))
        << "a missing language takes the default language's text";
    EXPECT_EQ(picks[1].device, AppleDevice::mac);
    EXPECT_EQ(picks[1].version, QStringLiteral("2.0.1"));
    EXPECT_EQ(picks[1].build, QStringLiteral("40")) << "the device build falls back to the App Store build";
    EXPECT_EQ(picks[2].device, AppleDevice::tv);
    EXPECT_FALSE(picks[2].version) << "a plan without a version adds no numbers";
    EXPECT_EQ(picks[2].choice, ReleaseSwitch::Choice::review);
    EXPECT_EQ(picks[2].releaseNotes, (QMap<QString, QString> {{"de-DE", "Fernbedienung"}}));

    EXPECT_EQ(pane.tickedDevices(), (QList<AppleDevice> {AppleDevice::iphone, AppleDevice::mac, AppleDevice::tv}));
    const auto numbers = pane.deviceNumbers();
    ASSERT_EQ(numbers.size(), 1);
    EXPECT_EQ(numbers.value(AppleDevice::mac), (std::pair<QString, QString> {"2.0.1", "40"}));

    EXPECT_EQ(pane.deviceVersionLine(AppleDevice::iphone), QStringLiteral("Version 2.0, build 40. Change them in What's New."));
    EXPECT_EQ(pane.deviceVersionLine(AppleDevice::mac),
        QStringLiteral("Version 2.0.1, build 40 and the same What's New as iPhone and iPad. Give it its own in What's New."));
    EXPECT_EQ(pane.deviceVersionLine(AppleDevice::tv),
        QStringLiteral("Version 2.0, build 40, with its own What's New. Change them in What's New."));

    // Unticking every device leaves nothing to release to.
    for (const AppleDevice device : pane.projectAppleDevices())
        pane.setDeviceOn(device, false);
    EXPECT_TRUE(pane.applePicks().isEmpty());
    EXPECT_TRUE(pane.tickedDevices().isEmpty());
}

TEST_F(LocalReleaseChoicesTest, WhatsNewGoesOutBoundedAsTheEditorCountsIt)
{
    // Letters with a combining accent: two code units, one character as the editor counts.
    const QString accented = QStringLiteral("e\u0301");
    release->setWhatsNew({{LocaleCode(QStringLiteral("en-US")), accented.repeated(5000)},
                             {LocaleCode(QStringLiteral("de-DE")), accented.repeated(4000)}},
        PlatformFamily::apple);
    auto &pane = make();
    const auto picks = pane.applePicks();
    ASSERT_FALSE(picks.isEmpty());
    EXPECT_EQ(picks[0].releaseNotes.value(QStringLiteral("en-US")), accented.repeated(4000));
    EXPECT_EQ(picks[0].releaseNotes.value(QStringLiteral("de-DE")), accented.repeated(4000));
}

TEST_F(ChoiceFolderTest, TheRolloutFollowsTheFolderUntilOneIsChosenAndSummariesFollowTheChoices)
{
    // The Play lane already rolls out to 30 %: the nearest offered step is a fifth.
    fixture->write(QStringLiteral("fastlane/Fastfile"),
        QByteArray(appleFastfile) + "\nplatform :android do\n  lane :deploy do\n"
                                    "    upload_to_play_store(track: \"production\", rollout: \"0.3\")\n  end\nend\n");
    fixture->commitAll(QStringLiteral("Staged rollout"));
    addSource(ReleasePlatform::ios, fixture->work());
    addSource(ReleasePlatform::android, fixture->work());
    auto &pane = make();
    runTask(pane.refresh());
    ASSERT_TRUE(pane.destinations().contains(ReleasePlatform::android));
    ASSERT_EQ(pane.destinations().value(ReleasePlatform::android).rollout, 0.3);
    EXPECT_EQ(pane.playRollout(), ReleaseSwitch::PlayRollout::fifth);
    ASSERT_TRUE(pane.usesReleaseSwitch(ReleasePlatform::android));

    auto play = pane.destinationSummary(ReleasePlatform::android);
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->second) << "testers never go live";
    pane.setPlayChoice(ReleaseSwitch::Choice::review);
    play = pane.destinationSummary(ReleasePlatform::android);
    ASSERT_TRUE(play);
    EXPECT_TRUE(play->second);
    EXPECT_TRUE(play->first.contains(QStringLiteral("20%"))) << play->first.toStdString();
    // The confirmation ends with where the build goes; the switch's own sentence says it goes live.
    EXPECT_EQ(pane.confirmationMessage(ReleasePlatform::android),
        QStringLiteral("Your code changes are saved and sent to GitHub, labelled %1. Your build steps on GitHub then "
                       "build the app and upload it.\n\n%2")
            .arg(pane.nextTags().value(ReleasePlatform::android), play->first));
    pane.setPlayRollout(ReleaseSwitch::PlayRollout::everyone);
    EXPECT_TRUE(pane.destinationSummary(ReleasePlatform::android)->first.contains(QStringLiteral("for everyone")));

    ASSERT_TRUE(pane.usesReleaseSwitch(ReleasePlatform::ios));
    pane.setDeviceOn(AppleDevice::mac, true);
    pane.setDeviceChoice(AppleDevice::mac, ReleaseSwitch::Choice::review);
    pane.setDeviceAfterApproval(AppleDevice::mac, ReleaseSwitch::AfterApproval::automatic);
    const auto apple = pane.destinationSummary(ReleasePlatform::ios);
    ASSERT_TRUE(apple);
    const QStringList lines = apple->first.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("iPhone and iPad: Uploaded to TestFlight")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Mac: Sent to Apple for review and live")));
    EXPECT_TRUE(apple->second);

    // No device ticked: no summary, the notice shows and Release waits.
    pane.setDeviceOn(AppleDevice::iphone, false);
    pane.setDeviceOn(AppleDevice::mac, false);
    EXPECT_FALSE(pane.destinationSummary(ReleasePlatform::ios));
    EXPECT_TRUE(pane.showsTickNotice());
    EXPECT_FALSE(pane.canRelease(ReleasePlatform::ios));
}

TEST_F(ChoiceFolderTest, SavingTheChoicesInstallsTheSwitchAndWritesTheChoiceFile)
{
    release->setWhatsNewSeparated(true);
    release->setWhatsNew({{LocaleCode(QStringLiteral("en-US")), QStringLiteral("Play notes")}}, PlatformFamily::google);
    const auto ios = addSource(ReleasePlatform::ios, fixture->work());
    const auto android = addSource(ReleasePlatform::android, fixture->work());
    auto &pane = make();
    pane.setPlayChoice(ReleaseSwitch::Choice::review);
    pane.setPlayRollout(ReleaseSwitch::PlayRollout::half);
    runTask(pane.refresh());
    ASSERT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::canInstall);
    ASSERT_EQ(pane.switches().value(ReleasePlatform::android), ReleaseSwitch::State::canInstall);

    const auto files = pane.saveReleaseChoices({ios, android}, fixture->work());
    EXPECT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::installed);
    EXPECT_EQ(pane.switches().value(ReleasePlatform::android), ReleaseSwitch::State::installed);
    EXPECT_TRUE(fixture->read(QStringLiteral("fastlane/Fastfile")).contains("vandrel-release.json"));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].path, QStringLiteral(".github/vandrel-release.json"));
    const QJsonObject choice = QJsonDocument::fromJson(files[0].contents.toUtf8()).object();
    EXPECT_EQ(choice.value(QStringLiteral("play_release_notes")).toObject().value(QStringLiteral("en-US")).toString(),
        QStringLiteral("Play notes"));
    EXPECT_EQ(choice.value(QStringLiteral("apple_devices")).toArray().size(), 1);
    EXPECT_TRUE(files[0].contents.contains(QStringLiteral("0.5"))) << files[0].contents.toStdString();

    // Only the App Store releasing: no Play choice, and no Play notes.
    const auto appleOnly = pane.saveReleaseChoices({ios}, fixture->work());
    ASSERT_EQ(appleOnly.size(), 1);
    EXPECT_FALSE(appleOnly[0].contents.contains(QStringLiteral("play_release_notes")));
}

TEST_F(ChoiceFolderTest, AFolderWithoutASwitchGetsNoFileAndAFastfileThatCannotBeWrittenStopsTheRelease)
{
    const auto ios = addSource(ReleasePlatform::ios, fixture->work());
    auto &pane = make();
    // No fastlane lane: nothing can carry the choices, and nothing is written.
    QFile::remove(QDir(fixture->work()).filePath(QStringLiteral("fastlane/Fastfile")));
    runTask(pane.refresh());
    EXPECT_FALSE(pane.usesReleaseSwitch(ReleasePlatform::ios));
    EXPECT_TRUE(pane.saveReleaseChoices({ios}, fixture->work()).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(fixture->work()).filePath(QStringLiteral("fastlane/Fastfile"))));

    // A lane that could take the switch when the folder was read, and is gone when the release
    // comes to change it.
    fixture->write(QStringLiteral("fastlane/Fastfile"), appleFastfile);
    runTask(pane.refresh());
    ASSERT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::canInstall);
    fixture->write(QStringLiteral("fastlane/Fastfile"), "platform :ios do\nend\n");
    try {
        pane.saveReleaseChoices({ios}, fixture->work());
        ADD_FAILURE() << "the release went on with a Fastfile it could not change";
    } catch (const LocalRelease::Problem &problem) {
        EXPECT_EQ(problem.title, QStringLiteral("Your choice couldn't be saved"));
        EXPECT_TRUE(problem.detail.startsWith(
            QStringLiteral("The fastlane file in your code folder couldn't be changed, so nothing was released. ")));
        EXPECT_EQ(problem.fix, LocalRelease::Problem::Fix::none);
    }
    EXPECT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::canInstall);
    EXPECT_EQ(fixture->read(QStringLiteral("fastlane/Fastfile")), QByteArray("platform :ios do\nend\n"));
}

TEST_F(ChoiceFolderTest, AReleaseCommitsTheChoiceFileAndPushesIt)
{
    googleEnabled = false;
    release->setAppStoreVersion(QStringLiteral("1.4.0"));
    addSource(ReleasePlatform::ios, fixture->work());
    auto &pane = make();
    pane.setDeviceOn(AppleDevice::mac, true);
    runTask(pane.refresh());
    ASSERT_TRUE(pane.canRelease(ReleasePlatform::ios)) << (pane.problems().isEmpty() ? "" : pane.problems().first().title.toStdString());
    EXPECT_EQ(pane.storeBadge(ReleasePlatform::ios).text, QStringLiteral("Ready"));
    EXPECT_EQ(pane.storeBadge(ReleasePlatform::ios).tint, LocalReleaseSection::Tint::green);
    EXPECT_TRUE(pane.setupSummary().startsWith(QStringLiteral("Each store has its own Release button")));
    // The Release button clears the last problem and asks first.
    pane.setFailure(LocalRelease::Problem(QStringLiteral("Old"), QStringLiteral("problem")));
    pane.askToRelease(ReleasePlatform::ios);
    EXPECT_EQ(pane.confirming(), ReleasePlatform::ios);
    EXPECT_FALSE(pane.failure());
    pane.dismissConfirmation();
    runTask(pane.release(ReleasePlatform::ios));
    ASSERT_FALSE(pane.failure()) << pane.failure()->title.toStdString() << ": " << pane.failure()->detail.toStdString();

    const QString pushed = fixture->git({QStringLiteral("show"), QStringLiteral("main:.github/vandrel-release.json")}, fixture->bare());
    const QJsonObject choice = QJsonDocument::fromJson(pushed.toUtf8()).object();
    const QJsonArray devices = choice.value(QStringLiteral("apple_devices")).toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[1].toObject().value(QStringLiteral("device")).toString(), QStringLiteral("mac"));
    EXPECT_TRUE(fixture->git({QStringLiteral("show"), QStringLiteral("main:fastlane/Fastfile")}, fixture->bare())
                    .contains(QStringLiteral("vandrel-release.json")))
        << "the switch goes out in the same commit";
}

TEST_F(ChoiceFolderTest, WithAKnownWorkflowFileOnlyItsRunsAndTheAppsOwnReleaseRunsBelongToTheStore)
{
    addSource(ReleasePlatform::ios, fixture->work());
    addSource(ReleasePlatform::android, fixture->work());
    auto &pane = make();
    runTask(pane.refresh());
    ASSERT_EQ(pane.workflowFiles().value(ReleasePlatform::ios), QStringLiteral("ship-ios.yml"));
    struct Case {
        QString path;
        bool android;
        bool matches;
    };
    const QList<Case> cases {
        {QStringLiteral(".github/workflows/SHIP-IOS.yml"), false, true}, // the folder's file, in any letter case
        {QStringLiteral(".github/workflows/release-ios.yml"), false, true},
        {QStringLiteral(".github/workflows/Release-iOS.yml"), false, false}, // not the app's own file name
        {QStringLiteral(".github/workflows/ship.yml"), false, false},
        {QStringLiteral(".github/workflows/ship-android.yml"), true, true},
        {QStringLiteral(".github/workflows/ship-ios.yml"), true, false},
    };
    for (const Case &each : cases) {
        WorkflowRunInfo run;
        run.workflowPath = each.path;
        EXPECT_EQ(pane.runMatches(run, each.android), each.matches) << each.path.toStdString();
    }
}

TEST_F(ChoiceFolderTest, AVersionOrBuildThatCouldReachAShellStopsTheReleaseNamingItsField)
{
    googleEnabled = false;
    addSource(ReleasePlatform::ios, fixture->work());
    release->setDevicePartLinked(false, Release::DevicePart::numbers, AppleDevice::mac);
    const auto goodNumbers = [this] {
        release->setAppStoreVersion(QStringLiteral("1.4.0"));
        release->setAppStoreBuildNumber(QStringLiteral("40"));
        release->setDeviceVersion(QStringLiteral("1.4.1"), AppleDevice::mac);
        release->setDeviceBuildNumber(QStringLiteral("41"), AppleDevice::mac);
    };
    goodNumbers();
    auto &pane = make();
    pane.setDeviceOn(AppleDevice::mac, true);
    runTask(pane.refresh());
    ASSERT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::canInstall);
    const QByteArray fastfile = fixture->read(QStringLiteral("fastlane/Fastfile"));
    const QString head = fixture->head();

    struct Field {
        const char *name;
        std::function<void(const QString &)> set;
    };
    const Field fields[] = {
        {"App Store version", [this](const QString &value) { release->setAppStoreVersion(value); }},
        {"App Store build number", [this](const QString &value) { release->setAppStoreBuildNumber(value); }},
        {"Mac version", [this](const QString &value) { release->setDeviceVersion(value, AppleDevice::mac); }},
        {"Mac build number", [this](const QString &value) { release->setDeviceBuildNumber(value, AppleDevice::mac); }},
    };
    for (const Field &field : fields) {
        for (const char *hostile : {"1.0;touch x", "$(id)", "1.0 2", "1.0\"", "1.0'", "1.0\nid", "1.0&id", "`id`"}) {
            SCOPED_TRACE(std::string(field.name) + ": " + hostile);
            goodNumbers();
            field.set(QString::fromUtf8(hostile));
            runTask(pane.release(ReleasePlatform::ios));
            ASSERT_TRUE(pane.failure());
            EXPECT_EQ(pane.failure()->title, QStringLiteral("The %1 can't be released").arg(QString::fromLatin1(field.name)));
            EXPECT_TRUE(pane.failure()->detail.startsWith(QStringLiteral("The %1 \u201c").arg(QString::fromLatin1(field.name))))
                << pane.failure()->detail.toStdString();
            EXPECT_EQ(fixture->read(QStringLiteral("fastlane/Fastfile")), fastfile) << "the switch was not installed";
            EXPECT_FALSE(QFile::exists(QDir(fixture->work()).filePath(QStringLiteral(".github/vandrel-release.json"))));
            EXPECT_EQ(fixture->head(), head);
        }
    }

    goodNumbers();
    runTask(pane.release(ReleasePlatform::ios));
    ASSERT_FALSE(pane.failure()) << pane.failure()->title.toStdString() << ": " << pane.failure()->detail.toStdString();
    const QString pushed = fixture->git({QStringLiteral("show"), QStringLiteral("main:.github/vandrel-release.json")}, fixture->bare());
    const QJsonObject mac = QJsonDocument::fromJson(pushed.toUtf8()).object().value(QStringLiteral("apple_devices")).toArray().at(1).toObject();
    EXPECT_EQ(mac.value(QStringLiteral("version")).toString(), QStringLiteral("1.4.1"));
    EXPECT_EQ(mac.value(QStringLiteral("build")).toString(), QStringLiteral("41"));
}

TEST_F(ChoiceFolderTest, NumbersGoOutTrimmedOfEveryWhiteSpaceAndABuildPast64BitsStopsTheRelease)
{
    googleEnabled = false;
    addSource(ReleasePlatform::ios, fixture->work());
    release->setAppStoreVersion(QStringLiteral("1.4.0\u00A0"));
    release->setAppStoreBuildNumber(QStringLiteral("40\n"));
    // A restored backup brings the device plans as they were stored, past the editor's fields.
    release->setAppleDevicePlansData(QByteArray(R"({"mac":{"version":"1.4.1\n","build":"41\r\n"}})"));
    auto &pane = make();
    pane.setDeviceOn(AppleDevice::mac, true);
    runTask(pane.refresh());
    ASSERT_EQ(pane.switches().value(ReleasePlatform::ios), ReleaseSwitch::State::canInstall);
    const QString head = fixture->head();

    release->setAppStoreBuildNumber(QStringLiteral("99999999999999999999"));
    runTask(pane.release(ReleasePlatform::ios));
    ASSERT_TRUE(pane.failure());
    EXPECT_EQ(pane.failure()->title, QStringLiteral("The App Store build number can't be released"));
    EXPECT_EQ(fixture->head(), head) << "nothing was committed";

    release->setAppStoreBuildNumber(QStringLiteral("40\n"));
    runTask(pane.release(ReleasePlatform::ios));
    ASSERT_FALSE(pane.failure()) << pane.failure()->title.toStdString() << ": " << pane.failure()->detail.toStdString();
    const QString pushed
        = fixture->git({QStringLiteral("show"), QStringLiteral("main:.github/vandrel-release.json")}, fixture->bare());
    EXPECT_FALSE(pushed.contains(QStringLiteral("\\n")) || pushed.contains(QStringLiteral("\\r")))
        << pushed.toStdString();
    const QJsonObject mac = QJsonDocument::fromJson(pushed.toUtf8())
                                .object()
                                .value(QStringLiteral("apple_devices"))
                                .toArray()
                                .at(1)
                                .toObject();
    EXPECT_EQ(mac.value(QStringLiteral("version")).toString(), QStringLiteral("1.4.1"));
    EXPECT_EQ(mac.value(QStringLiteral("build")).toString(), QStringLiteral("41"));
    EXPECT_TRUE(
        fixture->git({QStringLiteral("tag")}, fixture->bare()).split(u'\n').contains(QStringLiteral("ios-v1.4.0")));
}
