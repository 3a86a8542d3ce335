#include "app/core/UserDefaults.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStringList>
#include <gtest/gtest.h>

using testsupport::TempProfileTest;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class UserDefaultsTest : public TempProfileTest
{
};

TEST_F(UserDefaultsTest, ValuesOfTheWrongTypeReadAsAbsent)
{
    UserDefaults defaults(folders.path(QStringLiteral("d/defaults.json")));
    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("flagText"), QStringLiteral("true"));
    defaults.setValue(QStringLiteral("count"), 42);
    defaults.setValue(QStringLiteral("ratio"), 2.5);
    defaults.setValue(QStringLiteral("list"), QJsonArray {QStringLiteral("a"), QStringLiteral("b")});
    defaults.setValue(QStringLiteral("mixed"), QJsonArray {QStringLiteral("a"), 1});

    EXPECT_EQ(defaults.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("flagText")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flagText")), QStringLiteral("true"));
    EXPECT_EQ(defaults.intValue(QStringLiteral("count")), 42);
    EXPECT_EQ(defaults.intValue(QStringLiteral("ratio")), std::nullopt);
    EXPECT_EQ(defaults.intValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("ratio")), 2.5);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("count")), 42.0);
    EXPECT_EQ(
        defaults.stringListValue(QStringLiteral("list")), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("flagText")), std::nullopt);
    EXPECT_FALSE(defaults.contains(QStringLiteral("missing")));
    EXPECT_EQ(defaults.value(QStringLiteral("missing")), std::nullopt);
}

TEST_F(UserDefaultsTest, ChangesPersistAndSignalOnlyWhenTheValueChanges)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    {
        UserDefaults defaults(path);
        QStringList spy;
        QObject::connect(&defaults, &UserDefaults::changed, [&](const QString &key) { spy.append(key); });
        defaults.setValue(QStringLiteral("profile.activeID"), QStringLiteral("abc"));
        defaults.setValue(QStringLiteral("profile.activeID"), QStringLiteral("abc"));
        defaults.setValue(QStringLiteral("gone"), 1);
        defaults.remove(QStringLiteral("gone"));
        defaults.remove(QStringLiteral("never"));
        defaults.setValue(QStringLiteral("nulled"), 1);
        defaults.setValue(QStringLiteral("nulled"), QJsonValue());
        ASSERT_EQ(spy.count(), 5);
        EXPECT_EQ(spy.at(0), QStringLiteral("profile.activeID"));
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("profile.activeID")), QStringLiteral("abc"));
    EXPECT_FALSE(reread.contains(QStringLiteral("gone")));
    EXPECT_FALSE(reread.contains(QStringLiteral("nulled")));
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndReadsAsEmpty)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    for (const QByteArray &bytes : {QByteArray("{not json"), QByteArray("[1,2]")}) {
        writeFile(path, bytes);
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
        defaults.setValue(QStringLiteral("x"), 1);
        QFile aside(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        EXPECT_EQ(UserDefaults(path).intValue(QStringLiteral("x")), 1);
    }
}

// Two running Brevanos share the file (another profile, or a second start while the first is still
// quitting): each reads what the other wrote, and a write changes only its own key, so neither
// erases a key the other stored after it read the file.
TEST_F(UserDefaultsTest, TwoProcessesWritingTheFileKeepEachOthersKeys)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    UserDefaults first(path);
    first.setValue(QStringLiteral("shared"), 1);
    UserDefaults second(path); // started now: reads the file as it is
    EXPECT_EQ(second.intValue(QStringLiteral("shared")), 1);

    first.setValue(QStringLiteral("vaultCopiesLeft"), QJsonArray {QStringLiteral("a")});
    second.setValue(QStringLiteral("activeProfileID"), QStringLiteral("default"));
    second.remove(QStringLiteral("shared"));
    first.setValue(QStringLiteral("window"), QStringLiteral("100,100"));
    for (UserDefaults *reader : {&first, &second}) {
        EXPECT_EQ(reader->stringListValue(QStringLiteral("vaultCopiesLeft")), QStringList {QStringLiteral("a")});
        EXPECT_EQ(reader->stringValue(QStringLiteral("activeProfileID")), QStringLiteral("default"));
        EXPECT_EQ(reader->stringValue(QStringLiteral("window")), QStringLiteral("100,100"));
        EXPECT_FALSE(reader->contains(QStringLiteral("shared")));
    }
    EXPECT_EQ(UserDefaults(path).stringListValue(QStringLiteral("vaultCopiesLeft")), QStringList {QStringLiteral("a")});
}

TEST(UserDefaultsStandard, FollowsTheConfigurationFolderOfEachTest)
{
    QString firstPath;
    {
        testsupport::TempUserFolders first;
        UserDefaults::standard().setValue(QStringLiteral("k"), QStringLiteral("first"));
        firstPath = UserDefaults::standard().filePath();
        EXPECT_TRUE(firstPath.startsWith(first.configHome()));
        EXPECT_TRUE(firstPath.endsWith(QStringLiteral("/defaults.json")));
        EXPECT_TRUE(QFile::exists(firstPath));
    }
    testsupport::TempUserFolders second;
    EXPECT_NE(UserDefaults::standard().filePath(), firstPath);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("k")));
}

// A settings file that cannot be written is told once, naming why, and again only after a write
// has gone through; the values stay in memory meanwhile and reach the file with the next write.
TEST_F(UserDefaultsTest, AFailedWriteIsToldOnceWithItsCause)
{
    testsupport::SmallDisk disk(folders.path(QStringLiteral("disk")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    struct Case
    {
        const char *name;
        std::function<void()> breakDisk;
        std::function<void()> mendDisk;
        const char *cause;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, "no space left on the disk"},
        {"read-only disk", [&] { ASSERT_TRUE(disk.setReadOnly(true)); }, [&] { ASSERT_TRUE(disk.setReadOnly(false)); },
            "can't be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.folder() + QStringLiteral("/defaults.json");
        QFile::remove(path);
        UserDefaults defaults(path);
        QStringList failed;
        QObject::connect(
            &defaults, &UserDefaults::writeFailed, [&failed](const QString &message) { failed << message; });
        defaults.setValue(QStringLiteral("first"), 1);
        EXPECT_EQ(failed.count(), 0);

        c.breakDisk();
        defaults.setValue(QStringLiteral("second"), 2);
        ASSERT_EQ(failed.count(), 1);
        const QString message = failed.first();
        EXPECT_TRUE(message.contains(QLatin1String(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(disk.folder()))) << message.toStdString();
        defaults.setValue(QStringLiteral("third"), 3);
        defaults.remove(QStringLiteral("first"));
        EXPECT_EQ(failed.count(), 1) << "told once, not on every write";
        EXPECT_EQ(defaults.intValue(QStringLiteral("third")), 3);

        c.mendDisk();
        defaults.setValue(QStringLiteral("fourth"), 4);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(UserDefaults(path).intValue(QStringLiteral("third")), 3) << "kept and written with the next change";
        c.breakDisk();
        defaults.setValue(QStringLiteral("fifth"), 5);
        EXPECT_EQ(failed.count(), 2) << "a new run of failures is told again";
        c.mendDisk();
    }
}
