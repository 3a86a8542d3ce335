#include "app/ui/publish/PublishSheetWidget.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/ScreenReview.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/Haptics.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/StoreAccessGapCard.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/parts/LocalizedFieldRow.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/publish/PublishResults.h"
#include "app/ui/publish/ScreenReviewView.h"
#include "app/ui/publish/UploadBoardView.h"
#include "app/ui/settings/CredentialWizardView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Destination = PublishSheet::Destination;

QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, BrandPalette::hairline);
    line->setPalette(palette);
    return line;
}

QLabel *caption(const QString &text, const QColor &color, QWidget *parent)
{
    return KitLabels::wrapping(text, TextStyle::caption, color, std::nullopt, parent);
}

QWidget *captionWithSymbol(const QString &symbol, const QColor &tint, const QString &text, const QColor &color,
    QWidget *parent, TextStyle style = TextStyle::caption)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolIcon(symbol, tint, 13, row), 0, Qt::AlignTop);
    layout->addWidget(KitLabels::wrapping(text, style, color, std::nullopt, row), 1);
    return row;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return KitLabels::make(text, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, parent);
}

// A check box with a leading symbol; reports the user's change.
QWidget *toggleRow(const QString &symbol, const QString &text, bool on, std::function<void(bool)> changed, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("toggle-") + text);
    box->setAccessibleName(text);
    box->setChecked(on);
    layout->addWidget(box);
    layout->addWidget(new SymbolIcon(symbol, BrandPalette::textSecondary, 15, row));
    QLabel *label = KitLabels::make(text, TextStyle::body, BrandPalette::textPrimary, std::nullopt, row);
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addStretch(1);
    QObject::connect(box, &QCheckBox::toggled, row, [changed](bool value) { changed(value); });
    return row;
}

QWidget *indented(QWidget *child, QWidget *parent, int indent = 28)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(indent, 0, 0, 0);
    layout->setSpacing(6);
    child->setParent(box);
    layout->addWidget(child);
    return box;
}

