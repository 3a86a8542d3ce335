#pragma once

#include "tests/release/GitFixture.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// What the tests of a folder's refs against GitHub share: shell lines for names git takes only as
// bytes, the refs as git writes them, and another developer's newer work on GitHub.
namespace releasetest {

// A shell line run in a folder, for ref names QProcess cannot pass as arguments (bytes that are not UTF-8).
inline void shell(const QString &folder, const QString &line)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 0) << line.toStdString() << ": " << process.readAll().toStdString();
}

// Every ref of a folder with what it names, as git writes the names, and where HEAD is.
inline QByteArray refsOf(const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"),
        {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname) %(refname) %(symref)")});
    process.waitForFinished(-1);
    QByteArray refs = process.readAllStandardOutput();
    process.start(QStringLiteral("git"), {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")});
    process.waitForFinished(-1);
    return refs + "HEAD " + process.readAllStandardOutput();
}

// Another developer pushes a newer main straight into GitHub's repository (past any loopback
// server, so no login is asked for), to each of `targets`; the new commit.
inline QString pushTheirs(const GitFixture &fixture, const QStringList &targets = {QStringLiteral("main")})
{
    const QString other = QDir(fixture.root()).filePath(QStringLiteral("other"));
    fixture.git({QStringLiteral("clone"), QStringLiteral("-q"), fixture.bare(), other}, fixture.root());
    fixture.write(QStringLiteral("theirs.txt"), "theirs\n", other);
    fixture.git({QStringLiteral("add"), QStringLiteral("-A")}, other);
    fixture.git({QStringLiteral("-c"), QStringLiteral("user.name=Bo"), QStringLiteral("-c"), QStringLiteral("user.email=bo@example.com"),
                    QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Theirs")},
        other);
    fixture.git(QStringList {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin")} + targets, other);
    return fixture.head(QStringLiteral("main"), fixture.bare());
}

} // namespace releasetest
