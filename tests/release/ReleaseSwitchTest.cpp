/*
 * Tests the two halves of the release switch: the Ruby block and setting wrappers that install
 * puts into a project's Fastfile, and the JSON file of choices that the block reads. The install
 * tests build a small project folder, change its Fastfile and compare the text; the choice tests
 * turn picks, shares and notes into JSON. The last test joins both by letting the Ruby block read
 * a file that choiceJSON wrote. Checks that run Ruby are left out where it is not installed.
 */
#include "app/core/BrevanoError.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/TargetPlatform.h"
#include "app/release/PlayReleaseNotes.h"
#include "app/release/ReleaseSwitch.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ReleaseSwitch;

namespace {

// A project folder with a workflow and a Fastfile. The workflow's fastlane command names the lane
// to change, deploy for Android and release for Apple. The Android command also has a bundle exec
// prefix and a trailing comment that must not hide the lane name.
class SwitchFolder
{
public:
    SwitchFolder(const QString &fastfile, bool android)
    {
        write(QStringLiteral(".github/workflows/release.yml"),
            android ? QStringLiteral("steps:\n  - run: bundle exec fastlane android deploy # ship\n") : QStringLiteral("steps:\n  - run: fastlane ios release\n"));
        write(QStringLiteral("fastlane/Fastfile"), fastfile);
    }
    // Returns nothing because ASSERT_TRUE needs a void function, which also rules it out in the
    // constructor itself. The file is closed, and so flushed, when it goes out of scope.
    void write(const QString &path, const QString &text) const
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString fastfile() const
    {
        QFile file(m_dir.filePath(QStringLiteral("fastlane/Fastfile")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Ruby's own syntax check, where Ruby is installed.
void expectValidRuby(const QString &text)
{
    const QString ruby = QStandardPaths::findExecutable(QStringLiteral("ruby"));
    if (ruby.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -c and no file name, Ruby reads the program from standard input and checks its syntax
    // without running it.
    process.start(ruby, {QStringLiteral("-c")});
    process.write(text.toUtf8());
    // Ruby reads to the end of its input, so without this the wait below, which has no time limit,
    // would never return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

// What the release switch's own reader makes of the release-choice file in `folder`, written back
// as JSON by Ruby; nothing where Ruby is not installed.
std::optional<QJsonObject> rubyReading(const QString &folder)
{
    const QString ruby = QStandardPaths::findExecutable(QStringLiteral("ruby"));
    if (ruby.isEmpty())
        return std::nullopt;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GITHUB_WORKSPACE"), folder);
    process.setProcessEnvironment(environment);
    process.start(ruby, {QStringLiteral("-")});
    // The block comes first so that its methods exist when the added line calls the reader and
    // prints the result. Output and errors stay on separate channels here, so a Ruby warning
    // cannot get into the JSON.
    process.write((blockText() + QStringLiteral("\nputs JSON.generate(vandrel_file)\n")).toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

const QString playFastfile = QStringLiteral(
    "default_platform(:android)\n\nplatform :android do\n  lane :deploy do\n    gradle(task: \"bundle\")\n"
    "    upload_to_play_store(track: \"internal\", aab: path)\n  end\nend\n");

// Each part serves a check: the empty lines at the top for the second install, literal values and
// a profile name to wrap, and two blocks after the platform whose do and end must not be taken for
// the lane's.
const QString appleFastfile = QStringLiteral(
    "\n\nplatform :ios do\n  lane :release do\n    match(type: \"appstore\", readonly: true)\n"
    "    build_app(export_options: { provisioningProfiles: { \"com.me.app\" => \"match AppStore com.me.app\" } })\n"
    "    deliver(submit_for_review: true, force: true)\n  end\nend\n\nafter_all do |lane|\n  notify\nend\n\nerror do |lane, exception|\n  notify\nend\n");

} // namespace

// The fixture pins the block's exact bytes, so a change to the text needs the same change in the
// fixture.
TEST(ReleaseSwitchBlock, IsWrittenByteForByte)
{
    QFile fixture(QStringLiteral(BREVANO_FIXTURES_DIR "/release/switch-block.rb"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(blockText().toUtf8(), fixture.readAll());
    expectValidRuby(blockText());
}

TEST(ReleaseSwitchInstall, APlayLaneGetsItsSettingsWrapped)
{
    SwitchFolder folder(playFastfile, true);
    EXPECT_EQ(state(QStringLiteral("release.yml"), folder.path(), true), State::canInstall);
    install(QStringLiteral("release.yml"), folder.path(), true);
    const QString written = folder.fastfile();
    EXPECT_TRUE(written.startsWith(blockText() + u'\n'));
    // A setting the call lacks is added with a fallback, while one it has keeps its own value as
    // the fallback: track was "internal" and becomes vandrel_choice("track", "internal"). The aab
    // argument is not a release choice and stays as it was.
    EXPECT_TRUE(written.contains(QStringLiteral(
        "upload_to_play_store(\n"
        "      release_status: vandrel_choice(\"release_status\", \"completed\"),\n"
        "      rollout: vandrel_choice(\"rollout\", nil),\n"
        "      skip_upload_changelogs: vandrel_skip_changelogs(false),\n"
        "      metadata_path: vandrel_play_notes_path(\"./fastlane/metadata/android\"),"
        "track: vandrel_choice(\"track\", \"internal\"), aab: path)")))
        << written.toStdString();
    EXPECT_EQ(state(QStringLiteral("release.yml"), folder.path(), true), State::installed);
    expectValidRuby(written);

    // A second install changes nothing.
    install(QStringLiteral("release.yml"), folder.path(), true);
    EXPECT_EQ(folder.fastfile(), written);
}

TEST(ReleaseSwitchInstall, AnAppleLaneRunsOncePerDeviceAndBlocksAfterItStayOutside)
{
    SwitchFolder folder(appleFastfile, false);
    EXPECT_EQ(state(QStringLiteral("release.yml"), folder.path(), false), State::canInstall);
    install(QStringLiteral("release.yml"), folder.path(), false);
    const QString written = folder.fastfile();
    expectValidRuby(written);
    EXPECT_TRUE(written.contains(QStringLiteral("readonly: vandrel_readonly(true)")));
    // Ruby expands the suffix inside the double-quoted string, so the profile name can differ from
    // device to device.
    EXPECT_TRUE(written.contains(QStringLiteral("\"match AppStore com.me.app#{vandrel_profile_suffix}\"")));
    EXPECT_TRUE(written.contains(QStringLiteral("submit_for_review: vandrel_choice(\"submit_for_review\", true)")));
    EXPECT_TRUE(written.contains(QStringLiteral("deliver(\n      automatic_release: vandrel_choice(\"automatic_release\", false),")));
    // The lane's statements are wrapped, and after_all and error stay outside the lane.
    const qsizetype each = written.indexOf(QStringLiteral("  lane :release do\n    vandrel_each_device do\n"));
    // A missing opening would give -1, and the comparison below would then pass on any closing
    // text found.
    ASSERT_GE(each, 0);
    // Three ends in a row: the new block's, the lane's and the platform's, with after_all still
    // following at the outermost level.
    const qsizetype close = written.indexOf(QStringLiteral("force: true)\n    end\n  end\nend\n\nafter_all do |lane|"));
    EXPECT_GT(close, each) << written.toStdString();
    EXPECT_EQ(state(QStringLiteral("release.yml"), folder.path(), false), State::installed);

    // Again: only the empty lines that stood at the top of the file before the first install go.
    install(QStringLiteral("release.yml"), folder.path(), false);
    QString settled = written;
    // The first install writes the block, a newline and then the file with its two leading
    // newlines. The second finds a block in place and leaves one empty line after it, so the two
    // characters at size + 1 go.
    settled.remove(blockText().size() + 1, 2);
    EXPECT_EQ(folder.fastfile(), settled);
}

// The track is a Ruby expression here, not a quoted value as in playFastfile. state reports the
// lane as unsupported beforehand, and install throws without leaving a partial edit in the file.
TEST(ReleaseSwitchInstall, SettingsItCannotWrapLeaveTheLaneAlone)
{
    const QString fastfile = QStringLiteral("lane :deploy do\n  supply(track: options[:track], aab: path)\nend\n");
    SwitchFolder folder(fastfile, true);
    EXPECT_EQ(state(QStringLiteral("release.yml"), folder.path(), true), State::unsupported);
    EXPECT_THROW(install(QStringLiteral("release.yml"), folder.path(), true), BrevanoError);
    EXPECT_EQ(folder.fastfile(), fastfile);

    SwitchFolder noUpload(QStringLiteral("lane :deploy do\n  gradle(task: 'x')\nend\n"), true);
    EXPECT_EQ(state(QStringLiteral("release.yml"), noUpload.path(), true), State::unsupported);
    EXPECT_THROW(install(QStringLiteral("release.yml"), noUpload.path(), true), BrevanoError);
}

// The first text has both markers, under another name, so everything between them goes and the two
// empty lines after them shrink to one. The second has no end marker: just the known method is
// removed, and rest_of_old stays because nothing shows that it belongs to the block.
TEST(ReleaseSwitchPlace, OlderAndBrokenBlocksAreReplaced)
{
    const QString older = QStringLiteral("# VandrelStore release switch\nold\n# End of VandrelStore release switch\n\n\nlane :x do\nend\n");
    EXPECT_EQ(placeBlock(older), blockText() + QStringLiteral("\nlane :x do\nend\n"));
    const QString broken = QStringLiteral("# Brevano release switch\ndef vandrel_choice(key, fallback)\n  fallback\nend\nrest_of_old\nlane :x do\nend\n");
    EXPECT_EQ(placeBlock(broken), blockText() + QStringLiteral("\nrest_of_old\nlane :x do\nend\n"));
}

TEST(ReleaseChoices, ValuesTitlesAndSteps)
{
    // A share snaps to the closest step: 0.3 is only 0.1 away from a fifth. Values beyond the ends
    // are held, 0.0 at a tenth and 2.0 at everyone, and no share at all means everyone.
    EXPECT_EQ(nearest(0.75), PlayRollout::everyone);
    EXPECT_EQ(nearest(0.3), PlayRollout::fifth);
    EXPECT_EQ(nearest(0.0), PlayRollout::tenth);
    EXPECT_EQ(nearest(std::nullopt), PlayRollout::everyone);
    EXPECT_EQ(nearest(1.0), PlayRollout::everyone);
    EXPECT_EQ(nearest(2.0), PlayRollout::everyone);
    // 0.125 is exact in binary, so 12.5 percent is a true half and shows that halves round up.
    EXPECT_TRUE(playSummary(Choice::review, 0.125).endsWith(QStringLiteral("13% of people first.")));
    EXPECT_TRUE(playSummary(Choice::review, 1.0).endsWith(QStringLiteral("for everyone.")));
    EXPECT_EQ(playSummary(Choice::testers, 0.5), playSummary(Choice::testers, std::nullopt));
    // A watch app counts as an iPhone release. The next check shows that the result has its own
    // order, whatever order the platforms come in.
    EXPECT_EQ(ReleaseSwitch::appleDevices({TargetPlatform::watchos}), QList<AppleDevice>{AppleDevice::iphone});
    EXPECT_EQ(ReleaseSwitch::appleDevices({TargetPlatform::visionos, TargetPlatform::ios, TargetPlatform::macos}),
        (QList<AppleDevice>{AppleDevice::iphone, AppleDevice::mac, AppleDevice::vision}));
    EXPECT_TRUE(ReleaseSwitch::appleDevices({TargetPlatform::android, TargetPlatform::chromeOS}).isEmpty());
    EXPECT_EQ(fromRaw<AppleDevice>(u"ipad"), std::nullopt);
    EXPECT_EQ(fromRaw<AppleDevice>(u"iPhone"), std::nullopt);
    EXPECT_EQ(fromRaw<PlayRollout>(u"fifth"), PlayRollout::fifth);
    EXPECT_FALSE((ApplePick{AppleDevice::iphone, Choice::testers, AfterApproval::phased}).goesLiveOnApproval());
    EXPECT_EQ(title(Choice::testers, true), u"Testers only");
    EXPECT_EQ(title(Choice::testers, false), u"TestFlight only");
}

TEST(ReleaseChoiceFile, MembersFollowTheChoices)
{
    // No Apple pick and no Play choice means no file, even when a share and notes are given.
    EXPECT_EQ(choiceJSON({}, std::nullopt, 0.5, {{QStringLiteral("en-US"), QStringLiteral("x")}}), std::nullopt);
    const auto parsed = [](const std::optional<QString> &text) {
        EXPECT_TRUE(text && text->endsWith(u'\n'));
        return QJsonDocument::fromJson(text.value_or(QString()).toUtf8()).object();
    };
    const QJsonObject testers = parsed(choiceJSON({}, Choice::testers, std::nullopt, {}));
    EXPECT_EQ(testers, (QJsonObject{{QStringLiteral("release_status"), QStringLiteral("completed")}, {QStringLiteral("rollout"), QJsonValue::Null},
                           {QStringLiteral("track"), QStringLiteral("internal")}}));
    const QJsonObject staged = parsed(choiceJSON({}, Choice::review, 0.2, {{QStringLiteral("en-US"), QStringLiteral("New")}}));
    EXPECT_EQ(staged.value(u"release_status").toString(), u"inProgress");
    EXPECT_EQ(staged.value(u"rollout").toDouble(), 0.2);
    EXPECT_EQ(staged.value(u"play_release_notes").toObject().value(u"en-US").toString(), u"New");
    // A full rollout is written as null, not as a share of 1.0.
    EXPECT_TRUE(parsed(choiceJSON({}, Choice::review, share(PlayRollout::everyone), {})).value(u"rollout").isNull());

    ApplePick phone{AppleDevice::iphone, Choice::review, AfterApproval::phased, QStringLiteral(""), QStringLiteral("7"),
        {{QStringLiteral("en-US"), QStringLiteral("Fixes")}}};
    ApplePick mac{AppleDevice::mac, Choice::testers, AfterApproval::automatic, QStringLiteral("2.0"), std::nullopt, {}};
    // The top-level members follow the phone, the first pick, while apple_devices holds an entry
    // for each pick.
    const QJsonObject apple = parsed(choiceJSON({phone, mac}, std::nullopt, std::nullopt, {}));
    EXPECT_FALSE(apple.contains(u"track"));
    EXPECT_TRUE(apple.value(u"submit_for_review").toBool());
    // The phone's pick is phased, yet this is true as well: a phased release also starts by itself
    // after approval.
    EXPECT_TRUE(apple.value(u"automatic_release").toBool());
    EXPECT_TRUE(apple.value(u"phased_release").toBool());
    EXPECT_EQ(apple.value(u"release_notes").toObject().value(u"en-US").toString(), u"Fixes");
    const QJsonArray devices = apple.value(u"apple_devices").toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_FALSE(devices[0].toObject().contains(u"version"));
    EXPECT_EQ(devices[0].toObject().value(u"build").toString(), u"7");
    // The Mac was set to automatic, but a testers pick turns all three flags off. Its missing
    // build is left out, not written as null.
    EXPECT_EQ(devices[1].toObject(), (QJsonObject{{QStringLiteral("device"), QStringLiteral("mac")}, {QStringLiteral("submit_for_review"), false},
                                         {QStringLiteral("automatic_release"), false}, {QStringLiteral("phased_release"), false},
                                         {QStringLiteral("version"), QStringLiteral("2.0")}}));
}

TEST(ReleaseChoiceFile, ClippingAtWords)
{
    // Eight characters reach the space after "two", which is dropped. Where there is no space to
    // cut at, or just one at the very start, the text is cut at the limit itself, since a word cut
    // would leave nothing.
    EXPECT_EQ(clipAtWord(QStringLiteral("one two three"), 8), u"one two");
    EXPECT_EQ(clipAtWord(QStringLiteral("one two three"), 13), u"one two three");
    EXPECT_EQ(clipAtWord(QStringLiteral("abcdefghij"), 4), u"abcd");
    EXPECT_EQ(clipAtWord(QStringLiteral(" abcdefg"), 5), u" abcd");
    EXPECT_EQ(clipAtWord(QStringLiteral("a  b c"), 4), u"a  b");
    // Lengths are in UTF-16 units and this emoji takes two, so a limit of 3 has room for one.
    EXPECT_EQ(clipAtWord(QStringLiteral("\U0001F600\U0001F600"), 3), QStringLiteral("\U0001F600"))
        << "never half a character";
}

// A lone surrogate has no valid UTF-8 form, and JSON has no number for NaN or infinity. choiceJSON
// then gives no text at all, instead of a file with that value altered or dropped. For testers the
// share is not used, so even NaN does no harm there.
TEST(ReleaseChoiceFile, NoTextHoldsALoneSurrogateOrAShareThatIsNoNumber)
{
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QString whole = QStringLiteral("\U0001F600");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const auto pick = [](QString version, QMap<QString, QString> notes) {
        return ApplePick {AppleDevice::iphone, Choice::review, AfterApproval::manual, std::move(version), std::nullopt, std::move(notes)};
    };
    struct Row
    {
        const char *name;
        QList<ApplePick> picks;
        std::optional<Choice> play;
        std::optional<double> share;
        QMap<QString, QString> playNotes;
        bool written;
    };
    const Row rows[] = {
        {"whole characters", {pick(whole, {{"en-US", whole}})}, Choice::review, 0.5, {{"ja-JP", whole}}, true},
        {"Play note ending in half a character", {}, Choice::review, std::nullopt, {{"ja-JP", "abc" + high}}, false},
        {"App Store note starting with half a character", {pick({}, {{"en-US", low + "abc"}})}, std::nullopt, std::nullopt, {}, false},
        {"half a character in a language code", {}, Choice::testers, std::nullopt, {{high, "abc"}}, false},
        {"half a character in a version", {pick("1." + high, {})}, std::nullopt, std::nullopt, {}, false},
        {"share that is no number", {}, Choice::review, nan, {}, false},
        {"infinite share", {}, Choice::review, infinity, {}, false},
        {"negative infinite share", {}, Choice::review, -infinity, {}, false},
        {"testers take no share", {}, Choice::testers, nan, {}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> text = choiceJSON(row.picks, row.play, row.share, row.playNotes);
        EXPECT_EQ(text.has_value(), row.written);
        if (text) {
            EXPECT_FALSE(text->contains(QStringLiteral("\\u")));
            EXPECT_FALSE(QJsonDocument::fromJson(text->toUtf8()).isNull());
        }
    }
}

// Play notes are cut at 500 UTF-16 units. 498 kana plus an emoji of two units come to exactly 500,
// so the emoji stays. After 499 kana it would end at 501, so it is dropped whole and 499 units
// remain.
TEST(ReleaseChoiceFile, RubyReadsTheFileOfAJapaneseNoteCutAtTheLimit)
{
    const QString kana(498, QChar(0x3042));
    const QString emoji = QStringLiteral("\U0001F389");
    struct Row
    {
        const char *name;
        QString japanese;
        // The Japanese note as written, or nothing when it is left out.
        std::optional<QString> written;
    };
    const Row rows[] = {
        {"emoji ends at the limit", kana + emoji + QStringLiteral("\u3044\u3044"), kana + emoji},
        {"emoji across the limit", kana + QChar(0x3042) + emoji + QStringLiteral("\u3044"), kana + QChar(0x3042)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::android},
            {LocaleCode(QStringLiteral("en")), LocaleCode(QStringLiteral("ja"))}, LocaleCode(QStringLiteral("en")), QString());
        auto release = Release::make(QStringLiteral("1.0"));
        release->setWhatsNew({{LocaleCode(QStringLiteral("en")), QStringLiteral("Faster sync")},
            {LocaleCode(QStringLiteral("ja")), row.japanese}});
        // Locales become Play's codes in this call, en to en-US and ja to ja-JP, and the notes are
        // clipped here too, before choiceJSON sees them.
        const QMap<QString, QString> notes = PlayReleaseNotes::notes(*project, *release);
        EXPECT_EQ(notes.value(QStringLiteral("en-US")), QStringLiteral("Faster sync"));
        EXPECT_EQ(notes.contains(QStringLiteral("ja-JP")), row.written.has_value());
        if (row.written)
            EXPECT_EQ(notes.value(QStringLiteral("ja-JP")), *row.written);

        const std::optional<QString> text = choiceJSON({}, Choice::review, 0.2, notes);
        ASSERT_TRUE(text);
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath(QStringLiteral(".github")));
        QFile file(folder.filePath(choiceFilePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text->toUtf8());
        // Ruby reads the file from another process, so the text must be flushed out first.
        file.close();

        const std::optional<QJsonObject> read = rubyReading(folder.path());
        if (!read)
            GTEST_SKIP() << "ruby is not installed";
        // The reader gives an empty object for a file it cannot parse.
        EXPECT_EQ(*read, QJsonDocument::fromJson(text->toUtf8()).object());
        EXPECT_EQ(read->value(u"play_release_notes").toObject().value(u"ja-JP").toString(), row.written.value_or(QString()));
        EXPECT_EQ(read->value(u"rollout").toDouble(), 0.2);
    }
}
