#pragma once

#include "app/model/ReleasePlatform.h"

#include <QString>
#include <QStringList>

#include <optional>

// Where a build from the code folder's release workflow ends up, in one sentence, read from the
// workflow file and the fastlane lane it runs.
struct ReleaseDestination {
    QString summary;
    std::optional<bool> goesLive; // absent when the build files are unclear
    std::optional<double> rollout; // the first share of a staged Google Play release

    bool operator==(const ReleaseDestination &) const = default;

    // Reads ".github/workflows/<workflowFile>" and, when it runs a lane, "fastlane/Fastfile".
    static ReleaseDestination read(const QString &workflowFile, const QString &folder, ReleasePlatform platform);

    static QString lineWithoutComment(const QString &line);
    static QString withoutComments(const QString &text);
    static std::optional<QString> workflowLane(const QString &text, ReleasePlatform platform);
    static std::optional<QString> laneBody(const QString &lane, ReleasePlatform platform, const QString &fastfile);
    static std::optional<QString> optionValue(const QStringList &names, const QString &text);
    static std::optional<bool> optionFlag(const QString &name, const QString &text);
    static bool mentionsAny(const QStringList &words, const QString &text);

    static ReleaseDestination unclear(const QString &workflowFile);
    static ReleaseDestination apple(const QString &text, const QString &workflowFile);
    static ReleaseDestination play(const QString &text, const QString &workflowFile);
};
