#include "app/ui/settings/CredentialWizardViewWidget.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/ConfettiLayer.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/WizardHeader.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/settings/SettingsComponents.h"
#include "app/ui/settings/WizardClipboardChip.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/settings/WizardParts.h"
#include "app/ui/settings/WizardSecretField.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// "Discard": the kit's capsule, filled with the destructive red.
class DiscardButton : public BrandSecondaryButton
{
public:
    using BrandSecondaryButton::BrandSecondaryButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto look = currentLook();
        const QRectF capsule = capsuleRect();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(look.opacity);
        paintCapsule(painter, capsule, BrandPalette::systemRed, BrandPalette::withOpacity(Qt::white, 0.18));
        paintLabel(painter, capsule, Qt::white);
        paintFocusRing(painter, capsule);
    }
};

// The discard question as a popover: an opaque glass panel whose arrow points at the control it
// belongs to, so it reads as that control's and nothing behind it shows through.
class PointerPopover : public QWidget
{
public:
    static constexpr int arrow = 8;
    using QWidget::QWidget;

    // Points the arrow down (at a control below) or up, its tip at `x` of the popover.
    void point(bool down, int x)
    {
        m_down = down;
        m_x = x;
        if (layout())
            layout()->setContentsMargins(16, 16 + (down ? 0 : arrow), 16, 16 + (down ? arrow : 0));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF body
            = QRectF(rect()).adjusted(0.5, 0.5 + (m_down ? 0 : arrow), -0.5, -0.5 - (m_down ? arrow : 0));
        const double x = std::clamp<double>(m_x, body.left() + 14 + arrow, body.right() - 14 - arrow);
        QPolygonF tip;
        if (m_down)
            tip << QPointF(x - arrow, body.bottom() - 1) << QPointF(x, body.bottom() + arrow) << QPointF(x + arrow, body.bottom() - 1);
        else
            tip << QPointF(x - arrow, body.top() + 1) << QPointF(x, body.top() - arrow) << QPointF(x + arrow, body.top() + 1);
        QPainterPath pointer;
        pointer.addPolygon(tip);
        pointer.closeSubpath();
        const QPainterPath shape = ContinuousCorners::roundedRect(body, 12).united(pointer);
        painter.fillPath(shape, BrandPalette::brandNight);
        painter.fillPath(shape, GlassPanel::materialFill());
        painter.setPen(QPen(BrandPalette::glassStroke, 1));
        painter.drawPath(shape);
    }

private:
    bool m_down = true;
    int m_x = 0;
};

using Field = WizardStep::Field;
using Kind = VerifyStatus::Kind;

// A rounded panel in a tint: the store badge, the disclosure and the verify panel.
class TintPanel : public QWidget
{
public:
    TintPanel(double radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    { }
    void setTint(QColor fill, std::optional<QColor> stroke)
    {
        m_fill = fill;
        m_stroke = stroke;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        painter.fillPath(shape, m_fill);
        if (m_stroke) {
            painter.setPen(QPen(*m_stroke, 1));
            painter.drawPath(shape);
        }
    }

private:
    double m_radius;
    QColor m_fill;
    std::optional<QColor> m_stroke;
};

QWidget *storeBadge(CredentialType store, QWidget *parent)
{
    auto *badge = new TintPanel(10, parent);
    badge->setTint(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16), std::nullopt);
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(10, 10, 10, 10);
    if (store == CredentialType::googlePlay) {
        layout->addWidget(new PlayStoreIcon(BrandPalette::brandViolet, 20, badge));
    } else {
        const QString symbol = store == CredentialType::appStoreConnect
            ? QStringLiteral("apple.logo")
            : QStringLiteral("chevron.left.forwardslash.chevron.right");
        layout->addWidget(new SymbolIcon(symbol, BrandPalette::brandViolet, 20, badge));
    }
    return badge;
}

QPushButton *plainButton(const QString &name, const QString &title, QWidget *parent)
{
    auto *button = new BrandSecondaryButton(title, false, parent);
    button->setObjectName(name);
    return button;
}

