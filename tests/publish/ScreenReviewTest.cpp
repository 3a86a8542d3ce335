#include "app/model/PublishedScreens.h"
#include "app/publish/ScreenReview.h"
#include "tests/core/RunTask.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempProfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Fingerprint = ScreenReview::Fingerprint;
using testsupport::FakeResponse;

const LocaleCode en("en-US");

ScreenThumbnail flat(uchar value)
{
    return ScreenThumbnail {8, 16, QByteArray(8 * 16 * 4, char(value))};
}

LiveScreenshot shot(const QString &id, std::optional<QString> checksum = std::nullopt, std::optional<QUrl> preview = {})
{
    return LiveScreenshot {id, std::move(checksum), std::move(preview)};
}

QList<ScreenChange> changesOf(const ScreenReview::Group &group)
{
    QList<ScreenChange> changes;
    for (const auto &screen : group.screens)
        changes.append(screen.change);
    return changes;
}

ScreenReview::Request request(PublishStore store, int files, QList<QPair<QString, LiveSet>> live)
{
    ScreenReview::Request r;
    r.store = store;
    r.platform = store == PublishStore::asc ? TargetPlatform::ios : TargetPlatform::androidTablet;
    r.locale = en;
    for (int i = 0; i < files; ++i)
        r.files.append(QUrl::fromLocalFile(QString("/nowhere/%1.png").arg(i)));
    r.live = std::move(live);
    return r;
}

TEST(ScreenReviewClassifyTest, ChecksumsRecordsAndDownloadsDecideEachPosition)
{
    const QUrl close("https://img.example/close.png");
    const QUrl far("https://img.example/far.png");
    const QUrl missing("https://img.example/missing.png");
    const QHash<QUrl, ScreenThumbnail> downloads {{close, flat(108)}, {far, flat(120)}};
    // Position 3 has a recorded thumbnail 5 levels off: over the record threshold of 3.
    const QHash<QString, ScreenThumbnail> records {{ScreenReview::recordKey(PublishStore::asc, "APP_IPHONE_67", en, 3), flat(105)}};
    const QList<Fingerprint> local {{flat(100), "ABC"}, {flat(100), "x"}, {flat(100), "y"}, {flat(100), "z"},
        {std::nullopt, "w"}, {flat(100), "v"}};
    const auto r = request(PublishStore::asc, 6,
        {{"APP_IPHONE_67",
            LiveSet::ofShots({shot("0", "abc"), shot("1", "other", close), shot("2", std::nullopt, far), shot("3"),
                shot("4", std::nullopt, close), shot("5", std::nullopt, missing), shot("6")})}});
    const auto groups = ScreenReview::classify({r}, {local}, records, downloads);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(changesOf(groups[0]),
        (QList<ScreenChange> {ScreenChange::same, // checksums equal ignoring case
            ScreenChange::same, // downloaded, 8 levels off: within 9
            ScreenChange::changed, // downloaded, 20 levels off
            ScreenChange::changed, // recorded, 5 levels off: over 3
            ScreenChange::changed, // no local thumbnail
            ScreenChange::changed, // no download
            ScreenChange::removed}));
    EXPECT_FALSE(groups[0].screens[0].include);
    EXPECT_TRUE(groups[0].screens[6].include);
    EXPECT_FALSE(groups[0].screens[6].newImage);
    EXPECT_TRUE(groups[0].screens[0].liveImage); // the local picture stands in for an equal live one
    EXPECT_FALSE(groups[0].screens[5].liveImage);
}

TEST(ScreenReviewClassifyTest, PlaySlotsMergeAndAFailedSlotIsAProblem)
{
    const QList<Fingerprint> local {{flat(1), "a"}, {flat(2), "b"}, {flat(3), "c"}};
    const auto merged = ScreenReview::classify({request(PublishStore::play, 3,
                                                   {{"tenInchScreenshots", LiveSet::ofShots({shot("1", "a"), shot("2", "b")})},
                                                       {"sevenInchScreenshots", LiveSet::ofShots({shot("3", "a"), shot("4", "x")})}})},
        {local}, {}, {});
    EXPECT_EQ(changesOf(merged[0]), (QList<ScreenChange> {ScreenChange::same, ScreenChange::changed, ScreenChange::new_}));
    EXPECT_EQ(merged[0].shelves.size(), 2);

    const auto failed = ScreenReview::classify({request(PublishStore::play, 3,
                                                   {{"tenInchScreenshots", LiveSet::ofShots({shot("1", "a")})},
                                                       {"sevenInchScreenshots", LiveSet::ofFailure("Timed out")}})},
        {local}, {}, {});
    EXPECT_EQ(failed[0].problem, "Timed out");
    EXPECT_TRUE(failed[0].shelves.isEmpty());
    EXPECT_EQ(changesOf(failed[0]), (QList<ScreenChange> {ScreenChange::same, ScreenChange::new_, ScreenChange::new_}));
    EXPECT_FALSE(failed[0].isChoice(1));

    ScreenReview review({merged[0], failed[0]});
    EXPECT_EQ(review.changedCount(), 4);
    EXPECT_EQ(review.screenCount(), 6);
    EXPECT_EQ(review.sendCount(), 2); // Play resends from the first change on; the failed group sends nothing
    EXPECT_EQ(review.changeGroups(PublishStore::play).size(), 2);
    EXPECT_TRUE(review.changeGroups(PublishStore::asc).isEmpty());
}

