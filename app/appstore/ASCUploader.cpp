/*
 * Maps device slots to App Store Connect codes, turns failures into sentences for the user, and
 * looks up which platforms are still editable. The three slot lookups share one table, so a slot's
 * codes are changed in a single place. The message functions search an error's text for known
 * refusals first and leave the rest to `UserFacing::report`. The editable-platforms check is the
 * only code here that talks to the API, and it swallows its errors instead of wording them.
 */
#include "app/appstore/ASCUploader.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/UserFacing.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace ASCUploader {

namespace {

// The pointers refer to string literals, which live as long as the program, so a row can be copied
// freely. A null `previewType` means the slot takes no app previews.
struct SlotRow
{
    const char16_t *displayType;
    const char16_t *platformCode;
    const char16_t *previewType;
};

// The one mapping of Apple device slots used everywhere: every slot has exactly one display
// type, so a display type names its slot. Apple Watch screenshots live in the iOS version and
// have no preview type.
std::optional<SlotRow> slotRow(TargetPlatform platform)
{
    // A new platform needs a case here; Google slots leave the switch and end in `nullopt`, which
    // makes all three lookups below answer none.
    switch (platform) {
    case TargetPlatform::ios:
        return SlotRow {u"APP_IPHONE_67", u"IOS", u"IPHONE_67"};
    case TargetPlatform::iphoneDuo:
        return SlotRow {u"APP_IPHONE_DUO", u"IOS", u"IPHONE_DUO"};
    case TargetPlatform::ipados:
        return SlotRow {u"APP_IPAD_PRO_3GEN_129", u"IOS", u"IPAD_PRO_3GEN_129"};
    case TargetPlatform::macos:
        return SlotRow {u"APP_DESKTOP", u"MAC_OS", u"DESKTOP"};
    case TargetPlatform::watchos:
        return SlotRow {u"APP_WATCH_ULTRA", u"IOS", nullptr};
    case TargetPlatform::tvos:
        return SlotRow {u"APP_APPLE_TV", u"TV_OS", u"APPLE_TV"};
    case TargetPlatform::visionos:
        return SlotRow {u"APP_APPLE_VISION_PRO", u"VISION_OS", u"APPLE_VISION_PRO"};
    case TargetPlatform::android:
    case TargetPlatform::androidTablet:
    case TargetPlatform::chromeOS:
        break;
    }
    return std::nullopt;
}

const QString sourceTag = u"ASCUploader"_s;

} // namespace

std::optional<QString> displayType(TargetPlatform platform)
{
    const auto row = slotRow(platform);
    return row ? std::optional(QString::fromUtf16(row->displayType)) : std::nullopt;
}

std::optional<QString> platformCode(TargetPlatform platform)
{
    // Several slots share a code: iPhone, iPhone Duo, iPad and Apple Watch all give "IOS", so a
    // code can't be turned back into one slot.
    const auto row = slotRow(platform);
    return row ? std::optional(QString::fromUtf16(row->platformCode)) : std::nullopt;
}

std::optional<QString> previewType(TargetPlatform platform)
{
    const auto row = slotRow(platform);
    // The null check keeps Apple Watch at "none"; without it the result would be an optional
    // holding an empty string.
    return row && row->previewType ? std::optional(QString::fromUtf16(row->previewType)) : std::nullopt;
}

QString platformName(const QString &code)
{
    if (code == u"IOS")
        return u"iPhone and iPad"_s;
    if (code == u"MAC_OS")
        return u"Mac"_s;
    if (code == u"TV_OS")
        return u"Apple TV"_s;
    if (code == u"VISION_OS")
        return u"Vision Pro"_s;
    return code;
}

QString md5Hex(QByteArrayView digest)
{
    // Only formats a digest already computed; leading zeros stay, so bytes 0x0A 0xFF give "0aff".
    return QString::fromLatin1(digest.toByteArray().toHex());
}

