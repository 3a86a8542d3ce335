#include "app/ui/git/GitSetupCardWidget.h"

#include "app/model/CredentialSet.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/RepoPickerSheet.h"
#include "app/ui/git/RepoPickerSheetWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/model/Project.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/HomePath.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QDir>
#include <QHBoxLayout>
#include <QUrl>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// A caption above a kit field; edits go straight to the model.
QWidget *field(const QString &caption, const QString &text, const QString &placeholder,
    std::function<void(const QString &)> edited, QWidget *parent, bool secret = false)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(KitLabels::make(caption, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, holder));
    BrandInputField::Options options;
    options.secret = secret;
    auto *input = new BrandInputField(placeholder, options, holder);
    input->setText(text);
    QObject::connect(input, &BrandInputField::textEdited, holder, [edited](const QString &value) { edited(value); });
    layout->addWidget(input);
    return holder;
}

QWidget *line(const QString &symbol, const QColor &color, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SymbolIcon(symbol, color, 14, row), 0, Qt::AlignTop);
    layout->addWidget(KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, row), 1);
    return row;
}

} // namespace

GitSetupCardWidget::GitSetupCardWidget(GitSetupCard *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    model->setParent(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(model, &GitSetupCard::changed, this, &GitSetupCardWidget::sync);
    rebuild();
}

void GitSetupCardWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appear();
}

QString GitSetupCardWidget::shape() const
{
    const GitSetupCard &card = *m_model;
    QStringList parts;
    parts << QString::number(card.steps().size()) << QString::number(card.isRunning())
          << (card.selectedRepo() ? card.selectedRepo()->fullName : QString()) << QString::number(card.loadingRepos())
          << card.repoError().value_or(QString()) << card.folderPath().value_or(QString())
          << QString::number(card.askingPackagesToken()) << card.runError().value_or(QString())
          << card.preparingSigning().value_or(QString()) << QString::number(card.certificatesAtLimit().size())
          << QString::number(int(card.signing())) << card.p12FileName().value_or(QString())
          << card.profileFileName().value_or(QString()) << card.keystoreFileName().value_or(QString())
          << QString::number(card.keystoreCheck() ? int(*card.keystoreCheck()) : -1)
          << card.revoking().value_or(QString()) << card.signingError().value_or(QString())
          << card.folderProblem().value_or(QString())
          << (card.confirmingRevoke() ? card.confirmingRevoke()->id : QString());
    for (const auto &step : card.steps())
        parts << step.key + QString::number(int(card.status(step.key).kind()));
    for (const ReleasePlatform platform : card.platforms())
        parts << rawValue(platform);
    return parts.join(QLatin1Char('|'));
}

void GitSetupCardWidget::sync()
{
    if (!m_model)
        return;
    if (shape() != m_shape) {
        rebuild();
        return;
    }
    if (m_connect)
        m_connect->setEnabled(m_model->canConnect());
    if (m_caption) {
        m_caption->setText(m_model->footerCaption());
        KitLabels::setColor(m_caption, m_model->missingInput() ? BrandPalette::textSecondary : BrandPalette::textTertiary);
    }
}

void GitSetupCardWidget::rebuild()
{
    if (!m_model)
        return;
    m_shape = shape();
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    if (!m_model->steps().isEmpty()) {
        stack->addWidget(progressCard());
    } else {
        stack->addWidget(repositoryCard());
        if (m_model->selectedRepo()) {
            for (const ReleasePlatform platform : m_model->platforms())
                stack->addWidget(buildCard(platform == ReleasePlatform::android));
            stack->addWidget(footer());
        }
    }
    if (!m_model->certificatesAtLimit().isEmpty())
        stack->addWidget(limitCard());
    stack->addStretch();
    m_column->addWidget(m_content);
}

