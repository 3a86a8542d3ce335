/*
 * Draws the sheet that takes a blocked release through its needs and passes what the user does on
 * to the model, which holds the entered and chosen values. Clicks, edits and picked files go to
 * model methods; the model answers with `changed`, and sync() brings the header, footer and page
 * in line with it. The step page is built anew from the model when its key changes, while typed
 * text and the certificate's check line are handled without a rebuild. File pickers, the save
 * panel, the replace question and the credential wizard answer later through callbacks, so these
 * test a guarded pointer before touching the sheet or model.
 */
#include "app/ui/localrelease/ReleaseNeedsSheetWidget.h"

#include "app/model/SaveFile.h"

#include "app/core/UserFacing.h"
#include "app/model/CredentialSet.h"
#include "app/model/Project.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/NumberedSteps.h"
#include "app/ui/kit/ReplaceQuestion.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/kit/WizardHeader.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/settings/CredentialWizardView.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The fade over the step's lower edge, and how far above it a line brought into view stands.
constexpr int fadeHeight = 28;
// Comes to 36 pixels: past the 28 of the fade and 8 more. It is the vertical margin given to
// ensureWidgetVisible(), so a line scrolled into view at the lower edge ends above the fade
// instead of under it.
constexpr int clearOfFade = fadeHeight + 8;

} // namespace

