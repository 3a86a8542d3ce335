// A fetch with the login runs in a private repository and its refs are then set in the folder:
// the folder must end as a plain fetch in it would leave it, symbolic refs, odd names and all.
#include "app/github/GitHubAppConfig.h"
#include "app/release/LocalGit.h"
#include "tests/release/GitFixture.h"
#include "tests/release/GitHttpServer.h"
#include "tests/release/GitRefsSupport.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using releasetest::GitFixture;
using releasetest::GitHttpServer;
using releasetest::pushTheirs;
using releasetest::refsOf;
using releasetest::shell;
using testsupport::runTask;

namespace {

const QString token = QStringLiteral("ghp_9Qz7secret");
const QString fetchSpec = QStringLiteral("+refs/heads/*:refs/remotes/origin/*");

// A folder whose origin is GitHub on loopback; GitHub has moved on: a newer main from another
// developer, and a new branch.
struct Moved
{
    GitFixture fixture;
    GitHttpServer github {fixture};

    Moved()
    {
        pushTheirs(fixture, {QStringLiteral("main"), QStringLiteral("main:feature")});
        fixture.git({QStringLiteral("branch"), QStringLiteral("side")});
    }

    // The same fetch as plain git makes it in a copy of the folder, with the same login.
    QByteArray plainFetchInCopy(const QStringList &arguments) const
    {
        const QString copy = QDir(fixture.root()).filePath(QStringLiteral("copy"));
        shell(fixture.root(), QStringLiteral("cp -a work copy"));
        fixture.git(QStringList {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
                        QStringLiteral("credential.%1.helper=!f() { echo username=x-access-token; echo password=%2; }; f")
                            .arg(GitHubAppConfig::webBase().toString(), token)}
                + arguments,
            copy, true);
        return refsOf(copy);
    }
};

} // namespace

TEST(LocalGitFetch, TheFolderEndsAsAPlainFetchWouldLeaveItAndNoBranchMoves)
{
    struct Row
    {
        const char *name;
        std::function<void(const Moved &)> prepare;
        QStringList options; // before the address and the refspec
        QString refspec;
        QString refused; // the ref the fetch would move and must not: nothing moves at all
        bool plainRefuses = false; // plain git refuses to move that ref too (and sets the others)
    };
    // The line of one ref in `refsOf`.
    const auto refLine = [](const QByteArray &refs, const QString &name) {
        for (const QByteArray &line : refs.split('\n')) {
            if (line.contains(' ' + name.toUtf8() + ' '))
                return line;
        }
        return QByteArray();
    };
    const Row rows[] = {
        {"origin/main names the checked-out branch",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("refs/heads/main")});
            },
            {}, fetchSpec, {}},
        {"origin/main names a branch not checked out",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("refs/heads/side")});
            },
            {}, fetchSpec, {}},
        {"origin/HEAD stays through a fetch that prunes",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/remotes/origin/HEAD"), QStringLiteral("refs/remotes/origin/main")});
                m.fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/gone"), QStringLiteral("HEAD")});
            },
            {QStringLiteral("--prune")}, fetchSpec, {}},
        {"names in Latin-1 bytes, here and on GitHub",
            [](const Moved &m) {
                shell(m.fixture.work(), QStringLiteral("git update-ref \"$(printf 'refs/heads/caf\\351')\" HEAD"));
                shell(m.fixture.work(), QStringLiteral("git update-ref \"$(printf 'refs/tags/v\\3511')\" HEAD"));
                shell(m.fixture.bare(), QStringLiteral("git update-ref \"$(printf 'refs/heads/na\\357ve')\" refs/heads/main"));
            },
            {QStringLiteral("--prune")}, fetchSpec, {}},
        {"a refspec into a branch not checked out",
            [](const Moved &) {}, {}, QStringLiteral("+refs/heads/main:refs/heads/side"), QStringLiteral("refs/heads/side")},
        {"a refspec into the checked-out branch",
            [](const Moved &) {}, {}, QStringLiteral("+refs/heads/main:refs/heads/main"), QStringLiteral("refs/heads/main")},
        {"the checked-out branch leads to origin/main",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("refs/heads/main"), QStringLiteral("refs/remotes/origin/main")});
            },
            {}, fetchSpec, QStringLiteral("refs/remotes/origin/main"), true},
        {"HEAD names origin/main",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/remotes/origin/main")});
            },
            {}, fetchSpec, QStringLiteral("refs/remotes/origin/main"), true},
        {"a linked work tree's HEAD names origin/main",
            [](const Moved &m) {
                m.fixture.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("--detach"), QStringLiteral("../linked")});
                m.fixture.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), QStringLiteral("refs/remotes/origin/main")},
                    QDir(m.fixture.root()).filePath(QStringLiteral("linked")));
            },
            {}, fetchSpec, QStringLiteral("refs/remotes/origin/main"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Moved moved;
        row.prepare(moved);
        const QString head = moved.fixture.head();
        const QByteArray before = refsOf(moved.fixture.work());
        const QStringList arguments = QStringList {QStringLiteral("fetch"), QStringLiteral("--no-tags")} + row.options
            + QStringList {moved.fixture.httpsAddress(), row.refspec};
        const QByteArray plain = moved.plainFetchInCopy(arguments);

        const LocalGit git(moved.fixture.work(), token);
        const LocalGit::Result result = runTask(git.attempt(arguments));
        EXPECT_EQ(moved.github.logins().value(0), QStringLiteral("x-access-token:") + token);
        if (!row.refused.isEmpty()) {
            EXPECT_NE(result.status, 0);
            EXPECT_TRUE(result.error.contains(QStringLiteral("branch '%1'").arg(row.refused))) << result.error.toStdString();
            EXPECT_EQ(refsOf(moved.fixture.work()), before);
            if (row.plainRefuses) {
                EXPECT_FALSE(refLine(before, row.refused).isEmpty());
                EXPECT_EQ(refLine(plain, row.refused), refLine(before, row.refused));
            }
        } else {
            EXPECT_EQ(result.status, 0) << result.text().toStdString();
            EXPECT_EQ(refsOf(moved.fixture.work()), plain);
            EXPECT_NE(plain, before); // GitHub's new branch came in
        }
        // The work tree and what is checked out never move.
        EXPECT_EQ(moved.fixture.head(), head);
        EXPECT_EQ(moved.fixture.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        // Names that are not UTF-8 are beyond the temporary folder's own clean-up.
        shell(QDir::rootPath(), QStringLiteral("rm -rf '%1'").arg(moved.fixture.root()));
    }
}
