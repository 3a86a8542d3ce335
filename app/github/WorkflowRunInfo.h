#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// One GitHub Actions run, as read from GitHub's answer. Texts are kept as GitHub sends them.
struct WorkflowRunInfo
{
    qint64 id = 0;
    QString status = QStringLiteral("queued");
    std::optional<QString> conclusion;
    QString htmlURL;
    QString headBranch;
    std::optional<QDateTime> createdAt;
    QString workflowPath;
    std::optional<QDateTime> updatedAt;

    // Nothing when "id" is not an integer.
    static std::optional<WorkflowRunInfo> parse(const QJsonObject &object);
    // An internet date-time in whole seconds with "Z" or a ±hh:mm offset; nothing otherwise
    // (fractional seconds included).
    static std::optional<QDateTime> parseDate(const QString &text);

    friend bool operator==(const WorkflowRunInfo &, const WorkflowRunInfo &) = default;
};

// One job of a run.
struct WorkflowJobInfo
{
    qint64 id = 0;
    QString name;
    QString status = QStringLiteral("completed");
    std::optional<QString> conclusion;
    // Names of the steps that ended "failure", in step order.
    QStringList failedStepNames;
    // Completed with no steps and no runner: no machine ever took the job up.
    bool neverStarted = false;

    // Nothing when "id" is not an integer or "name" not text.
    static std::optional<WorkflowJobInfo> parse(const QJsonObject &object);

    friend bool operator==(const WorkflowJobInfo &, const WorkflowJobInfo &) = default;
};
