/*
 * Turns the publish run's platforms, locales and rendered files into the values each store works
 * with: version codes, slots, review requests, board cells and change groups. App Store platforms
 * have one slot each, while a Google Play platform can have several image types that all get the
 * same files. The review path builds requests from rendered groups and counts the resulting change
 * groups; the path without review turns upload groups into slot records and then into bare change
 * groups. Both paths end in the published-screens record, where outcomes are matched to change
 * groups by platform, locale and slot.
 */
#include "app/publish/StoreCodes.h"

#include "app/model/PublishedScreens.h"
#include "app/model/ScreenSync.h"
#include "app/play/PlayImageTypes.h"

#include <QMap>
#include <algorithm>

namespace StoreCodes {

QString appStorePlatformCode(AppleDevice device)
{
    switch (device) {
    case AppleDevice::iphone:
        return QStringLiteral("IOS");
    case AppleDevice::mac:
        return QStringLiteral("MAC_OS");
    case AppleDevice::tv:
        return QStringLiteral("TV_OS");
    case AppleDevice::vision:
        return QStringLiteral("VISION_OS");
    }
    // Reached only by a value outside the enum. The result is then an empty string, since this
    // overload has no optional to say "none".
    return {};
}

QStringList appStorePlatformCodes(const QList<AppleDevice> &devices)
{
    // One code per device in the given order; a device listed twice gives its code twice.
    QStringList codes;
    for (AppleDevice device : devices)
        codes.append(appStorePlatformCode(device));
    return codes;
}

std::optional<QString> appStorePlatformCode(TargetPlatform platform)
{
    switch (platform) {
    // iPad and Watch have no version code of their own here: a project with iOS, iPadOS and
    // watchOS gives "IOS" three times, not three codes.
    case TargetPlatform::ios:
    case TargetPlatform::iphoneDuo:
    case TargetPlatform::ipados:
    case TargetPlatform::watchos:
        return QStringLiteral("IOS");
    case TargetPlatform::macos:
        return QStringLiteral("MAC_OS");
    case TargetPlatform::tvos:
        return QStringLiteral("TV_OS");
    case TargetPlatform::visionos:
        return QStringLiteral("VISION_OS");
    case TargetPlatform::android:
    case TargetPlatform::androidTablet:
    case TargetPlatform::chromeOS:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> appStoreSlot(TargetPlatform platform)
{
    return ASCUploader::displayType(platform);
}

QStringList playSlots(TargetPlatform platform)
{
    return playImageTypes(platform);
}

QString platformRawValues(const QSet<TargetPlatform> &platforms)
{
    QStringList names;
    for (TargetPlatform platform : platforms)
        names.append(rawValue(platform));
    // A QSet has no fixed order, so without the sort the same platforms could give a different
    // text from one run to the next.
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char(','));
}

QList<LocaleCode> sortedLocales(const QSet<LocaleCode> &locales)
{
    QList<LocaleCode> list(locales.begin(), locales.end());
    std::sort(list.begin(), list.end());
    return list;
}

QSet<LocaleCode> rowLocales(const std::optional<UploadRetry> &retry, UploadBoard::Store store,
    const UploadBoard::Job &job, const QSet<LocaleCode> &selected)
{
    if (!retry)
        return selected;
    // On a retry the row's ids alone decide and `selected` is not looked at, so a locale
    // deselected since then is still covered.
    QSet<LocaleCode> locales;
    for (const QString &id : retry->ids(store, job))
        locales.insert(LocaleCode(id));
    return locales;
}

QSet<LocaleCode> kindLocales(const UploadRetry &retry, UploadBoard::Job::Kind kind)
{
    // The set merges rows: "de" listed under two platforms appears once, and which platform it
    // came from is lost. Callers that need the pair filter again by row.
    QSet<LocaleCode> locales;
    for (const QString &id : retry.idsOfKind(kind))
        locales.insert(LocaleCode(id));
    return locales;
}

QList<ASCUploader::PlatformLocale> platformLocalePairs(const QList<RenderedGroup> &groups)
{
    QList<ASCUploader::PlatformLocale> pairs;
    for (const RenderedGroup &group : groups)
        pairs.append(ASCUploader::PlatformLocale {group.platform, group.locale});
    return pairs;
}

QList<ScreenReview::Request> appStoreReviewRequests(
    const QList<RenderedGroup> &groups, const QHash<StoreSlot, LiveSet> &live)
{
    QList<ScreenReview::Request> requests;
    for (const RenderedGroup &group : groups) {
        const std::optional<QString> slot = appStoreSlot(group.platform);
        if (!slot)
            continue;
        ScreenReview::Request request;
        request.store = PublishStore::asc;
        request.platform = group.platform;
        request.locale = group.locale;
        request.files = group.files;
        // A slot missing from `live` is compared as an empty set, so the request always carries
        // exactly one live entry.
        request.live.append({*slot, live.value(StoreSlot {*slot, group.locale}, LiveSet::ofShots({}))});
        requests.append(std::move(request));
    }
    return requests;
}

ScreenReview::Request playReviewRequest(const RenderedGroup &group, const QHash<StoreSlot, LiveSet> &live)
{
    ScreenReview::Request request;
    request.store = PublishStore::play;
    request.platform = group.platform;
    request.locale = group.locale;
    request.files = group.files;
    // The same files are compared with each image type separately, because each type has its own
    // live pictures.
    for (const QString &slot : playSlots(group.platform))
        request.live.append({slot, live.value(StoreSlot {slot, group.locale}, LiveSet::ofShots({}))});
    return request;
}

qint64 changeGroupUnits(const QList<ScreenChangeGroup> &groups)
{
    // Three groups, one with 3 uploads and 1 delete, one with 2 deletes only, and one unchanged,
    // give 3 + 1 + 0 = 4 units. Deletes beside uploads add nothing.
    qint64 units = 0;
    for (const ScreenChangeGroup &group : groups) {
        const qsizetype uploads = ScreenSync::uploadIndices(group.actions).size();
        if (uploads > 0)
            units += uploads;
        else if (!ScreenSync::deleteIndices(group.actions, group.changes).isEmpty())
            units += 1;
    }
    return units;
}

Cells reviewedScreenshotCells(const QList<ScreenChangeGroup> &changes, TargetPlatform platform)
{
    // The QMap brings a locale's groups together and yields the cells sorted by locale. A locale
    // whose groups change nothing still gets its cell, with 0 units.
    QMap<LocaleCode, QList<ScreenChangeGroup>> byLocale;
    for (const ScreenChangeGroup &group : changes) {
        if (group.platform == platform)
            byLocale[group.locale].append(group);
    }
    Cells cells;
    for (auto it = byLocale.cbegin(); it != byLocale.cend(); ++it)
        cells.append({it.key().rawValue, changeGroupUnits(it.value())});
    return cells;
}

std::optional<SlotRecord> appStoreSlot(const ASCUploader::PlatformLocaleGroup &group)
{
    const std::optional<QString> slot = appStoreSlot(group.platform);
    if (!slot)
        return std::nullopt;
    SlotRecord record {group.platform, group.locale, *slot, {}};
    for (const ASCUploader::ScreenshotItem &item : group.screenshots)
        record.files.append(item.url);
    return record;
}

QList<SlotRecord> appStoreSlots(const QList<ASCUploader::PlatformLocaleGroup> &groups)
{
    QList<SlotRecord> slots;
    for (const auto &group : groups) {
        if (auto slot = appStoreSlot(group))
            slots.append(*slot);
    }
    return slots;
}

QList<SlotRecord> playImageSlots(const PlayUploader::PlatformLocaleGroup &group)
{
    // With 3 pictures and two image types this gives two records of the same 3 files, one per
    // type.
    QList<QUrl> files;
    for (const PlayUploader::ScreenshotItem &item : group.screenshots)
        files.append(item.url);
    QList<SlotRecord> slots;
    for (const QString &slot : playSlots(group.platform))
        slots.append(SlotRecord {group.platform, group.locale, slot, files});
    return slots;
}

QList<SlotRecord> allPlayImageSlots(const QList<PlayUploader::PlatformLocaleGroup> &groups)
{
    QList<SlotRecord> slots;
    for (const auto &group : groups)
        slots.append(playImageSlots(group));
    return slots;
}

QList<ScreenChangeGroup> unreviewedChangeGroups(const QList<SlotRecord> &slots)
{
    QList<ScreenChangeGroup> groups;
    for (const SlotRecord &slot : slots) {
        // `changes` and `actions` stay empty, so in `recordPublishedScreens` only uploaded entries
        // of such a group can get a thumbnail.
        ScreenChangeGroup group;
        group.platform = slot.platform;
        group.locale = slot.locale;
        group.slot = slot.slot;
        group.files = slot.files;
        groups.append(std::move(group));
    }
    return groups;
}

void recordPublishedScreens(const QString &projectFolder, const QList<ScreenChangeOutcome> &outcomes,
    PublishStore store, const QList<ScreenChangeGroup> &groups)
{
    for (const ScreenChangeOutcome &outcome : outcomes) {
        // An outcome without a matching group is still recorded, with no thumbnails.
        const auto group = std::find_if(groups.begin(), groups.end(), [&outcome](const ScreenChangeGroup &g) {
            return g.platform == outcome.platform && g.locale == outcome.locale && g.slot == outcome.slot;
        });
        QList<std::optional<ScreenThumbnail>> thumbnails;
        for (const ScreenSync::Slot &entry : outcome.order) {
            std::optional<QUrl> source;
            if (group != groups.end()) {
                const int i = entry.position();
                // An uploaded entry's position points into the group's files. A picture kept in
                // the store borrows the local file at its position only when the review found the
                // two the same; otherwise the thumbnail would show something the store does not
                // have.
                if (entry.isUploaded() && i >= 0 && i < group->files.size())
                    source = group->files[i];
                else if (entry.isExisting() && i >= 0 && i < group->changes.size() && i < group->files.size()
                    && group->changes[i] == ScreenChange::same)
                    source = group->files[i];
            }
            // An entry without a source adds an empty thumbnail instead of being skipped, which
            // keeps the list in step with `outcome.order`.
            thumbnails.append(source ? ScreenThumbnail::fromFile(source->toLocalFile()) : std::nullopt);
        }
        PublishedScreens::record(projectFolder, store, outcome.slot, outcome.locale, outcome.shots, thumbnails);
    }
}

} // namespace StoreCodes