// A plain button row: a radio mark, an optional symbol and the label (and a help line).
class RadioRow : public QAbstractButton
{
public:
    RadioRow(const QString &symbol, const QString &label, const QString &help, bool chosen, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("radio-") + label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(chosen);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(10);
        layout->addWidget(new SymbolIcon(chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
                              chosen ? BrandPalette::brandViolet : BrandPalette::textSecondary, 16, this),
            0, help.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
        if (!symbol.isEmpty()) {
            auto *icon = new SymbolIcon(symbol, BrandPalette::textPrimary, 16, this);
            icon->setFixedWidth(18);
            layout->addWidget(icon);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(label, help.isEmpty() ? TextStyle::body : TextStyle::callout,
            BrandPalette::textPrimary, std::nullopt, this));
        if (!help.isEmpty())
            texts->addWidget(KitLabels::wrapping(help, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
        layout->addLayout(texts, 1);
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override {}
};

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

// A box of caption text on a rounded, lightly tinted rectangle.
class NoticeBox : public QWidget
{
public:
    NoticeBox(const QColor &fill, const std::optional<QColor> &outline, int padding, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_outline(outline)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(m_fill);
        painter.setPen(m_outline ? QPen(*m_outline, 1) : Qt::NoPen);
        painter.drawRoundedRect(box, 6, 6);
    }

private:
    QColor m_fill;
    std::optional<QColor> m_outline;
};

const QColor yellow {0xFF, 0xCC, 0x00};

} // namespace

PublishSheetWidget::PublishSheetWidget(PublishSheet *model, Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("publishSheet"));
    model->setParent(this);
    TelemetryScreenBinding::attach(this, TelemetryScreen::publish);
    auto *background = new AppBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    m_body = new QVBoxLayout(background);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);

    // Header.
    auto *header = new QWidget(background);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    headerRow->setSpacing(10);
    headerRow->addWidget(new SymbolIcon(QStringLiteral("paperplane.fill"), BrandPalette::brandViolet,
                             TextStyles::spec(TextStyle::title3).pixelSize + 4, header),
        0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = KitLabels::make(model->headerTitle(), TextStyle::title, BrandPalette::textPrimary, QFont::Bold, header);
    title->setObjectName(QStringLiteral("sheetTitle"));
    titles->addWidget(title);
    titles->addWidget(KitLabels::make(model->headerSubtitle(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, header));
    headerRow->addLayout(titles, 1);
    m_body->addWidget(header);
    m_body->addWidget(hairline(background));

    connect(model, &PublishSheet::changed, this, &PublishSheetWidget::scheduleRebuild);
    connect(model, &PublishSheet::closeRequested, this, &PublishSheetWidget::closeRequested);
    rebuildNow();
}

PublishSheetWidget::~PublishSheetWidget()
{
    m_model->releaseExportFolder();
}

void PublishSheetWidget::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, &PublishSheetWidget::rebuildNow);
}

void PublishSheetWidget::rebuildNow()
{
    m_rebuildPending = false;
    if (m_content) {
        if (auto *scroll = m_content->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
            m_scroll = scroll->verticalScrollBar()->value();
        else if (auto *own = qobject_cast<QScrollArea *>(m_content))
            m_scroll = own->verticalScrollBar()->value();
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_bar) {
        m_body->removeWidget(m_bar);
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    PublishSheet *model = m_model;
    using Step = PublishSheet::Step;
    const Step current = model->step();
    QString step;
    QWidget *content = nullptr;
    QPointer guard(model);
    switch (current) {
    case Step::success: {
        step = QStringLiteral("success");
        const PublishExporter::Summary &summary = *model->summary();
        content = new SuccessCelebration(model->finishedTitle(summary), model->finishedMessage(summary), [guard] {
            if (guard)
                guard->closeAfterRun();
        });
        break;
    }
    case Step::results: {
        step = QStringLiteral("results");
        const PublishExporter::Summary shown = *model->summary();
        QWidget *board = model->board() ? new UploadBoardView(model->board()) : nullptr;
        content = new FailureSummaryView(shown, model->lastRunWasStoreUpload(), board,
            {[guard, shown] {
                 if (guard)
                     guard->retryFailed(shown);
             },
                [guard, shown] {
                    if (guard)
                        guard->revealFolder(shown.folder);
                },
                [guard] {
                    if (guard)
                        guard->closeAfterRun();
                }});
        break;
    }
    case Step::listingCheck:
        step = QStringLiteral("listingCheck");
        content = listingCheck();
        break;
    case Step::review: {
        step = QStringLiteral("review");
        const std::shared_ptr<ScreenReview> review = model->review();
        content = new ScreenReviewView(review, [review] { review->answer(true); }, [review] { review->answer(false); });
        break;
    }
    case Step::progress:
        step = QStringLiteral("progress");
        content = progressView();
        break;
    case Step::choosing:
        step = QStringLiteral("choosing");
        content = choosingForm();
        break;
    }
    const bool restoreScroll = step == m_step;
    m_step = step;
    m_content = content;
    content->setParent(m_body->parentWidget());
    m_body->addWidget(content, 1);
    if (restoreScroll)
        if (auto *scroll = qobject_cast<QScrollArea *>(content))
            QTimer::singleShot(0, scroll, [scroll, value = m_scroll] { scroll->verticalScrollBar()->setValue(value); });
    if (model->showsBottomBar()) {
        m_bar = bottomBar();
        m_body->addWidget(m_bar);
    }
    if (current == Step::success || current == Step::results) {
        // The run is over: Escape closes the results, as their Done does (the run's Cancel is gone).
        SheetHost::setEscapeHandler(this, [guard] {
            if (guard)
                guard->closeAfterRun();
        });
    }
    interruptions();
}

void PublishSheetWidget::interruptions()
{
    PublishSheet *model = m_model;
    QPointer guard(model);
    // "Publish failed".
    if (model->hardError() && model->hardError() != m_shownError) {
        m_shownError = model->hardError();
        Haptics::perform();
        AlertPresenter::present(this, Alert::notice(QStringLiteral("Publish failed"), *model->hardError()),
            [this, guard](int) {
                m_shownError.reset();
                if (guard)
                    guard->setHardError(std::nullopt);
            });
    }
    // The access-gap sheet.
    if (model->accessGap() && model->accessGap()->id != m_shownGap) {
        m_shownGap = model->accessGap()->id;
        Haptics::perform();
        auto *sheet = new QWidget;
        auto *column = new QVBoxLayout(sheet);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto *scroll = new QScrollArea(sheet);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(2, 2, 2, 2);
        holderLayout->addWidget(new StoreAccessGapCard(model->accessGap()->gap));
        holderLayout->addStretch(1);
        scroll->setWidget(holder);
        column->addWidget(scroll, 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *done = new BrandButton(QStringLiteral("Done"), {false, false}, sheet);
        done->setDefault(true);
        row->addWidget(done);
        column->addLayout(row);
        SheetHost *host = SheetHost::of(this);
        connect(done, &QPushButton::clicked, sheet, [host, sheet] { host->dismiss(sheet); });
        connect(host, &SheetHost::dismissed, this, [this, guard, sheet](QWidget *content) {
            if (content != sheet)
                return;
            m_shownGap.reset();
            if (guard)
                guard->setAccessGap(std::nullopt);
        });
        host->present(sheet, {QSize(640, 640), QSize(600, 480)});
    }
    // The credential wizard.
    if (model->wizardStore() && model->wizardStore() != m_shownWizard)
        openWizard(*model->wizardStore());
    // The folder chooser.
    if (model->isPickingExportFolder()) {
        model->setIsPickingExportFolder(false);
        FilePicker::Request request;
        request.mode = FilePicker::Mode::folders;
        request.title = QStringLiteral("Choose folder");
        FilePicker::pick(window(), request, [guard](const QList<QUrl> &urls) {
            if (!guard)
                return;
            QStringList folders;
            for (const QUrl &url : urls)
                folders << url.toLocalFile();
            guard->exportFolderChosen(folders);
        });
    }
}

void PublishSheetWidget::openWizard(CredentialType store)
{
    PublishSheet *model = m_model;
    QPointer guard(model);
    m_shownWizard = store;
    const bool asksForApp = model->isAppIdentifierMissing(store);
    bool collects = false;
    if (store == CredentialType::appStoreConnect)
        collects = std::holds_alternative<PublishSheet::CredentialLookupFailure>(model->ascCredentials());
    else if (store == CredentialType::googlePlay)
        collects = std::holds_alternative<PublishSheet::CredentialLookupFailure>(model->playCredentials());
    const auto closed = [this, guard] {
        m_shownWizard.reset();
        if (!guard)
            return;
        guard->setWizardStore(std::nullopt);
        guard->refreshCredentialStatuses();
    };
    if (m_options.credentialWizard) {
        m_options.credentialWizard(this, store, model->project(), asksForApp, collects, closed);
        return;
    }
    CredentialWizardView::Request request;
    request.store = store;
    request.project = model->project();
    request.asksForApp = asksForApp;
    request.collectsCredential = collects;
    request.appName = model->project()->name();
    request.finishLabel = QStringLiteral("Save & return to Publish");
    request.onComplete = [](std::shared_ptr<CredentialSet>) {};
    QWidget *sheet = CredentialWizardView::present(this, model->modelContext(), std::move(request));
    // Saved or cancelled, the sheet closes: the sheet goes back to its choice either way.
    QPointer<QWidget> shown(sheet);
    connect(SheetHost::of(this), &SheetHost::dismissed, this, [shown, closed](QWidget *content) {
        if (content == shown.data() || !shown)
            closed();
    }, Qt::SingleShotConnection);
}

// ---- The choosing form.

QWidget *PublishSheetWidget::choosingForm()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("choosingForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    if (m_model->release()) {
        column->addWidget(releaseNotes());
    } else {
        column->addWidget(whatToPublish());
        column->addWidget(hairline(page));
        column->addWidget(destination());
    }
    if (m_model->offersDeviceChoice()) {
        column->addWidget(hairline(page));
        column->addWidget(devices());
    }
    column->addWidget(hairline(page));
    column->addWidget(locales());
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *PublishSheetWidget::whatToPublish()
{
    PublishSheet *m = m_model;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("What to publish"), box));
    column->addWidget(toggleRow(QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("Screenshots"),
        m->includeScreenshots(), [m](bool on) { m->setIncludeScreenshots(on); }, box));
    if (m->canSendAppPreviews())
        column->addWidget(toggleRow(QStringLiteral("play.rectangle"), QStringLiteral("App previews (video)"),
            m->includeAppPreviews(), [m](bool on) { m->setIncludeAppPreviews(on); }, box));
    if (m->canSendCreativeAssets())
        column->addWidget(toggleRow(QStringLiteral("rectangle.fill.on.rectangle.fill"),
            QStringLiteral("Header and search images"), m->includeCreativeAssets(),
            [m](bool on) { m->setIncludeCreativeAssets(on); }, box));
    column->addWidget(toggleRow(QStringLiteral("doc.text"),
        QStringLiteral("Listing copy (name, subtitle, descriptions, keywords, URLs)"), m->includeListingCopy(),
        [m](bool on) { m->chooseListingCopy(on); }, box));
    if (m->uploadsToAppStore()) {
        const bool tv = m->needsTVPrivacyPolicy();
        column->addWidget(toggleRow(QStringLiteral("hand.raised"),
            tv ? QStringLiteral("Privacy policy (link and Apple TV text)") : QStringLiteral("Privacy policy link"),
            m->includePrivacyPolicy(), [m](bool on) { m->setIncludePrivacyPolicy(on); }, box));
        if (m->includePrivacyPolicy()) {
            auto *block = new QWidget;
            auto *blockColumn = new QVBoxLayout(block);
            blockColumn->setContentsMargins(0, 0, 0, 0);
            blockColumn->setSpacing(6);
            if (m->project()->listing().privacyURL.isEmpty())
                blockColumn->addWidget(caption(QStringLiteral("Add your Privacy Policy URL on the Listing tab first."),
                    BrandPalette::systemOrange, block));
            if (tv && m->hasTVPrivacyText()) {
                blockColumn->addWidget(caption(QStringLiteral("The Apple TV text is sent in every language. Apple reviews "
                                                              "it, so read it over on the Listing tab, under Apple TV "
                                                              "Privacy Policy."),
                    BrandPalette::textSecondary, block));
            } else if (tv) {
                blockColumn->addWidget(caption(QStringLiteral("Apple TV can't open links, so Apple needs your privacy "
                                                              "policy written out. AI can write it from your privacy page "
                                                              "and app description."),
                    BrandPalette::textSecondary, block));
                auto *fill = new FillWithAIButton({QStringLiteral("Fill with AI"), m->writingTVPrivacyPolicy(), false,
                                                      std::nullopt,
                                                      QStringLiteral("AI writes the Apple TV privacy policy. Read it over "
                                                                     "on the Listing tab before you publish.")},
                    block);
                fill->setObjectName(QStringLiteral("writeTVPrivacy"));
                QPointer guard(m);
                connect(fill, &QPushButton::clicked, block, [guard] {
                    if (guard)
                        QCoro::connect(guard->writeTVPrivacyPolicy(), guard.data(), [] {});
                });
                auto *row = new QHBoxLayout;
                row->addWidget(fill);
                row->addStretch(1);
                blockColumn->addLayout(row);
                if (m->tvPrivacyWriteProblem())
                    blockColumn->addWidget(caption(*m->tvPrivacyWriteProblem(), BrandPalette::systemOrange, block));
            }
            column->addWidget(indented(block, box));
        }
    }
    if (m->canSendPlayImages()) {
        column->addWidget(toggleRow(QStringLiteral("app.badge"), QStringLiteral("Play Store app icon"), m->includeAppIcon(),
            [m](bool on) { m->setIncludeAppIcon(on); }, box));
        column->addWidget(toggleRow(QStringLiteral("photo"), QStringLiteral("Play Store feature graphic"),
            m->includeFeatureGraphic(), [m](bool on) { m->setIncludeFeatureGraphic(on); }, box));
    }
    return box;
}

QWidget *PublishSheetWidget::releaseNotes()
{
    PublishSheet *m = m_model;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const bool apple = m->project()->hasApplePlatforms();
    const bool play = RemoteFlags::enableGoogle() && m->project()->hasGooglePlatforms();
    if (apple) {
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new SymbolIcon(QStringLiteral("apple.logo"), BrandPalette::textPrimary, 15, box));
        titleRow->addWidget(heading(QStringLiteral("App Store"), box));
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        column->addWidget(toggleRow(QStringLiteral("vozirids"), QStringLiteral("What's New"), m->sendWhatsNewApple(),
            [m](bool on) { m->setSendWhatsNewApple(on); }, box));
        column->addWidget(toggleRow(QStringLiteral("megaphone"), QStringLiteral("Promotional Text"), m->sendPromoText(),
            [m](bool on) { m->setSendPromoText(on); }, box));
        const bool sending = m->sendWhatsNewApple() || m->sendPromoText();
        if (m->appleDevices().size() >= 2 && sending) {
            column->addWidget(KitLabels::make(QStringLiteral("Devices"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, box));
            auto *chips = new FlowChips(box);
            QList<FlowChipItem> items;
            QSet<QString> selected;
            for (const AppleDevice device : m->appleDevices()) {
                items.append({rawValue(device), title(device), std::nullopt, std::nullopt, false});
                if (m->noteDeviceChoice().contains(device))
                    selected.insert(rawValue(device));
            }
            chips->setItems(items, selected);
            connect(chips, &FlowChips::toggledItem, box, [m](const QString &id) {
                QSet<AppleDevice> choice = m->noteDeviceChoice();
                const auto device = fromRaw<AppleDevice>(id);
                if (!device)
                    return;
                if (choice.contains(*device))
                    choice.remove(*device);
                else
                    choice.insert(*device);
                m->setNoteDeviceChoice(choice);
            });
            column->addWidget(chips);
            if (m->noteDeviceChoice().isEmpty())
                column->addWidget(caption(QStringLiteral("Pick at least one device."), BrandPalette::systemOrange, box));
        }
        if (sending)
            column->addWidget(credentialRow(CredentialType::appStoreConnect));
    }
    if (apple && play)
        column->addWidget(hairline(box));
    if (play) {
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new PlayStoreIcon(Qt::white, 15, box));
        titleRow->addWidget(heading(QStringLiteral("Play Store"), box));
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        column->addWidget(toggleRow(QStringLiteral("vozirids"), QStringLiteral("What's New"), m->sendWhatsNewPlay(),
            [m](bool on) { m->setSendWhatsNewPlay(on); }, box));
        if (m->sendWhatsNewPlay()) {
            column->addWidget(toggleRow(QStringLiteral("plus.rectangle.on.folder"),
                QStringLiteral("Create a draft release for What's New if none exists"), m->createReleaseForNotes(),
                [m](bool on) { m->setCreateReleaseForNotes(on); }, box));
            column->addWidget(indented(caption(QStringLiteral("If the production track has no release to attach What's New "
                                                              "to, a DRAFT release is made from your latest uploaded build. "
                                                              "You review and publish it in Play Console. Nothing rolls out "
                                                              "by itself."),
                                           BrandPalette::textSecondary, nullptr),
                box));
            column->addWidget(credentialRow(CredentialType::googlePlay));
        }
    }
    return box;
}

QWidget *PublishSheetWidget::credentialRow(CredentialType store)
{
    PublishSheet *m = m_model;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("credentialRow-") + rawValue(store));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const PublishSheet::CredentialStatus status = m->credentialStatus(store);
    using Kind = PublishSheet::CredentialStatus::Kind;
    const QString symbol = status.kind == Kind::ready ? QStringLiteral("checkmark.seal.fill")
        : status.kind == Kind::chooseCredential       ? QStringLiteral("link")
                                                      : QStringLiteral("exclamationmark.triangle.fill");
    const QColor tint = status.ready() ? BrandPalette::systemGreen : BrandPalette::systemOrange;
    QWidget *label = captionWithSymbol(symbol, tint, status.text, tint, row);
    label->setObjectName(QStringLiteral("credentialStatus"));
    layout->addWidget(label, 1, Qt::AlignVCenter);
    const auto available = m->credentials(store);
    if (available.size() >= 2) {
        auto *picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("credentialPicker"));
        picker->addItem(QStringLiteral("Choose…"), QString());
        const auto linked = m->linkedCredentialID(store);
        for (const auto &credential : available) {
            picker->addItem(credential->name(), credential->id().toString());
            if (linked == credential->id())
                picker->setCurrentIndex(picker->count() - 1);
        }
        QPointer guard(m);
        connect(picker, &QComboBox::activated, row, [guard, picker, store](int index) {
            if (!guard)
                return;
            const QString id = picker->itemData(index).toString();
            guard->linkCredential(store, id.isEmpty() ? std::nullopt : std::optional(QUuid(id)));
        });
        layout->addWidget(picker);
    } else if (!status.ready()) {
        auto *setUp = new BrandSecondaryButton(QStringLiteral("Set up now"), false, row);
        setUp->setObjectName(QStringLiteral("setUpNow"));
        setUp->setFont(TextStyles::font(TextStyle::caption, QFont::Bold));
        QPointer guard(m);
        connect(setUp, &QPushButton::clicked, row, [guard, store] {
            if (guard)
                guard->setWizardStore(store);
        });
        layout->addWidget(setUp);
    }
    return row;
}

