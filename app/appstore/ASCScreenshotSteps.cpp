// The App Store screenshot steps: the live read for the changed-screens review, whole-set
// uploads (append or replace) and the application of a reviewed screen-sync plan.
#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCStepSupport.h"
#include "app/appstore/ASCUploader.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>

using namespace Qt::Literals::StringLiterals;
using namespace ASCUploader::StepSupport;

namespace ASCUploader {

namespace {

// Builds a report tied to one platform and locale. A report with empty text and a mark, as sent
// after each upload, counts finished work; one with text and no mark just says what is going on.
Progress groupReport(const QString &message, TargetPlatform platform, const LocaleCode &locale,
    std::optional<UploadMark> mark = std::nullopt)
{
    return Progress {message, platform, locale, std::move(mark)};
}

// The version to edit per platform code, looked up once per call; a failed lookup is not kept.
class VersionCache
{
public:
    // The cache holds a reference to the client, so it must not outlive the ASCAPI object that
    // each step declares before it.
    explicit VersionCache(ASCAPI &api, QString appID)
        : m_api(api)
        , m_appID(std::move(appID))
    { }

    // The code is taken by value because the coroutine can suspend at the lookup, and a reference
    // to the caller's string might not last that long.
    QCoro::Task<QString> version(QString code)
    {
        if (const auto it = m_versions.constFind(code); it != m_versions.cend())
            co_return *it;
        // A throw here skips the insert below, so the next group on the same platform asks again.
        // After a success, three locales of one platform cost one lookup between them.
        const QString id = co_await m_api.appStoreVersions(m_appID, code);
        m_versions.insert(code, id);
        co_return id;
    }

private:
    ASCAPI &m_api;
    QString m_appID;
    QHash<QString, QString> m_versions;
};

} // namespace

// Reads one LiveSet per slot, a slot being a display type plus a locale. A pair that fails gets
// its failure stored in its slot and the loop goes on, while a failing app lookup or a
// cancellation ends the whole read with an exception.
QCoro::Task<QHash<StoreSlot, LiveSet>> liveScreenshots(
    Credentials credentials, QString bundleID, QList<PlatformLocale> pairs, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    VersionCache versions(api, appID);

    QHash<StoreSlot, LiveSet> result;
    for (const PlatformLocale &pair : std::as_const(pairs)) {
        CancelToken::check(context.cancel);
        const auto type = displayType(pair.platform);
        const auto code = platformCode(pair.platform);
        // A platform without a display type or a platform code gets no entry in the result, so
        // callers must allow for a pair that has no slot.
        if (!type || !code)
            continue;
        const StoreSlot slot {*type, pair.locale};
        std::exception_ptr failure;
        try {
            const QString versionID = co_await versions.version(*code);
            // Starts as an empty set and stays so when the version lacks this localization or the
            // localization lacks this set. Nothing published is thus told apart from a read that
            // failed.
            LiveSet live = LiveSet::ofShots({});
            if (const auto localizationID = co_await api.localizationID(versionID, pair.locale.rawValue)) {
                if (const auto setID = co_await api.findScreenshotSet(*localizationID, *type))
                    live = LiveSet::ofShots(co_await api.listScreenshots(*setID));
            }
            // QHash::insert replaces, so if two pairs give the same display type and locale, the
            // later one's answer stands.
            result.insert(slot, live);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        // Cancellation is the one failure that is not stored in a slot: the reads gathered so far
        // are dropped and the caller gets Cancelled.
        if (isCancellation(failure))
            throw Cancelled();
        result.insert(slot, LiveSet::ofFailure(inspect(failure, [&](const std::exception &error) {
            return failureMessage(error, pair.platform);
        })));
    }
    co_return result;
}

// Uploads whole groups one after another, each in its own try block, so an ordinary failure is
// handed to groupFailed with that group's platform and locale instead of leaving the loop
// directly.
QCoro::Task<ScreenshotResult> uploadScreenshots(Credentials credentials, QString bundleID,
    QList<PlatformLocaleGroup> groups, ExistingContentMode mode, ProgressHandler progress, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    ScreenshotResult result;
    // The app lookup has already run, so an empty list of groups still costs that request before
    // the empty result is returned.
    if (groups.isEmpty())
        co_return result;
    const bool replace = mode == ExistingContentMode::replace;
    VersionCache versions(api, appID);

    for (const PlatformLocaleGroup &group : std::as_const(groups)) {
        CancelToken::check(context.cancel);
        const QString code = group.locale.rawValue;
        const QString flag = LocaleCode::flag(group.locale);
        const QString device = displayName(group.platform);
        const auto n = int(group.screenshots.size());
        QList<PublishedScreens::Shot> shots;
        QString type;
        std::exception_ptr failure;
        try {
            const auto slotType = displayType(group.platform);
            const auto platform = platformCode(group.platform);
            // Thrown inside the try block, so an unsupported platform is handled like any other
            // failure of this group and not as a failure of the call.
            if (!slotType || !platform)
                throw UploadError::unsupportedPlatform(group.platform);
            type = *slotType;
            const QString versionID = co_await versions.version(*platform);
            co_await tell(progress,
                groupReport(
                    u"Resolving "_s + device + u" / "_s + code + u" localization"_s, group.platform, group.locale));
            const QString localizationID = co_await api.ensureLocalization(versionID, code);
            co_await tell(
                progress, groupReport(u"Resolving screenshot set ("_s + type + u')', group.platform, group.locale));
            const QString setID = co_await api.ensureScreenshotSet(localizationID, type);
            // The old shots must go before the first upload, because the call names the set as a
            // whole and would otherwise take the new shots too.
            if (replace) {
                co_await tell(progress,
                    groupReport(
                        u"Replace mode: deleting existing screenshots in "_s + code, group.platform, group.locale));
                co_await api.deleteScreenshots(setID);
            }
            for (int i = 0; i < n; ++i) {
                CancelToken::check(context.cancel);
                co_await tell(progress,
                    groupReport(flag + u' ' + code + u" — "_s + device + u" screenshot "_s + QString::number(i + 1)
                            + u" of "_s + QString::number(n),
                        group.platform, group.locale));
                // Shots are collected in upload order, so index i here matches
                // group.screenshots.at(i) and the uploaded(i) slot built further down.
                shots.append(co_await api.uploadScreenshot(setID, group.screenshots.at(i)));
                co_await tell(progress, groupReport(QString(), group.platform, group.locale, UploadMark::done()));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // Counted per finished group: a group of five that stops at its third shot adds
            // nothing here, although two done marks have been reported.
            result.sentCount += n;
            // Only replace mode records an outcome, since after an append the set may also hold
            // earlier shots that this step has not listed. With n = 3 the order is uploaded(0),
            // uploaded(1), uploaded(2).
            if (replace) {
                QList<ScreenSync::Slot> order;
                for (int i = 0; i < n; ++i)
                    order.append(ScreenSync::Slot::uploaded(i));
                result.outcomes.append({group.platform, group.locale, type, shots, order});
            }
            continue;
        }
        const QString separator = u": "_s;
        // Handled here and not in the catch block because C++ does not allow co_await inside a
        // handler; that is why the exception was kept in a variable.
        co_await groupFailed(failure, group.platform, group.locale, separator, result.failures, progress);
    }
    co_return result;
}

// Applies each reviewed plan in a fixed order: check the files, take shots down, send new ones,
// then set the order of what stands. Positions in the plan index group.files for uploads and
// group.live for deletions, so both lists must be the ones the plan was made from.
QCoro::Task<ScreenshotResult> applyScreenshotChanges(Credentials credentials, QString bundleID,
    QList<ScreenChangeGroup> changes, ProgressHandler progress, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    VersionCache versions(api, appID);
    ScreenshotResult result;

    for (const ScreenChangeGroup &group : std::as_const(changes)) {
        const QList<int> uploads = ScreenSync::uploadIndices(group.actions);
        const QList<int> deletions = ScreenSync::deleteIndices(group.actions, group.changes);
        // A group with nothing to send or take down is skipped whole: no requests, no progress
        // mark and no outcome, even if its final order differs.
        if (uploads.isEmpty() && deletions.isEmpty())
            continue;
        CancelToken::check(context.cancel);

        const QString code = group.locale.rawValue;
        const QString flag = LocaleCode::flag(group.locale);
        const QString device = displayName(group.platform);
        const QList<ScreenSync::Slot> order = ScreenSync::finalOrder(group.actions, group.changes);
        // Keyed by position in the plan, because the final order refers to an uploaded shot by
        // that position and not by when it was sent.
        QMap<int, PublishedScreens::Shot> sent;
        QList<PublishedScreens::Shot> standing;
        std::exception_ptr failure;
        try {
            const auto platform = platformCode(group.platform);
            if (!platform)
                throw UploadError::unsupportedPlatform(group.platform);
            // A plan that names a file it does not carry fails before anything is taken down.
            for (const int p : uploads) {
                // With three files, positions 0 to 2 pass and 3 is refused, reported to the user
                // as screenshot 4.
                if (p < 0 || p >= group.files.size()) {
                    throw BrevanoError(u"Screenshot "_s + QString::number(p + 1)
                            + u" of this set is missing from the publish, so the set was left as it is."_s,
                        u"screen-sync plan without a file at an upload position"_s);
                }
            }
            const QString versionID = co_await versions.version(*platform);
            const QString localizationID = co_await api.ensureLocalization(versionID, code);
            const QString setID = co_await api.ensureScreenshotSet(localizationID, group.slot);

            // Deletions run before uploads, which frees their places in the set for the new shots.
            for (const int p : deletions) {
                // A deletion outside the live list has no remote id to delete, so it is passed
                // over; an upload position out of range fails the group instead.
                if (p < 0 || p >= group.live.size())
                    continue;
                CancelToken::check(context.cancel);
                co_await tell(progress,
                    groupReport(
                        flag + u' ' + code + u", "_s + device + u": taking down screenshot "_s + QString::number(p + 1),
                        group.platform, group.locale));
                co_await api.deleteScreenshot(group.live.at(p).id);
            }

            for (const int p : uploads) {
                CancelToken::check(context.cancel);
                co_await tell(progress,
                    groupReport(
                        flag + u' ' + code + u", "_s + device + u": sending screenshot "_s + QString::number(p + 1),
                        group.platform, group.locale));
                const QUrl file = group.files.at(p);
                const ScreenshotItem item {file, file.fileName()};
                const PublishedScreens::Shot shot = co_await api.uploadScreenshot(setID, item);
                sent.insert(p, shot);
                co_await tell(progress, groupReport(QString(), group.platform, group.locale, UploadMark::done()));
            }
            // Added once the uploads are through but before the reorder, so these shots stay
            // counted even if ordering them fails.
            result.sentCount += int(uploads.size());

            // Turns the planned order into remote shots. For live shots A, B, C and the order live
            // 0, uploaded 1, live 2, the result is A, the new shot, C. Slots with no matching shot
            // are left out.
            for (const ScreenSync::Slot &slot : order) {
                if (slot.isUploaded()) {
                    if (sent.contains(slot.position()))
                        standing.append(sent.value(slot.position()));
                } else if (slot.position() >= 0 && slot.position() < group.live.size()) {
                    const LiveScreenshot &live = group.live.at(slot.position());
                    standing.append({live.id, live.checksum.value_or(QString())});
                }
            }
            // An emptied set has nothing to order, so the request is not made.
            if (!standing.isEmpty()) {
                QStringList ids;
                for (const PublishedScreens::Shot &shot : std::as_const(standing))
                    ids.append(shot.remoteID);
                co_await api.reorderScreenshots(setID, ids);
            }
            // A group that only takes shots down has sent no mark so far, so it gets one here;
            // other groups already reported one per upload.
            if (uploads.isEmpty())
                co_await tell(progress, groupReport(QString(), group.platform, group.locale, UploadMark::done()));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            result.outcomes.append({group.platform, group.locale, group.slot, standing, order});
            continue;
        }
        const QString separator = u": "_s;
        co_await groupFailed(failure, group.platform, group.locale, separator, result.failures, progress);
    }
    co_return result;
}

} // namespace ASCUploader
