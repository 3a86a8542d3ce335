// Changed screenshot slots: take down what goes, send what is new, record what the slot holds.
#include "app/play/PlayAddress.h"
#include "app/play/PlayUploader.h"
#include "tests/play/PlayTestSupport.h"

#include <QJsonDocument>

using namespace playtest;
using PlayUploader::Progress;
using PlayUploader::UploadError;
using testsupport::FakeResponse;
using Slot = ScreenSync::Slot;

namespace {

class PlayChangedSlotsTest : public PlayTest
{
protected:
    PlayChangedSlotsTest() { play.addApp(package); }

    // Live screenshots in the fake, as the review read them.
    QList<LiveScreenshot> live(const QList<QByteArray> &images, const QString &language = "en-US")
    {
        const QStringList ids = play.setImages(package, language, "phoneScreenshots", images);
        QList<LiveScreenshot> out;
        for (qsizetype i = 0; i < ids.size(); ++i)
            out.append({ids.at(i), testsupport::FakeGooglePlay::sha256Hex(images.at(i)), std::nullopt});
        return out;
    }

    ScreenChangeGroup slotGroup(const QList<ScreenAction> &actions, const QList<ScreenChange> &changes,
        const QList<LiveScreenshot> &liveShots, const char *locale = "en")
    {
        ScreenChangeGroup group;
        group.platform = TargetPlatform::android;
        group.locale = LocaleCode(QString::fromLatin1(locale));
        group.slot = "phoneScreenshots";
        group.actions = actions;
        group.changes = changes;
        group.live = liveShots;
        for (qsizetype i = 0; i < actions.size(); ++i)
            group.files.append(
                imageFile(QStringLiteral("%1-%2.png").arg(++fileCount).arg(i), "new" + QByteArray::number(i)));
        return group;
    }

    QCoro::Task<PlayUploader::Result> start(const QList<ScreenChangeGroup> &changes)
    {
        PlayUploader::UploadPlan plan;
        plan.changes = changes;
        return PlayUploader::upload(
            {keyFile()}, package, plan, ExistingContentMode::changedOnly,
            [this](const Progress &progress) -> QCoro::Task<void> {
                reports.append(progress);
                co_return;
            },
            context());
    }

    QStringList messages() const
    {
        QStringList out;
        for (const Progress &p : reports)
            out.append((p.mark ? (p.mark->isDone() ? "done" : "failed") : "start") + QStringLiteral(" ") + p.message);
        return out;
    }

    QStringList publisherRequests()
    {
        QStringList out;
        const QString prefix = "/androidpublisher/v3/applications/" + package + "/edits/1/listings";
        for (QString line : requestLines(play.server())) {
            if (line.contains("/token") || line.endsWith("/edits"))
                continue;
            out.append(line.replace("/upload" + prefix, "UPLOAD").replace(prefix, ""));
        }
        return out;
    }

