/*
 * Draws the form for a new release target and passes the user's input to the model. The
 * constructor builds the widgets once; after that sync() alone decides what they show, reading the
 * whole model again at each changed() signal. Edits and clicks go the other way, through the
 * model's setters, so the model and not the widgets holds the form's values. Showing the widget
 * starts the model with appear(). The connect sheet and the setup screen are opened from sync() as
 * well, through the functions in m_hosted, when the model's state asks for them.
 */
#include "app/ui/targets/AddReleaseTargetViewWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/targets/AddReleaseTargetView.h"

#include <QAbstractButton>
#include "app/ui/kit/SegmentedPicker.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Makes an empty menu field; setRows() fills it later. The accessible name is set on the field and
// on its inner row, because without a caption neither has a visible text that names it.
BrandMenuField *picker(const QString &name, const QString &label, QWidget *parent)
{
    // The section's header is the caption here, so the field shows none of its own.
    auto *field = new BrandMenuField(QString(), parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->row()->setAccessibleName(label);
    return field;
}

// Fills the field's menu with `rows` (`choose` gets the row's index when one is picked) and shows
// row `current`, or `placeholder` dimmed when it is -1 or a row that stands for no choice. The
// menu is rebuilt only when its rows differ, so an open menu survives a sync.
void setRows(BrandMenuField *field, const QStringList &rows, int current, const QString &placeholder,
    bool firstIsNone, std::function<void(int)> choose)
{
    // The rows are compared with what the menu holds now. When they are equal the old actions
    // stay, and with them the `choose` given when they were built, not the one passed this time. A
    // callback must therefore read the model when it is called and not capture lists or indexes
    // from one sync.
    QMenu *menu = field->menu();
    QStringList escaped;
    // In menu text a single ampersand marks a shortcut letter, so `R&D` is stored as `R&&D` to be
    // shown as written. The comparison below uses this escaped form because action->text() returns
    // the text as stored.
    for (const QString &row : rows)
        escaped << QString(row).replace(QLatin1Char('&'), QStringLiteral("&&"));
    QStringList shown;
    for (const QAction *action : menu->actions())
        shown << action->text();
    if (shown != escaped) {
        menu->clear();
        for (int i = 0; i < escaped.size(); ++i) {
            QAction *action = menu->addAction(escaped[i]);
            action->setCheckable(true);
            // The field is the context object, so the connection ends with it. The row's index is
            // copied into the callback and stays right because different rows always mean a
            // rebuilt menu.
            QObject::connect(action, &QAction::triggered, field, [choose, i] { choose(i); });
        }
    }
    const auto actions = menu->actions();
    // A click toggles a checkable action by itself, so the marks are set again for all rows.
    // setChecked() does not emit triggered(), so this cannot call `choose`.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == current);
    // With the rows None, A, B and firstIsNone set, current 0 shows the dimmed placeholder and 2
    // shows B. Without firstIsNone, row 0 is a real choice and only an index outside the list
    // gives the placeholder. The field gets the unescaped row.
    const bool none = current < 0 || current >= rows.size() || (firstIsNone && current == 0);
    field->setValue(none ? placeholder : rows[current], none);
}

} // namespace

