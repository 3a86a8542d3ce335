#pragma once

#include "app/appstore/ASCDownloader.h"
#include "app/appstore/ASCUploader.h"
#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/model/Listing.h"
#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayContext.h"
#include "app/play/PlayDownloader.h"
#include "app/play/PlayUploadError.h"
#include "app/secrets/StoreAccessGap.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Project;
class Release;

// Turns an app that is already live on the App Store, Google Play or both into a new project:
// reads the live listings, merges them into the project's listing, languages and platforms,
// makes its first release and downloads the listing's media and the app icon into the new
// project's folder. The project and release come back in memory, neither stored nor linked: the
// caller inserts, links and saves them. Main thread; file work runs on the thread pool.
namespace StoreImporter {

struct Input
{
    QString projectName; // as typed; may be empty
    std::optional<ASCUploader::Credentials> ascCredentials;
    std::optional<QString> bundleID;
    std::optional<PlayUploader::Credentials> playCredentials;
    std::optional<QString> packageName;
    std::optional<QUuid> ascCredentialID;
    std::optional<QUuid> playCredentialID;
    bool includeScreenshots = true; // screenshots, feature graphics, header and search images
    bool includePreviews = false;
};

struct Output
{
    std::shared_ptr<Project> project;
    std::shared_ptr<Release> release;
    QStringList warnings;
    QList<StoreAccessGap> accessGaps; // App Store first
    int screenshotCount = 0;
    int previewCount = 0;
    int featureGraphicCount = 0;
    int creativeCount = 0;
    bool iconImported = false;
};

class ImportError : public BrevanoError
{
public:
    enum class Kind { noStoreSelected };
    explicit ImportError(Kind kind);
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// One progress line; awaited before the importer goes on.
using Progress = std::function<QCoro::Task<void>(QString)>;

// What a run needs besides its input. The cancel token stops downloads in flight (they count as
// not arrived) and makes the run end with `Cancelled` instead of a result; the Play context is
// handed to the Google Play reader (its own cancel is set from `cancel`).
struct Context
{
    std::shared_ptr<CancelToken> cancel;
    PlayContext play;
};

// The whole import. Throws ImportError, StoreAccessGap (neither store could be read), Cancelled,
// or the error of the listing fetch or media hand-over that failed. When it throws after files
// were written, the new project's folder is removed again.
QCoro::Task<Output> run(Input input, Progress progress, Context context);

// The new project's folder and everything in it; for a result the caller drops.
QCoro::Task<void> discard(std::shared_ptr<Project> project);

// --- Project content from the fetched listings (pure) ---

using AppStoreListing = std::optional<ASCDownloader::FetchedListing>;
using PlayListing = std::optional<PlayDownloader::FetchedListing>;

// Platforms in declaration order; never empty.
QList<TargetPlatform> importedPlatforms(const AppStoreListing &apple, const PlayListing &google);
// Never empty; "en-US" without languages.
QSet<LocaleCode> importedLocales(const AppStoreListing &apple, const PlayListing &google);
// "en-US" when present, else the first code in text order.
LocaleCode defaultLocale(const QSet<LocaleCode> &locales);
// Ascending by display name (code-point order), ties by code.
QList<LocaleCode> orderedLocales(const QSet<LocaleCode> &locales);
Listing makeListing(const AppStoreListing &apple, const PlayListing &google, const LocaleCode &defaultLanguage);
QString projectName(const Input &input, const LocaleTexts &names, const LocaleCode &defaultLanguage);
// The first map's entries laid over the second's.
LocaleTexts mergeTexts(const std::optional<LocaleTexts> &first, const std::optional<LocaleTexts> &second);
// The language's entry, else the first value by code, else "".
QString valueForLocale(const std::optional<LocaleTexts> &texts, const LocaleCode &language);
void separatePlayTexts(Listing &listing, Listing::Field field, const std::optional<LocaleTexts> &apple,
    const std::optional<LocaleTexts> &google);

// The first release: version, What's New (separated where the stores differ) and promotional
// text. Status draft.
std::shared_ptr<Release> makeRelease(const AppStoreListing &apple, const PlayListing &google);

// --- Media ---

// One screenshot or preview slot.
struct SlotKey
{
    TargetPlatform platform;
    LocaleCode locale;

    friend bool operator==(const SlotKey &, const SlotKey &) = default;
    // Platform order, then code: slots are visited in a stable order.
    friend bool operator<(const SlotKey &a, const SlotKey &b);
};

// Downloads each http or https URL into a new temporary file "import-<UUID>-<index>.<ext>";
// anything that fails (transport, status outside 200-299, another scheme, a body past the size a
// store allows for that kind of file, the write) is left out. Never throws.
QCoro::Task<QStringList> downloadFiles(QList<QUrl> urls, QString extension, std::shared_ptr<CancelToken> cancel);
// Removes each file; errors are ignored.
void removeTemporaryFiles(const QStringList &files);

QCoro::Task<int> downloadScreenshots(const AppStoreListing &apple, const PlayListing &google,
    std::shared_ptr<Project> project, Progress progress, std::shared_ptr<CancelToken> cancel);
QCoro::Task<int> downloadFeatureGraphics(
    const PlayListing &google, std::shared_ptr<Project> project, Progress progress, std::shared_ptr<CancelToken> cancel);
QCoro::Task<int> downloadCreatives(const AppStoreListing &apple, std::shared_ptr<Project> project, Progress progress,
    std::shared_ptr<CancelToken> cancel);
QCoro::Task<int> downloadPreviews(const ASCDownloader::FetchedListing &apple, std::shared_ptr<Project> project,
    Progress progress, std::shared_ptr<CancelToken> cancel);

// --- Icon ---

// The public lookup's artwork for the bundle ID, asking for the 1024 px PNG; none on any failure.
QCoro::Task<std::optional<QUrl>> lookupArtworkURL(QString bundleID, std::shared_ptr<CancelToken> cancel);
// The lookup address for a bundle ID (the update check's lookup endpoint, query "bundleId=").
QUrl lookupAddress(const QString &bundleID);
// Stores the first candidate that downloads and decodes as an image as "icon.png" (PNG bytes as
// they came, other images re-encoded as PNG). True when an icon was stored.
QCoro::Task<bool> importIcon(std::optional<QString> bundleID, std::optional<QUrl> appStoreIcon,
    std::optional<QUrl> playIcon, std::shared_ptr<Project> project, Progress progress,
    std::shared_ptr<CancelToken> cancel);

} // namespace StoreImporter
