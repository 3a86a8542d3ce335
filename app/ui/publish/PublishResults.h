#pragma once

#include "app/ai/ErrorContext.h"
#include "app/publish/PublishExporter.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The texts of a finished publish run or export: the success panel's title and message, the
// outcome lines, the per-platform count, and the first store error the AI hint explains.
// `storeRun` tells a store run from an export: a store run's working folder is gone when its
// summary is shown, so its texts never point at it.
namespace PublishResults {

QString finishedTitle(const PublishExporter::Summary &summary, bool storeRun);
QString finishedMessage(const PublishExporter::Summary &summary, bool storeRun);

struct OutcomeLine
{
    QString symbol;
    QString text;
};
QList<OutcomeLine> outcomeLines(const PublishExporter::Summary &summary);

struct StoreError
{
    QString store; // "App Store Connect" or "Google Play"
    QString message;
};
std::optional<StoreError> firstStoreError(const PublishExporter::Summary &summary);
ErrorContext errorContext(const PublishExporter::Summary &summary, const StoreError &error);

bool uploadFailed(const PublishExporter::Summary &summary, TargetPlatform platform);
QString countText(const PublishExporter::Summary &summary, TargetPlatform platform,
    const PublishExporter::Summary::PlatformStats &stats);

} // namespace PublishResults

class QVBoxLayout;

// The results of a run that ended with problems: what went wrong per platform, language and
// store step, what was produced, and the actions Retry failed, Open Folder (exports only) and
// Done. The upload board's view comes from the sheet.
class FailureSummaryView : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> retry;
        std::function<void()> openFolder;
        std::function<void()> done;
    };

    FailureSummaryView(PublishExporter::Summary summary, bool storeRun, QWidget *boardView, Actions actions,
        QWidget *parent = nullptr);

private:
    QWidget *section(QVBoxLayout *into, const QString &headline);
};
