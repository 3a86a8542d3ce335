/*
 * Builds the setup card's widgets from a GitSetupCard model and keeps them in step with it. The
 * model's changed signal leads to sync(), which opens a wizard or save panel if the model asks for
 * one, then compares a text digest of the model with the one last drawn. A different digest means
 * all the content is built anew; an equal one means a small update of the connect button and its
 * caption. Clicks go back into the model, whose next change brings the new look. While the model
 * has steps the progress view is shown, otherwise the settings cards are.
 */
#include "app/ui/git/GitSetupCardWidget.h"

#include "app/model/CredentialSet.h"
#include "app/model/Project.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardParts.h"
#include "app/ui/git/RepoPickerSheet.h"
#include "app/ui/git/RepoPickerSheetWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/HomePath.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>

using namespace GitSetupCardParts;

// The model must not be null: it is used here without a check. The methods that can run later test
// m_model first or are reached through one that does.
GitSetupCardWidget::GitSetupCardWidget(GitSetupCard *model, WizardHost wizardHost, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
    , m_wizardHost(std::move(wizardHost))
{
    // Qt's parent ownership makes this widget delete the model along with itself, so whoever made
    // the model must not delete it as well or give it another owner.
    model->setParent(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Paints nothing of its own: it reaches into what holds it for the glows of the buttons on its
    // edge, as plain containers do.
    CapsuleLayout::holdsGlows(this);
    connect(model, &GitSetupCard::changed, this, &GitSetupCardWidget::sync);
    // The first content is built directly and not through sync(), so a wizard or save request
    // already pending in the model waits for the next changed signal.
    rebuild();
}

// Show events can come many times in a widget's life, for instance when a minimised window is
// restored, so appear() has to cope with repeated calls.
void GitSetupCardWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->appear();
}

// Joins the model state the content is built from into one string, so that sync() can tell by a
// single comparison whether a rebuild is due. Anything a card draws or branches on must be added
// here, or its change stays off screen until something else alters the string. The exceptions are
// the values sync() updates in place: whether connecting is possible, and the footer caption with
// its colour.
QString GitSetupCardWidget::shape() const
{
    // There is no null check here, so callers test m_model before they ask for the shape.
    const GitSetupCard &card = *m_model;
    QStringList parts;
    // Flags and enums go in as numbers: a running card with three steps starts with "3|1". A
    // missing optional becomes an empty string or a fixed number. For the large file contents only
    // their presence is noted, which keeps the string short.
    parts << QString::number(card.steps().size()) << QString::number(card.isRunning())
          << (card.selectedRepo() ? card.selectedRepo()->fullName + card.selectedRepo()->defaultBranch
                                          + QString::number(card.selectedRepo()->canPush)
                                  : QString())
          << QString::number(card.confidence() ? int(*card.confidence()) : -1) << card.accountMenuLabel()
          << QString::number(card.loadingRepos()) << QString::number(card.repos().size())
          << card.repoError().value_or(QString()) << card.folderPath().value_or(QString())
          << QString::number(card.askingPackagesToken()) << card.runError().value_or(QString())
          << QString::number(card.runKeyring() ? int(*card.runKeyring()) : 0)
          << card.preparingSigning().value_or(QString()) << QString::number(card.certificatesAtLimit().size())
          << QString::number(int(card.signing())) << card.p12FileName().value_or(QString())
          << QString::number(card.p12Base64().isEmpty()) << QString::number(card.profileBase64().isEmpty())
          << card.profileName() << card.profileFileName().value_or(QString())
          << card.keystoreFileName().value_or(QString()) << QString::number(card.keystoreBase64().isEmpty())
          << QString::number(card.keystoreCheck() ? int(*card.keystoreCheck()) : -1)
          << QString::number(card.certificateCheck() ? int(*card.certificateCheck()) : -1)
          << QString::number(card.checkingCertificate())
          << card.keystoreError().value_or(QString()) << QString::number(card.isCreatingKeystore())
          << QString::number(card.keyringDoubt() ? int(*card.keyringDoubt()) : 0)
          << card.revoking().value_or(QString()) << card.signingError().value_or(QString())
          << card.folderProblem().value_or(QString()) << QString::number(card.scanning())
          << QString::number(card.checkingSigning()) << QString::number(card.showAdvanced())
          << (card.confirmingRevoke() ? card.confirmingRevoke()->id : QString())
          << (card.ascCredentialID() ? card.ascCredentialID()->toString() : QString())
          << (card.playCredentialID() ? card.playCredentialID()->toString() : QString())
          << QString::number(card.ascCredentials().size()) << QString::number(card.playCredentials().size())
          << (card.iosProject() ? card.iosProject()->id() : QString())
          << (card.androidProject() ? card.androidProject()->id() : QString())
          << QString::number(card.iosProjects().size()) << QString::number(card.androidProjects().size())
          << card.teamIDPlaceholder() << card.keyAlias();
    // With no signing check nothing is added, so a check that arrives lengthens the string and
    // leads to a rebuild by its mere presence.
    if (card.signingCheck())
        parts << card.signingCheck()->verdict.text << QString::number(int(card.signingCheck()->verdict.kind))
              << QString::number(card.signingCheck()->distributionCertificates);
    for (const auto &row : card.needRows())
        parts << QString::number(int(row.status)) + row.detail;
    // The platform is written ahead of its values, so the same values under another platform still
    // give a different string. The row labels are left out: the values alone decide.
    for (const ReleasePlatform platform : card.platforms()) {
        parts << rawValue(platform);
        for (const auto &[label, value] : card.buildValueRows(platform))
            parts << value;
    }
    for (const auto &link : card.localPackages())
        parts << link.relativePath + link.repoFullName + QString::number(link.isPrivate);
    // Key and status kind together, so a step that goes from running to done swaps its spinner for
    // a check mark at the next sync.
    for (const auto &step : card.steps())
        parts << step.key + QString::number(int(card.status(step.key).kind()));
    return parts.join(QLatin1Char('|'));
}

// Runs on each change of the model. The light path at the end leaves the existing widgets alone,
// so typing that only affects whether connecting is possible doesn't tear down the field being
// typed in.
void GitSetupCardWidget::sync()
{
    if (!m_model)
        return;
    // Both requests are handled before the shape is compared. Neither of them is part of the
    // shape, and the rebuild branch returns early, so placed further down they would be missed
    // whenever a rebuild happens too.
    presentWizardIfAsked();
    offerKeystoreSave();
    if (shape() != m_shape) {
        rebuild();
        return;
    }
    // The button and the caption exist only in the settings view with a repository selected, hence
    // the null tests.
    if (m_connect)
        m_connect->setEnabled(m_model->canConnect());
    if (m_caption) {
        m_caption->setText(m_model->footerCaption());
        // The colour has to follow the text: a caption shown while input is missing is stronger
        // than the plain one, just as footer() chooses it when it builds the label.
        KitLabels::setColor(m_caption, m_model->missingInput() ? BrandPalette::textSecondary : BrandPalette::textTertiary);
    }
}

// Replaces the whole content with a new frame for the current state. Widgets made by the card
// methods live only until the next rebuild, so pointers to them must not be relied on across one.
void GitSetupCardWidget::rebuild()
{
    if (!m_model)
        return;
    // The field being typed in gets its focus back in the new content.
    QString focusedField;
    // The focus is read before the old content is hidden, because hiding a widget takes the focus
    // away from it. Only a line edit inside the old content counts; one elsewhere in the
    // application is left alone.
    int cursor = -1;
    if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()); edit && m_content && m_content->isAncestorOf(edit)) {
        // Climbs from the edit towards the content until it meets an object name starting with
        // "field:". That name must be the same in the new content for the focus to find its way
        // back; an edit with no such name above it loses the focus.
        for (QWidget *up = edit; up && up != m_content; up = up->parentWidget()) {
            if (up->objectName().startsWith(QLatin1String("field:"))) {
                focusedField = up->objectName();
                cursor = edit->cursorPosition();
                break;
            }
        }
    }
    // Recorded before the cards are made, so a change signalled during the building is compared
    // with the state being drawn and not with the previous one.
    m_shape = shape();
    if (m_content) {
        // Out of the layout and off screen now; deleted once the current event is done.
        m_column->removeWidget(m_content);
        m_content->hide();
        // The rebuild may have been set off by a click on a button inside this very content.
        // Deleting it at once would destroy the sender while its signal is still being delivered.
        m_content->deleteLater();
    }
    m_content = new QFrame(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    // Steps and settings exclude each other: as soon as the model has a step, the settings cards
    // are gone, and they return once the list is empty again.
    if (!m_model->steps().isEmpty()) {
        stack->addWidget(progressCard());
    } else {
        stack->addWidget(needsCard());
        stack->addWidget(repositoryCard());
        // Build settings and the connect button depend on a repository, so without one the view
        // ends after the repository card.
        if (m_model->selectedRepo()) {
            for (const ReleasePlatform platform : m_model->platforms())
                stack->addWidget(buildCard(platform));
            if (!m_model->localPackages().isEmpty())
                stack->addWidget(localPackagesCard());
            stack->addWidget(buildDetailsCard());
            stack->addWidget(footer());
        }
    }
    // Stands outside the branch above, so the certificate limit appears under the progress card as
    // well as under the settings.
    if (!m_model->certificatesAtLimit().isEmpty())
        stack->addWidget(limitCard());
    // Takes up spare height at the bottom, so short content stays at the top and the cards aren't
    // pulled apart.
    stack->addStretch();
    m_column->addWidget(m_content);
    if (!focusedField.isEmpty()) {
        if (auto *holder = m_content->findChild<QWidget *>(focusedField)) {
            if (auto *edit = holder->findChild<QLineEdit *>()) {
                edit->setFocus();
                // The new text may be shorter than the old: a cursor at 12 in a text that now has
                // 8 characters lands at 8.
                edit->setCursorPosition(qMin(cursor, int(edit->text().size())));
            }
        }
    }
}

