/*
 * Compares the pictures about to be published with those live in the stores and holds the choice
 * of what to send. load takes checksums and thumbnails of the local files in the background, finds
 * the live pictures in the project's record or downloads them, and hands all of it to classify,
 * which marks each position as same, changed, new or removed. The counts and changeGroups derive
 * their actions through ScreenSync from those marks and the include flags at the time of the call.
 * decide waits for the one answer that answer accepts, and a cancel counts as a no.
 */
#include "app/publish/ScreenReview.h"

#include "app/core/Background.h"
#include "app/core/HttpRequest.h"
#include "app/core/PeerAddress.h"
#include "app/core/Telemetry.h"
#include "app/model/PublishedScreens.h"
#include "app/model/ScreenSync.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

bool isSend(ScreenAction action)
{
    return action == ScreenAction::replace || action == ScreenAction::add || action == ScreenAction::resend;
}

std::optional<QImage> pictureOf(const std::optional<ScreenThumbnail> &thumbnail)
{
    return thumbnail ? thumbnail->makeImage() : std::nullopt;
}

// The file is hashed through the device, so it needn't be held in memory as a whole. A file that
// can't be opened or read gives no checksum, and its position is then judged by the pictures
// alone.
std::optional<QString> fileChecksum(const QString &path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QString ScreenReview::Group::id() const
{
    return rawValue(store) + QLatin1Char('|') + rawValue(platform) + QLatin1Char('|') + locale.rawValue;
}

int ScreenReview::Group::changedCount() const
{
    return int(std::count_if(screens.begin(), screens.end(), [](const Screen &s) { return s.change != ScreenChange::same; }));
}

// Worked out afresh at every call, so nothing has to be updated after an include flag changes.
// Both lists must keep the order of the screens, since ScreenSync matches them by index.
QList<ScreenAction> ScreenReview::Group::actions() const
{
    QList<ScreenChange> changes;
    QList<bool> include;
    for (const Screen &screen : screens) {
        changes.append(screen.change);
        include.append(screen.include);
    }
    return ScreenSync::actions(changes, include, store == PublishStore::play);
}

bool ScreenReview::Group::sendsAgain() const
{
    return actions().contains(ScreenAction::resend);
}

bool ScreenReview::Group::isChoice(int position) const
{
    // A problem means that a live set couldn't be read, so the group offers nothing to choose.
    if (problem)
        return false;
    QList<ScreenChange> changes;
    for (const Screen &screen : screens)
        changes.append(screen.change);
    return ScreenSync::isChoice(position, changes, actions(), store == PublishStore::play);
}

ScreenReview::ScreenReview(QList<Group> groups, QObject *parent)
    : QObject(parent)
    , m_groups(std::move(groups))
{ }

int ScreenReview::changedCount() const
{
    int sum = 0;
    for (const Group &group : m_groups)
        sum += group.changedCount();
    return sum;
}

// Positions found only in the store are left out, which makes this the number of local pictures: 3
// files against 5 live ones count as 3.
int ScreenReview::screenCount() const
{
    int sum = 0;
    for (const Group &group : m_groups) {
        sum += int(std::count_if(group.screens.begin(), group.screens.end(),
            [](const Screen &s) { return s.change != ScreenChange::removed; }));
    }
    return sum;
}

int ScreenReview::sendCount() const
{
    int sum = 0;
    for (const Group &group : m_groups) {
        // Groups with a problem are left out here just as in changeGroups, so the number shown
        // agrees with what is handed over for sending.
        if (group.problem)
            continue;
        const QList<ScreenAction> actions = group.actions();
        sum += int(std::count_if(actions.begin(), actions.end(), isSend));
    }
    return sum;
}

int ScreenReview::removeCount() const
{
    int sum = 0;
    for (const Group &group : m_groups) {
        if (!group.problem)
            sum += int(group.actions().count(ScreenAction::remove));
    }
    return sum;
}

// An index out of range is ignored without a signal. Only the flag changes; the comparison result
// stays as classify left it.
void ScreenReview::setInclude(int group, int position, bool include)
{
    if (group < 0 || group >= m_groups.size() || position < 0 || position >= m_groups[group].screens.size())
        return;
    m_groups[group].screens[position].include = include;
    Q_EMIT changed();
}

QCoro::Task<bool> ScreenReview::decide(std::shared_ptr<CancelToken> cancel)
{
    // An answer given earlier is returned at once. The decided signal is emitted only once, so
    // waiting for it now would never end.
    if (m_decision)
        co_return *m_decision;
    // The review may be destroyed during the wait. After it, this guarded pointer has to be asked
    // before any member is used.
    QPointer self(this);
    QMetaObject::Connection onCancel;
    if (cancel) {
        // A token cancelled before the connection is made won't signal again, so the answer is
        // given directly.
        if (cancel->isCancelled()) {
            answer(false);
            co_return *m_decision;
        }
        // The token may be cancelled from any thread: the answer is given on ours.
        onCancel = connect(cancel.get(), &CancelToken::cancelled, this, [this]() { answer(false); },
            Qt::QueuedConnection);
    }
    // The queued connection delivers a cancel through the event loop, so the answer can't be given
    // before this wait has begun.
    const bool send = co_await qCoro(this, &ScreenReview::decided);
    if (self)
        disconnect(onCancel);
    co_return send;
}

// The first answer stands and later ones are ignored, such as a cancel after the choice was made.
// The decision is stored before the signal, so a slot that calls decide again gets it at once.
void ScreenReview::answer(bool send)
{
    if (m_decision)
        return;
    m_decision = send;
    Q_EMIT decided(send);
}

// Returns one entry per slot, not per group. The include flag belongs to a position and applies to
// that position in all slots of the group, while the changes are the slot's own.
QList<ScreenChangeGroup> ScreenReview::changeGroups(PublishStore store) const
{
    QList<ScreenChangeGroup> result;
    for (const Group &group : m_groups) {
        if (group.store != store || group.problem)
            continue;
        for (const Shelf &shelf : group.shelves) {
            QList<bool> include;
            // One flag for each change of this slot, since the two lists are matched by index.
            for (qsizetype k = 0; k < shelf.changes.size(); ++k)
                include.append(k < group.screens.size() && group.screens[k].include);
            ScreenChangeGroup change;
            change.platform = group.platform;
            change.locale = group.locale;
            change.slot = shelf.slot;
            change.files = group.files;
            change.changes = shelf.changes;
            change.actions = ScreenSync::actions(shelf.changes, include, store == PublishStore::play);
            change.live = shelf.live;
            // A slot with nothing to upload or delete is left out, so the caller gets only slots
            // with work to do.
            if (!ScreenSync::uploadIndices(change.actions).isEmpty()
                || !ScreenSync::deleteIndices(change.actions, change.changes).isEmpty())
                result.append(std::move(change));
        }
    }
    return result;
}

// load stores recorded thumbnails under this key and classify looks them up with it. The position
// counts from 0.
QString ScreenReview::recordKey(PublishStore store, const QString &slot, const LocaleCode &locale, int position)
{
    return rawValue(store) + QLatin1Char('|') + slot + QLatin1Char('|') + locale.rawValue + QLatin1Char('|')
        + QString::number(position);
}

// Accepts https, and plain http only for a loopback host when the option allows it. A URL without
// a host, or with a user name or password, is refused. load doesn't fetch a refused preview, so
// its position stays without a downloaded picture.
bool ScreenReview::isFetchable(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    return allowLoopbackHttp && url.scheme() == QStringLiteral("http") && PeerAddress::isLoopback(url);
}

// Entry [r][k] belongs to file k of request r, and a file that can't be read still gets an entry
// so that the indices hold. The checksum is compared with the live one, so the algorithm has to
// match the store's: MD5 for asc, SHA-256 otherwise.
QList<QList<ScreenReview::Fingerprint>> ScreenReview::localFingerprints(
    const QList<QPair<PublishStore, QList<QUrl>>> &files)
{
    QList<QList<Fingerprint>> result;
    for (const auto &[store, urls] : files) {
        QList<Fingerprint> prints;
        for (const QUrl &url : urls) {
            const QString path = url.toLocalFile();
            prints.append(Fingerprint {ScreenThumbnail::fromFile(path),
                fileChecksum(path, store == PublishStore::asc ? QCryptographicHash::Md5 : QCryptographicHash::Sha256)});
        }
        result.append(std::move(prints));
    }
    return result;
}

// Works only on what it is given and reads no file or network, so load has to collect the
// thumbnails first. For each live position the checksum is tried first, then the recorded
// thumbnail, then the downloaded preview.
QList<ScreenReview::Group> ScreenReview::classify(const QList<Request> &requests,
    const QList<QList<Fingerprint>> &fingerprints, const QHash<QString, ScreenThumbnail> &recordThumbnails,
    const QHash<QUrl, ScreenThumbnail> &downloads)
{
    QList<Group> groups;
    for (qsizetype r = 0; r < requests.size(); ++r) {
        const Request &request = requests[r];
        const QList<Fingerprint> prints = r < fingerprints.size() ? fingerprints[r] : QList<Fingerprint>();
        const int fileCount = int(request.files.size());
        const auto localPrint = [&prints](int k) -> const Fingerprint * {
            return k < prints.size() ? &prints[k] : nullptr;
        };
        // Shared by all slots of the request: the first slot with a picture for a position
        // supplies the one shown.
        QHash<int, QImage> livePictures;
        QList<Shelf> shelves;
        std::optional<QString> problem;
        for (const auto &[slot, set] : request.live) {
            if (set.isFailed()) {
                // One failed slot makes the whole group a problem. The other slots are still
                // compared so that the screens can be shown, and if several fail, the last failure
                // is kept.
                problem = set.failure;
                continue;
            }
            const int liveCount = int(set.shots.size());
            Shelf shelf {slot, {}, set.shots};
            // Runs to the end of the longer side. With 3 files and 5 live pictures, positions 0 to
            // 2 are compared and 3 and 4 are removed; with 5 files and 3 live ones, 3 and 4 are
            // new.
            for (int k = 0; k < std::max(fileCount, liveCount); ++k) {
                if (k >= liveCount) {
                    shelf.changes.append(ScreenChange::new_);
                    continue;
                }
                const LiveScreenshot &live = set.shots[k];
                const Fingerprint *local = k < fileCount ? localPrint(k) : nullptr;
                // Equal checksums settle the position without any live picture, and hex letters
                // may differ in case. The local thumbnail then serves as the live one too.
                if (local && local->checksum && live.checksum
                    && local->checksum->compare(*live.checksum, Qt::CaseInsensitive) == 0) {
                    shelf.changes.append(ScreenChange::same);
                    if (!livePictures.contains(k)) {
                        if (auto picture = pictureOf(local->thumbnail))
                            livePictures.insert(k, *picture);
                    }
                    continue;
                }
                const QString key = recordKey(request.store, slot, request.locale, k);
                std::optional<ScreenThumbnail> liveThumbnail;
                // The limit depends on where the live picture comes from: 9.0 for a downloaded
                // preview, 3.0 for a thumbnail from the project's own record.
                double threshold = 9.0;
                if (recordThumbnails.contains(key)) {
                    liveThumbnail = recordThumbnails.value(key);
                    threshold = 3.0;
                } else if (live.preview && downloads.contains(*live.preview)) {
                    liveThumbnail = downloads.value(*live.preview);
                }
                if (!livePictures.contains(k)) {
                    if (auto picture = pictureOf(liveThumbnail))
                        livePictures.insert(k, *picture);
                }
                // A position without a local file is removed, whatever pictures exist. When either
                // picture is missing, equality can't be shown, so the position counts as changed
                // and is offered for sending rather than passed over.
                if (k >= fileCount)
                    shelf.changes.append(ScreenChange::removed);
                else if (!local || !local->thumbnail || !liveThumbnail)
                    shelf.changes.append(ScreenChange::changed);
                else
                    shelf.changes.append(
                        local->thumbnail->differs(*liveThumbnail, threshold) ? ScreenChange::changed : ScreenChange::same);
            }
            shelves.append(std::move(shelf));
        }
        // Without a readable slot the local files alone set the number of screens, and they appear
        // as new. Otherwise the longest slot decides, which also covers the removed positions.
        int positions = fileCount;
        if (!shelves.isEmpty()) {
            positions = 0;
            for (const Shelf &shelf : shelves)
                positions = std::max(positions, int(shelf.changes.size()));
        }
        Group group;
        group.store = request.store;
        group.platform = request.platform;
        group.locale = request.locale;
        group.files = request.files;
        group.problem = problem;
        for (int p = 0; p < positions; ++p) {
            QList<ScreenChange> column;
            for (const Shelf &shelf : shelves) {
                if (p < shelf.changes.size())
                    column.append(shelf.changes[p]);
            }
            Screen screen;
            screen.position = p;
            // Merges the slots into one mark per position. A change in any slot wins, so same and
            // changed give changed; otherwise the first slot that reaches the position decides.
            if (column.contains(ScreenChange::changed))
                screen.change = ScreenChange::changed;
            else if (!column.isEmpty())
                screen.change = column.first();
            else
                screen.change = p < fileCount ? ScreenChange::new_ : ScreenChange::removed;
            if (p < fileCount) {
                if (const Fingerprint *local = localPrint(p))
                    screen.newImage = pictureOf(local->thumbnail);
            }
            if (livePictures.contains(p))
                screen.liveImage = livePictures.value(p);
            // The starting choice takes in every difference, removals included; unchanged screens
            // start without it.
            screen.include = screen.change != ScreenChange::same;
            group.screens.append(std::move(screen));
        }
        // With a problem the screens stay for display, but the slots are dropped, so no actions
        // can be built from a partly read state.
        if (problem)
            group.shelves.clear();
        else
            group.shelves = std::move(shelves);
        groups.append(std::move(group));
    }
    return groups;
}

namespace {

// Fetches the preview images, a few at a time; only 200 answers that decode count.
QCoro::Task<QHash<QUrl, ScreenThumbnail>> downloadThumbnails(QList<QUrl> urls, ScreenReview::LoadOptions options)
{
    // The workers share the queue and the results without a lock, so they must all run on one
    // thread, where they switch only at a co_await.
    auto queue = std::make_shared<QList<QUrl>>(std::move(urls));
    auto results = std::make_shared<QHash<QUrl, ScreenThumbnail>>();
    // The lambda captures nothing and gets everything as parameters. Those are copied into the
    // coroutine, whereas captures would belong to the lambda object, which may be gone before the
    // coroutine ends.
    const auto worker = [](std::shared_ptr<QList<QUrl>> queue, std::shared_ptr<QHash<QUrl, ScreenThumbnail>> results,
                            ScreenReview::LoadOptions options) -> QCoro::Task<void> {
        while (!queue->isEmpty()) {
            // Taken off the queue before the first co_await, so no two workers fetch the same URL.
            const QUrl url = queue->takeFirst();
            // Checked on every turn, because the catch-all below also swallows an exception raised
            // by a cancel. Pictures fetched so far are still returned.
            if (options.cancel && options.cancel->isCancelled())
                co_return;
            HttpRequest request(url);
            request.timeout = std::chrono::seconds(60);
            request.maxResponseBytes = options.maxImageBytes;
            request.dropAuthorizationOnRedirect = true;
            try {
                const HttpResponse response = co_await Telemetry::data(request, options.cancel);
                if (response.status != 200)
                    continue;
                // A decode of a large picture is work: keep it off the main thread.
                QByteArray body = response.body;
                auto thumbnail = co_await runInBackground([body]() { return ScreenThumbnail::fromData(body); });
                if (thumbnail)
                    results->insert(url, *thumbnail);
            } catch (...) {
                // A failed download only leaves the position without a live picture.
            }
        }
    };
    std::vector<QCoro::Task<void>> workers;
    // Never more workers than URLs: 2 URLs with a limit of 4 start 2, and 10 start 4. A limit of 0
    // or less counts as 1, and an empty queue starts none.
    const int count = std::clamp(int(queue->size()), 0, std::max(1, options.maxConcurrentDownloads));
    for (int i = 0; i < count; ++i)
        workers.push_back(worker(queue, results, options));
    // A QCoro task starts when it is created, so all workers are already under way and this loop
    // only waits for the last of them.
    for (auto &task : workers)
        co_await std::move(task);
    co_return *results;
}

} // namespace

// The parameters are taken by value because they are used after suspensions, when the caller's own
// objects may be gone.
QCoro::Task<std::shared_ptr<ScreenReview>> ScreenReview::load(
    QString projectFolder, QList<Request> requests, LoadOptions options)
{
    QList<QPair<PublishStore, QList<QUrl>>> files;
    for (const Request &request : requests)
        files.append({request.store, request.files});
    const QList<QList<Fingerprint>> prints
        = co_await runInBackground([files]() { return localFingerprints(files); });

    QList<QUrl> toDownload;
    QSet<QUrl> queued;
    QHash<QString, ScreenThumbnail> recordThumbnails;
    // Chooses a source for each live picture. The checksum test must stay the same as in classify:
    // if only this one skipped a position, classify would find no picture there and call it
    // changed.
    for (qsizetype r = 0; r < requests.size(); ++r) {
        const Request &request = requests[r];
        for (const auto &[slot, set] : request.live) {
            if (set.isFailed())
                continue;
            const std::optional<PublishedScreens::File> record
                = PublishedScreens::read(projectFolder, request.store, slot, request.locale);
            const std::optional<QString> folder
                = PublishedScreens::slotFolder(projectFolder, request.store, slot, request.locale);
            for (int k = 0; k < set.shots.size(); ++k) {
                const LiveScreenshot &live = set.shots[k];
                const Fingerprint *local = k < prints[r].size() ? &prints[r][k] : nullptr;
                if (local && local->checksum && live.checksum
                    && local->checksum->compare(*live.checksum, Qt::CaseInsensitive) == 0)
                    continue;
                if (record && folder && k < record->shots.size()) {
                    const PublishedScreens::Shot &shot = record->shots[k];
                    // The record is used only if it still describes what is live at this position,
                    // by the store's ID or by checksum. Otherwise its thumbnail would show an
                    // older picture.
                    if (shot.remoteID == live.id || (live.checksum && *live.checksum == shot.checksum)) {
                        // Thumbnail files are numbered from 1 and positions from 0, so position 0
                        // reads the file for 1. If it can't be read, the code goes on to the
                        // preview.
                        const auto thumbnail = ScreenThumbnail::fromFile(
                            QDir(*folder).filePath(PublishedScreens::thumbnailFileName(k + 1)));
                        if (thumbnail) {
                            recordThumbnails.insert(recordKey(request.store, slot, request.locale, k), *thumbnail);
                            continue;
                        }
                    }
                }
                // A preview shared by several slots is fetched once. Downloads are stored by URL,
                // so each of those positions finds it.
                if (live.preview && isFetchable(*live.preview, options.allowLoopbackHttp) && !queued.contains(*live.preview)) {
                    queued.insert(*live.preview);
                    toDownload.append(*live.preview);
                }
            }
        }
    }
    const QHash<QUrl, ScreenThumbnail> downloads = co_await downloadThumbnails(toDownload, options);
    co_return std::make_shared<ScreenReview>(classify(requests, prints, recordThumbnails, downloads));
}
