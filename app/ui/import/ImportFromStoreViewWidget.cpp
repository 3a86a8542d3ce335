/*
 * Runs a store import as a three-page wizard: a store choice, a details form, and a progress page
 * with the results. The constructor builds the child widgets and wires their signals to setters
 * and actions on the model. The model answers through changed(), which leads to sync(), and that
 * one function reads the model back and decides the page, the visible rows and the footer buttons.
 * User input therefore travels from widget to model to sync(), and handlers here don't switch
 * pages themselves. Restore questions and the credential wizard also start from the model, and
 * their outcome is reported back to it.
 */
#include "app/ui/import/ImportFromStoreViewWidget.h"

#include "app/model/CredentialSet.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/FormSection.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StoreAccessGapCard.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/kit/WizardHeader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Platform = ImportFromStoreView::ImportPlatform;

// A scroll area without a background of its own, its content centred at most `maxWidth` wide.
QScrollArea *scrollColumn(QWidget *content, int maxWidth, QWidget *parent)
{
    // The content carries a stretch of 100 against zero for the spacers, so it takes the full
    // width until it reaches maxWidth, and only the surplus goes to the two sides. With a maximum
    // of 520 in an 800 wide area, 140 is left on each side.
    QScrollArea *scroll = MediaParts::clearScrollArea(parent);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // What the page's edge cuts fades into the window while more lies beyond.
    EdgeFade::attachOverBackground(scroll);
    auto *holder = new QWidget();
    holder->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    content->setMaximumWidth(maxWidth);
    row->addWidget(content, 100);
    row->addStretch();
    // The scroll area takes ownership of the holder, and through it of the content, which is why
    // callers create their content without a parent.
    scroll->setWidget(holder);
    return scroll;
}

// A caption row of an optional symbol and a wrapping text.
QWidget *hintRow(const QString &symbol, const QString &text, QLabel **label = nullptr)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!symbol.isEmpty())
        layout->addWidget(new SymbolIcon(symbol, BrandPalette::textSecondary, 12), 0, Qt::AlignTop);
    QLabel *text_ = KitLabels::wrapping(text, TextStyle::caption, BrandPalette::textSecondary);
    layout->addWidget(text_, 1);
    if (label)
        *label = text_;
    return row;
}

PlainTextButton *switchLink(const QString &text, const QString &name)
{
    auto *link = new PlainTextButton(text, TextStyle::caption, BrandPalette::brandViolet, QFont::DemiBold);
    link->setObjectName(name);
    return link;
}

// One card of the store choice.
class StoreCard : public QAbstractButton
{
public:
    StoreCard(const QString &symbol, const QString &headline, const QString &caption, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // text() stays empty here, so without this a screen reader would have no name for the
        // card.
        setAccessibleName(headline);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(14);
        auto *icon = new SymbolIcon(symbol, BrandPalette::brandViolet, 22);
        icon->setFixedWidth(34);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::wrapping(headline, TextStyle::headline, BrandPalette::textPrimary));
        texts->addWidget(KitLabels::wrapping(caption, TextStyle::caption, BrandPalette::textSecondary));
        row->addLayout(texts, 1);
        row->addSpacing(8);
        row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), BrandPalette::textTertiary, 12));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Hover tracking makes Qt repaint the card when the pointer enters or leaves; paintEvent()
        // reads underMouse(), and its highlight could otherwise go stale.
        setAttribute(Qt::WA_Hover);
    }
    // Both size functions dereference layout(), so the constructor has to install the row before
    // anything asks for a size.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The one pixel pen is centred on the path, so the box is pulled in by half a pixel to
        // keep the stroke whole. For a card of 100 by 60 the path runs from 0.5 to 99.5 and from
        // 0.5 to 59.5, and the border fills exactly the outermost pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        QColor fill = BrandPalette::glassFill;
        // Pressed wins over hovered: 0.14 while down, 0.1 under the pointer. isDown() is tested on
        // its own because a press from the keyboard needs no pointer over the card.
        if (underMouse() || isDown())
            fill = BrandPalette::withOpacity(Qt::white, isDown() ? 0.14 : 0.1);
        painter.fillPath(path, fill);
        // The border doubles as the focus indicator, since this paintEvent() replaces any drawing
        // a style would do.
        painter.setPen(QPen(hasFocus() ? BrandPalette::brandViolet : BrandPalette::glassStroke, 1));
        painter.drawPath(path);
    }
};

