// The App Store copy steps: listing copy, privacy policy, release notes and promotional text.
// Each keeps going when one locale fails and returns the failures in the user's words.
#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCStepSupport.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/UserFacing.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;
using namespace ASCUploader::StepSupport;

namespace ASCUploader {

namespace {

// Progress for a step under way: a message and no mark. The three helpers here report under ios
// whichever platform is being sent, so a platform's name has to be part of the message text.
Progress working(const QString &message, const LocaleCode &locale)
{
    return Progress {message, TargetPlatform::ios, locale, std::nullopt};
}

Progress finished(const LocaleCode &locale)
{
    // Success carries an empty message; the done mark alone tells the handler that the locale is
    // finished.
    return Progress {QString(), TargetPlatform::ios, locale, UploadMark::done()};
}

// `message` is the full line with flag, locale and step, while `text` is the bare reason stored in
// the failed mark. Callers put the same `text` into CopyResult::failures, so both places give one
// reason.
Progress failedReport(const QString &message, const LocaleCode &locale, const QString &text)
{
    return Progress {message, TargetPlatform::ios, locale, UploadMark::failed(text)};
}

// Only these two mean "no version is being prepared"; any other lookup failure is its own error.
bool isNoVersionBeingPrepared(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for any other exception type, so an unrelated
    // error answers false here instead of throwing.
    const auto *upload = dynamic_cast<const UploadError *>(&error);
    return upload
        && (upload->kind() == UploadError::Kind::noEditableVersion
            || upload->kind() == UploadError::Kind::versionInReview);
}

// The body names the resource by type and id as JSON:API asks of an update, so `id` must be the
// same one the caller puts in the request address.
QJsonObject localizationPatch(const QString &id, const QJsonObject &attributes)
{
    return QJsonObject {{u"data"_s,
        QJsonObject {{u"type"_s, u"appStoreVersionLocalizations"_s}, {u"id"_s, id}, {u"attributes"_s, attributes}}}};
}

struct EditableVersion
{
    // Empty when the caller named no platforms. Then no platform's own texts are looked up and no
    // platform name appears in messages or errors.
    std::optional<QString> code;
    QString versionID;
};

// A platform whose version lookup failed for another reason than having no version being
// prepared: its copy was not sent, so no locale may count as fully updated.
struct UnreachedPlatform
{
    QString name;
    // Already worded for the user when the lookup fails, because it is repeated later in the
    // failure of each locale that otherwise succeeded.
    QString text;
};

} // namespace

// Works in two stages: first it finds the version to edit on each platform, then for each locale
// it patches every version found and finally the app info. An error from findApp or
// editableAppInfoID ends the whole step, while an error inside the locale loop is recorded for
// that locale and the next one goes on. Arguments are taken by value so that they live in the
// coroutine's frame across its suspensions.
QCoro::Task<CopyResult> uploadListing(Credentials credentials, QString bundleID, ListingPlan plan,
    QStringList platforms, QHash<QString, QList<ListingItem>> platformItems, ProgressHandler progress,
    StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);

