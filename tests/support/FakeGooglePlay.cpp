/*
 * Serves the token, app search and edit-based publishing endpoints from one in-memory state that
 * the test-side setters and getters share with the request handlers. The constructor registers the
 * routes; each handler checks the bearer token, pulls the ids out of the path by regular
 * expression, then takes the state's mutex and reads or changes the maps. Opening an edit copies
 * the app's state, the listing, image, track and version routes work on that copy, and a commit
 * writes the copy back over the live app. Setters and getters deal with the live apps, so a test
 * sees an edit's changes only after its commit. An edit id stays valid until the edit is deleted
 * or committed.
 */
#include "tests/support/FakeGooglePlay.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <optional>

namespace testsupport {

// Everything an edit can see or change for one app. It is copied by value when an edit opens and
// back again on commit, so the fields must stay plain values: a pointer to shared data would let
// an uncommitted edit leak into the live app. The `images` key is the pair (language, image type).
struct FakeGooglePlay::AppState
{
    QString displayName;
    QMap<QString, QJsonObject> listings;
    QMap<QPair<QString, QString>, QList<Image>> images;
    QMap<QString, QJsonObject> tracks;
    QList<qint64> bundles;
    QList<qint64> apks;
};

// The state behind both the routes and the public methods. Whoever touches a field must hold
// `mutex`, which is not recursive, so no helper called under the lock may take it again.
struct FakeGooglePlay::State
{
    mutable std::mutex mutex;
    QString token = QStringLiteral("ya29.fake-access-token");
    // The token route appends to `assertions`, `headers` and `claims` together, so the same index
    // in all three belongs to the same request.
    QList<QString> assertions;
    QList<QJsonObject> headers;
    QList<QJsonObject> claims;
    QMap<QString, AppState> apps;
    // Order in which `addApp` first saw the packages. The app search pages through this list,
    // because `apps` itself is sorted by package name.
    QStringList appOrder;
    QMap<QString, int> commits;
    struct Edit
    {
        QString package;
        AppState state;
    };
    QMap<QString, Edit> edits;
    int nextEdit = 1;
    int nextImage = 1;
    std::optional<FakeResponse> lostUploadAnswer;

