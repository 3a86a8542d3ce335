/*
 * Moves one release between three forms: the live model object, a plain record and a JSON object.
 * A backup runs `capture` and then `encode`; a restore runs `decode` and then `makeRelease`. The
 * record stands between the two sides, so the JSON code never touches the model and a malformed
 * document is rejected before any release is built from it.
 */
#include "app/secrets/ReleaseBackup.h"

#include "app/model/Release.h"
#include "app/secrets/BackupCoding.h"

using BackupCoding::optional;
using BackupCoding::putText;
using BackupCoding::putUuid;
using BackupCoding::required;

// Copies values only, so the record does not refer back to the release. A new field has to be
// added here, in `makeRelease`, in `encode` and in `decode`; left out of one of them, it is lost
// on the way without an error.
ReleaseBackup ReleaseBackup::capture(const Release &release)
{
    ReleaseBackup backup;
    backup.id = release.id();
    backup.version = release.version();
    backup.buildNumber = release.buildNumber();
    backup.appStoreVersion = release.appStoreVersion();
    backup.appStoreBuildNumber = release.appStoreBuildNumber();
    backup.playStoreVersion = release.playStoreVersion();
    backup.playStoreBuildNumber = release.playStoreBuildNumber();
    backup.whatsNew = release.whatsNew();
    backup.whatsNewSeparated = release.whatsNewSeparated();
    backup.whatsNewPlay = release.whatsNewPlay();
    backup.promoText = release.promoText();
    backup.templateID = release.templateID();
    backup.status = release.status();
    backup.createdAt = release.createdAt();
    backup.updatedAt = release.updatedAt();
    backup.appleDevicePlansData = release.appleDevicePlansData();
    return backup;
}

std::shared_ptr<Release> ReleaseBackup::makeRelease() const
{
    Release::Values values;
    // The stored id is not used, so restoring the same backup twice gives releases with different
    // ids instead of two claims on one.
    values.id = QUuid::createUuid();
    values.version = version;
    values.buildNumber = buildNumber;
    values.appStoreVersion = appStoreVersion;
    values.appStoreBuildNumber = appStoreBuildNumber;
    values.playStoreVersion = playStoreVersion;
    values.playStoreBuildNumber = playStoreBuildNumber;
    values.whatsNew = whatsNew;
    values.whatsNewSeparated = whatsNewSeparated;
    values.whatsNewPlay = whatsNewPlay;
    values.promoText = promoText;
    values.templateID = templateID;
    values.status = status;
    values.createdAt = createdAt;
    values.updatedAt = updatedAt;
    auto release = Release::make(std::move(values));
    // The device plans are not among the values handed to `make`, so they are set on the finished
    // release. An absent value is passed on as absent.
    release->setAppleDevicePlansData(appleDevicePlansData);
    return release;
}

QJsonObject ReleaseBackup::encode() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), BackupCoding::uuid(id));
    object.insert(QStringLiteral("version"), version);
    putText(object, QStringLiteral("buildNumber"), buildNumber);
    putText(object, QStringLiteral("appStoreVersion"), appStoreVersion);
    putText(object, QStringLiteral("appStoreBuildNumber"), appStoreBuildNumber);
    putText(object, QStringLiteral("playStoreVersion"), playStoreVersion);
    putText(object, QStringLiteral("playStoreBuildNumber"), playStoreBuildNumber);
    object.insert(QStringLiteral("whatsNew"), toJson(whatsNew));
    object.insert(QStringLiteral("whatsNewSeparated"), whatsNewSeparated);
    object.insert(QStringLiteral("whatsNewPlay"), toJson(whatsNewPlay));
    object.insert(QStringLiteral("promoText"), toJson(promoText));
    putUuid(object, QStringLiteral("templateID"), templateID);
    // Stored as the status's raw text, which `decode` maps back. Changing a raw text makes
    // `decode` reject documents that already carry the old one.
    object.insert(QStringLiteral("status"), rawValue(status));
    // The text form holds whole seconds in UTC, so a fraction of a second in the captured time
    // does not survive encoding and decoding.
    object.insert(QStringLiteral("createdAt"), BackupCoding::date(createdAt));
    object.insert(QStringLiteral("updatedAt"), BackupCoding::date(updatedAt));
    // The bytes are opaque here and JSON has no binary type, so they travel as Base64: the bytes
    // 1, 2, 3 become "AQID". Base64 is pure ASCII, which makes the Latin-1 conversion lossless.
    if (appleDevicePlansData)
        object.insert(QStringLiteral("appleDevicePlansData"), QString::fromLatin1(appleDevicePlansData->toBase64()));
    return object;
}

