/*
 * Builds the GitHub connect form once, with the token part and the device sign-in part in one
 * column, and then shows, hides and fills the parts from the model. Data goes round in one
 * direction: a click or an edit calls the model, the model emits changed(), and sync() reads its
 * state back into the widgets. What is allowed at a given moment is the model's decision, asked
 * for through calls such as canVerify() and canSave(). Sign-in and verification are coroutines, so
 * their results also come back through changed().
 */
#include "app/ui/git/GitHubConnectSheetWidget.h"

#include "app/core/TelemetryScreen.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/git/GitHubConnectSheet.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolLabel.h"

#include <QAbstractButton>
#include "app/ui/kit/SegmentedPicker.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The spinner and the label belong to the row, and the row to its parent, so the caller has only
// to place it. The stretch at the end takes the spare width and keeps both at the left.
QWidget *busyRow(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new Spinner(12, row));
    layout->addWidget(KitLabels::make(text, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row));
    layout->addStretch();
    return row;
}

} // namespace

// The model must not be null, as it is used from the first lines on. Parts appear on screen in the
// order they are added to the column. Parts that exclude each other, such as the sign-in button
// and the code box, are all built here and left for sync() to choose between.
GitHubConnectSheetWidget::GitHubConnectSheetWidget(GitHubConnectSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("githubConnectSheet"));
    // From here the widget owns the model and deletes it with its other children, so a pointer to
    // the model kept elsewhere is good only as long as the sheet lives.
    m_model->setParent(this);
    TelemetryScreenBinding::attach(this, TelemetryScreen::githubConnect);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header takes a bare callback with no receiver object, so nothing would disconnect it
    // when the model goes. The guarded pointer does that job; the connect() calls below name a
    // receiver and need none.
    QPointer<GitHubConnectSheet> guard(m_model);
    outer->addWidget(GitWidgets::sheetHeader(tr("Connect GitHub"),
        tr("Authorize Brevano to commit a release workflow and manage Actions secrets."),
        QStringLiteral("chevron.left.forwardslash.chevron.right"), [guard] {
            if (guard)
                guard->close();
        }));
    outer->addWidget(MediaParts::divider());

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    // Segment 0 is device sign-in and segment 1 the pasted token. The lambda here and
    // setSelected() in sync() both count on this order, so moving a segment means changing all
    // three places.
    m_methods = GitWidgets::segments(QStringLiteral("method"),
        {GitHubConnectSheet::label(GitHubConnectSheet::Method::oauth), GitHubConnectSheet::label(GitHubConnectSheet::Method::pat)},
        [this](int index) {
            m_model->setMethod(index == 0 ? GitHubConnectSheet::Method::oauth : GitHubConnectSheet::Method::pat);
        });
    m_methodRow = m_methods;
    // Adding the picker to the layout also makes content its parent, since segments() was not
    // given one.
    column->addWidget(m_methodRow);

    // Token section.
    m_tokenSection = new QWidget(content);
    auto *token = new QVBoxLayout(m_tokenSection);
    token->setContentsMargins(0, 0, 0, 0);
    token->setSpacing(12);
    token->addWidget(KitLabels::make(tr("Paste a fine-grained Personal Access Token"), TextStyle::callout,
        BrandPalette::textPrimary, QFont::Bold, m_tokenSection));
    m_token = new BrandInputField(QStringLiteral("github_pat_\u2026"), {true, true, false}, m_tokenSection);
    m_token->setObjectName(QStringLiteral("token"));
    m_token->lineEdit()->setAccessibleName(tr("Personal access token"));
    // The field is not the keeper of the text: an edit goes to the model, and sync() writes the
    // model's text back into the field.
    connect(m_token, &BrandInputField::textEdited, this, [this](const QString &text) { m_model->setPatText(text); });
    token->addWidget(m_token);
    auto *info = new GitWidgets::TintBox(BrandPalette::brandViolet, 0.08, 8, m_tokenSection);
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(12, 12, 12, 12);
    infoColumn->setSpacing(8);
    infoColumn->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
        tr("Public repositories is the default. It hides every private repository from Brevano, including the app "
           "you are setting up."),
        TextStyle::caption, BrandPalette::systemOrange, std::nullopt, info));
    // The address is percent-encoded and then HTML-escaped, so an & in it becomes &amp; and a
    // quote cannot end the href early. Both values go in through a single arg() call, which fills
    // the markers in one pass; a percent escape inside the address is therefore not taken for a
    // marker.
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(GitHubConnectSheet::tokenPageURL().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                    tr("Create a token on GitHub \u2192")),
        info);
    link->setObjectName(QStringLiteral("tokenPage"));
    link->setFont(TextStyles::font(TextStyle::caption));
    link->setTextFormat(Qt::RichText);
    // QLabel emits linkActivated only while it does not open links itself, so this must stay false
    // for the handler below to run.
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [](const QString &url) { UrlOpener::open(QUrl(url)); });
    infoColumn->addWidget(link);
    token->addWidget(info);
    column->addWidget(m_tokenSection);

    // Device sign-in section. Its rows are laid out straight into the column, not inside section
    // widgets: the primary buttons line up with the text by their capsule, and their glow reaches
    // into the column's margin, which a section widget of the column's width would cut off.
    auto *oauth = new QVBoxLayout();
    oauth->setSpacing(12);
    m_authorised = new SymbolLabel(QStringLiteral("checkmark.circle.fill"),
        tr("Authorized on GitHub. Press Save Account to finish."), TextStyle::callout, BrandPalette::systemGreen,
        std::nullopt, content);
    oauth->addWidget(m_authorised);
    m_readyText = KitLabels::wrapping(
        GitHubConnectSheet::deviceIntro(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, content);
    m_readyText->setObjectName(QStringLiteral("deviceIntro"));
    oauth->addWidget(m_readyText);
    m_signIn = new BrandButton(tr("Sign in with GitHub"), BrandButtonStyle {false, false}, content);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setSymbol(QStringLiteral("chevron.left.forwardslash.chevron.right"));
    CapsuleLayout::byCapsule(m_signIn);
    // The returned task is not awaited: a QCoro coroutine runs on after its Task object is gone,
    // and its progress shows up through changed().
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_model->startDeviceFlow(); });
    oauth->addWidget(m_signIn, 0, Qt::AlignLeft);
    m_codeTitle = KitLabels::make(
        tr("Enter this code on GitHub to authorize:"), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, content);
    m_codeTitle->setObjectName(QStringLiteral("codeTitle"));
    oauth->addWidget(m_codeTitle);
    m_codeBox = new GitWidgets::TintBox(BrandPalette::brandViolet, 0.16, 10, content);
    auto *boxRow = new QHBoxLayout(m_codeBox);
    boxRow->setContentsMargins(12, 12, 12, 12);
    m_code = new QLabel(m_codeBox);
    m_code->setObjectName(QStringLiteral("userCode"));
    m_code->setFont(TextStyles::font(TextStyle::title, QFont::Bold, true));
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The code comes from a server reply. Plain text shows it character for character, where
    // QLabel's default would guess whether it is markup.
    m_code->setTextFormat(Qt::PlainText);
    KitLabels::setColor(m_code, BrandPalette::textPrimary);
    boxRow->addWidget(m_code);
    boxRow->addStretch();
    auto *copy = new BrandSecondaryButton(tr("Copy"), false, m_codeBox);
    copy->setObjectName(QStringLiteral("copyCode"));
    copy->setSymbol(QStringLiteral("doc.on.doc"));
    connect(copy, &QPushButton::clicked, this, [this] { m_model->copyCode(); });
    boxRow->addWidget(copy);
    oauth->addWidget(m_codeBox);
    m_open = new BrandButton(tr("Open %1").arg(GitHubConnectSheet::devicePageText()), BrandButtonStyle {false, false}, content);
    m_open->setObjectName(QStringLiteral("openDevicePage"));
    m_open->setSymbol(QStringLiteral("arrow.up.right.square"));
    CapsuleLayout::byCapsule(m_open);
    connect(m_open, &QPushButton::clicked, this, [this] { m_model->openVerificationPage(); });
    oauth->addWidget(m_open, 0, Qt::AlignLeft);
    m_waiting = busyRow(tr("Waiting for you to authorize\u2026"), content);
    oauth->addWidget(m_waiting);
    column->addLayout(oauth);

    // Account name.
    auto *nameBox = new QVBoxLayout();
    nameBox->setSpacing(6);
    nameBox->addWidget(KitLabels::make(tr("Account name"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, content));
    // The placeholder is left empty here because it depends on the model; sync() sets it on each
    // change.
    m_name = new BrandInputField(QString(), {}, content);
    m_name->setObjectName(QStringLiteral("accountName"));
    m_name->lineEdit()->setAccessibleName(tr("Account name"));
    connect(m_name, &BrandInputField::textEdited, this, [this](const QString &text) { m_model->setName(text); });
    nameBox->addWidget(m_name);
    column->addLayout(nameBox);

    // Status area.
    m_connected = new SymbolLabel(QStringLiteral("checkmark.seal.fill"), QString(), TextStyle::callout,
        BrandPalette::systemGreen, std::nullopt, content);
    m_connected->setObjectName(QStringLiteral("connected"));
    column->addWidget(m_connected);
    m_privateWarning = new SymbolLabel(QStringLiteral("eye.slash"), GitHubConnectSheet::privateRepoWarning(),
        TextStyle::caption, BrandPalette::systemOrange, std::nullopt, content);
    m_privateWarning->setObjectName(QStringLiteral("privateWarning"));
    column->addWidget(m_privateWarning);
    m_failure = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout,
        BrandPalette::systemRed, std::nullopt, content);
    m_failure->setObjectName(QStringLiteral("failure"));
    column->addWidget(m_failure);
    m_saveKeyring = new BrandSecondaryButton(QString(), false, content);
    m_saveKeyring->setObjectName(QStringLiteral("saveKeyring"));
    connect(m_saveKeyring, &QPushButton::clicked, m_model, &GitHubConnectSheet::actOnSaveKeyring);
    column->addWidget(m_saveKeyring, 0, Qt::AlignLeft);
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(GitHubConnectSheet::errorContext(m_model->method()));
    m_hintWidget = new AIErrorHintWidget(m_hint, content);
    column->addWidget(m_hintWidget);
    // Takes the height left over, so the rows stay together at the top when sync() hides some of
    // them.
    column->addStretch();
    // The stretch of 1 gives the scrolled part all spare height. The header above and the footer
    // below lie outside it, so Cancel and Save Account stay in view while the form scrolls.
    outer->addWidget(GitWidgets::scrollArea(content), 1);
    outer->addWidget(MediaParts::divider());

    // Footer.
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    auto *cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Goes through the model and not QWidget::close(), because the model holds the dismiss
    // callback and any wait that has to be cancelled.
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->close(); });
    footer->addWidget(cancel);
    footer->addStretch();
    m_verify = new BrandSecondaryButton(tr("Verify"), false, this);
    m_verify->setObjectName(QStringLiteral("verify"));
    connect(m_verify, &QPushButton::clicked, this, [this] { m_model->verifyToken(); });
    footer->addWidget(m_verify);
    m_save = new BrandButton(tr("Save Account"), BrandButtonStyle {true, false}, this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { m_model->saveAccount(); });
    footer->addWidget(m_save);
    outer->addLayout(footer);

    // Must come after all the parts are built: sync() uses nearly every member pointer, and most
    // of them have no initial value in the class. The direct call then sets the first state, since
    // nothing has emitted changed() yet.
    connect(m_model, &GitHubConnectSheet::changed, this, &GitHubConnectSheetWidget::sync);
    sync();
}

