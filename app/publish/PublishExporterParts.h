#pragma once

#include "app/publish/PublishExporter.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

// What the export's own files share: the run's state and its progress points, the device loop,
// and small helpers.
namespace PublishExporter::detail {

QList<LocaleCode> sorted(const QSet<LocaleCode> &locales);
QString planKey(TargetPlatform platform, const LocaleCode &locale);
QString plural(int n, const QString &word);

struct RunState
{
    Project &project;
    const Selection &selection;
    QString projectFolder;
    QString folder;
    ProgressHandler progress;
    std::shared_ptr<CancelToken> cancel;
    RenderPlan plan;
    int step = 0;
    QStringList skipped;
    int filesCopied = 0;
    std::map<TargetPlatform, Summary::PlatformStats> stats;
    Summary summary;
};

// Adds one to the step, hands the line on, yields once and stops here when cancelled.
QCoro::Task<> progressPoint(RunState &run, QString message, std::optional<LocaleCode> locale = std::nullopt);

// Renders and writes every selected screen, and copies the previews, of each platform and language.
QCoro::Task<> deviceLoop(RunState &run, int threads, qint64 memoryBudget);

} // namespace PublishExporter::detail
