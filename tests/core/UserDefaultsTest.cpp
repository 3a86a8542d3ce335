#include "app/core/UserDefaults.h"

#include "app/core/FileLock.h"

#include "tests/support/ManualClock.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StandIns.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::TempProfileTest;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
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

// With nobody holding values, a damaged file starts the settings afresh; each damaged file is kept
// under a name of its own, never over an earlier one.
TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideAndReadsAsEmpty)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    const struct
    {
        QByteArray bytes;
        const char *keptAs;
    } cases[] = {{"{not json", ".damaged"}, {"[1,2]", ".damaged-2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keptAs);
        writeFile(path, c.bytes);
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
        defaults.setValue(QStringLiteral("x"), 1);
        QFile aside(path + QLatin1String(c.keptAs));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.bytes);
        EXPECT_EQ(UserDefaults(path).intValue(QStringLiteral("x")), 1);
    }
    EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), QByteArray("{not json")) << "the first copy stays";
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

// Two stores over one file: the one that mends a damaged file holds older values than the other,
// which never reads the damaged file; what the other wrote later still wins, and newer writes
// after the mend are read by both.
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
    // Written after the second last read the file: the second's values are older from here on.
    first.setValue(QStringLiteral("activeProfileID"), QStringLiteral("work"));
    first.setValue(QStringLiteral("shared"), 2);

    cutInHalf(path);
    second.setValue(QStringLiteral("window"), QStringLiteral("1,2"));
    EXPECT_EQ(toldSecond, 1);
    EXPECT_EQ(first.intValue(QStringLiteral("shared")), 2);
    EXPECT_EQ(first.stringValue(QStringLiteral("activeProfileID")), QStringLiteral("work"));
    EXPECT_EQ(first.stringValue(QStringLiteral("window")), QStringLiteral("1,2"));
    EXPECT_EQ(toldFirst, 0) << "the first never read the damaged file";
    EXPECT_EQ(second.stringValue(QStringLiteral("activeProfileID")), QStringLiteral("work"))
        << "the first's later write, lost to the mend, was written back";
    EXPECT_EQ(second.intValue(QStringLiteral("shared")), 2);

    second.remove(QStringLiteral("shared"));
    EXPECT_FALSE(first.contains(QStringLiteral("shared")));
    UserDefaults later(path);
    EXPECT_EQ(later.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/v"));
    EXPECT_EQ(later.stringValue(QStringLiteral("activeProfileID")), QStringLiteral("work"));
    EXPECT_FALSE(later.contains(QStringLiteral("shared")));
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

namespace {

// Run only as the child of the tests below: another Brevano's settings over the file named in its
// environment, driven by lines on its standard input ("set KEY JSON", "get KEY", "told"), each
// answered by one line "= ANSWER".
TEST(UserDefaultsPeer, DISABLED_AnswersUntilEnded)
{
    UserDefaults defaults(qEnvironmentVariable("BREVANO_TEST_DEFAULTS_PATH"));
    QStringList told;
    QObject::connect(&defaults, &UserDefaults::damagedFileReplaced,
        [&told](const QString &, UserDefaults::Damage damage) { told << QVariant::fromValue(damage).toString(); });
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        QString answer;
        if (words.value(0) == QLatin1String("set")) {
            const QJsonDocument doc = QJsonDocument::fromJson("[" + words.mid(2).join(QLatin1Char(' ')).toUtf8() + "]");
            defaults.setValue(words.value(1), doc.array().first());
        } else if (words.value(0) == QLatin1String("get")) {
            const std::optional<QJsonValue> value = defaults.value(words.value(1));
            answer = value ? QString::fromUtf8(QJsonDocument(QJsonArray {*value}).toJson(QJsonDocument::Compact))
                           : QStringLiteral("none");
        } else if (words.value(0) == QLatin1String("told")) {
            answer = told.join(QLatin1Char(','));
        }
        std::printf("= %s\n", answer.toUtf8().constData());
        std::fflush(stdout);
    }
}

// Another Brevano's settings over `path`, in a process of its own, for as long as the object lives.
class Peer
{
public:
    explicit Peer(const QString &path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANO_TEST_DEFAULTS_PATH"), path);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=UserDefaultsPeer.DISABLED_AnswersUntilEnded")});
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60'000))
            m_process.kill();
        m_process.waitForFinished(60'000);
    }

    // The answer to one command; empty when the peer did not answer.
    QString ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        for (;;) {
            const qsizetype end = m_output.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_output.left(end);
                m_output.remove(0, end + 1);
                if (line.startsWith("= "))
                    return QString::fromUtf8(line.mid(2));
                continue; // the test framework's own lines
            }
            if (!m_process.waitForReadyRead(60'000))
                return QStringLiteral("(no answer)");
            m_output += m_process.readAllStandardOutput();
        }
    }
    void set(const QString &key, const QString &json) { ask(QStringLiteral("set %1 %2").arg(key, json)); }
    QString get(const QString &key) { return ask(QStringLiteral("get ") + key); }
    QString told() { return ask(QStringLiteral("told")); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A value as the peer answers it.
QString shown(const std::optional<QJsonValue> &value)
{
    return value ? QString::fromUtf8(QJsonDocument(QJsonArray {*value}).toJson(QJsonDocument::Compact))
                 : QStringLiteral("none");
}

struct FileIdentity
{
    QByteArray bytes;
    qint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity identity(const QString &path)
{
    struct stat info = {};
    return {readAll(path), ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : -1};
}

} // namespace

// A Brevano that starts while another runs, and meets the shared file damaged: it has no values
// of its own, so the file is left for the one running to mend, whichever looks first; the start's
// own change waits and is written once the file is good again. Nothing either held is lost.
TEST_F(UserDefaultsTest, AStartWithoutValuesLeavesADamagedFileToTheHolder)
{
    for (const bool startLooksFirst : {true, false}) {
        SCOPED_TRACE(startLooksFirst ? "the start looks first" : "the holder looks first");
        const QString path = folders.path(startLooksFirst ? "first/defaults.json" : "second/defaults.json");
        UserDefaults running(path);
        QList<UserDefaults::Damage> told;
        QObject::connect(&running, &UserDefaults::damagedFileReplaced,
            [&told](const QString &, UserDefaults::Damage damage) { told << damage; });
        running.setValue(QStringLiteral("vaultFolderPath"), QStringLiteral("/media/me/Vault"));
        running.setValue(QStringLiteral("iCloudBackupEnabled"), true);
        running.setValue(QStringLiteral("profile.activeID"), QStringLiteral("WORK"));
        cutInHalf(path);
        const FileIdentity damaged = identity(path);

        if (!startLooksFirst)
            EXPECT_EQ(running.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/media/me/Vault"));
        Peer start(path);
        start.set(QStringLiteral("tutorial.seen.v1"), QStringLiteral("true"));
        if (startLooksFirst) {
            EXPECT_EQ(start.get(QStringLiteral("vaultFolderPath")), QStringLiteral("none"));
            EXPECT_EQ(start.told(), QStringLiteral("waiting"));
            EXPECT_EQ(identity(path), damaged) << "left in place, unchanged";
            EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), damaged.bytes);
            EXPECT_EQ(running.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/media/me/Vault"));
        } else {
            EXPECT_EQ(start.told(), QString()) << "never saw the damage";
        }
        ASSERT_EQ(told, QList {UserDefaults::Damage::mended});
        EXPECT_EQ(start.get(QStringLiteral("vaultFolderPath")), QStringLiteral("[\"/media/me/Vault\"]"));
        EXPECT_EQ(start.get(QStringLiteral("profile.activeID")), QStringLiteral("[\"WORK\"]"));
        EXPECT_EQ(running.boolValue(QStringLiteral("tutorial.seen.v1")), true) << "the start's change was written";
        UserDefaults later(path);
        EXPECT_EQ(later.boolValue(QStringLiteral("iCloudBackupEnabled")), true);
        EXPECT_EQ(later.boolValue(QStringLiteral("tutorial.seen.v1")), true);
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), damaged.bytes);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged-2"))) << "one copy of one damaged file";
    }
}