// Installs the layout on `row` itself, so the row must not have one yet. The returned label starts
// empty and the caller fills it, either once or on later syncs.
QLabel *statusLabel(QWidget *row, const QString &symbol, const QColor &color, bool bold)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolIcon(symbol, color, 14), 0, Qt::AlignTop);
    QLabel *text = KitLabels::wrapping(
        QString(), TextStyle::callout, color, bold ? std::optional(QFont::Bold) : std::nullopt);
    layout->addWidget(text, 1);
    return text;
}

} // namespace

ImportFromStoreViewWidget::ImportFromStoreViewWidget(ImportFromStoreView *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("importFromStore"));
    // From here the model lives exactly as long as this widget. The children below and their
    // connections use the raw pointer, so the model must not be null.
    m_model->setParent(this);
    // Filling in the default once lets syncProgress() call the factory without testing it. The
    // credential wizard has no such default, so syncDialogs() tests for it.
    if (!m_hosted.accessGapCard)
        m_hosted.accessGapCard = [](const StoreAccessGap &gap) -> QWidget * { return new StoreAccessGapCard(gap); };
    TelemetryScreenBinding::attach(this, TelemetryScreen::importProject);

    auto *background = new AppBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new WizardHeader(tr("Import Existing App"), nullptr, nullptr, background);
    column->addWidget(m_header);
    column->addWidget(MediaParts::divider(background));

    // The order of the addWidget() calls is a contract with sync(), which selects pages by number:
    // 0 is the store choice, 1 the form and 2 the progress page.
    m_pages = new QStackedWidget(background);
    m_storeChoice = buildStoreChoice();
    m_form = buildForm();
    m_progress = buildProgress();
    m_pages->addWidget(scrollColumn(m_storeChoice, 520, m_pages));
    m_pages->addWidget(scrollColumn(m_form, 560, m_pages));
    // This scroll area is kept in a member because syncProgress() moves its scroll bar when the
    // log changes.
    m_progressScroll = scrollColumn(m_progress, 560, m_pages);
    // A line cut at the top or the bottom edge fades out: more lies beyond it.
    EdgeFade::attachVertical(m_progressScroll);
    m_pages->addWidget(m_progressScroll);
    column->addWidget(m_pages, 1);
    column->addWidget(MediaParts::divider(background));

    auto *footerBar = new QWidget(background);
    footerBar->setObjectName(QStringLiteral("footer"));
    auto *footer = new QHBoxLayout(footerBar);
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(12);
    // The footer holds the buttons of all steps at once, and sync() shows the ones that fit the
    // phase. Adding them to the footer's layout moves them from `background` to the footer bar.
    m_cancel = new BrandSecondaryButton(tr("Cancel"), false, background);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_back = new BrandSecondaryButton(tr("Back"), false, background);
    m_back->setObjectName(QStringLiteral("back"));
    m_import = new BrandButton(tr("Import"), BrandButtonStyle {}, background);
    m_import->setObjectName(QStringLiteral("import"));
    m_import->setDefault(true);
    m_spinner = new Spinner(16, background);
    m_spinner->setObjectName(QStringLiteral("running"));
    // This is a second button labelled Back with a different target: it leads from a failed run to
    // the filled form, while m_back leads from the form to the store choice.
    m_failedBack = new BrandButton(tr("Back"), BrandButtonStyle {}, background);
    m_failedBack->setObjectName(QStringLiteral("backToForm"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_back);
    footer->addStretch();
    footer->addSpacing(12);
    footer->addWidget(m_spinner);
    footer->addWidget(m_import);
    footer->addWidget(m_failedBack);
    // One height on every step, the one a step with its primary button needs, so the bar does
    // not jump as the steps change.
    footerBar->setFixedHeight(footer->contentsMargins().top() + footer->contentsMargins().bottom()
        + std::max(m_import->sizeHint().height(), m_cancel->sizeHint().height()));
    column->addWidget(footerBar);

    connect(m_cancel, &QPushButton::clicked, m_model, &ImportFromStoreView::cancelOrClose);
    connect(m_back, &QPushButton::clicked, m_model, &ImportFromStoreView::backToStoreChoice);
    connect(m_import, &QPushButton::clicked, m_model, &ImportFromStoreView::submitImport);
    connect(m_failedBack, &QPushButton::clicked, m_model, &ImportFromStoreView::backToForm);
    connect(m_model, &ImportFromStoreView::changed, this, &ImportFromStoreViewWidget::sync);
    connect(m_model, &ImportFromStoreView::restoreChoiceRequested, this, &ImportFromStoreViewWidget::askRestoreChoice);
    // The first sync must come last, as it writes through the child pointers set above, several of
    // which have no initial value. It also puts the pages and footer in a valid state before the
    // widget is first shown.
    sync();
}

