// The choosing form of the publish sheet, built once and synced from the sheet.

#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/publish/FlowChips.h"
#include "app/ui/publish/PublishSheetPages.h"
#include "app/ui/publish/PublishSheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace PublishSheetParts;

namespace {

using Destination = PublishSheet::Destination;

// The switch has no default, so a compiler that checks enum switches can point here when a
// destination is added. The empty string after it is only reached by a value outside the enum.
QString destinationLabel(Destination destination)
{
    switch (destination) {
    case Destination::appStore:
        return QStringLiteral("App Store");
    case Destination::googlePlay:
        return QStringLiteral("Play Store");
    case Destination::both:
        return QStringLiteral("Both stores");
    case Destination::download:
        return QStringLiteral("Download to computer");
    }
    return {};
}

// Gives the symbol name for the row that destinationLabel() names; a new destination needs a case
// in both.
QString destinationSymbol(Destination destination)
{
    switch (destination) {
    case Destination::appStore:
        return QStringLiteral("apple.logo");
    case Destination::googlePlay:
        return QStringLiteral("smartphone");
    case Destination::both:
        return QStringLiteral("rectangle.on.rectangle");
    case Destination::download:
        return QStringLiteral("arrow.down.circle");
    }
    return {};
}

// Used by the batch hint in locales(): at full strength for the icon, at 0.08 for the fill and
// 0.25 for the border.
const QColor yellow {0xFF, 0xCC, 0x00};

// Sets the chips only when what they show changed, so a chip is not replaced under the pointer
// by a change elsewhere in the sheet.
void showChips(FlowChips *chips, const QList<FlowChipItem> &items, const QSet<QString> &selected)
{
    // What is shown is read from the chips, not from a remembered set, because a press has already
    // flipped the chip's own check mark. If the sheet accepts the press, both sets agree and the
    // chips stay in place. If it keeps its old set, they differ, and the rebuild puts the check
    // mark back to what the sheet holds.
    QSet<QString> shownSelected;
    for (const FlowChipItem &item : chips->items())
        if (auto *chip = chips->chip(item.id); chip && chip->isChecked())
            shownSelected.insert(item.id);
    // Items are compared field by field and in order, so a new badge, a change of the muted look
    // or another order also rebuilds the chips.
    if (chips->items() == items && shownSelected == selected)
        return;
    chips->setItems(items, selected);
}

// The set after a press on a chip of `value`: removed when it was in, else added.
template<typename T>
QSet<T> toggledChoice(QSet<T> choice, const T &value)
{
    // `choice` is a copy, so the sheet's own set stays as it is until the result is passed to one
    // of its setters.
    if (choice.contains(value))
        choice.remove(value);
    else
        choice.insert(value);
    return choice;
}

} // namespace

// Decides once which sections exist: a release gets the notes section, anything else the content
// and destination sections. sync() tests release() again and touches only the widgets of that
// branch, so the answer has to stay the same for the life of the page.
PublishChoosingPage::PublishChoosingPage(PublishSheet *model, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("choosingForm"));
    QVBoxLayout *column = nullptr;
    QWidget *page = scrollingPage(this, 18, &column);
    // What the last auto-fix had to say once it fitted every text and its panel went away: a text
    // cut locally because the AI failed is told here.
    m_autoFixNote = new SymbolCaption(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, QString(),
        BrandPalette::systemOrange, page);
    m_autoFixNote->setObjectName(QStringLiteral("autoFixNote"));
    column->addWidget(m_autoFixNote);
    if (model->release()) {
        column->addWidget(releaseNotes(page));
    } else {
        column->addWidget(whatToPublish(page));
        column->addWidget(MediaParts::divider(page));
        column->addWidget(destination(page));
    }
    // The divider belongs to the section, so hiding the devices does not leave two dividers in a
    // row.
    m_devicesSection = {MediaParts::divider(page), devices(page)};
    for (QWidget *part : std::as_const(m_devicesSection))
        column->addWidget(part);
    column->addWidget(MediaParts::divider(page));
    column->addWidget(locales(page));
    column->addStretch(1);
    setWidget(page);
    // Has to come last: it writes to widgets from every section, and many of them have no text or
    // correct visibility until then.
    sync();
}

