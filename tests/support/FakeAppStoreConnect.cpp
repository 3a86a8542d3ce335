/*
 * Plays the App Store Connect web API in memory: tests seed resources into one table, the server's
 * handler answers requests from it, and read-back methods show what the client did. A request
 * passes through respond(), which takes the mutex, to dispatch(), which serves upload parts,
 * checks the token and hands signing paths to dispatchSigning(). The mutex is not recursive, and
 * newID(), insert() and both dispatch methods expect it to be held, so they must not call the
 * seeding or read-back methods. An upload runs in order: POST reserves it, PUTs deliver its parts,
 * PATCH commits it.
 */
#include "tests/support/FakeAppStoreConnect.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {

namespace {

// Copies the bytes out of a memory BIO. The pointer from BIO_get_mem_data still belongs to the
// BIO, so the copy has to be taken before the caller frees it.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(length));
}

// Builds the JSON:API error shape with a single entry. The status goes out twice, as the HTTP
// status and as text inside the entry, so 409 also appears as "409" in the body.
FakeResponse errorDocument(int status, const QString &code, const QString &title, const QString &detail)
{
    const QJsonObject entry {
        {u"status"_s, QString::number(status)}, {u"code"_s, code}, {u"title"_s, title}, {u"detail"_s, detail}};
    return FakeResponse::json(
        status, QJsonDocument(QJsonObject {{u"errors"_s, QJsonArray {entry}}}).toJson(QJsonDocument::Compact));
}

FakeResponse jsonAnswer(int status, const QJsonObject &document)
{
    return FakeResponse::json(status, QJsonDocument(document).toJson(QJsonDocument::Compact));
}

