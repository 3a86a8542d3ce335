#include "VandrelAnalytics/src/Defaults.h"

#include "tests/support/StandIns.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using vandrel::FileDefaults;

TEST(FileDefaults, ValuesKeepTheirTypeAcrossRestarts)
{
    QTemporaryDir folder;
    // The odd 123 milliseconds would be lost, and the later comparison fail, if dates were kept in
    // whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
    {
        FileDefaults defaults(folder.path());
        defaults.setValue(QStringLiteral("text"), QStringLiteral("true"));
        defaults.setValue(QStringLiteral("number"), 41);
        defaults.setValue(QStringLiteral("flag"), true);
        defaults.setValue(QStringLiteral("ratio"), 2.5);
        defaults.setValue(QStringLiteral("when"), when);
        EXPECT_TRUE(defaults.setValue(QStringLiteral("VandrelAnalytics_queue"), QByteArray(R"([{"a":1}])")));
        defaults.setValue(QStringLiteral("gone"), QStringLiteral("x"));
        defaults.remove(QStringLiteral("gone"));
    } // written on the way out

    FileDefaults defaults(folder.path());
    EXPECT_EQ(defaults.string(QStringLiteral("text")), QStringLiteral("true"));
    EXPECT_EQ(defaults.boolean(QStringLiteral("text")), std::nullopt); // text is not a Boolean
    EXPECT_EQ(defaults.integer(QStringLiteral("number")), 41);
    EXPECT_EQ(defaults.boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(defaults.value(QStringLiteral("ratio")), QVariant(2.5));
    EXPECT_EQ(defaults.date(QStringLiteral("when")), when);
    EXPECT_EQ(defaults.data(QStringLiteral("VandrelAnalytics_queue")), QByteArray(R"([{"a":1}])"));
    EXPECT_FALSE(defaults.value(QStringLiteral("gone")).isValid());
    // A missing key reads as 0, so integer() cannot tell it from a stored 0, while data() has
    // std::nullopt for no value.
    EXPECT_EQ(defaults.integer(QStringLiteral("missing")), 0);

    // A queue that empties takes its file with it; a scalar replaces a file of the same key.
    defaults.remove(QStringLiteral("VandrelAnalytics_queue"));
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("VandrelAnalytics_queue.data")));
    defaults.setValue(QStringLiteral("blob"), QByteArray("b"));
    // The bytes go in first so that this call has to clear them; left behind, one key would have
    // two stored values.
    defaults.setValue(QStringLiteral("blob"), QStringLiteral("now text"));
    EXPECT_EQ(defaults.string(QStringLiteral("blob")), QStringLiteral("now text"));
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("blob.data")));
}

// What someone else puts at a kept file's name never holds the start or fills memory, and no
// write goes where a link leads: the framework starts without those values and writes its own
// file in their place.
TEST(FileDefaults, WhatStandsAtAKeptFilesNameIsNeverFollowedWaitedOnOrReadWhole)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath("elsewhere")));
    const QString outside = R"({"number":{"i":7}})";
    const qint64 before = testsupport::peakResidentBytes();
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh folder, kept-1, kept-2 and so on, while all rows share elsewhere,
        // which is checked once after the loop.
        const QString folder = root.filePath(QStringLiteral("kept-%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        testsupport::putStandIn(row.kind, folder + "/defaults.json", root.filePath("elsewhere"), outside.toUtf8());
        testsupport::putStandIn(
            row.kind, folder + "/VandrelAnalytics_queue.data", root.filePath("elsewhere"), R"([{"a":1}])");
        {
            FileDefaults defaults(folder);
            EXPECT_EQ(defaults.integer(QStringLiteral("number")), 0);
            EXPECT_EQ(defaults.data(QStringLiteral("VandrelAnalytics_queue")), std::nullopt);
            defaults.setValue(QStringLiteral("number"), 41);
            EXPECT_TRUE(defaults.setValue(QStringLiteral("VandrelAnalytics_queue"), QByteArray(R"([{"b":2}])")));
        }
        for (const char *name : {"/defaults.json", "/VandrelAnalytics_queue.data"}) {
            struct stat at = {};
            // lstat looks at the name itself; stat would follow a link and report a regular target
            // as success.
            ASSERT_EQ(::lstat(QFile::encodeName(folder + name).constData(), &at), 0);
            EXPECT_TRUE(S_ISREG(at.st_mode)) << name;
        }
        EXPECT_EQ(FileDefaults(folder).integer(QStringLiteral("number")), 41);
    }
    for (const QString &name : QDir(root.filePath("elsewhere")).entryList(QDir::Files)) {
        QFile file(root.filePath("elsewhere/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes == outside.toUtf8() || bytes == R"([{"a":1}])") << "nothing is written where a link led";
    }
    struct stat zero = {};
    ASSERT_EQ(::lstat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode));
    EXPECT_LT(testsupport::peakResidentBytes() - before, 16LL * 1024 * 1024) << "nothing was read whole";
}