    QList<EditableVersion> versions;
    QList<UnreachedPlatform> unreached;
    if (platforms.isEmpty()) {
        const QString versionID = co_await api.appStoreVersions(appID);
        versions.append(EditableVersion {std::nullopt, versionID});
    } else {
        // A platform message belongs to no locale, yet Progress needs one, so it is filed under
        // the first item's, or en-US when the plan has no items.
        const LocaleCode reportLocale = plan.items.isEmpty() ? LocaleCode(u"en-US"_s) : plan.items.first().locale;
        std::exception_ptr firstError;
        for (const QString &code : std::as_const(platforms)) {
            // C++ allows no co_await inside a catch handler. The exception is therefore kept in a
            // pointer and dealt with after the handler, where progress can be awaited; the locale
            // loops below do the same.
            std::exception_ptr failure;
            try {
                const QString versionID = co_await api.appStoreVersions(appID, code);
                versions.append(EditableVersion {code, versionID});
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure)
                continue;
            // Checked before anything is recorded, so a cancelled run stops here and is not
            // reported as a platform that could not be reached.
            if (isCancellation(failure))
                std::rethrow_exception(failure);
            if (!firstError)
                firstError = failure;
            const QString name = platformName(code);
            // Having no version in preparation is only a notice: the platform is left out of
            // `unreached`, so locales can still count as updated. Any other failure goes into
            // `unreached` and keeps every locale from doing so.
            if (inspect(failure, isNoVersionBeingPrepared)) {
                co_await tell(progress,
                    working(apple() + name
                            + u": no version being prepared, so its description and keywords were left as they are"_s,
                        reportLocale));
            } else {
                const QString text = inspect(failure, [](const std::exception &error) {
                    return UserFacing::report(error, UserFacing::Activity::publishing, u"ASCUploader"_s, __LINE__);
                });
                unreached.append({name, text});
                co_await tell(progress, working(apple() + name + u": "_s + text, reportLocale));
            }
        }
        // The platform list is not empty in this branch, so no versions means each lookup failed
        // and firstError is set. With one success out of three, the step goes on with that one
        // version.
        if (versions.isEmpty())
            std::rethrow_exception(firstError);
    }

    // Looked up once for all locales and before the first patch, so a failure here leaves the
    // listing texts unsent.
    const QString appInfoID = co_await api.editableAppInfoID(appID);

    CopyResult result;
    for (const ListingItem &item : std::as_const(plan.items)) {
        // Stands outside the try, so an exception from it ends the step instead of being filed as
        // this locale's failure.
        CancelToken::check(context.cancel);
        const QString code = item.locale.rawValue;
        const QString flag = LocaleCode::flag(item.locale);
        std::exception_ptr failure;
        try {
            // The first version that fails ends this loop and skips the app info patch for the
            // locale. Versions patched before it keep their new texts.
            for (const EditableVersion &version : std::as_const(versions)) {
                QString line = apple() + flag + u' ' + code;
                if (version.code)
                    line += u' ' + platformName(*version.code);
                co_await tell(progress, working(line + u": patching version localization"_s, item.locale));

                std::exception_ptr versionFailure;
                try {
                    QString description = item.description;
                    QString keywords = item.keywords;
                    QString promotionalText = item.promotionalText;
                    if (version.code) {
                        // A platform's own item replaces all three texts together, even where its
                        // text is empty; it does not fall back to the shared one. Marketing and
                        // support URLs still come from the shared item. A locale without an own
                        // item keeps the shared texts.
                        for (const ListingItem &own : platformItems.value(*version.code)) {
                            if (own.locale.rawValue == code) {
                                description = own.description;
                                keywords = own.keywords;
                                promotionalText = own.promotionalText;
                                break;
                            }
                        }
                    }
                    const QString localizationID = co_await api.ensureLocalization(version.versionID, code);
                    // Only filled fields are sent, so an empty one leaves the store's value alone
                    // instead of clearing it.
                    QJsonObject attributes;
                    if (!description.isEmpty())
                        attributes.insert(u"description"_s, description);
                    if (!keywords.isEmpty())
                        attributes.insert(u"keywords"_s, keywords);
                    if (!item.marketingURL.isEmpty())
                        attributes.insert(u"marketingUrl"_s, item.marketingURL);
                    if (!item.supportURL.isEmpty())
                        attributes.insert(u"supportUrl"_s, item.supportURL);
                    if (!promotionalText.isEmpty())
                        attributes.insert(u"promotionalText"_s, promotionalText);
                    // With no field filled there is nothing to patch, and the request is skipped,
                    // though the localization has been ensured by then.
                    if (!attributes.isEmpty()) {
                        co_await api.send(u"PATCH"_s, u"/v1/appStoreVersionLocalizations/"_s + localizationID,
                            localizationPatch(localizationID, attributes));
                    }
                } catch (...) {
                    versionFailure = std::current_exception();
                }
                if (versionFailure) {
                    // The platform is named only when two or more versions are being patched and
                    // the reader could not tell which one failed. A cancellation stays unwrapped,
                    // because the check after the outer catch has to recognise it.
                    if (versions.size() >= 2 && version.code && !isCancellation(versionFailure))
                        throw DeviceError(platformName(*version.code), versionFailure);
                    std::rethrow_exception(versionFailure);
                }
            }

            co_await tell(
                progress, working(apple() + flag + u' ' + code + u" — patching app info localization"_s, item.locale));
            // App info belongs to the app and not to one platform's version, so it is patched once
            // per locale, after all versions went through.
            const QString appInfoLocalizationID = co_await api.appInfoLocalizationID(appInfoID, code);
            co_await api.patchAppInfoLocalization(appInfoLocalizationID, nonEmpty(item.name), nonEmpty(item.subtitle),
                nonEmpty(item.privacyURL), nonEmpty(item.tvPrivacyPolicy));
        } catch (...) {
            failure = std::current_exception();
        }

        QString text;
        if (failure) {
            if (isCancellation(failure))
                throw Cancelled();
            // A DeviceError is opened up so that userMessage words the underlying cause, with the
            // platform's name put in front. Other errors are worded directly.
            text = inspect(failure, [&](const std::exception &error) {
                if (const auto *device = dynamic_cast<const DeviceError *>(&error)) {
                    return device->device() + u": "_s
                        + inspect(device->underlying(),
                            [&](const std::exception &underlying) { return userMessage(underlying, code); });
                }
                return userMessage(error, code);
            });
        } else if (!unreached.isEmpty()) {
            QStringList parts;
            for (const UnreachedPlatform &platform : std::as_const(unreached))
                parts.append(platform.name + u": "_s + platform.text);
            text = parts.join(u' ');
        } else {
            ++result.updated;
            co_await tell(progress, finished(item.locale));
            continue;
        }
        result.failures.append({item.locale, text});
        co_await tell(progress, failedReport(cross() + flag + u' ' + code + u" listing: "_s + text, item.locale, text));
    }
    co_return result;
}

