/*
 * Finds or creates what signing an App Store build needs: a distribution or Mac installer
 * certificate, a bundle ID and a profile. Each step first lists what Apple has and reuses a match,
 * and asks for something new only when there is none. KeptIdentity ties the locally stored
 * certificate to Apple's list, by serial number or by content. New certificates go through one
 * path that makes the key, posts the request, packs a PKCS#12 file and saves it to its slot,
 * revoking the certificate if that fails. Callers need the certificate id and bundle resource id
 * before they can ask for a profile.
 */
#include "app/appstore/ASCSigningManager.h"

#include "app/appstore/ASCAddress.h"
#include "app/appstore/ASCDocument.h"
#include "app/appstore/ASCSigningAPI.h"
#include "app/appstore/CertificateFile.h"
#include "app/appstore/CertificateSigningRequest.h"
#include "app/core/Background.h"
#include "app/secrets/DerEncoder.h"
#include "app/secrets/RsaPrivateKey.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/Crypto.h"
#include "app/secrets/SigningSlots.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <exception>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/x509.h>

Q_LOGGING_CATEGORY(lcSigning, "brevano.appstore.signing")

using namespace Qt::Literals::StringLiterals;

namespace ASCSigningManager {

namespace {

constexpr qsizetype passwordLength = 24;

using SigningFailure = ASCSigningAPI::Failure;

// An empty reporter is allowed and drops the text, so callers that show no progress can pass none.
void report(const ProgressReporter &progress, const QString &text)
{
    if (progress)
        progress(text);
}

QJsonArray dataList(const QJsonObject &answer)
{
    return ASCDocument::arrayOrEmpty(answer, "data"_L1);
}

using ASCDocument::object;

// An internet date-time, with or without fractional seconds.
std::optional<QDateTime> internetDate(const QString &text)
{
    // Stricter than Qt's own parser, which also takes a bare date or a time without a zone and
    // would read the latter as local time.
    static const QRegularExpression form(
        u"\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})\\z"_s);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern only checks the shape: month 13 fits it, and this test is what turns it away.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The serial number inside a certificate (DER), in hexadecimal; empty when it cannot be read.
QString serialOf(const QByteArray &der)
{
    // d2i_X509 moves the pointer it is given past what it read, so it gets this local copy and not
    // the array's own pointer.
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *certificate = d2i_X509(nullptr, &bytes, long(der.size()));
    // Each step runs only if the one before gave something, so unreadable bytes end as an empty
    // serial. The serial number belongs to the certificate and is not freed separately.
    BIGNUM *number = certificate ? ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr) : nullptr;
    char *hex = number ? BN_bn2hex(number) : nullptr;
    // BN_bn2hex writes whole bytes, so a serial A1B arrives as "0A1B"; plainSerial takes the
    // leading zero off so that it can be compared with Apple's text.
    const QString serial = hex ? KeptIdentity::plainSerial(QString::fromLatin1(hex)) : QString();
    // The OpenSSL free functions accept null, so one clean-up serves success and every failed
    // step.
    OPENSSL_free(hex);
    BN_free(number);
    X509_free(certificate);
    // A failed parse leaves entries in this thread's OpenSSL error queue, where a later call could
    // mistake them for its own.
    ERR_clear_error();
    return serial;
}

QJsonObject certificateRequestBody(const QString &certificateType, const QString &requestPEM)
{
    const QJsonObject attributes {{u"certificateType"_s, certificateType}, {u"csrContent"_s, requestPEM}};
    const QJsonObject data {{u"type"_s, u"certificates"_s}, {u"attributes"_s, attributes}};
    return QJsonObject {{u"data"_s, data}};
}

// The key pair and request: RSA key generation takes a noticeable moment, so off the main thread.
QCoro::Task<CertificateSigningRequest::KeyAndRequest> makeRequest(QString commonName)
{
    // The name is captured by value because the work runs on another thread.
    auto work = [commonName] { return CertificateSigningRequest::make(commonName); };
    CertificateSigningRequest::KeyAndRequest made = co_await runInBackground(std::move(work));
    co_return made;
}

// The issued certificate's DER from "certificateContent", read leniently as base64.
std::optional<QByteArray> certificateBytes(const QJsonObject &attributes)
{
    const auto content = ASCDocument::string(attributes, "certificateContent"_L1);
    if (!content)
        return std::nullopt;
    const QByteArray der = QByteArray::fromBase64(content->toLatin1());
    // Text that decodes to nothing counts as no content, so callers never see an empty
    // certificate.
    return der.isEmpty() ? std::nullopt : std::optional(der);
}

// The PKCS#12 file of the certificate and its key under the password (certificate bag first).
QByteArray packPkcs12(
    const QByteArray &certificate, const RsaPrivateKey &key, const QString &password, const QString &friendlyName)
{
    namespace Der = DerEncoder;
    QByteArray keyDer;
    // Rethrown as the error type of the encoding helpers, with a stand-by text in case the key
    // error brings none.
    try {
        keyDer = key.privateKeyPkcs1Der();
    } catch (const RsaPrivateKey::Failure &error) {
        throw Der::KeyMaterialError(
            Der::KeyMaterialError::Kind::keygen, error.userMessage().isEmpty() ? u"unknown error"_s : error.userMessage());
    }
    QByteArray keyInfo = Der::privateKeyInfo(keyDer);
    // The raw key bytes are wiped as soon as the wrapped form exists; the wrapped form in turn is
    // wiped below, whether or not the encryption succeeds.
    Crypto::wipe(keyDer);
    // The same 20 random bytes go into both bags. Readers of PKCS#12 files use this id to tell
    // which key belongs to which certificate.
    const QByteArray localKeyId = Der::randomBytes(20);
    QByteArray keyBag;
    try {
        keyBag = Der::shroudedKeyBag(keyInfo, password, friendlyName, localKeyId);
    } catch (...) {
        // An exception would skip the wipe further down, so the plain key is cleared here before
        // the error goes on.
        Crypto::wipe(keyInfo);
        throw;
    }
    Crypto::wipe(keyInfo);
    const QByteArray certificateBag = Der::certBag(certificate, friendlyName, localKeyId);
    return Der::pfx(Der::derSequence({certificateBag}), Der::derSequence({keyBag}), password);
}

// The parts of Apple's answer that storing needs. The id is optional because it serves just to
// revoke the certificate if it cannot be kept.
struct IssuedCertificate
{
    // App Store Connect's id, when the answer gave one (needed to take the certificate back).
    std::optional<QString> id;
    QByteArray der;
    // Read when the record is built, for the certificate's name and serial number.
    QJsonObject attributes;
};

// Packs the new certificate and writes it to the slot. A certificate that cannot be kept would
// still count against Apple's limit, so it is revoked (best effort) before the failure goes on.
// What packing and storing a new certificate takes, handed over in one value.
struct NewCertificate
{
    // Used just for the revocation; packing and saving need no access to Apple.
    ASCUploader::Credentials credentials;
    IssuedCertificate issued;
    // The private half of the key pair the request was made with. Apple's answer does not contain
    // it, so without it the issued certificate could not sign.
    RsaPrivateKey key;
    QString friendlyName;
    // Becomes the record's file name when Apple's answer has no "name".
    QString defaultFileName;
    QUuid slot;
};

// The job is taken by value and so lives in the coroutine's frame, which keeps the reference to
// its issued part valid across every suspension.
QCoro::Task<SigningCertificate> packAndStore(NewCertificate job)
{
    const IssuedCertificate &issued = job.issued;
    // Kept in a variable because the revocation has to be awaited, and C++ forbids co_await inside
    // a catch block.
    std::exception_ptr failure;
    SigningCertificate record;
    try {
        const QString password = ReleaseKeystore::randomPassword(passwordLength);
        // The background work gets its own copies, so it does not depend on this coroutine's job.
        const QByteArray der = issued.der;
        const RsaPrivateKey key = job.key;
        const QString friendlyName = job.friendlyName;
        auto work = [der, key, password, friendlyName] { return packPkcs12(der, key, password, friendlyName); };
        QByteArray file = co_await runInBackground(std::move(work));
        record.p12Base64 = QString::fromLatin1(file.toBase64());
        record.p12Password = password;
        record.fileName = ASCDocument::string(issued.attributes, "name"_L1).value_or(job.defaultFileName);
        record.importedAt = QDateTime::currentDateTimeUtc();
        // Keeping Apple's spelling of the serial lets later runs recognise the certificate without
        // opening the .p12 file. When it is missing, KeptIdentity falls back to the content.
        record.ascSerialNumber = ASCDocument::string(issued.attributes, "serialNumber"_L1);
        // Saving belongs inside the try block: a refused write must lead to the revocation just as
        // a failed packing does.
        record.save(job.slot);
        co_return record;
    } catch (...) {
        failure = std::current_exception();
    }

    if (issued.id) {
        try {
            const QString path = u"/v1/certificates/"_s + *issued.id;
            co_await ASCSigningAPI::send(u"DELETE"_s, path, job.credentials);
            qCInfo(lcSigning) << "Revoked a new certificate that could not be stored";
        } catch (const std::exception &error) {
            // A failed revocation is just logged, so that the caller still receives the reason why
            // storing failed.
            qCWarning(lcSigning) << "Could not revoke a new certificate that could not be stored:" << error.what();
        }
    } else {
        qCWarning(lcSigning) << "A new certificate could not be stored and has no id to revoke it by";
    }
    // Reached on each path after a failure, so the caller never gets a half-filled record.
    std::rethrow_exception(failure);
}

} // namespace

// Brings serials from different sources to one spelling: " 00ab1 " becomes "AB1". The loop stops
// at one character, so "000" becomes "0" and not an empty text, which would mean no serial.
QString KeptIdentity::plainSerial(const QString &serial)
{
    QString text = serial.trimmed().toUpper();
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

// Tests the strongest evidence available in order: Apple's own serial as stored, then the
// certificate's bytes, then the serial read from those bytes. A default identity, with nothing
// stored, matches nothing.
bool KeptIdentity::matches(const QString &listedSerial, const std::optional<QByteArray> &listedDer) const
{
    // Compared exactly, as both texts came from App Store Connect. Empty texts are ruled out
    // first, or two missing serials would count as a match.
    if (serial && !serial->isEmpty() && !listedSerial.isEmpty() && listedSerial == *serial)
        return true;
    // The content is absent when a serial was stored, since of() then returns early; in that case
    // the serial alone decides.
    if (!der)
        return false;
    // When the listing carries content, it settles the matter either way and the serial is not
    // consulted.
    if (listedDer)
        return *listedDer == *der;
    // The listed serial is normalised here because derSerial already is: a listed "0a1b" equals a
    // derived "A1B".
    return !listedSerial.isEmpty() && plainSerial(listedSerial) == derSerial;
}

// Works out how the stored certificate can be recognised, opening its file only if no serial from
// Apple was kept. The noun is put into the error texts, so it should read well after "The kept".
QCoro::Task<KeptIdentity> KeptIdentity::of(std::optional<SigningCertificate> stored, QString noun)
{
    KeptIdentity identity;
    if (!stored)
        co_return identity;
    identity.serial = stored->ascSerialNumber;
    // With a serial at hand the file stays closed, so a wrong password or old encryption is not
    // noticed here. An incomplete record is not opened either.
    if (!stored->isComplete() || (stored->ascSerialNumber && !stored->ascSerialNumber->isEmpty()))
        co_return identity;
    const QByteArray file = QByteArray::fromBase64(stored->p12Base64.toLatin1());
    const QString password = stored->p12Password;
    // Opening involves password rounds, and their cost is set by the file, so it runs off the main
    // thread.
    auto work = [file, password] { return CertificateFile::open(file, password); };
    const CertificateFile::Opened opened = co_await runInBackground(std::move(work));
    using Verdict = CertificateFile::Verdict;
    // Each way of failing keeps its own reason, because the advice differs: enter the password
    // again, install a provider or export the file anew.
    switch (opened.verdict) {
    case Verdict::opens:
        break;
    case Verdict::wrongPassword:
        throw KeptCertificateError(KeptCertificateError::Reason::wrongPassword, noun);
    case Verdict::cannotVerify:
        throw KeptCertificateError(KeptCertificateError::Reason::cannotVerify, noun);
    case Verdict::tooManyRounds:
        throw KeptCertificateError(KeptCertificateError::Reason::tooManyRounds, noun);
    case Verdict::nestedTooDeep:
        throw KeptCertificateError(KeptCertificateError::Reason::nestedTooDeep, noun);
    case Verdict::needsLegacyProvider:
        throw KeptCertificateError(KeptCertificateError::Reason::needsLegacyProvider, noun);
    case Verdict::notACertificate:
        throw DamagedRecordError(noun);
    }
    // A file that opens but holds no certificate for its key cannot sign: as good as damaged.
    const QString serial = opened.certificate ? serialOf(*opened.certificate) : QString();
    if (serial.isEmpty())
        throw DamagedRecordError(noun);
    // Content and serial are set together and only after both proved readable, so matches() can
    // rely on derSerial whenever der is present.
    identity.der = opened.certificate;
    identity.derSerial = serial;
    co_return identity;
}

// Lets the signing check read listed content by the same rule as this code, so both recognise the
// kept certificate alike.
std::optional<QByteArray> listedContent(const QJsonObject &attributes)
{
    return certificateBytes(attributes);
}

// --- Failure --------------------------------------------------------------------------------

namespace {

QString keptCertificateText(KeptCertificateError::Reason reason, const QString &noun)
{
    using Reason = KeptCertificateError::Reason;
    switch (reason) {
    case Reason::wrongPassword:
        return u"The password kept with the "_s + noun
            + u" doesn't open it. Choose the .p12 file again and enter the password you set while exporting it."_s;
    case Reason::cannotVerify:
        return u"The kept "_s + noun + u" can't be opened here, so Brevano can't tell whether Apple still lists it."_s;
    case Reason::tooManyRounds:
        return u"The kept "_s + noun
            + u" asks for more password rounds than are checked here, so Brevano can't tell whether Apple still "
              u"lists it."_s;
    case Reason::nestedTooDeep:
        return u"The kept "_s + noun
            + u"'s parts are nested inside each other deeper than any exporting tool writes them, so Brevano can't "
              u"tell whether Apple still lists it. Export the certificate again and choose the new file."_s;
    case Reason::needsLegacyProvider:
        return u"The kept "_s + noun
            + u" uses the older .p12 encryption, and OpenSSL's legacy provider that opens it isn't installed on this "
              u"computer. Install it, or export the certificate again and choose the new file."_s;
    }
    // The switch names each reason, so this is reached only by a value outside the enumeration; it
    // also gives the function a return on every path.
    return {};
}

} // namespace

KeptCertificateError::KeptCertificateError(Reason reason, const QString &noun)
    : BrevanoError(keptCertificateText(reason, noun))
    , m_reason(reason)
{ }

// The base class is initialised before the members, so it receives the message before m_message
// moves it away.
Failure::Failure(Kind kind, const QString &description, QString message, QList<ExistingCertificate> certificates)
    : BrevanoError(description, message)
    , m_kind(kind)
    , m_message(std::move(message))
    , m_certificates(std::move(certificates))
{ }

Failure Failure::notPermitted(const QString &appleMessage)
{
    return Failure(Kind::notPermitted,
        u"This App Store Connect key isn't allowed to manage signing. Use a key with the App Manager role. Apple "
        u"said: "_s
            + appleMessage,
        appleMessage, {});
}

// Carries the listed certificates along so that the caller can offer them for revoking. There is
// no text from Apple, as this is found by counting and not by a refusal.
Failure Failure::certificateLimit(QList<ExistingCertificate> certificates)
{
    return Failure(Kind::certificateLimit,
        u"Your team is at Apple's limit for distribution certificates. Revoke one you no longer use, then try "
        u"again."_s,
        {}, std::move(certificates));
}

Failure Failure::apple(const QString &text)
{
    return Failure(Kind::apple, text, text, {});
}

// --- Operations -----------------------------------------------------------------------------

namespace {

// One listed certificate with its content, when the listing carries it.
struct Listed
{
    // Its isOurs flag is worked out from the content beside it; the content itself is dropped by
    // plain() before the list leaves this code.
    ExistingCertificate certificate;
    std::optional<QByteArray> der;
};

QList<ExistingCertificate> plain(const QList<Listed> &listed)
{
    QList<ExistingCertificate> out;
    for (const Listed &entry : listed)
        out.append(entry.certificate);
    return out;
}

// The team's distribution certificates, marking the kept one as ours.
QCoro::Task<QList<Listed>> listDistribution(ASCUploader::Credentials credentials, KeptIdentity kept)
{
    QJsonObject answer;
    try {
        answer = co_await ASCSigningAPI::send(
            u"GET"_s, u"/v1/certificates?filter[certificateType]=DISTRIBUTION&limit=200"_s, std::move(credentials));
    } catch (const SigningFailure &failure) {
        // Only a missing right is reworded as this namespace's Failure, with advice on the role.
        // Other refusals go on unchanged, so callers must expect both failure types.
        if (failure.kind() == SigningFailure::Kind::notPermitted)
            throw Failure::notPermitted(failure.errorDescription());
        throw;
    }

    QList<Listed> certificates;
    for (const QJsonValue &element : dataList(answer)) {
        const QJsonObject resource = element.toObject();
        const auto id = ASCDocument::string(resource, "id"_L1);
        const auto attributes = object(resource, "attributes"_L1);
        // Without an id a certificate could be neither revoked nor tied to a profile, so the entry
        // is of no use to callers. It does not count towards the limit either.
        if (!id || !attributes)
            continue;
        Listed entry;
        ExistingCertificate &certificate = entry.certificate;
        certificate.id = *id;
        // A missing serial becomes empty text, which matches() treats as no evidence, so such an
        // entry can still be recognised by its content.
        certificate.serialNumber = ASCDocument::string(*attributes, "serialNumber"_L1).value_or(QString());
        certificate.name = ASCDocument::string(*attributes, "name"_L1).value_or(u"Distribution certificate"_s);
        if (const auto expiration = ASCDocument::string(*attributes, "expirationDate"_L1))
            certificate.expirationDate = internetDate(*expiration);
        entry.der = certificateBytes(*attributes);
        certificate.isOurs = kept.matches(certificate.serialNumber, entry.der);
        certificates.append(entry);
    }
    co_return certificates;
}

} // namespace

QCoro::Task<QList<ExistingCertificate>> listDistributionCertificates(ASCUploader::Credentials credentials)
{
    // Throws when the record cannot be read or the keyring cannot tell, so the list is not shown
    // with the user's own certificate unmarked.
    const auto stored = SigningCertificate::readDistribution().valueOrThrow();
    KeptIdentity kept = co_await KeptIdentity::of(stored, u"distribution certificate"_s);
    co_return plain(co_await listDistribution(std::move(credentials), std::move(kept)));
}

// Reuses the kept certificate while Apple lists it and otherwise has a new one issued. The tests
// run before any key is made: reuse first, then the limit, then the request.
QCoro::Task<ResolvedCertificate> ensureDistributionCertificate(
    ASCUploader::Credentials credentials, QString commonName, ProgressReporter progress)
{
    report(progress, u"Checking your distribution certificate"_s);
    // One read of the stored record serves both the "ours" marks and the reuse check. A keyring
    // that cannot tell, or a record that cannot be read, ends here with its error: a new
    // certificate would replace the kept one.
    const auto stored = SigningCertificate::readDistribution().valueOrThrow();
    const KeptIdentity kept = co_await KeptIdentity::of(stored, u"distribution certificate"_s);
    const QList<Listed> listed = co_await listDistribution(credentials, kept);

    if (stored && stored->isComplete()) {
        // Must precede the limit test, or a team with two certificates would be refused even
        // though one of them is already kept here.
        for (const Listed &entry : listed) {
            if (entry.certificate.isOurs) {
                report(progress, u"Reusing the certificate you already have"_s);
                // The false tells the caller that this certificate was found and not newly issued;
                // the end of the function passes true.
                co_return ResolvedCertificate {entry.certificate.id, *stored, false};
            }
        }
    }
    // Apple allows two distribution certificates per team.
    if (listed.size() >= 2)
        throw Failure::certificateLimit(plain(listed));

    // A complete kept certificate that Apple no longer lists (revoked, or expired) can sign
    // nothing: it is replaced, and the user is told.
    const bool replacing = stored && stored->isComplete();
    // Getting here with a complete record means no listed entry matched it. Saving the new
    // certificate to the same slot then overwrites the old record, hence the notice.
    if (replacing)
        report(progress, u"Apple no longer lists the certificate you kept, so a new one takes its place"_s);
    report(progress, u"Asking Apple for a distribution certificate"_s);
    // The private key is made on this computer and only the request is posted, so it has to stay
    // in this variable until it is packed.
    CertificateSigningRequest::KeyAndRequest request = co_await makeRequest(commonName);
    const QJsonObject body = certificateRequestBody(u"DISTRIBUTION"_s, request.pem);
    const QJsonObject answer = co_await ASCSigningAPI::send(u"POST"_s, u"/v1/certificates"_s, credentials, body);

    // Each lookup depends on the one before, so a gap at any level ends as a missing id or content
    // in the test below.
    const auto data = object(answer, "data"_L1);
    const auto id = data ? ASCDocument::string(*data, "id"_L1) : std::nullopt;
    const auto attributes = data ? object(*data, "attributes"_L1) : std::nullopt;
    const auto der = attributes ? certificateBytes(*attributes) : std::nullopt;
    if (!id || !der)
        throw Failure::apple(u"App Store Connect issued a certificate the app couldn't read."_s);

    report(progress, u"Storing the certificate securely"_s);
    NewCertificate job {credentials, IssuedCertificate {id, *der, *attributes}, request.privateKey, u"distribution"_s,
        u"Apple Distribution"_s, SigningSlots::distributionCertificate()};
    SigningCertificate record = co_await packAndStore(std::move(job));
    // The record is moved out, and replacing tells the caller that an older kept certificate gave
    // way to this one.
    co_return ResolvedCertificate {*id, std::move(record), true, replacing};
}

// Same course as for the distribution certificate but for another type and slot, and without a
// count of its own: if Apple refuses another certificate, its answer ends the call.
QCoro::Task<SigningCertificate> ensureMacInstallerCertificate(
    ASCUploader::Credentials credentials, QString commonName, ProgressReporter progress)
{
    report(progress, u"Checking the certificate that signs the Mac package"_s);
    QJsonObject listed;
    try {
        listed = co_await ASCSigningAPI::send(
            u"GET"_s, u"/v1/certificates?filter[certificateType]=MAC_INSTALLER_DISTRIBUTION&limit=200"_s, credentials);
    } catch (const SigningFailure &failure) {
        if (failure.kind() == SigningFailure::Kind::notPermitted)
            throw Failure::notPermitted(failure.errorDescription());
        throw;
    }
    // As for the distribution certificate: what the keyring cannot tell, or cannot read, is not
    // replaced, and a certificate chosen as a file is known by its content.
    const auto stored = SigningCertificate::readMacInstaller().valueOrThrow();
    const KeptIdentity kept = co_await KeptIdentity::of(stored, u"Mac installer certificate"_s);
    // Without a complete record there is nothing to reuse, and the notice about a replaced
    // certificate would be wrong, so both are skipped.
    if (stored && stored->isComplete()) {
        for (const QJsonValue &element : dataList(listed)) {
            const auto attributes = object(element.toObject(), "attributes"_L1);
            if (!attributes)
                continue;
            const QString serial = ASCDocument::string(*attributes, "serialNumber"_L1).value_or(QString());
            if (kept.matches(serial, certificateBytes(*attributes)))
                co_return *stored;
        }
        report(progress, u"Apple no longer lists the Mac package certificate you kept, so a new one takes its place"_s);
    }

    report(progress, u"Asking Apple for a certificate to sign the Mac package"_s);
    CertificateSigningRequest::KeyAndRequest request = co_await makeRequest(commonName);
    const QJsonObject body = certificateRequestBody(u"MAC_INSTALLER_DISTRIBUTION"_s, request.pem);
    QJsonObject answer;
    try {
        answer = co_await ASCSigningAPI::send(u"POST"_s, u"/v1/certificates"_s, credentials, body);
    } catch (const SigningFailure &failure) {
        // The key may be allowed to list certificates but not to create them, so the request needs
        // the same rewording as the listing.
        if (failure.kind() == SigningFailure::Kind::notPermitted)
            throw Failure::notPermitted(failure.errorDescription());
        throw;
    }
    const auto data = object(answer, "data"_L1);
    const auto attributes = data ? object(*data, "attributes"_L1) : std::nullopt;
    const auto der = attributes ? certificateBytes(*attributes) : std::nullopt;
    // A missing id is accepted here, unlike for the distribution certificate, because the caller
    // gets just the record. It matters only if storing fails, when nothing could be revoked.
    if (!der)
        throw Failure::apple(u"App Store Connect issued a Mac package certificate the app couldn't read."_s);

    // Following data is sound at this point: der can be set only if attributes was found, and
    // attributes only if data was.
    NewCertificate job {credentials, IssuedCertificate {ASCDocument::string(*data, "id"_L1), *der, *attributes},
        request.privateKey, u"mac-installer"_s, u"Mac Installer Distribution"_s,
        SigningSlots::macInstallerCertificate()};
    SigningCertificate record = co_await packAndStore(std::move(job));
    co_return record;
}

// Returns Apple's resource id for the identifier, registering it if the lookup finds none. That
// id, and not the identifier text, is what a profile request needs.
QCoro::Task<QString> ensureBundleID(ASCUploader::Credentials credentials, QString identifier, QString name)
{
    // The identifier is encoded so that characters with a meaning in a query cannot change the
    // filter.
    const QString lookup
        = u"/v1/bundleIds?filter[identifier]="_s + ASCAddress::queryEncoded(identifier) + u"&limit=200"_s;
    const QJsonObject found = co_await ASCSigningAPI::send(u"GET"_s, lookup, credentials);
    for (const QJsonValue &element : dataList(found)) {
        const QJsonObject resource = element.toObject();
        const auto attributes = object(resource, "attributes"_L1);
        // The filter's answer is not taken on trust: an entry such as "com.example.app.widget"
        // does not pass for "com.example.app".
        if (!attributes || ASCDocument::string(*attributes, "identifier"_L1) != identifier)
            continue;
        if (const auto id = ASCDocument::string(resource, "id"_L1))
            co_return *id;
        // The right entry was found but has no usable id, so looking further is pointless and the
        // code goes on to register.
        break;
    }

    // Apple's record needs a name, so an empty one is replaced by the identifier itself.
    const QJsonObject attributes {
        {u"identifier"_s, identifier}, {u"name"_s, name.isEmpty() ? identifier : name}, {u"platform"_s, u"IOS"_s}};
    const QJsonObject data {{u"type"_s, u"bundleIds"_s}, {u"attributes"_s, attributes}};
    const QJsonObject body {{u"data"_s, data}};
    const QJsonObject created
        = co_await ASCSigningAPI::send(u"POST"_s, u"/v1/bundleIds"_s, std::move(credentials), body);
    const auto createdData = object(created, "data"_L1);
    if (const auto id = createdData ? ASCDocument::string(*createdData, "id"_L1) : std::nullopt)
        co_return *id;
    throw Failure::apple(u"Couldn't register "_s + identifier + u" with Apple."_s);
}

// Returns an active profile that covers both the bundle ID and the certificate, or creates one.
// The ids are App Store Connect resource ids, as given by ensureBundleID and the certificate
// steps.
QCoro::Task<AppStoreProfile> ensureAppStoreProfile(ASCUploader::Credentials credentials, QString bundleResourceID,
    QString certificateID, QString appName, AppleProfileKind kind, ProgressReporter progress)
{
    QString profileType;
    // Stays empty for iOS, which leaves the platform out of the profile's name.
    QString words;
    switch (kind) {
    case AppleProfileKind::ios:
        profileType = u"IOS_APP_STORE"_s;
        break;
    case AppleProfileKind::mac:
        profileType = u"MAC_APP_STORE"_s;
        words = u"Mac"_s;
        break;
    case AppleProfileKind::tv:
        profileType = u"TVOS_APP_STORE"_s;
        words = u"Apple TV"_s;
        break;
    }

    const QString query = u"/v1/profiles?filter[profileType]="_s + profileType + u"&include=certificates&limit=200"_s;
    const QJsonObject listed = co_await ASCSigningAPI::send(u"GET"_s, query, credentials);
    for (const QJsonValue &element : dataList(listed)) {
        const QJsonObject profile = element.toObject();
        const QJsonObject attributes = profile.value("attributes"_L1).toObject();
        const auto content = ASCDocument::string(attributes, "profileContent"_L1);
        const auto name = ASCDocument::string(attributes, "name"_L1);
        // An entry that is not active is no use for signing, and one without content or name could
        // not be returned, so these are passed over.
        if (ASCDocument::string(attributes, "profileState"_L1) != u"ACTIVE"_s || !content || !name)
            continue;
        const QJsonObject relationships = profile.value("relationships"_L1).toObject();
        const QJsonObject bundle = relationships.value("bundleId"_L1).toObject().value("data"_L1).toObject();
        if (ASCDocument::string(bundle, "id"_L1) != bundleResourceID)
            continue;
        bool includesCertificate = false;
        for (const QJsonValue &entry : relationships.value("certificates"_L1).toObject().value("data"_L1).toArray())
            includesCertificate
                = includesCertificate || ASCDocument::string(entry.toObject(), "id"_L1) == certificateID;
        // A profile works only with the certificates it lists. After a new certificate was issued,
        // older profiles fail this test and a new one is created.
        if (!includesCertificate)
            continue;
        report(progress, u"Reusing the existing App Store profile"_s);
        co_return AppStoreProfile {*name, *content};
    }

    report(progress, u"Creating an App Store profile"_s);
    // For an app called "Notes" this gives "Notes App Store" on iOS and "Notes Mac App Store" on
    // the Mac; without an app name the iOS profile is "App App Store".
    QString profileName = appName.isEmpty() ? u"App"_s : appName;
    if (!words.isEmpty())
        profileName += u' ' + words;
    profileName += u" App Store"_s;

    const QJsonObject attributes {{u"name"_s, profileName}, {u"profileType"_s, profileType}};
    const QJsonObject bundleData {{u"type"_s, u"bundleIds"_s}, {u"id"_s, bundleResourceID}};
    const QJsonObject certificateData {{u"type"_s, u"certificates"_s}, {u"id"_s, certificateID}};
    // A profile has one bundle ID but may have several certificates, so the first "data" is a
    // single object and the second an array, here with one entry.
    const QJsonObject relationships {{u"bundleId"_s, QJsonObject {{u"data"_s, bundleData}}},
        {u"certificates"_s, QJsonObject {{u"data"_s, QJsonArray {certificateData}}}}};
    const QJsonObject data {
        {u"type"_s, u"profiles"_s}, {u"attributes"_s, attributes}, {u"relationships"_s, relationships}};
    const QJsonObject body {{u"data"_s, data}};
    const QJsonObject created
        = co_await ASCSigningAPI::send(u"POST"_s, u"/v1/profiles"_s, std::move(credentials), body);

    // Missing levels turn into empty objects along this chain, so the content test below covers an
    // incomplete answer at any depth.
    const QJsonObject createdAttributes = created.value("data"_L1).toObject().value("attributes"_L1).toObject();
    const auto content = ASCDocument::string(createdAttributes, "profileContent"_L1);
    if (!content)
        throw Failure::apple(u"Apple created a profile the app couldn't read."_s);
    // The name Apple reports wins, since it is the one the profile really has; the requested name
    // is used when the answer leaves it out.
    co_return AppStoreProfile {ASCDocument::string(createdAttributes, "name"_L1).value_or(profileName), *content};
}

// Deletes one certificate by its resource id. Both a malformed id and an ordinary refusal throw
// the request layer's failure, while a missing right throws this namespace's own.
QCoro::Task<void> revokeCertificate(QString certificateID, ASCUploader::Credentials credentials)
{
    // The id becomes one path segment; anything that would turn the DELETE onto another resource
    // is refused before a request is made.
    static const QRegularExpression separators(uR"([/\\?#%])"_s);
    // The dot names matter because a URL may resolve them as the current or parent folder. The
    // percent sign is refused as it could bring in an escaped slash, as "%2F" does.
    if (certificateID.isEmpty() || certificateID == u"." || certificateID == u".."
        || certificateID.contains(separators))
        throw SigningFailure::badResponse(u"Bad App Store Connect URL."_s);
    try {
        const QString path = u"/v1/certificates/"_s + certificateID;
        co_await ASCSigningAPI::send(u"DELETE"_s, path, std::move(credentials));
    } catch (const SigningFailure &failure) {
        if (failure.kind() == SigningFailure::Kind::notPermitted)
            throw Failure::notPermitted(failure.errorDescription());
        throw;
    }
}

} // namespace ASCSigningManager
