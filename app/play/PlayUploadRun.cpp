// The body of PlayUploader::upload: one edit, five steps in a fixed order, one commit.
#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayFailureRule.h"
#include "app/play/PlayImageTypes.h"
#include "app/play/PlayUploader.h"

#include <QSet>

namespace PlayUploader {

namespace {

using PublishedShot = PublishedScreens::Shot;
using Part = Progress::Part;

const QString cross = QStringLiteral("❌ ");
const QString dash = QStringLiteral(" — ");

// Carries one edit through its steps. A step method works on one item and throws when it fails;
// run() awaits it through attempt, records the failure and goes on with the next item. Two flags
// connect them: m_changed decides whether there is something to commit, and m_removalPending
// whether a failure must end the run. The API object and the plan are held by reference, so the
// caller must keep both alive until run() has finished.
class UploadRun
{
public:
    UploadRun(PlayAPI &api, QString package, QString edit, const UploadPlan &plan, ExistingContentMode mode,
        ProgressCallback progress)
        : m_api(api)
        , m_package(std::move(package))
        , m_edit(std::move(edit))
        , m_plan(plan)
        , m_mode(mode)
        , m_progress(std::move(progress))
    { }

    // A failed item does not stop the others, so a commit can publish part of the plan while the
    // result lists what failed. A cancellation, an access gap or a lost replacement leaves as an
    // exception before the commit, and the result gathered so far goes with it.
    QCoro::Task<Result> run()
    {
        for (const ListingItem &item : m_plan.listings) {
            // An exception thrown inside the step is kept in its task and comes out when attempt
            // awaits it, so creating the task here does not bypass the error handling.
            auto step = listing(item);
            const std::optional<QString> failed = co_await attempt(step);
            if (failed) {
                const QString &message = *failed;
                // No endIfReplacementLost follows for listings, because that step removes no
                // image.
                m_result.listingFailures.append({item.locale, message});
                co_await report(cross + LocaleCode::flag(item.locale) + QStringLiteral(" listing: ") + message,
                    TargetPlatform::android, item.locale, Part::listing, UploadMark::failed(message));
            }
        }

        for (const FeatureGraphicItem &item : m_plan.featureGraphics) {
            auto step = featureGraphic(item);
            const std::optional<QString> failed = co_await attempt(step);
            if (failed) {
                const QString &message = *failed;
                m_result.failures.append(
                    {TargetPlatform::android, item.locale, QStringLiteral("feature graphic: ") + message});
                co_await report(cross + LocaleCode::flag(item.locale) + QStringLiteral(" feature graphic: ") + message,
                    TargetPlatform::android, item.locale, Part::featureGraphic, UploadMark::failed(message));
                // Comes after the report, so the item is shown as failed before the exception ends
                // the run.
                endIfReplacementLost(QStringLiteral("the feature graphic for %1").arg(item.locale.rawValue), message);
            }
        }

        if (m_plan.icon) {
            const FeatureGraphicItem &item = *m_plan.icon;
            auto step = icon(item);
            const std::optional<QString> failed = co_await attempt(step);
            if (failed) {
                const QString &message = *failed;
                m_result.failures.append(
                    {TargetPlatform::android, item.locale, QStringLiteral("app icon: ") + message});
                co_await report(cross + QStringLiteral("app icon: ") + message, TargetPlatform::android, item.locale,
                    Part::icon, UploadMark::failed(message));
                endIfReplacementLost(QStringLiteral("the app icon"), message);
            }
        }

        for (const PlatformLocaleGroup &group : m_plan.items) {
            auto step = screenshotGroup(group);
            const std::optional<QString> failed = co_await attempt(step);
            if (failed) {
                const QString &message = *failed;
                co_await groupFailed(group.platform, group.locale, message);
                // m_currentType still names the type in work when the group failed, for example
                // "sevenInchScreenshots" when the ten-inch images had already gone through. It is
                // empty if the group failed before its first type, but then no removal is pending
                // and this text is not used.
                endIfReplacementLost(
                    QStringLiteral("the %1 screenshots for %2").arg(m_currentType, group.locale.rawValue), message);
            }
        }

        for (const ScreenChangeGroup &group : m_plan.changes) {
            const QList<int> sends = ScreenSync::uploadIndices(group.actions);
            const QList<int> takeDowns = ScreenSync::deleteIndices(group.actions, group.changes);
            // A group with nothing to send or take down gets no report and no outcome.
            if (sends.isEmpty() && takeDowns.isEmpty())
                continue;
            // Declared outside the step, so what was done can still be read after changedSlot has
            // thrown.
            SlotWork work;
            auto step = changedSlot(group, sends, takeDowns, work);
            const std::optional<QString> failed = co_await attempt(step);
            if (failed) {
                const QString &message = *failed;
                co_await groupFailed(group.platform, group.locale, message);
                // Must come before the outcome is recorded: when a replacement is lost the edit is
                // not committed, and the store does not hold what this group changed.
                endIfReplacementLost(
                    QStringLiteral("a %1 screenshot for %2").arg(group.slot, group.locale.rawValue), message);
                // The store now holds what this group changed before it failed; the record must say so.
                if (work.changedStore)
                    m_result.outcomes.append(heldAfterFailure(group, work));
            }
        }

        // Skipped when, for example, the plan has one listing and its update failed. The commit
        // does not go through attempt, so its failure ends the run instead of being listed against
        // an item.
        if (m_changed)
            co_await m_api.commit(m_package, m_edit);
        co_return m_result;
    }

private:
    // What one changed slot group did before it ended.
    struct SlotWork
    {
        // Positions in the group's live list whose screenshot was deleted.
        QSet<int> takenDown;
        // What was uploaded, by position in the group's files.
        QMap<int, PublishedShot> sent;
        // Set after the first delete or upload that succeeds; a group that fails before that gets
        // no outcome.
        bool changedStore = false;
    };