// Copies the sheet's state into the widgets and keeps none of its own, so it can be called after
// any change. The rows' callbacks go the other way and only call setters on the sheet.
void PublishChoosingPage::sync()
{
    const std::optional<QString> &fixNote = m_model->autoFixError();
    // A doubt about the keyring hides the note here even though a text is present; the text is
    // still updated below.
    m_autoFixNote->setVisible(fixNote.has_value() && !m_model->autoFixKeyringDoubt());
    if (fixNote)
        m_autoFixNote->setText(*fixNote);
    if (m_model->release())
        syncReleaseNotes();
    else {
        syncWhatToPublish();
        syncDestination();
    }
    const bool devicesShown = m_model->offersDeviceChoice();
    for (QWidget *part : std::as_const(m_devicesSection))
        part->setVisible(devicesShown);
    // Runs even while the section is hidden, so the chips are already right when it appears.
    syncDevices();
    syncLocales();
}

// ---- What to publish.

QWidget *PublishChoosingPage::whatToPublish(QWidget *parent)
{
    // A local copy of the pointer, so that the row callbacks capture the sheet itself and do not
    // go through the page. This function only creates the rows; syncWhatToPublish() sets their
    // state and visibility.
    PublishSheet *m = m_model;
    QVBoxLayout *column = nullptr;
    QWidget *box = PublishSheetParts::column(parent, 8, &column);
    column->addWidget(heading(QStringLiteral("What to publish"), box));
    m_screenshots = new ToggleRow(QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("Screenshots"),
        [m](bool on) { m->setIncludeScreenshots(on); }, box);
    column->addWidget(m_screenshots);
    m_previews = new ToggleRow(QStringLiteral("play.rectangle"), QStringLiteral("App previews (video)"),
        [m](bool on) { m->setIncludeAppPreviews(on); }, box);
    column->addWidget(m_previews);
    m_creative = new ToggleRow(QStringLiteral("rectangle.fill.on.rectangle.fill"), QStringLiteral("Header and search images"),
        [m](bool on) { m->setIncludeCreativeAssets(on); }, box);
    column->addWidget(m_creative);
    m_listingCopy = new ToggleRow(QStringLiteral("doc.text"),
        QStringLiteral("Listing copy (name, subtitle, descriptions, keywords, URLs)"),
        [m](bool on) { m->chooseListingCopy(on); }, box);
    column->addWidget(m_listingCopy);
    m_privacy = new ToggleRow(QStringLiteral("hand.raised"), QStringLiteral("Privacy policy link"),
        [m](bool on) { m->setIncludePrivacyPolicy(on); }, box);
    column->addWidget(m_privacy);

    QVBoxLayout *blockColumn = nullptr;
    // Built without a parent, because indented() below places it under `box`. What that returns is
    // kept as m_privacyBlock, so one call shows or hides all the privacy lines.
    QWidget *block = PublishSheetParts::column(nullptr, 6, &blockColumn);
    m_privacyURLMissing = caption(QStringLiteral("Add your Privacy Policy URL on the Listing tab first."),
        BrandPalette::systemOrange, block);
    blockColumn->addWidget(m_privacyURLMissing);
    m_tvTextSent = caption(QStringLiteral("The Apple TV text is sent in every language. Apple reviews it, so read it over "
                                          "on the Listing tab, under Apple TV Privacy Policy."),
        BrandPalette::textSecondary, block);
    blockColumn->addWidget(m_tvTextSent);
    m_tvTextNeeded = caption(QStringLiteral("Apple TV can't open links, so Apple needs your privacy policy written out. AI "
                                            "can write it from your privacy page and app description."),
        BrandPalette::textSecondary, block);
    blockColumn->addWidget(m_tvTextNeeded);
    // The button sits in a row widget of its own: the stretch keeps it at the left at its natural
    // width, and syncWhatToPublish() hides the row as a whole.
    m_tvFillRow = new QWidget(block);
    auto *row = new QHBoxLayout(m_tvFillRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_tvFill = new FillWithAIButton({}, m_tvFillRow);
    m_tvFill->setObjectName(QStringLiteral("writeTVPrivacy"));
    // Becomes null when the sheet is destroyed, and the click handler tests it before starting the
    // coroutine. The sheet is also the context of the QCoro connection. The completion callback is
    // empty because progress and problems are read from the sheet in syncWhatToPublish().
    QPointer guard(m);
    connect(m_tvFill, &QPushButton::clicked, m_tvFillRow, [guard] {
        if (guard)
            QCoro::connect(guard->writeTVPrivacyPolicy(), guard.data(), [] {});
    });
    row->addWidget(m_tvFill);
    row->addStretch(1);
    blockColumn->addWidget(m_tvFillRow);
    m_tvProblem = caption(QString(), BrandPalette::systemOrange, block);
    blockColumn->addWidget(m_tvProblem);
    m_privacyBlock = indented(block, box);
    column->addWidget(m_privacyBlock);

    m_appIcon = new ToggleRow(QStringLiteral("app.badge"), QStringLiteral("Play Store app icon"),
        [m](bool on) { m->setIncludeAppIcon(on); }, box);
    column->addWidget(m_appIcon);
    m_featureGraphic = new ToggleRow(QStringLiteral("photo"), QStringLiteral("Play Store feature graphic"),
        [m](bool on) { m->setIncludeFeatureGraphic(on); }, box);
    column->addWidget(m_featureGraphic);
    return box;
}

void PublishChoosingPage::syncWhatToPublish()
{
    PublishSheet *m = m_model;
    m_screenshots->setOn(m->includeScreenshots());
    m_previews->setVisible(m->canSendAppPreviews());
    m_previews->setOn(m->includeAppPreviews());
    m_creative->setVisible(m->canSendCreativeAssets());
    m_creative->setOn(m->includeCreativeAssets());
    m_listingCopy->setOn(m->includeListingCopy());

    const bool appStore = m->uploadsToAppStore();
    // Decides between the two wordings of the privacy row and, together with hasText, which lines
    // appear below it.
    const bool tv = m->needsTVPrivacyPolicy();
    m_privacy->setVisible(appStore);
    m_privacy->setText(tv ? QStringLiteral("Privacy policy (link and Apple TV text)") : QStringLiteral("Privacy policy link"));
    m_privacy->setOn(m->includePrivacyPolicy());
    // The block follows the privacy switch, so turning it off also hides the missing URL warning
    // and everything about the Apple TV text.
    m_privacyBlock->setVisible(appStore && m->includePrivacyPolicy());
    m_privacyURLMissing->setVisible(m->project()->listing().privacyURL.isEmpty());
    const bool hasText = m->hasTVPrivacyText();
    m_tvTextSent->setVisible(tv && hasText);
    // The Apple TV lines exclude each other. Needed with a text present shows only the "is sent"
    // line; needed without one shows the explanation and the fill button, plus a problem if there
    // is one; not needed shows none of them.
    const bool writes = tv && !hasText;
    m_tvTextNeeded->setVisible(writes);
    m_tvFillRow->setVisible(writes);
    // The whole state is passed on each sync, so the button follows writingTVPrivacyPolicy() while
    // the text is being written.
    m_tvFill->setState({QStringLiteral("Fill with AI"), m->writingTVPrivacyPolicy(), false, std::nullopt,
        QStringLiteral("AI writes the Apple TV privacy policy. Read it over on the Listing tab before you publish.")});
    m_tvProblem->setVisible(writes && m->tvPrivacyWriteProblem());
    // Set whether or not the line is visible, so the optional may be empty here; value_or() turns
    // that into an empty text and also clears an earlier problem.
    m_tvProblem->setText(m->tvPrivacyWriteProblem().value_or(QString()));

    // One answer covers both Play Store image rows, so they appear and disappear together.
    const bool playImages = m->canSendPlayImages();
    m_appIcon->setVisible(playImages);
    m_appIcon->setOn(m->includeAppIcon());
    m_featureGraphic->setVisible(playImages);
    m_featureGraphic->setOn(m->includeFeatureGraphic());
}

// ---- A release's notes.

QWidget *PublishChoosingPage::releaseNotes(QWidget *parent)
{
    // Builds a part for each store the project has platforms for, and Google Play also needs its
    // remote flag. This is settled at build time: a part that was left out is not added by a later
    // sync.
    PublishSheet *m = m_model;
    QVBoxLayout *column = nullptr;
    QWidget *box = PublishSheetParts::column(parent, 8, &column);
    const bool apple = m->project()->hasApplePlatforms();
    const bool play = RemoteFlags::enableGoogle() && m->project()->hasGooglePlatforms();
    if (apple) {
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new SymbolIcon(QStringLiteral("apple.logo"), BrandPalette::textPrimary, 15, box));
        titleRow->addWidget(heading(QStringLiteral("App Store"), box));
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        m_whatsNewApple = new ToggleRow(QStringLiteral("sparkles"), QStringLiteral("What's New"),
            [m](bool on) { m->setSendWhatsNewApple(on); }, box);
        column->addWidget(m_whatsNewApple);
        m_promoText = new ToggleRow(QStringLiteral("megaphone"), QStringLiteral("Promotional Text"),
            [m](bool on) { m->setSendPromoText(on); }, box);
        column->addWidget(m_promoText);
        m_noteDevicesTitle = KitLabels::make(QStringLiteral("Devices"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, box);
        column->addWidget(m_noteDevicesTitle);
        m_noteDevices = new FlowChips(box);
        // The chip ids are the raw values set in syncReleaseNotes(), turned back into a device
        // here. An id that names no device is ignored.
        connect(m_noteDevices, &FlowChips::toggledItem, box, [m](const QString &id) {
            if (const auto device = fromRaw<AppleDevice>(id))
                m->setNoteDeviceChoice(toggledChoice(m->noteDeviceChoice(), *device));
        });
        column->addWidget(m_noteDevices);
        m_noteDevicesEmpty = caption(QStringLiteral("Pick at least one device."), BrandPalette::systemOrange, box);
        column->addWidget(m_noteDevicesEmpty);
        m_appleNotesCredential = new CredentialRow(m, CredentialType::appStoreConnect, box);
        column->addWidget(m_appleNotesCredential);
    }
    // Only drawn between two parts; with a single store there is nothing to separate.
    if (apple && play)
        column->addWidget(MediaParts::divider(box));
    if (play) {
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new PlayStoreIcon(Qt::white, 15, box));
        titleRow->addWidget(heading(QStringLiteral("Play Store"), box));
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        m_whatsNewPlay = new ToggleRow(QStringLiteral("sparkles"), QStringLiteral("What's New"),
            [m](bool on) { m->setSendWhatsNewPlay(on); }, box);
        column->addWidget(m_whatsNewPlay);
        QVBoxLayout *extras = nullptr;
        // Groups what only matters while the Play notes are sent, so that syncReleaseNotes() can
        // hide the release switch, its explanation and the credential row in one step.
        m_playNotesExtras = PublishSheetParts::column(box, 8, &extras);
        m_createRelease = new ToggleRow(QStringLiteral("plus.rectangle.on.folder"),
            QStringLiteral("Create a draft release for What's New if none exists"),
            [m](bool on) { m->setCreateReleaseForNotes(on); }, m_playNotesExtras);
        extras->addWidget(m_createRelease);
        extras->addWidget(indented(caption(QStringLiteral("If the production track has no release to attach What's New "
                                                          "to, a DRAFT release is made from your latest uploaded build. "
                                                          "You review and publish it in Play Console. Nothing rolls out "
                                                          "by itself."),
                                       BrandPalette::textSecondary, nullptr),
            m_playNotesExtras));
        m_playNotesCredential = new CredentialRow(m, CredentialType::googlePlay, m_playNotesExtras);
        extras->addWidget(m_playNotesCredential);
        column->addWidget(m_playNotesExtras);
    }
    return box;
}