// Touches only the app info, so it needs no version lookup. As in uploadListing, an error in one
// locale is recorded and the others go on, while a failed app or app info lookup ends the step.
QCoro::Task<CopyResult> sendPrivacyPolicy(
    Credentials credentials, QString bundleID, QList<ListingItem> items, ProgressHandler progress, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    const QString appInfoID = co_await api.editableAppInfoID(appID);

    CopyResult result;
    for (const ListingItem &item : std::as_const(items)) {
        CancelToken::check(context.cancel);
        const QString code = item.locale.rawValue;
        const QString flag = LocaleCode::flag(item.locale);
        co_await tell(progress, working(apple() + flag + u' ' + code + u": sending privacy policy"_s, item.locale));
        std::exception_ptr failure;
        try {
            const QString localizationID = co_await api.appInfoLocalizationID(appInfoID, code);
            // Name and subtitle are passed as missing, so this step hands over the privacy fields
            // alone.
            co_await api.patchAppInfoLocalization(
                localizationID, std::nullopt, std::nullopt, nonEmpty(item.privacyURL), nonEmpty(item.tvPrivacyPolicy));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            ++result.updated;
            co_await tell(progress, finished(item.locale));
            continue;
        }
        // Tested before the failure is recorded: a cancelled run ends with Cancelled instead of a
        // list of failed locales.
        if (isCancellation(failure))
            throw Cancelled();
        const QString text = inspect(failure, [&](const std::exception &error) { return userMessage(error, code); });
        result.failures.append({item.locale, text});
        co_await tell(
            progress, failedReport(cross() + flag + u' ' + code + u" privacy policy: "_s + text, item.locale, text));
    }
    co_return result;
}