    // An empty message with a done mark closes an item without giving the caller new text to show.
    QCoro::Task<void> report(QString message, TargetPlatform platform, LocaleCode locale, Part part,
        std::optional<UploadMark> mark = std::nullopt)
    {
        // Calling an empty std::function would throw, and the item would then count as failed.
        if (!m_progress)
            co_return;
        // Built as a named value: GCC 12 destroys a braced temporary inside a co_await twice.
        const Progress progress {std::move(message), platform, std::move(locale), part, std::move(mark)};
        co_await m_progress(progress);
    }

    // Called at the start of each step and again before a single screenshot is sent or deleted, so
    // the token is looked at between requests.
    void checkCancelled() const { CancelToken::check(m_api.context().cancel); }

    // Awaits one item's step. A cancellation or an access gap ends the run; any other failure
    // comes back as the user's message for the item.
    QCoro::Task<std::optional<QString>> attempt(QCoro::Task<void> &step)
    {
        // The failure is carried out of the handler and returned as text, so run() can await its
        // report outside a catch block, where C++ does not allow co_await.
        std::exception_ptr failure;
        try {
            co_await std::move(step);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return std::nullopt;
        // An exception that is not a std::exception also passes through here and ends the run,
        // since sortedFailure has no handler for it.
        const QString message = sortedFailure(failure,
            [](const std::exception &error) { return UserFacing::report(error, UserFacing::Activity::publishing); });
        co_return message;
    }

    // An item that removed an image and then failed leaves the edit without it; committing that
    // would take the image off the store. The run ends uncommitted instead.
    void endIfReplacementLost(const QString &item, const QString &message)
    {
        // Reads the flag as the failed step left it, so it has to be called before the next step
        // starts and resets it.
        if (m_removalPending)
            throw UploadError::replacementFailed(item, message);
    }

    // The reference parameters stay valid across the suspensions because run() awaits this call at
    // once and holds the message in its own frame.
    QCoro::Task<void> groupFailed(TargetPlatform platform, const LocaleCode &locale, const QString &message)
    {
        m_result.failures.append({platform, locale, message});
        co_await report(cross + LocaleCode::flag(locale) + QLatin1Char(' ') + locale.rawValue + QLatin1Char(' ')
                + displayName(platform) + QStringLiteral(": ") + message,
            platform, locale, Part::screenshots, UploadMark::failed(message));
    }

    QCoro::Task<void> listing(const ListingItem &item)
    {
        // Each step starts by clearing the flag, so a failure is judged only by what this item
        // removed.
        m_removalPending = false;
        checkCancelled();
        const QString language = LocaleCode::playEquivalent(item.locale);
        co_await report(
            LocaleCode::flag(item.locale) + QLatin1Char(' ') + language + dash + QStringLiteral("listing copy"),
            TargetPlatform::android, item.locale, Part::listing);
        co_await m_api.updateListing(m_package, m_edit, language, item);
        // The count and m_changed move only after the call has returned, so a refused update
        // leaves both as they were.
        ++m_result.listingUpdatedCount;
        m_changed = true;
        co_await report(QString(), TargetPlatform::android, item.locale, Part::listing, UploadMark::done());
    }

    // In replace mode the order is read, delete, upload. In the other modes the file is sent
    // without a delete, no removal is ever pending, and a failure stays with this item.
    QCoro::Task<void> featureGraphic(const FeatureGraphicItem &item)
    {
        m_removalPending = false;
        checkCancelled();
        const QString language = LocaleCode::playEquivalent(item.locale);
        const QString type = QStringLiteral("featureGraphic");
        std::optional<QByteArray> bytes;
        if (m_mode == ExistingContentMode::replace) {
            // Read first: a missing file must not cost the live feature graphic.
            bytes = PlayAPI::readImage(item.url);
            co_await m_api.deleteImages(m_package, m_edit, language, type);
            // Set after the delete has returned. If the delete itself throws, the flag stays false
            // and the run goes on with the next item.
            m_removalPending = true;
        }
        co_await report(
            LocaleCode::flag(item.locale) + QLatin1Char(' ') + language + dash + QStringLiteral("feature graphic"),
            TargetPlatform::android, item.locale, Part::featureGraphic);
        if (bytes)
            co_await m_api.uploadImageData(m_package, m_edit, language, type, *bytes);
        else
            co_await m_api.uploadImage(m_package, m_edit, language, type, item.url);
        // Cleared before the done report, so an exception from the progress callback is not
        // mistaken for a lost image.
        m_removalPending = false;
        ++m_result.featureGraphicCount;
        m_changed = true;
        co_await report(QString(), TargetPlatform::android, item.locale, Part::featureGraphic, UploadMark::done());
    }

    // Unlike the feature graphic, the icon does not look at m_mode: the old one is deleted in
    // every mode, so a failed upload here always ends the run.
    QCoro::Task<void> icon(const FeatureGraphicItem &item)
    {
        m_removalPending = false;
        checkCancelled();
        const QString language = LocaleCode::playEquivalent(item.locale);
        const QString type = QStringLiteral("icon");
        co_await report(LocaleCode::flag(item.locale) + QLatin1Char(' ') + language + QStringLiteral(": app icon"),
            TargetPlatform::android, item.locale, Part::icon);
        // Has to stay ahead of the delete, so that an unreadable file fails while the old icon is
        // still in the edit.
        const QByteArray bytes = PlayAPI::readImage(item.url);
        co_await m_api.deleteImages(m_package, m_edit, language, type);
        m_removalPending = true;
        co_await m_api.uploadImageData(m_package, m_edit, language, type, bytes);
        m_removalPending = false;
        m_result.iconUploaded = true;
        m_changed = true;
        co_await report(QString(), TargetPlatform::android, item.locale, Part::icon, UploadMark::done());
    }

    // Sends all files of the group to each image type of its platform. Three tablet screenshots go
    // first to the ten-inch type and then to the seven-inch type, which makes six uploads and
    // raises uploadedCount by 6. In replace mode each type is emptied just before its own uploads;
    // otherwise the files are sent without clearing.
    QCoro::Task<void> screenshotGroup(const PlatformLocaleGroup &group)
    {
        m_removalPending = false;
        m_currentType.clear();
        checkCancelled();
        const QStringList types = playImageTypes(group.platform);
        // Thrown before any request, so such a group costs only its own entry in the failures.
        if (types.isEmpty())
            throw UploadError::unsupportedPlatform(group.platform);
        const QString language = LocaleCode::playEquivalent(group.locale);
        const bool clearing = m_mode == ExistingContentMode::replace;
        const qsizetype count = group.screenshots.size();

        // Before a type is emptied every file must be at hand, so an unreadable one cannot leave
        // the slot empty.
        QList<QByteArray> files;
        // Read once and kept for the whole group, so a second type reuses the same bytes.
        if (clearing) {
            for (const ScreenshotItem &shot : group.screenshots)
                files.append(PlayAPI::readImage(shot.url));
        }

        for (const QString &type : types) {
            m_currentType = type;
            if (clearing) {
                co_await report(QStringLiteral("Replace mode: clearing %1 for %2").arg(type, language), group.platform,
                    group.locale, Part::screenshots);
                co_await m_api.deleteImages(m_package, m_edit, language, type);
                // Stays set for the whole upload loop. If two of five files were sent and the
                // third failed, a commit would leave the slot with two images in place of its old
                // set.
                m_removalPending = true;
            }
            QList<PublishedShot> shots;
            for (qsizetype i = 0; i < count; ++i) {
                checkCancelled();
                co_await report(LocaleCode::flag(group.locale) + QLatin1Char(' ') + language + dash + type
                        + QStringLiteral(" screenshot %1 of %2").arg(i + 1).arg(count),
                    group.platform, group.locale, Part::screenshots);
                PlayAPI::UploadedImage image;
                if (clearing)
                    image = co_await m_api.uploadImageData(m_package, m_edit, language, type, files.at(i));
                else
                    image = co_await m_api.uploadImage(m_package, m_edit, language, type, group.screenshots.at(i).url);
                // A missing id is stored as empty text, so the list keeps one entry per file in
                // the order sent.
                shots.append({image.id.value_or(QString()), image.sha256});
                ++m_result.uploadedCount;
                m_changed = true;
                co_await report(QString(), group.platform, group.locale, Part::screenshots, UploadMark::done());
            }
            // Only a cleared type has contents that are fully known here: exactly the images just
            // sent, at positions 0 to n-1. Without clearing, older images may remain that this
            // step has not read, so no outcome is recorded.
            if (clearing) {
                ScreenChangeOutcome outcome {group.platform, group.locale, type, shots, {}};
                for (int i = 0; i < shots.size(); ++i)
                    outcome.order.append(ScreenSync::Slot::uploaded(i));
                m_result.outcomes.append(outcome);
                // Cleared per type: if emptying the second type fails, the first one is already
                // complete and the run may go on.
                m_removalPending = false;
            }
        }
    }

    // Checks the plan, reads the files, deletes, uploads and then records the outcome. With sends
    // 1 and 2, take-downs 1 and two live screenshots, live 1 is deleted and marked as awaiting its
    // replacement, file 1 fills that gap, and file 2 is added with nothing pending.
    QCoro::Task<void> changedSlot(
        const ScreenChangeGroup &group, const QList<int> &sends, const QList<int> &takeDowns, SlotWork &work)
    {
        m_removalPending = false;
        checkCancelled();
        // The lists are parallel and indexed by position, so a mismatch is refused before any
        // request. Only the last entry of sends is compared, which relies on ascending order: with
        // 3 files, a last index of 3 is refused.
        if (group.changes.size() < group.actions.size() || (!sends.isEmpty() && sends.last() >= group.files.size())) {
            throw PlayRequestError(QStringLiteral("The screenshot plan for %1 (%2) doesn't match its files.")
                                       .arg(group.slot, group.locale.rawValue),
                QStringLiteral("%1 actions, %2 changes, %3 files")
                    .arg(group.actions.size())
                    .arg(group.changes.size())
                    .arg(group.files.size()));
        }
        // The slot name is text from the plan and becomes part of the requests, so it is checked
        // ahead of them.
        PlayAddress::requireImageType(group.slot);
        const QString language = LocaleCode::playEquivalent(group.locale);
        const QString flag = LocaleCode::flag(group.locale);

        // Every file to send is read before any live screenshot is taken down.
        QMap<int, QByteArray> files;
        for (const int i : sends)
            files.insert(i, PlayAPI::readImage(group.files.at(i)));

        // Positions whose live screenshot is gone and whose replacement is still to be sent.
        QSet<int> awaitingReplacement;
        const QSet<int> sendSet(sends.cbegin(), sends.cend());
        for (const int i : takeDowns) {
            // Such a position has no live screenshot to delete, so it is not marked as awaiting a
            // replacement either.
            if (i >= group.live.size())
                continue;
            checkCancelled();
            co_await report(flag + QLatin1Char(' ') + language + QStringLiteral(", ") + group.slot
                    + QStringLiteral(": taking down screenshot %1").arg(i + 1),
                group.platform, group.locale, Part::screenshots);
            // Deleting by id means that earlier deletions do not shift the positions still to
            // come.
            co_await m_api.deleteImage(m_package, m_edit, language, group.slot, group.live.at(i).id);
            // Recorded right after the call, so heldAfterFailure sees the exact state if the next
            // request throws.
            work.takenDown.insert(i);
            work.changedStore = true;
            m_changed = true;
            // A plain removal wants nothing in its place and leaves the flag alone, so a later
            // failure need not end the run on its account.
            if (sendSet.contains(i)) {
                awaitingReplacement.insert(i);
                m_removalPending = true;
            }
        }

        for (const int i : sends) {
            checkCancelled();
            co_await report(flag + QLatin1Char(' ') + language + QStringLiteral(", ") + group.slot
                    + QStringLiteral(": sending screenshot %1").arg(i + 1),
                group.platform, group.locale, Part::screenshots);
            const PlayAPI::UploadedImage image
                = co_await m_api.uploadImageData(m_package, m_edit, language, group.slot, files.value(i));
            work.sent.insert(i, PublishedShot {image.id.value_or(QString()), image.sha256});
            work.changedStore = true;
            ++m_result.uploadedCount;
            m_changed = true;
            awaitingReplacement.remove(i);
            // Stays true until the last gap is filled. With gaps at 0 and 2, sending 0 leaves 2
            // open and sending 2 clears the flag; a failure while adding a further file is then an
            // ordinary group failure.
            m_removalPending = !awaitingReplacement.isEmpty();
            co_await report(QString(), group.platform, group.locale, Part::screenshots, UploadMark::done());
        }
        // A group that only takes screenshots down has no upload to mark as done, so it is closed
        // by this one report.
        if (sends.isEmpty())
            co_await report(QString(), group.platform, group.locale, Part::screenshots, UploadMark::done());

        ScreenChangeOutcome outcome {group.platform, group.locale, group.slot, {}, {}};
        outcome.order = ScreenSync::finalOrder(group.actions, group.changes);
        // Uploaded positions take the id and checksum Play returned; existing ones take them from
        // the plan's live list.
        for (const ScreenSync::Slot &slot : outcome.order) {
            if (slot.kind() == ScreenSync::Slot::Kind::uploaded) {
                if (work.sent.contains(slot.position()))
                    outcome.shots.append(work.sent.value(slot.position()));
            } else if (slot.position() < group.live.size()) {
                const LiveScreenshot &live = group.live.at(slot.position());
                outcome.shots.append({live.id, live.checksum.value_or(QString())});
            }
        }
        m_result.outcomes.append(outcome);
    }

    // A failed group that changed the store without losing a replacement: the live screenshots
    // it did not take down, then what it sent, by position.
    static ScreenChangeOutcome heldAfterFailure(const ScreenChangeGroup &group, const SlotWork &work)
    {
        ScreenChangeOutcome outcome {group.platform, group.locale, group.slot, {}, {}};
        // Either list can be the longer one: three live screenshots and five actions give
        // positions 0 to 4, so added files past the live ones are covered too.
        const int positions = int(std::max(group.live.size(), group.actions.size()));
        for (int i = 0; i < positions; ++i) {
            if (i < group.live.size() && !work.takenDown.contains(i)) {
                const LiveScreenshot &live = group.live.at(i);
                outcome.order.append(ScreenSync::Slot::existing(i));
                outcome.shots.append({live.id, live.checksum.value_or(QString())});
            }
            // Not an alternative to the check above: a position whose live screenshot stayed and
            // which also received a file is listed twice, the live one first.
            if (work.sent.contains(i)) {
                outcome.order.append(ScreenSync::Slot::uploaded(i));
                outcome.shots.append(work.sent.value(i));
            }
        }
        return outcome;
    }

    PlayAPI &m_api;
    QString m_package;
    QString m_edit;
    const UploadPlan &m_plan;
    ExistingContentMode m_mode;
    ProgressCallback m_progress;
    Result m_result;
    // Never goes back to false, so one successful change is enough for a commit at the end.
    bool m_changed = false;
    // True while the edit lacks an image that was deleted to be replaced.
    bool m_removalPending = false;
    // Written by screenshotGroup and read by run() to name the lost images.
    QString m_currentType;
};

} // namespace

// The plan and the API object live in this coroutine's frame until the awaited run has ended,
// which keeps the references inside UploadRun valid.
QCoro::Task<Result> upload(Credentials credentials, QString packageName, UploadPlan plan, ExistingContentMode mode,
    ProgressCallback progress, PlayContext context)
{
    // Comes first, so a malformed name is refused before a token is requested or an edit is
    // created.
    PlayAddress::requirePackageName(packageName);
    const std::unique_ptr<PlayAPI> api = co_await accessToken(std::move(credentials), std::move(context));
    const QString edit = co_await api->createEdit(packageName);
    UploadRun run(*api, packageName, edit, plan, mode, std::move(progress));
    co_return co_await run.run();
}

} // namespace PlayUploader