QByteArray base64UrlDecode(const QByteArray &text)
{
    // Strict decoding: one bad character gives an empty result, not a partial one. An empty header
    // or claims part then parses to an empty object and fails the comparisons in dispatch(), and
    // an empty signature fails the length check in verifyES256().
    const auto result
        = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

// Checks a JWT's ES256 signature with OpenSSL. The token carries two raw 32-byte big-endian
// numbers, r then s, while EVP_DigestVerify wants them as a DER structure, so the signature is
// re-encoded first.
bool verifyES256(const QByteArray &publicPem, const QByteArray &message, const QByteArray &raw)
{
    // r and s take 32 bytes each; the fixed offsets below would read past the end of anything
    // shorter.
    if (raw.size() != 64)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    ECDSA_SIG *signature = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes over both numbers, so freeing the signature frees them too; freeing
    // them separately would be a double free.
    ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is released
    // with OPENSSL_free at the end.
    unsigned char *der = nullptr;
    const int derLength = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    BIO *bio = BIO_new_mem_buf(publicPem.constData(), int(publicPem.size()));
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bool ok = false;
    // A public key that does not parse, or a signature that does not encode, leaves the result
    // false; the frees below accept null.
    if (key && derLength > 0) {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
            && EVP_DigestVerify(context, der, size_t(derLength),
                   reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
                == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    OPENSSL_free(der);
    return ok;
}

QJsonObject resourceObject(const QString &type, const QString &id, const QJsonObject &attributes)
{
    return QJsonObject {{u"type"_s, type}, {u"id"_s, id}, {u"attributes"_s, attributes}};
}

// Which relationship of a created resource names its parent.
QString parentRelationship(const QString &type)
{
    // Doubles as the list of types that a plain POST may create: dispatch() answers 404 for a type
    // with no entry here. Certificates, bundle ids and profiles are missing because
    // dispatchSigning() creates them.
    static const QHash<QString, QString> parents {
        {u"appStoreVersionLocalizations"_s, u"appStoreVersion"_s},
        {u"appInfoLocalizations"_s, u"appInfo"_s},
        {u"appScreenshotSets"_s, u"appStoreVersionLocalization"_s},
        {u"appPreviewSets"_s, u"appStoreVersionLocalization"_s},
        {u"appAssetLibraryPlacements"_s, u"appStoreVersionLocalization"_s},
        {u"appScreenshots"_s, u"appScreenshotSet"_s},
        {u"appPreviews"_s, u"appPreviewSet"_s},
        {u"appAssetLibraryImages"_s, u"assetLibrary"_s},
    };
    return parents.value(type);
}

} // namespace

// All state the server's handler and the test share. Each member is read and written with the
// mutex held.
struct FakeAppStoreConnect::Impl
{
    mutable std::mutex mutex;
    // One counter serves all resource types, so ids never repeat even where their prefixes are the
    // same.
    int counter = 0;
    // Looked up by id. A QHash has no useful order, so the order of listings comes from
    // insertionOrder; a resource must be added to and removed from both together.
    QHash<QString, Resource> resources;
    QStringList insertionOrder;
    // Kept apart from insertionOrder because a client can reorder a set's screenshots. Seeding,
    // POST, PATCH and DELETE all have to keep it in step with the screenshots.
    QHash<QString, QStringList> setOrder; // screenshot set -> screenshot ids in order
    // App info id to the locales it accepts. An app info without an entry accepts any locale.
    QHash<QString, QStringList> enabledLocales;
    QSet<QString> refusedDisplayTypes;
    // Largest length of one upload part. It stays at 1 or more, since the loop that plans the
    // parts advances by it.
    qint64 partSize = 5 * 1024 * 1024;
    // The states that successive reads of one preview report, in order; the last one repeats. The
    // default is complete at the first read.
    QList<QJsonObject> previewStates {QJsonObject {{u"state"_s, u"COMPLETE"_s}}};
    QStringList imageStates {u"COMPLETE"_s};
    // How many times each preview or image has been read, which picks its next state. One table
    // serves both kinds because ids are unique across types.
    QHash<QString, int> stateReads;
    // When false, parts are still counted and hashed but their bytes are dropped, so a large
    // upload need not stay in memory.
    bool keepPartBodies = true;
    bool recordRequests = true;
    std::optional<QString> appsNextOverride;
    QHash<QString, Upload> uploads;
    // The running MD5 of each upload, added together with its entry in uploads; code that finds an
    // upload relies on its hash being here as well.
    QHash<QString, std::shared_ptr<QCryptographicHash>> hashes;
    QStringList uploadOrder;
    // Accepted tokens only, each once, in the order first seen.
    QStringList tokens;
    // A list per profile, which Resource::related cannot hold, as it keeps one id per relationship
    // name.
    QHash<QString, QStringList> profileCertificates; // profile -> certificate ids
    QList<IssuedCertificate> issued;
    QStringList revoked;
    // Made when the first certificate is issued and then reused, so all certificates of one fake
    // come from the same CA key.
    std::shared_ptr<EVP_PKEY> caKey;
    // Raised before each use, so the first certificate issued gets 4F1A00000001 as its serial
    // text.
    quint64 serialCounter = 0x4F1A00000000ULL;
    // Counts every request that is not an upload part, those refused for a bad token included.
    int apiRequests = 0;
    int partRequests = 0;

    // Finds resources of one type under one parent by walking insertionOrder, so results come in
    // creation order. Resources without a parent are found by passing an empty parent. The caller
    // holds the mutex.
    QStringList childrenOf(const QString &type, const QString &parentID) const
    {
        QStringList out;
        for (const QString &id : insertionOrder) {
            // value() returns a copy; binding it to a const reference keeps that copy alive to the
            // end of the loop body.
            const Resource &r = resources.value(id);
            if (r.type == type && r.parentID == parentID)
                out.append(id);
        }
        return out;
    }
};

// Makes a fresh P-256 key pair for the account, keeps both halves as PEM and routes all requests
// to respond(). The client signs with the private half, and dispatch() verifies with the public
// one.
FakeAppStoreConnect::FakeAppStoreConnect()
    : d(std::make_unique<Impl>())
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        throw std::runtime_error("fake App Store Connect: key generation failed");
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase, so the PEM is unencrypted and a client can load it directly.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    m_privatePem = QString::fromLatin1(drain(bio));
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    m_publicPem = drain(bio);
    BIO_free(bio);
    EVP_PKEY_free(key);

    // One catch-all pattern per method: the paths are told apart in dispatch(), not by the server.
    // The handlers capture this, so the object must stay at the same address while the server can
    // call them.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        m_server.on(QString::fromLatin1(method), u".*"_s, [this](const RecordedRequest &r) { return respond(r); });
}

// Defined here because the unique_ptr can only destroy Impl where its definition is visible.
FakeAppStoreConnect::~FakeAppStoreConnect() = default;

// Joins up to six characters of the given word and the next count: "version" as the third id gives
// "versio-3". The prefix only helps reading; the number is what makes ids unique. The caller holds
// the mutex.
QString FakeAppStoreConnect::newID(const QString &type)
{
    return type.left(6) + u'-' + QString::number(++d->counter);
}

QString FakeAppStoreConnect::insert(Resource resource)
{
    // The id is copied out first, because the resource is moved into the table on the next line
    // and its own id may be empty afterwards.
    const QString id = resource.id;
    d->resources.insert(id, std::move(resource));
    d->insertionOrder.append(id);
    return id;
}

// --- Seeding ------------------------------------------------------------------------------------

QString FakeAppStoreConnect::addApp(const QString &bundleID, const std::optional<QString> &name)
{
    std::lock_guard lock(d->mutex);
    QJsonObject attributes {{u"bundleId"_s, bundleID}};
    // An app seeded without a name has no name attribute at all, which a client sees differently
    // from an empty one.
    if (name)
        attributes.insert(u"name"_s, *name);
    // Apps have no parent, and GET /v1/apps finds them by that.
    return insert({u"apps"_s, newID(u"apps"_s), {}, attributes, {}});
}

QString FakeAppStoreConnect::addVersion(
    const QString &appID, const QString &platform, const QString &state, const QString &createdDate)
{
    std::lock_guard lock(d->mutex);
    QJsonObject attributes {{u"platform"_s, platform}, {u"appStoreState"_s, state}};
    if (!createdDate.isEmpty())
        attributes.insert(u"createdDate"_s, createdDate);
    return insert({u"appStoreVersions"_s, newID(u"version"_s), appID, attributes, {}});
}

QString FakeAppStoreConnect::addVersionLocalization(const QString &versionID, const QString &locale)
{
    std::lock_guard lock(d->mutex);
    return insert(
        {u"appStoreVersionLocalizations"_s, newID(u"vloc"_s), versionID, QJsonObject {{u"locale"_s, locale}}, {}});
}

QString FakeAppStoreConnect::addAppInfo(const QString &appID, const QString &state)
{
    std::lock_guard lock(d->mutex);
    return insert({u"appInfos"_s, newID(u"info"_s), appID, QJsonObject {{u"appStoreState"_s, state}}, {}});
}

// Seeding skips the checks a POST goes through, so a test can set up a locale that the enabled
// list would refuse or that is already there.
QString FakeAppStoreConnect::addAppInfoLocalization(const QString &appInfoID, const QString &locale)
{
    std::lock_guard lock(d->mutex);
    return insert({u"appInfoLocalizations"_s, newID(u"iloc"_s), appInfoID, QJsonObject {{u"locale"_s, locale}}, {}});
}

void FakeAppStoreConnect::setEnabledLocales(const QString &appInfoID, const QStringList &locales)
{
    std::lock_guard lock(d->mutex);
    d->enabledLocales.insert(appInfoID, locales);
}

QString FakeAppStoreConnect::addScreenshotSet(const QString &localizationID, const QString &displayType)
{
    std::lock_guard lock(d->mutex);
    return insert({u"appScreenshotSets"_s, newID(u"sset"_s), localizationID,
        QJsonObject {{u"screenshotDisplayType"_s, displayType}}, {}});
}

// Seeds a finished screenshot, with its image asset in place and no upload record behind it, so
// uploads() does not list it.
QString FakeAppStoreConnect::addScreenshot(
    const QString &setID, const std::optional<QString> &checksum, int width, int height)
{
    std::lock_guard lock(d->mutex);
    // The id is made ahead of insert() because the file name and the image URL both contain it.
    const QString id = newID(u"shot"_s);
    QJsonObject attributes {{u"fileName"_s, id + u".png"_s},
        {u"imageAsset"_s,
            QJsonObject {{u"templateUrl"_s, u"https://images.example/"_s + id + u"/{w}x{h}bb.{f}"_s},
                {u"width"_s, width}, {u"height"_s, height}}}};
    if (checksum)
        attributes.insert(u"sourceFileChecksum"_s, *checksum);
    insert({u"appScreenshots"_s, id, setID, attributes, {}});
    // Screenshot listings are read from setOrder; without this line the screenshot would exist but
    // appear in no set.
    d->setOrder[setID].append(id);
    return id;
}

QString FakeAppStoreConnect::addPreviewSet(const QString &localizationID, const QString &previewType)
{
    std::lock_guard lock(d->mutex);
    return insert(
        {u"appPreviewSets"_s, newID(u"pset"_s), localizationID, QJsonObject {{u"previewType"_s, previewType}}, {}});
}

QString FakeAppStoreConnect::addPreview(const QString &setID)
{
    std::lock_guard lock(d->mutex);
    return insert({u"appPreviews"_s, newID(u"preview"_s), setID, QJsonObject {}, {}});
}

QString FakeAppStoreConnect::addAssetLibrary(const QString &appID)
{
    std::lock_guard lock(d->mutex);
    return insert({u"appAssetLibraries"_s, newID(u"library"_s), appID, QJsonObject {}, {}});
}

QString FakeAppStoreConnect::addPlacement(
    const QString &localizationID, const QString &placementType, const QString &imageID)
{
    std::lock_guard lock(d->mutex);
    Resource r {u"appAssetLibraryPlacements"_s, newID(u"place"_s), localizationID,
        QJsonObject {{u"placementType"_s, placementType}, {u"placementGroup"_s, u"DEFAULT_PROFILE"_s}}, {}};
    // Stored under the same relationship name a POST would use, so placements() reads seeded and
    // created ones alike.
    r.related.insert(u"image"_s, imageID);
    return insert(r);
}

// Makes a later POST of a screenshot set with this display type fail with 409. addScreenshotSet()
// does not look at this list.
void FakeAppStoreConnect::refuseDisplayType(const QString &displayType)
{
    std::lock_guard lock(d->mutex);
    d->refusedDisplayTypes.insert(displayType);
}

void FakeAppStoreConnect::setPartSize(qint64 bytes)
{
    std::lock_guard lock(d->mutex);
    // At least 1: with 0 the loop that plans the upload parts would never reach the end of the
    // file.
    d->partSize = std::max<qint64>(1, bytes);
}

void FakeAppStoreConnect::setPreviewStates(const QList<QJsonObject> &states)
{
    std::lock_guard lock(d->mutex);
    d->previewStates = states;
}

void FakeAppStoreConnect::setImageStates(const QStringList &states)
{
    std::lock_guard lock(d->mutex);
    d->imageStates = states;
}

void FakeAppStoreConnect::setKeepPartBodies(bool keep)
{
    std::lock_guard lock(d->mutex);
    d->keepPartBodies = keep;
}

void FakeAppStoreConnect::setRecordRequests(bool record)
{
    std::lock_guard lock(d->mutex);
    d->recordRequests = record;
}

// Replaces the next link of GET /v1/apps, for tests of how a client treats a link it did not
// expect. It is used only when there is a further page, so the test needs more apps than the page
// limit.
void FakeAppStoreConnect::setAppsNextLinkOverride(const QString &url)
{
    std::lock_guard lock(d->mutex);
    d->appsNextOverride = url;
}

// --- Reading back -------------------------------------------------------------------------------

QList<FakeAppStoreConnect::Upload> FakeAppStoreConnect::uploads() const
{
    std::lock_guard lock(d->mutex);
    QList<Upload> out;
    for (const QString &id : d->uploadOrder)
        out.append(d->uploads.value(id));
    return out;
}

std::optional<FakeAppStoreConnect::Upload> FakeAppStoreConnect::upload(const QString &id) const
{
    std::lock_guard lock(d->mutex);
    if (!d->uploads.contains(id))
        return std::nullopt;
    return d->uploads.value(id);
}

// The set's current order as the client last arranged it, which can differ from the order of
// creation.
QStringList FakeAppStoreConnect::screenshotIDs(const QString &setID) const
{
    std::lock_guard lock(d->mutex);
    return d->setOrder.value(setID);
}

QStringList FakeAppStoreConnect::previewIDs(const QString &setID) const
{
    std::lock_guard lock(d->mutex);
    return d->childrenOf(u"appPreviews"_s, setID);
}

QStringList FakeAppStoreConnect::screenshotSetIDs(const QString &localizationID) const
{
    std::lock_guard lock(d->mutex);
    return d->childrenOf(u"appScreenshotSets"_s, localizationID);
}

QStringList FakeAppStoreConnect::children(const QString &type, const QString &parentID) const
{
    std::lock_guard lock(d->mutex);
    return d->childrenOf(type, parentID);
}

// Merges the given attributes into the resource: named ones are replaced, others stay. An unknown
// id is ignored.
void FakeAppStoreConnect::setAttributes(const QString &id, const QJsonObject &attributes)
{
    std::lock_guard lock(d->mutex);
    auto found = d->resources.find(id);
    if (found == d->resources.end())
        return;
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        found->attributes.insert(it.key(), it.value());
}

// An unknown id gives an empty object, the same as a resource without attributes.
QJsonObject FakeAppStoreConnect::attributes(const QString &id) const
{
    std::lock_guard lock(d->mutex);
    return d->resources.value(id).attributes;
}

QList<FakeAppStoreConnect::Placement> FakeAppStoreConnect::placements(const QString &localizationID) const
{
    std::lock_guard lock(d->mutex);
    QList<Placement> out;
    for (const QString &id : d->childrenOf(u"appAssetLibraryPlacements"_s, localizationID)) {
        const Resource &r = d->resources.value(id);
        // The image id is empty when the placement names no image.
        out.append({id, r.attributes.value(u"placementType"_s).toString(), r.related.value(u"image"_s)});
    }
    return out;
}

QStringList FakeAppStoreConnect::tokens() const
{
    std::lock_guard lock(d->mutex);
    return d->tokens;
}

// Upload parts are left out and counted by partRequestCount() instead, so the two numbers never
// overlap.
int FakeAppStoreConnect::apiRequestCount() const
{
    std::lock_guard lock(d->mutex);
    return d->apiRequests;
}

int FakeAppStoreConnect::partRequestCount() const
{
    std::lock_guard lock(d->mutex);
    return d->partRequests;
}

// --- Answers ------------------------------------------------------------------------------------

FakeResponse FakeAppStoreConnect::respond(const RecordedRequest &request)
{
    // The answer is built and the setting read under one lock. The server's recorded requests are
    // cleared only after it is released, so the mutex is not held during that call.
    FakeResponse response;
    bool record = true;
    {
        std::lock_guard lock(d->mutex);
        response = dispatch(request);
        record = d->recordRequests;
    }
    if (!record)
        m_server.clearRequests();
    return response;
}

// Answers one request with the mutex already held. The order matters: upload parts come before the
// token check because they carry no token, and the token check comes before any look at the
// resources.
FakeResponse FakeAppStoreConnect::dispatch(const RecordedRequest &request)
{
    static const QRegularExpression partPath(uR"(^/upload/([^/]+)/(\d+)$)"_s);
    const QString method = request.method.toUpper();
    const QString path = request.path;

    // Parts: Apple's storage takes them without the API token.
    if (const auto m = partPath.match(path); m.hasMatch()) {
        ++d->partRequests;
        const QString id = m.captured(1);
        // Only PUT to a reserved upload is taken. The part has been counted by now, so
        // partRequestCount() includes refused ones.
        if (method != u"PUT" || !d->uploads.contains(id))
            return FakeResponse::text(404, "no such upload");
        Upload &upload = d->uploads[id];
        upload.parts += 1;
        upload.received += request.body.size();
        // Stays true once any part has carried the header, so a test can prove that the API token
        // never went to the storage address.
        upload.authorizationOnParts = upload.authorizationOnParts || request.hasHeader("Authorization");
        // Parts are hashed as they arrive and the part number in the path is not used, so
        // receivedMD5 equals the file's MD5 only if the parts come in file order.
        d->hashes[id]->addData(request.body);
        if (d->keepPartBodies)
            upload.bytes += request.body;
        return FakeResponse::text(200, "");
    }

    ++d->apiRequests;
    // Every API request carries a token signed by the account's key.
    const QByteArray authorization = request.header("Authorization");
    // A JWT is three base64url pieces joined by dots: header, claims and signature. A missing
    // "Bearer " prefix gives no pieces and ends in the 401 below.
    const QList<QByteArray> pieces
        = authorization.startsWith("Bearer ") ? authorization.mid(7).split('.') : QList<QByteArray> {};
    bool authorized = pieces.size() == 3;
    if (authorized) {
        const QJsonObject header = QJsonDocument::fromJson(base64UrlDecode(pieces.at(0))).object();
        const QJsonObject claims = QJsonDocument::fromJson(base64UrlDecode(pieces.at(1))).object();
        // The signing client mints a ten-minute token per request; the others keep a 20-minute one.
        const qint64 lifetime = claims.value(u"exp"_s).toInteger() - claims.value(u"iat"_s).toInteger();
        const bool signingPath = path.startsWith(u"/v1/certificates") || path.startsWith(u"/v1/bundleIds")
            || path.startsWith(u"/v1/profiles");
        // The signature covers the first two pieces exactly as sent, still encoded and with the
        // dot between them; encoding the parsed JSON again could change bytes and break it.
        authorized = header.value(u"alg"_s) == u"ES256"_s && header.value(u"kid"_s) == keyID()
            && header.value(u"typ"_s) == u"JWT"_s && claims.value(u"iss"_s) == issuerID()
            && claims.value(u"aud"_s) == u"appstoreconnect-v1"_s
            && (lifetime == 600 || (lifetime == 1200 && !signingPath))
            && verifyES256(m_publicPem, pieces.at(0) + '.' + pieces.at(1), base64UrlDecode(pieces.at(2)));
    }
    if (!authorized) {
        return errorDocument(401, u"NOT_AUTHORIZED"_s, u"Authentication credentials are missing or invalid."_s,
            u"Provide a properly configured and signed bearer token."_s);
    }
    // Recorded only after the check, so tokens() shows how many different valid tokens the client
    // made and whether it reused them.
    const QString token = QString::fromLatin1(authorization.mid(7));
    if (!d->tokens.contains(token))
        d->tokens.append(token);

    QJsonObject body;
    // For other methods the body stays an empty object, and the code below reads it without
    // asking.
    if (method == u"POST" || method == u"PATCH") {
        if (!request.header("Content-Type").startsWith("application/json"))
            return errorDocument(415, u"UNSUPPORTED_MEDIA_TYPE"_s, u"Unsupported media type"_s, u"Send JSON."_s);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return errorDocument(400, u"PARAMETER_ERROR.INVALID"_s, u"Invalid JSON"_s, u"The body is not JSON."_s);
        body = document.object();
    }

    // Has to come after the token and body checks, because dispatchSigning() does neither.
    if (path.startsWith(u"/v1/certificates") || path.startsWith(u"/v1/bundleIds") || path.startsWith(u"/v1/profiles"))
        return dispatchSigning(request, body);

    // Answers with the resources in the order of the ids given; callers do the filtering, sorting
    // and paging first.
    const auto list = [&](const QStringList &ids) {
        QJsonArray data;
        for (const QString &id : ids) {
            const Resource &r = d->resources.value(id);
            data.append(resourceObject(r.type, r.id, r.attributes));
        }
        return jsonAnswer(200, QJsonObject {{u"data"_s, data}, {u"links"_s, QJsonObject {}}});
    };
    const auto single = [&](const QString &id) {
        const Resource &r = d->resources.value(id);
        return jsonAnswer(200, QJsonObject {{u"data"_s, resourceObject(r.type, r.id, r.attributes)}});
    };
    const auto notFound = [&]() {
        return errorDocument(
            404, u"NOT_FOUND"_s, u"The specified resource does not exist"_s, u"There is no resource with this id."_s);
    };
    // Also compares the type, so the id of a version used in an apps path gives 404.
    const auto exists = [&](const QString &id, const QString &type) {
        return d->resources.contains(id) && d->resources.value(id).type == type;
    };

    // Holds the captures of the latest matches() call. The next call overwrites them, so a branch
    // must read its captures before it tests another pattern.
    QRegularExpressionMatch m;
    const auto matches = [&](const QString &pattern) {
        // Anchored at both ends, so "/v1/apps" does not match "/v1/apps/apps-1/appInfos" and the
        // order of the branches below does not matter for such paths.
        m = QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(path);
        return m.hasMatch();
    };

    if (method == u"GET") {
        if (matches(u"/v1/apps"_s)) {
            const QString bundle = request.query.queryItemValue(u"filter[bundleId]"_s, QUrl::FullyDecoded);
            // A missing or unreadable limit reads as 0 and becomes 1, so a client that sends no
            // limit gets one app per page.
            const int limit = std::max(1, request.query.queryItemValue(u"limit"_s).toInt());
            // The cursor is the index of the first app on the page, and a missing one starts at 0.
            const int cursor = request.query.queryItemValue(u"cursor"_s).toInt();
            QStringList ids = d->childrenOf(u"apps"_s, QString());
            if (request.query.hasQueryItem(u"filter[bundleId]"_s)) {
                ids.removeIf([&](const QString &id) {
                    return d->resources.value(id).attributes.value(u"bundleId"_s).toString() != bundle;
                });
            }
            const QStringList page = ids.mid(cursor, limit);
            FakeResponse answer = list(page);
            QJsonObject document = QJsonDocument::fromJson(answer.body).object();
            QJsonObject links;
            // With five apps and a limit of 2, cursors 0 and 2 get next links to 2 and 4; at
            // cursor 4 the sum is 6, so there is no link and the client stops.
            if (cursor + limit < ids.size()) {
                QUrl next = baseUrl();
                next.setPath(u"/v1/apps"_s);
                next.setQuery(u"limit=%1&cursor=%2"_s.arg(limit).arg(cursor + limit));
                links.insert(u"next"_s, d->appsNextOverride.value_or(next.toString()));
            }
            document.insert(u"links"_s, links);
            // The total counts all apps that pass the filter, not just those on this page.
            document.insert(u"meta"_s, QJsonObject {{u"paging"_s, QJsonObject {{u"total"_s, ids.size()}}}});
            return jsonAnswer(200, document);
        }
        if (matches(u"/v1/apps/([^/]+)/appStoreVersions"_s)) {
            if (!exists(m.captured(1), u"apps"_s))
                return notFound();
            QStringList ids = d->childrenOf(u"appStoreVersions"_s, m.captured(1));
            const QString platform = request.query.queryItemValue(u"filter[platform]"_s);
            // Optional here: without the filter the versions of all platforms are listed.
            if (!platform.isEmpty()) {
                ids.removeIf([&](const QString &id) {
                    return d->resources.value(id).attributes.value(u"platform"_s).toString() != platform;
                });
            }
            return list(ids.mid(0, std::max(1, request.query.queryItemValue(u"limit"_s).toInt())));
        }
        // Unlike the versions above, an unknown app gives an empty list here and not a 404.
        if (matches(u"/v1/apps/([^/]+)/appInfos"_s))
            return list(d->childrenOf(u"appInfos"_s, m.captured(1)));
        if (matches(u"/v1/apps/([^/]+)/assetLibrary"_s)) {
            const QStringList libraries = d->childrenOf(u"appAssetLibraries"_s, m.captured(1));
            if (libraries.isEmpty())
                return notFound();
            return single(libraries.first());
        }
        if (matches(u"/v1/appStoreVersions/([^/]+)/appStoreVersionLocalizations"_s))
            return list(d->childrenOf(u"appStoreVersionLocalizations"_s, m.captured(1)));
        if (matches(u"/v1/appInfos/([^/]+)/appInfoLocalizations"_s))
            return list(d->childrenOf(u"appInfoLocalizations"_s, m.captured(1)));
        if (matches(u"/v1/appStoreVersionLocalizations/([^/]+)/appScreenshotSets"_s))
            return list(d->childrenOf(u"appScreenshotSets"_s, m.captured(1)));
        if (matches(u"/v1/appStoreVersionLocalizations/([^/]+)/appPreviewSets"_s))
            return list(d->childrenOf(u"appPreviewSets"_s, m.captured(1)));
        if (matches(u"/v1/appStoreVersionLocalizations/([^/]+)/placements"_s)) {
            QStringList ids = d->childrenOf(u"appAssetLibraryPlacements"_s, m.captured(1));
            const QString type = request.query.queryItemValue(u"filter[placementType]"_s);
            // This filter is always applied: a request without it matches only placements that
            // have no type.
            ids.removeIf([&](const QString &id) {
                return d->resources.value(id).attributes.value(u"placementType"_s).toString() != type;
            });
            return list(ids);
        }
        // Read from setOrder, not from the parent links, so the client sees the order it set.
        if (matches(u"/v1/appScreenshotSets/([^/]+)/appScreenshots"_s))
            return list(d->setOrder.value(m.captured(1)));
        if (matches(u"/v1/appScreenshotSets/([^/]+)/relationships/appScreenshots"_s)) {
            QJsonArray data;
            for (const QString &id : d->setOrder.value(m.captured(1)))
                data.append(QJsonObject {{u"type"_s, u"appScreenshots"_s}, {u"id"_s, id}});
            return jsonAnswer(200, QJsonObject {{u"data"_s, data}});
        }
        if (matches(u"/v1/appPreviewSets/([^/]+)/appPreviews"_s))
            return list(d->childrenOf(u"appPreviews"_s, m.captured(1)));
        if (matches(u"/v1/appPreviews/([^/]+)"_s)) {
            const QString id = m.captured(1);
            if (!exists(id, u"appPreviews"_s))
                return notFound();
            // Each read moves one state on and then stays at the last. With two states set, reads
            // one, two and three return the first, the second and the second again. An empty list
            // gives an empty state object.
            const int read = d->stateReads[id]++;
            const QJsonObject state = d->previewStates.isEmpty()
                ? QJsonObject()
                : d->previewStates.at(std::min<qsizetype>(read, d->previewStates.size() - 1));
            return jsonAnswer(200,
                QJsonObject {
                    {u"data"_s, resourceObject(u"appPreviews"_s, id, QJsonObject {{u"assetDeliveryState"_s, state}})}});
        }
        if (matches(u"/v1/appAssetLibraryImages/([^/]+)"_s)) {
            const QString id = m.captured(1);
            if (!exists(id, u"appAssetLibraryImages"_s))
                return notFound();
            const int read = d->stateReads[id]++;
            const QString state = d->imageStates.isEmpty()
                ? QString()
                : d->imageStates.at(std::min<qsizetype>(read, d->imageStates.size() - 1));
            QJsonObject attributes;
            // With no states set the attribute is left out altogether, where a preview would
            // report an empty object.
            if (!state.isEmpty())
                attributes.insert(u"state"_s, state);
            return jsonAnswer(
                200, QJsonObject {{u"data"_s, resourceObject(u"appAssetLibraryImages"_s, id, attributes)}});
        }
        return notFound();
    }

    const QJsonObject data = body.value(u"data"_s).toObject();
    if (method == u"POST") {
        // Only collection paths can be posted to; a path with an id after the type gives 404.
        if (!matches(uR"(/v1/([A-Za-z]+))"_s))
            return notFound();
        const QString type = m.captured(1);
        // The type in the body must repeat the one in the path, as JSON:API asks.
        if (data.value(u"type"_s).toString() != type)
            return errorDocument(409, u"ENTITY_ERROR.INCLUDED.INVALID_TYPE"_s, u"Wrong type"_s, u"data.type"_s);
        const QString parentName = parentRelationship(type);
        if (parentName.isEmpty())
            return notFound();
        const QJsonObject relationships = data.value(u"relationships"_s).toObject();
        const QString parentID
            = relationships.value(parentName).toObject().value(u"data"_s).toObject().value(u"id"_s).toString();
        if (!d->resources.contains(parentID)) {
            return errorDocument(409, u"ENTITY_ERROR.RELATIONSHIP.INVALID"_s, u"Invalid relationship"_s,
                u"The related resource does not exist."_s);
        }
        const QJsonObject attributes = data.value(u"attributes"_s).toObject();
        // The id is taken before the checks below, so a refused request still uses up a number and
        // the ids of created resources can have gaps.
        Resource resource {type, newID(type), parentID, attributes, {}};
        // Every relationship is kept by name, the parent's included. This is how placements()
        // later finds the image of a placement the client created.
        for (auto it = relationships.begin(); it != relationships.end(); ++it)
            resource.related.insert(
                it.key(), it.value().toObject().value(u"data"_s).toObject().value(u"id"_s).toString());

        if (type == u"appStoreVersionLocalizations" || type == u"appInfoLocalizations") {
            const QString locale = attributes.value(u"locale"_s).toString();
            // One localization per locale and parent: a second "en-US" under the same version gets
            // 409, while the same locale under another version is fine.
            for (const QString &id : d->childrenOf(type, parentID)) {
                if (d->resources.value(id).attributes.value(u"locale"_s).toString() == locale) {
                    return errorDocument(409, u"ENTITY_ERROR.DUPLICATE"_s, u"Duplicate"_s,
                        u"A localization for this locale already exists."_s);
                }
            }
            // Checked only for app info localizations, and only when the test has set a list for
            // this app info.
            if (type == u"appInfoLocalizations" && d->enabledLocales.contains(parentID)
                && !d->enabledLocales.value(parentID).contains(locale)) {
                return errorDocument(409, u"ENTITY_ERROR.ATTRIBUTE.INVALID"_s, u"An attribute value is invalid."_s,
                    u"The language '"_s + locale + u"' is not listed for localization."_s);
            }
        }
        if (type == u"appScreenshotSets") {
            const QString displayType = attributes.value(u"screenshotDisplayType"_s).toString();
            if (d->refusedDisplayTypes.contains(displayType)) {
                return errorDocument(409, u"ENTITY_ERROR.ATTRIBUTE.INVALID"_s, u"An attribute value is invalid."_s,
                    u"Display type not allowed for this app: "_s + displayType);
            }
            for (const QString &id : d->childrenOf(type, parentID)) {
                if (d->resources.value(id).attributes.value(u"screenshotDisplayType"_s).toString() == displayType)
                    return errorDocument(409, u"ENTITY_ERROR.DUPLICATE"_s, u"Duplicate"_s, u"Set exists."_s);
            }
        }
        if (type == u"appScreenshots" || type == u"appPreviews" || type == u"appAssetLibraryImages") {
            // fileSize must be a JSON number: "1024" sent as a string gets 422. The parts are
            // planned from it.
            const QJsonValue size = attributes.value(u"fileSize"_s);
            if (!size.isDouble() || !attributes.value(u"fileName"_s).isString())
                return errorDocument(422, u"ENTITY_ERROR.ATTRIBUTE.REQUIRED"_s, u"Missing"_s, u"fileSize/fileName"_s);
            const qint64 fileSize = size.toInteger();
            QJsonArray operations;
            // Cuts the file into parts of partSize with a shorter last one. At the default size a
            // 12 MiB file gives offsets 0, 5 and 10 MiB with lengths 5, 5 and 2 MiB; a size of 0
            // gives no parts.
            for (qint64 offset = 0, index = 0; offset < fileSize; offset += d->partSize, ++index) {
                QUrl url = baseUrl();
                // The path must keep the form that partPath at the top of dispatch() recognises;
                // otherwise the parts would fall through to the token check.
                url.setPath(u"/upload/%1/%2"_s.arg(resource.id).arg(index));
                operations.append(QJsonObject {{u"method"_s, u"PUT"_s}, {u"url"_s, url.toString()},
                    {u"length"_s, std::min(d->partSize, fileSize - offset)}, {u"offset"_s, offset},
                    {u"requestHeaders"_s,
                        QJsonArray {QJsonObject {
                            {u"name"_s, u"Content-Type"_s}, {u"value"_s, u"application/octet-stream"_s}}}}});
            }
            Upload upload;
            upload.type = type;
            upload.id = resource.id;
            upload.parentID = parentID;
            upload.fileName = attributes.value(u"fileName"_s).toString();
            upload.fileSize = fileSize;
            upload.reservedAttributes = attributes;
            // The upload and its hash are added together, before the client can learn the id, so a
            // part never finds one without the other.
            d->uploads.insert(resource.id, upload);
            d->hashes.insert(resource.id, std::make_shared<QCryptographicHash>(QCryptographicHash::Md5));
            d->uploadOrder.append(resource.id);
            if (type == u"appScreenshots")
                d->setOrder[parentID].append(resource.id);
            // The upload operations go only into this answer. The stored resource keeps the
            // attributes as sent, so later reads do not show them.
            QJsonObject answerAttributes = attributes;
            answerAttributes.insert(u"uploadOperations"_s, operations);
            insert(resource);
            return jsonAnswer(201, QJsonObject {{u"data"_s, resourceObject(type, resource.id, answerAttributes)}});
        }
        insert(resource);
        return jsonAnswer(201, QJsonObject {{u"data"_s, resourceObject(type, resource.id, attributes)}});
    }

    if (method == u"PATCH") {
        if (matches(u"/v1/appScreenshotSets/([^/]+)/relationships/appScreenshots"_s)) {
            // The list sent replaces the old order as a whole: an id left out of it no longer
            // appears in the set's listing.
            QStringList order;
            for (const QJsonValue &entry : body.value(u"data"_s).toArray())
                order.append(entry.toObject().value(u"id"_s).toString());
            d->setOrder.insert(m.captured(1), order);
            return FakeResponse::text(204, "");
        }
        if (!matches(u"/v1/([A-Za-z]+)/([^/]+)"_s))
            return notFound();
        const QString type = m.captured(1);
        const QString id = m.captured(2);
        if (!exists(id, type))
            return notFound();
        // The body must name the same type and id as the path.
        if (data.value(u"type"_s).toString() != type || data.value(u"id"_s).toString() != id)
            return errorDocument(409, u"ENTITY_ERROR.INCLUDED.INVALID_TYPE"_s, u"Wrong type or id"_s, u"data"_s);
        const QJsonObject attributes = data.value(u"attributes"_s).toObject();
        Resource &resource = d->resources[id];
        // For a reserved upload a PATCH is the commit: only the uploaded flag and the checksum are
        // read from it, and other attributes are not merged. Resources without an upload, seeded
        // screenshots among them, take the plain merge below.
        if (d->uploads.contains(id)) {
            Upload &upload = d->uploads[id];
            upload.committed = attributes.value(u"uploaded"_s).toBool();
            if (attributes.contains(u"sourceFileChecksum"_s))
                upload.committedChecksum = attributes.value(u"sourceFileChecksum"_s).toString();
            // Kept beside the checksum the client claims so that a test can compare the two; the
            // answer is the same whether or not they agree.
            upload.receivedMD5 = QString::fromLatin1(d->hashes.value(id)->result().toHex());
            if (upload.committedChecksum)
                resource.attributes.insert(u"sourceFileChecksum"_s, *upload.committedChecksum);
            // A screenshot the client uploads has no image asset until this point, so a listing
            // before the commit shows none. The size is fixed and is not read from the uploaded
            // bytes.
            if (type == u"appScreenshots") {
                resource.attributes.insert(u"imageAsset"_s,
                    QJsonObject {{u"templateUrl"_s, u"https://images.example/"_s + id + u"/{w}x{h}bb.{f}"_s},
                        {u"width"_s, 1290}, {u"height"_s, 2796}});
            }
            return single(id);
        }
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            resource.attributes.insert(it.key(), it.value());
        return single(id);
    }

    if (method == u"DELETE") {
        if (!matches(u"/v1/([A-Za-z]+)/([^/]+)"_s))
            return notFound();
        const QString type = m.captured(1);
        const QString id = m.captured(2);
        if (!exists(id, type))
            return notFound();
        // Read before the removal, since the parent id goes away with the resource and the set's
        // order is found through it.
        const QString parent = d->resources.value(id).parentID;
        d->resources.remove(id);
        d->insertionOrder.removeAll(id);
        if (type == u"appScreenshots")
            d->setOrder[parent].removeAll(id);
        return FakeResponse::text(204, "");
    }
    return notFound();
}

// --- Signing resources ----------------------------------------------------------------------

namespace {

// Lets unique_ptr release OpenSSL's certificate type, so the early returns in issueCertificate()
// do not leak it.
struct X509Free
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct RequestFree
{
    void operator()(X509_REQ *request) const { X509_REQ_free(request); }
};

// The request's own key signs it, or it is no request at all.
std::unique_ptr<X509_REQ, RequestFree> parseRequest(const QString &pem)
{
    // Must outlive the read below: BIO_new_mem_buf reads from these bytes in place and does not
    // copy them.
    const QByteArray bytes = pem.toLatin1();
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    std::unique_ptr<X509_REQ, RequestFree> request(PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (!request)
        return nullptr;
    // A get0 call lends the key, which still belongs to the request and must not be freed here.
    EVP_PKEY *key = X509_REQ_get0_pubkey(request.get());
    if (!key || X509_REQ_verify(request.get(), key) != 1)
        return nullptr;
    return request;
}

// A one-year certificate for the request's key and subject, issued by the fake CA.
QByteArray issueCertificate(X509_REQ *request, EVP_PKEY *caKey, quint64 serial)
{
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial);
    X509_set_subject_name(certificate.get(), X509_REQ_get_subject_name(request));
    X509_NAME *issuer = X509_NAME_new();
    X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char *>("Fake Worldwide Developer Relations CA"), -1, -1, 0);
    // The setter copies the name, so the local one still has to be freed.
    X509_set_issuer_name(certificate.get(), issuer);
    X509_NAME_free(issuer);
    // Valid from now, by the system's clock, for 365 days or 31,536,000 seconds.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600);
    X509_set_pubkey(certificate.get(), X509_REQ_get0_pubkey(request));
    // X509_sign returns the signature's size, so 0 means failure. It has to come last: a field
    // changed after it would no longer match the signature.
    if (X509_sign(certificate.get(), caKey, EVP_sha256()) <= 0)
        return {};
    unsigned char *der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    if (length <= 0)
        return {};
    // The DER bytes are copied so that OpenSSL's buffer can be released at once. An empty result
    // tells the caller that issuing failed.
    QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return bytes;
}

QJsonObject relationshipTo(const QString &type, const QString &id)
{
    return QJsonObject {{u"data"_s, QJsonObject {{u"type"_s, type}, {u"id"_s, id}}}};
}

} // namespace