void PublishChoosingPage::syncReleaseNotes()
{
    PublishSheet *m = m_model;
    // Stands for the whole App Store part: the widgets used in this block were created together
    // with it in releaseNotes(), so one null test covers them.
    if (m_whatsNewApple) {
        m_whatsNewApple->setOn(m->sendWhatsNewApple());
        m_promoText->setOn(m->sendPromoText());
        const bool sending = m->sendWhatsNewApple() || m->sendPromoText();
        // With a single device there is nothing to choose, and with both texts switched off
        // nothing is sent. Three devices with only the promotional text switched on do show the
        // chips.
        const bool choosesDevices = m->appleDevices().size() >= 2 && sending;
        m_noteDevicesTitle->setVisible(choosesDevices);
        m_noteDevices->setVisible(choosesDevices);
        m_noteDevicesEmpty->setVisible(choosesDevices && m->noteDeviceChoice().isEmpty());
        // While hidden, the chips keep their last content; they are brought up to date in the same
        // sync that shows them again.
        if (choosesDevices) {
            QList<FlowChipItem> items;
            QSet<QString> selected;
            for (const AppleDevice device : m->appleDevices()) {
                // Only id and title are used: these chips carry no badge and no emoji and are
                // never muted.
                items.append({rawValue(device), title(device), std::nullopt, std::nullopt, false});
                if (m->noteDeviceChoice().contains(device))
                    selected.insert(rawValue(device));
            }
            showChips(m_noteDevices, items, selected);
        }
        // Either of the two texts needs the App Store credential, so the row depends on both
        // switches and not on What's New alone.
        m_appleNotesCredential->setVisible(sending);
        m_appleNotesCredential->sync();
    }
    // The same arrangement for Google Play. The rows inside m_playNotesExtras are synced even
    // while their container is hidden.
    if (m_whatsNewPlay) {
        m_whatsNewPlay->setOn(m->sendWhatsNewPlay());
        m_playNotesExtras->setVisible(m->sendWhatsNewPlay());
        m_createRelease->setOn(m->createReleaseForNotes());
        m_playNotesCredential->sync();
    }
}

