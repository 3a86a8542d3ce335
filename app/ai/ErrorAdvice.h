#pragma once

#include "app/ai/ErrorContext.h"
#include "app/ai/KnownIssue.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The likely cause of an error and the steps to fix it, written by the on-device model from the
// message, its context and, for a known issue, verified facts. Nothing leaves the machine: without
// an on-device model there is simply no advice. Answers are cached for the run. Main thread.
struct ErrorAdvice
{
    struct Step
    {
        QString action;
        std::optional<QString> detail;
        bool operator==(const Step &) const = default;
    };

    QString cause;
    QList<Step> steps; // one to six
    std::optional<QString> helpTitle;
    std::optional<QUrl> helpURL;

    bool operator==(const ErrorAdvice &) const = default;

    // Never throws; none for an empty message, an unavailable model, a failed or unusable answer.
    // `retry` asks with more variety (the caller forgets the cached answer first).
    static QCoro::Task<std::optional<ErrorAdvice>> generate(QString message, ErrorContext context, bool retry);
    static void forget(const QString &message, const ErrorContext &context);

    static QString userPrompt(const QString &message, const ErrorContext &context, const std::optional<KnownIssue> &issue);
    // The structure handed to the model, with its guides.
    static QJsonObject schema();
    // The model's answer made usable, or none.
    static std::optional<ErrorAdvice> fromGenerated(const QJsonObject &generated, const std::optional<KnownIssue> &issue);
};
