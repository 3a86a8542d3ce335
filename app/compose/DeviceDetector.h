#pragma once

#include "app/model/TargetPlatform.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <optional>

// Sorts dropped screenshot files to device slots: first by pixel size, then by words in the file
// and folder names, and last by the rest of the batch (same size, same folder). Pure functions.
class DeviceDetector
{
public:
    struct Result
    {
        std::optional<TargetPlatform> device; // absent when undecided
        QList<TargetPlatform> options; // the devices still in question
        bool sure = false;

        friend bool operator==(const Result &, const Result &) = default;
    };

    // One dropped file prepared for the batch step.
    struct Shot
    {
        Result result;
        QString folder; // the folder the file was dropped from
        QSize size; // pixel width and height
    };

    // Known store sizes, shorter side × longer side.
    static QList<QSize> exactSizes(TargetPlatform platform);
    // Platforms whose screenshots come in exact store sizes.
    static bool isStrict(TargetPlatform platform);
    // Shorter side / longer side of the platform's reference screenshot size.
    static double aspect(TargetPlatform platform);

    // The guess from the pixel size alone.
    static Result matchSize(int width, int height, const QList<TargetPlatform> &candidates);
    // Candidates named by words of the file name or, failing that, of up to three parent folders.
    static QList<TargetPlatform> namedPlatforms(const QString &path, const QList<TargetPlatform> &candidates);
    // The size guess, confirmed or settled by the words of the path.
    static Result detect(int width, int height, const QList<TargetPlatform> &candidates, const QString &path);

    // One device (or none) per shot, settling undecided shots from the rest of the batch and the
    // files placed earlier (`known`: device and folder pairs).
    static QList<std::optional<TargetPlatform>> resolveByFolder(
        const QList<Shot> &shots, const QList<QPair<TargetPlatform, QString>> &known);
};