// Opens the credential wizard when the model names a store and no wizard is up yet. Being called
// on each change, it relies on m_wizard to keep a second sheet from opening over the first.
// Without a host function nothing happens.
void GitSetupCardWidget::presentWizardIfAsked()
{
    GitSetupCard *model = m_model;
    if (!model->wizardStore() || m_wizard || !m_wizardHost)
        return;
    WizardRequest request;
    request.store = *model->wizardStore();
    const auto &project = model->project();
    // The identifier depends on the store: the bundle ID for App Store Connect, the package name
    // otherwise, and nothing at all without a project.
    const std::optional<QString> identifier = !project ? std::nullopt
        : request.store == CredentialType::appStoreConnect ? project->bundleID()
                                                            : project->packageName();
    // An empty identifier counts as a missing one. A project that has a name but an empty bundle
    // ID therefore still makes the wizard ask for the app, with appName filled in.
    request.asksForApp = !identifier || identifier->isEmpty();
    request.appName = project ? project->name() : QString();
    // The callbacks may be called after the card is gone. The guarded pointer is null by then, and
    // they do nothing.
    QPointer<GitSetupCard> guard(model);
    request.onComplete = [guard](std::shared_ptr<CredentialSet> saved) {
        if (guard)
            guard->wizardFinished(saved);
    };
    QPointer<GitSetupCardWidget> self(this);
    // Reads m_wizard when it is called, not when it is made: the wizard doesn't exist yet at this
    // point, as the host needs the finished request to create it.
    request.dismiss = [self] {
        if (self && self->m_wizard)
            SheetHost::of(self)->dismiss(self->m_wizard);
    };
    QWidget *wizard = m_wizardHost(std::move(request));
    // A host that returns no widget leaves m_wizard unset, so the next change of the model tries
    // again if the store is still asked for.
    if (!wizard)
        return;
    // Set before the sheet is presented, so that a change arriving in the meantime finds a wizard
    // already there.
    m_wizard = wizard;
    SheetHost *host = SheetHost::of(this);
    // Closed by any means: the card forgets the store. The connection goes with the wizard.
    connect(host, &SheetHost::dismissed, wizard, [guard, wizard](QWidget *content) {
        // The host reports each sheet it closes, so the content is compared first. The model is
        // told only if it still has a store set, which leaves out a wizard whose request was
        // already cleared.
        if (content == wizard && guard && guard->wizardStore())
            guard->wizardDismissed();
    });
    host->present(wizard, SheetHost::Size {QSize(640, 720), QSize(600, 480)}, this);
}