QWidget *GitSetupCardWidget::repositoryCard()
{
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(GitSetupCard::tr("Repository"), QStringLiteral("chevron.left.forwardslash.chevron.right"), false, card));
    if (const auto account = model->account()) {
        card->addWidget(KitLabels::make(GitSetupCard::tr("GitHub account: %1").arg(account->githubLogin().value_or(account->name())),
            TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    }
    if (model->loadingRepos()) {
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Spinner(12, row));
        layout->addWidget(KitLabels::make(GitSetupCard::tr("Loading your repositories…"), TextStyle::callout,
                              BrandPalette::textSecondary, std::nullopt, row),
            1);
        card->addWidget(row);
    } else if (const auto error = model->repoError()) {
        card->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, *error, card));
        auto *retry = new BrandSecondaryButton(GitSetupCard::tr("Try Again"), false, card);
        connect(retry, &QPushButton::clicked, model, [model] { model->loadRepos(true); });
        card->addWidget(retry);
    } else if (const auto repo = model->selectedRepo()) {
        card->addWidget(line(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, repo->fullName, card));
        if (model->confidence() == RepoMatcher::Confidence::fuzzy)
            card->addWidget(KitLabels::wrapping(GitSetupCard::tr("Chosen by its name. Check that it is the right one."),
                TextStyle::caption, BrandPalette::systemOrange, std::nullopt, card));
    } else {
        card->addWidget(KitLabels::wrapping(GitSetupCard::tr("Choose the repository this app lives in."), TextStyle::callout,
            BrandPalette::textSecondary, std::nullopt, card));
    }
    if (!model->loadingRepos() && !model->repoError()) {
        auto *choose = new BrandSecondaryButton(
            model->selectedRepo() ? GitSetupCard::tr("Change Repository…") : GitSetupCard::tr("Choose Repository…"), false, card);
        connect(choose, &QPushButton::clicked, this, [this, model] {
        model->setPickingRepo(true);
        QPointer<GitSetupCard> guard(model);
        auto *picker = new RepoPickerSheet(model->repos(), model->privateAccess(), model->selectedRepo(),
            [guard](GitHubRepo repo) {
                if (guard)
                    guard->setSelectedRepo(repo);
            },
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->loadRepos(true);
            });
        auto *sheet = new RepoPickerSheetWidget(picker);
        QPointer<QWidget> shown(sheet);
        // The sheet follows the card's list when it is loaded again.
        connect(model, &GitSetupCard::changed, picker, [guard, picker] {
            if (guard)
                picker->update(guard->repos(), guard->privateAccess(), guard->selectedRepo());
        });
        connect(picker, &RepoPickerSheet::dismissRequested, this, [this, shown, guard] {
            if (guard)
                guard->setPickingRepo(false);
            if (shown)
                SheetHost::of(this)->dismiss(shown);
        });
        SheetHost::of(this)->present(sheet, SheetHost::Size {QSize(640, 620), QSize(600, 480)});
    });
        card->addWidget(choose);
    }
    auto *folderRow = new QWidget(card);
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 8, 0, 0);
    folderLayout->setSpacing(12);
    folderLayout->addWidget(new SymbolIcon(QStringLiteral("folder"), BrandPalette::brandViolet, 16, folderRow),
        0, Qt::AlignTop);
    auto *folderTexts = new QVBoxLayout();
    folderTexts->setSpacing(2);
    folderTexts->addWidget(KitLabels::make(GitSetupCard::tr("Code on this computer"), TextStyle::callout,
        BrandPalette::textPrimary, QFont::DemiBold, folderRow));
    folderTexts->addWidget(KitLabels::wrapping(model->folderPath()
            ? abbreviateHomePath(*model->folderPath())
            : GitSetupCard::tr("Choose the folder your code is in. We find the repository from it, and Release commits, "
                               "merges, tags and builds from it for you."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, folderRow));
    folderLayout->addLayout(folderTexts, 1);
    auto *chooseFolder = new BrandSecondaryButton(
        model->folderPath() ? GitSetupCard::tr("Change") : GitSetupCard::tr("Choose Folder"), false, folderRow);
    chooseFolder->setEnabled(!model->isRunning());
    connect(chooseFolder, &QPushButton::clicked, this, [this, model] {
        model->clearFolderProblem();
        FilePicker::Request request;
        request.mode = FilePicker::Mode::folders;
        request.title = GitSetupCard::tr("Choose the folder with the code for %1")
                            .arg(model->project() ? model->project()->name() : QString());
        request.directory = model->folderPath().value_or(QString());
        request.acceptLabel = GitSetupCard::tr("Use this folder");
        request.canCreateFolders = false;
        QPointer<GitSetupCard> guard(model);
        FilePicker::pick(this, request, [guard](const QList<QUrl> &urls) {
            if (guard && !urls.isEmpty())
                guard->checkCodeFolder(urls.first().toLocalFile());
        });
    });
    folderLayout->addWidget(chooseFolder, 0, Qt::AlignTop);
    card->addWidget(folderRow);
    if (const auto problem = model->folderProblem())
        card->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, *problem, card));
    return card;
}

