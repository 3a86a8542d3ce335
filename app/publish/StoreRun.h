#pragma once

#include "app/appstore/ASCUploader.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/model/AppleDevice.h"
#include "app/model/ListingViolation.h"
#include "app/model/LocaleCode.h"
#include "app/model/PublishStore.h"
#include "app/model/TargetPlatform.h"
#include "app/play/PlayUploader.h"
#include "app/publish/PublishExporter.h"
#include "app/publish/UploadBoard.h"
#include "app/publish/UploadItems.h"
#include "app/publish/UploadRetry.h"
#include "app/secrets/StoreAccessGap.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class ScreenReview;

// One upload to the App Store and Google Play: renders what the stores get into the plan's
// working folder, compares with the stores and asks for a review when only changes go, lays out
// the board, then sends each store step in a fixed order and records what arrived. Everything it
// reads of the user's choices is in its Plan, fixed when it starts; what it has to tell (log
// lines, the export's progress, the board, the review to answer, the uploads to record, the
// ending) goes out through signals. The working folder is removed when the run ends.
// Main thread only; deleting the run cancels it at its next wait, quietly.
class StoreRun : public QObject
{
    Q_OBJECT
public:
    struct Plan
    {
        // The run's working folder, removed at the end.
        QString folder;
        // The destination's raw value, for the usage events.
        QString destination;
        QString projectFolder;
        // The choices the item lists are built from (project, release, locales, platforms…).
        UploadItems::Choices choices;
        PublishExporter::ExistingMode existingMode = PublishExporter::ExistingMode::replace;
        // The Apple devices whose listing copy goes.
        QList<AppleDevice> appleDevices;
        // Google Play release notes make a release when the track has none to hold them.
        bool createReleaseForNotes = false;
        // Cancelling it stops the run at its next wait.
        std::shared_ptr<CancelToken> cancel;

        // Which steps run; on a retry, the cells it lists.
        bool renderFirst = false;
        PublishExporter::Selection selection;
        bool toAppStore = false;
        bool toPlay = false;
        bool anyScreenshots = false;
        bool appStoreScreenshots = false;
        std::optional<UploadRetry> retry;
        bool playScreenshots = false;
        bool appStoreListing = false;
        bool appStoreNotes = false;
        bool appStoreCreatives = false;
        bool appStorePreviews = false;
        bool playFeatureGraphic = false;
        bool playIcon = false;
        bool playListing = false;
        bool playNotes = false;
        bool appStorePrivacy = false;
    };

    // A store's credentials, or why they could not be read (the text follows the store's name).
    template <typename Credentials> using Lookup = std::variant<Credentials, QString>;

    struct Services
    {
        // Options handed to the export (translation, threads); the cancel token is the plan's.
        PublishExporter::RunOptions exportOptions;
        // The clock of the store steps' waits and tokens (the system clock when unset).
        std::shared_ptr<Clock> clock;
        // Lets the Google sign-in and the review's preview downloads reach a loopback host over
        // plain http. Only tests set it.
        bool allowLoopbackPeers = false;
        // The Google Play back-off jitter (random when unset).
        std::function<double()> jitter;
        // Checks an app preview against its rule (AppPreviewCheck's App Store rules when unset).
        UploadItems::PreviewChecker previewCheck;
        // The stores' credentials, read once the files are rendered: a key removed meanwhile
        // fails its store instead of letting the run end as a success that sent it nothing.
        std::function<Lookup<ASCUploader::Credentials>()> appStoreCredentials;
        std::function<Lookup<PlayUploader::Credentials>()> playCredentials;
    };

    // A group of files a store step sent: the manifest records it unless it failed.
    struct SentGroup
    {
        TargetPlatform platform = TargetPlatform::ios;
        LocaleCode locale;
        qint64 count = 0;
    };

    // How the run ended.
    struct Ending
    {
        enum class Kind {
            finished, // every step ran; the summary tells what each sent or why it failed
            cancelled, // the user cancelled
            declined, // the user declined the review: nothing more to say
            accessGap, // a store's key may not do what the run needs
            failed, // a step failed the whole run
        };
        Kind kind = Kind::finished;
        PublishExporter::Summary summary;
        std::optional<StoreAccessGap> gap;
        // A failure: a store's length rejection as the listing's violations, any other as the
        // text the user reads.
        QList<ListingViolation> violations;
        QString message;
    };

    StoreRun(Plan plan, Services services, QObject *parent = nullptr);

    const Plan &plan() const { return m_plan; }

    // Runs the plan to its end; every failure ends inside it (see `ended`).
    QCoro::Task<void> run();

Q_SIGNALS:
    // A line for the front of the progress log.
    void logged(const QString &line);
    // The export's progress while the run renders.
    void exportProgress(const PublishExporter::Progress &progress);
    // The board, with every row, before the first store call.
    void boardReady(const std::shared_ptr<UploadBoard> &board);
    // The review of what changed, to be answered through it; null once it was answered.
    void reviewAsked(const std::shared_ptr<ScreenReview> &review);
    // Groups a store step sent, and the (platform, locale) pairs among them that failed.
    void uploadsSent(PublishStore store, const QList<StoreRun::SentGroup> &groups,
        const QList<QPair<TargetPlatform, LocaleCode>> &failed);
    // The run is over; emitted once, before the usage event of its outcome.
    void ended(const StoreRun::Ending &ending);

private:
    static QCoro::Task<void> perform(QPointer<StoreRun> self, Plan plan, Services services);

    Plan m_plan;
    Services m_services;
};