// Shows the repository list as a sheet. The picker gets a snapshot of the model's list, access and
// selection, and the connections below keep that snapshot current and report back when the sheet
// closes.
void GitSetupCardWidget::openRepositoryPicker()
{
    GitSetupCard *model = m_model;
    // Set before the sheet opens and taken back in the dismissed handler, so the two must stay
    // paired, whichever way the sheet is closed.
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
    // The sheet may already be destroyed when the picker asks to be dismissed, so the request goes
    // through a guarded pointer.
    QPointer<QWidget> shown(sheet);
    // The sheet follows the card's list when it is loaded again.
    connect(model, &GitSetupCard::changed, picker, [guard, picker] {
        if (guard)
            picker->update(guard->repos(), guard->privateAccess(), guard->selectedRepo());
    });
    connect(picker, &RepoPickerSheet::dismissRequested, this, [this, shown] {
        if (shown)
            SheetHost::of(this)->dismiss(shown);
    });
    // Closed by any means (Escape too): the card knows the picker is gone.
    connect(SheetHost::of(this), &SheetHost::dismissed, sheet, [guard, sheet](QWidget *content) {
        if (content == sheet && guard)
            guard->setPickingRepo(false);
    });
    SheetHost::of(this)->present(sheet, SheetHost::Size {QSize(640, 620), QSize(600, 480)}, this);
}