TEST(ScreenReviewClassifyTest, SwitchingOffTheOnlyChangeLeavesNothingToSend)
{
    const auto groups = ScreenReview::classify(
        {request(PublishStore::asc, 2, {{"APP_IPHONE_67", LiveSet::ofShots({shot("1", "a"), shot("2", "q")})}})},
        {{{flat(1), "a"}, {flat(2), "b"}}}, {}, {});
    ScreenReview review(groups);
    EXPECT_EQ(review.changeGroups(PublishStore::asc).size(), 1);
    review.setInclude(0, 1, false);
    EXPECT_TRUE(review.changeGroups(PublishStore::asc).isEmpty());
    EXPECT_EQ(review.sendCount(), 0);
}

TEST(ScreenReviewDecideTest, FirstAnswerWinsAndCancelAnswersFalse)
{
    ScreenReview review({});
    QTimer::singleShot(0, &review, [&review]() {
        review.answer(true);
        review.answer(false);
    });
    EXPECT_TRUE(coretest::runTask(review.decide()));
    EXPECT_TRUE(coretest::runTask(review.decide()));

    ScreenReview cancelled({});
    auto token = CancelToken::make();
    token->cancel();
    EXPECT_FALSE(coretest::runTask(cancelled.decide(token)));

    ScreenReview waiting({});
    auto later = CancelToken::make();
    QTimer::singleShot(0, [later]() { later->cancel(); });
    EXPECT_FALSE(coretest::runTask(waiting.decide(later)));
    EXPECT_EQ(waiting.decision(), false);
}

class ScreenReviewLoadTest : public testsupport::TempProfileTest
{
protected:
    QString writePng(const QString &name, QColor colour)
    {
        const QString path = folders.path("render/" + name);
        QImage image(90, 160, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path, "PNG");
        return path;
    }
    static QByteArray pngBytes(QColor colour)
    {
        QImage image(90, 160, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static QString md5(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }
};

TEST_F(ScreenReviewLoadTest, UsesTheRecordThenFetchesOnlyWhatItMust)
{
    testsupport::FakeServer server;
    server.on("GET", "/ok.png", FakeResponse {200, pngBytes(Qt::red), "image/png"});
    server.on("GET", "/gone.png", FakeResponse::text(404, "no"));
    server.on("GET", "/garbage.png", FakeResponse {200, "not a picture", "image/png"});
    const QString base = server.baseUrl().toString();
    const QString project = folders.path("project");
    const QList<QString> files {writePng("1.png", Qt::blue), writePng("2.png", Qt::red), writePng("3.png", Qt::red),
        writePng("4.png", Qt::red), writePng("5.png", Qt::red)};
    // What was sent last time at position 0 had id "old" and checksum "c0"; the store now shows
    // it under a new id with the same checksum.
    PublishedScreens::record(project, PublishStore::asc, "APP_IPHONE_67", en, {{"old", "c0"}},
        {ScreenThumbnail::fromFile(files[0])});

    ScreenReview::Request r;
    r.store = PublishStore::asc;
    r.platform = TargetPlatform::ios;
    r.locale = en;
    for (const QString &file : files)
        r.files.append(QUrl::fromLocalFile(file));
    r.live = {{"APP_IPHONE_67",
        LiveSet::ofShots({shot("new", "c0", QUrl(base + "/never.png")), shot("b", std::nullopt, QUrl(base + "/ok.png")),
            shot("c", std::nullopt, QUrl(base + "/gone.png")), shot("d", std::nullopt, QUrl(base + "/garbage.png")),
            shot("e", std::nullopt, QUrl("http://203.0.113.9/elsewhere.png"))})}};

    ScreenReview::LoadOptions options;
    options.allowLoopbackHttp = true;
    const auto review = coretest::runTask(ScreenReview::load(project, {r}, options));
    EXPECT_EQ(changesOf(review->groups()[0]),
        (QList<ScreenChange> {ScreenChange::same, ScreenChange::same, ScreenChange::changed, ScreenChange::changed,
            ScreenChange::changed}));
    QStringList fetched;
    for (const auto &request : server.requests())
        fetched.append(request.path);
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList {"/garbage.png", "/gone.png", "/ok.png"}));

    // Without the loopback switch nothing but https is fetched.
    server.clearRequests();
    coretest::runTask(ScreenReview::load(project, {r}, ScreenReview::LoadOptions()));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(ScreenReview::isFetchable(QUrl("file:///etc/passwd"), true));
    EXPECT_FALSE(ScreenReview::isFetchable(QUrl("https://user:pw@img.example/a.png"), false));
    EXPECT_TRUE(ScreenReview::isFetchable(QUrl("https://img.example/a.png"), false));

    // Checksums that settle every position need no download at all.
    server.clearRequests();
    ScreenReview::Request same = r;
    same.live = {{"APP_IPHONE_67", LiveSet::ofShots({shot("a", md5(files[0]).toUpper(), QUrl(base + "/ok.png"))})}};
    same.files = {r.files[0]};
    const auto quiet = coretest::runTask(ScreenReview::load(project, {same}, options));
    EXPECT_EQ(changesOf(quiet->groups()[0]), QList<ScreenChange> {ScreenChange::same});
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
