#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/model/AppleDevice.h"
#include "app/model/LiveSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/PublishStore.h"
#include "app/model/ScreenChangeGroup.h"
#include "app/model/ScreenChangeOutcome.h"
#include "app/model/StoreSlot.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayUploadPlan.h"
#include "app/publish/ScreenReview.h"
#include "app/publish/UploadBoard.h"
#include "app/publish/UploadRetry.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The small value helpers of the publish run: App Store platform codes and slots, Google Play
// image slots, the locales and groups a retry narrows to, the review requests, the board cells
// of every step, and the published-screens record writer. Pure functions of their arguments.
namespace StoreCodes {

using Cells = QList<QPair<QString, qint64>>;

// "IOS", "MAC_OS", "TV_OS", "VISION_OS".
QString appStorePlatformCode(AppleDevice device);
QStringList appStorePlatformCodes(const QList<AppleDevice> &devices);
// The code of a platform's App Store version; none for the Google platforms.
std::optional<QString> appStorePlatformCode(TargetPlatform platform);
// The App Store screenshot display type of a platform ("APP_IPHONE_67" …); none for Google.
std::optional<QString> appStoreSlot(TargetPlatform platform);
// The Google Play image types of a platform, in order; none for Apple.
QStringList playSlots(TargetPlatform platform);
// The platforms' raw values sorted as text and joined with ",".
QString platformRawValues(const QSet<TargetPlatform> &platforms);
// The same locales sorted by code.
QList<LocaleCode> sortedLocales(const QSet<LocaleCode> &locales);

// The locales a board row covers: the selection on a first run, the row's ids on a retry.
QSet<LocaleCode> rowLocales(const std::optional<UploadRetry> &retry, UploadBoard::Store store,
    const UploadBoard::Job &job, const QSet<LocaleCode> &selected);
// Ids of every row of that kind (previews or screenshots of any platform) as locales.
QSet<LocaleCode> kindLocales(const UploadRetry &retry, UploadBoard::Job::Kind kind);

// Rendered screenshots of one platform and locale, in screen order.
struct RenderedGroup
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QList<QUrl> files;
};

QList<ASCUploader::PlatformLocale> platformLocalePairs(const QList<RenderedGroup> &groups);
// One App Store request per Apple group, with its one slot (an empty set when none was read).
QList<ScreenReview::Request> appStoreReviewRequests(
    const QList<RenderedGroup> &groups, const QHash<StoreSlot, LiveSet> &live);
// A Google Play request with one live entry per image type of the platform.
ScreenReview::Request playReviewRequest(const RenderedGroup &group, const QHash<StoreSlot, LiveSet> &live);

// Board units of one locale's change groups: their uploads, or 1 for a group that only deletes.
qint64 changeGroupUnits(const QList<ScreenChangeGroup> &groups);
// One cell per locale of the platform's change groups, sorted by locale.
Cells reviewedScreenshotCells(const QList<ScreenChangeGroup> &changes, TargetPlatform platform);

// Keeps what the retry lists under the row of the element's platform (all without a retry).
template <typename T, typename JobOf>
QList<T> retryFiltered(const QList<T> &items, const std::optional<UploadRetry> &retry, UploadBoard::Store store,
    JobOf jobOf)
{
    if (!retry)
        return items;
    QList<T> kept;
    for (const T &item : items) {
        if (retry->lists(store, jobOf(item), item.locale.rawValue))
            kept.append(item);
    }
    return kept;
}

// One screenshot slot of a platform and locale.
struct SlotRecord
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QString slot;
    QList<QUrl> files;
};

std::optional<SlotRecord> appStoreSlot(const ASCUploader::PlatformLocaleGroup &group);
QList<SlotRecord> appStoreSlots(const QList<ASCUploader::PlatformLocaleGroup> &groups);
QList<SlotRecord> playImageSlots(const PlayUploader::PlatformLocaleGroup &group);
QList<SlotRecord> allPlayImageSlots(const QList<PlayUploader::PlatformLocaleGroup> &groups);
// Change groups with no changes, actions or live shots: what a send without review recorded.
QList<ScreenChangeGroup> unreviewedChangeGroups(const QList<SlotRecord> &slots);
// Writes the published-screens record of every outcome, with thumbnails of the local files
// that now stand in the slot. Never fails.
void recordPublishedScreens(const QString &projectFolder, const QList<ScreenChangeOutcome> &outcomes,
    PublishStore store, const QList<ScreenChangeGroup> &groups);

} // namespace StoreCodes