    // Needs the mutex held, since it advances `nextImage`. Ids run img1, img2 and so on across all
    // apps, so two uploads of the same bytes share a SHA-256 but get different ids.
    Image makeImage(const QByteArray &bytes)
    {
        const QString id = QStringLiteral("img%1").arg(nextImage++);
        return Image {id, sha256Hex(bytes), QStringLiteral("https://play-lh.example.com/%1=w320-h640").arg(id), bytes};
    }
};

namespace {

// The route patterns below are built by appending to this one, so group positions stay fixed: 0 is
// the package, 1 the edit id, 2 the language, track or version kind, 3 the image type and 4 the
// image id. Adding a group here would shift every `parts.value(n)` in the handlers.
const QString publisher = QStringLiteral("/androidpublisher/v3/applications/([^/]+)");
// Must stay after `publisher`, as globals in one source file are initialised in order of
// definition. The id group excludes the colon so that in ".../edits/7:commit" the id can only be
// "7", never "7:commit".
const QString edit = publisher + QStringLiteral("/edits/([^/:]+)");

FakeResponse googleError(int status, const QString &message, const QString &statusText)
{
    const QJsonObject body {{QStringLiteral("error"),
        QJsonObject {{QStringLiteral("code"), status}, {QStringLiteral("message"), message},
            {QStringLiteral("status"), statusText}}}};
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

FakeResponse ok(const QJsonObject &object)
{
    return FakeResponse::json(200, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Anchors the pattern so the whole path has to match, and decodes each group only after matching,
// so an encoded slash (%2F) stays inside its segment instead of splitting it. Without a match the
// result still has one empty string per group.
QStringList captures(const QString &pattern, const QString &path)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    const QRegularExpressionMatch match = expression.match(path);
    QStringList out;
    for (int i = 1; i <= expression.captureCount(); ++i)
        out.append(QUrl::fromPercentEncoding(match.captured(i).toUtf8()));
    return out;
}

QByteArray base64UrlDecode(const QByteArray &text)
{
    // JWT parts are base64url without padding, hence both options. Input that does not decode to a
    // JSON object ends up as an empty object in the caller.
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QJsonObject imageJson(const FakeGooglePlay::Image &image)
{
    return QJsonObject {{QStringLiteral("id"), image.id}, {QStringLiteral("url"), image.url},
        {QStringLiteral("sha1"),
            QString::fromLatin1(QCryptographicHash::hash(image.bytes, QCryptographicHash::Sha1).toHex())},
        {QStringLiteral("sha256"), image.sha256}};
}

// Image types that hold one picture: an upload to one of them replaces what is there, while other
// types collect uploads in a list.
bool singleImageType(const QString &type)
{
    return type == QLatin1String("icon") || type == QLatin1String("featureGraphic")
        || type == QLatin1String("tvBanner");
}

// With no codes the answer has only a `kind` and leaves out the array altogether, so a client has
// to read a missing "bundles" or "apks" key as an empty list.
QJsonObject versionList(const QString &name, const QList<qint64> &codes)
{
    if (codes.isEmpty())
        return {{QStringLiteral("kind"), QStringLiteral("androidpublisher#%1ListResponse").arg(name)}};
    QJsonArray list;
    for (const qint64 code : codes)
        list.append(QJsonObject {{QStringLiteral("versionCode"), code}});
    return {{name, list}};
}

} // namespace

QString FakeGooglePlay::sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

FakeGooglePlay::FakeGooglePlay()
    : m_state(std::make_shared<State>())
{
    // The handlers capture this shared pointer rather than `this`. `m_server` is declared before
    // `m_state` and so is destroyed after it; the captured copies keep the state alive for as long
    // as the server holds its handlers.
    const std::shared_ptr<State> state = m_state;

    // Every route but the token endpoint wants the issued bearer token.
    auto authorised = [state](const RecordedRequest &request) {
        // Locks for the length of this check only. Handlers must call it before they take the
        // mutex themselves, or they would deadlock.
        std::lock_guard lock(state->mutex);
        // The empty check matters: with no token issued, a bare "Bearer " header would otherwise
        // compare equal and be let in.
        return !state->token.isEmpty() && request.header("Authorization") == "Bearer " + state->token.toUtf8();
    };
    auto unauthenticated = [] {
        return googleError(
            401, QStringLiteral("Request had invalid authentication credentials."), QStringLiteral("UNAUTHENTICATED"));
    };

    m_server.on(QStringLiteral("POST"), QStringLiteral("/token"), [state](const RecordedRequest &request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        // Full decoding is needed because the form may carry the colons of the grant type as %3A,
        // which would not compare equal.
        if (form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded)
            != QLatin1String("urn:ietf:params:oauth:grant-type:jwt-bearer"))
            return FakeResponse::json(400, R"({"error":"unsupported_grant_type"})");
        const QByteArray assertion = form.queryItemValue(QStringLiteral("assertion"), QUrl::FullyDecoded).toUtf8();
        const QList<QByteArray> parts = assertion.split('.');
        // Only the three-part shape is required here. The signature part is not decoded, but the
        // raw assertion is kept for the test to look at.
        if (parts.size() != 3)
            return FakeResponse::json(400, R"({"error":"invalid_grant","error_description":"Invalid JWT"})");
        std::lock_guard lock(state->mutex);
        state->assertions.append(QString::fromUtf8(assertion));
        state->headers.append(QJsonDocument::fromJson(base64UrlDecode(parts.at(0))).object());
        state->claims.append(QJsonDocument::fromJson(base64UrlDecode(parts.at(1))).object());
        QJsonObject answer {
            {QStringLiteral("expires_in"), 3599}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
        // The assertion has been recorded by now, so a test can inspect it even when the answer
        // goes out without a token.
        if (!state->token.isEmpty())
            answer.insert(QStringLiteral("access_token"), state->token);
        return ok(answer);
    });

    m_server.on(QStringLiteral("GET"), QStringLiteral("/v1beta1/apps:search"), [=](const RecordedRequest &request) {
        if (!authorised(request))
            return unauthenticated();
        // A missing or unreadable pageSize converts to 0 and is raised to 1, so a page always
        // advances and the paging ends.
        const int size = std::max(1, request.query.queryItemValue(QStringLiteral("pageSize")).toInt());
        const int start = request.query.queryItemValue(QStringLiteral("pageToken")).toInt();
        std::lock_guard lock(state->mutex);
        QJsonArray apps;
        for (int i = start; i < state->appOrder.size() && i < start + size; ++i) {
            const QString &package = state->appOrder.at(i);
            apps.append(QJsonObject {{QStringLiteral("name"), QStringLiteral("apps/") + package},
                {QStringLiteral("packageName"), package},
                {QStringLiteral("displayName"), state->apps.value(package).displayName}});
        }
        QJsonObject answer {{QStringLiteral("apps"), apps}};
        // The page token is simply the next start index. With five apps and a pageSize of 2 the
        // pages start at 0, 2 and 4; the first two answer with tokens "2" and "4", and the last
        // has none because 4 + 2 is not below 5.
        if (start + size < state->appOrder.size())
            answer.insert(QStringLiteral("nextPageToken"), QString::number(start + size));
        return ok(answer);
    });

    m_server.on(QStringLiteral("POST"), publisher + QStringLiteral("/edits"), [=](const RecordedRequest &request) {
        if (!authorised(request))
            return unauthenticated();
        const QString package = captures(publisher + QStringLiteral("/edits"), request.path).value(0);
        std::lock_guard lock(state->mutex);
        if (!state->apps.contains(package))
            return googleError(404, QStringLiteral("Package not found: %1.").arg(package), QStringLiteral("NOT_FOUND"));
        const QString id = QString::number(state->nextEdit++);
        // Takes a snapshot: live changes made through the setters after this point do not show in
        // the edit. The expiry time in the answer is not enforced.
        state->edits.insert(id, State::Edit {package, state->apps.value(package)});
        return ok({{QStringLiteral("id"), id}, {QStringLiteral("expiryTimeSeconds"), QStringLiteral("1900000000")}});
    });

    // Runs `work` on the edit named by the address, or answers 404 for an unknown one.
    auto withEdit = [=](const QString &pattern, auto work) {
        return [=](const RecordedRequest &request) -> FakeResponse {
            if (!authorised(request))
                return unauthenticated();
            const QStringList parts = captures(pattern, request.path);
            std::lock_guard lock(state->mutex);
            auto it = state->edits.find(parts.value(1));
            if (it == state->edits.end() || it->package != parts.value(0))
                return googleError(404, QStringLiteral("This Edit has been deleted."), QStringLiteral("NOT_FOUND"));
            // `work` runs with the mutex held and gets the edit by reference, so its changes land
            // in the stored copy. It must not lock the mutex or call `authorised`.
            return work(request, parts, it.value());
        };
    };

    m_server.on(QStringLiteral("GET"), edit,
        withEdit(edit, [](const RecordedRequest &, const QStringList &parts, State::Edit &) {
            return ok({{QStringLiteral("id"), parts.value(1)}});
        }));
    m_server.on(QStringLiteral("DELETE"), edit, [=](const RecordedRequest &request) {
        if (!authorised(request))
            return unauthenticated();
        const QStringList parts = captures(edit, request.path);
        std::lock_guard lock(state->mutex);
        // `remove` returns how many entries went, so a second delete of the same edit gets 404.
        if (!state->edits.remove(parts.value(1)))
            return googleError(404, QStringLiteral("This Edit has been deleted."), QStringLiteral("NOT_FOUND"));
        return FakeResponse::json(204, {});
    });
    m_server.on(QStringLiteral("POST"), edit + QStringLiteral(":commit"), [=](const RecordedRequest &request) {
        if (!authorised(request))
            return unauthenticated();
        const QStringList parts = captures(edit + QStringLiteral(":commit"), request.path);
        std::lock_guard lock(state->mutex);
        auto it = state->edits.find(parts.value(1));
        if (it == state->edits.end())
            return googleError(404, QStringLiteral("This Edit has been deleted."), QStringLiteral("NOT_FOUND"));
        // Replaces the app's whole state, not just what the edit changed. If edits 1 and 2 are
        // open together and both commit, the later commit overwrites the earlier one, including
        // fields it never touched.
        state->apps.insert(it->package, it->state);
        state->commits[it->package] += 1;
        // Must come last, because `it` supplies the package and the state above. Afterwards the id
        // is unknown and a repeated commit gets 404.
        state->edits.erase(it);
        return ok({{QStringLiteral("id"), parts.value(1)}});
    });

    const QString listings = edit + QStringLiteral("/listings");
    m_server.on(QStringLiteral("GET"), listings,
        withEdit(listings, [](const RecordedRequest &, const QStringList &, State::Edit &e) {
            QJsonArray list;
            for (const QJsonObject &listing : e.state.listings)
                list.append(listing);
            return ok({{QStringLiteral("listings"), list}});
        }));
    const QString listing = listings + QStringLiteral("/([^/]+)");
    m_server.on(QStringLiteral("GET"), listing,
        withEdit(listing, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            if (!e.state.listings.contains(parts.value(2)))
                return googleError(404, QStringLiteral("Listing not found."), QStringLiteral("NOT_FOUND"));
            return ok(e.state.listings.value(parts.value(2)));
        }));
    m_server.on(QStringLiteral("PATCH"), listing,
        withEdit(listing, [](const RecordedRequest &request, const QStringList &parts, State::Edit &e) {
            auto it = e.state.listings.find(parts.value(2));
            if (it == e.state.listings.end())
                return googleError(404, QStringLiteral("Listing not found."), QStringLiteral("NOT_FOUND"));
            // Merges top-level fields only. Patching {title: "A", shortDescription: "B"} with
            // {title: "C"} keeps the short description; a PUT of the same body would drop it. A
            // PATCH needs an existing listing, while a PUT creates one.
            const QJsonObject patch = QJsonDocument::fromJson(request.body).object();
            for (auto field = patch.begin(); field != patch.end(); ++field)
                it->insert(field.key(), field.value());
            return ok(*it);
        }));
    m_server.on(QStringLiteral("PUT"), listing,
        withEdit(listing, [](const RecordedRequest &request, const QStringList &parts, State::Edit &e) {
            QJsonObject object = QJsonDocument::fromJson(request.body).object();
            // The language in the address wins over whatever the body says, so a stored listing
            // agrees with its key.
            object.insert(QStringLiteral("language"), parts.value(2));
            e.state.listings.insert(parts.value(2), object);
            return ok(object);
        }));

    const QString images = listing + QStringLiteral("/([A-Za-z]+)");
    m_server.on(QStringLiteral("GET"), images,
        withEdit(images, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            QJsonArray list;
            for (const Image &image : e.state.images.value({parts.value(2), parts.value(3)}))
                list.append(imageJson(image));
            // An empty list is answered as an empty object without the "images" key.
            if (list.isEmpty())
                return ok({});
            return ok({{QStringLiteral("images"), list}});
        }));
    m_server.on(QStringLiteral("DELETE"), images,
        withEdit(images, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            QJsonArray deleted;
            // `take` removes the entry and returns its images in one step, so the answer can list
            // what was deleted. Deleting where there are no images still gets 200, with an empty
            // "deleted" array, unlike deleting a single unknown image.
            for (const Image &image : e.state.images.take({parts.value(2), parts.value(3)}))
                deleted.append(imageJson(image));
            return ok({{QStringLiteral("deleted"), deleted}});
        }));
    const QString image = images + QStringLiteral("/([^/]+)");
    m_server.on(QStringLiteral("DELETE"), image,
        withEdit(image, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            QList<Image> &list = e.state.images[{parts.value(2), parts.value(3)}];
            const qsizetype removed = list.removeIf([&](const Image &i) { return i.id == parts.value(4); });
            if (removed == 0)
                return googleError(404, QStringLiteral("Image not found."), QStringLiteral("NOT_FOUND"));
            return FakeResponse::json(204, {});
        }));
    // The prefix adds no capture group, so the part numbers are the same as for `images`.
    const QString upload = QStringLiteral("/upload") + images;
    m_server.on(QStringLiteral("POST"), upload, [=](const RecordedRequest &request) {
        if (!authorised(request))
            return unauthenticated();
        const QStringList parts = captures(upload, request.path);
        std::lock_guard lock(state->mutex);
        auto it = state->edits.find(parts.value(1));
        if (it == state->edits.end() || it->package != parts.value(0))
            return googleError(404, QStringLiteral("This Edit has been deleted."), QStringLiteral("NOT_FOUND"));
        if (request.query.queryItemValue(QStringLiteral("uploadType")) != QLatin1String("media"))
            return googleError(400, QStringLiteral("Bad upload type."), QStringLiteral("INVALID_ARGUMENT"));
        QList<Image> &list = it->state.images[{parts.value(2), parts.value(3)}];
        // Clears before appending, so that such a type ends up with exactly the new image.
        if (singleImageType(parts.value(3)))
            list.clear();
        const Image made = state->makeImage(request.body);
        list.append(made);
        // Checked only after the image is stored: the client sees the scripted answer although the
        // upload took effect, and a blind retry of a type that collects images would store a
        // second copy. The script is reset before returning, so it applies to one upload.
        if (state->lostUploadAnswer) {
            const FakeResponse lost = *state->lostUploadAnswer;
            state->lostUploadAnswer.reset();
            return lost;
        }
        return ok({{QStringLiteral("image"), imageJson(made)}});
    });

