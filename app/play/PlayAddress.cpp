/*
 * Builds Google Play addresses and checks the pieces that go into them. The base addresses are
 * looked up through urlSetting on each call, with Google's hosts as defaults. The path functions
 * build on one another, from applicationPath through editPath and listingPath to imagePath, and a
 * piece that is empty or fails its check ends the chain with PlayRequestError, so no partial path
 * comes back. join puts such a path behind a base address, and packageInAddress goes the other way
 * and reads the package name out of a finished address.
 */
#include "app/play/PlayAddress.h"

#include "app/core/UserDefaults.h"
#include "app/model/LocaleCode.h"

#include <QRegularExpression>
#include <QSet>

PlayRequestError::PlayRequestError(QString userMessage, QString detail)
    : BrevanoError(std::move(userMessage), std::move(detail))
{ }

namespace PlayAddress {

namespace {

// Built once, on first use. The second and third loops store the mapped Play code, not the project
// code they start from, so a project code counts as known only if it is itself among the Play
// codes. Duplicates collapse in the set.
const QSet<QString> &knownLanguages()
{
    static const QSet<QString> set = [] {
        QSet<QString> out;
        for (const LocaleCode &code : LocaleCode::playLocales())
            out.insert(code.rawValue);
        for (const LocaleCode &code : LocaleCode::appStoreLocales())
            out.insert(LocaleCode::playEquivalent(code));
        // Bare project codes that the mapping table turns into Play codes.
        for (const char *bare : {"en", "es", "pt", "zh", "zh-Hant", "hi", "it", "ja", "ko", "pl", "ru", "tr", "fi",
                 "da", "sv", "no", "zh-Hans", "el", "cs", "hu", "he", "ar-SA", "ar-EG", "ar-AE"})
            out.insert(LocaleCode::playEquivalent(LocaleCode(QString::fromLatin1(bare))));
        return out;
    }();
    return set;
}

} // namespace

QString publisherBaseKey()
{
    return QStringLiteral("play.androidPublisherURL");
}

QString reportingBaseKey()
{
    return QStringLiteral("play.developerReportingURL");
}

QString tokenEndpointKey()
{
    return QStringLiteral("play.oauthTokenURL");
}

QUrl publisherBase()
{
    return urlSetting(publisherBaseKey(), QStringLiteral("https://androidpublisher.googleapis.com"));
}

QUrl reportingBase()
{
    return urlSetting(reportingBaseKey(), QStringLiteral("https://playdeveloperreporting.googleapis.com"));
}

QUrl defaultTokenEndpoint()
{
    return urlSetting(tokenEndpointKey(), QStringLiteral("https://oauth2.googleapis.com/token"));
}

bool isGoogleTokenEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    // port(443) yields 443 when the address names no port, so a missing port and an explicit
    // ":443" both pass, while ":8443" is refused.
    if (url.port(443) != 443)
        return false;
    // The whole host must match, so a longer name such as "x.accounts.google.com" fails.
    const QString host = url.host().toLower();
    return host == QLatin1String("oauth2.googleapis.com") || host == QLatin1String("accounts.google.com");
}

bool isPackageName(QStringView text)
{
    // The final "+" demands at least one dot: "com.acme.notes" passes, "acme" and "com.1acme"
    // don't. \z is used because "$" would also match before a trailing line break.
    static const QRegularExpression pattern(QStringLiteral(R"(\A[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+\z)"));
    return text.size() <= 255 && pattern.match(text.toString()).hasMatch();
}

bool isKnownLanguage(QStringView text)
{
    return knownLanguages().contains(text.toString());
}

bool isLanguageTag(QStringView text)
{
    // "en-US" and "zh-Hant-TW" pass; "e" is too short and "en_US" has the wrong separator. Only
    // the form is checked, not whether the language exists.
    static const QRegularExpression pattern(QStringLiteral(R"(\A[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*\z)"));
    return pattern.match(text.toString()).hasMatch();
}

bool isImageType(QStringView text)
{
    static const QSet<QString> types {QStringLiteral("phoneScreenshots"), QStringLiteral("sevenInchScreenshots"),
        QStringLiteral("tenInchScreenshots"), QStringLiteral("tvScreenshots"), QStringLiteral("wearScreenshots"),
        QStringLiteral("icon"), QStringLiteral("featureGraphic"), QStringLiteral("tvBanner")};
    return types.contains(text.toString());
}

void requirePackageName(const QString &package)
{
    if (!isPackageName(package)) {
        throw PlayRequestError(
            QStringLiteral("“%1” isn't a valid Android package name, so Google Play can't be asked about it.")
                .arg(package.left(80)),
            QStringLiteral("invalid package name"));
    }
}

void requireLanguage(const QString &language, Languages rule)
{
    const bool ok = rule == Languages::known ? isKnownLanguage(language) : isLanguageTag(language);
    if (!ok) {
        throw PlayRequestError(
            QStringLiteral("Google Play doesn't have a listing language “%1”.").arg(language.left(40)),
            QStringLiteral("unknown Play language"));
    }
}

void requireImageType(const QString &imageType)
{
    if (!isImageType(imageType)) {
        throw PlayRequestError(QStringLiteral("Google Play has no image type “%1”.").arg(imageType.left(40)),
            QStringLiteral("unknown Play image type"));
    }
}

QString segment(const QString &piece, const QString &what)
{
    if (piece.isEmpty())
        throw PlayRequestError(QStringLiteral("Google Play can't be asked about an empty %1.").arg(what));
    // Encoding turns "a/b" into "a%2Fb", and "?" or "#" likewise, so the piece can't start a new
    // segment, a query or a fragment. The result is pure ASCII, which makes the Latin-1 conversion
    // lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(piece));
}

QUrl join(const QUrl &base, const QString &encodedPathAndQuery)
{
    // The added path brings its own leading "/", so all trailing ones are cut: a base path
    // "/proxy/" and "/edits" give "/proxy/edits". A query on the base would otherwise end up in
    // the middle of the address. Strict parsing returns an invalid QUrl for malformed input;
    // nothing is thrown.
    QString text = base.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl::fromEncoded((text + encodedPathAndQuery).toLatin1(), QUrl::StrictMode);
}

QString applicationPath(const QString &package)
{
    requirePackageName(package);
    return QStringLiteral("/androidpublisher/v3/applications/") + segment(package, QStringLiteral("package name"));
}

QString editPath(const QString &package, const QString &edit)
{
    return applicationPath(package) + QStringLiteral("/edits/") + segment(edit, QStringLiteral("edit id"));
}

QString listingPath(const QString &package, const QString &edit, const QString &language, Languages rule)
{
    // Checked before editPath checks the package, so if both are wrong the caller hears about the
    // language.
    requireLanguage(language, rule);
    return editPath(package, edit) + QStringLiteral("/listings/") + segment(language, QStringLiteral("language"));
}

QString imagePath(
    const QString &package, const QString &edit, const QString &language, const QString &imageType, Languages rule)
{
    requireImageType(imageType);
    return listingPath(package, edit, language, rule) + QLatin1Char('/')
        + segment(imageType, QStringLiteral("image type"));
}

QString packageInAddress(const QUrl &url)
{
    // Splits the still encoded path and decodes afterwards, so a "%2F" inside a segment doesn't
    // shift the parts. "/androidpublisher/v3/applications/com.acme/edits" gives "com.acme"; a path
    // that ends at "applications" gives an empty string.
    const QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts.at(i) == QLatin1String("applications"))
            return QUrl::fromPercentEncoding(parts.at(i + 1).toLatin1());
    }
    return {};
}

} // namespace PlayAddress