// Asks for a file and hands its local path to the callback. A cancelled or empty choice, or a card
// model that has gone meanwhile, means the callback isn't called. If several files come back, the
// first one is used.
void GitSetupCardWidget::chooseFile(
    const QString &title, const QStringList &filters, std::function<void(const QString &)> chosen)
{
    FilePicker::Request request;
    request.title = title;
    request.nameFilters = filters;
    QPointer<GitSetupCard> guard(m_model);
    FilePicker::pick(this, request, [guard, chosen](const QList<QUrl> &urls) {
        if (guard && !urls.isEmpty())
            chosen(urls.first().toLocalFile());
    });
}

// Asks where to save a newly created keystore. sync() calls this on each change, so m_offeredSave
// remembers which keystore was last offered and keeps the panel from opening again for it.
void GitSetupCardWidget::offerKeystoreSave()
{
    GitSetupCard *model = m_model;
    if (!model->isExportingKeystore()) {
        // Once the export is over the memory is wiped, so the same keystore can be offered again
        // if the model starts another export.
        m_offeredSave.clear();
        return;
    }
    // Once per created keystore: a cancelled panel never reports back, so a later create must
    // still be offered.
    if (m_offeredSave == model->keystoreBase64())
        return;
    // Noted before the panel opens. With keystore A on offer, further changes stop at the test
    // above; when B replaces it the contents differ and a new panel opens.
    m_offeredSave = model->keystoreBase64();
    FilePicker::SaveRequest request;
    request.title = GitSetupCard::tr("Save the new upload keystore");
    request.fileName = model->keystoreFileName().value_or(QStringLiteral("upload.jks"));
    QPointer<GitSetupCard> guard(model);
    FilePicker::chooseSaveLocation(this, request, [guard](const QString &path) {
        if (guard)
            guard->exportKeystore(path);
    });
}

// --- Repository card -----------------------------------------------------------------------------