namespace {

// The description a message rule searches: the user text of our own errors, the message of
// anything else.
QString descriptionOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const BrevanoError *>(&error))
        return own->userMessage();
    return QString::fromUtf8(error.what());
}

QString report(const std::exception &error, long line)
{
    // `__LINE__` expands where it is written, so each caller passes its own line rather than this
    // helper's.
    return UserFacing::report(error, UserFacing::Activity::publishing, sourceTag, line);
}

} // namespace

QString failureMessage(const std::exception &error, TargetPlatform platform)
{
    // The description is lower-cased first, so the searched phrase must be written in lower case.
    // A match returns its advice without calling `report`.
    if (descriptionOf(error).toLower().contains(u"display type not allowed")) {
        const QString device = displayName(platform);
        return u"App Store Connect won't accept a "_s + device
            + u" screenshot set on this version. Confirm the app supports "_s + device
            + u" under App Information → supported devices, and that there isn't already a "_s + device
            + u" screenshot set on the version (Apple allows only one per language + device — delete it and retry)."_s;
    }
    return report(error, __LINE__);
}

QString userMessage(const std::exception &error, const QString &localeCode)
{
    const QString description = descriptionOf(error).toLower();
    const QString language = LocaleCode::displayName(LocaleCode(localeCode));
    // These two known refusals are tested before Apple's own words, because their text tells the
    // user what to do next; both return without a report.
    if (description.contains(u"not listed for localization")) {
        return language + u" ("_s + localeCode
            + u") isn't enabled on this app in App Store Connect. Add it under App Information → Localizable "
              u"Information, then retry. Apple won't let third-party tools create app-level localizations."_s;
    }
    if (description.contains(u"duplicate.different_account")
        || description.contains(u"already been used on a different account")) {
        return u"The app name or subtitle for "_s + language + u" ("_s + localeCode
            + u") is already used by another developer on the App Store. App names and subtitles must be unique "
              u"across the whole store — pick a different one in the Listing tab, then retry."_s;
    }
    const auto apple = UploadError::appleMessage(error);
    // Called before `apple` is checked, so an error shown in Apple's words is still reported and
    // only the friendly text is dropped.
    const QString friendly = report(error, __LINE__);
    if (!apple)
        return friendly;
    return QCoreApplication::translate("ASCUploader", "Apple said: %1").arg(*apple);
}

QString creativeFailureMessage(const std::exception &error)
{
    const auto *upload = dynamic_cast<const UploadError *>(&error);
    if (upload && upload->kind() == UploadError::Kind::httpError && upload->status() >= 400
        && upload->status() <= 499) {
        const QString text = upload->text().toLower();
        // Order matters: a body with "approved", "state" and "version" gets this sentence, not the
        // lock message below. Both branches call `report` for its effect and discard its text.
        // Other statuses, such as 500, go straight to the general report.
        if (text.contains(u"approved")) {
            report(error, __LINE__);
            return QCoreApplication::translate("ASCUploader",
                "Apple only places header and search images that have passed review. Publish them with your next "
                "version, which sends them to review with it.");
        }
        if (text.contains(u"state") && text.contains(u"version")) {
            report(error, __LINE__);
            return reviewLockMessage(std::nullopt);
        }
    }
    return report(error, __LINE__);
}

// The parameters are taken by value so that the coroutine owns them while it is suspended. The
// caller can't tell a failed lookup from an app with no editable first version, so an empty set
// proves nothing about the app.
QCoro::Task<QSet<QString>> editablePlatforms(Credentials credentials, QString bundleID, StepContext context)
{
    // Advisory: every failure answers the empty set, unreported.
    try {
        ASCAPI api(std::move(credentials), context.clock, context.cancel);
        const QString appID = co_await api.findApp(bundleID);
        co_return co_await api.firstVersionPlatforms(appID);
    } catch (const std::exception &) {
        // `co_return` is allowed inside a handler, `co_await` is not; a fallback that needs
        // another request has to run after the catch.
        co_return QSet<QString>();
    }
}

} // namespace ASCUploader