QWidget *ImportFromStoreViewWidget::buildStoreChoice()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("storeChoice"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(KitLabels::wrapping(
        tr("Which store are you importing from?"), TextStyle::title3, BrandPalette::textPrimary, QFont::Bold));
    QLabel *caption = KitLabels::wrapping(
        tr("We'll only ask for what that platform needs."), TextStyle::caption, BrandPalette::textSecondary);
    caption->setContentsMargins(0, 0, 0, 4);
    column->addWidget(caption);
    struct Card
    {
        Platform platform;
        const char *symbol;
        QString headline;
        QString caption;
    };
    const Card cards[] = {
        {Platform::ios, "apple.logo", tr("iOS, iPadOS, macOS, tvOS, visionOS, watchOS"), tr("Import from the App Store")},
        {Platform::android, "smartphone", tr("Android"), tr("Import from the Play Store")},
        {Platform::both, "square.on.square", tr("Both stores"), tr("Import from the App Store and the Play Store")},
    };
    for (const Card &card : cards) {
        auto *button = new StoreCard(QString::fromLatin1(card.symbol), card.headline, card.caption, content);
        button->setObjectName(QStringLiteral("storeCard.") + ImportFromStoreView::importPlatformRaw(card.platform));
        // The platform is copied into the lambda because `cards` is a local array that is gone by
        // the time of a click. The page changes only once sync() finds a platform in the model.
        connect(button, &QAbstractButton::clicked, m_model,
            [model = m_model, platform = card.platform] { model->choosePlatform(platform); });
        column->addWidget(button);
    }
    column->addStretch();
    return content;
}

