#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/SecretRead.h"
#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Project;

// Writes everything a store needs into one folder per run: every selected screenshot rendered at
// the store's size, app previews, Play feature graphics and icon, App Store creative images, the
// listing texts and a README, after filling in missing translations. The publish run exports into
// a temporary folder and uploads from it; the download destination leaves the folder with the user.
namespace PublishExporter {

// What an upload does with what a store already holds.
enum class ExistingMode { changedOnly, append, replace };
QString rawValue(ExistingMode mode);
std::optional<ExistingMode> existingModeFromRaw(QStringView text);
QString label(ExistingMode mode);
QString helpLine(ExistingMode mode);
const QList<ExistingMode> &allExistingModes();

// What to export or send.
struct Selection
{
    bool screenshots = false;
    bool appPreviews = false;
    bool listingCopy = false;
    bool featureGraphic = false;
    bool appIcon = false;
    bool creativeAssets = false;
    QSet<LocaleCode> locales;
    QSet<TargetPlatform> platforms;
    ExistingMode existingMode = ExistingMode::replace;
    bool neverTranslate = false;

    bool hasContent() const
    {
        return screenshots || appPreviews || listingCopy || featureGraphic || appIcon || creativeAssets;
    }
};

class ExportError : public BrevanoError
{
public:
    enum class Kind { writeFailed, noFilesSelected };
    ExportError(Kind kind, QString text = {}, QString detail = {});
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct PlatformFailure
{
    TargetPlatform platform;
    LocaleCode locale;
    QString message;
};

struct LocaleFailure
{
    LocaleCode locale;
    QString message;
};

struct Summary
{
    struct PlatformStats
    {
        int rendered = 0;
        int expected = 0;
        QStringList failures;
        QSet<LocaleCode> failedLocales;
    };

    QString folder;
    QList<QPair<TargetPlatform, PlatformStats>> perPlatform;
    QList<LocaleFailure> translationFailures;
    int previewsCopied = 0;
    int featureGraphicsCopied = 0;
    int textFilesWritten = 0;
    bool appIconDone = false;
    int ascPreviewsUploaded = 0;
    int creativesCopied = 0;
    int ascCreativesPlaced = 0;
    int ascUploaded = 0;
    QList<PlatformFailure> ascFailures;
    int playUploaded = 0;
    QList<PlatformFailure> playFailures;
    int ascListingUpdated = 0;
    int ascPrivacyUpdated = 0;
    QList<LocaleFailure> ascListingFailures;
    int playListingUpdated = 0;
    QList<LocaleFailure> playListingFailures;
    int releaseNotesUpdated = 0;
    QList<LocaleFailure> ascReleaseNotesFailures;
    QList<LocaleFailure> playReleaseNotesFailures;
    std::optional<QString> playReleaseNotesTrackError;
    bool playReleaseNotesDraftCreated = false;
    int releaseRunsDispatched = 0;
    std::optional<QString> releaseRunURL;
    QList<QPair<QString, QString>> releaseRunFailures; // target, message

    bool hasProblems() const;
};

struct Progress
{
    QString message;
    int step = 0;
    int total = 0;
    std::optional<LocaleCode> locale; // only at a failed translation
};
using ProgressHandler = std::function<void(const Progress &)>;

// How many screenshots each platform and locale gets ("ios|en-US" → 5) and the run's planned
// number of progress points (at least 1).
struct RenderPlan
{
    QMap<QString, int> screenCounts;
    int total = 1;
};
RenderPlan renderPlan(const Project &project, const QString &projectFolder, const Selection &selection);

// Letters, marks, numbers, "-" and "_" kept, everything else "-", cut to 40 characters.
QString folderSafeName(const QString &name);
// Copies the visible entries of a folder (sub-folders whole); the number copied. Never throws.
int copyFolder(const QString &source, const QString &destination);
// Writes UTF-8 text atomically, creating the folder. Throws ExportError writeFailed, or
// ExportError with the folder's error.
void writeText(const QString &text, const QString &path);
// One file per locale with any text, and "_urls.txt" when a URL is set; the number written.
int writeListingTexts(const Project &project, const QList<LocaleCode> &locales, const QString &folder);
void writeReadme(const QString &path, const Project &project, const Selection &selection, int filesCopied,
    const QStringList &skipped);

// The texts one target locale still needs: sources, caps and how each answer is stored, in
// parallel lists (screen headlines and subtitles first, then the six listing fields).
struct TranslationJobs
{
    QStringList sources;
    QList<std::optional<int>> caps;
    QList<std::function<void(const QString &translated)>> apply;
};
TranslationJobs translationJobs(Project &project, const QString &projectFolder, const Selection &selection,
    const LocaleCode &locale, bool force, bool ignoreOutdated);
// Default-locale screen texts that another screen of the locale already holds a translation of.
QMap<QString, QString> reusableTranslations(const Project &project, const LocaleCode &locale);
// The screen numbers of screen-map keys ("3|en-US" gives 3), one per key that has one.
QList<int> screenNumbers(const QStringList &keys);

// How the run translates: whether AI can be asked (yes, no, or the keyring cannot tell whether the
// user's token is kept), the request (one string per input, in order), and the sentence shown for
// a failed request. While the keyring cannot tell, every locale that needs a request fails with the
// keyring's sentence: the export ends with issues and the locales can be retried.
struct Translation
{
    std::function<SecretPresence()> available;
    std::function<QCoro::Task<QStringList>(
        QStringList strings, LocaleCode source, LocaleCode target, QList<std::optional<int>> caps)>
        translate;
    std::function<QString(const std::exception &)> errorMessage;
};

// The sentence reported for a locale whose translation request failed.
QString translationErrorMessage(const std::exception &error);
// The AI translator: the included AI or the user's Claude token, three tries per locale.
Translation aiTranslation(std::shared_ptr<CancelToken> cancel);

struct RunOptions
{
    // The AI translator when unset.
    std::optional<Translation> translation;
    // Worker threads that render and encode screenshots; 0 means one per core.
    int threads = 0;
    // What the renders under way may hold at once, estimated from their canvas sizes; a render
    // waits for others to finish rather than go over it (one alone always runs). 0: the default.
    qint64 memoryBudget = 0;
    std::shared_ptr<CancelToken> cancel;
    // The project's folder; empty means ProfileStore::projectFolder of the project.
    QString projectFolder;
};

// The export run. Main thread; rendering and file writes happen on worker threads, while the
// progress points, their order and their texts are those of a run that does one screen at a time.
// Throws ExportError, the folder's error as ExportError, or Cancelled at a progress point.
QCoro::Task<Summary> exportProject(Project &project, Selection selection, QString parentFolder,
    std::optional<QString> intoFolder, ProgressHandler progress, RunOptions options);

} // namespace PublishExporter