QColor statusTint(Kind kind)
{
    switch (kind) {
    case Kind::failed:
        return BrandPalette::systemRed;
    case Kind::limited:
        return BrandPalette::systemOrange;
    case Kind::verified:
        return BrandPalette::systemGreen;
    case Kind::unverified:
    case Kind::verifying:
        break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}

QString keyPlaceholder()
{
    return QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\u2026\n"
                          "-----END PRIVATE KEY-----");
}

QString rawFieldName(Field field)
{
    switch (field) {
    case Field::bundleID:
        return QStringLiteral("bundleID");
    case Field::packageName:
        return QStringLiteral("packageName");
    case Field::keyID:
        return QStringLiteral("keyID");
    case Field::issuerID:
        return QStringLiteral("issuerID");
    case Field::teamName:
        return QStringLiteral("teamName");
    case Field::p8:
        return QStringLiteral("p8");
    case Field::serviceJSON:
        return QStringLiteral("serviceJSON");
    case Field::credentialName:
        return QStringLiteral("credentialName");
    }
    return {};
}

} // namespace

CredentialWizardViewWidget::CredentialWizardViewWidget(CredentialWizardView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("credentialWizard"));
    CredentialWizardModel *model = m_view->model();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_close = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Close"), 28, 22, this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setColor(BrandPalette::textSecondary);
    m_header = new WizardHeader(m_view->headerTitle(), storeBadge(model->store(), this), m_close, this);
    // The header's own padding is 16; 4 more at the sides lines its edges up with the page's 20.
    m_header->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_header);
    layout->addWidget(MediaParts::divider(this));

    m_scroll = MediaParts::clearScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("stepArea"));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    layout->addWidget(m_scroll, 1);
    EdgeFade::attachOverBackground(m_scroll);
    layout->addWidget(MediaParts::divider(this));

    auto *bar = new QHBoxLayout();
    // The buttons' capsules line up with the page's 20 at the sides.
    bar->setContentsMargins(20, 16, 20, 16);
    m_cancel = plainButton(QStringLiteral("cancel"), tr("Cancel"), this);
    bar->addWidget(m_cancel);
    bar->addStretch(1);
    m_back = plainButton(QStringLiteral("back"), tr("Back"), this);
    bar->addWidget(m_back);
    m_primary = new BrandButton(QString(), BrandButtonStyle {}, this);
    m_primary->setObjectName(QStringLiteral("primary"));
    m_primary->setDefault(true);
    bar->addWidget(m_primary);
    layout->addLayout(bar);

    m_confetti = new ConfettiLayer(80, nullptr, {}, this);
    m_confetti->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_confetti->hide();

    connect(m_close, &IconButton::clicked, m_view,
        [this] { m_view->requestClose(CredentialWizardView::DiscardAnchor::close); });
    connect(m_cancel, &QPushButton::clicked, m_view,
        [this] { m_view->requestClose(CredentialWizardView::DiscardAnchor::cancel); });
    connect(m_back, &QPushButton::clicked, m_view, &CredentialWizardView::goBack);
    connect(m_primary, &QPushButton::clicked, m_view, &CredentialWizardView::advanceOrFinish);
    connect(m_view, &CredentialWizardView::changed, this, &CredentialWizardViewWidget::sync);
    // Escape is Cancel.
    QPointer<CredentialWizardView> guard(m_view);
    SheetHost::setEscapeHandler(this, [guard] {
        if (guard)
            guard->requestClose(CredentialWizardView::DiscardAnchor::cancel);
    });
    sync();
}

CredentialWizardViewWidget::~CredentialWizardViewWidget()
{
    qApp->removeEventFilter(this);
}

void CredentialWizardViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// --- the page of a step ---------------------------------------------------------------------------

