// The tag holds the bytes the release wrote for its own files, whatever the index's bits, the
// attributes and the hooks of the folder would make of them; otherwise nothing goes up.
#include "app/release/LocalRelease.h"

#include "tests/release/GitFixture.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using namespace LocalRelease;
using releasetest::GitFixture;
using testsupport::errorOf;
using testsupport::runTask;

namespace {

const QString choicePath = QStringLiteral(".github/vandrel-release.json");
const QString production = QStringLiteral("{\n  \"track\": \"production\"\n}\n");
const QString internal = QStringLiteral("{\n  \"track\": \"internal\"\n}\n");

Plan planFor(const GitFixture &fixture, const QString &version, const QString &choices)
{
    Plan plan;
    plan.folder = fixture.work();
    plan.repoFullName = fixture.repoFullName();
    plan.mainBranch = QStringLiteral("main");
    plan.versions = {{ReleasePlatform::android, version}};
    plan.files = {{QStringLiteral(".github/workflows/release-android.yml"), QStringLiteral("name: Release Android\n")}, {choicePath, choices}};
    return plan;
}

// A file of a commit as git keeps it; nothing when the commit lacks it.
std::optional<QByteArray> blobAt(const QString &repository, const QString &revision)
{
    QProcess process;
    process.setWorkingDirectory(repository);
    process.start(QStringLiteral("git"), {QStringLiteral("cat-file"), QStringLiteral("blob"), revision});
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

void executable(const QString &path, const QByteArray &script)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(LocalReleaseOwnFiles, TheTagHoldsTheBytesWrittenOrNothingGoesUp)
{
    struct Row
    {
        const char *name;
        std::function<void(const GitFixture &)> prepare;
        QString refusal; // the problem's title; empty: the release goes through
    };
    const auto attributes = [](const char *line) {
        return [line](const GitFixture &fixture) {
            fixture.write(QStringLiteral(".gitattributes"), line);
            fixture.commitAll(QStringLiteral("Attributes"));
        };
    };
    const Row rows[] = {
        {"assume-unchanged on the file",
            [](const GitFixture &fixture) {
                fixture.git({QStringLiteral("update-index"), QStringLiteral("--assume-unchanged"), choicePath});
            },
            {}},
        {"skip-worktree on the file",
            [](const GitFixture &fixture) {
                fixture.git({QStringLiteral("update-index"), QStringLiteral("--skip-worktree"), choicePath});
            },
            {}},
        {"a large-file filter for *.json",
            [&](const GitFixture &fixture) {
                fixture.git({QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--skip-repo")});
                attributes("*.json filter=lfs diff=lfs merge=lfs -text\n")(fixture);
            },
            {}},
        {"line ends turned to CRLF", attributes("*.json text eol=crlf\n"), {}},
        {"a working-tree encoding for *.json", attributes("*.json working-tree-encoding=UTF-16LE\n"),
            QStringLiteral("Git would change the release's own files")},
        {"a commit hook that rewrites the file",
            [](const GitFixture &fixture) {
                executable(QDir(fixture.work()).filePath(QStringLiteral(".git/hooks/pre-commit")),
                    "#!/bin/sh\nsed -i s/internal/production/ .github/vandrel-release.json && git add .github/vandrel-release.json\n");
            },
            QStringLiteral("The release's own files changed on their way into the commit")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GitFixture fixture;
        // An earlier release sent the file to production.
        runTask(release(planFor(fixture, QStringLiteral("1.0.0"), production), {}));
        ASSERT_EQ(blobAt(fixture.bare(), QStringLiteral("v1.0.0:") + choicePath), production.toUtf8());
        row.prepare(fixture);
        fixture.write(QStringLiteral("a.txt"), "a\n");
        const QString gitHubMain = fixture.head(QStringLiteral("main"), fixture.bare());

        const Plan plan = planFor(fixture, QStringLiteral("1.0.1"), internal);
        if (row.refusal.isEmpty()) {
            runTask(release(plan, {}));
            EXPECT_EQ(blobAt(fixture.bare(), QStringLiteral("v1.0.1:") + choicePath), internal.toUtf8());
            EXPECT_EQ(blobAt(fixture.work(), QStringLiteral("HEAD:") + choicePath), internal.toUtf8());
        } else {
            const Problem problem = errorOf<Problem>(release(plan, {}));
            EXPECT_EQ(problem.title, row.refusal);
            EXPECT_TRUE(problem.detail.contains(choicePath)) << problem.detail.toStdString();
            EXPECT_EQ(fixture.head(QStringLiteral("main"), fixture.bare()), gitHubMain);
            EXPECT_FALSE(blobAt(fixture.bare(), QStringLiteral("v1.0.1:") + choicePath));
        }
    }
}