QWidget *PublishSheetWidget::destination()
{
    PublishSheet *m = m_model;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heading(QStringLiteral("Destination"), box));
    column->addSpacing(6);
    for (const Destination destination : m->offeredDestinations()) {
        auto *row = new RadioRow(destinationSymbol(destination), destinationLabel(destination), QString(),
            destination == m->destination(), box);
        connect(row, &QAbstractButton::clicked, box, [m, destination] { m->selectDestination(destination); });
        column->addWidget(row);
    }
    if (m->destination() != Destination::download) {
        column->addSpacing(2);
        for (const CredentialType store : m->credentialStores()) {
            column->addWidget(credentialRow(store));
            column->addSpacing(6);
        }
        column->addSpacing(4);
        column->addWidget(hairline(box));
        column->addSpacing(8);
        column->addWidget(KitLabels::make(QStringLiteral("When the store already has content"), TextStyle::subheadline,
            BrandPalette::textPrimary, QFont::Bold, box));
        column->addSpacing(4);
        for (const PublishExporter::ExistingMode mode : PublishExporter::allExistingModes()) {
            auto *row = new RadioRow(QString(), PublishExporter::label(mode), PublishExporter::helpLine(mode),
                mode == m->existingMode(), box);
            connect(row, &QAbstractButton::clicked, box, [m, mode] { m->setExistingMode(mode); });
            column->addWidget(row);
        }
    }
    return box;
}

