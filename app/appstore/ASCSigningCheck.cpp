/*
 * Judges how ready an Apple team is for automatic signing and words the finding for the user. The
 * run function lists the certificates, looks for an App Store profile, compares the locally kept
 * certificate with the list and returns at the first finding that settles the verdict, so the
 * order of its tests is part of its meaning. Reads go through a small GET helper whose CheckError
 * separates a refused key from other HTTP trouble. The separate permission probe uses
 * ASCSigningAPI::send and reads the kind of refusal.
 */
#include "app/appstore/ASCSigningCheck.h"

#include "app/appstore/ASCSigningManager.h"

#include "app/appstore/ASCDocument.h"
#include "app/appstore/ASCSigningAPI.h"
#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/secrets/SigningRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcSigningCheck, "brevano.appstore.signingcheck")

using namespace Qt::Literals::StringLiterals;

namespace ASCSigningCheck {

namespace {

// Half the 60 seconds that ASCSigningAPI::send allows, and applied to each read separately, so a
// full run can wait longer than this.
constexpr auto checkTimeout = std::chrono::seconds(30);

// How a read of the check failed; other failures (token, transport) pass as they are.
class CheckError : public BrevanoError
{
public:
    // A refused key needs its own kind because it leads to advice to import a certificate, while
    // http ends as an unknown verdict.
    enum class Kind { http, forbidden };

    static CheckError http(const QString &text) { return CheckError(Kind::http, text); }
    static CheckError forbidden() { return CheckError(Kind::forbidden, u"forbidden"_s); }

