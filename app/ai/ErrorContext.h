#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the user was doing when an error appeared, kept by the failing screen next to the message.
// Its summary is part of the troubleshooting prompt and of the advice cache key.
struct ErrorContext
{
    struct Detail
    {
        QString label;
        QString value;
        bool operator==(const Detail &) const = default;
    };

    QString task;
    std::optional<QString> service;
    std::optional<QString> platform;
    QList<Detail> details;

    ErrorContext() = default;
    // Pairs whose value is blank are dropped; the rest keep their order, untrimmed.
    explicit ErrorContext(QString task, std::optional<QString> service = std::nullopt,
        std::optional<QString> platform = std::nullopt, const QList<std::pair<QString, QString>> &details = {});

    // One line each: the task, the service and platform when set, then every detail.
    QString summary() const;

    bool operator==(const ErrorContext &) const = default;
};
