#include "app/core/UserFacing.h"

#include "app/core/NetworkError.h"
#include "app/core/PeerMessageSource.h"
#include "app/core/TelemetryScreenTracker.h"
#include "app/model/MediaFileError.h"
#include "app/model/PersistenceError.h"
#include "app/model/PublishManifest.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Activity = UserFacing::Activity;

class SaveError : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};

class QuotingError : public BrevanoError, public PeerMessageSource
{
public:
    QuotingError(QString said, QString text)
        : BrevanoError(std::move(text))
        , m_said(std::move(said))
    { }
    std::optional<std::pair<QString, QString>> peerMessage() const override
    {
        if (m_said.isNull())
            return std::nullopt;
        return std::pair(QStringLiteral("The Play Store"), m_said);
    }

private:
    QString m_said;
};

QStringList *captured = nullptr;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (captured && context.category && QByteArray(context.category) == "brevano.errors")
        captured->append(message);
    else if (previous)
        previous(type, context, message);
}

} // namespace

TEST(UserFacing, MessagesFollowTheRulesInOrder)
{
    struct Case
    {
        const char *name;
        std::function<QString()> shown;
        QString expected;
    };
    const Case cases[] = {
        {"cancel", [] { return UserFacing::message(Cancelled(), Activity::ai); },
            QStringLiteral("That was cancelled.")},
        {"timeout, any activity",
            [] { return UserFacing::message(NetworkError(NetworkError::Kind::timedOut, 4, {}), Activity::saving); },
            QStringLiteral("That took too long to respond. Please try again.")},
        {"offline", [] { return UserFacing::message(NetworkError(NetworkError::Kind::offline, 1, {}), Activity::ai); },
            QStringLiteral("You appear to be offline. Check your connection and try again.")},
        {"TLS",
            [] {
                return UserFacing::message(
                    NetworkError(NetworkError::Kind::secureConnectionFailed, 6, {}), Activity::ai);
            },
            QStringLiteral("The secure connection failed. Check your network and try again.")},
        {"unlisted network code gives the fallback",
            [] { return UserFacing::message(NetworkError(NetworkError::Kind::other, 99, {}), Activity::publishing); },
            QStringLiteral("The upload couldn't be completed. Please try again.")},
        {"own plain sentence, trimmed",
            [] { return UserFacing::message(SaveError(QStringLiteral("  \n The disk is full.\n ")), Activity::file); },
            QStringLiteral("The disk is full.")},
        {"own text with an HTTP status",
            [] {
                return UserFacing::message(SaveError(QStringLiteral("Upload failed (HTTP 503)")), Activity::network);
            },
            QStringLiteral("Couldn't reach the service. Please try again.")},
        {"own text with JSON",
            [] { return UserFacing::message(SaveError(QStringLiteral("bad {\"a\":1}")), Activity::general); },
            QStringLiteral("The operation couldn't be completed. Please try again.")},
        {"own text with a hex number",
            [] { return UserFacing::message(SaveError(QStringLiteral("Failed at 0xDEADBEEF")), Activity::iCloud); },
            QStringLiteral("The vault folder isn't available right now. Please try again later.")},
        {"own text naming an error type",
            [] {
                return UserFacing::message(
                    SaveError(QStringLiteral("Got Foundation.CocoaError")), Activity::microphone);
            },
            QStringLiteral("The microphone couldn't be started. Please try again.")},
        {"own text with key material",
            [] {
                return UserFacing::message(
                    SaveError(QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----")),
                    Activity::credentials);
            },
            QStringLiteral("Those credentials couldn't be used. Check them and try again.")},
        {"empty own text", [] { return UserFacing::message(SaveError(QStringLiteral("   ")), Activity::importing); },
            QStringLiteral("That listing couldn't be imported. Please try again.")},
        {"platform error, however plain",
            [] { return UserFacing::message(std::runtime_error("A perfectly plain sentence."), Activity::file); },
            QStringLiteral("That file couldn't be read. Please try another one.")},
        {"peer quote",
            [] {
                return UserFacing::message(
                    QuotingError(QStringLiteral("The listing title is too long."), QStringLiteral("x")),
                    Activity::publishing);
            },
            QStringLiteral("The Play Store said: The listing title is too long.")},
        {"technical peer quote falls through to the own text",
            [] {
                return UserFacing::message(
                    QuotingError(QStringLiteral("error 42"), QStringLiteral("Google refused it.")),
                    Activity::publishing);
            },
            QStringLiteral("Google refused it.")},
        {"no quote",
            [] {
                return UserFacing::message(QuotingError(QString(), QStringLiteral("HTTP 400")), Activity::publishing);
            },
            QStringLiteral("The upload couldn't be completed. Please try again.")},
        // The store's failures keep the fixed sentence and add the cause a person can act on.
        {"store failure of no known cause",
            [] { return UserFacing::message(PersistenceError(QStringLiteral("x")), Activity::saving); },
            QStringLiteral("Your changes couldn't be saved. Please try again.")},
        {"store on a full disk",
            [] {
                return UserFacing::message(PersistenceError(QStringLiteral("database or disk is full"),
                                               PersistenceError::Cause::diskFull, QStringLiteral("/gone/VandrelStore.store")),
                    Activity::saving);
            },
            QStringLiteral("Your changes couldn't be saved. Please try again. There is no space left on the disk "
                           "that holds \u201C/gone\u201D: free some space first.")},
        {"store row deleted elsewhere",
            [] {
                return UserFacing::message(
                    PersistenceError(QStringLiteral("gone"), PersistenceError::Cause::rowMissing), Activity::saving);
            },
            QStringLiteral("A change couldn't be saved because what it changed was deleted from this profile's "
                           "data in the meantime. Your other changes were saved.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown(), c.expected);
    }
}

// A project file the model could not write (the publish manifest) is shown with the file's name
// and why: a full disk, a read-only one, or a folder that could not be made; never the system's
// "Unknown error" or the read fallback.
TEST(UserFacing, AProjectFileThatCouldNotBeWrittenNamesTheCause)
{
    QTemporaryDir dir;
    testsupport::SmallDisk disk(dir.filePath(QStringLiteral("disk")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const QString project = disk.folder() + QStringLiteral("/project");
    ASSERT_TRUE(QDir().mkpath(project));
    PublishManifest manifest;
    manifest.entries.insert(
        QStringLiteral("asc|ios|en-US"), {QDateTime::currentDateTimeUtc(), 3, PublishManifest::Source::upload});
    struct Case
    {
        const char *name;
        std::function<void()> breakDisk;
        std::function<void()> mendDisk;
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, project,
            QStringLiteral(
                "Couldn't write \u201Cpublish-manifest.json\u201D. There is no space left on the disk that holds "
                "\u201C%1\u201D: free some space first.")
                .arg(QDir::toNativeSeparators(project))},
        {"read-only disk", [&] { ASSERT_TRUE(disk.setReadOnly(true)); }, [&] { ASSERT_TRUE(disk.setReadOnly(false)); },
            project,
            QStringLiteral("Couldn't write \u201Cpublish-manifest.json\u201D. The folder \u201C%1\u201D can't be "
                           "written: the disk that holds it is read-only.")
                .arg(QDir::toNativeSeparators(project))},
        {"project folder not made on a read-only disk", [&] { ASSERT_TRUE(disk.setReadOnly(true)); },
            [&] { ASSERT_TRUE(disk.setReadOnly(false)); }, disk.folder() + QStringLiteral("/other"),
            QStringLiteral("Couldn't create the project's folder. The folder \u201C%1\u201D can't be written: the "
                           "disk that holds it is read-only.")
                .arg(QDir::toNativeSeparators(disk.folder()))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakDisk();
        QString shown;
        try {
            PublishManifest::save(manifest, c.folder);
        } catch (const MediaFileError &error) {
            shown = UserFacing::message(error, Activity::file);
        }
        c.mendDisk();
        EXPECT_EQ(shown, c.expected);
    }
    // Nothing on the disk explains it: the sentence alone.
    EXPECT_EQ(UserFacing::message(MediaFileError(QStringLiteral("Couldn't write /x: Unknown error"),
                                      QStringLiteral("Couldn't write \u201Cpublish-manifest.json\u201D."), project),
                  Activity::file),
        QStringLiteral("Couldn't write \u201Cpublish-manifest.json\u201D."));
}

TEST(UserFacing, TechnicalTextPatterns)
{
    for (const char *text : {"HTTP 404", "http404", "Error -1009", "code=3", "Status code: 500", "status 401",
             "NSError", "error domain here", "Foo.BarError", "a.bException", "0x1F2e", "{"}) {
        EXPECT_TRUE(UserFacing::containsTechnicalText(QString::fromUtf8(text))) << text;
    }
    for (const char *text : {"Try again later.", "Code review pending", "0x12", "Errors happen"})
        EXPECT_FALSE(UserFacing::containsTechnicalText(QString::fromUtf8(text))) << text;
}

TEST(UserFacing, DetailListsTheIdentityWithoutKeyMaterial)
{
    const QString detail = UserFacing::detail(SaveError(QStringLiteral("Could not save."),
        QStringLiteral("write failed for Bearer abcdefghijklmnop and -----BEGIN EC PRIVATE KEY-----\nAAAA\n"
                       "-----END EC PRIVATE KEY----- ghp_0123456789abcdefghijABCDEFGHIJ")));
    EXPECT_TRUE(detail.startsWith(QStringLiteral("(anonymous namespace)::SaveError | Could not save. | write failed")))
        << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral(" | domain=(anonymous namespace)::SaveError code=0")));
    for (const char *secret : {"abcdefghijklmnop", "AAAA", "ghp_0123"})
        EXPECT_FALSE(detail.contains(QLatin1String(secret))) << detail.toStdString();

    const QString network = UserFacing::detail(NetworkError(NetworkError::Kind::timedOut, 4, QStringLiteral("GET x")));
    EXPECT_TRUE(network.endsWith(QStringLiteral("domain=QNetworkReply code=4")));
}

TEST(UserFacing, ReportLogsStoresAndReportsButNeverACancellation)
{
    coretest::ScopedTelemetry telemetry;
    UserFacing::DiagnosticStore::shared().clear();
    QStringList lines;
    captured = &lines;
    previous = qInstallMessageHandler(capture);

    const QString shown = UserFacing::report(SaveError(QStringLiteral("The disk is full."), QStringLiteral("ENOSPC")),
        Activity::saving, QStringLiteral("Brevano/ProjectEditor.cpp"), 120);
    const QString cancelled = UserFacing::report(Cancelled(), Activity::publishing);

    qInstallMessageHandler(previous);
    captured = nullptr;

    EXPECT_EQ(shown, QStringLiteral("The disk is full."));
    EXPECT_EQ(cancelled, QStringLiteral("That was cancelled."));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0),
        QStringLiteral("Brevano/ProjectEditor.cpp:120 (anonymous namespace)::SaveError | The disk is full. | ENOSPC | "
                       "domain=(anonymous namespace)::SaveError code=0"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Brevano/UserFacingTest.cpp:")));

    EXPECT_TRUE(UserFacing::DiagnosticStore::shared().detail(QStringLiteral("The disk is full."))->contains("ENOSPC"));
    EXPECT_TRUE(UserFacing::DiagnosticStore::shared().detail(QStringLiteral("That was cancelled.")).has_value());

    ASSERT_EQ(telemetry.framework->reports.size(), 1);
    const auto &report = telemetry.framework->reports.first();
    EXPECT_EQ(report.kind, QStringLiteral("caught_error"));
    EXPECT_EQ(report.properties.value("context").toString(), QStringLiteral("saving Brevano/ProjectEditor.cpp:120"));
    EXPECT_EQ(report.properties.value("message").toString(), QStringLiteral("The disk is full."));
    EXPECT_TRUE(telemetry.crash->errors.isEmpty());
}

TEST(UserFacingDiagnosticStore, KeepsTheLastTwentyDistinctTexts)
{
    UserFacing::DiagnosticStore store;
    store.record(QStringLiteral("A"), QStringLiteral("old"));
    store.record(QStringLiteral("B"), QStringLiteral("b"));
    store.record(QStringLiteral("A"), QStringLiteral("new"));
    auto entries = store.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.last().shown, QStringLiteral("A"));
    EXPECT_EQ(store.detail(QStringLiteral("A")), QStringLiteral("new"));

    for (int i = 0; i < 21; ++i)
        store.record(QStringLiteral("text %1").arg(i), QString::number(i));
    entries = store.entries();
    ASSERT_EQ(entries.size(), UserFacing::DiagnosticStore::limit);
    EXPECT_EQ(entries.first().shown, QStringLiteral("text 1"));
    EXPECT_EQ(entries.last().shown, QStringLiteral("text 20"));
    EXPECT_EQ(store.detail(QStringLiteral("A")), std::nullopt);
}