QWidget *GitSetupCardWidget::buildCard(bool android)
{
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    if (android) {
        card->addWidget(new CardHeader(GitSetupCard::tr("Play Store build"), QStringLiteral("play.fill"), false, card));
        card->addWidget(field(GitSetupCard::tr("Package name"), model->packageName(), QStringLiteral("com.example.app"),
            [model](const QString &text) { model->setPackageName(text); }, card));
        card->addWidget(field(GitSetupCard::tr("Upload key alias"), model->keyAlias(), QStringLiteral("upload"),
            [model](const QString &text) { model->setKeyAlias(text); }, card));
        card->addWidget(field(GitSetupCard::tr("Keystore password"), model->storePassword(), QString(),
            [model](const QString &text) { model->setStorePassword(text); }, card, true));
        const QString keystore = model->keystoreFileName().value_or(GitSetupCard::tr("No upload keystore yet"));
        const bool wrong = model->keystoreCheck() == KeystoreCheck::Result::wrongPassword;
        card->addWidget(line(wrong ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("key.fill"),
            wrong ? BrandPalette::systemOrange : BrandPalette::brandViolet, keystore, card));
        return card;
    }
    card->addWidget(new CardHeader(GitSetupCard::tr("App Store build"), QStringLiteral("apple.logo"), false, card));
    card->addWidget(field(GitSetupCard::tr("Xcode scheme"), model->scheme(), QStringLiteral("MyApp"),
        [model](const QString &text) { model->setScheme(text); }, card));
    card->addWidget(field(GitSetupCard::tr("Bundle ID"), model->bundleID(), QStringLiteral("com.example.app"),
        [model](const QString &text) { model->setBundleID(text); }, card));
    card->addWidget(field(GitSetupCard::tr("Apple Team ID"), model->teamID(), model->effectiveTeamID(),
        [model](const QString &text) { model->setTeamID(text); }, card));
    if (model->signing() == ReleaseSigning::automatic) {
        card->addWidget(line(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen,
            GitSetupCard::tr("Signing is automatic: the certificate and profile come from App Store Connect."), card));
    } else {
        auto filePick = [this, model](const QString &title, const QStringList &filters, bool certificate) {
            FilePicker::Request request;
            request.title = title;
            request.nameFilters = filters;
            QPointer<GitSetupCard> guard(model);
            FilePicker::pick(this, request, [guard, certificate](const QList<QUrl> &urls) {
                if (!guard || urls.isEmpty())
                    return;
                if (certificate)
                    guard->importCertificate(urls.first().toLocalFile());
                else
                    guard->importProfile(urls.first().toLocalFile());
            });
        };
        auto *certificateRow = new QHBoxLayout();
        certificateRow->addWidget(line(QStringLiteral("doc.text.fill"), BrandPalette::brandViolet,
                                      model->p12FileName().value_or(GitSetupCard::tr("No certificate chosen")), card),
            1);
        auto *chooseCertificate = new BrandSecondaryButton(GitSetupCard::tr("Choose…"), false, card);
        connect(chooseCertificate, &QPushButton::clicked, this, [filePick] {
            filePick(GitSetupCard::tr("Choose the distribution certificate"),
                {GitSetupCard::tr("Certificates (*.p12 *.pfx)")}, true);
        });
        certificateRow->addWidget(chooseCertificate);
        card->contentLayout()->addLayout(certificateRow);
        card->addWidget(field(GitSetupCard::tr("Certificate password"), model->p12Password(), QString(),
            [model](const QString &text) { model->setP12Password(text); }, card, true));
        auto *profileRow = new QHBoxLayout();
        profileRow->addWidget(line(QStringLiteral("doc.text.fill"), BrandPalette::brandViolet,
                                  model->profileFileName().value_or(GitSetupCard::tr("No profile chosen")), card),
            1);
        auto *chooseProfile = new BrandSecondaryButton(GitSetupCard::tr("Choose…"), false, card);
        connect(chooseProfile, &QPushButton::clicked, this, [filePick] {
            filePick(GitSetupCard::tr("Choose the provisioning profile"),
                {GitSetupCard::tr("Provisioning profiles (*.mobileprovision *.provisionprofile)")}, false);
        });
        profileRow->addWidget(chooseProfile);
        card->contentLayout()->addLayout(profileRow);
        if (const auto error = model->signingError())
            card->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, *error, card));
    }
    return card;
}