    const QString track = edit + QStringLiteral("/tracks/([^/]+)");
    m_server.on(QStringLiteral("GET"), track,
        withEdit(track, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            if (e.state.tracks.contains(parts.value(2)))
                return ok(e.state.tracks.value(parts.value(2)));
            // An unknown track is not an error; the answer is 200 with just the track's name and
            // no other fields.
            return ok({{QStringLiteral("track"), parts.value(2)}});
        }));
    m_server.on(QStringLiteral("PUT"), track,
        withEdit(track, [](const RecordedRequest &request, const QStringList &parts, State::Edit &e) {
            const QJsonObject object = QJsonDocument::fromJson(request.body).object();
            // Stores the body as it came and replaces the earlier track object whole, so fields
            // left out of the PUT are gone.
            e.state.tracks.insert(parts.value(2), object);
            return ok(object);
        }));
    const QString versions = edit + QStringLiteral("/(bundles|apks)");
    m_server.on(QStringLiteral("GET"), versions,
        withEdit(versions, [](const RecordedRequest &, const QStringList &parts, State::Edit &e) {
            const bool bundles = parts.value(2) == QLatin1String("bundles");
            return ok(versionList(parts.value(2), bundles ? e.state.bundles : e.state.apks));
        }));
}

FakeGooglePlay::~FakeGooglePlay() = default;

