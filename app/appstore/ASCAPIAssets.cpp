// The asset operations of the App Store Connect client: reserve-upload-commit, screenshot sets,
// app previews and the asset-library images behind the header and search images.
#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCDocument.h"
#include "app/appstore/ASCStepSupport.h"
#include "app/appstore/UploadFile.h"
#include "app/core/HttpRequest.h"
#include "app/core/Telemetry.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <cmath>

using ASCUploader::UploadError;
using namespace Qt::Literals::StringLiterals;

namespace {

// Set on each part's request separately, so a file sent in three parts gets this limit three times
// rather than once for the whole upload.
constexpr auto partTimeout = std::chrono::seconds(120);
constexpr auto imagePollInterval = std::chrono::seconds(2);
// Counted in reads, not time. With the two-second interval, 60 reads that all find the image
// pending mean about 120 seconds of waiting, plus the time the requests themselves take.
constexpr int imagePollLimit = 60;

// Wraps a single resource object in the top-level `data` member. It takes an object only, so
// reorderScreenshots, whose `data` is an array, builds its body by hand.
QJsonObject document(QJsonObject data)
{
    return QJsonObject {{u"data"_s, data}};
}

// Builds the PATCH body that ends a reservation. The attributes come in by value, so adding the
// `uploaded` flag leaves the caller's object unchanged. Empty attributes still give a complete
// body, {"data": {"type": ..., "id": ..., "attributes": {"uploaded": true}}}, which is what the
// asset-library upload relies on.
QJsonObject commitDocument(const QString &type, const QString &id, QJsonObject attributes)
{
    attributes.insert(u"uploaded"_s, true);
    return document(QJsonObject {{u"type"_s, type}, {u"id"_s, id}, {u"attributes"_s, attributes}});
}

// The identifiers of a list answer's `data` objects, in order; nothing for another shape.
QStringList listedIDs(const QJsonValue &answer)
{
    QStringList ids;
    if (const auto data = ASCDocument::dataArray(answer)) {
        for (const QJsonValue &element : *data) {
            // An element that is not an object, or has no string id, is skipped, so the result can
            // be shorter than the answer's array.
            if (const auto id = ASCDocument::string(element.toObject(), "id"_L1))
                ids.append(*id);
        }
    }
    return ids;
}

} // namespace

// --- Reserve, upload, commit ----------------------------------------------------------------