// Fills one StoreSection for either store. Rows that exclude one another, such as connect and
// credential or picker and manual entry, are all created here, and syncStoreSection() chooses
// among them by visibility. The two menus stay empty until that function fills them.
void ImportFromStoreViewWidget::buildStoreSection(StoreSection &s, bool apple)
{
    ImportFromStoreView *model = m_model;
    // The prefix keeps object names apart between the two sections, for example "apple.credential"
    // and "play.credential".
    const QString prefix = apple ? QStringLiteral("apple.") : QStringLiteral("play.");
    s.section = new FormSection(apple ? tr("App Store Connect") : tr("Play Store"),
        apple ? QStringLiteral("apple.logo") : QStringLiteral("smartphone"));
    s.section->setObjectName(prefix + QStringLiteral("section"));

    s.credential = new BrandMenuField(tr("Credential"));
    s.credential->setObjectName(prefix + QStringLiteral("credential"));
    s.credential->setIcon(QStringLiteral("key.fill"));
    s.section->addWidget(s.credential);

    s.hint = hintRow(QStringLiteral("info.circle"),
        apple ? tr("No App Store Connect credential yet. Connect one to import from Apple, and we'll walk you through "
                   "creating an API key.")
              : tr("No Play Store credential yet. Connect one to import from Play, and we'll walk you through adding "
                   "a service account."));
    s.section->addWidget(s.hint);
    s.connect = new BrandSecondaryButton(apple ? tr("Connect App Store Connect") : tr("Connect Play Store"), true);
    s.connect->setObjectName(prefix + QStringLiteral("connect"));
    s.connect->setSymbol(apple ? QStringLiteral("apple.logo") : QStringLiteral("smartphone"));
    // The trailing stretch keeps the button at its natural width instead of letting it fill the
    // section.
    auto *connectRow = new QHBoxLayout();
    connectRow->addWidget(s.connect);
    connectRow->addStretch();
    s.section->contentLayout()->addLayout(connectRow);
    // This only files a request with the model. The wizard itself is opened by syncDialogs() when
    // it sees wizardStore() set.
    connect(s.connect, &QPushButton::clicked, model, [model, apple] {
        model->connectStore(apple ? CredentialType::appStoreConnect : CredentialType::googlePlay);
    });

    s.keyring = new QWidget();
    s.keyring->setObjectName(prefix + QStringLiteral("keyring"));
    auto *keyringColumn = new QVBoxLayout(s.keyring);
    keyringColumn->setContentsMargins(0, 0, 0, 0);
    keyringColumn->setSpacing(8);
    keyringColumn->addWidget(hintRow(QStringLiteral("lock.fill"), QString(), &s.keyringText));
    s.keyringAction = new BrandSecondaryButton(QString(), false);
    s.keyringAction->setObjectName(prefix + QStringLiteral("keyringAction"));
    keyringColumn->addWidget(s.keyringAction, 0, Qt::AlignLeft);
    s.section->addWidget(s.keyring);
    // The keyring is shared by both stores, so the two sections call the same action without
    // saying which store asked.
    connect(s.keyringAction, &QPushButton::clicked, model, &ImportFromStoreView::actOnKeyring);

    s.loading = new QWidget();
    s.loading->setObjectName(prefix + QStringLiteral("loading"));
    auto *loadingRow = new QHBoxLayout(s.loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new Spinner(12));
    loadingRow->addWidget(KitLabels::make(tr("Loading your apps…"), TextStyle::caption, BrandPalette::textSecondary), 1);
    s.section->addWidget(s.loading);

    s.app = new BrandMenuField(tr("App"));
    s.app->setObjectName(prefix + QStringLiteral("app"));
    s.app->setIcon(QStringLiteral("app.badge"));
    s.section->addWidget(s.app);
    s.enterInstead = switchLink(apple ? tr("Enter a bundle ID instead") : tr("Enter a package name instead"),
        prefix + QStringLiteral("enterInstead"));
    s.section->addWidget(s.enterInstead);
    connect(s.enterInstead, &QAbstractButton::clicked, model, [model, apple] {
        if (apple)
            model->setAppleManualEntry(true);
        else
            model->setPlayManualEntry(true);
    });

    // Label and field share one container so that a single setVisible() shows or hides both.
    s.manual = new QWidget();
    auto *manual = new QVBoxLayout(s.manual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(6);
    manual->addWidget(new BrandFieldLabel(apple ? tr("Bundle identifier") : tr("Package name")));
    s.identifier = new BrandInputField(QStringLiteral("com.example.app"));
    s.identifier->setObjectName(prefix + QStringLiteral("identifier"));
    s.identifier->lineEdit()->setAccessibleName(apple ? tr("Bundle Identifier") : tr("Package Name"));
    manual->addWidget(s.identifier);
    s.section->addWidget(s.manual);
    // Typed text goes through the same setters as an app picked from the menu, so the model holds
    // one identifier per store however it was entered.
    connect(s.identifier, &BrandInputField::textEdited, model, [model, apple](const QString &text) {
        if (apple)
            model->setBundleID(text);
        else
            model->setPackageName(text);
    });
    s.manualHint = hintRow(QStringLiteral("info.circle"), QString(), &s.manualHintText);
    s.section->addWidget(s.manualHint);
    s.pickInstead = switchLink(tr("Pick from your apps instead"), prefix + QStringLiteral("pickInstead"));
    s.section->addWidget(s.pickInstead);
    // The way back differs by store: Apple just clears its manual entry flag, while Play has a
    // model call of its own for this.
    connect(s.pickInstead, &QAbstractButton::clicked, model, [model, apple] {
        if (apple)
            model->setAppleManualEntry(false);
        else
            model->pickPlayAppInstead();
    });
}

QWidget *ImportFromStoreViewWidget::buildForm()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("form"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(24);
    // Each section must be built before it is added to the column, because buildStoreSection() is
    // what creates the section widget.
    buildStoreSection(m_apple, true);
    buildStoreSection(m_play, false);
    column->addWidget(m_apple.section);
    column->addWidget(m_play.section);

    // Footnotes are set by sync(); a placeholder makes the section keep a footnote label.
    m_projectSection = new FormSection(tr("Project"), QStringLiteral("folder"), QStringLiteral(" "));
    m_projectSection->setObjectName(QStringLiteral("projectSection"));
    auto *nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(6);
    nameColumn->addWidget(new BrandFieldLabel(tr("Name")));
    m_projectName = new BrandInputField(tr("My Awesome App"));
    m_projectName->setObjectName(QStringLiteral("projectName"));
    m_projectName->lineEdit()->setAccessibleName(tr("Project Name"));
    nameColumn->addWidget(m_projectName);
    m_projectSection->contentLayout()->addLayout(nameColumn);
    connect(m_projectName, &BrandInputField::textEdited, m_model, &ImportFromStoreView::setProjectName);
    column->addWidget(m_projectSection);

    m_scopeSection = new FormSection(tr("What to import"), QStringLiteral("square.and.arrow.down"), QStringLiteral(" "));
    m_scopeSection->setObjectName(QStringLiteral("scopeSection"));
    // One row per title: the switch also speaks of feature graphics where Google Play is read.
    m_screenshots = new BrandToggleRow(tr("Screenshots"));
    m_screenshots->setObjectName(QStringLiteral("includeScreenshots"));
    m_screenshotsAndGraphics = new BrandToggleRow(tr("Screenshots & feature graphics"));
    m_screenshotsAndGraphics->setObjectName(QStringLiteral("includeScreenshotsAndGraphics"));
    // Both rows drive the same model flag and sync() shows just one of them, so the user sees a
    // single switch whose title varies.
    for (BrandToggleRow *row : {m_screenshots, m_screenshotsAndGraphics}) {
        m_scopeSection->addWidget(row);
        connect(row, &BrandToggleRow::toggled, m_model, &ImportFromStoreView::setIncludeScreenshots);
    }
    column->addWidget(m_scopeSection);
    column->addStretch();
    return content;
}

QWidget *ImportFromStoreViewWidget::buildProgress()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("progress"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    // The log has a nested layout of its own, so lines added later stay above the failure text,
    // the completion text and the gap cards.
    m_logColumn = new QVBoxLayout();
    m_logColumn->setSpacing(8);
    column->addLayout(m_logColumn);
    m_failure = new QWidget(content);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failureText = statusLabel(m_failure, QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, false);
    column->addWidget(m_failure);
    m_complete = new QWidget(content);
    m_complete->setObjectName(QStringLiteral("complete"));
    statusLabel(m_complete, QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, true)
        ->setText(tr("Import complete."));
    column->addWidget(m_complete);
    m_gapColumn = new QVBoxLayout();
    m_gapColumn->setSpacing(12);
    m_gapColumn->setContentsMargins(0, 4, 0, 0);
    column->addLayout(m_gapColumn);
    column->addStretch();
    return content;
}

// Writes the model's state for one store into its section. It runs on each sync, also while the
// section is hidden, so menus are rebuilt only when their contents differ.
void ImportFromStoreViewWidget::syncStoreSection(StoreSection &s, bool apple)
{
    ImportFromStoreView *model = m_model;
    const auto list = apple ? model->ascCredentialList() : model->playCredentialList();
    // An empty value means that nothing is imported from this store; the first menu entry below
    // sets exactly that.
    const std::optional<QUuid> chosen = apple ? model->ascCredentialID() : model->playCredentialID();
    const bool hasCredentials = !list.isEmpty();
    const bool noKeyring = model->keyringDoubt().has_value();
    s.credential->setVisible(hasCredentials);
    // Doubt about the keyring replaces both the hint and the connect button with the keyring row.
    // The credential menu depends on the list alone, so it can be visible together with that row.
    s.hint->setVisible(!hasCredentials && !noKeyring);
    s.connect->setVisible(!hasCredentials && !noKeyring);
    s.keyring->setVisible(noKeyring);
    s.keyringText->setText(model->keyringMessage());
    s.keyringAction->setText(model->keyringActionTitle());

    // The key captures id and name, so a renamed credential also triggers a rebuild. The id's text
    // has a fixed length, so joining it to the name without a separator stays unambiguous.
    QList<QString> key;
    for (const auto &set : list)
        key << set->id().toString() + set->name();
    if (key != s.menuKey) {
        s.menuKey = key;
        QMenu *menu = s.credential->menu();
        // clear() deletes the actions the menu owns, and their connections go with them, so a
        // rebuild leaves no old handlers behind.
        menu->clear();
        const QString none = apple ? tr("Don't import from Apple") : tr("Don't import from Play");
        connect(menu->addAction(none), &QAction::triggered, model, [model, apple] {
            if (apple)
                model->setAscCredentialID(std::nullopt);
            else
                model->setPlayCredentialID(std::nullopt);
        });
        for (const auto &set : list) {
            // The id is captured by value, so the action does not keep the credential set alive or
            // depend on this list.
            connect(menu->addAction(set->name()), &QAction::triggered, model, [model, apple, id = set->id()] {
                if (apple)
                    model->setAscCredentialID(id);
                else
                    model->setPlayCredentialID(id);
            });
        }
    }
    s.credential->setValue(apple ? model->ascCredentialLabel() : model->playCredentialLabel(), !chosen);

    // The model decides which of the loading, picker and manual rows apply; nothing is worked out
    // here. Reading the row once keeps the visibility flags below consistent with one another.
    const ImportFromStoreView::AppRow row
        = model->appRow(apple ? CredentialType::appStoreConnect : CredentialType::googlePlay);
    s.loading->setVisible(row.loading);
    s.app->setVisible(row.picker);
    s.enterInstead->setVisible(row.picker);
    s.manual->setVisible(row.manual);
    s.manualHint->setVisible(!row.manualHint.isEmpty());
    s.manualHintText->setText(row.manualHint);
    s.pickInstead->setVisible(row.pickInstead);
    s.identifier->setText(apple ? model->bundleID() : model->packageName());

    if (row.picker) {
        // Each entry joins name and identifier with a null character, which lets one string serve
        // both for comparison and for building the menu. An app "Foo" with "com.foo" becomes
        // "Foo", the null character, then "com.foo".
        QList<QString> appKey;
        QMenu *menu = s.app->menu();
        if (apple) {
            for (const auto &app : model->appleApps())
                appKey << app.name + QChar(0) + app.bundleID;
        } else {
            for (const auto &app : model->playApps())
                appKey << app.name + QChar(0) + app.packageName;
        }
        if (appKey != s.appMenuKey) {
            s.appMenuKey = appKey;
            menu->clear();
            auto pick = [model, apple](const QString &identifier) {
                if (apple)
                    model->setBundleID(identifier);
                else
                    model->setPackageName(identifier);
            };
            // Choosing the placeholder passes an empty identifier, which clears an earlier pick.
            connect(menu->addAction(tr("Choose an app…")), &QAction::triggered, model, [pick] { pick(QString()); });
            for (const QString &entry : appKey) {
                // Section 0 is the text before the first null character, and the call below takes
                // everything after it. Spaces, dots or dashes in a name therefore do not disturb
                // the split.
                const QString name = entry.section(QChar(0), 0, 0);
                const QString identifier = entry.section(QChar(0), 1);
                connect(menu->addAction(name + u" \u00B7 "_qs + identifier), &QAction::triggered, model,
                    [pick, identifier] { pick(identifier); });
            }
        }
        // Without a match the field shows the placeholder text and an empty detail; with one it
        // shows the app's name and, as detail, its identifier.
        const auto picked = apple ? model->pickedAppleAppName() : model->pickedPlayAppName();
        s.app->setValue(picked.value_or(tr("Choose an app…")), !picked);
        s.app->setDetail(picked ? (apple ? model->bundleID() : model->packageName()) : QString());
    }
}

// Brings the log labels, the result rows and the gap cards in line with the model. Labels are
// reused by position: when a log grows from 3 to 5 lines, the first three stay and two are added;
// when it shrinks to 1, the last four are deleted.
void ImportFromStoreViewWidget::syncProgress()
{
    const QStringList &log = m_model->progressLog();
    // The old count is taken before labels are added or removed, as the scroll step at the end
    // compares against it.
    const qsizetype before = m_logLines.size();
    while (m_logLines.size() > log.size())
        delete m_logLines.takeLast();
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (i >= m_logLines.size()) {
            QLabel *line = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary);
            line->setFont(TextStyles::font(TextStyle::callout, std::nullopt, true));
            line->setObjectName(QStringLiteral("logLine"));
            m_logColumn->addWidget(line);
            m_logLines.append(line);
        }
        // Rewriting only changed text spares the other lines a new layout on each sync.
        if (m_logLines.at(i)->text() != log.at(i))
            m_logLines.at(i)->setText(log.at(i));
    }
    const auto phase = m_model->phase();
    const bool noGaps = m_model->accessGaps().isEmpty();
    // Gap cards take precedence over both plain results: with at least one gap, neither the
    // failure text nor the completion text appears, whatever the phase.
    m_failure->setVisible(phase == ImportFromStoreView::Phase::failed && noGaps && m_model->errorMessage());
    m_failureText->setText(m_model->errorMessage().value_or(QString()));
    m_complete->setVisible(phase == ImportFromStoreView::Phase::done && noGaps);

    // The stored count starts at -1, so the first sync enters this block even when there are no
    // gaps.
    if (m_gapCount != m_model->accessGaps().size()) {
        m_gapCount = int(m_model->accessGaps().size());
        // takeAt() hands over the layout item but not the widget inside it, so both have to be
        // deleted.
        while (QLayoutItem *item = m_gapColumn->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const StoreAccessGap &gap : m_model->accessGaps()) {
            // The returned card is used at once, so a supplied factory must not return null.
            QWidget *card = m_hosted.accessGapCard(gap);
            card->setObjectName(QStringLiteral("accessGap"));
            m_gapColumn->addWidget(card);
        }
    }
    if (log.size() != before) {
        // Keep the newest line in view.
        QPointer<QScrollArea> scroll = m_progressScroll;
        // The scroll bar's maximum grows only after the new label has been laid out. Waiting for
        // the next turn of the event loop gives it the new value; scrolling right here would stop
        // short of the last line.
        QTimer::singleShot(0, scroll, [scroll] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }
}