QWidget *GitSetupCardWidget::footer()
{
    GitSetupCard *model = m_model;
    auto *holder = new QWidget(m_content);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (model->askingPackagesToken()) {
        auto *question = new GlassCard(12, 12, holder);
        question->addWidget(KitLabels::make(GitSetupCard::tr("Send your GitHub token for the private packages?"),
            TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, question));
        question->addWidget(KitLabels::wrapping(
            GitSetupCard::tr("The build needs to fetch %1. Your account's token goes into this repository's secrets as "
                             "PACKAGES_TOKEN, and it can read and write every repository your account can. A read-only "
                             "token for those repositories is safer.")
                .arg(model->privatePackageRepositories().join(QStringLiteral(", "))),
            TextStyle::caption, BrandPalette::textSecondary, std::nullopt, question));
        auto *buttons = new QHBoxLayout();
        auto *no = new BrandSecondaryButton(GitSetupCard::tr("Don't Send It"), false, question);
        auto *yes = new BrandSecondaryButton(GitSetupCard::tr("Send My Token"), true, question);
        connect(no, &QPushButton::clicked, model, [model] { model->answerPackagesToken(false); });
        connect(yes, &QPushButton::clicked, model, [model] { model->answerPackagesToken(true); });
        buttons->addStretch();
        buttons->addWidget(no);
        buttons->addWidget(yes);
        question->contentLayout()->addLayout(buttons);
        layout->addWidget(question);
    }
    auto *connectButton = new BrandButton(GitSetupCard::tr("Connect this repository"), BrandButtonStyle {}, holder);
    connectButton->setEnabled(model->canConnect());
    connect(connectButton, &QPushButton::clicked, model, [model] { model->startConnect(); });
    layout->addWidget(connectButton);
    m_connect = connectButton;
    auto *caption = KitLabels::wrapping(model->footerCaption(), TextStyle::caption,
        model->missingInput() ? BrandPalette::textSecondary : BrandPalette::textTertiary, std::nullopt, holder);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    m_caption = caption;
    // A run that stops before its steps exist says why here.
    if (const auto preparing = model->preparingSigning()) {
        auto *row = new QWidget(holder);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addStretch();
        rowLayout->addWidget(new Spinner(12, row));
        rowLayout->addWidget(KitLabels::make(*preparing, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, row));
        rowLayout->addStretch();
        layout->addWidget(row);
    }
    if (const auto error = model->runError()) {
        auto *label = KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, holder);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    return holder;
}

