#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/BrevanoError.h"
#include "app/secrets/AppleProfileKind.h"
#include "app/secrets/SigningRecords.h"

#include <QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Obtains what a cloud build needs to sign an app for the App Store, through App Store Connect:
// the Apple Distribution and Mac installer certificates with their private keys (packed as
// PKCS#12 with a generated password into the profile's two shared certificate slots), the
// bundle ID registration and an App Store provisioning profile. A stored certificate is reused
// while App Store Connect still lists its serial number. Stateless; main thread; every request
// goes through ASCSigningAPI.
namespace ASCSigningManager {

// One distribution certificate of the Apple team as App Store Connect lists it.
struct ExistingCertificate
{
    QString id;
    // "Distribution certificate" when the listing has no name.
    QString name;
    // Empty when the listing has none.
    QString serialNumber;
    std::optional<QDateTime> expirationDate;
    // The stored distribution record holds this certificate.
    bool isOurs = false;

    friend bool operator==(const ExistingCertificate &, const ExistingCertificate &) = default;
};

struct ResolvedCertificate
{
    // App Store Connect's resource id; the profile is tied to it.
    QString ascID;
    // The record now in the distribution slot.
    SigningCertificate stored;
    // Issued by this call rather than reused.
    bool created = false;
    // A kept certificate that Apple no longer lists was replaced by the new one.
    bool replaced = false;
};

// A provisioning profile as App Store Connect gives it.
struct AppStoreProfile
{
    QString name;
    // The signed profile, base64, exactly as answered.
    QString content;

    friend bool operator==(const AppStoreProfile &, const AppStoreProfile &) = default;
};

class Failure : public BrevanoError
{
public:
    enum class Kind { notPermitted, certificateLimit, apple };

    static Failure notPermitted(const QString &appleMessage);
    static Failure certificateLimit(QList<ExistingCertificate> certificates);
    static Failure apple(const QString &text);

    Kind kind() const noexcept { return m_kind; }
    // Apple's message (`notPermitted`) or the shown text (`apple`).
    const QString &message() const noexcept { return m_message; }
    // The team's certificates, for `certificateLimit`.
    const QList<ExistingCertificate> &certificates() const noexcept { return m_certificates; }
    const QString &errorDescription() const noexcept { return userMessage(); }

private:
    Failure(Kind kind, const QString &description, QString message, QList<ExistingCertificate> certificates);
    Kind m_kind;
    QString m_message;
    QList<ExistingCertificate> m_certificates;
};

// A kept certificate whose file does not open here, for a reason other than damage. Its text
// names the certificate (`noun`) and says why.
class KeptCertificateError : public BrevanoError
{
public:
    enum class Reason {
        wrongPassword, // the password kept with it does not open it
        cannotVerify, // a .p12 this computer cannot open
        tooManyRounds, // it asks for more password rounds than are tried
        nestedTooDeep, // its parts nest deeper than any exporting tool writes them
        needsLegacyProvider, // the older layout, and OpenSSL's legacy provider is not installed
    };
    KeptCertificateError(Reason reason, const QString &noun);
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// How the kept certificate is found in Apple's list: by its recorded serial or, for a certificate
// the user chose as a .p12 file (kept without Apple's serial), by the certificate inside the file.
struct KeptIdentity
{
    std::optional<QString> serial;
    // The certificate inside the file, as DER, and its serial number in hexadecimal.
    std::optional<QByteArray> der;
    QString derSerial;

    // The identity of a kept record; the file is opened (its password rounds bounded) off the main
    // thread. A complete record without a serial whose file does not open cannot be recognised, and
    // must not be replaced unasked: it throws DamagedRecordError (naming `noun`) when the file is no
    // .p12 or holds no certificate for its key, else KeptCertificateError with the reason.
    static QCoro::Task<KeptIdentity> of(std::optional<SigningCertificate> stored, QString noun);
    // Whether a listed certificate (its serial, and its content when the listing carries it) is this one.
    bool matches(const QString &listedSerial, const std::optional<QByteArray> &listedDer) const;
    // A serial as Apple writes it: hexadecimal, letter case and leading zeros aside.
    static QString plainSerial(const QString &serial);
};
// The certificate's DER from a listing's "certificateContent", read leniently as base64.
std::optional<QByteArray> listedContent(const QJsonObject &attributes);

// A short sentence before each step, on the main thread.
using ProgressReporter = std::function<void(const QString &)>;

QCoro::Task<QList<ExistingCertificate>> listDistributionCertificates(ASCUploader::Credentials credentials);

// The distribution certificate in the slot while App Store Connect lists it, else a new one
// (refused with `certificateLimit` when the team already holds two). A kept certificate is known
// by its serial at Apple or, when it was chosen as a file and has none, by the certificate inside
// its PKCS#12 file; only one Apple no longer lists is replaced, and the progress says so. A kept
// record that cannot be read throws DamagedRecordError, one whose file does not open here
// KeptCertificateError: no new certificate is asked for while the kept one may still be good.
QCoro::Task<ResolvedCertificate> ensureDistributionCertificate(
    ASCUploader::Credentials credentials, QString commonName, ProgressReporter progress);

// The Mac installer certificate in its slot while App Store Connect lists it, else a new one.
QCoro::Task<SigningCertificate> ensureMacInstallerCertificate(
    ASCUploader::Credentials credentials, QString commonName, ProgressReporter progress);

// The bundle ID's resource id, registering the identifier (as an iOS bundle ID, named `name`
// or the identifier) when App Store Connect has none that matches exactly.
QCoro::Task<QString> ensureBundleID(ASCUploader::Credentials credentials, QString identifier, QString name);

// An active App Store profile of the kind for the bundle ID that includes the certificate, or a
// new one named after the app.
QCoro::Task<AppStoreProfile> ensureAppStoreProfile(ASCUploader::Credentials credentials, QString bundleResourceID,
    QString certificateID, QString appName, AppleProfileKind kind, ProgressReporter progress);

// Revokes a certificate at Apple; stored records are left as they are.
QCoro::Task<void> revokeCertificate(QString certificateID, ASCUploader::Credentials credentials);

} // namespace ASCSigningManager
