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

GitHubConnectSheetWidget::GitHubConnectSheetWidget(GitHubConnectSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("githubConnectSheet"));
    m_model->setParent(this);
    TelemetryScreenBinding::attach(this, TelemetryScreen::githubConnect);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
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

    m_methods = GitWidgets::segments(QStringLiteral("method"),
        {GitHubConnectSheet::label(GitHubConnectSheet::Method::oauth), GitHubConnectSheet::label(GitHubConnectSheet::Method::pat)},
        [this](int index) {
            m_model->setMethod(index == 0 ? GitHubConnectSheet::Method::oauth : GitHubConnectSheet::Method::pat);
        });
    m_methodRow = m_methods;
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
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(GitHubConnectSheet::tokenPageURL().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                    tr("Create a token on GitHub \u2192")),
        info);
    link->setObjectName(QStringLiteral("tokenPage"));
    link->setFont(TextStyles::font(TextStyle::caption));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [](const QString &url) { UrlOpener::open(QUrl(url)); });
    infoColumn->addWidget(link);
    token->addWidget(info);
    column->addWidget(m_tokenSection);

    // Device sign-in section.
    m_oauthSection = new QWidget(content);
    auto *oauth = new QVBoxLayout(m_oauthSection);
    oauth->setContentsMargins(0, 0, 0, 0);
    oauth->setSpacing(12);
    m_authorised = new SymbolLabel(QStringLiteral("checkmark.circle.fill"),
        tr("Authorized on GitHub. Press Save Account to finish."), TextStyle::callout, BrandPalette::systemGreen,
        std::nullopt, m_oauthSection);
    oauth->addWidget(m_authorised);
    m_ready = new QWidget(m_oauthSection);
    auto *ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(12);
    ready->addWidget(KitLabels::wrapping(
        GitHubConnectSheet::deviceIntro(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, m_ready));
    m_signIn = new BrandButton(tr("Sign in with GitHub"), BrandButtonStyle {false, false}, m_ready);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setSymbol(QStringLiteral("chevron.left.forwardslash.chevron.right"));
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_model->startDeviceFlow(); });
    ready->addWidget(m_signIn, 0, Qt::AlignLeft);
    oauth->addWidget(m_ready);
    m_codeSection = new QWidget(m_oauthSection);
    auto *code = new QVBoxLayout(m_codeSection);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(12);
    code->addWidget(KitLabels::make(
        tr("Enter this code on GitHub to authorize:"), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, m_codeSection));
    auto *box = new GitWidgets::TintBox(BrandPalette::brandViolet, 0.16, 10, m_codeSection);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 12, 12, 12);
    m_code = new QLabel(box);
    m_code->setObjectName(QStringLiteral("userCode"));
    m_code->setFont(TextStyles::font(TextStyle::title, QFont::Bold, true));
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_code->setTextFormat(Qt::PlainText);
    KitLabels::setColor(m_code, BrandPalette::textPrimary);
    boxRow->addWidget(m_code);
    boxRow->addStretch();
    auto *copy = new BrandSecondaryButton(tr("Copy"), false, box);
    copy->setObjectName(QStringLiteral("copyCode"));
    copy->setSymbol(QStringLiteral("doc.on.doc"));
    connect(copy, &QPushButton::clicked, this, [this] { m_model->copyCode(); });
    boxRow->addWidget(copy);
    code->addWidget(box);
    auto *open = new BrandButton(tr("Open %1").arg(GitHubConnectSheet::devicePageText()), BrandButtonStyle {false, false}, m_codeSection);
    open->setObjectName(QStringLiteral("openDevicePage"));
    open->setSymbol(QStringLiteral("arrow.up.right.square"));
    connect(open, &QPushButton::clicked, this, [this] { m_model->openVerificationPage(); });
    code->addWidget(open, 0, Qt::AlignLeft);
    m_waiting = busyRow(tr("Waiting for you to authorize\u2026"), m_codeSection);
    code->addWidget(m_waiting);
    oauth->addWidget(m_codeSection);
    column->addWidget(m_oauthSection);

    // Account name.
    auto *nameBox = new QVBoxLayout();
    nameBox->setSpacing(6);
    nameBox->addWidget(KitLabels::make(tr("Account name"), TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, content));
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
    m_hint = new AIErrorHint({}, this);
    m_hint->setContext(GitHubConnectSheet::errorContext(m_model->method()));
    m_hintWidget = new AIErrorHintWidget(m_hint, content);
    column->addWidget(m_hintWidget);
    column->addStretch();
    outer->addWidget(GitWidgets::scrollArea(content), 1);
    outer->addWidget(MediaParts::divider());

    // Footer.
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    auto *cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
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

    connect(m_model, &GitHubConnectSheet::changed, this, &GitHubConnectSheetWidget::sync);
    sync();
}

void GitHubConnectSheetWidget::sync()
{
    using Method = GitHubConnectSheet::Method;
    const bool pat = m_model->method() == Method::pat;
    m_methodRow->setVisible(m_model->showsMethodPicker());
    m_methods->setSelected(pat ? 1 : 0);
    m_tokenSection->setVisible(pat);
    m_oauthSection->setVisible(!pat);
    m_token->setText(m_model->patText());
    const bool identified = m_model->verifiedUser().has_value();
    const bool working = m_model->isWorking();
    m_authorised->setVisible(identified);
    m_ready->setVisible(!identified && !m_model->deviceStart());
    m_signIn->setEnabled(m_model->canSignIn());
    m_signIn->setText(working && !m_model->deviceStart() ? tr("Starting\u2026") : tr("Sign in with GitHub"));
    m_signIn->setSpinner(working && !m_model->deviceStart());
    m_codeSection->setVisible(!identified && m_model->deviceStart().has_value());
    if (m_model->deviceStart())
        m_code->setText(m_model->deviceStart()->userCode);
    m_waiting->setVisible(working);

    m_name->lineEdit()->setPlaceholderText(m_model->namePlaceholder());
    m_name->setText(m_model->name());
    const auto connected = m_model->connectedLine();
    m_connected->setVisible(connected.has_value());
    m_connected->setText(connected.value_or(QString()));
    m_privateWarning->setVisible(m_model->showsPrivateRepoWarning());
    const auto failure = m_model->shownFailure();
    m_failure->setVisible(failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    m_hint->setMessage(failure.value_or(QString()));
    m_hintWidget->setVisible(failure.has_value() && m_hint->isShown());

    m_verify->setVisible(pat);
    m_verify->setEnabled(m_model->canVerify());
    m_verify->setText(working && pat ? tr("Verifying\u2026") : tr("Verify"));
    m_verify->setSymbol(QStringLiteral("checkmark.shield"));
    m_verify->setSpinner(working && pat);
    m_save->setEnabled(m_model->canSave());
}

void GitHubConnectSheetWidget::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        m_model->saveAccount();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GitHubConnectSheetWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