QCoro::Task<QString> ASCAPI::reserveAndUpload(
    QString type, QJsonObject attributes, QJsonObject relationships, UploadFile &file)
{
    // The file is held by reference across every suspension below, so the caller has to keep it
    // alive until this task finishes. The upload methods here do so by owning the file as a local
    // and awaiting the task at once.
    const QJsonObject body
        = document(QJsonObject {{u"type"_s, type}, {u"attributes"_s, attributes}, {u"relationships"_s, relationships}});
    const QJsonValue answer = ASCDocument::parse(co_await send(u"POST"_s, u"/v1/"_s + type, body));

    // Each lookup runs only if the one before it found something, so a missing level anywhere in
    // the answer ends as an empty optional. The single check below then covers all of them, before
    // any part is sent.
    const auto top = ASCDocument::object(answer);
    const auto data = top ? ASCDocument::object(*top, "data"_L1) : std::nullopt;
    const auto id = data ? ASCDocument::string(*data, "id"_L1) : std::nullopt;
    const auto reservedAttributes = data ? ASCDocument::object(*data, "attributes"_L1) : std::nullopt;
    const auto operations = reservedAttributes
        ? ASCDocument::objectArray(reservedAttributes->value("uploadOperations"_L1))
        : std::nullopt;
    if (!id || !operations)
        throw UploadError::bodyShape(u"reserve "_s + type + u": missing data.id or uploadOperations"_s);

    // Parts are sent strictly one after another, each read from the file just before its request.
    // For example, an operation with offset 5000000 and length 1200000 reads and sends just those
    // 1200000 bytes. The first part that fails throws, so later parts are not sent and the caller
    // never gets to its commit.
    for (const QJsonValue &element : *operations) {
        const QJsonObject operation = element.toObject();
        const auto url = ASCDocument::string(operation, "url"_L1);
        const auto method = ASCDocument::string(operation, "method"_L1);
        const auto length = ASCDocument::integer(operation, "length"_L1);
        const auto offset = ASCDocument::integer(operation, "offset"_L1);
        // A missing url becomes an empty QUrl, which is invalid. Strict parsing refuses a
        // malformed address instead of repairing it, and the relative check below insists on a
        // scheme, because these targets are used as they stand and are not joined to the base URL.
        const QUrl target = url ? QUrl(*url, QUrl::StrictMode) : QUrl();
        if (!url || !method || !length || !offset || !target.isValid() || target.isRelative())
            throw UploadError::bodyShape(u"uploadOperations: missing url/method/length/offset"_s);
        // A range outside the file (or one whose end overflows) fails rather than reading past it.
        if (*offset < 0 || *length < 0 || *offset > file.size())
            throw UploadError::bodyShape(u"uploadOperations: part outside the file"_s);

        HttpRequest request(target, method->toLatin1());
        request.timeout = partTimeout;
        // The headers are optional. An entry lacking a name or a value is dropped without failing
        // the part.
        if (const auto headers = ASCDocument::objectArray(operation.value("requestHeaders"_L1))) {
            for (const QJsonValue &header : *headers) {
                const auto name = ASCDocument::string(header.toObject(), "name"_L1);
                const auto value = ASCDocument::string(header.toObject(), "value"_L1);
                if (name && value)
                    request.setHeader(name->toLatin1(), value->toUtf8());
            }
        }
        // Parts go to Apple's storage with Apple's own headers only: never the bearer token.
        request.removeHeader("Authorization");
        request.body = file.read(*offset, *length);
        const HttpResponse response = co_await Telemetry::data(std::move(request), m_cancel);
        // With no HTTP answer there is no status to report, so 0 stands in for it and tells this
        // case apart from a refused part, which carries its real status.
        if (!response.isHttp())
            throw UploadError::httpError(0, u"chunk PUT failed"_s);
        if (!response.isSuccess())
            throw UploadError::httpError(response.status, u"chunk PUT failed"_s);
    }
    co_return *id;
}

// --- Screenshot sets and screenshots ----------------------------------------------------------

QCoro::Task<std::optional<QString>> ASCAPI::findScreenshotSet(QString localizationID, QString displayType)
{
    // Sets are filtered here by display type rather than in the request. An answer without a data
    // array counts as no set found, not as an error, which leads ensureScreenshotSet to create
    // one.
    const QJsonValue answer = ASCDocument::parse(
        co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID + u"/appScreenshotSets?limit=200"_s));
    const auto data = ASCDocument::dataArray(answer);
    if (!data)
        co_return std::nullopt;
    co_return ASCDocument::idWhereAttribute(*data, "screenshotDisplayType"_L1, displayType, Qt::CaseSensitive);
}

// Looks for a set first and creates one only when none matches, so calling it again for the same
// localization and display type reuses the set found.
QCoro::Task<QString> ASCAPI::ensureScreenshotSet(QString localizationID, QString displayType)
{
    if (const auto existing = co_await findScreenshotSet(localizationID, displayType))
        co_return *existing;
    const QJsonObject body = document(QJsonObject {{u"type"_s, u"appScreenshotSets"_s},
        {u"attributes"_s, QJsonObject {{u"screenshotDisplayType"_s, displayType}}},
        {u"relationships"_s,
            QJsonObject {{u"appStoreVersionLocalization"_s,
                ASCDocument::relationship(u"appStoreVersionLocalizations"_s, localizationID)}}}});
    const auto id = ASCDocument::dataID(ASCDocument::parse(co_await send(u"POST"_s, u"/v1/appScreenshotSets"_s, body)));
    if (!id)
        throw UploadError::bodyShape(u"create screenshot set: missing data.id"_s);
    co_return *id;
}

