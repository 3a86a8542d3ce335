#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Failures whose cause is well understood, with verified facts for the troubleshooting model and,
// for some, a help link shown with the advice.
struct KnownIssue
{
    QString name; // a label only, never sent or shown
    QString facts;
    std::optional<QString> helpTitle;
    std::optional<QUrl> helpURL;
    // The issue matches when every phrase of at least one group occurs in the message.
    QList<QStringList> needles;

    // The fixed table, in order; built on first use.
    static const QList<KnownIssue> &all();
    // The first issue whose needles match the message (letter case ignored), or none.
    static std::optional<KnownIssue> matching(const QString &message);
};