// Patches one version, that of `platform` or the one found without naming a platform. `items` is
// the coroutine's own copy, so clearing What's New below does not reach the caller's list.
QCoro::Task<CopyResult> uploadReleaseNotes(Credentials credentials, QString bundleID, QList<ReleaseNoteItem> items,
    std::optional<QString> platform, ProgressHandler progress, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    const QString versionID = co_await api.appStoreVersions(appID, platform);
    bool firstVersion = false;
    if (platform) {
        firstVersion = (co_await api.firstVersionPlatforms(appID)).contains(*platform);
        // Apple refuses What's New on a platform's first version.
        if (firstVersion) {
            for (ReleaseNoteItem &item : items)
                item.whatsNew.clear();
        }
    }

    CopyResult result;
    for (const ReleaseNoteItem &item : std::as_const(items)) {
        const QString code = item.locale.rawValue;
        const QString flag = LocaleCode::flag(item.locale);
        // Also true for an item whose What's New was just cleared and that has no promotional
        // text. On a first version it is reported as done with an explanation; otherwise it is
        // passed over silently. Neither case adds to `updated`.
        if (item.whatsNew.isEmpty() && item.promotionalText.isEmpty()) {
            if (firstVersion) {
                Progress skipped = working(
                    apple() + flag + u' ' + code + u": first version on this device, so no What's New"_s, item.locale);
                skipped.mark = UploadMark::done();
                co_await tell(progress, std::move(skipped));
            }
            continue;
        }
        CancelToken::check(context.cancel);
        co_await tell(progress, working(apple() + flag + u' ' + code + u" — patching release notes"_s, item.locale));

        QJsonObject attributes;
        if (!item.whatsNew.isEmpty())
            attributes.insert(u"whatsNew"_s, item.whatsNew);
        if (!item.promotionalText.isEmpty())
            attributes.insert(u"promotionalText"_s, item.promotionalText);

        std::exception_ptr failure;
        // Tells which of the two requests failed. It turns true only once ensureLocalization has
        // returned, so when it is set, localizationID is filled and can be used again for the
        // retry.
        bool failedAtPatch = false;
        QString localizationID;
        try {
            localizationID = co_await api.ensureLocalization(versionID, code);
            failedAtPatch = true;
            co_await api.send(u"PATCH"_s, u"/v1/appStoreVersionLocalizations/"_s + localizationID,
                localizationPatch(localizationID, attributes));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            ++result.updated;
            co_await tell(progress, finished(item.locale));
            continue;
        }
        if (isCancellation(failure))
            throw Cancelled();

        std::exception_ptr reported = failure;
        // A retry makes sense only if the patch itself was refused, both texts were in it and
        // Apple's message names the field. The message is lowercased first, so "whatsNew" is found
        // as "whatsnew". An error without an Apple message gives an empty string and no retry.
        const bool whatsNewRefused = failedAtPatch && !item.whatsNew.isEmpty() && !item.promotionalText.isEmpty()
            && inspect(failure, [](const std::exception &error) {
                   return UploadError::appleMessage(error).value_or(QString()).toLower().contains(u"whatsnew");
               });
        if (whatsNewRefused) {
            // Save the promotional text alone; the locale still fails with the What's New refusal.
            std::exception_ptr retryFailure;
            try {
                QJsonObject promotionalOnly;
                promotionalOnly.insert(u"promotionalText"_s, item.promotionalText);
                const QJsonObject patch = localizationPatch(localizationID, promotionalOnly);
                co_await api.send(u"PATCH"_s, u"/v1/appStoreVersionLocalizations/"_s + localizationID, patch);
            } catch (...) {
                retryFailure = std::current_exception();
            }
            if (retryFailure) {
                if (isCancellation(retryFailure))
                    throw Cancelled();
                // Replaces the What's New refusal only when the second patch failed too; then the
                // newer error is what the user reads.
                reported = retryFailure;
            }
        }
        const QString text = inspect(reported, [&](const std::exception &error) { return userMessage(error, code); });
        // Reached even when the promotional text was saved by the retry, so such a locale is in
        // `failures` and not in `updated`.
        result.failures.append({item.locale, text});
        co_await tell(
            progress, failedReport(cross() + flag + u' ' + code + u" release notes: "_s + text, item.locale, text));
    }
    co_return result;
}

} // namespace ASCUploader