AddReleaseTargetViewWidget::AddReleaseTargetViewWidget(AddReleaseTargetView *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("addReleaseTarget"));
    // The widget takes ownership: the model is deleted with it, so m_model stays valid in the
    // callbacks below.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title row with Continue in the primary place.
    auto *top = new QHBoxLayout();
    top->setContentsMargins(20, 16, 20, 12);
    top->addWidget(KitLabels::make(tr("New Release Target"), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this), 1);
    m_continue = new BrandButton(tr("Continue"), BrandButtonStyle {true, false}, this);
    m_continue->setObjectName(QStringLiteral("continue"));
    m_continue->setSymbol(QStringLiteral("arrow.right"));
    m_continue->setToolTip(tr("Continue"));
    connect(m_continue, &QPushButton::clicked, this, [this] { m_model->createTargets(); });
    top->addWidget(m_continue);
    outer->addLayout(top);
    outer->addWidget(MediaParts::divider(this));

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(18);

    // Platform.
    QLabel *unused = nullptr;
    // The segment order is fixed, iOS at 0 and Android at 1, and sync() relies on the same numbers
    // when it marks the selected one.
    column->addWidget(section(QStringLiteral("platformSection"), &unused,
        m_platforms = GitWidgets::segments(QStringLiteral("platform"), {tr("iOS"), tr("Android")}, [this](int index) {
            m_model->setPlatform(index == 0 ? ReleasePlatform::ios : ReleasePlatform::android);
        })));
    // section() hands back its header label through the pointer. Titles that never change are set
    // here once and the pointer is used again for the next section; only the identifier and
    // credential headers are kept, since sync() changes their text.
    unused->setText(tr("Platform"));

    // Account.
    auto *accountBox = new QWidget(content);
    auto *accountColumn = new QVBoxLayout(accountBox);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(8);
    m_account = picker(QStringLiteral("account"), tr("Account"), accountBox);
    accountColumn->addWidget(m_account);
    m_connectAnother = new BrandSecondaryButton(tr("Connect another account"), false, accountBox);
    m_connectAnother->setObjectName(QStringLiteral("connectAnother"));
    m_connectAnother->setSymbol(QStringLiteral("person.badge.plus"));
    m_connectFirst = new BrandSecondaryButton(tr("Connect GitHub"), false, accountBox);
    m_connectFirst->setObjectName(QStringLiteral("connectGitHub"));
    m_connectFirst->setSymbol(QStringLiteral("person.badge.plus"));
    // No keyring yet: what is missing, and Create Keyring in place of Connect GitHub.
    m_keyringNote = new SymbolLabel(QStringLiteral("lock.fill"), QString(), TextStyle::caption,
        BrandPalette::textSecondary, std::nullopt, accountBox);
    m_keyringNote->setObjectName(QStringLiteral("keyringNote"));
    accountColumn->addWidget(m_keyringNote);
    for (KitButton *button : {m_connectAnother, m_connectFirst}) {
        // Both buttons share one handler, and the choice is made at the click: while the model
        // reports a keyring doubt it acts on the keyring, otherwise it asks for the connect sheet.
        // sync() changes the text and symbol of m_connectFirst by the same test, so label and
        // action agree.
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_model->keyringDoubt())
                m_model->actOnKeyring();
            else
                m_model->setShowingConnect(true);
        });
        accountColumn->addWidget(button, 0, Qt::AlignLeft);
    }
    column->addWidget(section(QStringLiteral("accountSection"), &unused, accountBox));
    unused->setText(tr("GitHub Account"));

    // Repository.
    auto *repoBox = new QWidget(content);
    auto *repoColumn = new QVBoxLayout(repoBox);
    repoColumn->setContentsMargins(0, 0, 0, 0);
    repoColumn->setSpacing(8);
    m_repoLoading = new QWidget(repoBox);
    auto *loadingRow = new QHBoxLayout(m_repoLoading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new Spinner(12, m_repoLoading));
    loadingRow->addWidget(KitLabels::make(tr("Loading repositories\u2026"), TextStyle::body, BrandPalette::textSecondary));
    loadingRow->addStretch();
    repoColumn->addWidget(m_repoLoading);
    m_repoError = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QString(), TextStyle::callout,
        BrandPalette::systemRed, std::nullopt, repoBox);
    m_repoError->setObjectName(QStringLiteral("repoError"));
    repoColumn->addWidget(m_repoError);
    m_repoHint = new AIErrorHint({}, this);
    // The context is the same for every failure and is set once; sync() supplies the message.
    m_repoHint->setContext(ErrorContext(
        QStringLiteral("Listing the connected GitHub account's repositories while adding a release build target"),
        QStringLiteral("GitHub API")));
    m_repoHintWidget = new AIErrorHintWidget(m_repoHint, repoBox);
    repoColumn->addWidget(m_repoHintWidget);
    m_retry = new BrandSecondaryButton(tr("Retry"), false, repoBox);
    m_retry->setObjectName(QStringLiteral("retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->loadRepositories(); });
    repoColumn->addWidget(m_retry, 0, Qt::AlignLeft);
    m_repo = picker(QStringLiteral("repository"), tr("Repository"), repoBox);
    repoColumn->addWidget(m_repo);
    m_repoSection = section(QStringLiteral("repositorySection"), &unused, repoBox);
    unused->setText(tr("Repository"));
    column->addWidget(m_repoSection);

    // Project.
    auto *projectBox = new QWidget(content);
    auto *projectColumn = new QVBoxLayout(projectBox);
    projectColumn->setContentsMargins(0, 0, 0, 0);
    projectColumn->setSpacing(8);
    m_scanningRow = new QWidget(projectBox);
    auto *scanRow = new QHBoxLayout(m_scanningRow);
    scanRow->setContentsMargins(0, 0, 0, 0);
    scanRow->setSpacing(8);
    scanRow->addStretch();
    scanRow->addWidget(new Spinner(12, m_scanningRow));
    m_scanningText = KitLabels::make(QString(), TextStyle::body, BrandPalette::textSecondary, std::nullopt, m_scanningRow);
    // QLabel guesses by default whether a text is rich text. Plain text shows characters such as
    // `<` in the line as they are.
    m_scanningText->setTextFormat(Qt::PlainText);
    scanRow->addWidget(m_scanningText);
    scanRow->addStretch();
    projectColumn->addWidget(m_scanningRow);
    m_projectKind = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, projectBox);
    projectColumn->addWidget(m_projectKind);
    m_subProject = picker(QStringLiteral("subProject"), tr("App project"), projectBox);
    projectColumn->addWidget(m_subProject);
    m_manualPath = new BrandInputField(tr("Path in repo (blank = repo root)"), {}, projectBox);
    m_manualPath->setObjectName(QStringLiteral("manualPath"));
    connect(m_manualPath, &BrandInputField::textEdited, this, [this](const QString &text) { m_model->setManualSubPath(text); });
    projectColumn->addWidget(m_manualPath);
    // The section's footer label becomes m_scanNote, which sync() fills and hides when there is no
    // note.
    m_projectSection = section(QStringLiteral("projectSection"), &unused, projectBox, &m_scanNote);
    unused->setText(tr("Project"));
    column->addWidget(m_projectSection);

    // Identifier.
    auto *idBox = new QWidget(content);
    auto *idColumn = new QVBoxLayout(idBox);
    idColumn->setContentsMargins(0, 0, 0, 0);
    idColumn->setSpacing(8);
    auto *idRow = new QHBoxLayout();
    m_identifier = new BrandInputField(QString(), {}, idBox);
    m_identifier->setObjectName(QStringLiteral("identifier"));
    connect(m_identifier, &BrandInputField::textEdited, this, [this](const QString &text) { m_model->setIdentifier(text); });
    idRow->addWidget(m_identifier, 1);
    m_detecting = new Spinner(12, idBox);
    idRow->addWidget(m_detecting);
    idColumn->addLayout(idRow);
    m_match = new BrandSecondaryButton(tr("Match from App Store Connect"), false, idBox);
    m_match->setObjectName(QStringLiteral("matchApps"));
    connect(m_match, &QPushButton::clicked, this, [this] { m_model->loadAppStoreApps(); });
    idColumn->addWidget(m_match, 0, Qt::AlignLeft);
    m_ascApp = picker(QStringLiteral("ascApp"), tr("App Store Connect app"), idBox);
    idColumn->addWidget(m_ascApp);
    // This footer never changes, so a local pointer is enough.
    QLabel *idFooter = nullptr;
    m_identifierSection = section(QStringLiteral("identifierSection"), &m_identifierHeader, idBox, &idFooter);
    idFooter->setText(tr("Auto-detected from the repo when possible. Edit if needed."));
    column->addWidget(m_identifierSection);

    // Store credential.
    m_credential = picker(QStringLiteral("credential"), tr("Credential"), content);
    m_credentialSection = section(QStringLiteral("credentialSection"), &m_credentialHeader, m_credential);
    column->addWidget(m_credentialSection);

    // Name.
    m_name = new BrandInputField(tr("Target name"), {}, content);
    m_name->setObjectName(QStringLiteral("targetName"));
    connect(m_name, &BrandInputField::textEdited, this, [this](const QString &text) { m_model->setDisplayName(text); });
    m_nameSection = section(QStringLiteral("nameSection"), &unused, m_name);
    unused->setText(tr("Name"));
    column->addWidget(m_nameSection);
    column->addStretch();
    outer->addWidget(GitWidgets::scrollArea(GitWidgets::centred(content, 640)), 1);

    // The first sync() must come after all widgets are made, because it touches every one of them
    // without a null check. It fills the form with the model's state before any signal has come.
    connect(m_model, &AddReleaseTargetView::changed, this, &AddReleaseTargetViewWidget::sync);
    sync();
}