QWidget *GitSetupCardWidget::limitCard()
{
    GitSetupCard *model = m_model;
    auto *limit = new GlassCard(16, 16, m_content);
    limit->addWidget(new CardHeader(GitSetupCard::tr("Apple's certificate limit is reached"),
        QStringLiteral("exclamationmark.triangle.fill"), false, limit));
    limit->addWidget(KitLabels::wrapping(
        GitSetupCard::tr("Your team already holds %1 distribution certificates, which is Apple's limit. Revoke one you no "
                         "longer use and setup will create a fresh one. Never revoke a certificate an app you've already "
                         "shipped still depends on: if you're unsure, import a certificate instead.")
            .arg(model->certificatesAtLimit().size()),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, limit));
    for (const auto &certificate : model->certificatesAtLimit()) {
        auto *row = new QWidget(limit);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(certificate.name, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row));
        QStringList detail;
        if (certificate.isOurs)
            detail << GitSetupCard::tr("Created by this app");
        if (certificate.expirationDate)
            detail << GitSetupCard::tr("Expires %1").arg(QLocale().toString(certificate.expirationDate->date(), QLocale::ShortFormat));
        if (!certificate.serialNumber.isEmpty())
            detail << certificate.serialNumber;
        texts->addWidget(KitLabels::make(detail.join(QStringLiteral(" · ")), TextStyle::caption2, BrandPalette::textTertiary,
            std::nullopt, row));
        layout->addLayout(texts, 1);
        if (model->revoking() == certificate.id) {
            layout->addWidget(new Spinner(12, row));
        } else {
            auto *revoke = new BrandSecondaryButton(GitSetupCard::tr("Revoke"), false, row);
            revoke->setEnabled(!model->revoking());
            connect(revoke, &QPushButton::clicked, model, [model, certificate] { model->askToRevoke(certificate); });
            layout->addWidget(revoke);
        }
        limit->addWidget(row);
    }
    if (model->confirmingRevoke()) {
        auto *question = new GlassCard(12, 12, limit);
        question->addWidget(KitLabels::make(model->revokeConfirmationTitle(), TextStyle::callout, BrandPalette::textPrimary,
            QFont::DemiBold, question));
        question->addWidget(KitLabels::wrapping(model->revokeConfirmationMessage(), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, question));
        auto *buttons = new QHBoxLayout();
        auto *cancel = new BrandSecondaryButton(GitSetupCard::tr("Cancel"), false, question);
        auto *confirm = new BrandSecondaryButton(GitSetupCard::tr("Revoke"), true, question);
        connect(cancel, &QPushButton::clicked, model, [model] { model->cancelRevoke(); });
        connect(confirm, &QPushButton::clicked, model, [model] { model->confirmRevoke(); });
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        question->contentLayout()->addLayout(buttons);
        limit->addWidget(question);
    }
    auto *instead = new BrandSecondaryButton(GitSetupCard::tr("Import a certificate instead"), false, limit);
    connect(instead, &QPushButton::clicked, model, [model] { model->importInsteadOfRevoking(); });
    limit->addWidget(instead);
    return limit;
}

QWidget *GitSetupCardWidget::progressCard()
{
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(GitSetupCard::tr("Wiring up %1")
                                       .arg(model->selectedRepo() ? model->selectedRepo()->fullName : GitSetupCard::tr("the repository")),
        QStringLiteral("gearshape"), false, card));
    std::optional<QString> firstFailure;
    for (const auto &step : model->steps()) {
        const auto status = model->status(step.key);
        auto *row = new QWidget(card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(12);
        switch (status.kind()) {
        case GitHubPipelineSetup::StepStatus::Kind::done:
            layout->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 14, row), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::running:
            layout->addWidget(new Spinner(14, row), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::pending:
            layout->addWidget(new SymbolIcon(QStringLiteral("circle"), BrandPalette::textTertiary, 14, row), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::failed:
            layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14, row), 0, Qt::AlignTop);
            break;
        }
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(step.title, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row));
        if (status.kind() == GitHubPipelineSetup::StepStatus::Kind::failed) {
            auto *message = KitLabels::wrapping(status.message(), TextStyle::caption, BrandPalette::systemRed, std::nullopt, row);
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(message);
            if (!firstFailure)
                firstFailure = status.message();
        }
        layout->addLayout(texts, 1);
        card->addWidget(row);
    }
    if (const auto preparing = model->preparingSigning()) {
        auto *row = new QWidget(card);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(new Spinner(12, row));
        rowLayout->addWidget(KitLabels::make(*preparing, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, row), 1);
        card->addWidget(row);
    }
    if (const auto error = model->runError())
        card->addWidget(KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, card));
    if (!model->isRunning() && (firstFailure || model->runError())) {
        auto *back = new BrandSecondaryButton(GitSetupCard::tr("Back to the settings"), false, card);
        connect(back, &QPushButton::clicked, model, [model] { model->backToSettings(); });
        card->addWidget(back);
    }
    return card;
}
