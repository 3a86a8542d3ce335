#pragma once

#include "app/model/CredentialSet.h"
#include "app/model/ListingViolation.h"
#include "app/ui/publish/PublishSheet.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <map>

class BrandButton;
class BrandSecondaryButton;
class CredentialRow;
class FillWithAIButton;
class FlowChips;
class FoldableTitle;
class NoticeBox;
class PlainTextButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class RadioRow;
class SymbolCaption;
class SymbolIcon;
class ToggleRow;
class UploadBoard;
class UploadBoardView;
struct FlowChipItem;

// The publish sheet's pages that live through many changes of the sheet: each is built once and
// `sync()` shows the sheet's state in it, so the user's scroll position and opened rows stay.

// The choosing form: what to publish (or a release's notes), the destination, devices, locales.
class PublishChoosingPage : public QScrollArea
{
public:
    explicit PublishChoosingPage(PublishSheet *model, QWidget *parent = nullptr);

    void sync();

private:
    QWidget *whatToPublish(QWidget *parent);
    QWidget *releaseNotes(QWidget *parent);
    QWidget *destination(QWidget *parent);
    QWidget *devices(QWidget *parent);
    QWidget *locales(QWidget *parent);
    void syncWhatToPublish();
    void syncReleaseNotes();
    void syncDestination();
    void syncDevices();
    void syncLocales();

    PublishSheet *m_model;
    SymbolCaption *m_autoFixNote = nullptr;

    // What to publish.
    ToggleRow *m_screenshots = nullptr;
    ToggleRow *m_previews = nullptr;
    ToggleRow *m_creative = nullptr;
    ToggleRow *m_listingCopy = nullptr;
    ToggleRow *m_privacy = nullptr;
    QWidget *m_privacyBlock = nullptr;
    QLabel *m_privacyURLMissing = nullptr;
    QLabel *m_tvTextSent = nullptr;
    QLabel *m_tvTextNeeded = nullptr;
    QWidget *m_tvFillRow = nullptr;
    FillWithAIButton *m_tvFill = nullptr;
    QLabel *m_tvProblem = nullptr;
    ToggleRow *m_appIcon = nullptr;
    ToggleRow *m_featureGraphic = nullptr;

    // A release's notes.
    ToggleRow *m_whatsNewApple = nullptr;
    ToggleRow *m_promoText = nullptr;
    QWidget *m_noteDevicesTitle = nullptr;
    FlowChips *m_noteDevices = nullptr;
    QLabel *m_noteDevicesEmpty = nullptr;
    CredentialRow *m_appleNotesCredential = nullptr;
    ToggleRow *m_whatsNewPlay = nullptr;
    QWidget *m_playNotesExtras = nullptr;
    ToggleRow *m_createRelease = nullptr;
    CredentialRow *m_playNotesCredential = nullptr;

    // Destination.
    std::map<PublishSheet::Destination, RadioRow *> m_destinations;
    QWidget *m_storePart = nullptr;
    std::map<CredentialType, std::pair<QWidget *, CredentialRow *>> m_credentials;
    std::map<PublishExporter::ExistingMode, RadioRow *> m_existingModes;

    // Devices.
    QList<QWidget *> m_devicesSection;
    FlowChips *m_deviceChips = nullptr;
    QLabel *m_devicesEmpty = nullptr;

    // Locales.
    FlowChips *m_localeChips = nullptr;
    QLabel *m_localesEmpty = nullptr;
    std::map<PlatformFamily, std::pair<NoticeBox *, SymbolCaption *>> m_skipNotices;
    QWidget *m_translation = nullptr;
    ToggleRow *m_neverTranslate = nullptr;
    QWidget *m_staleWarningBox = nullptr;
    QLabel *m_staleWarning = nullptr;
    PlainTextButton *m_markUploaded = nullptr;
    SymbolCaption *m_manifestError = nullptr;
};

// The listing check: the fields over the stores' limits per locale, and the ways on.
class PublishListingCheckPage : public QScrollArea
{
public:
    explicit PublishListingCheckPage(PublishSheet *model, QWidget *parent = nullptr);

    void sync();

private:
    void showViolations(const QList<ListingViolation> &violations);

    PublishSheet *m_model;
    QVBoxLayout *m_cardsColumn = nullptr;
    QList<ListingViolation> m_shownViolations;
    BrandSecondaryButton *m_back = nullptr;
    BrandButton *m_fix = nullptr;
    BrandSecondaryButton *m_skip = nullptr;
    QLabel *m_nothingLeft = nullptr;
    SymbolCaption *m_fixError = nullptr;
    BrandSecondaryButton *m_fixKeyring = nullptr;
};

// The progress of a run: images being made ready, then the upload board, and the log.
class PublishProgressPage : public QScrollArea
{
public:
    explicit PublishProgressPage(PublishSheet *model, QWidget *parent = nullptr);

    void sync();

private:
    void addLogRow();

    PublishSheet *m_model;
    QVBoxLayout *m_phase = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_preparingNote = nullptr;
    // The board's view keeps the rows the user opened for as long as the run shows one board.
    QPointer<UploadBoardView> m_boardView;
    std::shared_ptr<UploadBoard> m_board;
    FoldableTitle *m_details = nullptr;
    QWidget *m_log = nullptr;
    struct LogRow
    {
        QWidget *row;
        QLabel *text;
    };
    QList<LogRow> m_logRows;
};
