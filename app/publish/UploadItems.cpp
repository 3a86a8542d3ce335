/*
 * Turns what is on disk and in the project into the item lists that the App Store and Google Play
 * uploaders take. The screenshot builders for both stores share one folder scan and differ only in
 * the locale test and the item type. Most text builders follow one path: sort the chosen locales,
 * drop those the store does not take, resolve the text with the project's default locale as
 * fallback, and skip a locale left with nothing to send. Release notes are built per Apple device
 * first, then filtered, flattened and grouped by locale. The functions keep no state between
 * calls; previews are the one asynchronous builder, because their videos are read before they are
 * accepted.
 */
#include "app/publish/UploadItems.h"

#include "app/design/CreativeAssetMaker.h"
#include "app/model/Listing.h"
#include "app/model/ListingLegalFooter.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/publish/AppPreviewCheck.h"
#include "app/model/ScreenshotSize.h"
#include "app/play/PlayVerifier.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace UploadItems {

namespace {

// Compares only the text after the last dot, in lower case: "shot.en.PNG" matches "png". The
// extensions passed in must therefore be lower case and without a dot.
bool hasExtension(const QString &name, std::initializer_list<const char *> extensions)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return std::any_of(extensions.begin(), extensions.end(), [&suffix](const char *e) { return suffix == QLatin1String(e); });
}

// Visible entries of a folder in the order the file system lists them; empty when unreadable.
QStringList entries(const QString &folder, QDir::Filters filters)
{
    // Without QDir::Hidden in the filters, hidden entries stay out. The order is left to the file
    // system, so a caller that needs a steady order must sort the names itself.
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Joins the footer to the stripped text rather than to the description as stored. An empty
// description stays empty even when there is a footer; otherwise the emptiness checks of the
// listing builders would keep locales that have nothing but legal text.
QString withFooter(const QString &description, const Listing &listing, const LocaleCode &locale)
{
    const QString stripped = ListingLegalFooter::strip(description);
    const QString footer = ListingLegalFooter::text(listing, locale);
    if (!stripped.isEmpty() && !footer.isEmpty())
        return stripped + QStringLiteral("\n\n") + footer;
    return stripped;
}

// Unset texts give an empty string, so callers need one emptiness test for both "no such field"
// and "no text".
QString textOf(const std::optional<LocaleTexts> &texts, const LocaleCode &locale, const LocaleCode &fallback)
{
    return texts ? localizedText(*texts, locale, fallback) : QString();
}

} // namespace

bool isAppStoreLocale(const LocaleCode &locale)
{
    return LocaleCode::appStoreLocaleSet().contains(locale);
}

// The lookup uses the mapped Play code, not the code passed in. Builders still put the original
// code in their items, so the result says only that a Play code exists for it.
bool isPlayLocale(const LocaleCode &locale)
{
    const QString play = LocaleCode::playEquivalent(locale);
    // Hebrew is sent to Google Play as "iw-IL", a code its fixed list spells "he".
    return play == QLatin1String("iw-IL") || LocaleCode::playLocaleSet().contains(LocaleCode(play));
}

// Platforms come out in the order given, locale folders in file system order. A missing platform
// folder lists as empty and adds no group, and a returned group has at least one file.
QList<StoreCodes::RenderedGroup> renderedScreenshots(
    const QString &screenshotsFolder, const QList<TargetPlatform> &platforms, bool forPlay)
{
    QList<StoreCodes::RenderedGroup> groups;
    for (TargetPlatform platform : platforms) {
        const QString platformFolder = QDir(screenshotsFolder).filePath(rawValue(platform));
        // A folder name is taken as the locale code as it stands. Plain files are listed too, but
        // drop out: their name fails the locale test or they have no PNG entries below them.
        for (const QString &name : entries(platformFolder, QDir::AllEntries)) {
            const LocaleCode locale(name);
            if (forPlay ? !isPlayLocale(locale) : !isAppStoreLocale(locale))
                continue;
            const QString localeFolder = QDir(platformFolder).filePath(name);
            QStringList pngs;
            for (const QString &file : entries(localeFolder, QDir::Files)) {
                if (hasExtension(file, {"png"}))
                    pngs.append(file);
            }
            if (pngs.isEmpty())
                continue;
            // The listing is unsorted, so this fixes the order in which screenshots are passed on.
            // The comparison is by character, not by number: "10.png" comes before "2.png", while
            // "02.png" comes before "10.png".
            std::sort(pngs.begin(), pngs.end());
            StoreCodes::RenderedGroup group {platform, locale, {}};
            for (const QString &file : pngs)
                group.files.append(QUrl::fromLocalFile(QDir(localeFolder).filePath(file)));
            groups.append(std::move(group));
        }
    }
    return groups;
}