QWidget *GitSetupCardWidget::repositoryHeader(QWidget *parent)
{
    GitSetupCard *model = m_model;
    auto *header = new QWidget(parent);
    auto *layout = row(header, 8);
    // The title takes the stretch, which pushes the account menu to the right edge.
    layout->addWidget(new CardHeader(GitSetupCard::tr("Repository"), QStringLiteral("arrow.triangle.branch"), false, header), 1);
    if (model->showsAccountMenu()) {
        auto *menuButton = new PlainTextButton(model->accountMenuLabel(), TextStyle::caption, BrandPalette::brandViolet, std::nullopt, header);
        menuButton->setSymbol(QStringLiteral("chevron.down"));
        // The button owns its menu, so a rebuild that drops the button drops the menu with it.
        auto *menu = new QMenu(menuButton);
        for (const auto &account : model->accounts()) {
            QAction *item = menu->addAction(GitSetupCard::accountItemLabel(*account));
            QPointer<GitSetupCard> guard(model);
            connect(item, &QAction::triggered, model, [guard, account] {
                if (guard)
                    guard->chooseAccount(account);
            });
        }
        // popup() returns at once, where exec() would run a nested event loop inside the click.
        // The point (0, height) in button coordinates puts the menu right below its left edge.
        connect(menuButton, &QAbstractButton::clicked, menuButton,
            [menuButton, menu] { menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
        layout->addWidget(menuButton, 0, Qt::AlignVCenter);
    }
    return header;
}

// The folder part is shown in every state. Below it exactly one of four branches is drawn, and
// their order matters: loading hides an earlier error or selection, and an error hides a selected
// repository.
QWidget *GitSetupCardWidget::repositoryCard()
{
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(repositoryHeader(card));
    card->contentLayout()->addLayout(folderArea(card));
    const QString projectName = model->project() ? model->project()->name() : QString();
    if (model->loadingRepos()) {
        card->addWidget(
            busyLine(GitSetupCard::tr("Looking for %1 on GitHub…").arg(projectName), TextStyle::callout, card));
    } else if (const auto error = model->repoError()) {
        card->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemRed, *error,
            TextStyle::callout, card));
        auto *retry = new BrandSecondaryButton(GitSetupCard::tr("Try again"), false, card);
        // The model is also the context object of the connection, so the connection ends when the
        // model does and the plain pointer is never used after that. The other buttons that
        // capture the model directly rely on the same.
        connect(retry, &QPushButton::clicked, model, [model] { model->loadRepos(true); });
        card->addWidget(leading(retry, card));
    } else if (const auto repo = model->selectedRepo()) {
        auto *layout = new QHBoxLayout();
        layout->setSpacing(12);
        layout->addWidget(new SymbolIcon(QStringLiteral("shippingbox.fill"), BrandPalette::brandViolet, 16, card));
        auto *texts = new QWidget(card);
        auto *textsLayout = column(texts, 2);
        textsLayout->addWidget(middleElided(repo->fullName, TextStyle::callout, BrandPalette::textPrimary, texts, QFont::DemiBold));
        textsLayout->addWidget(KitLabels::make(GitSetupCard::tr("Branch %1").arg(repo->defaultBranch), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, texts));
        layout->addWidget(texts, 1, Qt::AlignVCenter);
        auto *change = new BrandSecondaryButton(GitSetupCard::tr("Change"), false, card);
        CapsuleLayout::byCapsule(change);
        connect(change, &QPushButton::clicked, this, &GitSetupCardWidget::openRepositoryPicker);
        layout->addWidget(change);
        card->contentLayout()->addLayout(layout);
        // An empty confidence never equals fuzzy, so no hint appears without a match rating. This
        // hint and the one about push access are independent and can both be shown.
        if (model->confidence() == RepoMatcher::Confidence::fuzzy)
            card->addWidget(KitLabels::wrapping(
                GitSetupCard::tr("This is the closest match to %1. Change it if it's the wrong repository.").arg(projectName),
                TextStyle::caption, BrandPalette::systemOrange, std::nullopt, card));
        if (!repo->canPush)
            card->addWidget(KitLabels::wrapping(
                GitSetupCard::tr("This account can't push to %1, so the workflow can't be committed. Pick a repository "
                                 "you have write access to.")
                    .arg(repo->fullName),
                TextStyle::caption, BrandPalette::systemOrange, std::nullopt, card));
    } else {
        card->addWidget(KitLabels::wrapping(
            GitSetupCard::tr("We couldn't find a repository named like %1. Pick the one this app lives in.").arg(projectName),
            TextStyle::callout, BrandPalette::textSecondary, std::nullopt, card));
        auto *choose = new BrandButton(GitSetupCard::tr("Choose a repository"), BrandButtonStyle {}, card);
        choose->setSymbol(QStringLiteral("magnifyingglass"));
        // Fills the width of the card while the height stays at the button's own size hint.
        choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(choose, &QPushButton::clicked, this, &GitSetupCardWidget::openRepositoryPicker);
        card->addWidget(choose);
    }
    return card;
}

