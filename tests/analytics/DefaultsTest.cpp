#include "VandrelAnalytics/src/Defaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vandrel::FileDefaults;

TEST(FileDefaults, ValuesKeepTheirTypeAcrossRestarts)
{
    QTemporaryDir folder;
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
    EXPECT_EQ(defaults.integer(QStringLiteral("missing")), 0);

    // A queue that empties takes its file with it; a scalar replaces a file of the same key.
    defaults.remove(QStringLiteral("VandrelAnalytics_queue"));
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("VandrelAnalytics_queue.data")));
    defaults.setValue(QStringLiteral("blob"), QByteArray("b"));
    defaults.setValue(QStringLiteral("blob"), QStringLiteral("now text"));
    EXPECT_EQ(defaults.string(QStringLiteral("blob")), QStringLiteral("now text"));
    EXPECT_FALSE(QDir(folder.path()).exists(QStringLiteral("blob.data")));
}