// Converts the shared scan one to one, keeping its group and file order. The file name travels
// beside the URL.
QList<ASCUploader::PlatformLocaleGroup> appStoreScreenshotGroups(
    const QString &screenshotsFolder, const QList<TargetPlatform> &platforms)
{
    QList<ASCUploader::PlatformLocaleGroup> groups;
    for (const auto &rendered : renderedScreenshots(screenshotsFolder, platforms, false)) {
        ASCUploader::PlatformLocaleGroup group {rendered.platform, rendered.locale, {}};
        for (const QUrl &file : rendered.files)
            group.screenshots.append(ASCUploader::ScreenshotItem {file, file.fileName()});
        groups.append(std::move(group));
    }
    return groups;
}

// Same conversion as for the App Store, but the scan keeps Play locales, so the two results can
// cover different folders of the same render.
PlayUploader::UploadPlan playScreenshotPlan(const QString &screenshotsFolder, const QList<TargetPlatform> &platforms)
{
    PlayUploader::UploadPlan plan;
    for (const auto &rendered : renderedScreenshots(screenshotsFolder, platforms, true)) {
        PlayUploader::PlatformLocaleGroup group {rendered.platform, rendered.locale, {}};
        for (const QUrl &file : rendered.files)
            group.screenshots.append(PlayUploader::ScreenshotItem {file, file.fileName()});
        plan.items.append(std::move(group));
    }
    return plan;
}

QList<PlayUploader::FeatureGraphicItem> featureGraphicItems(const QString &renderFolder)
{
    QList<PlayUploader::FeatureGraphicItem> items;
    const QString root = QDir(renderFolder).filePath(QStringLiteral("feature-graphic"));
    // Unlike the screenshot scan, this one applies no store test to the folder name, so a caller
    // sees an item for any folder here that holds a matching image.
    for (const QString &name : entries(root, QDir::AllEntries)) {
        const QString folder = QDir(root).filePath(name);
        // The exporter keeps a JPEG feature graphic as it is: Google Play takes both.
        for (const QString &file : entries(folder, QDir::Files)) {
            if (hasExtension(file, {"png", "jpg", "jpeg"})) {
                items.append(PlayUploader::FeatureGraphicItem {LocaleCode(name), QUrl::fromLocalFile(QDir(folder).filePath(file))});
                // Stops at the first match so that a locale folder gives at most one graphic, even
                // when it holds both a PNG and a JPEG.
                break;
            }
        }
    }
    return items;
}

PreviewChecker appPreviewCheck()
{
    // The lambda captures nothing and takes its arguments by value, so they live in the
    // coroutine's own frame while it waits. Captures or reference parameters could be gone by the
    // time it resumes. An error from reading the facts passes on to whoever awaits the check.
    return [](QString path, AppPreviewSpec spec) -> QCoro::Task<QStringList> {
        const VideoFacts facts = co_await AppPreviewCheck::readFacts(path);
        QStringList messages;
        for (const AppPreviewCheck::Problem &problem : AppPreviewCheck::problems(facts, spec))
            messages.append(problem.message);
        co_return messages;
    };
}

// Takes its arguments by value because it is suspended during each check; the copied Choices also
// keeps the project alive through its shared pointer. A file ends up either in a group or in the
// skipped list.
QCoro::Task<PreviewGroups> appPreviewGroups(Choices choices, QSet<LocaleCode> locales, PreviewChecker check)
{
    PreviewGroups result;
    const PreviewChecker checker = check ? check : appPreviewCheck();
    QList<LocaleCode> storeLocales;
    // A QSet has no order of its own, so the locales are sorted to keep groups and messages in a
    // steady order.
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (isAppStoreLocale(locale))
            storeLocales.append(locale);
    }
    for (TargetPlatform platform : choices.project->availablePlatforms()) {
        if (!choices.selectedPlatforms.contains(platform))
            continue;
        // A platform with no preview rule is passed over silently: its files are not looked for
        // and give no skipped entry.
        const std::optional<AppPreviewSpec> spec = AppPreviewSpec::spec(platform);
        if (!spec)
            continue;
        for (const LocaleCode &locale : storeLocales) {
            QStringList files = MediaFiles::previewFiles(choices.projectFolder, screenshotSize(platform).id, locale);
            // Sorts by file name alone, so the folder part of a path has no influence on the order
            // of the previews.
            std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
                return QFileInfo(a).fileName() < QFileInfo(b).fileName();
            });
            ASCUploader::PreviewGroup group {platform, locale, {}};
            for (const QString &file : files) {
                std::optional<QString> reason;
                // The try block covers a single file, so one unreadable video is reported and the
                // loop goes on with the next.
                try {
                    const QStringList problems = co_await checker(file, *spec);
                    // Only the first problem is shown. A video with three problems gives one
                    // skipped entry, and the next problem appears once the first is solved.
                    if (!problems.isEmpty())
                        reason = problems.first();
                } catch (...) {
                    reason = QStringLiteral("It couldn't be read as a video.");
                }
                const QString name = QFileInfo(file).fileName();
                if (reason) {
                    // The reason must end with its own full stop, as none is added here. An
                    // unreadable intro.mp4 gives "App preview intro.mp4 skipped: It couldn't be
                    // read as a video. Fix it on the Screenshots tab."
                    result.skipped.append(SkippedPreview {platform, locale,
                        QStringLiteral("App preview ") + name + QStringLiteral(" skipped: ") + *reason
                            + QStringLiteral(" Fix it on the Screenshots tab.")});
                } else {
                    group.previews.append(ASCUploader::PreviewItem {QUrl::fromLocalFile(file), name});
                }
            }
            // When all files of a locale were skipped, or it has none, no group is made; the
            // skipped entries are then the only trace of it.
            if (!group.previews.isEmpty())
                result.groups.append(std::move(group));
        }
    }
    co_return result;
}