// Two running Brevanos hold values when the shared file is damaged; the one that did not write
// last holds older ones. Whichever looks first mends the file (with a change of its own), and the
// other adds back what it wrote later: each key keeps its latest write, from either process.
TEST_F(UserDefaultsTest, TwoHoldersOfADamagedFileKeepEachKeysLatestWrite)
{
    for (const bool olderLooksFirst : {true, false}) {
        SCOPED_TRACE(olderLooksFirst ? "the one with older values looks first" : "the one that wrote last looks first");
        const QString path = folders.path(olderLooksFirst ? "first/defaults.json" : "second/defaults.json");
        UserDefaults older(path);
        older.setValue(QStringLiteral("vaultFolderPath"), QStringLiteral("/v"));
        older.setValue(QStringLiteral("work.iCloudBackupEnabled"), true);
        older.setValue(QStringLiteral("window"), QStringLiteral("older-before"));
        Peer latest(path);
        EXPECT_EQ(latest.get(QStringLiteral("window")), QStringLiteral("[\"older-before\"]"));
        latest.set(QStringLiteral("work.iCloudBackupEnabled"), QStringLiteral("false"));
        cutInHalf(path);

        if (olderLooksFirst) {
            older.setValue(QStringLiteral("window"), QStringLiteral("during"));
            EXPECT_EQ(latest.get(QStringLiteral("work.iCloudBackupEnabled")), QStringLiteral("[false]"));
        } else {
            latest.set(QStringLiteral("window"), QStringLiteral("\"during\""));
            EXPECT_EQ(older.boolValue(QStringLiteral("work.iCloudBackupEnabled")), false);
        }
        for (const QString &key : {QStringLiteral("vaultFolderPath"), QStringLiteral("work.iCloudBackupEnabled"),
                 QStringLiteral("window")})
            EXPECT_EQ(latest.get(key), shown(older.value(key))) << key.toStdString();
        EXPECT_EQ(older.stringValue(QStringLiteral("window")), QStringLiteral("during"));
        UserDefaults later(path);
        EXPECT_EQ(later.boolValue(QStringLiteral("work.iCloudBackupEnabled")), false);
        EXPECT_EQ(later.stringValue(QStringLiteral("window")), QStringLiteral("during"));
        EXPECT_EQ(later.stringValue(QStringLiteral("vaultFolderPath")), QStringLiteral("/v"));
    }
}