void CredentialWizardViewWidget::buildPage()
{
    CredentialWizardModel *model = m_view->model();
    const auto step = model->currentStep();
    // Taken out and deleted later: a signal of the old page may still be on the stack.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_page = Page();
    m_page.stepIndex = model->stepIndex();
    m_scroll->setVisible(step.has_value());
    if (!step)
        return;
    auto *page = new QWidget();
    page->setObjectName(step->id);
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    column->addWidget(KitLabels::wrapping(step->title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, page));
    if (!step->actions.isEmpty()) {
        auto *actions = new QVBoxLayout();
        actions->setSpacing(10);
        for (int i = 0; i < step->actions.size(); ++i)
            actions->addWidget(new InstructionRow(i + 1, step->actions.at(i), page));
        column->addLayout(actions);
    }
    if (step->link) {
        CapsuleButton *pill = WizardParts::linkPill(step->link->label, step->link->url, false, page);
        pill->setObjectName(QStringLiteral("stepLink"));
        column->addWidget(pill, 0, Qt::AlignLeft);
    }
    if (step->disclosure) {
        auto *group = new TintPanel(8, page);
        group->setTint(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.08), std::nullopt);
        auto *inner = new QVBoxLayout(group);
        inner->setContentsMargins(12, 12, 12, 12);
        auto *toggle = new FoldableTitle(
            KitLabels::make(step->disclosure->title, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold), group);
        toggle->setCollapsed(true);
        QLabel *text = KitLabels::wrapping(step->disclosure->text, TextStyle::callout, BrandPalette::textSecondary);
        text->setContentsMargins(0, 6, 0, 0);
        text->hide();
        inner->addWidget(toggle);
        inner->addWidget(text);
        connect(toggle, &FoldableTitle::collapsedChanged, text, [text](bool collapsed) { text->setVisible(!collapsed); });
        column->addWidget(group);
    }
    if (!step->fields.isEmpty()) {
        auto *fields = new QVBoxLayout();
        fields->setSpacing(14);
        for (Field field : step->fields)
            fields->addWidget(fieldBlock(field, page));
        column->addLayout(fields);
    }
    if (step->caption) {
        QLabel *caption = KitLabels::wrapping(*step->caption, TextStyle::caption, BrandPalette::textSecondary);
        caption->setObjectName(QStringLiteral("stepCaption"));
        column->addWidget(caption);
    }
    if (step->isVerifyStep)
        column->addWidget(verifyPanel(page));

    m_page.flash = new SymbolLabel(
        QStringLiteral("wand.and.stars"), QString(), TextStyle::caption, BrandPalette::systemGreen, QFont::Bold, page);
    m_page.flash->setObjectName(QStringLiteral("ingestFlash"));
    column->addWidget(m_page.flash);
    m_page.mismatch = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, page);
    m_page.mismatch->setObjectName(QStringLiteral("keyIDMismatch"));
    column->addWidget(m_page.mismatch);
    m_page.saveError = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout, BrandPalette::systemRed, std::nullopt, page);
    m_page.saveError->setObjectName(QStringLiteral("saveError"));
    column->addWidget(m_page.saveError);
    m_page.saveKeyring = new BrandSecondaryButton(QString(), false, page);
    m_page.saveKeyring->setObjectName(QStringLiteral("saveKeyring"));
    connect(m_page.saveKeyring, &QPushButton::clicked, m_view, &CredentialWizardView::actOnSaveKeyring);
    column->addWidget(m_page.saveKeyring, 0, Qt::AlignLeft);
    m_page.hint = new AIErrorHint({}, page);
    m_page.hint->setContext(m_view->errorContext());
    column->addWidget(new AIErrorHintWidget(m_page.hint, page));

    if (CredentialWizardView::showsClipboardOffer(*step)) {
        QPointer<CredentialWizardModel> guard(model);
        auto *chip = new WizardClipboardChip([guard](const QString &text) { return guard && guard->ingest(text); }, page);
        column->addWidget(new WizardClipboardChipWidget(chip, page), 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    m_scroll->setWidget(page);
    m_page.widget = page;
    // The verify page checks the key as it shows (after this update, so the page is on screen).
    QPointer<CredentialWizardView> view(m_view);
    QTimer::singleShot(0, m_view, [view] {
        if (view)
            view->stepShown();
    });
}

QWidget *CredentialWizardViewWidget::fieldBlock(Field field, QWidget *parent)
{
    if (field == Field::teamName)
        return teamBlock(parent);
    CredentialWizardModel *model = m_view->model();
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    FieldInputs inputs {field};

    auto brandInput = [&](const QString &placeholder, bool paste) {
        auto *input = new BrandInputField(placeholder, {false, paste, paste}, block);
        column->addWidget(input);
        return input;
    };
    switch (field) {
    case Field::bundleID:
    case Field::packageName:
        inputs.label = new WizardFieldLabel(field == Field::bundleID ? tr("Bundle ID") : tr("Package Name"), block);
        column->addWidget(inputs.label);
        inputs.input = brandInput(QStringLiteral("com.yourcompany.yourapp"), true);
        connect(inputs.input, &BrandInputField::textEdited, model, &CredentialWizardModel::setBundleIdentifier);
        break;
    case Field::keyID:
        inputs.label = new WizardFieldLabel(tr("Key ID"), block);
        column->addWidget(inputs.label);
        inputs.input = brandInput(QStringLiteral("W3QH7KZ2RM"), true);
        connect(inputs.input, &BrandInputField::textEdited, model, &CredentialWizardModel::setKeyID);
        break;
    case Field::issuerID:
        inputs.label = new WizardFieldLabel(tr("Issuer ID"), block);
        column->addWidget(inputs.label);
        inputs.input = brandInput(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"), true);
        connect(inputs.input, &BrandInputField::textEdited, model, &CredentialWizardModel::setIssuerID);
        break;
    case Field::credentialName:
        inputs.label = new WizardFieldLabel(tr("Name"), block);
        column->addWidget(inputs.label);
        inputs.input = brandInput(tr("Memorable name (e.g. \"Personal Apple Account\")"), false);
        connect(inputs.input, &BrandInputField::textEdited, model, &CredentialWizardModel::setCredentialName);
        break;
    case Field::p8:
    case Field::serviceJSON: {
        const bool apple = field == Field::p8;
        inputs.label = new WizardFieldLabel(apple ? tr("Key (.p8)") : tr("Service Account (JSON)"), block);
        column->addWidget(inputs.label);
        WizardSecretField::Setup setup;
        setup.placeholder = apple ? keyPlaceholder()
                                  : QStringLiteral("{ \"type\": \"service_account\", \"project_id\": \"api-\u2026\", \u2026 }");
        setup.dropHint = apple ? QStringLiteral("Drop AuthKey_\u2026.p8 here") : QStringLiteral("Drop the downloaded .json here");
        setup.fileExtensions = {apple ? QStringLiteral("p8") : QStringLiteral("json")};
        inputs.keyInput = new WizardSecretField(setup, block);
        inputs.keyInput->setObjectName(apple ? QStringLiteral("p8Input") : QStringLiteral("jsonInput"));
        column->addWidget(inputs.keyInput);
        QPointer<CredentialWizardModel> guard(model);
        inputs.keyInput->onPaste = [guard](const QString &text) { return guard && guard->ingest(text); };
        inputs.keyInput->onFile = [guard](const QUrl &url) {
            if (guard)
                guard->ingestFile(url);
        };
        if (apple) {
            connect(inputs.keyInput, &WizardSecretField::textEdited, model, &CredentialWizardModel::setP8Text);
            connect(inputs.keyInput, &WizardSecretField::fileNameCleared, model,
                [model] { model->setP8FileName(std::nullopt); });
        } else {
            connect(inputs.keyInput, &WizardSecretField::textEdited, model, &CredentialWizardModel::setPlayJSONText);
            connect(inputs.keyInput, &WizardSecretField::fileNameCleared, model,
                [model] { model->setPlayJSONFileName(std::nullopt); });
            inputs.account = new SymbolLabel(QStringLiteral("checkmark.seal.fill"), QString(), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, block);
            inputs.account->setObjectName(QStringLiteral("serviceAccount"));
            column->addWidget(inputs.account);
        }
        break;
    }
    case Field::teamName:
        break;
    }
    if (inputs.input) {
        inputs.input->setObjectName(rawFieldName(field));
        inputs.input->lineEdit()->setAccessibleName(rawFieldName(field));
    }
    m_page.fields.append(inputs);
    return block;
}

QWidget *CredentialWizardViewWidget::teamBlock(QWidget *parent)
{
    CredentialWizardModel *model = m_view->model();
    auto *group = new TintPanel(8, parent);
    group->setObjectName(QStringLiteral("teamDisclosure"));
    group->setTint(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.08), std::nullopt);
    auto *inner = new QVBoxLayout(group);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->setSpacing(10);
    auto *toggle = new FoldableTitle(KitLabels::make(tr("Team ID (optional). Click if you're in more than one Apple team"),
                                         TextStyle::callout, BrandPalette::textPrimary, QFont::Bold),
        group);
    toggle->setObjectName(QStringLiteral("teamToggle"));
    toggle->setCollapsed(true);
    inner->addWidget(toggle);

    auto *details = new QWidget(group);
    details->setObjectName(QStringLiteral("teamDetails"));
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QStringList steps {
        tr("Open the Apple Developer account page with the button below and sign in with the same Apple ID."),
        tr("If you're asked to pick a team, choose the one that owns this app."),
        tr("Scroll to the \u201CMembership details\u201D card."),
        tr("Copy the Team ID. It's 10 characters of letters and digits, like Q7ZK2M4RXB."),
    };
    for (int i = 0; i < steps.size(); ++i)
        column->addWidget(new InstructionRow(i + 1, steps.at(i), details));
    column->addWidget(
        WizardParts::linkPill(tr("Open Membership details"), WizardLinks::membershipDetails(), true, details), 0,
        Qt::AlignLeft);
    column->addWidget(KitLabels::make(tr("Team ID"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, details));
    FieldInputs inputs {Field::teamName};
    inputs.input = new BrandInputField(tr("Q7ZK2M4RXB (or leave blank)"), {false, true, true}, details);
    inputs.input->setObjectName(QStringLiteral("teamName"));
    column->addWidget(inputs.input);
    column->addWidget(KitLabels::wrapping(
        tr("Leave this blank if your Apple ID belongs to just one team; everything still works. Fill it in when "
           "you're in several teams, or if you plan to let Brevano build your app with GitHub Actions, which needs "
           "the Team ID to sign."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, details));
    details->hide();
    inner->addWidget(details);
    connect(toggle, &FoldableTitle::collapsedChanged, details, [details](bool collapsed) { details->setVisible(!collapsed); });
    connect(inputs.input, &BrandInputField::textEdited, model, &CredentialWizardModel::setTeamName);
    m_page.fields.append(inputs);
    return group;
}

QWidget *CredentialWizardViewWidget::verifyPanel(QWidget *parent)
{
    auto *panel = new TintPanel(8, parent);
    panel->setObjectName(QStringLiteral("verifyPanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    m_page.verifyMessage = new SymbolLabel(
        QStringLiteral("info.circle"), QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, panel);
    m_page.verifyMessage->setObjectName(QStringLiteral("verifyMessage"));
    column->addWidget(m_page.verifyMessage);
    m_page.verifyingRow = new QWidget(panel);
    auto *row = new QHBoxLayout(m_page.verifyingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(14, m_page.verifyingRow));
    m_page.verifyingText = KitLabels::make(QString(), TextStyle::callout, BrandPalette::textSecondary);
    row->addWidget(m_page.verifyingText, 1);
    column->addWidget(m_page.verifyingRow);
    auto *tryAgain = new BrandSecondaryButton(tr("Try Again"), false, panel);
    tryAgain->setObjectName(QStringLiteral("tryAgain"));
    tryAgain->setSymbol(QStringLiteral("arrow.clockwise"));
    m_page.tryAgain = tryAgain;
    column->addWidget(tryAgain, 0, Qt::AlignLeft);
    QPointer<CredentialWizardModel> guard(m_view->model());
    connect(tryAgain, &QPushButton::clicked, m_view, [guard] {
        if (guard)
            guard->verify();
    });
    m_page.verifyPanel = panel;
    return panel;
}

void CredentialWizardViewWidget::syncVerifyPanel()
{
    if (!m_page.verifyPanel)
        return;
    const VerifyStatus &status = m_view->model()->verifyStatus();
    const Kind kind = status.kind();
    const bool idle = kind == Kind::unverified || kind == Kind::verifying;
    const QColor tint = statusTint(kind);
    static_cast<TintPanel *>(m_page.verifyPanel)
        ->setTint(BrandPalette::withOpacity(tint, idle ? 0.08 : 0.1), BrandPalette::withOpacity(tint, idle ? 0.3 : 0.5));
    m_page.verifyingRow->setVisible(kind == Kind::verifying);
    m_page.verifyingText->setText(QStringLiteral("Verifying with ")
        + (m_view->model()->store() == CredentialType::appStoreConnect ? QStringLiteral("Apple") : QStringLiteral("Google"))
        + QStringLiteral("\u2026"));
    m_page.tryAgain->setVisible(kind == Kind::failed);
    m_page.verifyMessage->setVisible(kind != Kind::verifying);
    switch (kind) {
    case Kind::unverified:
        m_page.verifyMessage->setSymbol(QStringLiteral("info.circle"));
        m_page.verifyMessage->setColor(BrandPalette::textSecondary);
        m_page.verifyMessage->setText(tr("Checking your credentials against the store\u2026"));
        break;
    case Kind::verified:
        m_page.verifyMessage->setSymbol(QStringLiteral("checkmark.seal.fill"));
        m_page.verifyMessage->setColor(BrandPalette::systemGreen);
        m_page.verifyMessage->setText(status.text());
        break;
    case Kind::limited:
        m_page.verifyMessage->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        m_page.verifyMessage->setColor(BrandPalette::systemOrange);
        m_page.verifyMessage->setText(status.text());
        break;
    case Kind::failed:
        m_page.verifyMessage->setSymbol(QStringLiteral("xmark.octagon.fill"));
        m_page.verifyMessage->setColor(BrandPalette::systemRed);
        m_page.verifyMessage->setText(status.text());
        break;
    case Kind::verifying:
        break;
    }
}

// --- sync -----------------------------------------------------------------------------------------

void CredentialWizardViewWidget::sync()
{
    CredentialWizardModel *model = m_view->model();
    const auto step = model->currentStep();
    if (m_page.stepIndex != model->stepIndex() || (!m_page.widget && step)) {
        const bool stepChanged = m_page.widget && m_page.stepIndex != model->stepIndex();
        // A new step is pushed in from the trailing edge on the step spring, for Back as well.
        if (stepChanged)
            Transition::push(m_scroll, [this] { buildPage(); }, 0.5, 0.85);
        else
            buildPage();
    }

    m_header->setStep(model->stepIndex() + 1, int(model->steps().size()), step ? step->title : QString());
    m_back->setVisible(m_view->showsBack());
    m_primary->setVisible(m_view->showsPrimary());
    m_primary->setEnabled(m_view->primaryEnabled());
    m_primary->setSpinner(m_view->primaryShowsProgress());
    m_primary->setText(m_view->primaryShowsProgress() ? tr("Verifying\u2026") : m_view->primaryButtonTitle());

    for (const FieldInputs &inputs : std::as_const(m_page.fields)) {
        if (inputs.label)
            inputs.label->setDone(
                inputs.field != Field::bundleID && inputs.field != Field::packageName
                && inputs.field != Field::credentialName && model->isFieldComplete(inputs.field));
        switch (inputs.field) {
        case Field::bundleID:
        case Field::packageName:
            inputs.input->setText(model->bundleIdentifier());
            break;
        case Field::keyID:
            inputs.input->setText(model->keyID());
            break;
        case Field::issuerID:
            inputs.input->setText(model->issuerID());
            break;
        case Field::teamName:
            inputs.input->setText(model->teamName());
            break;
        case Field::credentialName:
            inputs.input->setText(model->credentialName());
            break;
        case Field::p8:
            inputs.keyInput->setText(model->p8Text());
            inputs.keyInput->setFileName(model->p8FileName());
            break;
        case Field::serviceJSON: {
            inputs.keyInput->setText(model->playJSONText());
            inputs.keyInput->setFileName(model->playJSONFileName());
            const auto email = model->serviceAccountEmail();
            inputs.account->setText(email.value_or(QString()));
            inputs.account->setVisible(email.has_value());
            break;
        }
        }
    }
    syncVerifyPanel();
    if (m_page.flash) {
        m_page.flash->setText(model->ingestFlash().value_or(QString()));
        m_page.flash->setVisible(model->ingestFlash().has_value());
        m_page.mismatch->setText(model->keyIDMismatchWarning().value_or(QString()));
        m_page.mismatch->setVisible(model->keyIDMismatchWarning().has_value());
        m_page.saveError->setText(m_view->saveError().value_or(QString()));
        m_page.saveError->setVisible(m_view->saveError().has_value());
        m_page.saveKeyring->setVisible(m_view->saveKeyring().has_value());
        m_page.saveKeyring->setText(m_view->saveKeyringActionTitle());
        m_page.saveKeyring->setEnabled(!m_view->isActingOnKeyring());
        // The keyring's own words say what to do; no AI advice is asked for them.
        m_page.hint->setMessage(m_view->saveKeyring() ? QString() : m_view->saveError().value_or(QString()));
    }
    m_confetti->setVisible(model->verifyStatus().kind() == Kind::verified);
    if (m_confetti->isVisible())
        m_confetti->raise();
    syncPopover();
}

// --- discard popover ------------------------------------------------------------------------------

void CredentialWizardViewWidget::syncPopover()
{
    const auto anchor = m_view->discardAnchor();
    if (anchor == m_popoverAnchor && (m_popover || !anchor))
        return;
    if (m_popover)
        m_popover->deleteLater();
    m_popover = nullptr;
    m_popoverAnchor = anchor;
    qApp->removeEventFilter(this);
    if (!anchor)
        return;
    // While it is open, a click anywhere else closes it.
    qApp->installEventFilter(this);
    auto *popover = new PointerPopover(this);
    popover->setObjectName(QStringLiteral("discardPopover"));
    popover->setFixedWidth(300);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(KitLabels::make(tr("Discard setup?"), TextStyle::headline, BrandPalette::textPrimary));
    column->addWidget(KitLabels::wrapping(tr("Your key isn't saved yet. Closing now loses what you've entered so far "
                                             "and you'd start over."),
        TextStyle::callout, BrandPalette::textSecondary));
    auto *row = new QHBoxLayout();
    auto *keep = new BrandSecondaryButton(tr("Keep setting up"), false, popover);
    keep->setObjectName(QStringLiteral("keepSettingUp"));
    auto *discard = new DiscardButton(tr("Discard"), false, popover);
    discard->setObjectName(QStringLiteral("discard"));
    row->addWidget(keep);
    row->addStretch(1);
    row->addWidget(discard);
    column->addLayout(row);
    connect(keep, &QPushButton::clicked, m_view, &CredentialWizardView::keepSettingUp);
    connect(discard, &QPushButton::clicked, m_view, &CredentialWizardView::discard);
    m_popover = popover;
    // The arrow's side first: its room is part of the popover's height.
    popover->point(*anchor == CredentialWizardView::DiscardAnchor::cancel, 0);
    placeOverlays();
    popover->show();
    popover->raise();
}

void CredentialWizardViewWidget::placeOverlays()
{
    m_confetti->setGeometry(rect());
    if (!m_popover || !m_popoverAnchor)
        return;
    // The wrapped text decides the height for the popover's fixed width.
    m_popover->resize(300, m_popover->layout()->totalHeightForWidth(300));
    const QSize size = m_popover->size();
    QWidget *anchor = *m_popoverAnchor == CredentialWizardView::DiscardAnchor::cancel ? static_cast<QWidget *>(m_cancel)
                                                                                      : static_cast<QWidget *>(m_close);
    const QRect at(anchor->mapTo(this, QPoint(0, 0)), anchor->size());
    // Above Cancel, below the close button, the arrow's tip at the control's edge; kept inside the sheet.
    const bool down = *m_popoverAnchor == CredentialWizardView::DiscardAnchor::cancel;
    int x = at.center().x() - size.width() / 2;
    int y = down ? at.top() - size.height() - 1 : at.bottom() + 2;
    x = std::clamp(x, 8, std::max(8, width() - size.width() - 8));
    y = std::clamp(y, 8, std::max(8, height() - size.height() - 8));
    m_popover->move(x, y);
    static_cast<PointerPopover *>(m_popover.data())->point(down, at.center().x() - x);
}

void CredentialWizardViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

bool CredentialWizardViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere else closes the popover, as a popover does.
    if (event->type() == QEvent::MouseButtonPress && m_popover && m_popoverAnchor) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !m_popover->isAncestorOf(widget) && widget != m_popover)
            m_view->popoverClosed(*m_popoverAnchor);
    }
    return QWidget::eventFilter(watched, event);
}
