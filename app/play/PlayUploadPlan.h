#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/ScreenChangeGroup.h"
#include "app/model/ScreenChangeOutcome.h"
#include "app/model/TargetPlatform.h"
#include "app/model/UploadMark.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The records that cross the boundary of the Google Play publish: what to send, each progress
// report, and what was done. Plain values; the run reads the plan and never changes it.
namespace PlayUploader {

// One screenshot file.
struct ScreenshotItem
{
    // The rendered PNG at the exact store size (a local file URL).
    QUrl url;
    // A label kept for the caller; never sent or shown.
    QString displayName;
};

// The screenshots of one device platform in one language, sent in this order.
struct PlatformLocaleGroup
{
    TargetPlatform platform = TargetPlatform::android;
    // The project's own code; requests use its Google Play equivalent.
    LocaleCode locale;
    QList<ScreenshotItem> screenshots;
};

// One image for one language: a feature graphic, or the app icon.
struct FeatureGraphicItem
{
    LocaleCode locale;
    QUrl url;
};

// The listing texts of one language.
struct ListingItem
{
    LocaleCode locale;
    QString title;
    QString shortDescription;
    QString fullDescription;
    // The canonical video link, an empty text (clears the video), or none (keeps it).
    std::optional<QString> video;
};

struct UploadPlan
{
    QList<PlatformLocaleGroup> items;
    QList<FeatureGraphicItem> featureGraphics;
    std::optional<FeatureGraphicItem> icon;
    QList<ListingItem> listings;
    QList<ScreenChangeGroup> changes;
};

// One report of the run: no mark when an item starts, `done` or `failed` when it ends.
struct Progress
{
    enum class Part { listing, icon, featureGraphic, screenshots };

    QString message;
    TargetPlatform platform = TargetPlatform::android;
    // The plan's code, never the Google Play code.
    LocaleCode locale;
    Part part = Part::listing;
    std::optional<UploadMark> mark;
};

struct Failure
{
    TargetPlatform platform = TargetPlatform::android;
    LocaleCode locale;
    QString message;

    friend bool operator==(const Failure &, const Failure &) = default;
};

struct LocaleFailure
{
    LocaleCode locale;
    QString message;

    friend bool operator==(const LocaleFailure &, const LocaleFailure &) = default;
};

struct Result
{
    qint64 uploadedCount = 0;
    QList<Failure> failures;
    qint64 featureGraphicCount = 0;
    bool iconUploaded = false;
    qint64 listingUpdatedCount = 0;
    QList<LocaleFailure> listingFailures;
    QList<ScreenChangeOutcome> outcomes;
};

// The outcome of writing release notes onto a track.
struct ReleaseNotesOutcome
{
    // Notes written (non-blank notes, repeated languages included); 0 when nothing was written.
    qint64 updated = 0;
    // Always empty: a failure is reported once, in `trackError`.
    QList<LocaleFailure> failures;
    std::optional<QString> trackError;
    bool draftCreated = false;
    // The track refused for lack of release permission (the listing upload may still succeed).
    bool releasePermissionMissing = false;
};

} // namespace PlayUploader
