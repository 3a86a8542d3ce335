#include "VandrelAnalytics/src/PersonId.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vandrel::KeyringPersonIdStore;

namespace {

// A stand-in for the keyring's command-line client, keeping its one item in a file.
QString fakeClient(const QTemporaryDir &dir, const QByteArray &mode)
{
    const QString path = dir.filePath(QStringLiteral("secret-tool"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nitem=\"" + QFile::encodeName(dir.filePath(QStringLiteral("item"))) + "\"\n" + "mode="
        + mode + "\n" + R"(if [ "$mode" = locked ]; then echo "Cannot get secret of a locked object" >&2; exit 1; fi
case "$1" in
  lookup) [ -f "$item" ] || exit 1; cat "$item" ;;
  store) cat > "$item" ;;
esac
)");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(KeyringPersonIdStore, ReadsWritesOnceAndReportsALockedKeyring)
{
    QTemporaryDir dir;
    KeyringPersonIdStore store(fakeClient(dir, "open"));
    EXPECT_EQ(store.read(), std::nullopt); // no item yet
    store.write(QStringLiteral("first-id"));
    EXPECT_EQ(store.read(), QStringLiteral("first-id"));
    store.write(QStringLiteral("second-id")); // an existing item is never replaced
    EXPECT_EQ(store.read(), QStringLiteral("first-id"));

    KeyringPersonIdStore locked(fakeClient(dir, "locked"));
    EXPECT_THROW(locked.read(), VandrelPersonIdStoreError);
    EXPECT_THROW(locked.write(QStringLiteral("x")), VandrelPersonIdStoreError);

    KeyringPersonIdStore missing(dir.filePath(QStringLiteral("no-such-client")));
    EXPECT_THROW(missing.read(), VandrelPersonIdStoreError);
    vandrel::MemoryDefaults defaults;
    const QString id = vandrel::resolvePersonId(defaults, missing); // falls back to the defaults
    EXPECT_EQ(defaults.string(QStringLiteral("VandrelAnalytics_personId")), id);
}
