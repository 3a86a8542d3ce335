#include "VandrelAnalytics/src/PersonId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using vandrel::KeyringPersonIdStore;

namespace {

void writeScript(const QString &path, const QByteArray &text)
{
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(text);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A stand-in for the keyring's command-line client, keeping its one item in a file. It answers as
// the real client does: a search lists a locked item without its secret line; a lookup or a store
// on a locked keyring would raise the unlock prompt (noted in the file "prompted") and, with no
// prompt answered, fails without a word. "silent" never answers.
QString fakeClient(const QTemporaryDir &dir, const QByteArray &mode)
{
    const QString path = dir.filePath(QStringLiteral("secret-tool-") + QString::fromUtf8(mode));
    writeScript(path,
        "#!/bin/sh\nitem=\"" + QFile::encodeName(dir.filePath(QStringLiteral("item"))) + "\"\nprompted=\""
            + QFile::encodeName(dir.filePath(QStringLiteral("prompted"))) + "\"\nmode=" + mode + "\n"
            + "\nsilent=\"" + QFile::encodeName(dir.filePath(QStringLiteral("silent.pid"))) + "\"\n"
            + R"sh(if [ "$mode" = silent ]; then echo $$ > "$silent.new"; mv "$silent.new" "$silent"; exec sleep 600; fi
case "$1" in
  search)
    [ -f "$item" ] || exit 0
    echo "[/1]"
    echo "label = VandrelAnalytics person id"
    if [ "$mode" = locked ]; then echo "secret-tool: Cannot get secret of a locked object" >&2
    else echo "secret = $(cat "$item")"; fi
    echo "schema = org.freedesktop.Secret.Generic" ;;
  lookup)
    if [ "$mode" = locked ]; then touch "$prompted"; exit 1; fi
    [ -f "$item" ] || exit 1; cat "$item" ;;
  store)
    if [ "$mode" = locked ]; then touch "$prompted"; exit 1; fi
    cat > "$item" ;;
esac
)sh");
    return path;
}

// A stand-in for the session bus client, answering the two questions about the default collection.
QString fakeBus(const QTemporaryDir &dir, const QByteArray &mode)
{
    const QString path = dir.filePath(QStringLiteral("dbus-send-") + QString::fromUtf8(mode));
    writeScript(path, "#!/bin/sh\nmode=" + mode + "\n" + R"sh(if [ "$mode" = silent ]; then exec sleep 600; fi
for arg; do
  case "$arg" in
    *.ReadAlias) printf '   /org/freedesktop/secrets/collection/login'; exit 0 ;;
    *.Properties.Get)
      if [ "$mode" = locked ]; then echo "   variant       boolean true"; else echo "   variant       boolean false"; fi
      exit 0 ;;
  esac
done
exit 1
)sh");
    return path;
}

KeyringPersonIdStore keyring(const QTemporaryDir &dir, const QByteArray &mode, int timeoutMs = 5000)
{
    return KeyringPersonIdStore(fakeClient(dir, mode), fakeBus(dir, mode), timeoutMs);
}

void putItem(const QTemporaryDir &dir, const QByteArray &id)
{
    QFile item(dir.filePath(QStringLiteral("item")));
    ASSERT_TRUE(item.open(QIODevice::WriteOnly));
    item.write(id);
}

std::optional<QByteArray> itemOf(const QTemporaryDir &dir)
{
    QFile item(dir.filePath(QStringLiteral("item")));
    if (!item.open(QIODevice::ReadOnly))
        return std::nullopt;
    return item.readAll();
}

// The process id of the silent client once it runs (it writes it before it waits for ever).
qint64 silentClient(const QTemporaryDir &dir)
{
    QFile pid(dir.filePath(QStringLiteral("silent.pid")));
    while (!pid.exists())
        QThread::msleep(5);
    EXPECT_TRUE(pid.open(QIODevice::ReadOnly));
    return pid.readAll().trimmed().toLongLong();
}

bool isRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

} // namespace

TEST(KeyringPersonIdStore, ReadsWritesOnceAndReportsALockedKeyring)
{
    QTemporaryDir dir;
    KeyringPersonIdStore store = keyring(dir, "open");
    EXPECT_EQ(store.read(), VandrelPersonIdRead::none()); // no item yet
    store.write(QStringLiteral("first-id"));
    EXPECT_EQ(store.read(), VandrelPersonIdRead::found(QStringLiteral("first-id")));
    store.write(QStringLiteral("second-id")); // an existing item is never replaced
    EXPECT_EQ(store.read(), VandrelPersonIdRead::found(QStringLiteral("first-id")));

    KeyringPersonIdStore locked = keyring(dir, "locked");
    EXPECT_EQ(locked.read(), VandrelPersonIdRead::cannotTell(KeyringPersonIdStore::errLocked));
    EXPECT_THROW(locked.write(QStringLiteral("x")), VandrelPersonIdStoreError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("prompted")))) << "nothing may raise the unlock prompt";

    KeyringPersonIdStore missing(dir.filePath(QStringLiteral("no-such-client")));
    EXPECT_TRUE(missing.read().cannotTell());
    vandrel::MemoryDefaults defaults;
    const QString id = vandrel::resolvePersonId(defaults, missing); // falls back to the defaults
    EXPECT_EQ(defaults.string(QStringLiteral("VandrelAnalytics_personId")), id);
}