// Sets every state-dependent part again from the model, whatever changed, so the order of earlier
// changes does not matter. A new part that depends on the model needs its line here, or it keeps
// the look it was built with.
void GitHubConnectSheetWidget::sync()
{
    using Method = GitHubConnectSheet::Method;
    const bool pat = m_model->method() == Method::pat;
    m_methodRow->setVisible(m_model->showsMethodPicker());
    m_methods->setSelected(pat ? 1 : 0);
    m_tokenSection->setVisible(pat);
    m_token->setText(m_model->patText());
    const bool identified = m_model->verifiedUser().has_value();
    const bool working = m_model->isWorking();
    m_authorised->setVisible(!pat && identified);
    // With device sign-in chosen, exactly one of three stages shows: authorised (a user is known),
    // ready (no user, no code yet) or codeShown (no user, but a code). Pressing the button first
    // gives ready with working set, so it reads "Starting…"; once deviceStart() has a value, ready
    // turns false and the code box takes its place.
    const bool ready = !pat && !identified && !m_model->deviceStart();
    m_readyText->setVisible(ready);
    m_signIn->setVisible(ready);
    // canSignIn() is false while working, so the button stays visible with its spinner but cannot
    // start a second flow.
    m_signIn->setEnabled(m_model->canSignIn());
    m_signIn->setText(working && !m_model->deviceStart() ? tr("Starting\u2026") : tr("Sign in with GitHub"));
    m_signIn->setSpinner(working && !m_model->deviceStart());
    const bool codeShown = !pat && !identified && m_model->deviceStart().has_value();
    m_codeTitle->setVisible(codeShown);
    m_codeBox->setVisible(codeShown);
    m_open->setVisible(codeShown);
    // The check guards the dereference. Without a start the label keeps its old text, which does
    // not show because the code box is hidden then.
    if (m_model->deviceStart())
        m_code->setText(m_model->deviceStart()->userCode);
    // Needs working as well as the code: if the wait ends without a user while the code is kept,
    // the code stays on screen and only this row goes.
    m_waiting->setVisible(codeShown && working);

    m_name->lineEdit()->setPlaceholderText(m_model->namePlaceholder());
    m_name->setText(m_model->name());
    const auto connected = m_model->connectedLine();
    m_connected->setVisible(connected.has_value());
    // An absent line becomes an empty string, so no earlier account's words stay behind in the
    // hidden label. The failure label below works the same way.
    m_connected->setText(connected.value_or(QString()));
    m_privateWarning->setVisible(m_model->showsPrivateRepoWarning());
    const auto failure = m_model->shownFailure();
    m_failure->setVisible(failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    m_saveKeyring->setVisible(m_model->saveKeyring().has_value());
    m_saveKeyring->setText(m_model->saveKeyringActionTitle());
    m_saveKeyring->setEnabled(!m_model->isActingOnKeyring());
    // The keyring's own words say what to do; no AI advice is asked for them.
    m_hint->setMessage(m_model->saveKeyring() ? QString() : failure.value_or(QString()));
    // Read after setMessage() above, so that isShown() answers for the present message and not the
    // one before.
    m_hintWidget->setVisible(failure.has_value() && m_hint->isShown());

    m_verify->setVisible(pat);
    // Needs an idle sheet and a token that is not empty after trimming. Save Account below depends
    // on something else, a verified user, so it stays disabled until one is known.
    m_verify->setEnabled(m_model->canVerify());
    m_verify->setText(working && pat ? tr("Verifying\u2026") : tr("Verify"));
    m_verify->setSymbol(QStringLiteral("checkmark.shield"));
    // working is shared by both methods, so pat is checked too; a running device sign-in does not
    // turn this into "Verifying…".
    m_verify->setSpinner(working && pat);
    m_save->setEnabled(m_model->canSave());
}

// Key_Return is the main key and Key_Enter the one on the keypad. The modifier is tested as a bit,
// so Ctrl+Shift+Enter saves as well. The key arrives here when the focused child has not used it.
void GitHubConnectSheetWidget::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        m_model->saveAccount();
        // Returning without the base call leaves the event accepted, so the parent does not see
        // it. Other keys go to QWidget, which passes unused ones on.
        return;
    }
    QWidget::keyPressEvent(event);
}

void GitHubConnectSheetWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints for the full rect, not just the part being updated, so the background is laid out
    // alike on each repaint; Qt clips the drawing to what is needed. Child widgets are drawn on
    // top afterwards.
    AppBackground::paint(painter, rect());
}