// Fills the template's {w}, {h} and {f} placeholders with a size that keeps the aspect ratio. A
// 1242 by 2208 image has scale 1152 / 2208, giving 648 by 1152. Smaller images are scaled up in
// the same way: 576 by 288 becomes 1152 by 576.
std::optional<QUrl> ASCAPI::previewURL(const QString &templateURL, double width, double height)
{
    // Written as a negated comparison so that NaN is refused too, since NaN > 0 is false. Zero
    // would make the division below meaningless, and infinity would turn the scale and the sizes
    // into values that cannot be converted to integers.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    const double scale = 1152.0 / std::max(width, height);
    const auto w = qint64(std::round(width * scale));
    const auto h = qint64(std::round(height * scale));
    QString text = templateURL;
    text.replace(u"{w}"_s, QString::number(w));
    text.replace(u"{h}"_s, QString::number(h));
    text.replace(u"{f}"_s, u"png"_s);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// Combines two requests: the first reads the screenshots' details, the second their order. A
// failure of the first is thrown to the caller, while a failure of the second only costs the
// ordering.
QCoro::Task<QList<LiveScreenshot>> ASCAPI::listScreenshots(QString setID)
{
    const QJsonValue answer
        = ASCDocument::parse(co_await get(u"/v1/appScreenshotSets/"_s + setID + u"/appScreenshots?limit=200"_s));
    const auto data = ASCDocument::dataArray(answer);
    if (!data)
        co_return QList<LiveScreenshot>();

    QHash<QString, LiveScreenshot> rows;
    QStringList listingOrder;
    for (const QJsonValue &element : *data) {
        const QJsonObject object = element.toObject();
        const auto id = ASCDocument::string(object, "id"_L1);
        if (!id)
            continue;
        // Missing attributes do not drop the screenshot. The row is kept with its id alone, so the
        // caller still sees it; checksum and preview simply stay empty.
        const QJsonObject attributes = ASCDocument::object(object, "attributes"_L1).value_or(QJsonObject());
        LiveScreenshot row;
        row.id = *id;
        row.checksum = ASCDocument::string(attributes, "sourceFileChecksum"_L1);
        if (const auto asset = ASCDocument::object(attributes, "imageAsset"_L1)) {
            const auto templateURL = ASCDocument::string(*asset, "templateUrl"_L1);
            const auto width = ASCDocument::number(*asset, "width"_L1);
            const auto height = ASCDocument::number(*asset, "height"_L1);
            if (templateURL && width && height)
                row.preview = previewURL(*templateURL, *width, *height);
        }
        // A repeated id overwrites its row here but is appended to the listing order twice. The
        // `placed` set below keeps it from appearing twice in the result.
        rows.insert(*id, row);
        listingOrder.append(*id);
    }

    // The store's order comes from the relationship; without it the listing order stands.
    QStringList wantedOrder = listingOrder;
    // The order is a refinement, so a failed request or an unreadable answer is swallowed and the
    // listing order used instead.
    try {
        const QJsonValue order = ASCDocument::parse(
            co_await get(u"/v1/appScreenshotSets/"_s + setID + u"/relationships/appScreenshots?limit=200"_s));
        // The listing order is replaced only by a real array. An empty array does replace it, and
        // the second loop below then puts every row back in listing order.
        if (ASCDocument::dataArray(order))
            wantedOrder = listedIDs(order);
    } catch (const Cancelled &) {
        // Cancellation must leave this method. This handler stands before the general one so that
        // a cancel is not mistaken for a failed order request and answered with a normal result.
        throw;
    } catch (const std::exception &) { }

    QList<LiveScreenshot> result;
    QSet<QString> placed;
    // Merges the two orders. With a listing of A, B, C and a wanted order of C, X, A, this loop
    // places C and A and skips X, which has no row. The next loop appends B, giving C, A, B, so no
    // listed screenshot is lost.
    for (const QString &id : std::as_const(wantedOrder)) {
        if (rows.contains(id) && !placed.contains(id)) {
            result.append(rows.value(id));
            placed.insert(id);
        }
    }
    for (const QString &id : std::as_const(listingOrder)) {
        if (!placed.contains(id)) {
            result.append(rows.value(id));
            placed.insert(id);
        }
    }
    co_return result;
}

// The ids are collected before the first delete, so deleting does not disturb the iteration.
// Deletes go out in turn, and the first one that fails throws and leaves the rest in place. An
// answer without a data array deletes nothing.
QCoro::Task<void> ASCAPI::deleteScreenshots(QString setID)
{
    const QJsonValue answer
        = ASCDocument::parse(co_await get(u"/v1/appScreenshotSets/"_s + setID + u"/appScreenshots?limit=200"_s));
    for (const QString &id : listedIDs(answer))
        co_await send(u"DELETE"_s, u"/v1/appScreenshots/"_s + id);
}

QCoro::Task<void> ASCAPI::deleteScreenshot(QString screenshotID)
{
    co_await send(u"DELETE"_s, u"/v1/appScreenshots/"_s + screenshotID);
}

// Reserves with the size and name, sends the parts, then commits with the checksum. The commit has
// to come last because it declares the bytes uploaded. The returned pair holds the new id and the
// same checksum that was committed, which can be compared with the one listScreenshots reads back.
QCoro::Task<PublishedScreens::Shot> ASCAPI::uploadScreenshot(QString setID, ASCUploader::ScreenshotItem item)
{
    UploadFile file(item.url);
    const QJsonObject attributes {{u"fileSize"_s, file.size()}, {u"fileName"_s, item.displayName}};
    const QJsonObject relationships {{u"appScreenshotSet"_s, ASCDocument::relationship(u"appScreenshotSets"_s, setID)}};
    const QString id = co_await reserveAndUpload(u"appScreenshots"_s, attributes, relationships, file);
    // The digest and the uploaded bytes come from the same UploadFile object, so both refer to one
    // opened source.
    const QString checksum = ASCUploader::md5Hex(file.md5());
    QJsonObject committed;
    committed.insert(u"sourceFileChecksum"_s, checksum);
    const QJsonObject commit = commitDocument(u"appScreenshots"_s, id, committed);
    co_await send(u"PATCH"_s, u"/v1/appScreenshots/"_s + id, commit);
    co_return PublishedScreens::Shot {id, checksum};
}

// The position in the array is the position in the set, so the ids must be passed in the wanted
// order. This writes the same relationship that listScreenshots reads its order from.
QCoro::Task<void> ASCAPI::reorderScreenshots(QString setID, QStringList screenshotIDs)
{
    QJsonArray data;
    for (const QString &id : std::as_const(screenshotIDs))
        data.append(ASCDocument::identifier(u"appScreenshots"_s, id));
    QJsonObject order;
    order.insert(u"data"_s, data);
    co_await send(u"PATCH"_s, u"/v1/appScreenshotSets/"_s + setID + u"/relationships/appScreenshots"_s, order);
}

// --- App previews -----------------------------------------------------------------------------

QString ASCAPI::videoMimeType(const QUrl &file)
{
    // Lowercased so that CLIP.MP4 and clip.mp4 match alike. Only the part after the last dot
    // counts, and everything else, including .mov and a name with no extension, falls through to
    // QuickTime.
    const QString extension = QFileInfo(file.path()).suffix().toLower();
    if (extension == u"mp4")
        return u"video/mp4"_s;
    if (extension == u"m4v")
        return u"video/x-m4v"_s;
    return u"video/quicktime"_s;
}

// Returns the first set of the wanted type, or creates one. An answer without a data array leads
// to creation as well.
QCoro::Task<QString> ASCAPI::ensurePreviewSet(QString localizationID, QString previewType)
{
    const QJsonValue answer = ASCDocument::parse(
        co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID + u"/appPreviewSets?limit=200"_s));
    if (const auto data = ASCDocument::dataArray(answer)) {
        for (const QJsonValue &element : *data) {
            const QJsonObject set = element.toObject();
            const auto attributes = ASCDocument::object(set, "attributes"_L1);
            const auto type = attributes ? ASCDocument::string(*attributes, "previewType"_L1) : std::nullopt;
            if (type && *type == previewType) {
                if (const auto id = ASCDocument::string(set, "id"_L1))
                    co_return *id;
                // A matching set without a usable id ends the search, and control goes on to the
                // creation below.
                break;
            }
        }
    }
    const QJsonObject body = document(
        QJsonObject {{u"type"_s, u"appPreviewSets"_s}, {u"attributes"_s, QJsonObject {{u"previewType"_s, previewType}}},
            {u"relationships"_s,
                QJsonObject {{u"appStoreVersionLocalization"_s,
                    ASCDocument::relationship(u"appStoreVersionLocalizations"_s, localizationID)}}}});
    const auto id = ASCDocument::dataID(ASCDocument::parse(co_await send(u"POST"_s, u"/v1/appPreviewSets"_s, body)));
    if (!id)
        throw UploadError::bodyShape(u"create appPreviewSet: missing data.id"_s);
    co_return *id;
}