// ---- Destination.

QWidget *PublishChoosingPage::destination(QWidget *parent)
{
    PublishSheet *m = m_model;
    QVBoxLayout *column = nullptr;
    QWidget *box = PublishSheetParts::column(parent, 0, &column);
    column->addWidget(heading(QStringLiteral("Destination"), box));
    column->addSpacing(6);
    // The offered destinations are read once, here. syncDestination() only marks rows that exist,
    // so a destination offered later would get no row.
    for (const Destination destination : m->offeredDestinations()) {
        auto *row = new RadioRow(destinationSymbol(destination), destinationLabel(destination), QString(), box);
        connect(row, &QAbstractButton::clicked, box, [m, destination] { m->selectDestination(destination); });
        column->addWidget(row);
        m_destinations[destination] = row;
    }
    // What only a store destination shows.
    QVBoxLayout *store = nullptr;
    // One container for the credentials and the existing-content choice, which have no meaning for
    // a download; syncDestination() hides it as a whole.
    m_storePart = PublishSheetParts::column(box, 0, &store);
    store->addSpacing(2);
    for (const CredentialType type : {CredentialType::appStoreConnect, CredentialType::googlePlay}) {
        QVBoxLayout *spaced = nullptr;
        // The holder contains the row and the 6 pixels below it. Hiding the holder removes both,
        // whereas hiding the row alone would leave an empty gap.
        QWidget *holder = PublishSheetParts::column(m_storePart, 0, &spaced);
        auto *row = new CredentialRow(m, type, holder);
        spaced->addWidget(row);
        spaced->addSpacing(6);
        store->addWidget(holder);
        // Both parts are kept: the holder for visibility, the row for its own sync().
        m_credentials[type] = {holder, row};
    }
    store->addSpacing(4);
    store->addWidget(MediaParts::divider(m_storePart));
    store->addSpacing(8);
    store->addWidget(KitLabels::make(QStringLiteral("When the store already has content"), TextStyle::subheadline,
        BrandPalette::textPrimary, QFont::Bold, m_storePart));
    store->addSpacing(4);
    // One row per mode, in the order allExistingModes() gives. The mode is captured by value,
    // because the loop variable is gone by the time a row is clicked.
    for (const PublishExporter::ExistingMode mode : PublishExporter::allExistingModes()) {
        auto *row = new RadioRow(QString(), PublishExporter::label(mode), PublishExporter::helpLine(mode), m_storePart);
        connect(row, &QAbstractButton::clicked, box, [m, mode] { m->setExistingMode(mode); });
        store->addWidget(row);
        m_existingModes[mode] = row;
    }
    column->addWidget(m_storePart);
    return box;
}