// Asks whether to restore the backup or download afresh, and reports the answer to the model. It
// does nothing when the model holds no match at the time the signal arrives.
void ImportFromStoreViewWidget::askRestoreChoice()
{
    if (!m_model->vaultMatch())
        return;
    QPointer<ImportFromStoreView> model = m_model;
    Alert alert;
    alert.title = tr("You have a styled backup of this app in your vault folder");
    alert.message = m_model->restoreDialogMessage();
    // The order matters, as the callback below tells the buttons apart by index: 0 restores, 1
    // downloads, and any other value counts as cancel.
    alert.buttons = {{m_model->restoreActionTitle(), Alert::Button::Role::primary},
        {tr("Download fresh from the store"), Alert::Button::Role::normal},
        {tr("Cancel"), Alert::Button::Role::cancel}};
    AlertPresenter::present(this, alert, [model](int button) {
        if (!model)
            return;
        if (button == 0)
            model->chooseRestore();
        else if (button == 1)
            model->chooseDownloadFresh();
        else
            model->cancelRestoreChoice();
        // The pointer is tested again because the choice just reported may have led to the model's
        // deletion. The closing call follows whichever branch ran.
        if (model)
            model->restoreDialogClosed();
    });
}

void ImportFromStoreViewWidget::syncDialogs()
{
    // sync() comes through here on each model change, so a wizard that is already open must stop a
    // second one from being opened for the same request.
    if (!m_model->wizardStore() || m_wizard)
        return;
    if (!m_hosted.credentialWizard) {
        m_model->credentialWizardFinished(nullptr);
        return;
    }
    // The completion is held by the wizard and may run after this widget and its model are gone,
    // so it keeps a guarded pointer.
    QPointer<ImportFromStoreView> model = m_model;
    QWidget *wizard = m_hosted.credentialWizard(this, *m_model->wizardStore(),
        [model](std::shared_ptr<CredentialSet> saved) {
            if (model)
                model->credentialWizardFinished(saved);
        });
    m_wizard = wizard;
    // Closed without a saved credential (cancelled, Escape): the sheet is gone all the same.
    connect(SheetHost::of(this), &SheetHost::dismissed, this, [this, wizard](QWidget *content) {
        // The host announces its dismissed sheets by content, and this one may not be the sheet
        // that closed. The captured pointer serves only for comparison and is not dereferenced.
        if (content != wizard)
            return;
        // The guarded pointer would clear itself only on deletion. Until then a new connect
        // request would look as if its wizard were already open and be ignored.
        m_wizard = nullptr; // the host deletes it later
        // A request still pending at this point got no result, so it ends as cancelled. If a saved
        // credential has already ended it, no second report is sent.
        if (m_model->wizardStore())
            m_model->credentialWizardFinished(nullptr);
    });
}

