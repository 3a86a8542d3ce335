/*
 * These tests run folder copying against real files and symbolic links in a temporary directory.
 * One path copies a tree straight to a new destination. The other stages the copy in a sibling
 * folder, then either commits it over the destination or discards it. Between the two calls the
 * caller holds only the staged path, which it must pass on. Refused or failed calls are checked
 * for the error and, in several cases, for what remains on disk.
 */
#include "app/secrets/FolderCopy.h"

#include "tests/secrets/SecretsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using secretstest::readFile;
using secretstest::writeFile;

// GoogleTest builds a new fixture for each test, so every test starts with its own empty
// directory, which QTemporaryDir deletes on destruction.
class FolderCopyTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(FolderCopyTest, CopiesFoldersAndFilesButNoLinks)
{
    writeFile(path("src/a.png"), "A");
    writeFile(path("src/deep/er/b.mov"), QByteArray(100000, 'b'));
    QDir().mkpath(path("src/empty"));
    writeFile(path("outside/secret.txt"), "secret");
    // Two links have live targets and the third points nowhere, so skipping must not depend on
    // whether the target resolves.
    ASSERT_TRUE(QFile::link(path("outside/secret.txt"), path("src/file-link")));
    ASSERT_TRUE(QFile::link(path("outside"), path("src/deep/folder-link")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("src/dangling")));

    FolderCopy::copyTree(path("src"), path("dst/copy"));
    EXPECT_EQ(readFile(path("dst/copy/a.png")), "A");
    EXPECT_EQ(readFile(path("dst/copy/deep/er/b.mov")).size(), 100000);
    EXPECT_TRUE(QFileInfo(path("dst/copy/empty")).isDir());
    // QFileInfo::exists follows links and reports false for a dangling one, so it would miss a
    // wrongly copied "dangling". FolderCopy::exists counts the link itself.
    for (const char *skipped : {"dst/copy/file-link", "dst/copy/deep/folder-link", "dst/copy/dangling"})
        EXPECT_FALSE(FolderCopy::exists(path(skipped))) << skipped;
}

TEST_F(FolderCopyTest, RefusesAnExistingDestinationAndASourceThatIsNoFolder)
{
    writeFile(path("src/a.png"), "A");
    writeFile(path("dst/keep.txt"), "keep");
    EXPECT_THROW(FolderCopy::copyTree(path("src"), path("dst")), FolderCopy::CopyError);
    EXPECT_EQ(readFile(path("dst/keep.txt")), "keep");

    // The link leads to a valid source folder, so the refusal can only come from the source being
    // a link.
    ASSERT_TRUE(QFile::link(path("src"), path("link-to-src")));
    EXPECT_THROW(FolderCopy::copyTree(path("link-to-src"), path("fromLink")), FolderCopy::CopyError);
    EXPECT_FALSE(FolderCopy::exists(path("fromLink")));
    EXPECT_THROW(FolderCopy::copyTree(path("missing"), path("fromMissing")), FolderCopy::CopyError);
    EXPECT_THROW(FolderCopy::copyTree(path("src/a.png"), path("fromFile")), FolderCopy::CopyError);
}

TEST_F(FolderCopyTest, FailedCopyLeavesNoPartialDestination)
{
    writeFile(path("src/a.png"), "A");
    writeFile(path("src/sub/b.png"), "B");
    // A file where a folder of the copy must go makes the copy fail half-way.
    writeFile(path("blocker"), "x");
    EXPECT_THROW(FolderCopy::copyTree(path("src"), path("blocker/copy")), FolderCopy::CopyError);
    EXPECT_EQ(readFile(path("blocker")), "x");
}

TEST_F(FolderCopyTest, StagedCopyReplacesTheDestinationOnCommit)
{
    writeFile(path("src/new.png"), "new");
    writeFile(path("lib/project/old.png"), "old");
    const QString staged = FolderCopy::stage(path("src"), path("lib/project"));
    // The staged folder must share the destination's parent: for lib/project it is a dot-named
    // entry directly in lib.
    EXPECT_EQ(QFileInfo(staged).absolutePath(), QFileInfo(path("lib/project")).absolutePath());
    EXPECT_TRUE(QFileInfo(staged).fileName().startsWith('.'));
    EXPECT_EQ(readFile(path("lib/project/old.png")), "old") << "staging leaves the destination alone";

    FolderCopy::commit(staged, path("lib/project"));
    EXPECT_EQ(readFile(path("lib/project/new.png")), "new");
    EXPECT_FALSE(FolderCopy::exists(path("lib/project/old.png")));
    // Staging names start with a dot, so without QDir::Hidden a leftover staging folder would go
    // unnoticed here.
    EXPECT_EQ(
        QDir(path("lib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {"project"});

    // Staging beside a destination whose parent does not exist yet creates the parent.
    const QString second = FolderCopy::stage(path("src"), path("fresh/parent/project"));
    // Discarding removes the staged folder but keeps the parents that staging created.
    FolderCopy::discard(second);
    EXPECT_FALSE(FolderCopy::exists(second));
    EXPECT_TRUE(QFileInfo(path("fresh/parent")).isDir());
}

TEST_F(FolderCopyTest, LinksAreRemovedAsLinks)
{
    writeFile(path("target/precious.txt"), "precious");
    QDir().mkpath(path("lib"));
    ASSERT_TRUE(QFile::link(path("target"), path("lib/project")));
    writeFile(path("src/new.png"), "new");
    const QString staged = FolderCopy::stage(path("src"), path("lib/project"));
    // The destination is a link here, so commit must replace the link itself. Writing through it
    // would put new.png into target, and clearing through it would delete precious.txt.
    FolderCopy::commit(staged, path("lib/project"));
    EXPECT_FALSE(QFileInfo(path("lib/project")).isSymLink());
    EXPECT_EQ(readFile(path("lib/project/new.png")), "new");
    EXPECT_EQ(readFile(path("target/precious.txt")), "precious");

    ASSERT_TRUE(QFile::link(path("target"), path("link")));
    FolderCopy::removeTree(path("link"));
    EXPECT_FALSE(FolderCopy::exists(path("link")));
    EXPECT_EQ(readFile(path("target/precious.txt")), "precious");

    ASSERT_TRUE(QFile::link(path("gone"), path("dangling")));
    EXPECT_TRUE(FolderCopy::exists(path("dangling")));
    EXPECT_FALSE(FolderCopy::exists(path("gone")));
}
