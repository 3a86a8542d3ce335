/*
 * Checks how build files are turned into a plain sentence about where a release goes, whether it
 * goes live, and what share of people gets it. The iOS cases go through read, which needs a real
 * folder, because the workflow names a lane and the Fastfile holds that lane's store call. The
 * Play cases hand their text straight to play, so no disk is involved. The last test pins the
 * helpers that strip comments and find lanes and options. An empty live value means the files
 * leave the answer unclear, which is not the same as false.
 */
#include "app/release/ReleaseDestination.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CodeFolder
{
public:
    // Returns void because ASSERT_TRUE returns from the function it stands in. A failed open
    // therefore ends this call, not the test that made it.
    void write(const QString &path, const QString &text)
    {
        const QString full = m_dir.filePath(path);
        // QFile creates a missing file but not its missing parent folders, so these come first.
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text is flushed when file is destroyed at the end of this method, so a later read
        // sees all of it.
        file.write(text.toUtf8());
    }
    QString path() const { return m_dir.path(); }

private:
    // Removes the folder from disk when this object dies, so it has to outlive the read that uses
    // path().
    QTemporaryDir m_dir;
};

} // namespace

TEST(ReleaseDestination, AppleSentencesFollowTheLane)
{
    const QString workflow = QStringLiteral("jobs:\n  build:\n    steps:\n      - run: bundle exec fastlane ios release\n");
    struct Row {
        const char *name;
        QString lane;
        QString summaryStart;
        std::optional<bool> live;
    };
    // Submitting and going live are separate: a lane that sends the build for review but doesn't
    // release automatically expects false. The last row wraps the submit value in a call with true
    // as its second argument and expects the same sentence as the plain true in "waits". Only the
    // start of each sentence is compared.
    const Row rows[] = {
        {"testflight", QStringLiteral("upload_to_testflight"), QStringLiteral("Builds the app and uploads it to TestFlight"), false},
        {"phased", QStringLiteral("deliver(submit_for_review: true, automatic_release: true, phased_release: true)"),
            QStringLiteral("Builds the app, sends it to Apple for review, and starts releasing"), true},
        {"automatic", QStringLiteral("deliver(submit_for_review: true, automatic_release: true)"),
            QStringLiteral("Builds the app, sends it to Apple for review, and makes it live"), true},
        {"waits", QStringLiteral("deliver(submit_for_review => true, automatic_release: false)"),
            QStringLiteral("Builds the app and sends it to Apple for review. Once approved"), false},
        {"upload only", QStringLiteral("upload_to_app_store(force: true)"), QStringLiteral("Builds the app and uploads it to App Store Connect"), false},
        {"no binary", QStringLiteral("deliver(skip_binary_upload: true)"), QStringLiteral("The build files don't say clearly"), std::nullopt},
        {"switched", QStringLiteral("deliver(submit_for_review: vandrel_choice(\"submit_for_review\", true))"),
            QStringLiteral("Builds the app and sends it to Apple for review. Once approved"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CodeFolder folder;
        folder.write(QStringLiteral(".github/workflows/ios.yml"), workflow);
        // Two lanes share the name release. The top-level one only builds, so taking it instead of
        // the one in the ios block would lose the store call.
        folder.write(QStringLiteral("fastlane/Fastfile"),
            QStringLiteral("lane :release do\n  build_app\nend\nplatform :ios do\n  lane :release do\n    ") + row.lane + QStringLiteral("\n  end\nend\n"));
        const ReleaseDestination destination = ReleaseDestination::read(QStringLiteral("ios.yml"), folder.path(), ReleasePlatform::ios);
        EXPECT_TRUE(destination.summary.startsWith(row.summaryStart)) << destination.summary.toStdString();
        EXPECT_EQ(destination.goesLive, row.live);
        // Even the phased row carries no share; a fraction is expected only from the Play cases
        // below.
        EXPECT_FALSE(destination.rollout);
    }
}

TEST(ReleaseDestination, PlaySentencesNameTheAudienceAndShare)
{
    struct Row {
        const char *name;
        QString text;
        QString summary;
        std::optional<bool> live;
        std::optional<double> rollout;
    };
    // Track names are case-sensitive: 'Internal' is not the internal audience and is named as a
    // track of its own. With no track given, the public store is assumed. A completed or draft
    // status overrides the fraction, so both rows expect no rollout. 0.125 is 12.5 percent, shown
    // as 13% while the stored value stays exact.
    const Row rows[] = {
        {"internal", QStringLiteral("upload_to_play_store(track: \"internal\")"),
            QStringLiteral("Builds the app and releases it to your internal testers. It does not reach the public store."), false, std::nullopt},
        {"beta quoted", QStringLiteral("supply(track: 'beta')"),
            QStringLiteral("Builds the app and releases it to your open testing group. It does not reach the public store."), false, std::nullopt},
        {"other track", QStringLiteral("supply(track: 'Internal')"),
            QStringLiteral("Builds the app and releases it to the Internal testing track. It does not reach the public store."), false, std::nullopt},
        {"staged", QStringLiteral("uses: r0adkll/upload-google-play@v1\n  with:\n    track: production\n    userFraction: 0.2"),
            QStringLiteral("Builds the app and releases it on the Play Store to 20% of people. You widen it to everyone from the Play Console."), true, 0.2},
        {"rounded share", QStringLiteral("supply(rollout: \"0.125\")"),
            QStringLiteral("Builds the app and releases it on the Play Store to 13% of people. You widen it to everyone from the Play Console."), true, 0.125},
        {"completed", QStringLiteral("upload-google-play\n    track: production\n    userFraction: 0.2\n    status: completed"),
            QStringLiteral("Builds the app and releases it to everyone on the Play Store as soon as Google accepts it."), true, std::nullopt},
        {"draft", QStringLiteral("supply(release_status: \"draft\", rollout: 0.5)"),
            QStringLiteral("Builds the app and uploads it as a draft for everyone on the Play Store. Nothing goes out until you release it in the Play Console."), false,
            std::nullopt},
        {"nothing", QStringLiteral("gradle(task: 'bundle')"),
            QStringLiteral("The build files don't say clearly where the build goes. Open play.yml in your code folder and check before you release."), std::nullopt,
            std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ReleaseDestination destination = ReleaseDestination::play(row.text, QStringLiteral("play.yml"));
        // Compares the whole value, so a wrong sentence, live flag or share each fails the row.
        EXPECT_EQ(destination, (ReleaseDestination{row.summary, row.live, row.rollout}));
    }
}

TEST(ReleaseDestination, CommentsAndLanes)
{
    EXPECT_EQ(ReleaseDestination::lineWithoutComment(QStringLiteral("  run: x # note")), u"  run: x ");
    // The first # is inside quotes, and the line comes back whole, later # included.
    EXPECT_EQ(ReleaseDestination::lineWithoutComment(QStringLiteral("echo \"a # b\" # c")), u"echo \"a # b\" # c");
    EXPECT_EQ(ReleaseDestination::lineWithoutComment(QStringLiteral("say \"open # still")), u"say \"open # still");
    // Only the requested platform's name is skipped in front of a lane. Asked for iOS, the word
    // android is taken as the lane itself.
    EXPECT_EQ(ReleaseDestination::workflowLane(QStringLiteral("run: fastlane android deploy"), ReleasePlatform::ios), QStringLiteral("android"));
    EXPECT_EQ(ReleaseDestination::workflowLane(QStringLiteral("run: fastlane beta"), ReleasePlatform::ios), QStringLiteral("beta"));
    const QString fastfile = QStringLiteral("lane :beta do\n  top\nend\nplatform :ios do\n  lane :beta do\n    inner\n  end\n  private_lane :x do\n  end\nend\n");
    // The body starts right after "do" and runs through the lane's own end, so the private lane
    // behind it stays out.
    EXPECT_EQ(ReleaseDestination::laneBody(QStringLiteral("beta"), ReleasePlatform::ios, fastfile), QStringLiteral("\n    inner\n  end"));
    // There is no android block, so the top-level lane of that name is used.
    EXPECT_EQ(ReleaseDestination::laneBody(QStringLiteral("beta"), ReleasePlatform::android, fastfile), QStringLiteral("\n  top\nend"));
    // An option name has to match as a whole; status is not found inside release_status.
    EXPECT_EQ(ReleaseDestination::optionValue({QStringLiteral("status")}, QStringLiteral("release_status: draft")), std::nullopt);
    CodeFolder missing;
    // A workflow file that doesn't exist gives an unclear answer, not an error.
    EXPECT_EQ(ReleaseDestination::read(QStringLiteral("gone.yml"), missing.path(), ReleasePlatform::android).goesLive, std::nullopt);
}