KitButton *AddReleaseTargetViewWidget::continueButton() const
{
    return m_continue;
}

// Stacks a header, the content and, when `footer` is given, a small note below it. `header` must
// not be null, as it is written without a test. The box is returned without a parent, so the
// caller has to add it to a layout, while adding the content to the box's own layout moves it
// under the box.
QWidget *AddReleaseTargetViewWidget::section(const QString &name, QLabel **header, QWidget *content, QLabel **footer)
{
    auto *box = new QWidget();
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *header = KitLabels::make(QString(), TextStyle::footnote, BrandPalette::textSecondary, QFont::DemiBold, box);
    layout->addWidget(*header);
    layout->addWidget(content);
    if (footer) {
        *footer = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, box);
        (*footer)->setTextFormat(Qt::PlainText);
        layout->addWidget(*footer);
    }
    return box;
}

void AddReleaseTargetViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->appear();
    // The credential picker may have been there, unseen, before the screen showed.
    sync();
}

void AddReleaseTargetViewWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding counts as the picker going away. At the next show with a repository chosen it appears
    // anew, and an empty credential choice can be filled again.
    m_credentialPickerShown = false;
}

// Copies the model's state into all widgets and may run at any time, so it keeps nothing from the
// last run except the picker and sheet members at its end. Sections open in steps: an account
// shows the repository section, and a chosen repository shows the rest.
void AddReleaseTargetViewWidget::sync()
{
    const bool ios = m_model->platform() == ReleasePlatform::ios;
    m_platforms->setSelected(ios ? 0 : 1);

    const auto accounts = m_model->githubAccounts();
    QStringList accountRows {tr("None")};
    // Row 0 is None, so account i sits in row i + 1: the second account, i = 1, is row 2, and
    // picking row 2 reads accounts[1]. The repository, app and credential menus count the same
    // way. An empty accountID() equals no id and leaves the index at 0.
    int accountIndex = 0;
    for (int i = 0; i < accounts.size(); ++i) {
        accountRows << AddReleaseTargetView::accountLabel(*accounts[i]);
        if (m_model->accountID() == accounts[i]->id())
            accountIndex = i + 1;
    }
    setRows(m_account, accountRows, accountIndex, tr("None"), true, [this](int index) {
        // The list is fetched again at the pick, because this callback may come from an earlier
        // sync. An index past the end of a list that has become shorter selects no account instead
        // of reading outside it.
        const auto accounts = m_model->githubAccounts();
        m_model->setAccountID(index > 0 && index <= accounts.size() ? std::optional(accounts[index - 1]->id()) : std::nullopt);
    });
    m_account->setVisible(!accounts.isEmpty());
    m_connectAnother->setVisible(!accounts.isEmpty());
    m_connectFirst->setVisible(accounts.isEmpty());
    const bool noKeyring = m_model->keyringDoubt().has_value();
    m_keyringNote->setVisible(noKeyring);
    m_keyringNote->setText(m_model->keyringMessage());
    m_connectFirst->setText(noKeyring ? m_model->keyringActionTitle() : tr("Connect GitHub"));
    m_connectFirst->setSymbol(noKeyring ? QStringLiteral("lock.fill") : QStringLiteral("person.badge.plus"));

    const bool account = m_model->selectedAccount() != nullptr;
    m_repoSection->setVisible(account);
    m_repoLoading->setVisible(m_model->loadingRepos());
    // Loading, failed and ready exclude each other: the spinner row, the error with Retry, or the
    // repository menu is shown, never two of them together.
    const bool failed = !m_model->loadingRepos() && m_model->repoError().has_value();
    m_repoError->setVisible(failed);
    m_repoError->setText(m_model->repoError().value_or(QString()));
    m_repoHint->setMessage(failed ? *m_model->repoError() : QString());
    m_repoHintWidget->setVisible(failed && m_repoHint->isShown());
    m_retry->setVisible(failed);
    QStringList repoRows {tr("Choose a repository")};
    int repoIndex = 0;
    for (int i = 0; i < m_model->repos().size(); ++i) {
        repoRows << m_model->repos()[i].fullName;
        if (m_model->selectedRepo() && m_model->selectedRepo()->fullName == m_model->repos()[i].fullName)
            repoIndex = i + 1;
    }
    setRows(m_repo, repoRows, repoIndex, tr("Choose a repository"), true, [this](int index) {
        const auto &repos = m_model->repos();
        m_model->setSelectedRepo(index > 0 && index <= repos.size() ? std::optional(repos[index - 1]) : std::nullopt);
    });
    m_repo->setVisible(!m_model->loadingRepos() && !failed);

    const bool repo = m_model->selectedRepo().has_value();
    for (QWidget *section : {m_projectSection, m_identifierSection, m_credentialSection, m_nameSection})
        section->setVisible(repo);
    const bool scanning = m_model->scanning();
    // Needs a finished scan with at least one project. During a scan this is false even if a
    // result is there, which is the case while the identifier of a single project is being
    // detected.
    const bool found = !scanning && m_model->scanResult() && !m_model->scanResult()->subProjects.isEmpty();
    m_scanningRow->setVisible(scanning);
    m_scanningText->setText(m_model->scanningLine());
    m_projectKind->setVisible(found);
    m_projectKind->setText(m_model->projectKind());
    m_subProject->setVisible(found);
    if (found) {
        QStringList rows;
        // This menu has no row for "none", so -1 stands for no selection and firstIsNone is false;
        // index 0 is the first project and must show as a real value.
        int current = -1;
        const auto &projects = m_model->scanResult()->subProjects;
        for (int i = 0; i < projects.size(); ++i) {
            rows << m_model->subProjectLabel(projects[i]);
            if (m_model->selectedSubProject() == projects[i])
                current = i;
        }
        setRows(m_subProject, rows, current, tr("Choose a project"), false, [this](int index) {
            // A new scan resets the result while the menu may still hold the old rows, so both the
            // result and the index are tested before the project is read.
            if (!m_model->scanResult() || index < 0 || index >= m_model->scanResult()->subProjects.size())
                return;
            m_model->chooseSubProject(m_model->scanResult()->subProjects[index]);
        });
    }
    // The typed path is the fallback for a scan that found nothing or failed, and it also shows
    // when no scan has run yet.
    m_manualPath->setVisible(!scanning && !found);
    m_manualPath->setText(m_model->manualSubPath());
    const auto note = m_model->scanNote();
    m_scanNote->setVisible(note.has_value());
    m_scanNote->setText(note.value_or(QString()));

    m_identifierHeader->setText(m_model->identifierHeader());
    m_identifier->lineEdit()->setPlaceholderText(m_model->identifierPlaceholder());
    m_identifier->setText(m_model->identifier());
    m_detecting->setVisible(m_model->detecting());
    m_match->setVisible(ios);
    m_match->setEnabled(m_model->canMatchApps());
    m_match->setText(m_model->loadingApps() ? tr("Loading\u2026") : tr("Match from App Store Connect"));
    const auto &apps = m_model->ascApps();
    m_ascApp->setVisible(ios && !apps.isEmpty());
    QStringList appRows {QStringLiteral("\u2014")};
    // An empty identifier selects the dash in row 0. Otherwise the search starts at -1: an
    // identifier equal to the second app's bundle ID gives 2, and one that fits no app stays at
    // -1, so the dash is shown with no row checked.
    int appIndex = m_model->identifier().isEmpty() ? 0 : -1;
    for (int i = 0; i < apps.size(); ++i) {
        appRows << apps[i].name + QStringLiteral(" \u00b7 ") + apps[i].bundleID;
        // The test for a negative index keeps the first match when two apps have the same bundle
        // ID, and keeps row 0 when the identifier is empty.
        if (appIndex < 0 && apps[i].bundleID == m_model->identifier())
            appIndex = i + 1;
    }
    setRows(m_ascApp, appRows, appIndex, QStringLiteral("\u2014"), true, [this](int index) {
        const auto &apps = m_model->ascApps();
        // Picking an app only writes its bundle ID into the identifier; picking the dash empties
        // it. The app itself is not stored, which is why the selected row is worked out from the
        // identifier above.
        m_model->setIdentifier(index > 0 && index <= apps.size() ? apps[index - 1].bundleID : QString());
    });

    m_credentialHeader->setText(m_model->credentialHeader());
    const auto credentials = m_model->storeCredentials();
    QStringList credentialRows {tr("None")};
    int credentialIndex = 0;
    for (int i = 0; i < credentials.size(); ++i) {
        credentialRows << credentials[i]->name();
        if (m_model->storeCredentialID() == credentials[i]->id())
            credentialIndex = i + 1;
    }
    setRows(m_credential, credentialRows, credentialIndex, tr("None"), true, [this](int index) {
        const auto list = m_model->storeCredentials();
        m_model->setStoreCredentialID(index > 0 && index <= list.size() ? std::optional(list[index - 1]->id()) : std::nullopt);
    });
    // The first credential is offered once, as the picker appears; a later "None" stays.
    const bool pickerShown = repo && isVisible();
    // Queued, so that the model changes after this sync() has returned and not in the middle of
    // it. Only the step from hidden to shown counts: the flag is set just below, before the queued
    // call runs, so the syncs that follow do not queue another one.
    if (pickerShown && !m_credentialPickerShown)
        QMetaObject::invokeMethod(m_model, &AddReleaseTargetView::credentialPickerAppeared, Qt::QueuedConnection);
    m_credentialPickerShown = pickerShown;
    m_name->setText(m_model->displayName());
    m_continue->setEnabled(m_model->canContinue());

    // The sheet is made once per request: while m_connectSheet is set, further syncs leave it
    // alone.
    if (m_model->showingConnect() && !m_connectSheet && m_hosted.connectSheet) {
        QPointer<AddReleaseTargetViewWidget> self(this);
        auto close = [self] {
            if (!self)
                return;
            if (self->m_connectSheet)
                SheetHost::of(self)->dismiss(self->m_connectSheet);
            // The pointer and the model's flag are cleared together. With the flag still up and no
            // sheet, the next sync() would open a new one. The guarded `self` covers a sheet that
            // calls back after this widget is gone.
            self->m_connectSheet = nullptr;
            self->m_model->setShowingConnect(false);
        };
        m_connectSheet = m_hosted.connectSheet(
            [self](std::shared_ptr<CredentialSet> account) {
                if (self)
                    self->m_model->accountConnected(account);
            },
            close);
        if (m_connectSheet) {
            SheetHost::of(this)->present(m_connectSheet, {QSize(620, 700), QSize(480, 480)}, this);
            // Escape runs the same `close` as the sheet's own callback, so both ways out dismiss
            // the sheet and reset the state.
            SheetHost::setEscapeHandler(m_connectSheet, close);
        }
    }
    if (m_model->setupRoute() && m_hosted.openSetup) {
        // The targets are read first because they come from the route. The route is cleared before
        // openSetup() runs, so a sync() started by that call finds none and does not open the
        // setup a second time.
        const auto targets = m_model->routeTargets();
        m_model->clearSetupRoute();
        m_hosted.openSetup(targets);
    }
}

void AddReleaseTargetViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