QList<ASCUploader::CreativeItem> creativeItems(const Choices &choices, const QSet<LocaleCode> &locales)
{
    QList<ASCUploader::CreativeItem> items;
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isAppStoreLocale(locale))
            continue;
        for (CreativePlacement placement : {CreativePlacement::header, CreativePlacement::searchResults}) {
            // Guards one placement of one locale, so a header that fails does not cost the locale
            // its search image. A maker that returns no file has the same result as one that
            // throws: no item.
            try {
                // The maker keeps the one writer of drawn images, shared with the exporter.
                const std::optional<QString> file
                    = CreativeAssetMaker::make(*choices.project, choices.projectFolder, locale, placement);
                if (file)
                    items.append(ASCUploader::CreativeItem {locale, placement, QUrl::fromLocalFile(*file)});
            } catch (...) {
                // An image that cannot be drawn or written is simply not sent.
            }
        }
    }
    return items;
}

QList<ASCUploader::ListingItem> appStoreListingItems(
    const Choices &choices, const QSet<LocaleCode> &locales, AppleDevice device)
{
    const Project &project = *choices.project;
    // The texts and links come from the listing as it applies to this device, so the same locale
    // can give different items for different devices.
    const Listing listing = project.listing().forAppleDevice(device);
    const LocaleCode fallback = project.defaultLocale();
    // Both switches must be on before either privacy field is filled. With one off, the two fields
    // stay empty and cannot by themselves keep a locale in the list.
    const bool privacy = choices.includePrivacyPolicy && choices.uploadsToAppStore;
    QList<ASCUploader::ListingItem> items;
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isAppStoreLocale(locale))
            continue;
        ASCUploader::ListingItem item;
        item.locale = locale;
        item.name = localizedText(listing.name, locale, fallback);
        item.subtitle = localizedText(listing.subtitle, locale, fallback);
        item.keywords = localizedText(listing.keywords, locale, fallback);
        item.description = withFooter(localizedText(listing.fullDescription, locale, fallback), listing, locale);
        // The null release makes promotionalText use the release chosen on the sheet, then the
        // listing.
        item.promotionalText = promotionalText(choices, locale, nullptr, device);
        item.marketingURL = listing.marketingURL;
        item.supportURL = listing.supportURL;
        item.privacyURL = privacy ? listing.privacyURL : QString();
        item.tvPrivacyPolicy = privacy ? textOf(listing.tvPrivacyPolicy, locale, fallback) : QString();
        // The support and marketing links are not localized, so one of them being set keeps all
        // App Store locales in the list. The terms link counts as well, although it is not copied
        // into a field of the item here.
        const bool empty = item.name.isEmpty() && item.subtitle.isEmpty() && item.description.isEmpty()
            && item.keywords.isEmpty() && item.promotionalText.isEmpty() && item.supportURL.isEmpty()
            && item.marketingURL.isEmpty() && item.privacyURL.isEmpty() && listing.termsURL.value_or(QString()).isEmpty()
            && item.tvPrivacyPolicy.isEmpty();
        if (!empty)
            items.append(std::move(item));
    }
    return items;
}

bool hasDeviceCopy(const Choices &choices, AppleDevice device)
{
    return choices.project->listing().deviceCopy(device).has_value();
}