QCoro::Task<void> ASCAPI::deletePreviews(QString setID)
{
    const QJsonValue answer
        = ASCDocument::parse(co_await get(u"/v1/appPreviewSets/"_s + setID + u"/appPreviews?limit=200"_s));
    for (const QString &id : listedIDs(answer))
        co_await send(u"DELETE"_s, u"/v1/appPreviews/"_s + id);
}

// Follows the same reserve, send and commit order as uploadScreenshot, but also declares the MIME
// type when reserving. Returning means the commit was accepted, not that processing is over;
// deliveryState reports that for the returned id.
QCoro::Task<QString> ASCAPI::uploadPreviewVideo(QString setID, ASCUploader::PreviewItem item)
{
    const QString mimeType = videoMimeType(item.url);
    UploadFile file(item.url);
    const QJsonObject attributes {
        {u"fileSize"_s, file.size()}, {u"fileName"_s, item.displayName}, {u"mimeType"_s, mimeType}};
    const QJsonObject relationships {{u"appPreviewSet"_s, ASCDocument::relationship(u"appPreviewSets"_s, setID)}};
    const QString id = co_await reserveAndUpload(u"appPreviews"_s, attributes, relationships, file);
    const QString checksum = ASCUploader::md5Hex(file.md5());
    QJsonObject committed;
    committed.insert(u"sourceFileChecksum"_s, checksum);
    const QJsonObject commit = commitDocument(u"appPreviews"_s, id, committed);
    co_await send(u"PATCH"_s, u"/v1/appPreviews/"_s + id, commit);
    co_return id;
}