    const QString package = QStringLiteral("com.example.app");
    const QString en = LocaleCode::flag(LocaleCode("en")) + " en-US, phoneScreenshots: ";
    QList<Progress> reports;
    int fileCount = 0;
};

TEST_F(PlayChangedSlotsTest, NothingToDoSendsNothing)
{
    const auto liveShots = live({"a", "b"});
    const auto result = wait(start(
        {slotGroup({ScreenAction::keep, ScreenAction::skip}, {ScreenChange::same, ScreenChange::changed}, liveShots)}));
    EXPECT_TRUE(publisherRequests().isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayChangedSlotsTest, RemovingTheMiddleScreenshot)
{
    const auto liveShots = live({"a", "b", "c"});
    const auto result = wait(start({slotGroup({ScreenAction::keep, ScreenAction::remove, ScreenAction::keep},
        {ScreenChange::same, ScreenChange::removed, ScreenChange::same}, liveShots)}));
    EXPECT_EQ(publisherRequests(),
        (QStringList {"DELETE /en-US/phoneScreenshots/" + liveShots.at(1).id,
            "POST /androidpublisher/v3/applications/com.example.app/edits/1:commit"}));
    EXPECT_EQ(messages(), (QStringList {"start " + en + "taking down screenshot 2", "done "}));
    ASSERT_EQ(result.outcomes.size(), 1);
    const auto &outcome = result.outcomes.first();
    EXPECT_EQ(outcome.order, (QList<Slot> {Slot::existing(0), Slot::existing(2)}));
    EXPECT_EQ(outcome.shots.at(1).remoteID, liveShots.at(2).id);
    EXPECT_EQ(outcome.shots.at(1).checksum, *liveShots.at(2).checksum);
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").size(), 2);
}

TEST_F(PlayChangedSlotsTest, ReplacingTheFirstScreenshot)
{
    const auto liveShots = live({"a", "b"});
    const auto result = wait(start({slotGroup(
        {ScreenAction::replace, ScreenAction::keep}, {ScreenChange::changed, ScreenChange::same}, liveShots)}));
    EXPECT_EQ(messages(),
        (QStringList {"start " + en + "taking down screenshot 1", "start " + en + "sending screenshot 1", "done "}));
    ASSERT_EQ(result.outcomes.size(), 1);
    EXPECT_EQ(result.outcomes.first().order, (QList<Slot> {Slot::uploaded(0), Slot::existing(1)}));
    const auto stored = play.images(package, "en-US", "phoneScreenshots");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).bytes, "new0");
    EXPECT_EQ(result.outcomes.first().shots.at(0).remoteID, stored.at(1).id);
    EXPECT_EQ(result.uploadedCount, 1);
}

TEST_F(PlayChangedSlotsTest, AddingToAnEmptySlotUnderTheProjectsOwnLocale)
{
    const auto result = wait(
        start({slotGroup({ScreenAction::add, ScreenAction::add}, {ScreenChange::new_, ScreenChange::new_}, {})}));
    EXPECT_EQ(messages(),
        (QStringList {
            "start " + en + "sending screenshot 1", "done ", "start " + en + "sending screenshot 2", "done "}));
    EXPECT_EQ(result.uploadedCount, 2);
    ASSERT_EQ(result.outcomes.size(), 1);
    EXPECT_EQ(result.outcomes.first().locale, LocaleCode("en"));
    EXPECT_EQ(result.outcomes.first().order, (QList<Slot> {Slot::uploaded(0), Slot::uploaded(1)}));
    EXPECT_EQ(reports.first().locale, LocaleCode("en"));
}

TEST_F(PlayChangedSlotsTest, PositionsBeyondTheLiveListAndSendNumbers)
{
    auto liveShots = live({"a"});
    liveShots.first().checksum.reset();
    // Removing position 2 of a slot with one live screenshot asks nothing of Google.
    auto group = slotGroup({ScreenAction::keep, ScreenAction::skip, ScreenAction::remove, ScreenAction::add},
        {ScreenChange::same, ScreenChange::same, ScreenChange::removed, ScreenChange::new_}, liveShots);
    const auto result = wait(start({group}));
    EXPECT_EQ(messages(), (QStringList {"start " + en + "sending screenshot 4", "done "}));
    ASSERT_EQ(result.outcomes.size(), 1);
    EXPECT_EQ(result.outcomes.first().order, (QList<Slot> {Slot::existing(0), Slot::uploaded(3)}));
    EXPECT_EQ(result.outcomes.first().shots.at(0).checksum, "");

    reports.clear();
    const auto removalsOnly = wait(start({slotGroup(
        {ScreenAction::keep, ScreenAction::remove}, {ScreenChange::same, ScreenChange::removed}, live({"x"}))}));
    EXPECT_EQ(messages(), QStringList {"done "});
    EXPECT_EQ(removalsOnly.outcomes.size(), 1);
}