    Kind kind() const noexcept { return m_kind; }

private:
    CheckError(Kind kind, const QString &text)
        : BrevanoError(text, text)
        , m_kind(kind)
    { }
    Kind m_kind;
};

using ASCDocument::arrayOrEmpty;

// References are enough here because callers await the result at once: a path built in the call
// lives until that full expression ends.
QCoro::Task<QJsonObject> get(const ASCUploader::Credentials &credentials, const QString &path)
{
    const QString bearer = ASCSigningAPI::token(credentials);
    const auto address = ASCSigningAPI::url(path);
    if (!address)
        throw CheckError::http(u"bad URL"_s);
    HttpRequest request(*address, "GET");
    request.timeout = checkTimeout;
    request.setHeader("Authorization", "Bearer " + bearer.toLatin1());
    const HttpResponse response = co_await Telemetry::data(std::move(request));
    if (!response.isHttp())
        throw CheckError::http(u"non-HTTP response"_s);
    // Must come before the general status test, which would otherwise report 401 and 403 as plain
    // HTTP errors and lose the advice on manual signing.
    if (response.status == 401 || response.status == 403)
        throw CheckError::forbidden();
    if (!response.isSuccess())
        throw CheckError::http(u"App Store Connect returned HTTP "_s + QString::number(response.status) + u"."_s);
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    co_return document.isObject() ? document.object() : QJsonObject();
}

// What is needed to recognise the kept certificate in Apple's list: a serial number, empty when
// the listing gives none, and the content when it can be read.
struct ListedCertificate
{
    QString name;
    QString serialNumber;
    std::optional<QByteArray> der;
};

QCoro::Task<QList<ListedCertificate>> listCertificates(const ASCUploader::Credentials &credentials)
{
    // Asks for both distribution types in one request and reads a single answer of up to 200
    // entries.
    const QJsonObject answer = co_await get(
        credentials, u"/v1/certificates?filter[certificateType]=DISTRIBUTION,IOS_DISTRIBUTION&limit=200"_s);
    QList<ListedCertificate> certificates;
    for (const QJsonValue &element : arrayOrEmpty(answer, "data"_L1)) {
        const QJsonObject attributes = element.toObject().value("attributes"_L1).toObject();
        const QJsonValue name = attributes.value("name"_L1);
        // Entries without a name are left out, so they count neither towards the total shown nor
        // towards the limit test in run.
        if (!name.isString())
            continue;
        const QJsonValue serial = attributes.value("serialNumber"_L1);
        certificates.append({name.toString(), serial.isString() ? serial.toString() : QString(),
            ASCSigningManager::listedContent(attributes)});
    }
    co_return certificates;
}

QCoro::Task<bool> profileExists(const ASCUploader::Credentials &credentials, const QString &bundleID)
{
    // No bundle ID can match no profile, so the request is spared.
    if (bundleID.isEmpty())
        co_return false;
    const QJsonObject answer
        = co_await get(credentials, u"/v1/profiles?filter[profileType]=IOS_APP_STORE&include=bundleId&limit=200"_s);
    // The identifier is not in the profiles themselves but in the bundle ID resources that the
    // query asks to have included. The type test keeps other included resources from matching by
    // chance.
    for (const QJsonValue &element : arrayOrEmpty(answer, "included"_L1)) {
        const QJsonObject resource = element.toObject();
        const QJsonValue identifier = resource.value("attributes"_L1).toObject().value("identifier"_L1);
        if (resource.value("type"_L1) == u"bundleIds"_s && identifier.isString() && identifier.toString() == bundleID)
            co_return true;
    }
    co_return false;
}

} // namespace

QCoro::Task<Result> run(ASCUploader::Credentials credentials, QString bundleID)
{
    QList<ListedCertificate> certificates;
    try {
        certificates = co_await listCertificates(credentials);
    } catch (const CheckError &error) {
        // The key was refused the listing itself, so the profile lookup is pointless and the check
        // ends with the count at 0.
        if (error.kind() == CheckError::Kind::forbidden) {
            co_return Result {
                Verdict::needsManualSigning(u"This App Store Connect key isn't allowed to manage signing "
                                            u"certificates, so Xcode can't create one during a build. Import a "
                                            u"certificate and profile instead and the key is only used to upload."_s),
                0, false};
        }
        co_return Result {Verdict::unknown(error.userMessage()), 0, false};
    } catch (const std::exception &error) {
        co_return Result {Verdict::unknown(UserFacing::report(error, UserFacing::Activity::network)), 0, false};
    }

    bool hasProfile = false;
    // A failed lookup is logged and treated as no profile found; the certificates alone can still
    // decide the verdict.
    try {
        hasProfile = co_await profileExists(credentials, bundleID);
    } catch (const std::exception &error) {
        qCInfo(lcSigningCheck) << "App Store profile lookup failed:" << error.what();
    }

    const int count = int(certificates.size());
    // Tested before the keyring is read: with nothing listed, a kept certificate could not match
    // anyway.
    if (count == 0) {
        co_return Result {Verdict::warning(u"Your team has no distribution certificate yet. Automatic signing will "
                                           u"try to create one on the first build, which needs a key with the App "
                                           u"Manager role."_s),
            count, hasProfile};
    }
    // A kept certificate that cannot be read, or whose file does not open here, is named: it is
    // not one Apple has stopped listing, and connecting would stop at it.
    const auto read = SigningCertificate::readDistribution();
    // Both bad states are answered as verdicts before valueOrThrow is called, since there is no
    // handler around that call and an exception would leave run.
    if (read.isDamaged())
        co_return Result {Verdict::warning(read.damagedText()), count, hasProfile};
    if (read.cannotTell())
        co_return Result {Verdict::unknown(read.describe()), count, hasProfile};
    const std::optional<SigningCertificate> stored = read.valueOrThrow();
    if (stored && stored->isComplete()) {
        // A certificate chosen as a file is known by its content.
        std::optional<ASCSigningManager::KeptIdentity> kept;
        try {
            // May have to open the kept .p12 file, which throws for a wrong password or damaged
            // content; that text becomes the warning.
            kept = co_await ASCSigningManager::KeptIdentity::of(stored, u"distribution certificate"_s);
        } catch (const BrevanoError &error) {
            co_return Result {Verdict::warning(error.userMessage()), count, hasProfile};
        }
        for (const ListedCertificate &certificate : certificates) {
            // The profile flag reports what the lookup found: a matching certificate says
            // nothing about whether a profile exists.
            if (kept->matches(certificate.serialNumber, certificate.der))
                co_return Result {Verdict::looksFine(), count, hasProfile};
        }
    }
    // Reached only if no listed certificate is the kept one. Two or more leave no room for a new
    // one, while a single foreign certificate falls through to the profile test.
    if (count >= 2) {
        co_return Result {Verdict::warning(u"Your team already holds "_s + QString::number(count)
                              + u" distribution certificates, Apple's limit. When you connect, pick one to replace "
                                u"and the app makes a new one for you. Or use a certificate you already have."_s),
            count, hasProfile};
    }
    // Here exactly one certificate is listed and it was not recognised as the kept one, so the
    // profile decides between fine and warning.
    if (hasProfile)
        co_return Result {Verdict::looksFine(), count, true};
    co_return Result {Verdict::warning(u"No App Store provisioning profile exists for "_s
                          + (bundleID.isEmpty() ? u"this app"_s : bundleID)
                          + u" yet. The app makes one when you connect, which needs a key with the App Manager "
                            u"role."_s),
        count, false};
}

// Learns the role by posting a request that is invalid on purpose. A 403 means the key may not
// create certificates; a complaint about the content, such as a 409, means it got past that
// question.
QCoro::Task<std::optional<bool>> canManageCertificates(ASCUploader::Credentials credentials)
{
    // Not a certificate request, so App Store Connect refuses it; how it refuses tells the role.
    const QJsonObject attributes {{u"certificateType"_s, u"DISTRIBUTION"_s}, {u"csrContent"_s, u"not-a-request"_s}};
    const QJsonObject data {{u"type"_s, u"certificates"_s}, {u"attributes"_s, attributes}};
    const QJsonObject body {{u"data"_s, data}};
    try {
        co_await ASCSigningAPI::send(u"POST"_s, u"/v1/certificates"_s, std::move(credentials), body);
        // An accepted request proves the right just as well as a refusal of the content does.
        co_return true;
    } catch (const ASCSigningAPI::Failure &failure) {
        switch (failure.kind()) {
        case ASCSigningAPI::Failure::Kind::notPermitted:
            co_return false;
        case ASCSigningAPI::Failure::Kind::rejected:
            co_return true;
        case ASCSigningAPI::Failure::Kind::badResponse:
            // No usable address or no HTTP answer says nothing about the role, so the caller gets
            // none instead of a guess.
            co_return std::nullopt;
        }
    } catch (const std::exception &error) {
        qCInfo(lcSigningCheck) << "Certificate permission probe failed:" << error.what();
    }
    co_return std::nullopt;
}

} // namespace ASCSigningCheck