// Seeds a certificate with just the attributes given; the type argument wins over a
// certificateType among them. No key or DER is made, and issuedCertificates() does not list it.
QString FakeAppStoreConnect::addCertificate(const QString &certificateType, const QJsonObject &attributes)
{
    std::lock_guard lock(d->mutex);
    QJsonObject all = attributes;
    all.insert(u"certificateType"_s, certificateType);
    return insert({u"certificates"_s, newID(u"cert"_s), {}, all, {}});
}

QString FakeAppStoreConnect::addBundleID(const QString &identifier, const QString &name)
{
    std::lock_guard lock(d->mutex);
    return insert({u"bundleIds"_s, newID(u"bundle"_s), {},
        QJsonObject {{u"identifier"_s, identifier}, {u"name"_s, name}, {u"platform"_s, u"IOS"_s}}, {}});
}

// Seeds a profile without checking that the bundle id or the certificates exist, so a test can set
// up one that points to something gone.
QString FakeAppStoreConnect::addProfile(const QString &profileType, const QString &bundleResourceID,
    const QStringList &certificateIDs, const QString &name, const QString &state)
{
    std::lock_guard lock(d->mutex);
    const QString id = newID(u"profile"_s);
    Resource resource {u"profiles"_s, id, {},
        QJsonObject {{u"name"_s, name}, {u"profileType"_s, profileType}, {u"profileState"_s, state},
            {u"profileContent"_s, QString::fromLatin1(("fake profile " + id).toUtf8().toBase64())}},
        {}};
    resource.related.insert(u"bundleId"_s, bundleResourceID);
    d->profileCertificates.insert(id, certificateIDs);
    return insert(resource);
}