// A change held back (behind a writer that keeps the lock, on a full disk) is written by itself
// once the lock or the disk frees, at the next retry; a retry that still cannot write tries again.
TEST_F(UserDefaultsTest, AHeldBackChangeIsWrittenByItselfOnceTheWayIsFree)
{
    testsupport::SmallDisk disk(folders.path(QStringLiteral("disk")), 256 * 1024);
    struct Case
    {
        const char *name;
        std::function<void()> block;
        std::function<void()> free;
        bool needsDisk;
    };
    FileLock other;
    const QString folder = disk.mounted() ? disk.folder() : folders.path(QStringLiteral("d"));
    const Case cases[] = {
        {"another writer keeps the lock", [&] { other = FileLock::onFolder(folder); }, [&] { other.release(); }, false},
        {"the disk is full", [&] { disk.fill(); }, [&] { disk.release(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDisk && !disk.mounted()) {
            std::printf("skipped: no right to mount a small disk here\n");
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/defaults.json");
        QFile::remove(path);
        auto clock = std::make_shared<testsupport::ManualClock>();
        UserDefaults defaults(path);
        defaults.setClock(clock);
        defaults.setWriterWait(std::chrono::milliseconds(20));
        defaults.setValue(QStringLiteral("first"), 1);
        c.block();
        defaults.setValue(QStringLiteral("profile.activeID"), QStringLiteral("WORK"));
        EXPECT_FALSE(UserDefaults(path).contains(QStringLiteral("profile.activeID")));
        clock->advance(UserDefaults::retryInterval);
        EXPECT_FALSE(UserDefaults(path).contains(QStringLiteral("profile.activeID"))) << "still blocked";

        c.free();
        clock->advance(UserDefaults::retryInterval);
        EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("profile.activeID")), QStringLiteral("WORK"));
        EXPECT_EQ(defaults.writeHeld(), QStringList()) << "nothing left held";
        EXPECT_EQ(clock->sleeperCount(), 0) << "the retries end once written";
    }
}

namespace {

// The damaged copies beside `path`, by name.
QStringList damagedCopies(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".damaged*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QList<QByteArray> contentsOf(const QString &folder, const QStringList &names)
{
    QList<QByteArray> contents;
    for (const QString &name : names)
        contents.append(readAll(folder + QLatin1Char('/') + name));
    std::sort(contents.begin(), contents.end());
    return contents;
}

} // namespace

// The copies of damaged files stay bounded, however often the file is damaged and by whom: the
// newest three with bytes of their own, and the copy each message names is there to be read.
TEST_F(UserDefaultsTest, DamagedCopiesAreBoundedToTheNewestThree)
{
    const auto damage = [](int round) { return QByteArray("{damaged ") + QByteArray::number(round); };
    const struct
    {
        const char *name;
        int rounds;
        bool sameDamage; // the same bytes every round
        bool peer; // another Brevano writes after each damage too
        QList<QByteArray> left; // the copies' contents at the end
    } cases[] = {
        {"repeated damage", 7, false, false, {damage(4), damage(5), damage(6)}},
        {"identical damage", 5, true, false, {damage(0)}},
        {"two writers", 6, false, true, {damage(3), damage(4), damage(5)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folders.path(QStringLiteral("%1/defaults.json").arg(QString::fromLatin1(c.name)));
        const QString folder = QFileInfo(path).absolutePath();
        UserDefaults running(path);
        QStringList told;
        QObject::connect(
            &running, &UserDefaults::damagedFileReplaced, [&told](const QString &message) { told << message; });
        running.setValue(QStringLiteral("kept"), QStringLiteral("value"));
        std::optional<Peer> other;
        if (c.peer)
            other.emplace(path);
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(round);
            writeFile(path, damage(c.sameDamage ? 0 : round));
            if (other && round % 2 == 1) {
                // The other one looks first this time: it holds values and mends the file itself.
                other->set(QStringLiteral("peer"), QString::number(round));
                EXPECT_EQ(running.intValue(QStringLiteral("peer")), round);
            } else {
                running.setValue(QStringLiteral("round"), round);
                if (other)
                    EXPECT_EQ(other->get(QStringLiteral("round")), QStringLiteral("[%1]").arg(round));
            }
            EXPECT_LE(damagedCopies(path).size(), UserDefaults::keptDamagedCopies);
        }
        EXPECT_EQ(contentsOf(folder, damagedCopies(path)), c.left);
        EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("kept")), QStringLiteral("value")) << "nothing lost";
        if (!told.isEmpty()) {
            // The latest message names a copy that is still there.
            const QStringList copies = damagedCopies(path);
            EXPECT_TRUE(std::any_of(copies.cbegin(), copies.cend(),
                [&](const QString &name) { return told.last().contains(name); }))
                << told.last().toStdString();
        }
    }
}

// Copies left from before the bound go at the first write: the newest three with bytes of their
// own; names that only look like ours stay.
TEST_F(UserDefaultsTest, OldDamagedCopiesArePrunedAtTheFirstWrite)
{
    const QString path = folders.path(QStringLiteral("d/defaults.json"));
    writeFile(path, "{}");
    writeFile(path + ".damaged", "one");
    for (int number = 2; number <= 12; ++number)
        writeFile(path + ".damaged-" + QString::number(number), number >= 10 ? "same" : "old " + QByteArray::number(number));
    writeFile(path + ".damaged-02", "not ours");
    writeFile(path + ".damaged.bak", "not ours");
    UserDefaults defaults(path);
    defaults.setValue(QStringLiteral("x"), 1);
    EXPECT_EQ(damagedCopies(path),
        (QStringList {"defaults.json.damaged-02", "defaults.json.damaged-12", "defaults.json.damaged-8",
            "defaults.json.damaged-9", "defaults.json.damaged.bak"}));
}

// What a user or another program can put at the settings file's name never holds the start or
// fills memory: a pipe, a device or a file far too large is met as a damaged file (kept aside,
// told, and the settings start afresh in a real file). A link is the user's own choice of where
// the file lies: a link to a regular file is read and written through, as saving always did.
TEST_F(UserDefaultsTest, WhatStandsAtTheFilesNameIsNeverWaitedOnOrReadWhole)
{
    const QString elsewhere = folders.path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const qint64 before = testsupport::peakResidentBytes();
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString folder = folders.path(QStringLiteral("stand-in-%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/defaults.json");
        testsupport::putStandIn(row.kind, path, elsewhere, R"({"x": 1})");
        {
            UserDefaults defaults(path);
            if (row.kind == testsupport::StandIn::linkOutside) {
                EXPECT_EQ(defaults.intValue(QStringLiteral("x")), 1);
                defaults.setValue(QStringLiteral("x"), 2);
                EXPECT_EQ(UserDefaults(QFileInfo(path).symLinkTarget()).intValue(QStringLiteral("x")), 2);
                continue;
            }
            EXPECT_FALSE(defaults.contains(QStringLiteral("x")));
            const std::optional<UserDefaults::DamageNotice> told = defaults.startDamage();
            ASSERT_TRUE(told.has_value());
            EXPECT_TRUE(told->message.startsWith("Brevano's settings file couldn't be read")) << told->message.toStdString();
            EXPECT_TRUE(told->message.contains("was kept as")) << told->message.toStdString();
            defaults.setValue(QStringLiteral("x"), 2);
        }
        struct stat at = {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &at), 0);
        EXPECT_TRUE(S_ISREG(at.st_mode)) << "the settings are a file of their own again";
        EXPECT_EQ(UserDefaults(path).intValue(QStringLiteral("x")), 2);
    }
    struct stat zero = {};
    ASSERT_EQ(::lstat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode)) << "nothing is written where a link led";
    EXPECT_LT(testsupport::peakResidentBytes() - before, 16LL * 1024 * 1024) << "nothing was read whole";
}