// Laid out in the repository card's own layout, like the rows of the other cards: the folder
// button stands by its capsule.
QVBoxLayout *GitSetupCardWidget::folderArea(QWidget *card)
{
    GitSetupCard *model = m_model;
    auto *areaLayout = new QVBoxLayout();
    areaLayout->setSpacing(12);
    auto *folderLayout = new QHBoxLayout();
    folderLayout->setSpacing(12);
    folderLayout->addWidget(new SymbolIcon(model->folderPath() ? QStringLiteral("folder.fill") : QStringLiteral("folder.badge.plus"),
                                BrandPalette::brandViolet, 16, card),
        0, Qt::AlignTop);
    auto *folderTexts = new QVBoxLayout();
    folderTexts->setSpacing(2);
    folderTexts->addWidget(KitLabels::make(GitSetupCard::tr("Code on this computer"), TextStyle::callout,
        BrandPalette::textPrimary, QFont::DemiBold, card));
    folderTexts->addWidget(KitLabels::wrapping(model->folderPath()
            ? abbreviateHomePath(*model->folderPath())
            : GitSetupCard::tr("Choose the folder your code is in. We find the repository from it, and Release commits, "
                               "merges, tags and builds from it for you."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    folderLayout->addLayout(folderTexts, 1);
    auto *chooseFolder = new BrandSecondaryButton(
        model->folderPath() ? GitSetupCard::tr("Change") : GitSetupCard::tr("Choose folder"), false, card);
    CapsuleLayout::byCapsule(chooseFolder);
    // The folder can't be changed during a run. The running flag is part of the shape, so the
    // button is rebuilt in its other state when the run starts or ends.
    chooseFolder->setEnabled(!model->isRunning());
    connect(chooseFolder, &QPushButton::clicked, this, [this, model] {
        // The old problem is dropped when the panel is opened, not when a folder is chosen, so it
        // is cleared even if the user cancels.
        model->clearFolderProblem();
        FilePicker::Request request;
        request.mode = FilePicker::Mode::folders;
        request.title = GitSetupCard::tr("Choose the folder with the code for %1")
                            .arg(model->project() ? model->project()->name() : QString());
        // Starts at the current folder. With none set the directory is an empty string.
        request.directory = model->folderPath().value_or(QString());
        request.acceptLabel = GitSetupCard::tr("Use this folder");
        request.canCreateFolders = false;
        QPointer<GitSetupCard> guard(model);
        FilePicker::pick(this, request, [guard](const QList<QUrl> &urls) {
            // The choice goes to the model's check and isn't written as the folder path here. If
            // the check finds a problem, folderProblem() brings it back into the warning line
            // below.
            if (guard && !urls.isEmpty())
                guard->checkCodeFolder(urls.first().toLocalFile());
        });
    });
    folderLayout->addWidget(chooseFolder, 0, Qt::AlignTop);
    areaLayout->addLayout(folderLayout);
    if (const auto problem = model->folderProblem())
        areaLayout->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, *problem,
            TextStyle::caption, card));
    areaLayout->addWidget(MediaParts::divider(card));
    return areaLayout;
}

// --- Footer, progress and the certificate limit --------------------------------------------------

QWidget *GitSetupCardWidget::footer()
{
    GitSetupCard *model = m_model;
    auto *holder = new QFrame(m_content);
    auto *layout = column(holder, 8);
    // Taken from the same default style the connect button is made with, so the room reserved for
    // the glow matches what the button paints. Changing one style means changing the other.
    const QMargins glow = BrandButtonStyle {}.margins();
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
        // Both answers go to the model, which then decides whether the question is still asked.
        // The flag is part of the shape, so the question disappears with the rebuild that follows
        // its change.
        connect(no, &QPushButton::clicked, model, [model] { model->answerPackagesToken(false); });
        connect(yes, &QPushButton::clicked, model, [model] { model->answerPackagesToken(true); });
        buttons->addStretch();
        buttons->addWidget(no);
        buttons->addWidget(yes);
        question->contentLayout()->addLayout(buttons);
        layout->addWidget(question);
    }
    auto *connectButton = new BrandButton(GitSetupCard::tr("Connect this repository"), BrandButtonStyle {}, holder);
    connectButton->setSymbol(QStringLiteral("bolt.fill"));
    connectButton->setFillsWidth(true);
    CapsuleLayout::byCapsule(connectButton);
    // With the token question above it the button is no longer at the top edge of the footer, and
    // the extra room isn't added.
    if (!model->askingPackagesToken()) // first in the footer: the room for its glow above it
        CapsuleLayout::padForGlow(holder, glow, true, false);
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
        auto *progress = new QWidget(holder);
        auto *rowLayout = row(progress, 8);
        rowLayout->addStretch();
        rowLayout->addWidget(new Spinner(12, progress));
        rowLayout->addWidget(KitLabels::make(*preparing, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, progress));
        rowLayout->addStretch();
        layout->addWidget(progress);
    }
    if (const auto error = model->runError()) {
        auto *label = KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, holder);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    return holder;
}

