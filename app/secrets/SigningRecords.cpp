/*
 * Turns signing certificates and provisioning profiles into JSON records and back, and reads a few
 * facts out of a profile file. Saving goes through toJson() to SecretRecordCoding, which stores
 * the bytes in a slot; reading comes back through fromJson(), whose JsonDecodeError turns into a
 * "damaged" answer there. readProfileName() and readBundleID() don't touch the keyring: they cut
 * the XML property list out of the file's bytes and walk it.
 */
#include "app/secrets/SigningRecords.h"

#include "app/model/JsonCoding.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/secrets/SigningSlots.h"

#include <QJsonObject>
#include <QVariant>
#include <QVariantMap>
#include <QXmlStreamReader>

namespace {

// Real profiles nest a handful of levels; a crafted file must not exhaust the stack.
constexpr int maxPlistDepth = 32;

// Reads one value of an XML property list whose start element is current; false on bad input,
// also when containers nest deeper than maxPlistDepth.
bool readPlistValue(QXmlStreamReader &xml, QVariant &out, int depth = 0)
{
    const QStringView name = xml.name();
    // The outermost value has depth 0, so containers at depths 0 to 31 are read and a 33rd nested
    // one is refused. Plain values don't nest and need no limit.
    if ((name == u"dict" || name == u"array") && depth >= maxPlistDepth)
        return false;
    if (name == u"dict") {
        QVariantMap map;
        while (xml.readNextStartElement()) {
            // A dict alternates key and value. Any other element in a key's place makes the whole
            // list bad.
            if (xml.name() != u"key")
                return false;
            const QString key = xml.readElementText();
            // A last key with no value ends up here too, since the next thing read is the dict's
            // end.
            if (xml.hasError() || !xml.readNextStartElement())
                return false;
            QVariant value;
            if (!readPlistValue(xml, value, depth + 1))
                return false;
            // A repeated key replaces the earlier value, so the last one counts.
            map.insert(key, value);
        }
        out = map;
    } else if (name == u"array") {
        QVariantList list;
        while (xml.readNextStartElement()) {
            QVariant value;
            if (!readPlistValue(xml, value, depth + 1))
                return false;
            list.append(value);
        }
        out = list;
    } else if (name == u"true" || name == u"false") {
        // The name is a view into the reader's buffer, so it is compared before the reader moves
        // on.
        out = name == u"true";
        xml.skipCurrentElement();
    } else if (name == u"string" || name == u"integer" || name == u"real" || name == u"date" || name == u"data") {
        // Only text values are looked at; the others are kept as their text in a tagged form.
        const bool isString = name == u"string";
        // Reads on to the end tag, which is why isString is worked out first. A child element
        // inside the text is an error, caught at the end.
        const QString text = xml.readElementText();
        // A one-element list marks a value that was no string: <integer>5</integer> becomes ["5"],
        // so a later check for QString turns it down.
        out = isString ? QVariant(text) : QVariant(QVariantList {text});
    } else {
        return false;
    }
    // The loops above end in the same way at a closing tag and at broken XML; this tells a
    // complete container from a cut one.
    return !xml.hasError();
}

std::optional<QVariantMap> embeddedPlist(const QByteArray &file)
{
    // A signed profile carries its property list as plain text between binary signature data, so
    // the list is found by its first and last tags.
    const qsizetype start = file.indexOf("<?xml");
    if (start < 0)
        return std::nullopt;
    const qsizetype end = file.indexOf("</plist>", start);
    if (end < 0)
        return std::nullopt;
    // The 8 is the length of "</plist>". With the start at 60 and the end tag at 500, 448 bytes
    // are taken, up to and including byte 507.
    QXmlStreamReader xml(file.mid(start, end + 8 - start));
    // Steps into the plist element and then to its first child; an empty plist has none and gives
    // nothing.
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return std::nullopt;
    QVariant top;
    if (!readPlistValue(xml, top) || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return top.toMap();
}

} // namespace

QJsonValue toJson(const SigningCertificate &certificate)
{
    QJsonObject object {{QStringLiteral("p12Base64"), certificate.p12Base64},
        {QStringLiteral("p12Password"), certificate.p12Password},
        {QStringLiteral("importedAt"), SecretRecordCoding::secondsSinceReference(certificate.importedAt)}};
    JsonCoding::writeOptional(object, QStringLiteral("fileName"), certificate.fileName);
    JsonCoding::writeOptional(object, QStringLiteral("ascSerialNumber"), certificate.ascSerialNumber);
    return object;
}

void fromJson(const QJsonValue &json, SigningCertificate &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a certificate record"));
    const QJsonObject object = json.toObject();
    // Filled apart and moved over last, so a record that throws halfway leaves the caller's object
    // as it was.
    SigningCertificate certificate;
    JsonCoding::readRequired(object, QStringLiteral("p12Base64"), certificate.p12Base64);
    JsonCoding::readRequired(object, QStringLiteral("p12Password"), certificate.p12Password);
    JsonCoding::readOptional(object, QStringLiteral("fileName"), certificate.fileName);
    JsonCoding::readOptional(object, QStringLiteral("ascSerialNumber"), certificate.ascSerialNumber);
    // A missing date is no number either and throws. 86400 reads as 2001-01-02 00:00 UTC.
    certificate.importedAt
        = SecretRecordCoding::dateFromSeconds(object.value(QStringLiteral("importedAt")), QStringLiteral("importedAt"));
    out = std::move(certificate);
}

QJsonValue toJson(const IOSProvisioningProfile &profile)
{
    QJsonObject object {
        {QStringLiteral("profileBase64"), profile.profileBase64}, {QStringLiteral("profileName"), profile.profileName}};
    JsonCoding::writeOptional(object, QStringLiteral("fileName"), profile.fileName);
    return object;
}

void fromJson(const QJsonValue &json, IOSProvisioningProfile &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a provisioning profile record"));
    const QJsonObject object = json.toObject();
    IOSProvisioningProfile profile;
    JsonCoding::readRequired(object, QStringLiteral("profileBase64"), profile.profileBase64);
    JsonCoding::readRequired(object, QStringLiteral("profileName"), profile.profileName);
    JsonCoding::readOptional(object, QStringLiteral("fileName"), profile.fileName);
    out = std::move(profile);
}

RecordRead<SigningCertificate> SigningCertificate::readDistribution()
{
    return SecretRecordCoding::read<SigningCertificate>(
        SigningSlots::distributionCertificate(), QStringLiteral("distribution certificate"));
}

RecordRead<SigningCertificate> SigningCertificate::readMacInstaller()
{
    return SecretRecordCoding::read<SigningCertificate>(
        SigningSlots::macInstallerCertificate(), QStringLiteral("Mac installer certificate"));
}

void SigningCertificate::save(const QUuid &slot) const
{
    SecretRecordCoding::save(toJson(*this), slot);
}

RecordRead<IOSProvisioningProfile> IOSProvisioningProfile::read(const QUuid &slot)
{
    // To read what save() wrote for a mac or tv profile, pass the slot from
    // SigningSlots::provisioningProfile(); the bare target id is the iOS slot.
    return SecretRecordCoding::read<IOSProvisioningProfile>(slot, QStringLiteral("provisioning profile"));
}

void IOSProvisioningProfile::save(const QUuid &target, AppleProfileKind kind) const
{
    SecretRecordCoding::save(toJson(*this), SigningSlots::provisioningProfile(target, kind));
}

std::optional<QString> IOSProvisioningProfile::readProfileName(const QByteArray &file)
{
    const auto plist = embeddedPlist(file);
    if (!plist)
        return std::nullopt;
    const QVariant name = plist->value(QStringLiteral("Name"));
    // A missing name is an invalid QVariant and fails the same test as one of another type.
    if (name.typeId() != QMetaType::QString)
        return std::nullopt;
    return name.toString();
}

std::optional<QString> IOSProvisioningProfile::readBundleID(const QByteArray &file)
{
    const auto plist = embeddedPlist(file);
    if (!plist)
        return std::nullopt;
    const QVariant entitlements = plist->value(QStringLiteral("Entitlements"));
    if (entitlements.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant identifier = entitlements.toMap().value(QStringLiteral("application-identifier"));
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    // "ABCDE12345.com.example.app" gives "com.example.app". An identifier that is empty or has a
    // single piece gives an empty string, not nullopt.
    QStringList pieces = identifier.toString().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeFirst();
    return pieces.join(QLatin1Char('.'));
}