// Fills a local record and returns it only at the end, so an error in any field throws and the
// caller never sees a half-filled release.
ReleaseBackup ReleaseBackup::decode(const QJsonValue &value)
{
    // Needed because `toObject` turns any other value into an empty object, which would hide the
    // real cause.
    if (!value.isObject())
        throw JsonDecodeError(QStringLiteral("expected a release object"));
    const QJsonObject object = value.toObject();
    ReleaseBackup backup;
    required(object, QStringLiteral("id"), [&](const QJsonValue &json) { backup.id = BackupCoding::uuidFrom(json); });
    required(object, QStringLiteral("version"), [&](const QJsonValue &json) { fromJson(json, backup.version); });
    // The optional fields use the `fromJson` form that returns a value, and assigning it is what
    // makes the field present. The plain fields are filled in place by the two-argument form.
    optional(object, QStringLiteral("buildNumber"),
        [&](const QJsonValue &json) { backup.buildNumber = fromJson<QString>(json); });
    optional(object, QStringLiteral("appStoreVersion"),
        [&](const QJsonValue &json) { backup.appStoreVersion = fromJson<QString>(json); });
    optional(object, QStringLiteral("appStoreBuildNumber"),
        [&](const QJsonValue &json) { backup.appStoreBuildNumber = fromJson<QString>(json); });
    optional(object, QStringLiteral("playStoreVersion"),
        [&](const QJsonValue &json) { backup.playStoreVersion = fromJson<QString>(json); });
    optional(object, QStringLiteral("playStoreBuildNumber"),
        [&](const QJsonValue &json) { backup.playStoreBuildNumber = fromJson<QString>(json); });
    required(object, QStringLiteral("whatsNew"), [&](const QJsonValue &json) { fromJson(json, backup.whatsNew); });
    required(object, QStringLiteral("whatsNewSeparated"),
        [&](const QJsonValue &json) { fromJson(json, backup.whatsNewSeparated); });
    required(
        object, QStringLiteral("whatsNewPlay"), [&](const QJsonValue &json) { fromJson(json, backup.whatsNewPlay); });
    required(object, QStringLiteral("promoText"), [&](const QJsonValue &json) { fromJson(json, backup.promoText); });
    optional(object, QStringLiteral("templateID"),
        [&](const QJsonValue &json) { backup.templateID = BackupCoding::uuidFrom(json); });
    required(object, QStringLiteral("status"), [&](const QJsonValue &json) {
        // A value that is not text and a text that names no status both end as an empty optional,
        // so one check covers them. The number 3, for instance, throws; it does not fall back to
        // the record's default of draft.
        const auto status = json.isString() ? fromRaw<ReleaseStatus>(json.toString()) : std::nullopt;
        if (!status)
            throw JsonDecodeError(QStringLiteral("not a release status"));
        backup.status = *status;
    });
    required(object, QStringLiteral("createdAt"),
        [&](const QJsonValue &json) { backup.createdAt = BackupCoding::dateFrom(json); });
    required(object, QStringLiteral("updatedAt"),
        [&](const QJsonValue &json) { backup.updatedAt = BackupCoding::dateFrom(json); });
    optional(object, QStringLiteral("appleDevicePlansData"), [&](const QJsonValue &json) {
        // Without this check a number would pass as valid, since `toString` gives an empty text
        // for it and that decodes to zero bytes.
        if (!json.isString())
            throw JsonDecodeError(QStringLiteral("expected Base64 text"));
        // Strict decoding is requested because the default skips characters outside the alphabet:
        // "AQ!ID" would be taken as "AQID", while here it is rejected.
        auto decoded
            = QByteArray::fromBase64Encoding(json.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonDecodeError(QStringLiteral("not Base64"));
        // Kept as raw bytes; whether they form readable device plans is not checked at this point.
        backup.appleDevicePlansData = *decoded;
    });
    return backup;
}