QCoro::Task<ASCAPI::DeliveryState> ASCAPI::deliveryState(QString type, QString id)
{
    // The type serves both as the path segment and as the key of the field filter, as in
    // /v1/appPreviews/ID?fields[appPreviews]=assetDeliveryState. It must therefore be the plural
    // resource name used for the upload.
    const QJsonValue answer = ASCDocument::parse(
        co_await get(u"/v1/"_s + type + u"/"_s + id + u"?fields["_s + type + u"]=assetDeliveryState"_s));
    const auto top = ASCDocument::object(answer);
    const auto data = top ? ASCDocument::object(*top, "data"_L1) : std::nullopt;
    const auto attributes = data ? ASCDocument::object(*data, "attributes"_L1) : std::nullopt;
    const auto delivery = attributes ? ASCDocument::object(*attributes, "assetDeliveryState"_L1) : std::nullopt;
    const auto state = delivery ? ASCDocument::string(*delivery, "state"_L1) : std::nullopt;
    // An empty optional compares unequal to both texts, so a missing state falls through to
    // processing at the end, as does any state other than these two. A caller that polls needs its
    // own limit.
    if (state == u"COMPLETE")
        co_return DeliveryState {DeliveryState::Kind::complete, std::nullopt};
    if (state == u"FAILED") {
        QStringList texts;
        // Reading through `delivery` is valid here because the state could only have been found
        // inside it.
        const QJsonArray errors = ASCDocument::objectArray(delivery->value("errors"_L1)).value_or(QJsonArray());
        for (const QJsonValue &entry : errors) {
            // Each error contributes its description, or its code when it has no description. One
            // entry with the description "Bad size" and another with only the code "E1" give "Bad
            // size E1". Entries with neither add nothing, and if none adds a text the detail stays
            // empty.
            if (const auto description = ASCDocument::string(entry.toObject(), "description"_L1))
                texts.append(*description);
            else if (const auto code = ASCDocument::string(entry.toObject(), "code"_L1))
                texts.append(*code);
        }
        co_return DeliveryState {
            DeliveryState::Kind::failed, texts.isEmpty() ? std::nullopt : std::optional(texts.join(u' '))};
    }
    co_return DeliveryState {DeliveryState::Kind::processing, std::nullopt};
}

// --- Header and search images -------------------------------------------------------------------

QCoro::Task<QString> ASCAPI::assetLibraryID(QString appID)
{
    const auto id = ASCDocument::dataID(ASCDocument::parse(co_await get(u"/v1/apps/"_s + appID + u"/assetLibrary"_s)));
    if (!id)
        throw UploadError::bodyShape(u"assetLibrary: missing data.id"_s);
    co_return *id;
}