// Builds items that carry only the locale and the privacy fields. It does not look at
// includePrivacyPolicy, so the decision to send them rests with the caller.
QList<ASCUploader::ListingItem> appStorePrivacyItems(const Choices &choices, const QSet<LocaleCode> &locales)
{
    const Listing listing = choices.project->listing();
    const LocaleCode fallback = choices.project->defaultLocale();
    QList<ASCUploader::ListingItem> items;
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isAppStoreLocale(locale))
            continue;
        ASCUploader::ListingItem item;
        item.locale = locale;
        item.privacyURL = listing.privacyURL;
        item.tvPrivacyPolicy = choices.needsTVPrivacyPolicy ? textOf(listing.tvPrivacyPolicy, locale, fallback) : QString();
        if (!item.privacyURL.isEmpty() || !item.tvPrivacyPolicy.isEmpty())
            items.append(std::move(item));
    }
    return items;
}

QList<QPair<AppleDevice, QString>> releaseNoteDevices(const Choices &choices)
{
    QList<QPair<AppleDevice, QString>> devices;
    // Walks the project's devices rather than the chosen set: the order does not depend on the
    // set, and a choice for a device the project does not have is dropped.
    for (AppleDevice device : appleDevices(choices.project->platforms())) {
        if (choices.noteDeviceChoice.contains(device))
            devices.append({device, StoreCodes::appStorePlatformCode(device)});
    }
    return devices;
}

// The retry goes into the choice of locales, under the Apple notes row. The entry is returned even
// when no items remain; nonEmptyNoteEntries removes such entries later.
ReleaseNoteEntry releaseNoteEntry(const Choices &choices, const QPair<AppleDevice, QString> &device,
    const std::shared_ptr<Release> &release, const std::optional<UploadRetry> &retry)
{
    const QSet<LocaleCode> locales = StoreCodes::rowLocales(
        retry, UploadBoard::Store::apple, UploadBoard::Job::notes(), choices.selectedLocales);
    ReleaseNoteEntry entry {device.first, device.second, {}};
    for (const auto &item : appStoreReleaseNoteItems(choices, release, locales, device.first)) {
        if (!item.whatsNew.isEmpty() || !item.promotionalText.isEmpty())
            entry.items.append(item);
    }
    return entry;
}

QList<ASCUploader::ReleaseNoteItem> appStoreReleaseNoteItems(const Choices &choices,
    const std::shared_ptr<Release> &release, const QSet<LocaleCode> &locales, AppleDevice device)
{
    QList<ASCUploader::ReleaseNoteItem> items;
    // Without a release nothing is built, not even promotional text that the listing could supply.
    if (!release)
        return items;
    const std::optional<Release::AppleDevicePlan> plan = release->appleDevicePlan(device);
    // A device's own text replaces the general Apple text as a whole. A locale missing from it is
    // resolved within the device's texts and does not go back to the release's general text.
    const LocaleTexts whatsNew
        = plan && plan->whatsNew ? *plan->whatsNew : release->whatsNewText(PlatformFamily::apple);
    const LocaleCode fallback = choices.project->defaultLocale();
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isAppStoreLocale(locale))
            continue;
        ASCUploader::ReleaseNoteItem item;
        item.locale = locale;
        // Each switch blanks its own field. With only the promotional text switched on, a locale
        // without one is dropped even if it has release notes.
        item.whatsNew = choices.sendWhatsNewApple ? localizedText(whatsNew, locale, fallback) : QString();
        item.promotionalText = choices.sendPromoText ? promotionalText(choices, locale, release, device) : QString();
        if (!item.whatsNew.isEmpty() || !item.promotionalText.isEmpty())
            items.append(std::move(item));
    }
    return items;
}

QList<ReleaseNoteEntry> nonEmptyNoteEntries(const QList<ReleaseNoteEntry> &entries)
{
    QList<ReleaseNoteEntry> kept;
    for (const ReleaseNoteEntry &entry : entries) {
        if (!entry.items.isEmpty())
            kept.append(entry);
    }
    return kept;
}

// Flattens the entries in order and loses the device, so a locale can occur more than once: two
// devices with "en-US" and "de-DE" each give four items.
QList<ASCUploader::ReleaseNoteItem> allReleaseNoteItems(const QList<ReleaseNoteEntry> &entries)
{
    QList<ASCUploader::ReleaseNoteItem> items;
    for (const ReleaseNoteEntry &entry : entries)
        items.append(entry.items);
    return items;
}