QWidget *PublishSheetWidget::devices()
{
    PublishSheet *m = m_model;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(QStringLiteral("Devices"), box));
    header->addStretch(1);
    const QList<TargetPlatform> offered = m->destinationPlatforms();
    auto *all = new PlainTextButton(QStringLiteral("All"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    connect(all, &QAbstractButton::clicked, box, [m, offered] { m->setSelectedPlatforms(QSet<TargetPlatform>(offered.begin(), offered.end())); });
    auto *none = new PlainTextButton(QStringLiteral("None"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    connect(none, &QAbstractButton::clicked, box, [m] { m->setSelectedPlatforms({}); });
    header->addWidget(all);
    header->addWidget(none);
    column->addLayout(header);
    auto *chips = new FlowChips(box);
    chips->setObjectName(QStringLiteral("deviceChips"));
    QList<FlowChipItem> items;
    QSet<QString> selected;
    for (const TargetPlatform platform : offered) {
        items.append({rawValue(platform), displayName(platform), m->deviceUploadBadge(platform), std::nullopt, false});
        if (m->selectedPlatforms().contains(platform))
            selected.insert(rawValue(platform));
    }
    chips->setItems(items, selected);
    connect(chips, &FlowChips::toggledItem, box, [m](const QString &id) {
        const auto platform = fromRaw<TargetPlatform>(id);
        if (!platform)
            return;
        QSet<TargetPlatform> choice = m->selectedPlatforms();
        if (choice.contains(*platform))
            choice.remove(*platform);
        else
            choice.insert(*platform);
        m->setSelectedPlatforms(choice);
    });
    column->addWidget(chips);
    if (m->selectedPlatforms().isEmpty())
        column->addWidget(caption(QStringLiteral("Pick at least one device."), BrandPalette::systemOrange, box));
    return box;
}

QWidget *PublishSheetWidget::locales()
{
    PublishSheet *m = m_model;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(QStringLiteral("Locales"), box));
    header->addStretch(1);
    const QList<LocaleCode> projectLocales = m->project()->locales();
    auto *all = new PlainTextButton(QStringLiteral("All"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    connect(all, &QAbstractButton::clicked, box,
        [m, projectLocales] { m->setSelectedLocales(QSet<LocaleCode>(projectLocales.begin(), projectLocales.end())); });
    auto *defaultOnly = new PlainTextButton(QStringLiteral("Default only"), TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold, box);
    connect(defaultOnly, &QAbstractButton::clicked, box, [m] { m->setSelectedLocales({m->project()->defaultLocale()}); });
    header->addWidget(all);
    header->addWidget(defaultOnly);
    column->addLayout(header);
    auto *chips = new FlowChips(box);
    chips->setObjectName(QStringLiteral("localeChips"));
    QList<FlowChipItem> items;
    QSet<QString> selected;
    for (const LocaleCode &locale : projectLocales) {
        items.append({locale.rawValue, locale.rawValue, m->localeUploadBadge(locale), LocaleCode::flag(locale),
            m->isLocaleAlreadyUploaded(locale)});
        if (m->selectedLocales().contains(locale))
            selected.insert(locale.rawValue);
    }
    chips->setItems(items, selected);
    connect(chips, &FlowChips::toggledItem, box, [m](const QString &id) {
        QSet<LocaleCode> choice = m->selectedLocales();
        const LocaleCode locale(id);
        if (choice.contains(locale))
            choice.remove(locale);
        else
            choice.insert(locale);
        m->setSelectedLocales(choice);
    });
    column->addWidget(chips);
    if (m->selectedLocales().isEmpty())
        column->addWidget(caption(QStringLiteral("Pick at least one locale."), BrandPalette::systemOrange, box));
    for (const PlatformFamily family : m->destinationFamilies()) {
        const QList<LocaleCode> skipped = m->skippedLocales(family);
        if (skipped.isEmpty())
            continue;
        auto *notice = new NoticeBox(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.06), std::nullopt, 8, box);
        notice->setObjectName(QStringLiteral("skipNotice"));
        notice->layout()->addWidget(captionWithSymbol(family == PlatformFamily::apple ? QStringLiteral("apple.logo")
                                                                                     : QStringLiteral("smartphone"),
            BrandPalette::textSecondary, PublishSheet::skipNotice(family, skipped), BrandPalette::textSecondary, notice));
        column->addWidget(notice);
    }
    if (m->includeScreenshots() || m->includeListingCopy()) {
        column->addWidget(toggleRow(QStringLiteral("text.badge.checkmark"), QStringLiteral("Use existing text only, never translate"),
            m->neverTranslate(), [m](bool on) { m->setNeverTranslate(on); }, box));
        column->addWidget(indented(caption(QStringLiteral("Publishes the headlines and listing text you already have. "
                                                          "Nothing is sent to the AI, and any language still missing text "
                                                          "uses the default language."),
                                       BrandPalette::textSecondary, nullptr),
            box));
        if (m->showsStaleTranslationWarning())
            column->addWidget(indented(caption(m->staleTranslationWarning(), BrandPalette::systemOrange, nullptr), box));
    }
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
    static_cast<QVBoxLayout *>(hint->layout())->addLayout(hintRow);
    column->addWidget(hint);
    const int unmarked = m->unmarkedCount();
    auto *mark = new PlainTextButton(unmarked > 0 ? QStringLiteral("✓ Mark selected as already uploaded (%1)").arg(unmarked)
                                                  : QStringLiteral("Nothing to mark — pick devices and locales"),
        TextStyle::caption, BrandPalette::brandViolet, std::nullopt, box);
    mark->setObjectName(QStringLiteral("markUploaded"));
    mark->setEnabled(unmarked > 0);
    mark->setToolTip(QStringLiteral("Records the chosen (device × locale) combos as already pushed without uploading. Use "
                                    "to backfill state for screenshots you published before this manifest existed."));
    connect(mark, &QAbstractButton::clicked, box, [m] { m->markSelectedAsUploaded(); });
    column->addSpacing(4);
    auto *markRow = new QHBoxLayout;
    markRow->addWidget(mark);
    markRow->addStretch(1);
    column->addLayout(markRow);
    if (m->manifestSaveError())
        column->addWidget(captionWithSymbol(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
            *m->manifestSaveError(), BrandPalette::systemOrange, box));
    return box;
}

// ---- Listing check.

QWidget *PublishSheetWidget::listingCheck()
{
    PublishSheet *m = m_model;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("listingCheck"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 24, page));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(KitLabels::make(QStringLiteral("Listing copy too long"), TextStyle::title3, BrandPalette::textPrimary, QFont::Bold, page));
    titles->addWidget(caption(QStringLiteral("Some fields exceed the store's character limit. Fix them in the Listing tab, "
                                             "or skip these locales and publish the rest."),
        BrandPalette::textSecondary, page));
    header->addLayout(titles, 1);
    column->addLayout(header);

    QMap<QString, QList<ListingViolation>> groups;
    for (const ListingViolation &violation : m->listingViolations())
        groups[violation.locale.rawValue].append(violation);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const LocaleCode locale(it.key());
        auto *card = new GlassPanel(12, page);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(10, 10, 10, 10);
        cardColumn->setSpacing(6);
        auto *cardHeader = new QHBoxLayout;
        cardHeader->setSpacing(6);
        cardHeader->addWidget(KitLabels::make(LocaleCode::flag(locale), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, card));
        QLabel *code = KitLabels::make(locale.rawValue, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, card);
        code->setFont(TextStyles::font(TextStyle::callout, QFont::Bold, true));
        cardHeader->addWidget(code);
        cardHeader->addWidget(KitLabels::make(LocalizedFieldRow::languageName(locale), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, card));
        cardHeader->addStretch(1);
        cardColumn->addLayout(cardHeader);
        for (const ListingViolation &v : it.value()) {
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            QWidget *storeSymbol = v.family == PlatformFamily::apple
                ? static_cast<QWidget *>(new SymbolIcon(QStringLiteral("apple.logo"), BrandPalette::textSecondary, 14, card))
                : static_cast<QWidget *>(new SymbolIcon(QStringLiteral("smartphone"), BrandPalette::textSecondary, 14, card));
            storeSymbol->setFixedWidth(16);
            line->addWidget(storeSymbol, 0, Qt::AlignTop);
            line->addWidget(KitLabels::make(LocalizedFieldRow::title(v.field), TextStyle::callout, BrandPalette::textPrimary,
                std::nullopt, card));
            line->addStretch(1);
            QLabel *count = KitLabels::make(QStringLiteral("%1 / %2").arg(v.charCount).arg(v.limit), TextStyle::caption,
                BrandPalette::systemRed, std::nullopt, card);
            count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
            count->setObjectName(QStringLiteral("violationCount"));
            line->addWidget(count);
            QLabel *overBy = KitLabels::make(QStringLiteral("(%1 over)").arg(v.charCount - v.limit), TextStyle::caption2,
                BrandPalette::textSecondary, std::nullopt, card);
            overBy->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, true));
            line->addWidget(overBy);
            cardColumn->addLayout(line);
        }
        column->addWidget(card);
    }

    QSet<LocaleCode> overLimit;
    for (const ListingViolation &violation : m->listingViolations())
        overLimit.insert(violation.locale);
    QSet<LocaleCode> remaining = m->selectedLocales();
    remaining.subtract(overLimit);
    const bool running = m->autoFixRunning();
    QPointer guard(m);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto *back = new BrandSecondaryButton(QStringLiteral("Back to Edit"), false, page);
    back->setObjectName(QStringLiteral("backToEdit"));
    back->setEnabled(!running);
    connect(back, &QPushButton::clicked, page, [guard] {
        if (guard)
            guard->backToEdit();
    });
    actions->addWidget(back);
    auto *fix = new BrandButton(QStringLiteral("Auto-fix with AI"), {true, true}, page);
    fix->setObjectName(QStringLiteral("autoFix"));
    fix->setEnabled(!running);
    if (running) {
        fix->setText(QStringLiteral("Generating…"));
        fix->setSpinner(true);
    } else {
        fix->setSymbol(QStringLiteral("wand.and.stars"));
    }
    fix->setToolTip(QStringLiteral("Re-translate the over-limit fields from ") + m->project()->defaultLocale().rawValue
        + QStringLiteral(" with the store's character cap in the prompt. Uses Anthropic; falls back to local trimming if "
                         "no key is set."));
    connect(fix, &QPushButton::clicked, page, [guard] {
        if (guard)
            guard->startAutoFix();
    });
    actions->addWidget(fix);
    if (!remaining.isEmpty()) {
        const qsizetype n = overLimit.size();
        auto *skip = new BrandSecondaryButton(QStringLiteral("Skip %1 locale%2 and Publish (%3 left)")
                                                  .arg(n)
                                                  .arg(n == 1 ? QString() : QStringLiteral("s"))
                                                  .arg(remaining.size()),
            true, page);
        skip->setObjectName(QStringLiteral("skipLocales"));
        skip->setEnabled(!running);
        skip->setDefault(true);
        connect(skip, &QPushButton::clicked, page, [guard, remaining] {
            if (guard)
                guard->skipOverLimitLocales(remaining);
        });
        actions->addWidget(skip);
    } else {
        actions->addWidget(caption(QStringLiteral("All selected locales have at least one over-limit field — nothing left "
                                                  "to publish."),
                               BrandPalette::systemOrange, page),
            1);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    if (m->autoFixError())
        column->addWidget(captionWithSymbol(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
            *m->autoFixError(), BrandPalette::systemOrange, page));
    column->addStretch(1);
    scroll->setWidget(page);
    SheetHost::setEscapeHandler(this, [guard] {
        if (guard && !guard->autoFixRunning() && !guard->listingViolations().isEmpty())
            guard->backToEdit();
    });
    return scroll;
}

