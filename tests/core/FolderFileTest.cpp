// A chosen folder whose entries lead out of it through links, or are pipes and devices: reads
// refuse them without opening a pipe and never reach into .git; writes never go through a link
// nor into .git.
#include "app/core/FolderFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Builds a folder "repo" beside a folder "outside" for each test, with links that stay in, lead
// out, dangle, or end at a device, a pipe or .git. Tests address entries relative to the temporary
// folder through path(), while FolderFile gets repo() as its root.
class FolderFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("repo/app")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
        put(QStringLiteral("repo/app/plain.txt"), "inside");
        put(QStringLiteral("repo/big.txt"), QByteArray(100, 'x'));
        put(QStringLiteral("outside/secret.txt"), "outside");
        // A relative link target counts from the link's own folder, so this one resolves to
        // repo/app/plain.txt and stays inside.
        link(QStringLiteral("app/plain.txt"), QStringLiteral("repo/near.txt"));
        link(dir.filePath(QStringLiteral("outside/secret.txt")), QStringLiteral("repo/far.txt"));
        link(dir.filePath(QStringLiteral("outside")), QStringLiteral("repo/ext"));
        link(QStringLiteral("app"), QStringLiteral("repo/alias"));
        // Reading /dev/zero gives bytes without end, so a read that followed this link could not
        // finish by reaching the end of the file.
        link(QStringLiteral("/dev/zero"), QStringLiteral("repo/zero.txt"));
        link(QStringLiteral("nowhere.txt"), QStringLiteral("repo/dangling.txt"));
        // Opening a pipe for reading blocks until a writer comes, and none does here; code that
        // opens it in the plain way hangs the test instead of failing it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("repo/pipe.txt"))).constData(), 0600), 0);
        link(QStringLiteral("pipe.txt"), QStringLiteral("repo/to-pipe.txt"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("repo/.git")));
        put(QStringLiteral("repo/.git/config"), "[core]\n");
        // Both links stay inside the repo by path, so only a check of where they end can tell that
        // they reach .git.
        link(QStringLiteral(".git/config"), QStringLiteral("repo/config.txt"));
        link(QStringLiteral(".git"), QStringLiteral("repo/dot-git"));
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString repo() const { return path(QStringLiteral("repo")); }
    // ASSERT_TRUE returns from this helper only, not from the calling test; the failure is still
    // recorded. Opening with WriteOnly empties a file that exists.
    void put(const QString &relative, const QByteArray &bytes) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Uses EXPECT_TRUE because the ASSERT macros need a function that returns void.
    QByteArray contents(const QString &relative) const
    {
        QFile file(path(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return file.readAll();
    }
    void link(const QString &target, const QString &relative) const { ASSERT_TRUE(QFile::link(target, path(relative))); }
    // Every entry of the outside folder, to show nothing new appeared there.
    QStringList outsideEntries() const
    {
        // Hidden and System make the list include dot files, broken links and pipes, which
        // entryList would otherwise leave out.
        return QDir(path(QStringLiteral("outside"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

} // namespace

// One table drives three entry points, so read, tryRead and isRegularFile have to agree on every
// path, except where size alone is the reason for refusal.
TEST_F(FolderFileTest, ReadsOnlyRegularFilesInsideAndWithinTheLimit)
{
    using Kind = FolderFile::Error::Kind;
    struct Row {
        const char *path;
        // Empty means the read succeeds, and each such row ends at the same file, whose content is
        // "inside".
        std::optional<Kind> refused;
    };
    const Row rows[] = {
        {"app/plain.txt", std::nullopt},
        {"near.txt", std::nullopt}, // a link to a file inside
        {"alias/plain.txt", std::nullopt}, // through a link to a folder inside
        {"far.txt", Kind::outside},
        {"ext/secret.txt", Kind::outside},
        {"../outside/secret.txt", Kind::outside},
        {"zero.txt", Kind::outside},
        {"pipe.txt", Kind::notRegularFile},
        {"to-pipe.txt", Kind::notRegularFile},
        {"app", Kind::notRegularFile},
        {"dangling.txt", Kind::missing},
        {"missing.txt", Kind::missing},
        {"big.txt", Kind::tooLarge},
        {".git/config", Kind::gitFolder},
        {"config.txt", Kind::gitFolder}, // a link into .git
        {"dot-git/config", Kind::gitFolder},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        const QString relative = QString::fromLatin1(row.path);
        try {
            // With a limit of 64 bytes, the 6 bytes of "inside" pass and the 100 bytes of big.txt
            // are refused as tooLarge.
            const QByteArray bytes = FolderFile::read(repo(), relative, 64);
            EXPECT_FALSE(row.refused);
            EXPECT_EQ(bytes, "inside");
        } catch (const FolderFile::Error &error) {
            ASSERT_TRUE(row.refused) << error.userMessage().toStdString();
            EXPECT_EQ(error.kind(), *row.refused);
            // The message opens with the path as it was asked for, not with the target of a link.
            EXPECT_TRUE(error.userMessage().startsWith(QDir::cleanPath(relative))) << error.userMessage().toStdString();
        }
        // The same answer for an absolute path, and from the checks that open nothing.
        EXPECT_EQ(FolderFile::tryRead(repo(), path(QStringLiteral("repo/") + relative), 64).has_value(), !row.refused);
        // big.txt is refused by read but is still a regular file: this check doesn't look at the
        // size.
        EXPECT_EQ(FolderFile::isRegularFile(repo(), relative), !row.refused || row.refused == Kind::tooLarge);
    }
    // A link to a folder counts as a folder only if it ends inside the root and outside .git:
    // alias passes, while ext and dot-git don't.
    EXPECT_TRUE(FolderFile::isFolder(repo(), QStringLiteral("alias")));
    EXPECT_FALSE(FolderFile::isFolder(repo(), QStringLiteral("ext")));
    EXPECT_FALSE(FolderFile::isFolder(repo(), QStringLiteral(".git")));
    EXPECT_FALSE(FolderFile::isFolder(repo(), QStringLiteral("dot-git")));
    EXPECT_EQ(FolderFile::readHead(repo(), QStringLiteral("config.txt"), 10), std::nullopt);
}

TEST_F(FolderFileTest, ReadsTheHeadOfAnyRegularFileOnly)
{
    // Here the number is a cut, not a limit that refuses: 10 of the 100 bytes come back. Asking
    // for 1000 bytes of a 6-byte file gives all 6.
    EXPECT_EQ(FolderFile::readHead(repo(), QStringLiteral("big.txt"), 10), QByteArray(10, 'x'));
    EXPECT_EQ(FolderFile::readHead(repo(), QStringLiteral("near.txt"), 1000), QByteArray("inside"));
    // readHead reports a refusal as an empty optional and throws nothing, whatever the reason.
    for (const char *refused : {"pipe.txt", "to-pipe.txt", "zero.txt", "far.txt", "app", "dangling.txt"})
        EXPECT_EQ(FolderFile::readHead(repo(), QString::fromLatin1(refused), 10), std::nullopt) << refused;
}

TEST_F(FolderFileTest, WritesPlainPathsAndMakesMissingFolders)
{
    // Neither .github nor workflows exists yet; the write makes both.
    FolderFile::write(repo(), QStringLiteral(".github/workflows/release-ios.yml"), "on: push\n");
    EXPECT_EQ(contents(QStringLiteral("repo/.github/workflows/release-ios.yml")), "on: push\n");
    // An absolute path is accepted when it lies under the root, and an existing file is replaced
    // whole.
    FolderFile::write(repo(), path(QStringLiteral("repo/app/plain.txt")), "changed");
    EXPECT_EQ(contents(QStringLiteral("repo/app/plain.txt")), "changed");
    // A name that only starts like git's folder is a plain name.
    FolderFile::write(repo(), QStringLiteral(".gitignore"), "build/\n");
    EXPECT_EQ(contents(QStringLiteral("repo/.gitignore")), "build/\n");
}

// Writing is stricter than reading: a link anywhere on the path is refused, even one that ends
// inside. near.txt can be read, for instance, but a write to it gives Kind::link.
TEST_F(FolderFileTest, NeverWritesOutsideOrIntoSpecialFiles)
{
    using Kind = FolderFile::Error::Kind;
    // The first rows go through this link; making the missing workflows folder by path alone would
    // create it in the outside folder.
    link(dir.filePath(QStringLiteral("outside")), QStringLiteral("repo/.github"));
    struct Row {
        const char *path;
        Kind refused;
    };
    const Row rows[] = {
        {".github/workflows/release-ios.yml", Kind::link},
        {".github/vandrel-release.json", Kind::link},
        {"ext/new.txt", Kind::link},
        {"far.txt", Kind::link},
        {"../outside/new.txt", Kind::outside},
        {"zero.txt", Kind::link},
        {"dangling.txt", Kind::link},
        {"pipe.txt", Kind::notRegularFile},
        {"to-pipe.txt", Kind::link},
        {"app", Kind::notRegularFile},
        {"app/plain.txt/below.txt", Kind::notRegularFile},
        // Links that stay inside: to a tracked file, through a folder, and into .git.
        {"near.txt", Kind::link},
        {"alias/new.txt", Kind::link},
        {"config.txt", Kind::link},
        {"dot-git/config", Kind::link},
        {".git/config", Kind::gitFolder},
        {".git/hooks/pre-commit", Kind::gitFolder},
        {"app/.GIT/config", Kind::gitFolder},
    };
    // ADD_FAILURE lets the remaining rows run after an unexpected write, where FAIL would leave
    // the test.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        try {
            FolderFile::write(repo(), QString::fromLatin1(row.path), "written");
            ADD_FAILURE() << "written";
        } catch (const FolderFile::Error &error) {
            EXPECT_EQ(error.kind(), row.refused);
            EXPECT_TRUE(error.userMessage().contains(QStringLiteral("nothing was written"))) << error.userMessage().toStdString();
        }
    }
    // The checks from here on look at the disk itself, since a write could be refused and still
    // have left a folder, a temporary file or changed bytes behind.
    EXPECT_EQ(outsideEntries(), QStringList {QStringLiteral("secret.txt")});
    EXPECT_EQ(contents(QStringLiteral("outside/secret.txt")), "outside");
    EXPECT_EQ(contents(QStringLiteral("repo/app/plain.txt")), "inside");
    EXPECT_EQ(contents(QStringLiteral("repo/.git/config")), "[core]\n");
    // The file that alias/new.txt would have made, seen through the real folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("repo/app/new.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("repo/.git/hooks"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("repo/app/.GIT"))));
    // A write that replaces the entry by renaming would have turned this link into a plain file
    // without touching its target.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("repo/near.txt"))).isSymLink());
    // The dangling link points to nowhere.txt beside it in repo; the folder above is checked as
    // well.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("repo/nowhere.txt"))));
}

TEST_F(FolderFileTest, AFolderSwappedForALinkDuringWritesNeverLeadsThemOut)
{
    // Another program swaps the folder on the way with a link out, back and forth, as fast as it
    // can while the writes go on: each write lands inside or is refused, never outside.
    ASSERT_TRUE(QDir(repo()).mkpath(QStringLiteral(".github")));
    link(path(QStringLiteral("outside")), QStringLiteral("repo/swap"));
    const QByteArray github = QFile::encodeName(path(QStringLiteral("repo/.github")));
    const QByteArray swap = QFile::encodeName(path(QStringLiteral("repo/swap")));
    // RENAME_EXCHANGE swaps the two names in one step, so there is no moment at which .github is
    // missing. Each write therefore meets either the real folder or the link.
    const auto exchange = [&] { return ::renameat2(AT_FDCWD, github.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE) == 0; };
    // The second exchange undoes the first, so the probe leaves .github as the real folder.
    if (!exchange() || !exchange())
        GTEST_SKIP() << "this file system cannot swap two entries in one step";

    std::atomic<bool> done {false};
    std::atomic<int> swaps {0};
    std::thread swapper([&] {
        while (!done.load()) {
            if (exchange())
                ++swaps;
        }
    });
    // Successful writes are only counted, because how many of the 500 land depends on timing; zero
    // is accepted too.
    int written = 0;
    for (int i = 0; i < 500; ++i) {
        try {
            FolderFile::write(repo(), QStringLiteral(".github/workflows/release.yml"), QByteArray::number(i));
            ++written;
        } catch (const FolderFile::Error &error) {
            // Losing the race may show only as a link refusal. Any other kind, or another
            // BrevanoError, fails the test.
            EXPECT_EQ(error.kind(), FolderFile::Error::Kind::link) << error.detail().toStdString();
        } catch (const BrevanoError &error) {
            ADD_FAILURE() << error.detail().toStdString();
        }
    }
    // The thread has to be joined before the count is read, or one more swap could come after the
    // parity check.
    done = true;
    swapper.join();
    // An odd count, say 7, leaves the link under the name .github. One more exchange puts the real
    // folder back, so that the checks below look into it.
    if (swaps.load() % 2 != 0)
        ASSERT_TRUE(exchange());

    EXPECT_EQ(outsideEntries(), QStringList {QStringLiteral("secret.txt")});
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("repo/swap"))).isSymLink());
    const QStringList left = QDir(path(QStringLiteral("repo/.github/workflows")))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // If no write landed, the workflows folder may be empty or missing; entryList gives an empty
    // list for both.
    EXPECT_EQ(left, written > 0 ? QStringList {QStringLiteral("release.yml")} : QStringList {}) << "no temporary file is left";
}