// Looks in the release passed in, else in the one chosen on the sheet, and last in the device's
// listing. Only one release is asked: when the one passed in has no text, the search goes on to
// the listing, not to the sheet's release.
QString promotionalText(
    const Choices &choices, const LocaleCode &locale, const std::shared_ptr<Release> &release, AppleDevice device)
{
    const LocaleCode fallback = choices.project->defaultLocale();
    const std::shared_ptr<Release> chosen = release ? release : choices.release;
    if (chosen) {
        const QString text = localizedText(chosen->devicePromoText(device), locale, fallback);
        if (!text.isEmpty())
            return text;
    }
    return textOf(choices.project->listing().forAppleDevice(device).promotionalText, locale, fallback);
}

QList<PlayUploader::ListingItem> playListingItems(const Choices &choices, const QSet<LocaleCode> &locales)
{
    const Listing listing = choices.project->listing();
    const LocaleCode fallback = choices.project->defaultLocale();
    const LocaleTexts titles = listing.texts(Listing::Field::name, PlatformFamily::google);
    const LocaleTexts shorts = listing.texts(Listing::Field::shortDescription, PlatformFamily::google);
    const LocaleTexts fulls = listing.texts(Listing::Field::fullDescription, PlatformFamily::google);
    QList<PlayUploader::ListingItem> items;
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isPlayLocale(locale))
            continue;
        PlayUploader::ListingItem item;
        item.locale = locale;
        item.title = localizedText(titles, locale, fallback);
        item.shortDescription = localizedText(shorts, locale, fallback);
        item.fullDescription = withFooter(localizedText(fulls, locale, fallback), listing, locale);
        // The video has three outcomes: a valid link is stored in the form the check returns, an
        // empty one is stored as an empty string, and any other result leaves the field unset, as
        // does a listing without video texts.
        if (listing.playVideoURL) {
            const PlayVerifier::VideoLinkCheck check
                = PlayVerifier::checkVideoLink(localizedText(*listing.playVideoURL, locale, fallback));
            if (check.kind() == PlayVerifier::VideoLinkCheck::Kind::valid)
                item.video = check.text();
            else if (check.kind() == PlayVerifier::VideoLinkCheck::Kind::empty)
                item.video = QString();
        }
        // The video is tested for being set, not for having text, so an empty string is enough to
        // keep an item whose three texts are empty.
        if (!item.title.isEmpty() || !item.shortDescription.isEmpty() || !item.fullDescription.isEmpty() || item.video)
            items.append(std::move(item));
    }
    return items;
}

QList<PlayUploader::ReleaseNote> playReleaseNotes(
    const Choices &choices, const std::shared_ptr<Release> &release, const QSet<LocaleCode> &locales)
{
    QList<PlayUploader::ReleaseNote> notes;
    if (!release)
        return notes;
    const LocaleTexts texts = release->whatsNewText(PlatformFamily::google);
    const LocaleCode fallback = choices.project->defaultLocale();
    for (const LocaleCode &locale : StoreCodes::sortedLocales(locales)) {
        if (!isPlayLocale(locale))
            continue;
        const QString text = localizedText(texts, locale, fallback);
        // Drops only truly empty text; a note made of spaces passes here and is removed by
        // nonBlankNotes.
        if (!text.isEmpty())
            notes.append(PlayUploader::ReleaseNote {locale, text});
    }
    return notes;
}

// Trimming serves the test only: "\n " is dropped, while " Fixes " is kept with its spaces.
QList<PlayUploader::ReleaseNote> nonBlankNotes(const QList<PlayUploader::ReleaseNote> &notes)
{
    QList<PlayUploader::ReleaseNote> kept;
    for (const auto &note : notes) {
        if (!note.text.trimmed().isEmpty())
            kept.append(note);
    }
    return kept;
}

// A locale's first item creates its list. The four items of two devices in two locales become two
// keys with two items each, in device order.
QMap<LocaleCode, QList<ASCUploader::ReleaseNoteItem>> releaseNotesByLocale(
    const QList<ASCUploader::ReleaseNoteItem> &items)
{
    QMap<LocaleCode, QList<ASCUploader::ReleaseNoteItem>> byLocale;
    for (const auto &item : items)
        byLocale[item.locale].append(item);
    return byLocale;
}

// Items from creativeItems give at most two per key, the header before the search image. A locale
// with no image has no key, so look it up without assuming it exists.
QMap<LocaleCode, QList<ASCUploader::CreativeItem>> creativesByLocale(const QList<ASCUploader::CreativeItem> &items)
{
    QMap<LocaleCode, QList<ASCUploader::CreativeItem>> byLocale;
    for (const auto &item : items)
        byLocale[item.locale].append(item);
    return byLocale;
}

} // namespace UploadItems
