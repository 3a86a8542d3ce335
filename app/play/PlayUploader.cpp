/*
 * Publishes release notes to a Google Play track and reads the screenshots that are live there.
 * Both coroutines check the package name, sign in through accessToken and open an edit, and all
 * their further requests go through that edit. On the notes path, cleaned drops blank notes,
 * writeNotes changes the track and commits, and failures are turned into a ReleaseNotesOutcome
 * that carries the user's text. The screenshot path commits nothing and deletes its edit at the
 * end. No state outlives a call, so the order within one call is what matters: sign-in, edit,
 * changes, commit.
 */
#include "app/play/PlayUploader.h"

#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/play/GoogleTokenExchange.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayFailureRule.h"
#include "app/play/PlayImageTypes.h"
#include "app/play/PlayJSON.h"

#include <QJsonObject>

namespace PlayUploader {

namespace {

// These prefixes build the progress lines: robot opens the line for a note that is about to be
// written, cross the line for a note that has no release to go to.
const QString robot = QStringLiteral("🤖 ");
const QString cross = QStringLiteral("❌ ");
const QString dash = QStringLiteral(" — ");

// A note ready for Play. playLanguage is the key sent to Play, while locale is kept because
// progress callbacks and the flag work with the app's own locale.
struct CleanNote
{
    LocaleCode locale;
    QString playLanguage;
    QString text;
};

// Trims each note and drops those left empty, so "  Fixes \n" becomes "Fixes" and "   "
// disappears. Order and duplicates are kept; writeNotes relies on the order when two notes share a
// Play language.
QList<CleanNote> cleaned(const QList<ReleaseNote> &notes)
{
    QList<CleanNote> out;
    for (const ReleaseNote &note : notes) {
        const QString text = note.text.trimmed();
        if (!text.isEmpty())
            out.append({note.locale, LocaleCode::playEquivalent(note.locale), text});
    }
    return out;
}

QString permissionText(const QString &track)
{
    return QStringLiteral("This Play Store service account can’t set release notes. That needs release permission for "
                          "the “%1” track, which is separate from store listing access. In Play Console, open Users "
                          "and permissions, then this service account, then App permissions, and enable “Release to "
                          "production, exclude devices, and use Play App Signing” (or the track you publish to), then "
                          "retry.")
        .arg(track);
}

// The app's own errors give their user message and others their what() text.
// isReleasePermissionError searches this string, so a change in the wording of those messages can
// change which failures it recognises.
QString descriptionOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const BrevanoError *>(&error))
        return own->userMessage();
    return QString::fromUtf8(error.what());
}