void PublishChoosingPage::syncDestination()
{
    PublishSheet *m = m_model;
    // Each row is compared with the sheet's current value instead of only marking the new one, so
    // the previous choice is cleared in the same pass. The existing-content rows below work the
    // same way.
    for (const auto &[destination, row] : m_destinations)
        row->setChosen(destination == m->destination());
    m_storePart->setVisible(m->destination() != Destination::download);
    const QList<CredentialType> stores = m->credentialStores();
    for (const auto &[type, shown] : m_credentials) {
        // Both credential rows exist from the start; which of them are seen depends on the stores
        // the sheet asks for at this moment. The hidden one is synced too.
        shown.first->setVisible(stores.contains(type));
        shown.second->sync();
    }
    for (const auto &[mode, row] : m_existingModes)
        row->setChosen(mode == m->existingMode());
}

// ---- Devices.

QWidget *PublishChoosingPage::devices(QWidget *parent)
{
    PublishSheet *m = m_model;
    QVBoxLayout *column = nullptr;
    QWidget *box = PublishSheetParts::column(parent, 8, &column);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(QStringLiteral("Devices"), box));
    header->addStretch(1);
    auto *all = new PlainTextButton(QStringLiteral("All"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    // The offered platforms are read at the moment of the click, so "All" means those of the
    // destination chosen then, not those known when the page was built.
    connect(all, &QAbstractButton::clicked, box, [m] {
        const QList<TargetPlatform> offered = m->destinationPlatforms();
        m->setSelectedPlatforms(QSet<TargetPlatform>(offered.begin(), offered.end()));
    });
    auto *none = new PlainTextButton(QStringLiteral("None"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    // An empty set is accepted here; syncDevices() answers it with the "Pick at least one device."
    // line.
    connect(none, &QAbstractButton::clicked, box, [m] { m->setSelectedPlatforms({}); });
    header->addWidget(all);
    header->addWidget(none);
    column->addLayout(header);
    m_deviceChips = new FlowChips(box);
    m_deviceChips->setObjectName(QStringLiteral("deviceChips"));
    // Turns the raw value given as chip id in syncDevices() back into a platform and hands the
    // sheet a complete new set, as the two buttons above do.
    connect(m_deviceChips, &FlowChips::toggledItem, box, [m](const QString &id) {
        if (const auto platform = fromRaw<TargetPlatform>(id))
            m->setSelectedPlatforms(toggledChoice(m->selectedPlatforms(), *platform));
    });
    column->addWidget(m_deviceChips);
    m_devicesEmpty = caption(QStringLiteral("Pick at least one device."), BrandPalette::systemOrange, box);
    column->addWidget(m_devicesEmpty);
    return box;
}

void PublishChoosingPage::syncDevices()
{
    PublishSheet *m = m_model;
    QList<FlowChipItem> items;
    QSet<QString> selected;
    for (const TargetPlatform platform : m->destinationPlatforms()) {
        // The badge is part of the item, so when the upload state of a platform changes,
        // showChips() sees a difference and rebuilds the row of chips.
        items.append({rawValue(platform), displayName(platform), m->deviceUploadBadge(platform), std::nullopt, false});
        if (m->selectedPlatforms().contains(platform))
            selected.insert(rawValue(platform));
    }
    showChips(m_deviceChips, items, selected);
    m_devicesEmpty->setVisible(m->selectedPlatforms().isEmpty());
}

// ---- Locales.

QWidget *PublishChoosingPage::locales(QWidget *parent)
{
    // Builds the language chips and the parts that depend on the choice. Several captions start
    // without text, because syncLocales() supplies it.
    PublishSheet *m = m_model;
    QVBoxLayout *column = nullptr;
    QWidget *box = PublishSheetParts::column(parent, 8, &column);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(QStringLiteral("Locales"), box));
    header->addStretch(1);
    auto *all = new PlainTextButton(QStringLiteral("All"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    // Replaces the selection with the project's languages as they are at the click, so a language
    // added since the page was built is included.
    connect(all, &QAbstractButton::clicked, box, [m] {
        const QList<LocaleCode> locales = m->project()->locales();
        m->setSelectedLocales(QSet<LocaleCode>(locales.begin(), locales.end()));
    });
    auto *defaultOnly = new PlainTextButton(QStringLiteral("Default only"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    connect(defaultOnly, &QAbstractButton::clicked, box, [m] { m->setSelectedLocales({m->project()->defaultLocale()}); });
    header->addWidget(all);
    header->addWidget(defaultOnly);
    column->addLayout(header);
    m_localeChips = new FlowChips(box);
    m_localeChips->setObjectName(QStringLiteral("localeChips"));
    // Unlike the device chips, the id is wrapped without a check: any string makes a LocaleCode,
    // and the ids come from locale.rawValue in syncLocales().
    connect(m_localeChips, &FlowChips::toggledItem, box,
        [m](const QString &id) { m->setSelectedLocales(toggledChoice(m->selectedLocales(), LocaleCode(id))); });
    column->addWidget(m_localeChips);
    m_localesEmpty = caption(QStringLiteral("Pick at least one locale."), BrandPalette::systemOrange, box);
    column->addWidget(m_localesEmpty);
    // Both families get a notice now, whatever the destination is; syncLocales() decides which is
    // seen. The box is kept for visibility and the caption for its text.
    for (const PlatformFamily family : {PlatformFamily::apple, PlatformFamily::google}) {
        auto *notice = new NoticeBox(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.06), std::nullopt, 8, box);
        notice->setObjectName(QStringLiteral("skipNotice"));
        auto *text = new SymbolCaption(family == PlatformFamily::apple ? QStringLiteral("apple.logo") : QStringLiteral("smartphone"),
            BrandPalette::textSecondary, QString(), BrandPalette::textSecondary, notice);
        notice->layout()->addWidget(text);
        column->addWidget(notice);
        m_skipNotices[family] = {notice, text};
    }

    QVBoxLayout *translation = nullptr;
    // Holds the switch, its explanation and the stale warning, so they vanish together when
    // nothing that could be translated is being published.
    m_translation = PublishSheetParts::column(box, 8, &translation);
    m_neverTranslate = new ToggleRow(QStringLiteral("text.badge.checkmark"), QStringLiteral("Use existing text only, never translate"),
        [m](bool on) { m->setNeverTranslate(on); }, m_translation);
    translation->addWidget(m_neverTranslate);
    translation->addWidget(indented(caption(QStringLiteral("Publishes the headlines and listing text you already have. "
                                                           "Nothing is sent to the AI, and any language still missing text "
                                                           "uses the default language."),
                                        BrandPalette::textSecondary, nullptr),
        m_translation));
    // The caption and its indented wrapper are kept separately: the text goes to the first, while
    // the second is shown or hidden so that no empty indented line is left behind.
    m_staleWarning = caption(QString(), BrandPalette::systemOrange, nullptr);
    m_staleWarningBox = indented(m_staleWarning, m_translation);
    translation->addWidget(m_staleWarningBox);
    column->addWidget(m_translation);

    // Fixed advice that does not depend on the sheet, so it is kept in no member and no sync
    // touches it.
    auto *hint = new NoticeBox(BrandPalette::withOpacity(yellow, 0.08), BrandPalette::withOpacity(yellow, 0.25), 10, box);
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    hintRow->addWidget(new SymbolIcon(QStringLiteral("lightbulb"), yellow, 15, hint), 0, Qt::AlignTop);
    auto *hintTexts = new QVBoxLayout;
    hintTexts->setSpacing(2);
    hintTexts->addWidget(KitLabels::wrapping(QStringLiteral("Recommended: upload languages in smaller pieces"),
        TextStyle::caption, BrandPalette::textPrimary, QFont::Bold, hint));
    hintTexts->addWidget(caption(QStringLiteral("If your app supports several languages, uploading them all at once is a "
                                                "large transfer that the App Store or Play Store may reject partway "
                                                "through. Publish a few languages at a time: the smaller each batch, the "
                                                "more reliable the upload. The green ✓ Uploaded marks which ones are "
                                                "already done so you can pick up where you left off."),
        BrandPalette::textSecondary, hint));
    hintRow->addLayout(hintTexts, 1);
    // layout() returns a plain QLayout, which has no addLayout(). The cast is unchecked and relies
    // on NoticeBox using a vertical box layout.
    static_cast<QVBoxLayout *>(hint->layout())->addLayout(hintRow);
    column->addWidget(hint);
    m_markUploaded = new PlainTextButton(QString(), TextStyle::caption, BrandPalette::brandViolet, std::nullopt, box);
    m_markUploaded->setObjectName(QStringLiteral("markUploaded"));
    m_markUploaded->setToolTip(QStringLiteral("Records the chosen (device × locale) combos as already pushed without "
                                              "uploading. Use to backfill state for screenshots you published before "
                                              "this manifest existed."));
    // Acts on the selection the sheet holds at the click. The button is disabled by syncLocales()
    // when there is nothing left to mark.
    connect(m_markUploaded, &QAbstractButton::clicked, box, [m] { m->markSelectedAsUploaded(); });
    column->addSpacing(4);
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(m_markUploaded);
    markRow->addStretch(1);
    column->addLayout(markRow);
    m_manifestError = new SymbolCaption(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, QString(),
        BrandPalette::systemOrange, box);
    column->addWidget(m_manifestError);
    return box;
}

void PublishChoosingPage::syncLocales()
{
    PublishSheet *m = m_model;
    QList<FlowChipItem> items;
    QSet<QString> selected;
    for (const LocaleCode &locale : m->project()->locales()) {
        // The raw code serves as both id and title. A language that is already uploaded gets the
        // muted look but can still be selected, for instance to send it again.
        items.append({locale.rawValue, locale.rawValue, m->localeUploadBadge(locale), LocaleCode::flag(locale),
            m->isLocaleAlreadyUploaded(locale)});
        if (m->selectedLocales().contains(locale))
            selected.insert(locale.rawValue);
    }
    showChips(m_localeChips, items, selected);
    m_localesEmpty->setVisible(m->selectedLocales().isEmpty());
    const QList<PlatformFamily> families = m->destinationFamilies();
    for (const auto &[family, notice] : m_skipNotices) {
        // A family outside the current destination gets an empty list, which hides its notice
        // without asking the sheet about its languages.
        const QList<LocaleCode> skipped = families.contains(family) ? m->skippedLocales(family) : QList<LocaleCode>();
        notice.first->setVisible(!skipped.isEmpty());
        // The sentence is only built for a non-empty list; a hidden notice keeps its old text
        // until it is needed again.
        if (!skipped.isEmpty())
            notice.second->setText(PublishSheet::skipNotice(family, skipped));
    }
    // Either kind of content is enough: screenshots carry headlines and the listing copy carries
    // texts, and both can need a translation.
    m_translation->setVisible(m->includeScreenshots() || m->includeListingCopy());
    m_neverTranslate->setOn(m->neverTranslate());
    m_staleWarningBox->setVisible(m->showsStaleTranslationWarning());
    // The warning is fetched only while it applies, so the caption may hold an outdated sentence
    // while its box is hidden.
    if (m->showsStaleTranslationWarning())
        m_staleWarning->setText(m->staleTranslationWarning());
    // A count of 3 gives "✓ Mark selected as already uploaded (3)" and an enabled button. A count
    // of 0 disables it, and the label then says what to pick.
    const int unmarked = m->unmarkedCount();
    m_markUploaded->setText(unmarked > 0 ? QStringLiteral("✓ Mark selected as already uploaded (%1)").arg(unmarked)
                                         : QStringLiteral("Nothing to mark — pick devices and locales"));
    m_markUploaded->setEnabled(unmarked > 0);
    m_manifestError->setVisible(m->manifestSaveError().has_value());
    // Tested again before the value is read, because reading an empty optional is undefined. When
    // the error is gone, only the visibility changes.
    if (m->manifestSaveError())
        m_manifestError->setText(*m->manifestSaveError());
}