QUrl FakeGooglePlay::tokenUrl() const
{
    return QUrl(m_server.baseUrl().toString() + QStringLiteral("/token"));
}

// Takes effect at once: requests still using the earlier token get 401 until the client fetches a
// new one.
void FakeGooglePlay::setAccessToken(const QString &token)
{
    std::lock_guard lock(m_state->mutex);
    m_state->token = token;
}

QString FakeGooglePlay::accessToken() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->token;
}

QList<QJsonObject> FakeGooglePlay::assertionHeaders() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->headers;
}

QList<QJsonObject> FakeGooglePlay::assertionClaims() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->claims;
}

QList<QString> FakeGooglePlay::assertions() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->assertions;
}

// Calling it again for a known package only changes the display name; its place in the search
// order and its other data stay.
void FakeGooglePlay::addApp(const QString &package, const QString &displayName)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->apps.contains(package))
        m_state->appOrder.append(package);
    m_state->apps[package].displayName = displayName;
}

void FakeGooglePlay::setListing(const QString &package, const QString &language, const QJsonObject &listing)
{
    std::lock_guard lock(m_state->mutex);
    QJsonObject object = listing;
    object.insert(QStringLiteral("language"), language);
    // `operator[]` creates a missing app, as it does in the other setters below. An app made this
    // way can be edited but does not appear in the app search, because only `addApp` extends the
    // search order.
    m_state->apps[package].listings.insert(language, object);
}