// Unlike the screenshot and preview uploads, this one waits for processing and returns the id only
// once the image has left its pending states. Its commit carries no checksum, only the uploaded
// flag.
QCoro::Task<QString> ASCAPI::uploadAssetLibraryImage(QString libraryID, QUrl fileURL, QString fileName)
{
    UploadFile file(fileURL);
    const QJsonObject attributes {
        {u"fileSize"_s, file.size()}, {u"fileName"_s, fileName}, {u"category"_s, u"CREATIVE_ASSETS"_s}};
    const QJsonObject relationships {{u"assetLibrary"_s, ASCDocument::relationship(u"appAssetLibraries"_s, libraryID)}};
    const QString id = co_await reserveAndUpload(u"appAssetLibraryImages"_s, attributes, relationships, file);
    const QJsonObject commit = commitDocument(u"appAssetLibraryImages"_s, id, QJsonObject());
    co_await send(u"PATCH"_s, u"/v1/appAssetLibraryImages/"_s + id, commit);

    for (int reads = 0;; ++reads) {
        // Checked at the start of every round, so a cancel is noticed before another request is
        // sent, in addition to the checks made during the pause.
        CancelToken::check(m_cancel);
        const QJsonValue answer = ASCDocument::parse(co_await get(u"/v1/appAssetLibraryImages/"_s + id));
        const auto top = ASCDocument::object(answer);
        const auto data = top ? ASCDocument::object(*top, "data"_L1) : std::nullopt;
        const auto imageAttributes = data ? ASCDocument::object(*data, "attributes"_L1) : std::nullopt;
        const auto state = imageAttributes ? ASCDocument::string(*imageAttributes, "state"_L1) : std::nullopt;
        // A missing state is treated as still pending, so an incomplete answer leads to another
        // read and not to a failure.
        if (!state || *state == u"AWAITING_UPLOAD" || *state == u"UPLOAD_COMPLETE" || *state == u"PROCESSING") {
            co_await pause(imagePollInterval);
            // The counter starts at 0, so the sixtieth pending read has reads == 59. That round
            // still pauses before it throws, and no sixty-first read is made.
            if (reads == imagePollLimit - 1)
                throw UploadError::creativeProcessingFailed(u"PROCESSING"_s);
            continue;
        }
        // Matched by substring, so every state name containing FAIL or REJECT counts as a failure
        // and is passed on in the error. Any remaining state is accepted as finished.
        if (state->contains(u"FAIL") || state->contains(u"REJECT"))
            throw UploadError::creativeProcessingFailed(*state);
        co_return id;
    }
}

// The server filters by placement type, so placements of other types on the same localization are
// not listed and stay untouched. No matches means no deletes.
QCoro::Task<void> ASCAPI::deletePlacements(QString localizationID, QString placementType)
{
    const QJsonValue answer = ASCDocument::parse(co_await get(u"/v1/appStoreVersionLocalizations/"_s + localizationID
        + u"/placements?filter[placementType]="_s + placementType + u"&limit=200"_s));
    for (const QString &id : listedIDs(answer))
        co_await send(u"DELETE"_s, u"/v1/appAssetLibraryPlacements/"_s + id);
}

// Links an uploaded image to a version localization; both are named by relationships, so both must
// already exist. The answer's body is not read, and a refused request surfaces as the error thrown
// by send.
QCoro::Task<void> ASCAPI::createPlacement(QString localizationID, QString imageID, QString placementType)
{
    const QJsonObject body = document(QJsonObject {{u"type"_s, u"appAssetLibraryPlacements"_s},
        {u"attributes"_s,
            QJsonObject {{u"placementType"_s, placementType}, {u"placementGroup"_s, u"DEFAULT_PROFILE"_s}}},
        {u"relationships"_s,
            QJsonObject {{u"image"_s, ASCDocument::relationship(u"appAssetLibraryImages"_s, imageID)},
                {u"appStoreVersionLocalization"_s,
                    ASCDocument::relationship(u"appStoreVersionLocalizations"_s, localizationID)}}}});
    co_await send(u"POST"_s, u"/v1/appAssetLibraryPlacements"_s, body);
}

// Passes on this client's own clock and cancel token, so the waits between polls follow the clock
// given to the constructor.
QCoro::Task<void> ASCAPI::pause(std::chrono::milliseconds duration)
{
    co_await ASCUploader::StepSupport::pause(m_clock, duration, m_cancel);
}
