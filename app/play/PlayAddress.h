#pragma once

#include "app/core/BrevanoError.h"

#include <QString>
#include <QStringView>
#include <QUrl>

// A request to Google Play that must not be sent because one of its pieces (package name,
// language, image type, id) would change the address it goes to.
class PlayRequestError : public BrevanoError
{
public:
    explicit PlayRequestError(QString userMessage, QString detail = {});
};

// The addresses of Google's Play peers. Base URLs are settings whose defaults are Google's own
// endpoints; every outside piece that goes into a path is checked and percent-encoded here, so no
// package name, language, id or track name can step out of its path segment.
namespace PlayAddress {

QString publisherBaseKey();
QString reportingBaseKey();
QString tokenEndpointKey();

QUrl publisherBase();
QUrl reportingBase();
// Where the assertion goes when a key file names no token_uri.
QUrl defaultTokenEndpoint();

// Google's own token hosts; a key file's token_uri must be https on one of them.
bool isGoogleTokenEndpoint(const QUrl &url);

// An Android application id: two or more dot-separated segments, each a letter followed by
// letters, digits or underscores.
bool isPackageName(QStringView text);
// The languages Google Play accepts for listings, as this program maps project codes to them.
bool isKnownLanguage(QStringView text);
// A language tag as Google spells it in its own answers (letters and digits, "-" between).
bool isLanguageTag(QStringView text);
// The listing image types of the Android Publisher API.
bool isImageType(QStringView text);

// Which languages an address may carry: those the publisher sends from a project, or any
// well-formed tag that Google itself returned.
enum class Languages { known, asGoogleSpellsThem };

// Throw PlayRequestError when the piece is not acceptable.
void requirePackageName(const QString &package);
void requireLanguage(const QString &language, Languages rule);
void requireImageType(const QString &imageType);

// One path segment, percent-encoded; an empty piece is refused.
QString segment(const QString &piece, const QString &what);

// The base URL (without a trailing "/") followed by an encoded path and query.
QUrl join(const QUrl &base, const QString &encodedPathAndQuery);

// "/androidpublisher/v3/applications/" + package (checked and encoded).
QString applicationPath(const QString &package);
// applicationPath + "/edits/" + edit.
QString editPath(const QString &package, const QString &edit);
// editPath + "/listings/" + language.
QString listingPath(const QString &package, const QString &edit, const QString &language, Languages rule);
// listingPath + "/" + image type.
QString imagePath(
    const QString &package, const QString &edit, const QString &language, const QString &imageType, Languages rule);

// The package name in an Android Publisher address: the segment after "applications".
QString packageInAddress(const QUrl &url);

} // namespace PlayAddress