// The track phase of the release notes: every failure here is returned as `trackError`, except a
// cancellation or an access gap, which the caller throws.
QCoro::Task<ReleaseNotesOutcome> writeNotes(PlayAPI &api, QString package, QString edit, QString track,
    QList<CleanNote> notes, bool createDraftRelease, NotesProgressCallback progress)
{
    // A run that was already cancelled stops here, before the track is read.
    CancelToken::check(api.context().cancel);
    QJsonObject trackObject = co_await api.getTrack(package, edit, track);
    // Counts notes, not languages: two notes with the same playLanguage give 2, although the map
    // below holds one entry for them.
    const qint64 count = notes.size();

    QMap<QString, QString> newNotes;
    // QMap::insert overwrites, so the later of two notes for one Play language wins. This map
    // feeds the draft release only; the branch for an existing release merges into the notes
    // already there.
    for (const CleanNote &note : notes)
        newNotes.insert(note.playLanguage, note.text);

    const QJsonValue releasesValue = trackObject.value(QStringLiteral("releases"));
    // An empty list counts as having no release and falls through to the draft branch, as does a
    // value that is not a list of objects.
    if (PlayJSON::isListOfObjects(releasesValue) && !releasesValue.toArray().isEmpty()) {
        QJsonArray releases = releasesValue.toArray();
        QJsonObject first = releases.first().toObject();
        // Starts from the notes already on the release so that languages outside this run survive.
        // With de-DE "Alt" and fr-FR "Bon" on the track and a new de-DE "Neu", the result is de-DE
        // "Neu" and fr-FR "Bon". Writing the new notes alone would drop fr-FR.
        QMap<QString, QString> merged;
        for (const QJsonValue &entry : first.value(QStringLiteral("releaseNotes")).toArray()) {
            const QJsonObject object = entry.toObject();
            const QJsonValue language = object.value(QStringLiteral("language"));
            const QJsonValue text = object.value(QStringLiteral("text"));
            // Entries without a string language and a string text are left out of the merged list
            // and so are not sent back.
            if (entry.isObject() && language.isString() && text.isString())
                merged.insert(language.toString(), text.toString());
        }
        for (const CleanNote &note : notes) {
            merged.insert(note.playLanguage, note.text);
            if (progress) {
                co_await progress(note.locale,
                    robot + LocaleCode::flag(note.locale) + QLatin1Char(' ') + note.playLanguage + dash
                        + QStringLiteral("release notes"));
            }
        }
        // Only releaseNotes is replaced. The release and the track are copies of what Play
        // returned, so their other fields, and the releases after the first, go back unchanged.
        first.insert(QStringLiteral("releaseNotes"), releaseNotesList(merged));
        releases.replace(0, first);
        trackObject.insert(QStringLiteral("releases"), releases);
        co_await api.updateTrack(package, edit, track, trackObject);
        // The track update lives only in the edit until this commit, so it has to come after
        // updateTrack. If either call throws, the live track stays as it was.
        co_await api.commit(package, edit);
        co_return ReleaseNotesOutcome {count, {}, std::nullopt, false, false};
    }

    if (createDraftRelease) {
        const std::optional<qint64> versionCode = co_await api.latestVersionCode(package, edit);
        if (!versionCode) {
            // Returns before any update or commit, so the track is untouched and the reason
            // travels in trackError instead of an exception.
            ReleaseNotesOutcome outcome;
            outcome.trackError = QStringLiteral("No release and no uploaded app build found for the '%1' track, so "
                                                "there's nothing to attach release notes to. Upload an AAB/APK in "
                                                "Play Console first.")
                                     .arg(track);
            co_return outcome;
        }
        for (const CleanNote &note : notes) {
            if (progress) {
                co_await progress(note.locale,
                    robot + LocaleCode::flag(note.locale) + QLatin1Char(' ') + note.playLanguage + dash
                        + QStringLiteral("draft release notes"));
            }
        }
        // The version code is sent as a string because Google's JSON APIs encode 64-bit integers
        // that way; 42 becomes "42".
        const QJsonObject draft {
            {QStringLiteral("status"), QStringLiteral("draft")},
            {QStringLiteral("versionCodes"), QJsonArray {QString::number(*versionCode)}},
            {QStringLiteral("releaseNotes"), releaseNotesList(newNotes)},
        };
        // Replaces whatever "releases" held. That loses no release Play listed properly, since
        // this point is reached only when the value is empty or not a list of objects.
        trackObject.insert(QStringLiteral("releases"), QJsonArray {draft});
        co_await api.updateTrack(package, edit, track, trackObject);
        co_await api.commit(package, edit);
        co_return ReleaseNotesOutcome {count, {}, std::nullopt, true, false};
    }

    const QString text = QStringLiteral("No release in the '%1' track to attach notes to. Turn on “Create a draft "
                                        "release for What's New” in the publish options, or create a release in Play "
                                        "Console first.")
                             .arg(track);
    // Nothing was written for these notes, so each locale gets the reason as its own progress
    // line, and the same text is returned once as trackError.
    for (const CleanNote &note : notes) {
        if (progress) {
            co_await progress(note.locale,
                cross + LocaleCode::flag(note.locale) + QLatin1Char(' ') + note.locale.rawValue
                    + QStringLiteral(" release notes: ") + text);
        }
    }
    ReleaseNotesOutcome outcome;
    outcome.trackError = text;
    co_return outcome;
}

} // namespace

// Map keys are unique, so a language appears at most once in the list. An empty map gives an empty
// array.
QJsonArray releaseNotesList(const QMap<QString, QString> &notes)
{
    QJsonArray list;
    // QMap iterates its keys in ascending order.
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        list.append(QJsonObject {{QStringLiteral("language"), it.key()}, {QStringLiteral("text"), it.value()}});
    return list;
}

// Works on the message text and is case-sensitive: a message containing "HTTP 403" matches, one
// with "HTTP 404" and no PERMISSION_DENIED does not.
bool isReleasePermissionError(const std::exception &error)
{
    const QString description = descriptionOf(error);
    return description.contains(QLatin1String("PERMISSION_DENIED")) || description.contains(QLatin1String("HTTP 403"));
}

QString releaseNotesMessage(const std::exception &error, const QString &track)
{
    // The permission case is tested first because it has a concrete remedy that names the track;
    // other errors get the general publishing report.
    if (isReleasePermissionError(error))
        return permissionText(track);
    return UserFacing::report(error, UserFacing::Activity::publishing);
}

QString uploadedAnywayNote()
{
    return QStringLiteral("Your store listing and screenshots were still uploaded.");
}