// ---- Progress.

QWidget *PublishSheetWidget::progressView()
{
    PublishSheet *m = m_model;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("progressView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    const auto header = [page](const QString &title, int completed, int total) {
        auto *box = new QWidget(page);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(6);
        auto *line = new QHBoxLayout;
        QLabel *titleLabel = KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, box);
        titleLabel->setObjectName(QStringLiteral("progressTitle"));
        line->addWidget(titleLabel);
        line->addStretch(1);
        QLabel *count = KitLabels::make(QStringLiteral("%1 of %2").arg(completed).arg(total), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, box);
        count->setObjectName(QStringLiteral("progressCount"));
        count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        line->addWidget(count);
        boxColumn->addLayout(line);
        auto *bar = new QProgressBar(box);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setRange(0, total < 2 ? 1 : total);
        bar->setValue(std::min(completed, total < 2 ? 1 : total));
        boxColumn->addWidget(bar);
        return box;
    };
    auto *phase = new QVBoxLayout;
    phase->setSpacing(8);
    if (const auto board = m->board()) {
        phase->addWidget(header(QStringLiteral("Uploading"), int(board->completedUnits()), int(board->totalUnits())));
        // The board's view keeps the rows the user opened: it moves on to each new page.
        if (!m_boardView || m_boardViewBoard != board) {
            m_boardView = new UploadBoardView(board);
            m_boardViewBoard = board;
        }
        m_boardView->setParent(page);
        phase->addWidget(m_boardView);
    } else {
        const bool store = m->lastRunWasStoreUpload();
        phase->addWidget(header(store ? QStringLiteral("Getting images ready") : QStringLiteral("Exporting…"),
            std::min(m->progressCompleted(), m->progressTotal()), m->progressTotal()));
        if (store)
            phase->addWidget(caption(QStringLiteral("Nothing is sent until every image is ready. Then each store, device "
                                                    "and language gets its own line here."),
                BrandPalette::textSecondary, page));
    }
    column->addLayout(phase);
    // The log, under a "Details" disclosure.
    auto *details = new FoldableTitle(
        KitLabels::make(QStringLiteral("Details"), TextStyle::caption, BrandPalette::textSecondary, QFont::DemiBold), page);
    details->setObjectName(QStringLiteral("details"));
    details->setCollapsed(!m->showLog());
    QPointer guard(m);
    connect(details, &FoldableTitle::collapsedChanged, page, [guard](bool collapsed) {
        if (guard)
            guard->setShowLog(!collapsed);
    });
    column->addWidget(details, 0, Qt::AlignLeft);
    if (m->showLog()) {
        auto *log = new QWidget(page);
        log->setObjectName(QStringLiteral("progressLog"));
        auto *logColumn = new QVBoxLayout(log);
        logColumn->setContentsMargins(0, 6, 0, 0);
        logColumn->setSpacing(4);
        const QStringList lines = m->progressLog();
        for (int i = 0; i < std::min<qsizetype>(PublishSheet::shownLogRows, lines.size()); ++i) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new SymbolIcon(i == 0 ? QStringLiteral("arrow.right.circle.fill") : QStringLiteral("checkmark.circle"),
                               i == 0 ? BrandPalette::brandViolet : BrandPalette::systemGreen, 12, log),
                0, Qt::AlignTop);
            QLabel *text = KitLabels::wrapping(lines.at(i), TextStyle::caption,
                i == 0 ? BrandPalette::textPrimary : BrandPalette::textSecondary, std::nullopt, log);
            text->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
            text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
            row->addWidget(text, 1);
            logColumn->addLayout(row);
        }
        column->addWidget(log);
    }
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// ---- The bottom bar.

