#include "app/core/UserDefaults.h"

#include "app/core/FileLock.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <cstdio>
#include <functional>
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

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Replaces the file by its own first half, as a slip in a hand edit or a sync tool that puts a
// partial file in place does.
void cutInHalf(const QString &path)
{
    const QByteArray whole = readAll(path);
    ASSERT_FALSE(whole.isEmpty());
    const QString partial = path + QStringLiteral(".partial");
    writeFile(partial, whole.left(whole.size() / 2));
    ASSERT_TRUE(::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) == 0);
}

} // namespace

// A file damaged under a running program costs nothing it holds: the damaged file is kept aside,
// the values in use go back in its place, and the user is told once. Whether a read or a write
// finds the damage.
TEST_F(UserDefaultsTest, ADamagedFileUnderARunningProgramGetsTheValuesInUseBack)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    struct Case
    {
        const char *name;
        std::function<void(UserDefaults &)> look;
    };
    const Case cases[] = {
        {"found by a read", [](UserDefaults &d) { EXPECT_EQ(d.boolValue(QStringLiteral("tutorialSeen")), true); }},
        {"found by a write", [](UserDefaults &d) { d.setValue(QStringLiteral("window"), QStringLiteral("1,2")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
        UserDefaults defaults(path);
        QStringList told, failed;
        QObject::connect(&defaults, &UserDefaults::damagedFileReplaced, [&told](const QString &m) { told << m; });
        QObject::connect(&defaults, &UserDefaults::writeFailed, [&failed](const QString &m) { failed << m; });
        defaults.setValue(QStringLiteral("vaultFolderPath"), QStringLiteral("/home/me/Vault"));
        defaults.setValue(QStringLiteral("iCloudBackupEnabled"), true);
        defaults.setValue(QStringLiteral("tutorialSeen"), true);

        cutInHalf(path);
        const QByteArray damaged = readAll(path);
        c.look(defaults);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/home/me/Vault"));
        EXPECT_EQ(defaults.boolValue(QStringLiteral("iCloudBackupEnabled")), true);
        EXPECT_EQ(defaults.boolValue(QStringLiteral("tutorialSeen")), true);
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), damaged) << "the damaged file is kept";
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(path + QStringLiteral(".damaged"))))
            << told.first().toStdString();
        EXPECT_TRUE(failed.isEmpty());

        // The next start reads every setting from the file put back.
        UserDefaults nextStart(path);
        EXPECT_EQ(nextStart.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/home/me/Vault"));
        EXPECT_EQ(nextStart.boolValue(QStringLiteral("iCloudBackupEnabled")), true);
        EXPECT_EQ(nextStart.boolValue(QStringLiteral("tutorialSeen")), true);
        defaults.setValue(QStringLiteral("later"), 1);
        EXPECT_EQ(defaults.boolValue(QStringLiteral("tutorialSeen")), true);
        EXPECT_EQ(told.size(), 1) << "told once";
    }
}

// Two running Brevanos share the file: what the other wrote and this one read in good state still
// wins, and a damaged file mended by one is read as it was put back by the other.
TEST_F(UserDefaultsTest, ADamagedFileMendedByOneProcessIsReadByTheOther)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    UserDefaults first(path);
    first.setValue(QStringLiteral("shared"), 1);
    first.setValue(QStringLiteral("vaultFolderPath"), QStringLiteral("/v"));
    UserDefaults second(path);
    EXPECT_EQ(second.intValue(QStringLiteral("shared")), 1);
    int toldFirst = 0, toldSecond = 0;
    QObject::connect(&first, &UserDefaults::damagedFileReplaced, [&toldFirst] { ++toldFirst; });
    QObject::connect(&second, &UserDefaults::damagedFileReplaced, [&toldSecond] { ++toldSecond; });

    cutInHalf(path);
    second.setValue(QStringLiteral("activeProfileID"), QStringLiteral("work"));
    EXPECT_EQ(toldSecond, 1);
    EXPECT_EQ(first.intValue(QStringLiteral("shared")), 1);
    EXPECT_EQ(first.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/v"));
    EXPECT_EQ(first.stringValue(QStringLiteral("activeProfileID")), QStringLiteral("work"))
        << "the other's write, read in good state, counts";
    EXPECT_EQ(toldFirst, 0) << "the first never read the damaged file";

    first.setValue(QStringLiteral("shared"), 2);
    EXPECT_EQ(second.intValue(QStringLiteral("shared")), 2) << "a newer value written by the other wins";
    second.remove(QStringLiteral("shared"));
    EXPECT_FALSE(first.contains(QStringLiteral("shared")));
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/v"));
}

// A writer that keeps the folder's lock (a stopped or hung process) is waited for within a bound,
// once: the change stays in memory, the user is told, and the writes after it look without waiting
// until one gets through, which writes everything held.
TEST_F(UserDefaultsTest, AWriterThatDoesNotLetGoIsWaitedForWithinABound)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    UserDefaults defaults(path);
    defaults.setWriterWait(std::chrono::milliseconds(20));
    defaults.setValue(QStringLiteral("first"), 1);
    QStringList failed, told;
    QObject::connect(&defaults, &UserDefaults::writeFailed, [&failed](const QString &m) { failed << m; });
    QObject::connect(&defaults, &UserDefaults::damagedFileReplaced, [&told](const QString &m) { told << m; });

    // Another open of the folder stands for another process: the kernel lock keeps them apart.
    FileLock other = FileLock::onFolder(QFileInfo(path).absolutePath());
    ASSERT_TRUE(other.isHeld());
    defaults.setValue(QStringLiteral("second"), 2);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("keeps its folder locked"))) << failed.first().toStdString();
    EXPECT_TRUE(failed.first().contains(QDir::toNativeSeparators(path)));
    defaults.setValue(QStringLiteral("third"), 3);
    EXPECT_EQ(failed.size(), 1) << "told once";
    EXPECT_EQ(defaults.intValue(QStringLiteral("second")), 2);
    EXPECT_EQ(defaults.intValue(QStringLiteral("third")), 3);
    EXPECT_FALSE(UserDefaults(path).contains(QStringLiteral("second"))) << "nothing written behind the holder";

    // Damage found meanwhile waits for the turn too: the values stay, nothing is moved.
    cutInHalf(path);
    EXPECT_EQ(defaults.intValue(QStringLiteral("first")), 1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
    EXPECT_TRUE(told.isEmpty());

    other.release();
    EXPECT_EQ(defaults.intValue(QStringLiteral("first")), 1);
    EXPECT_EQ(told.size(), 1) << "mended at the next look";
    UserDefaults reread(path);
    EXPECT_EQ(reread.intValue(QStringLiteral("first")), 1);
    EXPECT_EQ(reread.intValue(QStringLiteral("second")), 2);
    EXPECT_EQ(reread.intValue(QStringLiteral("third")), 3);

    other = FileLock::onFolder(QFileInfo(path).absolutePath());
    ASSERT_TRUE(other.isHeld());
    defaults.setValue(QStringLiteral("fourth"), 4);
    EXPECT_EQ(failed.size(), 2) << "a new run of failures is told again";
    other.release();
    defaults.setValue(QStringLiteral("fifth"), 5);
    EXPECT_EQ(UserDefaults(path).intValue(QStringLiteral("fourth")), 4);
}