// The returned ids are in the order of `images`. The one-picture limit of the upload route is not
// applied here, so a test can seed several images for any type.
QStringList FakeGooglePlay::setImages(
    const QString &package, const QString &language, const QString &imageType, const QList<QByteArray> &images)
{
    std::lock_guard lock(m_state->mutex);
    QList<Image> list;
    QStringList ids;
    for (const QByteArray &bytes : images) {
        list.append(m_state->makeImage(bytes));
        ids.append(list.last().id);
    }
    m_state->apps[package].images.insert({language, imageType}, list);
    return ids;
}

void FakeGooglePlay::setTrack(const QString &package, const QString &track, const QJsonObject &trackObject)
{
    std::lock_guard lock(m_state->mutex);
    m_state->apps[package].tracks.insert(track, trackObject);
}

void FakeGooglePlay::setBundles(const QString &package, const QList<qint64> &versionCodes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->apps[package].bundles = versionCodes;
}

void FakeGooglePlay::setApks(const QString &package, const QList<qint64> &versionCodes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->apps[package].apks = versionCodes;
}

void FakeGooglePlay::loseNextUploadAnswer(const FakeResponse &answer)
{
    std::lock_guard lock(m_state->mutex);
    m_state->lostUploadAnswer = answer;
}

QJsonObject FakeGooglePlay::listing(const QString &package, const QString &language) const
{
    std::lock_guard lock(m_state->mutex);
    // `value` returns defaults at both levels, so an unknown package or language gives an empty
    // object and creates nothing. The other getters treat missing entries the same way.
    return m_state->apps.value(package).listings.value(language);
}

QList<FakeGooglePlay::Image> FakeGooglePlay::images(
    const QString &package, const QString &language, const QString &imageType) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->apps.value(package).images.value({language, imageType});
}

QJsonObject FakeGooglePlay::track(const QString &package, const QString &track) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->apps.value(package).tracks.value(track);
}

int FakeGooglePlay::commitCount(const QString &package) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->commits.value(package);
}

// Ids come back in string order, not in the order of opening: "10" sorts before "2". Committed and
// deleted edits are already gone from the map, so no further check is needed.
QStringList FakeGooglePlay::openEdits(const QString &package) const
{
    std::lock_guard lock(m_state->mutex);
    QStringList out;
    for (auto it = m_state->edits.cbegin(); it != m_state->edits.cend(); ++it) {
        if (it->package == package)
            out.append(it.key());
    }
    return out;
}

} // namespace testsupport