namespace {

// Passes the margins of a default BrandButtonStyle, the style every BrandButton here is made with.
// `above` and `below` pick the edges that get room; callers leave out the lower one when something
// else follows the button inside the same part.
void padForGlow(QFrame *part, bool above, bool below)
{
    CapsuleLayout::padForGlow(part, BrandButtonStyle {}.margins(), above, below);
}

// A tile behind the platform's symbol.
class IconTile : public QWidget
{
public:
    // The symbol is a child laid out over the tile, 10 pixels in from each edge, so paintEvent()
    // only has to draw the tinted plate behind it.
    IconTile(const QString &symbol, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(new SymbolIcon(symbol, BrandPalette::brandViolet, 20, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// One stored credential to pick: the whole row is the button.
class CredentialRow : public QAbstractButton
{
public:
    // Reads the name and subtitle once, so a row does not follow later changes to its credential;
    // a rebuilt page makes new rows. The click is connected by pickerPage(), which knows the
    // credential the row stands for.
    CredentialRow(const CredentialSet &credential, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(credential.name());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *key = new SymbolIcon(QStringLiteral("key.fill"), BrandPalette::brandViolet, 16, this);
        key->setFixedWidth(20);
        row->addWidget(key);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(credential.name(), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, this));
        // A credential without a subtitle gets no second label at all, so its name stands alone in
        // the row instead of above an empty line.
        if (const auto subtitle = ReleaseNeedsSheetModel::credentialSubtitle(credential)) {
            auto *label = KitLabels::make(*subtitle, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
            label->setObjectName(QStringLiteral("subtitle"));
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), BrandPalette::textTertiary, 11, this));
        // Lets presses on the icons and labels fall through to the row, which is the real button.
        // It has to stay after the last child is added, because findChildren() sees only what
        // exists by then; it does search nested children too.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves painting to its subclasses, so the plate, the outline and the pressed
    // look all come from here. Pressing raises the fill's opacity from 0.16 to 0.24.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, isDown() ? 0.24 : 0.16));
        // A pen 1 wide is centred on its path, so the path is drawn half a pixel in. In a row 100
        // wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100; without the inset, the
        // outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    return KitLabels::make(text, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, parent);
}

// Used for the name of a chosen file and also for the profile's name. Both labels carry the object
// name "heldFile", so a provisioning profile page can hold two widgets with it.
QWidget *checkedName(const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 12, row));
    auto *label = KitLabels::make(name, TextStyle::caption, BrandPalette::systemGreen, std::nullopt, row);
    label->setObjectName(QStringLiteral("heldFile"));
    layout->addWidget(label, 1);
    return row;
}

// The object name is the only thing that tells the otherwise similar fields apart from outside;
// the text and the connection to the model are set by the caller.
BrandInputField *field(const QString &placeholder, BrandInputField::Options options, const QString &name, QWidget *parent)
{
    auto *input = new BrandInputField(placeholder, options, parent);
    input->setObjectName(name);
    return input;
}

} // namespace

// Builds the fixed frame once: header, scroll area and footer. The scroll area stays empty and the
// primary button has no text until sync() runs at the end, so the model must be complete when it
// is passed in. `context` is only needed for the credential wizard and may be null, in which case
// openWizard() shows none.
ReleaseNeedsSheetWidget::ReleaseNeedsSheetWidget(ReleaseNeedsSheetModel *model, ModelContext *context, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_context(context)
{
    // The sheet takes ownership: as a child QObject the model is deleted together with it.
    // Callbacks that may come later than that hold a QPointer to the sheet or the model.
    m_model->setParent(this);
    setObjectName(QStringLiteral("releaseNeedsSheet"));
    TelemetryScreenBinding::attach(this, TelemetryScreen::releaseNeeds);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *close = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Close"), 26, 18, this);
    close->setObjectName(QStringLiteral("close"));
    m_header = new WizardHeader(m_model->headerTitle(),
        new IconTile(m_model->blocked().platform == ReleasePlatform::android ? QStringLiteral("smartphone")
                                                                             : QStringLiteral("apple.logo"),
            this),
        close, this);
    column->addWidget(m_header);
    column->addWidget(MediaParts::divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("stepContent"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    EdgeFade::attachOverBackground(m_scroll, fadeHeight);
    column->addWidget(MediaParts::divider(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 16, 16, 16);
    m_notNow = new BrandSecondaryButton(tr("Not now"), false, this);
    m_notNow->setObjectName(QStringLiteral("notNow"));
    m_back = new BrandSecondaryButton(tr("Back"), false, this);
    m_back->setObjectName(QStringLiteral("back"));
    m_primary = new BrandButton(QString(), BrandButtonStyle {}, this);
    m_primary->setObjectName(QStringLiteral("primary"));
    m_primary->setDefault(true);
    footer->addWidget(m_notNow);
    footer->addStretch(1);
    footer->addWidget(m_back);
    footer->addWidget(m_primary);
    column->addLayout(footer);

    // The close icon and "Not now" lead to the same model call. Neither closes the widget itself;
    // that happens when the model emits `dismissRequested`, which present() connects to the host.
    connect(close, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::close);
    connect(m_notNow, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::close);
    connect(m_back, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::goBack);
    connect(m_primary, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::saveCurrentStep);
    connect(m_model, &ReleaseNeedsSheetModel::changed, this, &ReleaseNeedsSheetWidget::sync);
    connect(m_model, &ReleaseNeedsSheetModel::exportRequested, this, &ReleaseNeedsSheetWidget::exportKeystore);
    // Builds the first page without waiting for a signal. `m_pageKey` is still empty while a
    // computed key contains at least its slashes, so the two differ and a page is built even when
    // there is no current need.
    sync();
}

// Creates the sheet without a parent and hands it to the host that belongs to `over`. The returned
// pointer is not an owning one: the host can dismiss the sheet at any time after this.
ReleaseNeedsSheetWidget *ReleaseNeedsSheetWidget::present(QWidget *over, ReleaseNeedsSheetModel *model, ModelContext *context)
{
    auto *sheet = new ReleaseNeedsSheetWidget(model, context);
    SheetHost *host = SheetHost::of(over);
    QPointer<ReleaseNeedsSheetWidget> guarded(sheet);
    // Connected before the sheet is presented, because showing it runs appear(), and with an empty
    // needs list the model finishes right there. The host is the connection's context and the
    // sheet is held by a QPointer, so a request that comes after the sheet is gone does nothing.
    connect(model, &ReleaseNeedsSheetModel::dismissRequested, host, [host, guarded] {
        if (guarded)
            host->dismiss(guarded);
    });
    host->present(sheet, SheetHost::Size {QSize(640, 720), QSize(600, 480)}, over);
    return sheet;
}

void ReleaseNeedsSheetWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

void ReleaseNeedsSheetWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can get several show events, for instance when it is hidden and shown again. The
    // flag is set before the call, so appear() runs once per sheet even if it leads to another
    // show event.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
    // A question raised while the sheet was hidden was passed over by sync(), so it is asked for
    // again here, where the widget already counts as visible.
    askToReplace();
}

// Runs after each `changed` and can be called as often as needed. Texts, button states and the
// check line are updated in place each time; the page itself is replaced only if its key differs
// from the one last built. New model state that alters what a page draws, other than field text,
// has to go into that key or the page will not show it.
void ReleaseNeedsSheetWidget::sync()
{
    const int total = int(m_model->blocked().needs.size());
    // The model counts from 0 and the header from 1: the first of three needs has index 0 and is
    // shown as step 1 of 3.
    m_header->setStep(m_model->index() + 1, total, m_model->stepTitle());
    m_back->setVisible(m_model->showsBack());
    m_primary->setText(m_model->primaryTitle());
    m_primary->setEnabled(m_model->canSave());
    // The verdict and the running state are not part of the page key, so the line is updated here
    // directly. That lets the answer change while the user types the password, without replacing
    // the field being typed in.
    syncCertificateCheck();
    const auto need = m_model->currentNeed();
    // A page shows one need in one form; the fields of the same page keep their focus.
    const QString step = (need ? rawValue(*need) : QString()) + (m_model->showsPicker() ? QStringLiteral("/picker") : QString());
    // Files enter the key by their Base64 length. Choosing a .p12 of 3072 bytes turns that part
    // from 0 to 4096, which rebuilds the page with the file's name on it. Alias, passwords and
    // Team ID are left out, since a rebuild on each letter would take the focus from the field.
    const QString key = step
        + QStringLiteral("/%1/%2/%3/%4/%5")
              .arg(m_model->p12Base64().size())
              .arg(m_model->profileBase64().size())
              .arg(m_model->keystoreBase64().size())
              .arg(m_model->creatingKeystore())
              .arg(m_model->error().value_or(QString()))
        + QStringLiteral("/%1/%2").arg(m_model->keyringDoubtText()).arg(m_model->damagedNotice().value_or(QString()));
    if (key != m_pageKey) {
        // Stored before the page is built, so that another sync() with the same state finds the
        // keys equal and does not build the page a second time.
        m_pageKey = key;
        // A new step is pushed in from the trailing edge on a short spring (at once where the kit
        // does not animate); the same step rebuilt in place just changes.
        if (step != m_stepKey && !m_stepKey.isEmpty())
            Transition::push(m_scroll, [this] { rebuildPage(false); }, 0.5, 0.85);
        else
            rebuildPage(step == m_stepKey);
        // Updated last, because the choice between a pushed transition and a plain rebuild
        // compares the new step with the one shown so far.
        m_stepKey = step;
    }
    askToReplace();
}

// Reached from sync() and from showEvent(), so it has to tolerate repeated calls for one question.
// `m_asking` is set while an alert is up and keeps further `changed` signals from stacking a
// second alert over it.
void ReleaseNeedsSheetWidget::askToReplace()
{
    const auto question = m_model->replaceAlert();
    if (!question) {
        // The model has no open question any more, so the flag is dropped and the next one can be
        // asked.
        m_asking = false;
        return;
    }
    // Asked once the sheet is on screen (its host then holds it).
    if (m_asking || !isVisible())
        return;
    // Its own alert over the sheet: in view with its buttons wherever the press was, and the page
    // under it stays as it is.
    m_asking = true;
    // The answer can arrive after the sheet was dismissed and deleted. The guard then ends the
    // callback before it reaches the model, which went with the sheet.
    QPointer<ReleaseNeedsSheetWidget> self(this);
    AlertPresenter::present(this, *question, [self](int answer) {
        if (!self)
            return;
        // Cleared before the model hears the answer: both answers can make it emit `changed` and
        // bring up a further question, and askToReplace() would skip that one if the flag were
        // still set.
        self->m_asking = false;
        ReleaseNeedsSheetModel *model = self->m_model;
        if (ReplaceQuestion::replaces(answer))
            QCoro::connect(model->confirmReplacement(), model, [] {});
        else
            model->keepKept();
    });
}

// Makes a whole new page from the model and swaps it in. With `keepPlace` the scroll position is
// carried over and an error line is scrolled into view; without it the new page starts at the top.
// Pointers to widgets of the earlier page must not be used after this call, since that page is
// deleted.
void ReleaseNeedsSheetWidget::rebuildPage(bool keepPlace)
{
    QWidget *page = new QWidget();
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(m_model->showsPicker() ? pickerPage() : needPage());
    QWidget *error = nullptr;
    if (m_model->error()) {
        // Kept in a local variable, since the page has to be in the scroll area and laid out
        // before this line can be scrolled to.
        error = errorLine();
        column->addWidget(error);
    }
    column->addStretch(1);
    // The same step built again stays where the user was, with a new error line brought into
    // view; a new step starts at its top.
    const int scrolled = keepPlace ? m_scroll->verticalScrollBar()->value() : 0;
    // The old page may hold the button whose click led here: it goes once the click is over.
    if (QWidget *old = m_scroll->takeWidget()) {
        // Deletion waits for the event loop, so the old page is hidden at once and does not linger
        // beside the new one.
        old->hide();
        old->deleteLater();
    }
    // The page was made without a parent; from here on the scroll area owns it, until takeWidget()
    // hands it back at the next rebuild.
    m_scroll->setWidget(page);
    m_page = page;
    if (!keepPlace)
        return;
    // A scroll bar clamps its value to the present range, so the layout is computed now. Set
    // before that, a position of 300 could be cut down to the range of a page not yet laid out.
    // The error line comes after it, as it moves the view only as far as needed from the restored
    // place.
    page->layout()->activate();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (error)
        m_scroll->ensureWidgetVisible(error, 0, clearOfFade);
}

// Stands in for needPage() while the model has usable stored credentials for the current need. A
// click on a row hands that credential to the model; the last button opens the wizard for a new
// one instead.
QWidget *ReleaseNeedsSheetWidget::pickerPage()
{
    QFrame *page = new QFrame();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(KitLabels::wrapping(m_model->stepTitle(), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, page));
    // The target's name is put in front of the translated text, which therefore begins with a
    // space.
    column->addWidget(KitLabels::wrapping(m_model->blocked().targetName
            + tr(" isn't linked to one yet. Pick the one it ships with and the release carries on."),
        TextStyle::callout, BrandPalette::textSecondary, std::nullopt, page));
    auto *rows = new QVBoxLayout();
    rows->setSpacing(8);
    for (const auto &credential : m_model->usableCredentials()) {
        auto *row = new CredentialRow(*credential, page);
        row->setObjectName(QStringLiteral("credential"));
        // The lambda holds its own shared pointer, so the credential stays alive as long as the
        // row can be clicked, even if the list it came from has changed by then.
        connect(row, &QAbstractButton::clicked, m_model, [model = m_model, credential] { model->useCredential(credential); });
        rows->addWidget(row);
    }
    auto *add = new BrandSecondaryButton(tr("Add a different one"), false, page);
    add->setObjectName(QStringLiteral("addDifferent"));
    add->setSymbol(QStringLiteral("plus"));
    CapsuleLayout::byCapsule(add);
    connect(add, &QAbstractButton::clicked, this, &ReleaseNeedsSheetWidget::openWizard);
    rows->addWidget(add, 0, Qt::AlignLeft);
    column->addLayout(rows);
    return page;
}

// Puts the parts of one need in reading order: title, explanation, steps, help link, damage notice
// and last the controls from needPanel(). An error line is not added here but below the page by
// rebuildPage().
QWidget *ReleaseNeedsSheetWidget::needPage()
{
    QFrame *page = new QFrame();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto need = m_model->currentNeed();
    // With no current need the page stays empty. This return is also what lets needPanel() use the
    // current need without testing it.
    if (!need)
        return page;
    auto *title = KitLabels::wrapping(ReleaseNeeds::title(*need), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, page);
    title->setObjectName(QStringLiteral("needTitle"));
    column->addWidget(title);
    column->addWidget(KitLabels::wrapping(ReleaseNeeds::explanation(*need), TextStyle::callout, BrandPalette::textSecondary,
        std::nullopt, page));
    // While the keyring cannot tell whether the keystore or key is kept, no step or link leads to
    // making a new one.
    const bool inDoubt = m_model->pageDoubt().has_value();
    if (!inDoubt) {
        // Once a keystore is held, the steps for having one replace the steps for getting one.
        // While one is still being created the first set stays, even if the model already has its
        // bytes.
        const bool keystoreHeld = *need == ReleaseNeed::androidKeystore && !m_model->keystoreBase64().isEmpty()
            && !m_model->creatingKeystore();
        column->addWidget(new NumberedSteps(keystoreHeld ? ReleaseNeeds::keystoreHeldSteps() : ReleaseNeeds::steps(*need), page));
    }
    if (const auto link = inDoubt ? std::nullopt : ReleaseNeeds::helpLink(*need)) {
        auto *chip = new BrandSecondaryButton(link->title, false, page);
        chip->setObjectName(QStringLiteral("helpLink"));
        chip->setSymbol(QStringLiteral("arrow.up.right.square"));
        connect(chip, &QAbstractButton::clicked, this, [url = link->url] { UrlOpener::open(url); });
        CapsuleLayout::byCapsule(chip);
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    if (const auto notice = m_model->damagedNotice()) {
        auto *row = new QWidget(page);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14, row),
            0, Qt::AlignTop);
        auto *text = KitLabels::wrapping(*notice, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row);
        text->setObjectName(QStringLiteral("damagedNotice"));
        line->addWidget(text, 1);
        column->addWidget(row);
    }
    column->addWidget(needPanel());
    return page;
}

// Picks the controls for the current need. Call it only when there is one, because the optional is
// read unchecked; needPage() makes sure of that. Values are filled in from the model each time, so
// what was typed survives a rebuild as long as the setters pass every edit on.
QWidget *ReleaseNeedsSheetWidget::needPanel()
{
    QFrame *panel = new QFrame();
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    switch (*m_model->currentNeed()) {
    case ReleaseNeed::appStoreConnectKey:
    case ReleaseNeed::playServiceAccount: {
        // A stored key the keyring cannot show may be the one: no new key is offered meanwhile.
        if (m_model->storeDoubt()) {
            column->addWidget(keyringPanel());
            break;
        }
        auto *add = new BrandButton(m_model->addCredentialTitle(), BrandButtonStyle {}, panel);
        add->setObjectName(QStringLiteral("addCredential"));
        add->setSymbol(QStringLiteral("key.fill"));
        CapsuleLayout::byCapsule(add);
        connect(add, &QAbstractButton::clicked, this, &ReleaseNeedsSheetWidget::openWizard);
        column->addWidget(add, 0, Qt::AlignLeft);
        padForGlow(panel, true, true);
        break;
    }
    case ReleaseNeed::distributionCertificate: {
        column->addWidget(fileRow(tr("Choose the .p12 file"), !m_model->p12Base64().isEmpty(), m_model->p12FileName(), [this] {
            chooseFile(tr("Choose the .p12 file"), {tr("Certificates (*.p12 *.pfx)"), tr("All files (*)")},
                [this](const QString &path) { m_model->loadCertificateFile(path); });
        }));
        auto *group = new QVBoxLayout();
        group->setSpacing(4);
        group->addWidget(caption(tr("The password you set while exporting"), panel));
        auto *password = field(tr("Certificate password"), {true, true, false}, QStringLiteral("p12Password"), panel);
        // The text is set before the edit signal is connected, so filling in the stored value
        // cannot come back to the model as if the user had typed it. The Team ID field and the
        // keystore fields keep the same order.
        password->setText(m_model->p12Password());
        connect(password, &BrandInputField::textEdited, m_model, &ReleaseNeedsSheetModel::setP12Password);
        group->addWidget(password);
        column->addLayout(group);
        // Creates the line that later sync() calls update in place; it is hidden as long as there
        // is nothing to say about the file and password.
        column->addWidget(certificateCheckLine(panel));
        column->addWidget(KitLabels::wrapping(tr("Both are stored on this device and pushed to GitHub encrypted. The "
                                                 "certificate belongs to your Apple team, so every project you set up "
                                                 "reuses this one and no new one is ever created."),
            TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, panel));
        break;
    }
    case ReleaseNeed::provisioningProfile:
        column->setSpacing(6);
        column->addWidget(fileRow(tr("Choose the .mobileprovision file"), !m_model->profileBase64().isEmpty(),
            m_model->profileFileName(), [this] {
                chooseFile(tr("Choose the .mobileprovision file"),
                    {tr("Provisioning profiles (*.mobileprovision *.provisionprofile)"), tr("All files (*)")},
                    [this](const QString &path) { m_model->loadProfileFile(path); });
            }));
        if (!m_model->profileName().isEmpty())
            column->addWidget(checkedName(m_model->profileName(), panel));
        break;
    case ReleaseNeed::appleTeamID: {
        column->setSpacing(4);
        column->addWidget(caption(tr("Team ID"), panel));
        auto *team = field(QStringLiteral("Q4T7LM2XKW"), {false, true, true}, QStringLiteral("teamID"), panel);
        team->setText(m_model->teamID());
        connect(team, &BrandInputField::textEdited, m_model, &ReleaseNeedsSheetModel::setTeamID);
        column->addWidget(team);
        break;
    }
    case ReleaseNeed::androidKeystore:
        // While it is unknown whether a keystore is kept, only the keyring's message and its
        // button are shown. The create and import buttons come back when the doubt is gone, which
        // changes the page key and rebuilds the page.
        column->addWidget(m_model->keyringDoubt() ? keyringPanel() : keystorePanel());
        break;
    }
    return panel;
}

// With nothing held, the prominent button carries `chooseTitle`; with a file held, a secondary
// button offers another one and the held file's name follows if it is known. `choose` is moved
// into the connection and lives as long as the button.
QWidget *ReleaseNeedsSheetWidget::fileRow(
    const QString &chooseTitle, bool held, const std::optional<QString> &name, std::function<void()> choose)
{
    QFrame *row = new QFrame();
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The casts give both branches one type, which the conditional operator needs for two
    // different button classes.
    KitButton *button = held ? static_cast<KitButton *>(new BrandSecondaryButton(tr("Choose Another File\u2026"), false, row))
                             : static_cast<KitButton *>(new BrandButton(chooseTitle, BrandButtonStyle {}, row));
    button->setObjectName(QStringLiteral("chooseFile"));
    CapsuleLayout::byCapsule(button);
    connect(button, &QAbstractButton::clicked, this, std::move(choose));
    column->addWidget(button, 0, Qt::AlignLeft);
    if (held && name)
        column->addWidget(checkedName(*name, row));
    // Room below is needed only when the button is the last thing in the row. With a held file
    // called "dist.p12" the name line follows, so `below` is false; with a held file and no name
    // it is true.
    padForGlow(row, true, !(held && name));
    return row;
}

// Builds the row and keeps its parts in members, so that syncCertificateCheck() can change them
// without a rebuild. All of them belong to the current page and are made anew with the next
// certificate page.
QWidget *ReleaseNeedsSheetWidget::certificateCheckLine(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("certificateCheck"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_checkSpinner = new Spinner(12, row);
    m_checkIcon = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 12, row);
    m_checkText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row);
    m_checkText->setObjectName(QStringLiteral("certificateCheckText"));
    line->addWidget(m_checkSpinner, 0, Qt::AlignTop);
    line->addWidget(m_checkIcon, 0, Qt::AlignTop);
    line->addWidget(m_checkText, 1);
    m_checkRow = row;
    // Forgets the text shown on an earlier page. Otherwise the same answer would count as
    // unchanged below and would not be brought into view on the new page.
    m_shownCheckText.clear();
    // A step built with its answer there (Back to it, say) shows the answer too, scrolled only as
    // far as it takes.
    syncCertificateCheck(true);
    return row;
}

// Shows one of three things: a spinner while a try runs, the model's sentence with an icon, or
// nothing. Called from sync() for updates in place and from certificateCheckLine() with
// `bringIntoView` for a freshly built row.
void ReleaseNeedsSheetWidget::syncCertificateCheck(bool bringIntoView)
{
    // sync() also runs on pages of other needs and before any certificate page was built, when
    // there is no row to update.
    if (!m_checkRow)
        return;
    const bool checking = m_model->checkingCertificate();
    const std::optional<QString> text = checking ? std::optional(tr("Trying the password\u2026")) : m_model->certificateCheckText();
    m_checkRow->setVisible(text.has_value());
    if (!text)
        return;
    m_checkSpinner->setVisible(checking);
    m_checkIcon->setVisible(!checking);
    QColor color = BrandPalette::textSecondary;
    // The colour follows the verdict: green when the password opens the file, red when the file
    // counts as unusable, orange for the remaining verdicts. During a new try the text stays in
    // the secondary colour, whatever the last verdict was.
    if (const auto verdict = m_model->certificateCheck(); verdict && !checking) {
        if (*verdict == CertificateFile::Verdict::opens) {
            color = BrandPalette::systemGreen;
            m_checkIcon->setName(QStringLiteral("checkmark.circle.fill"));
        } else if (CertificateFile::unusable(*verdict)) {
            color = BrandPalette::systemRed;
            m_checkIcon->setName(QStringLiteral("xmark.octagon.fill"));
        } else {
            color = BrandPalette::systemOrange;
            m_checkIcon->setName(QStringLiteral("exclamationmark.triangle.fill"));
        }
        m_checkIcon->setColor(color);
    }
    m_checkText->setText(*text);
    KitLabels::setColor(m_checkText, color);
    // The same sentence again ends here, so the view does not jump when sync() runs for an
    // unrelated change.
    if (*text == m_shownCheckText)
        return;
    m_shownCheckText = *text;
    // The scrolling waits for the next turn of the event loop, because the row's place is not
    // settled yet. The page may be replaced in that time, hence the second look at the row; the
    // timer is tied to the sheet and does not fire after its deletion.
    if (bringIntoView) {
        // Once the page is laid out again with the line shown.
        QTimer::singleShot(0, this, [this] {
            if (m_checkRow && m_checkRow->isVisible())
                m_scroll->ensureWidgetVisible(m_checkRow, 0, clearOfFade);
        });
    }
}

// Has three forms: a spinner while a keystore is being made, the create and import buttons when
// there is none, and a button for another file plus the alias and password fields once one is
// held. Going from one to the next changes the page key, so each form is built from scratch.
QWidget *ReleaseNeedsSheetWidget::keystorePanel()
{
    QFrame *panel = new QFrame();
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *actions = new QHBoxLayout();
    actions->setSpacing(8);
    if (m_model->creatingKeystore()) {
        auto *spinner = new Spinner(14, panel);
        spinner->setObjectName(QStringLiteral("creatingKeystore"));
        actions->addWidget(spinner);
    } else {
        const bool held = !m_model->keystoreBase64().isEmpty();
        if (!held) {
            auto *create = new BrandButton(tr("Create a keystore"), BrandButtonStyle {}, panel);
            create->setObjectName(QStringLiteral("createKeystore"));
            CapsuleLayout::byCapsule(create);
            // The returned task is not kept. A QCoro task starts when it is called and runs on
            // without its handle; its outcome reaches the sheet through the model's `changed` and
            // `exportRequested`.
            connect(create, &QAbstractButton::clicked, m_model, [model = m_model] { model->createKeystore(); });
            actions->addWidget(create);
        }
        auto *import = new BrandSecondaryButton(held ? tr("Choose Another File\u2026") : tr("Import one I have"), false, panel);
        import->setObjectName(QStringLiteral("importKeystore"));
        CapsuleLayout::byCapsule(import);
        connect(import, &QAbstractButton::clicked, this, [this] {
            chooseFile(tr("Choose the keystore"), {tr("Keystores (*.jks *.keystore *.p12 *.pfx)"), tr("All files (*)")},
                [this](const QString &path) { m_model->loadKeystoreFile(path); });
        });
        actions->addWidget(import);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    // Decided before the lines below are added, with the same two conditions: if neither a file
    // name nor the fields follow, the buttons are the last thing in the panel and get room below
    // as well.
    padForGlow(panel, true, !m_model->keystoreFileName() && m_model->keystoreBase64().isEmpty());
    if (m_model->keystoreFileName())
        column->addWidget(checkedName(*m_model->keystoreFileName(), panel));
    // Alias and passwords belong to a keystore, so the fields appear only once there is one.
    if (!m_model->keystoreBase64().isEmpty()) {
        auto *fields = new QVBoxLayout();
        fields->setSpacing(4);
        // Adds one labelled field and connects it to the model setter passed as a member pointer.
        // It captures locals by reference, which holds because it is called only inside this block
        // and never stored.
        const auto add = [&](const QString &label, BrandInputField *input, const QString &value,
                             void (ReleaseNeedsSheetModel::*set)(const QString &)) {
            fields->addWidget(caption(label, panel));
            input->setText(value);
            connect(input, &BrandInputField::textEdited, m_model, set);
            fields->addWidget(input);
        };
        add(tr("Key alias"), field(QStringLiteral("upload"), {false, true, true}, QStringLiteral("keyAlias"), panel),
            m_model->keyAlias(), &ReleaseNeedsSheetModel::setKeyAlias);
        add(tr("Store password"), field(tr("Store password"), {true, true, false}, QStringLiteral("storePassword"), panel),
            m_model->storePassword(), &ReleaseNeedsSheetModel::setStorePassword);
        add(tr("Key password"), field(tr("Key password"), {true, true, false}, QStringLiteral("keyPassword"), panel),
            m_model->keyPassword(), &ReleaseNeedsSheetModel::setKeyPassword);
        column->addLayout(fields);
    }
    return panel;
}

// Shared by the store needs and the keystore need. The text and the button title come from the
// model, which knows whose doubt it is; the text is part of the page key, so a different answer
// from the keyring rebuilds the page.
QWidget *ReleaseNeedsSheetWidget::keyringPanel()
{
    QFrame *panel = new QFrame();
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *text = KitLabels::wrapping(m_model->keyringDoubtText(), TextStyle::callout, BrandPalette::textSecondary,
        std::nullopt, panel);
    text->setObjectName(QStringLiteral("keyringDoubt"));
    column->addWidget(text);
    auto *unlock = new BrandButton(m_model->unlockTitle(), BrandButtonStyle {}, panel);
    unlock->setObjectName(QStringLiteral("unlockKeyring"));
    CapsuleLayout::byCapsule(unlock);
    connect(unlock, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::unlockKeyring);
    column->addWidget(unlock, 0, Qt::AlignLeft);
    padForGlow(panel, true, true);
    return panel;
}

// Called by rebuildPage() only when the model has an error. The error text is part of the page
// key, so a new error, or its removal, shows up as a rebuilt page.
QWidget *ReleaseNeedsSheetWidget::errorLine()
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemRed, 14, row);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *text = KitLabels::wrapping(m_model->error().value_or(QString()), TextStyle::callout, BrandPalette::systemRed,
        std::nullopt, row);
    text->setObjectName(QStringLiteral("error"));
    layout->addWidget(text, 1);
    // A keyring that refused is acted on right beside what it said, its short sentence level with
    // the button.
    if (m_model->errorKeyring()) {
        layout->setAlignment(icon, Qt::AlignVCenter);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *act = new BrandSecondaryButton(m_model->errorKeyringTitle(), false, row);
        act->setObjectName(QStringLiteral("errorKeyring"));
        CapsuleLayout::byCapsule(act);
        // The same call as the button in keyringPanel(); only the title differs with what the
        // keyring reported.
        connect(act, &QAbstractButton::clicked, m_model, &ReleaseNeedsSheetModel::unlockKeyring);
        layout->addWidget(act, 0, Qt::AlignTop);
    }
    return row;
}

// Opens the picker and hands the first picked file's path to `loaded`; an empty result calls
// nothing. The functions passed in capture the bare sheet pointer, so the guard here is what
// protects them when the picker answers after the sheet is gone. Keep new callers going through
// it.
void ReleaseNeedsSheetWidget::chooseFile(
    const QString &title, const QStringList &filters, std::function<void(const QString &)> loaded)
{
    FilePicker::Request request;
    request.title = title;
    request.nameFilters = filters;
    QPointer<ReleaseNeedsSheetWidget> self(this);
    FilePicker::pick(this, request, [self, loaded = std::move(loaded)](const QList<QUrl> &urls) {
        if (self && !urls.isEmpty())
            loaded(urls.first().toLocalFile());
    });
}

// Answers `exportRequested` by asking for a place and writing the model's keystore bytes there.
// Success and failure both end in keystoreExportFinished(), so the model learns that the save
// panel is done.
void ReleaseNeedsSheetWidget::exportKeystore()
{
    FilePicker::SaveRequest request;
    request.title = tr("Save the keystore");
    request.fileName = m_model->keystoreSaveName();
    QPointer<ReleaseNeedsSheetWidget> self(this);
    FilePicker::chooseSaveLocation(this, request, [self](const QString &path) {
        // Time passes while the panel is open, so both the sheet and the document are looked up
        // again once a path is there.
        if (!self || !self->m_model->keystoreDocument())
            return;
        QSaveFile file(path);
        const QByteArray bytes = *self->m_model->keystoreDocument();
        // The conditions run in order and stop at the first failure. write() returns the number of
        // bytes taken, or -1, so a partial write does not count as success. QSaveFile replaces the
        // target only on commit, so a failure before that leaves a file already at that path as it
        // was.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitWhole(file)) {
            self->m_model->keystoreExportFinished(std::nullopt);
            return;
        }
        // The file's error text is wrapped in an exception because UserFacing::report() is given
        // one; what it returns is the message the model shows.
        const std::runtime_error failure(file.errorString().toStdString());
        self->m_model->keystoreExportFinished(UserFacing::report(failure, UserFacing::Activity::file));
    });
}