QWidget *PublishSheetWidget::bottomBar()
{
    PublishSheet *m = m_model;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hairline(bar));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    row->addStretch(1);
    QPointer guard(m);
    if (m->inFlight()) {
        auto *cancel = new BrandSecondaryButton(QStringLiteral("Cancel"), false, bar);
        cancel->setObjectName(QStringLiteral("cancelRun"));
        connect(cancel, &QPushButton::clicked, bar, [guard] {
            if (guard)
                guard->cancel();
        });
        row->addWidget(cancel);
        SheetHost::setEscapeHandler(this, [guard] {
            if (guard)
                guard->cancel();
        });
    } else {
        auto *close = new BrandSecondaryButton(QStringLiteral("Cancel"), false, bar);
        close->setObjectName(QStringLiteral("closeSheet"));
        connect(close, &QPushButton::clicked, this, &PublishSheetWidget::closeRequested);
        row->addWidget(close);
        const bool folder = m->destination() == Destination::download;
        auto *primary = new BrandButton(folder ? QStringLiteral("Choose folder…") : QStringLiteral("Publish"), {false, false}, bar);
        primary->setObjectName(QStringLiteral("primaryAction"));
        primary->setDefault(true);
        primary->setEnabled(m->canPublish());
        connect(primary, &QPushButton::clicked, bar, [guard] {
            if (guard)
                guard->primaryAction();
        });
        row->addWidget(primary);
        SheetHost::setEscapeHandler(this, [this] { Q_EMIT closeRequested(); });
    }
    column->addLayout(row);
    return bar;
}

void presentPublishSheet(QWidget *over, const PublishRequest &request, PublishSheetWidget::Options options)
{
    if (!request.project || !request.project->modelContext() || !over)
        return;
    auto *model = new PublishSheet(request.project, *request.project->modelContext());
    model->setRelease(request.release);
    model->setStartDevices(request.devices);
    model->setStartStore(request.store);
    model->setStartWith(request.startWith);
    model->prepare();
    auto *sheet = new PublishSheetWidget(model, std::move(options));
    SheetHost *host = SheetHost::of(over);
    QPointer<QWidget> shown(sheet);
    QObject::connect(sheet, &PublishSheetWidget::closeRequested, host, [host, shown] {
        if (shown)
            host->dismiss(shown);
    });
    host->present(sheet, {QSize(820, 760), QSize(600, 480)});
}
