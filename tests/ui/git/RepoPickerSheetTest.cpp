/*
 * Drives the repository picker sheet through its own methods and checks what a user would notice:
 * which repositories a query leaves, which note explains a short list, what a choice delivers, and
 * how the reload flag behaves. Each sheet is built from a fixed list, an access state, an optional
 * selection and two callbacks, either of which may be empty. Queries and choices are then made
 * directly, so no GitHub request is involved.
 */
#include "app/ui/git/RepoPickerSheet.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Splits the full name at its slashes: "octo/sample-app" gives "sample-app" as the second field
// and "octo" as the third. The branch is "main" for all of them, which lets the search test show
// that a branch name finds nothing.
GitHubRepo repo(const QString &fullName, bool canPush = true)
{
    return GitHubRepo {fullName, fullName.section(QLatin1Char('/'), -1), fullName.section(QLatin1Char('/'), 0, 0),
        QStringLiteral("main"), canPush, false};
}

TEST(RepoPickerSheet, SearchesTheFullNamesOnly)
{
    const QList<GitHubRepo> repos {repo("octo/sample-app"), repo("octo/Website"), repo("acme/sample app")};
    // The second repository is the selected one, which matters only for the last three checks.
    RepoPickerSheet sheet(repos, {}, repos[1], {}, {});
    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {QStringLiteral("   "), {"octo/sample-app", "octo/Website", "acme/sample app"}},
        {QStringLiteral("WEBSITE"), {"octo/Website"}},
        {QStringLiteral("sample app"), {"acme/sample app"}},
        {QStringLiteral(" octo/ "), {"octo/sample-app", "octo/Website"}},
        {QStringLiteral("main"), {}},
    };
    for (const auto &each : cases) {
        sheet.setQuery(each.query);
        QStringList found;
        for (const GitHubRepo &shown : sheet.filtered())
            found.append(shown.fullName);
        EXPECT_EQ(found, each.found) << each.query.toStdString();
    }
    // The query hides the selected repository, and hiding it must not unselect it.
    sheet.setQuery(QStringLiteral("sample"));
    EXPECT_FALSE(sheet.filtered().contains(repos[1]));
    EXPECT_TRUE(sheet.isSelected(repos[1]));
}

TEST(RepoPickerSheet, TheNoteExplainsMissingRepositories)
{
    const struct {
        PrivateRepoAccess access;
        QString query;
        std::optional<QString> title;
    } cases[] = {
        {{PrivateRepoAccess::Kind::hidden, 1}, {},
            QStringLiteral("Your 1 private repository isn't here. The GitHub token connected to Brevano can only reach public ones.")},
        {{PrivateRepoAccess::Kind::hidden, 3}, QStringLiteral("nothing matches"),
            QStringLiteral("Your 3 private repositories aren't here. The GitHub token connected to Brevano can only reach public ones.")},
        {{PrivateRepoAccess::Kind::unknown, 0}, QStringLiteral("nothing matches"), QStringLiteral("No private repository is in this list.")},
        {{PrivateRepoAccess::Kind::fine, 0}, QStringLiteral("nothing matches"), QStringLiteral("No repository here matches that.")},
        {{PrivateRepoAccess::Kind::fine, 0}, QStringLiteral("  "), std::nullopt},
        {{PrivateRepoAccess::Kind::fine, 0}, QStringLiteral("octo"), std::nullopt},
    };
    for (const auto &each : cases) {
        // A new sheet for each row, so no query or access state carries over.
        RepoPickerSheet sheet({repo("octo/app")}, each.access, std::nullopt, {}, {});
        sheet.setQuery(each.query);
        const auto note = sheet.note();
        EXPECT_EQ(note ? std::optional(note->title) : std::nullopt, each.title) << each.query.toStdString();
    }
}

TEST(RepoPickerSheet, ChoosingWritesTheSelectionAndCloses)
{
    std::optional<GitHubRepo> chosen;
    int closed = 0;
    // The second repository has no push right, yet choosing it is still delivered and still closes
    // the sheet.
    RepoPickerSheet sheet({repo("octo/app"), repo("octo/locked", false)}, {}, std::nullopt,
        [&](GitHubRepo picked) { chosen = picked; }, {});
    QObject::connect(&sheet, &RepoPickerSheet::dismissRequested, [&] { ++closed; });
    sheet.choose(sheet.repos()[1]);
    EXPECT_EQ(chosen, sheet.repos()[1]);
    EXPECT_EQ(closed, 1);
}

TEST(RepoPickerSheet, CheckingAgainWaitsForTheReload)
{
    bool reloadingSeen = false;
    // The reload callback needs the sheet, which doesn't exist yet while its constructor arguments
    // are built. The pointer is filled in before checkAgain runs the callback.
    RepoPickerSheet *pointer = nullptr;
    RepoPickerSheet sheet({}, {PrivateRepoAccess::Kind::unknown, 0}, std::nullopt, {}, [&]() -> QCoro::Task<void> {
        // Read from inside the reload, the one moment when the flag has to be true.
        reloadingSeen = pointer->reloading();
        co_return;
    });
    pointer = &sheet;
    runTask(sheet.checkAgain());
    EXPECT_TRUE(reloadingSeen);
    EXPECT_FALSE(sheet.reloading());
}

} // namespace