// Only certificates a client obtained through POST, with their DER and the request they came from.
// A revoked one stays in the list.
QList<FakeAppStoreConnect::IssuedCertificate> FakeAppStoreConnect::issuedCertificates() const
{
    std::lock_guard lock(d->mutex);
    return d->issued;
}

QStringList FakeAppStoreConnect::revokedCertificates() const
{
    std::lock_guard lock(d->mutex);
    return d->revoked;
}

// Finds only resources without a parent, such as apps, certificates, bundle ids and profiles. For
// child types, use children().
QStringList FakeAppStoreConnect::resourceIDs(const QString &type) const
{
    std::lock_guard lock(d->mutex);
    return d->childrenOf(type, QString());
}

// Serves certificates, bundle ids and profiles. It runs inside dispatch() with the mutex held, the
// token verified and the body already parsed.
FakeResponse FakeAppStoreConnect::dispatchSigning(const RecordedRequest &request, const QJsonObject &body)
{
    const QString method = request.method.toUpper();
    const QString path = request.path;
    const QJsonObject data = body.value(u"data"_s).toObject();
    const QJsonObject attributes = data.value(u"attributes"_s).toObject();
    const QJsonObject relationships = data.value(u"relationships"_s).toObject();
    const auto invalid = [](const QString &detail) {
        return errorDocument(409, u"ENTITY_ERROR.ATTRIBUTE.INVALID"_s, u"An attribute value is invalid."_s, detail);
    };
    // Writes one resource as JSON. Only profiles get a relationships part, put together from the
    // related bundle id and the separate certificate table.
    const auto resourceJson = [&](const QString &id) {
        const Resource &r = d->resources.value(id);
        QJsonObject object = resourceObject(r.type, r.id, r.attributes);
        if (r.type == u"profiles") {
            QJsonArray certificates;
            for (const QString &certificateID : d->profileCertificates.value(id))
                certificates.append(QJsonObject {{u"type"_s, u"certificates"_s}, {u"id"_s, certificateID}});
            object.insert(u"relationships"_s,
                QJsonObject {{u"bundleId"_s, relationshipTo(u"bundleIds"_s, r.related.value(u"bundleId"_s))},
                    {u"certificates"_s, QJsonObject {{u"data"_s, certificates}}}});
        }
        return object;
    };
    // An unknown id gives an empty type, so comparing the result with a type name checks existence
    // as well.
    const auto typeOf = [&](const QString &id) { return d->resources.value(id).type; };
    // Drops the leading "/v1/": "/v1/certificates/cert-7" becomes "certificates" and "cert-7". The
    // number of pieces tells a collection from a single resource.
    const QStringList pathPieces = path.mid(4).split(u'/');
    const QString type = pathPieces.value(0);

    if (method == u"GET" && pathPieces.size() == 1) {
        QStringList ids = d->childrenOf(type, QString());
        const QString filterName = type == u"certificates" ? u"certificateType"_s
            : type == u"bundleIds"                         ? u"identifier"_s
                                                           : u"profileType"_s;
        const QString filterKey = u"filter["_s + filterName + u"]"_s;
        if (request.query.hasQueryItem(filterKey)) {
            const QString wanted = request.query.queryItemValue(filterKey, QUrl::FullyDecoded);
            // Certificate and profile filters may list several accepted values, separated by
            // commas.
            const QStringList accepted = wanted.split(u',');
            ids.removeIf([&](const QString &id) {
                const QString value = d->resources.value(id).attributes.value(filterName).toString();
                // Apple's identifier filter is loose: it also lists identifiers that differ in case
                // or only contain the text.
                if (type == u"bundleIds")
                    return !value.contains(wanted, Qt::CaseInsensitive);
                // The whole value must equal one of the accepted ones, unlike the identifier
                // filter above.
                return !accepted.contains(value);
            });
        }
        // Cut after filtering, so the limit counts matches. A request without a limit gets a
        // single entry, as in the apps list.
        ids = ids.mid(0, std::max(1, request.query.queryItemValue(u"limit"_s).toInt()));
        QJsonArray list;
        QJsonArray included;
        // Two profiles that share a certificate must bring it into the included list once, not
        // twice.
        QSet<QString> includedIDs;
        const QStringList include = request.query.queryItemValue(u"include"_s).split(u',', Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            list.append(resourceJson(id));
            if (type != u"profiles")
                continue;
            QStringList related;
            if (include.contains(u"bundleId"_s))
                related.append(d->resources.value(id).related.value(u"bundleId"_s));
            if (include.contains(u"certificates"_s))
                related += d->profileCertificates.value(id);
            for (const QString &relatedID : related) {
                // A profile can still name a certificate that was revoked. It then appears among
                // the profile's relationships but not among the included resources.
                if (d->resources.contains(relatedID) && !includedIDs.contains(relatedID)) {
                    includedIDs.insert(relatedID);
                    included.append(resourceJson(relatedID));
                }
            }
        }
        QJsonObject document {{u"data"_s, list}, {u"links"_s, QJsonObject {}}};
        // The included list is present whenever the client asked for one, even if it is empty.
        if (!include.isEmpty())
            document.insert(u"included"_s, included);
        return jsonAnswer(200, document);
    }

    if (method == u"POST" && pathPieces.size() == 1) {
        if (data.value(u"type"_s).toString() != type)
            return errorDocument(409, u"ENTITY_ERROR.INCLUDED.INVALID_TYPE"_s, u"Wrong type"_s, u"data.type"_s);
        if (type == u"certificates") {
            const QString certificateType = attributes.value(u"certificateType"_s).toString();
            if (certificateType != u"DISTRIBUTION" && certificateType != u"MAC_INSTALLER_DISTRIBUTION")
                return invalid(u"The certificate type is not valid."_s);
            const QString requestPEM = attributes.value(u"csrContent"_s).toString();
            // Proves that the client holds the private key: a request that does not parse or is
            // not signed by its own key gets 409.
            const auto parsed = parseRequest(requestPEM);
            if (!parsed)
                return invalid(u"The provided CSR is invalid."_s);
            // The shared pointer carries EVP_PKEY_free as its deleter, so the CA key lives as long
            // as the fake does.
            if (!d->caKey) {
                EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
                d->caKey = std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
            }
            const quint64 serial = ++d->serialCounter;
            const QByteArray der = issueCertificate(parsed.get(), d->caKey.get(), serial);
            if (der.isEmpty())
                return errorDocument(500, u"UNEXPECTED_ERROR"_s, u"Issuing failed"_s, u"The fake CA failed."_s);
            const QString serialText = QString::number(serial, 16).toUpper();
            const QString name = certificateType == u"DISTRIBUTION"
                ? u"Apple Distribution: Fake Team (FAKETEAM01)"_s
                : u"3rd Party Mac Developer Installer: Fake Team (FAKETEAM01)"_s;
            const QJsonObject created {{u"certificateType"_s, certificateType}, {u"name"_s, name},
                {u"serialNumber"_s, serialText}, {u"certificateContent"_s, QString::fromLatin1(der.toBase64())},
                {u"expirationDate"_s,
                    QDateTime::currentDateTimeUtc().addYears(1).toString(u"yyyy-MM-ddTHH:mm:ss.zzz+00:00"_s)}};
            const QString id = insert({u"certificates"_s, newID(u"cert"_s), {}, created, {}});
            // Kept apart from the resource, so a test can examine the certificate even after the
            // client has deleted it.
            d->issued.append({id, certificateType, serialText, der, requestPEM});
            return jsonAnswer(201, QJsonObject {{u"data"_s, resourceJson(id)}});
        }
        if (type == u"bundleIds") {
            const QString identifier = attributes.value(u"identifier"_s).toString();
            if (identifier.isEmpty())
                return invalid(u"The identifier is missing."_s);
            // The comparison is exact and case-sensitive, although the GET filter is loose: a
            // client may find a near match listed and still be able to register its own
            // identifier.
            for (const QString &id : d->childrenOf(type, QString())) {
                if (d->resources.value(id).attributes.value(u"identifier"_s).toString() == identifier)
                    return errorDocument(409, u"ENTITY_ERROR.ATTRIBUTE.INVALID"_s, u"An attribute value is invalid."_s,
                        u"An App ID with Identifier '"_s + identifier + u"' is not available."_s);
            }
            const QString id = insert({u"bundleIds"_s, newID(u"bundle"_s), {}, attributes, {}});
            return jsonAnswer(201, QJsonObject {{u"data"_s, resourceJson(id)}});
        }
        if (type == u"profiles") {
            const QString bundleID
                = relationships.value(u"bundleId"_s).toObject().value(u"data"_s).toObject().value(u"id"_s).toString();
            QStringList certificateIDs;
            for (const QJsonValue &entry : relationships.value(u"certificates"_s).toObject().value(u"data"_s).toArray())
                certificateIDs.append(entry.toObject().value(u"id"_s).toString());
            // The bundle id must be one, and at least one certificate is needed, each of them
            // existing. A revoked certificate no longer has a type here, so a new profile cannot
            // use it.
            if (typeOf(bundleID) != u"bundleIds" || certificateIDs.isEmpty()
                || std::any_of(certificateIDs.begin(), certificateIDs.end(),
                    [&](const QString &id) { return typeOf(id) != u"certificates"; }))
                return errorDocument(409, u"ENTITY_ERROR.RELATIONSHIP.INVALID"_s, u"Invalid relationship"_s,
                    u"The related resource does not exist."_s);
            const QString id = newID(u"profile"_s);
            Resource resource {u"profiles"_s, id, {},
                QJsonObject {{u"name"_s, attributes.value(u"name"_s)},
                    {u"profileType"_s, attributes.value(u"profileType"_s)}, {u"profileState"_s, u"ACTIVE"_s},
                    {u"profileContent"_s, QString::fromLatin1(("fake profile " + id).toUtf8().toBase64())}},
                {}};
            resource.related.insert(u"bundleId"_s, bundleID);
            // Has to happen before resourceJson() below, which reads the certificate list from
            // this table.
            d->profileCertificates.insert(id, certificateIDs);
            insert(resource);
            return jsonAnswer(201, QJsonObject {{u"data"_s, resourceJson(id)}});
        }
    }

    // Certificates are the only signing resources that can be deleted; a DELETE on a bundle id or
    // a profile ends in the 404 at the bottom.
    if (method == u"DELETE" && pathPieces.size() == 2 && type == u"certificates") {
        const QString id = pathPieces.at(1);
        if (typeOf(id) != u"certificates")
            return errorDocument(404, u"NOT_FOUND"_s, u"The specified resource does not exist"_s,
                u"There is no resource of type 'certificates' with id '"_s + id + u"'"_s);
        // Gone from lookups and listings from here on, while profiles that use the certificate
        // keep its id.
        d->resources.remove(id);
        d->insertionOrder.removeAll(id);
        d->revoked.append(id);
        return FakeResponse::text(204, "");
    }
    return errorDocument(
        404, u"NOT_FOUND"_s, u"The specified resource does not exist"_s, u"There is no resource with this path."_s);
}

} // namespace testsupport
