// A 100,000-entry recursive tree answer: parsing it into entries and finding the Apple projects
// in it, against Qt's JSON parse alone of the same bytes (goal: within 1.5×).
#include "app/github/GitHubClient.h"
#include "app/github/RepoProjectScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Folders of source files with an Xcode project or workspace here and there, the shape of a
// large monorepo's listing.
const QByteArray &treeAnswer()
{
    static const QByteArray bytes = [] {
        QJsonArray tree;
        for (int i = 0; i < 100'000; ++i) {
            const int folder = i / 50;
            QString path;
            QString type = QStringLiteral("blob");
            if (i % 50 == 0) {
                path = QStringLiteral("apps/app%1").arg(folder);
                type = QStringLiteral("tree");
            } else if (i % 50 == 1) {
                path = QStringLiteral("apps/app%1/App%1.xcodeproj").arg(folder);
                type = QStringLiteral("tree");
            } else if (i % 500 == 2) {
                path = QStringLiteral("apps/app%1/App%1.xcworkspace").arg(folder);
                type = QStringLiteral("tree");
            } else {
                path = QStringLiteral("apps/app%1/Sources/Feature%2/File%3.swift").arg(folder).arg(i % 7).arg(i);
            }
            tree.append(QJsonObject {{"path", path}, {"mode", "100644"}, {"type", type},
                {"sha", QStringLiteral("%1").arg(i, 40, 16, QLatin1Char('0'))}, {"size", 1234},
                {"url", QStringLiteral("https://api.github.com/repos/octo/app/git/blobs/%1").arg(i)}});
        }
        return QJsonDocument(QJsonObject {{"sha", "root"}, {"tree", tree}, {"truncated", false}}).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

void BM_QtJsonParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = treeAnswer();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.object().size());
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_ParseTreeAndFindAppleProjects(benchmark::State &state)
{
    const QByteArray &bytes = treeAnswer();
    for (auto _ : state) {
        const GitTree tree = GitHubClient::parseTree(bytes);
        const auto projects = RepoProjectScanner::appleProjects(tree.entries);
        benchmark::DoNotOptimize(projects.size());
        state.counters["projects"] = double(projects.size());
    }
}

// The tree alone, without the project search.
void BM_ParseTreeOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GitHubClient::parseTree(treeAnswer()).entries.size());
}

} // namespace

BENCHMARK(BM_QtJsonParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTreeAndFindAppleProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTreeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