// A keyring that cannot answer is never taken for one without an id: the defaults' id serves, the
// stored item stays as it is, nothing is written beside it and no unlock prompt is raised.
TEST(KeyringPersonIdStore, AKeyringThatCannotAnswerKeepsItsIdAndRaisesNoPrompt)
{
    struct Case
    {
        const char *mode;
        std::optional<QByteArray> stored;
        std::optional<QString> inDefaults;
        std::optional<QString> answer; // nothing: a new id, kept in the defaults
        std::optional<QByteArray> storedAfter;
    };
    const Case cases[] = {
        {"open", std::nullopt, QStringLiteral("kept-in-defaults"), QStringLiteral("kept-in-defaults"),
            QByteArray("kept-in-defaults")},
        {"open", QByteArray("in-keyring"), QStringLiteral("kept-in-defaults"), QStringLiteral("in-keyring"),
            QByteArray("in-keyring")},
        {"locked", QByteArray("in-keyring"), QStringLiteral("kept-in-defaults"), QStringLiteral("kept-in-defaults"),
            QByteArray("in-keyring")},
        {"locked", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"silent", QByteArray("in-keyring"), QStringLiteral("kept-in-defaults"), QStringLiteral("kept-in-defaults"),
            QByteArray("in-keyring")},
        // An item without a usable id is no id, but it is not replaced either.
        {"open", QByteArray(""), QStringLiteral("kept-in-defaults"), QStringLiteral("kept-in-defaults"), QByteArray("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.stored ? " with an item" : " without an item"));
        QTemporaryDir dir;
        if (c.stored)
            putItem(dir, *c.stored);
        vandrel::MemoryDefaults defaults;
        if (c.inDefaults)
            defaults.setValue(QStringLiteral("VandrelAnalytics_personId"), *c.inDefaults);
        // A silent client is never waited for long; the others answer well within the time.
        KeyringPersonIdStore store = keyring(dir, c.mode, qstrcmp(c.mode, "silent") == 0 ? 50 : 30000);

        const QString id = vandrel::resolvePersonId(defaults, store);
        if (c.answer)
            EXPECT_EQ(id, *c.answer);
        else
            EXPECT_EQ(id.size(), 36);
        EXPECT_EQ(defaults.string(QStringLiteral("VandrelAnalytics_personId")), id);
        EXPECT_EQ(itemOf(dir), c.storedAfter);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("prompted"))));
    }
}

// A resolution stopped while the keyring's client does not answer ends that client at once (it is
// not left to its time limit, nor left running), gives no answer and leaves no thread behind.
TEST(PersonIdResolution, StoppingEndsTheKeyringClientStillRunning)
{
    QTemporaryDir dir;
    auto store = std::make_shared<KeyringPersonIdStore>(
        fakeClient(dir, "silent"), fakeBus(dir, "silent"), 10 * 60 * 1000);
    std::atomic<bool> answered {false};
    auto resolution = std::make_unique<vandrel::PersonIdResolution>(
        store, QStringLiteral("kept"), [&answered](const QString &) { answered = true; });
    const qint64 client = silentClient(dir);
    ASSERT_TRUE(isRunning(client));
    resolution->stop();
    EXPECT_FALSE(isRunning(client)) << "the client was ended with the resolution";
    EXPECT_FALSE(answered);
    resolution.reset();
}

// Run only as a child of the test below: leaves a resolution waiting for a client that never
// answers, and returns; the application object's end must end both.
TEST(PersonIdResolutionChild, DISABLED_LeftRunningAtTheEnd)
{
    static QTemporaryDir dir;
    dir.setAutoRemove(false);
    auto store = std::make_shared<KeyringPersonIdStore>(
        fakeClient(dir, "silent"), fakeBus(dir, "silent"), 10 * 60 * 1000);
    new vandrel::PersonIdResolution(store, QString(), [](const QString &) { });
    std::printf("client %lld folder %s\n", silentClient(dir), qPrintable(dir.path()));
    std::fflush(stdout);
}

// The application object's end stops a resolution still under way: the keyring's client is ended
// and the thread joined before what they use goes, and the process ends normally, at once.
TEST(PersonIdResolution, TheApplicationsEndStopsAResolutionStillUnderWay)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=PersonIdResolutionChild.DISABLED_LeftRunningAtTheEnd")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(5 * 60 * 1000)) << "the end waited for the client";
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    const qsizetype at = out.indexOf("client ");
    ASSERT_GE(at, 0) << out.toStdString();
    const QList<QByteArray> words = out.mid(at).split(' ');
    ASSERT_GE(words.size(), 4);
    const qint64 client = words.at(1).toLongLong();
    EXPECT_FALSE(isRunning(client)) << "the keyring's client outlived the process";
    if (isRunning(client))
        ::kill(pid_t(client), SIGKILL);
    QDir(QString::fromLocal8Bit(words.at(3).trimmed())).removeRecursively();
}