QCoro::Task<std::unique_ptr<PlayAPI>> accessToken(Credentials credentials, PlayContext context)
{
    using GoogleTokenExchange::Failure;
    const GoogleTokenExchange::Flavor flavor {.checkEndpointBeforeSigning = false, .signerFailureIsOAuth = true};
    // Only a Failure is caught and translated below. Other exceptions, such as transport errors,
    // leave the coroutine unchanged.
    std::optional<Failure> failure;
    GoogleTokenExchange::Token token;
    try {
        token = co_await GoogleTokenExchange::exchange(
            credentials.serviceAccountJSON, GoogleTokenExchange::androidPublisherScope(), flavor, context);
    } catch (const Failure &error) {
        failure = error;
    }
    if (failure) {
        // An invalid service account keeps its own error so that the user looks at the key file;
        // every other kind becomes oauthFailed with the same detail text.
        if (failure->kind() == Failure::Kind::invalidServiceAccount)
            throw UploadError::invalidServiceAccount(failure->detailText());
        throw UploadError::oauthFailed(failure->detailText());
    }
    // This is the last use of context, which is why it can be moved; exchange above needed it
    // first.
    co_return std::make_unique<PlayAPI>(token.accessToken, token.clientEmail, std::move(context));
}

// Parameters are taken by value because a coroutine can outlive the caller's temporaries while it
// is suspended; references could dangle after the first co_await.
QCoro::Task<ReleaseNotesOutcome> uploadReleaseNotes(Credentials credentials, QString packageName, QString track,
    QList<ReleaseNote> notes, bool createDraftRelease, NotesProgressCallback progress, PlayContext context)
{
    // With no usable text the call ends here with a default outcome, before the package name is
    // checked or any request is made.
    const QList<CleanNote> clean = cleaned(notes);
    if (clean.isEmpty())
        co_return ReleaseNotesOutcome {};
    PlayAddress::requirePackageName(packageName);

    const std::unique_ptr<PlayAPI> api = co_await accessToken(std::move(credentials), context);
    const QString edit = co_await api->createEdit(packageName);

    // The try block covers writeNotes alone. Errors from sign-in or createEdit leave as exceptions
    // and do not become a trackError.
    std::exception_ptr failure;
    ReleaseNotesOutcome outcome;
    try {
        outcome = co_await writeNotes(*api, packageName, edit, track, clean, createDraftRelease, std::move(progress));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return outcome;
    const ReleaseNotesOutcome failed = sortedFailure(failure, [&track](const std::exception &error) {
        ReleaseNotesOutcome notWritten;
        // Both fields are derived from the same error, so releasePermissionMissing is true exactly
        // when trackError holds the permission text.
        notWritten.trackError = releaseNotesMessage(error, track);
        notWritten.releasePermissionMissing = isReleasePermissionError(error);
        return notWritten;
    });
    co_return failed;
}

QCoro::Task<QHash<StoreSlot, LiveSet>> liveScreenshots(
    Credentials credentials, QString packageName, QList<LiveRequest> requests, PlayContext context)
{
    PlayAddress::requirePackageName(packageName);
    const std::unique_ptr<PlayAPI> api = co_await accessToken(std::move(credentials), context);
    const QString edit = co_await api->createEdit(packageName);

    QHash<StoreSlot, LiveSet> result;
    for (const LiveRequest &request : requests) {
        for (const QString &imageType : playImageTypes(request.platform)) {
            // Checked before every slot and outside the try block, so a cancellation ends the
            // whole read instead of being stored as one slot's failure.
            CancelToken::check(context.cancel);
            // The key uses the app's locale while the request uses its Play equivalent, so callers
            // look results up by the locale they asked for.
            const StoreSlot key {imageType, request.locale};
            // Overlapping requests read a slot once. A slot that failed is in the map too and is
            // not tried again.
            if (result.contains(key))
                continue;
            // Holds the failure of this slot only. Once it is turned into a message, the loop goes
            // on and the other slots are still read.
            std::exception_ptr failure;
            try {
                result.insert(key,
                    LiveSet::ofShots(co_await api->listImages(
                        packageName, edit, LocaleCode::playEquivalent(request.locale), imageType)));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure)
                continue;
            const QString message = sortedFailure(failure, [](const std::exception &error) {
                return UserFacing::report(error, UserFacing::Activity::publishing);
            });
            result.insert(key, LiveSet::ofFailure(message));
        }
    }

    // By now every slot has its result, so a failed delete is swallowed rather than allowed to
    // discard them.
    try {
        co_await api->deleteEdit(packageName, edit);
    } catch (const std::exception &) {
        // The read-only edit expires on its own.
    }
    co_return result;
}

} // namespace PlayUploader