// Lists the certificates that fill the team's limit and lets the user revoke one or import another
// instead. Revoking takes two clicks: the row's button makes the model ask, and the question drawn
// at the bottom carries it out.
QWidget *GitSetupCardWidget::limitCard()
{
    GitSetupCard *model = m_model;
    auto *limit = new GlassCard(16, 16, m_content);
    limit->addWidget(new CardHeader(GitSetupCard::tr("Apple won't issue another certificate"),
        QStringLiteral("exclamationmark.octagon.fill"), false, limit));
    limit->addWidget(KitLabels::wrapping(
        GitSetupCard::tr("Your team already holds %1 distribution certificates, which is Apple's limit. Revoke one you no "
                         "longer use and setup will create a fresh one. Never revoke a certificate an app you've already "
                         "shipped still depends on: if you're unsure, import a certificate instead.")
            .arg(model->certificatesAtLimit().size()),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, limit));
    for (const auto &certificate : model->certificatesAtLimit()) {
        auto *certificateRow = new QWidget(limit);
        auto *layout = row(certificateRow, 12);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(middleElided(certificate.name, TextStyle::callout, BrandPalette::textPrimary, certificateRow));
        // Only known parts are collected before they are joined, so a missing date leaves no stray
        // separator: ours with a serial number but no date reads "Created by this app · " and the
        // number.
        QStringList detail;
        if (certificate.isOurs)
            detail << GitSetupCard::tr("Created by this app");
        if (certificate.expirationDate)
            detail << GitSetupCard::tr("Expires %1").arg(GitSetupCard::expiryDate(*certificate.expirationDate));
        if (!certificate.serialNumber.isEmpty())
            detail << certificate.serialNumber;
        texts->addWidget(KitLabels::make(detail.join(QStringLiteral(" · ")), TextStyle::caption2, BrandPalette::textTertiary,
            std::nullopt, certificateRow));
        layout->addLayout(texts, 1);
        // One revocation at a time: if the second of three certificates is being revoked, its row
        // shows a spinner and the buttons of the first and third are disabled.
        if (model->revoking() == certificate.id) {
            layout->addWidget(new Spinner(12, certificateRow));
        } else {
            auto *revoke = new BrandSecondaryButton(GitSetupCard::tr("Revoke"), false, certificateRow);
            revoke->setDestructive(true);
            revoke->setEnabled(!model->revoking());
            // The certificate is captured by value, because the click comes long after this loop
            // and the model's list may have changed by then.
            connect(revoke, &QPushButton::clicked, model, [model, certificate] { model->askToRevoke(certificate); });
            layout->addWidget(revoke);
        }
        limit->addWidget(certificateRow);
    }
    // Drawn from the model's state and not as a dialog, so it survives rebuilds and goes away when
    // the model no longer has a certificate to confirm.
    if (model->confirmingRevoke()) {
        auto *question = new GlassCard(12, 12, limit);
        question->addWidget(KitLabels::make(model->revokeConfirmationTitle(), TextStyle::callout, BrandPalette::textPrimary,
            QFont::DemiBold, question));
        question->addWidget(KitLabels::wrapping(model->revokeConfirmationMessage(), TextStyle::caption,
            BrandPalette::textSecondary, std::nullopt, question));
        auto *buttons = new QHBoxLayout();
        auto *cancel = new BrandSecondaryButton(GitSetupCard::tr("Cancel"), false, question);
        auto *confirm = new BrandSecondaryButton(GitSetupCard::tr("Revoke"), false, question);
        confirm->setDestructive(true);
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
    limit->addWidget(leading(instead, limit));
    return limit;
}

// Draws one row per step with an icon for its state, then the preparing line, the run error and,
// after a failed run, the ways out. A failed step has its message under its title.
QWidget *GitSetupCardWidget::progressCard()
{
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(model->progressTitle(), QStringLiteral("gearshape.2"), false, card));
    std::optional<QString> firstFailure;
    for (const auto &step : model->steps()) {
        const auto status = model->status(step.key);
        auto *stepRow = new QWidget(card);
        auto *layout = row(stepRow, 12);
        layout->setContentsMargins(0, 2, 0, 2);
        // There is no default case, so a new status kind has to be given an icon here, or its row
        // begins without one.
        switch (status.kind()) {
        case GitHubPipelineSetup::StepStatus::Kind::done:
            layout->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 14, stepRow), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::running:
            layout->addWidget(new Spinner(14, stepRow), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::pending:
            layout->addWidget(new SymbolIcon(QStringLiteral("circle"), BrandPalette::textTertiary, 14, stepRow), 0, Qt::AlignTop);
            break;
        case GitHubPipelineSetup::StepStatus::Kind::failed:
            layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange, 14, stepRow), 0, Qt::AlignTop);
            break;
        }
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(KitLabels::make(step.title, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, stepRow));
        if (status.kind() == GitHubPipelineSetup::StepStatus::Kind::failed) {
            auto *message = KitLabels::wrapping(status.message(), TextStyle::caption, BrandPalette::systemRed, std::nullopt, stepRow);
            // Lets the user select the error text with the mouse, to copy it elsewhere.
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(message);
            // Only whether this is set matters below: it records that at least one step failed,
            // while the messages themselves are already in the rows.
            if (!firstFailure)
                firstFailure = status.message();
        }
        layout->addLayout(texts, 1);
        card->addWidget(stepRow);
    }
    if (const auto preparing = model->preparingSigning()) {
        auto *progress = new QWidget(card);
        auto *rowLayout = row(progress, 8);
        rowLayout->addWidget(new Spinner(12, progress));
        rowLayout->addWidget(KitLabels::make(*preparing, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, progress), 1);
        card->addWidget(progress);
    }
    if (const auto error = model->runError())
        card->addWidget(KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, card));
    // Buttons appear when the run has ended and something went wrong. If a step fails while others
    // still run, its message shows at once but the way back waits for the end. A run without
    // failures gets no buttons.
    if (!model->isRunning() && (firstFailure || model->runError())) {
        auto *buttons = new QWidget(card);
        auto *buttonRow = row(buttons, 8);
        // The keyring that kept the signing files from being kept: the way to open it, here.
        if (const auto keyring = model->runKeyring()) {
            auto *unlock = new BrandSecondaryButton(KeyringDoubt::actionTitle(*keyring), true, buttons);
            unlock->setObjectName(QStringLiteral("runKeyring"));
            connect(unlock, &QPushButton::clicked, model, [model] { model->actOnRunKeyring(); });
            buttonRow->addWidget(unlock);
        }
        auto *back = new BrandSecondaryButton(GitSetupCard::tr("Back to the settings"), false, buttons);
        connect(back, &QPushButton::clicked, model, [model] { model->backToSettings(); });
        buttonRow->addWidget(back);
        buttonRow->addStretch(1);
        card->addWidget(buttons);
    }
    return card;
}
