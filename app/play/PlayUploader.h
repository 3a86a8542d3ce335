#pragma once

#include "app/model/ExistingContentMode.h"
#include "app/model/LiveSet.h"
#include "app/model/StoreSlot.h"
#include "app/play/PlayAPI.h"
#include "app/play/PlayContext.h"
#include "app/play/PlayUploadError.h"
#include "app/play/PlayUploadPlan.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

// The Google Play publish steps: sign-in, release notes on a track, the read of live screenshots
// for the changed-screens review, and the main upload of listing copy, feature graphics, icon and
// screenshots into one edit. Each call makes its own client and edit and keeps nothing.
namespace PlayUploader {

using ProgressCallback = std::function<QCoro::Task<void>(const Progress &)>;
using NotesProgressCallback = std::function<QCoro::Task<void>(const LocaleCode &, const QString &)>;

struct ReleaseNote
{
    LocaleCode locale;
    QString text;
};

struct LiveRequest
{
    TargetPlatform platform = TargetPlatform::android;
    LocaleCode locale;
};

// Signs in with the service account (Android Publisher scope) and returns the step's client.
// Throws UploadError (invalidServiceAccount, oauthFailed); transport errors pass through.
QCoro::Task<std::unique_ptr<PlayAPI>> accessToken(Credentials credentials, PlayContext context);

// Writes What's New into the first release of the track, or into a new draft release for the
// newest uploaded build when the track has none and `createDraftRelease` is set; commits.
QCoro::Task<ReleaseNotesOutcome> uploadReleaseNotes(Credentials credentials, QString packageName, QString track,
    QList<ReleaseNote> notes, bool createDraftRelease, NotesProgressCallback progress, PlayContext context);

// The screenshots live on Google Play per image type and locale, read through an edit that is
// deleted again. A slot that could not be read holds the user's reason.
QCoro::Task<QHash<StoreSlot, LiveSet>> liveScreenshots(
    Credentials credentials, QString packageName, QList<LiveRequest> requests, PlayContext context);

// The main publish step: listing copy, feature graphics, icon, screenshot groups and changed
// slots into one edit, committed once at the end when something was written. Only `replace`
// clears image types and feature graphics; `changedOnly` and `append` clear nothing. An image
// that was removed and could not be replaced ends the run uncommitted (replacementFailed).
QCoro::Task<Result> upload(Credentials credentials, QString packageName, UploadPlan plan, ExistingContentMode mode,
    ProgressCallback progress, PlayContext context);

// The "releaseNotes" list of a track release: one {"language", "text"} per entry, sorted by
// language.
QJsonArray releaseNotesList(const QMap<QString, QString> &notes);

// The user text of a failed release-notes write.
QString releaseNotesMessage(const std::exception &error, const QString &track);
// Whether that failure is the track's missing release permission.
bool isReleasePermissionError(const std::exception &error);
// What the run may add to a release-permission `trackError` once the listing and screenshot
// upload has succeeded.
QString uploadedAnywayNote();

} // namespace PlayUploader