// Reads the whole state afresh and keeps no record of what changed, so it can be called at any
// time after construction, and repeated calls with the same state give the same picture.
void ImportFromStoreViewWidget::sync()
{
    using Phase = ImportFromStoreView::Phase;
    const auto [step, stepTitle] = m_model->headerStep();
    m_header->setStep(step, 3, stepTitle);
    const Phase phase = m_model->phase();
    const bool choosing = phase == Phase::form && !m_model->platform();
    // A form phase without a platform gives page 0, with a platform page 1, and running, failed or
    // done give page 2.
    m_pages->setCurrentIndex(phase != Phase::form ? 2 : choosing ? 0 : 1);

    const auto platform = m_model->platform();
    // An unset platform equals none of these values, so both sections stay hidden until a store is
    // chosen. For both stores each test succeeds and the two sections appear together.
    m_apple.section->setVisible(platform == Platform::ios || platform == Platform::both);
    m_play.section->setVisible(platform == Platform::android || platform == Platform::both);
    syncStoreSection(m_apple, true);
    syncStoreSection(m_play, false);
    m_projectSection->footnoteLabel()->setText(m_model->projectFootnote());
    m_projectName->setText(m_model->projectName());
    m_projectName->lineEdit()->setPlaceholderText(m_model->projectNamePrompt());
    m_scopeSection->footnoteLabel()->setText(m_model->scopeFootnote());
    // The row is chosen by comparing displayed text, so the model's title and this translation
    // must match exactly for the plain row to appear. Any other title selects the combined row.
    const bool plain = m_model->screenshotsToggleTitle() == tr("Screenshots");
    m_screenshots->setVisible(plain);
    m_screenshotsAndGraphics->setVisible(!plain);
    // Both switches get the value, including the hidden one, so the setting looks the same when a
    // different platform swaps the rows.
    m_screenshots->setOn(m_model->includeScreenshots());
    m_screenshotsAndGraphics->setOn(m_model->includeScreenshots());
    syncProgress();

    // Only the label changes; the click goes to cancelOrClose() in each phase, and the model tells
    // the two cases apart.
    m_cancel->setText(phase == Phase::done ? tr("Close") : tr("Cancel"));
    m_back->setVisible(phase == Phase::form && platform.has_value());
    m_import->setVisible(phase == Phase::form && platform.has_value());
    m_import->setEnabled(m_model->canImport());
    m_spinner->setVisible(phase == Phase::running);
    m_failedBack->setVisible(phase == Phase::failed);
    // This stays last because it can call into the model, and a changed() emitted from there would
    // enter sync() again. By now the outer pass has finished writing its widgets.
    syncDialogs();
}

void ImportFromStoreViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again, yet the model must hear of its
    // appearance once. The flag is set before the call, so a nested show event cannot repeat it.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}