// The model is told first and then names the store through wizardStore(), so the order of these
// two calls matters. Without a store or a model context no wizard is opened.
void ReleaseNeedsSheetWidget::openWizard()
{
    m_model->addCredential();
    const auto store = m_model->wizardStore();
    if (!store || !m_context)
        return;
    CredentialWizardView::Request request;
    request.store = *store;
    request.project = m_model->project();
    request.asksForApp = false;
    request.collectsCredential = true;
    request.appName = m_model->project() ? m_model->project()->name() : QString();
    request.finishLabel = tr("Save and continue");
    // The wizard is a sheet of its own and its callbacks may outlast this one, so they reach the
    // model through a guarded pointer and not through `this`.
    QPointer<ReleaseNeedsSheetModel> model(m_model);
    request.onComplete = [model](std::shared_ptr<CredentialSet> saved) {
        if (model)
            model->wizardFinished(saved);
    };
    QWidget *wizard = CredentialWizardView::present(this, *m_context, std::move(request));
    // The host reports each sheet it dismisses, so the closed one is compared with this wizard;
    // the pointer serves only for the comparison and is never followed. Nothing here looks at how
    // the wizard ended, so wizardClosed() can also come after wizardFinished().
    connect(SheetHost::of(this), &SheetHost::dismissed, m_model, [model, wizard](QWidget *closed) {
        if (model && closed == wizard)
            model->wizardClosed();
    });
}