// A group that stopped part way still records what the store now holds, so the published-screens
// record keeps no id that is gone and misses no image that was sent.
TEST_F(PlayChangedSlotsTest, FailedSendStopsItsGroupAndRecordsWhatWasSent)
{
    const auto liveShots = live({"a"});
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(200, R"({"image":{"id":"s1","sha256":"h1"}})"));
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(400, R"({"error":{"message":"Too many images."}})"));
    const auto first = slotGroup({ScreenAction::keep, ScreenAction::add, ScreenAction::add, ScreenAction::add},
        {ScreenChange::same, ScreenChange::new_, ScreenChange::new_, ScreenChange::new_}, liveShots);
    const auto second = slotGroup({ScreenAction::add}, {ScreenChange::new_}, {}, "de-DE");
    const auto result = wait(start({first, second}));

    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first().locale, LocaleCode("en"));
    EXPECT_EQ(result.failures.first().message, "The Play Store said: Too many images.");
    EXPECT_TRUE(messages().contains(
        "failed ❌ " + LocaleCode::flag(LocaleCode("en")) + " en Android: The Play Store said: Too many images."));
    EXPECT_EQ(play.server().requests("POST", "/upload.*/en-US/.*").size(), 2);
    EXPECT_EQ(result.uploadedCount, 2);
    ASSERT_EQ(result.outcomes.size(), 2);
    const auto &held = result.outcomes.at(0);
    EXPECT_EQ(held.order, (QList<Slot> {Slot::existing(0), Slot::uploaded(1)}));
    EXPECT_EQ(held.shots.at(1).remoteID, "s1");
    EXPECT_EQ(result.outcomes.at(1).locale, LocaleCode("de-DE"));
    EXPECT_EQ(play.commitCount(package), 1);
}

TEST_F(PlayChangedSlotsTest, FailedTakeDownDropsTheGroupsSends)
{
    const auto liveShots = live({"a", "b"});
    play.server().enqueue(
        "DELETE", ".*/phoneScreenshots/.*", FakeResponse::json(400, R"({"error":{"message":"No."}})"));
    const auto result = wait(start({slotGroup(
        {ScreenAction::remove, ScreenAction::add}, {ScreenChange::removed, ScreenChange::new_}, liveShots)}));
    EXPECT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(play.server().requests("POST", "/upload.*").isEmpty());
    EXPECT_TRUE(result.outcomes.isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayChangedSlotsTest, SendFailingAfterItsTakeDownIsNotCommitted)
{
    const auto liveShots = live({"a", "b"});
    play.server().enqueue("POST", "/upload.*", FakeResponse::json(400, R"({"error":{"message":"Bad image."}})"));
    const auto error = caught<UploadError>(start({slotGroup(
        {ScreenAction::replace, ScreenAction::keep}, {ScreenChange::changed, ScreenChange::same}, liveShots)}));
    EXPECT_EQ(error.kind(), UploadError::Kind::replacementFailed);
    EXPECT_EQ(play.commitCount(package), 0);
    EXPECT_EQ(play.images(package, "en-US", "phoneScreenshots").size(), 2);
}

TEST_F(PlayChangedSlotsTest, AccessGapEndsTheRun)
{
    const auto liveShots = live({"a"});
    play.server().enqueue("DELETE", ".*/phoneScreenshots/.*", FakeResponse::json(401, "{}"));
    caught<StoreAccessGap>(start({slotGroup({ScreenAction::remove}, {ScreenChange::removed}, liveShots),
        slotGroup({ScreenAction::add}, {ScreenChange::new_}, {}, "de-DE")}));
    EXPECT_TRUE(play.server().requests("POST", "/upload.*").isEmpty());
    EXPECT_EQ(play.commitCount(package), 0);
}

TEST_F(PlayChangedSlotsTest, PlanThatDoesNotMatchItsFilesFailsBeforeAnyRequest)
{
    auto group = slotGroup({ScreenAction::add, ScreenAction::add}, {ScreenChange::new_, ScreenChange::new_}, {});
    group.files.removeLast();
    auto badSlot = slotGroup({ScreenAction::add}, {ScreenChange::new_}, {});
    badSlot.slot = "phoneScreenshots/../icon";
    const auto result = wait(start({group, badSlot}));
    EXPECT_EQ(result.failures.size(), 2);
    EXPECT_EQ(
        result.failures.first().message, "The screenshot plan for phoneScreenshots (en) doesn't match its files.");
    EXPECT_TRUE(publisherRequests().isEmpty());
}

} // namespace
