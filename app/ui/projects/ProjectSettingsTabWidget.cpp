/*
 * Builds the settings form once and from then on keeps it in step through sync(). Edits flow out
 * from the fields to the model, and from the platform picker, credential picker and language list
 * to the project; change signals from the model, the icon well and the platforms editor flow back
 * into sync(), which rewrites only what differs in the text fields. The credential picker and the
 * credential wizard are created late, from inside sync(), when the model first calls for them.
 * Since sync() runs often and can be entered again while it works, each of its steps must bear
 * repeating.
 */
#include "app/ui/projects/ProjectSettingsTabWidget.h"

#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/projects/BoundLocalePicker.h"
#include "app/ui/projects/CredentialPicker.h"
#include "app/ui/projects/CredentialPickerWidget.h"
#include "app/ui/projects/GlassField.h"
#include "app/ui/projects/IconWell.h"
#include "app/ui/projects/IconWellWidget.h"
#include "app/ui/projects/LanguagesEditor.h"
#include "app/ui/projects/NewProjectWizard.h"
#include "app/ui/projects/PlatformPicker.h"
#include "app/ui/projects/PlatformsEditor.h"
#include "app/ui/projects/ProjectSettingsTab.h"
#include "app/ui/projects/ProjectWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A section of the form: its header, its content and an optional caption under it.
QWidget *section(const QString &title, QWidget *content, const QString &caption = {})
{
    // Built without a parent: the layout the section is added to gives it one.
    auto *box = new QWidget();
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    // A form header: smaller than the headings inside the sections (the platform groups).
    stack->addWidget(KitLabels::make(title.toUpper(), TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, box));
    stack->addWidget(content);
    if (!caption.isEmpty())
        stack->addWidget(KitLabels::wrapping(caption, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, box));
    return box;
}

} // namespace

ProjectSettingsTabWidget::ProjectSettingsTabWidget(
    ProjectSettingsTab *model, ProjectAreaParts parts, QWidget *window, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_parts(std::move(parts))
    , m_window(window)
{
    setObjectName(QStringLiteral("projectSettingsTab"));
    // The form owns the model from here on, so whoever creates the model must not delete it.
    m_model->setParent(this);
    const std::shared_ptr<Project> project = m_model->project();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(20);

    // Project: the icon well beside the name.
    auto *projectBox = new QWidget();
    auto *projectColumn = new QVBoxLayout(projectBox);
    projectColumn->setContentsMargins(0, 0, 0, 0);
    projectColumn->setSpacing(6);
    auto *projectRow = new QHBoxLayout();
    projectRow->setSpacing(12);
    // The well keeps its own model, whose import error is shown under the row by sync().
    m_iconWell = new IconWellWidget(new IconWell(project));
    projectRow->addWidget(m_iconWell, 0, Qt::AlignVCenter);
    auto *nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(6);
    nameColumn->addWidget(GlassField::lineField(tr("Project Name"), &m_name));
    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setAccessibleName(tr("Project Name"));
    nameColumn->addWidget(KitLabels::wrapping(
        tr("Click the tile to set an app icon. This is where every project detail is edited."), TextStyle::caption,
        BrandPalette::textSecondary));
    projectRow->addLayout(nameColumn, 1);
    projectColumn->addLayout(projectRow);
    m_iconError = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemOrange);
    m_iconError->setObjectName(QStringLiteral("iconError"));
    projectColumn->addWidget(m_iconError);
    column->addWidget(section(tr("Project"), projectBox));
    // textEdited fires for the user's typing only, not for setText(), so values written by sync()
    // do not come back as edits.
    connect(m_name, &QLineEdit::textEdited, m_model, &ProjectSettingsTab::setName);
    connect(m_iconWell->model(), &IconWell::changed, this, &ProjectSettingsTabWidget::sync);

    // Target Platforms.
    m_platformsEditor = new PlatformsEditor(project, {}, this);
    // A click only asks the editor to toggle. The ticks shown come from the editor's selection in
    // sync(), so a removal that waits for an answer is not decided by the picker.
    m_platforms = new PlatformPicker([this](TargetPlatform platform) { m_platformsEditor->toggle(platform); });
    column->addWidget(section(tr("Target Platforms"), m_platforms,
        tr("Add or remove the devices this project targets. Removing a platform deletes its screenshots, app previews, "
           "and styling for this project \u2014 at least one platform must remain.")));
    connect(m_platformsEditor, &PlatformsEditor::changed, this, &ProjectSettingsTabWidget::sync);
    // Removing a platform deletes work, so the editor asks first and askRemoval() carries the
    // answer back to it.
    connect(m_platformsEditor, &PlatformsEditor::removalQuestionRequested, this, &ProjectSettingsTabWidget::askRemoval);

    // Identifiers.
    auto *identifiers = new QWidget();
    auto *fields = new QVBoxLayout(identifiers);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    // Makes one labelled field, hands its line edit back through `edit` and wires typing to the
    // given identifier. The whole row is returned so that the caller can hide label and field
    // together.
    auto identifierField = [this, fields](const QString &title, ProjectSettingsTab::Identifier which, QLineEdit **edit) {
        // The field's name stays readable once it holds text.
        auto *field = new QWidget();
        auto *labelled = new QVBoxLayout(field);
        labelled->setContentsMargins(0, 0, 0, 0);
        labelled->setSpacing(4);
        labelled->addWidget(KitLabels::make(title, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, field));
        labelled->addWidget(GlassField::lineField(title, edit));
        (*edit)->setAccessibleName(title);
        fields->addWidget(field);
        // `which` is captured by value because the lambda outlives this call.
        connect(*edit, &QLineEdit::textEdited, m_model,
            [this, which](const QString &text) { m_model->setIdentifier(which, text); });
        return field;
    };
    m_bundleRow = identifierField(tr("Bundle ID"), ProjectSettingsTab::Identifier::bundleID, &m_bundle);
    m_bundle->setObjectName(QStringLiteral("bundleID"));
    m_packageRow = identifierField(tr("Package Name"), ProjectSettingsTab::Identifier::packageName, &m_package);
    m_package->setObjectName(QStringLiteral("packageName"));
    // This row is not kept in a member: sync() hides the other two by platform, but this one stays
    // visible.
    QWidget *asc = identifierField(tr("App Store Connect App ID"), ProjectSettingsTab::Identifier::ascAppID, &m_ascAppID);
    m_ascAppID->setObjectName(QStringLiteral("ascAppID"));
    asc->setToolTip(tr("Numeric ID from the App Store Connect URL"));
    column->addWidget(section(tr("Identifiers"), identifiers));

    // Google Play Credentials.
    auto *credentials = new QWidget();
    // Stays empty until sync() adds the picker, which needs the project's model context.
    m_credentialsBox = new QVBoxLayout(credentials);
    m_credentialsBox->setContentsMargins(0, 0, 0, 0);
    m_credentialsSection = section(tr("Google Play Credentials"), credentials,
        tr("Used when publishing Android / tablet / Chromebook releases."));
    m_credentialsSection->setObjectName(QStringLiteral("playCredentials"));
    column->addWidget(m_credentialsSection);

    // Languages.
    std::weak_ptr<Project> weak = project;
    // The four closures hold the project weakly, so the language list does not keep it alive. Once
    // it is gone, the getters answer with an empty set and an empty code, and the setters do
    // nothing.
    BoundLocalePicker::Binding binding;
    binding.selection = [weak] {
        auto p = weak.lock();
        return p ? LanguagesEditor::selection(*p) : QSet<LocaleCode>();
    };
    binding.setSelection = [weak](const QSet<LocaleCode> &set) {
        if (auto p = weak.lock())
            LanguagesEditor::setSelection(*p, set);
    };
    binding.defaultLocale = [weak] {
        auto p = weak.lock();
        return p ? p->defaultLocale() : LocaleCode();
    };
    binding.setDefaultLocale = [weak](const LocaleCode &code) {
        if (auto p = weak.lock())
            p->setDefaultLocale(code);
    };
    m_languages = new BoundLocalePicker(binding);
    m_languages->setMinimumHeight(360);
    m_languages->setMaximumHeight(520);
    QWidget *languages = m_languages;
    QWidget *languagesSection = section(tr("Languages"), languages,
        tr("Add or remove store-supported languages anytime. The default locale is used as the fallback when a "
           "translation is missing."));
    column->addWidget(languagesSection);
    // Its search field, Add Language capsule and footer line up with the fields and captions of the
    // other sections; the button's glow reaches into the form's padding.
    CapsuleLayout::holdGlows(languagesSection, m_languages->setSideInset(0));
    column->addStretch();
    QWidget *page = ProjectWidgets::scrolled(content, 0);
    outer->addWidget(page);

    // Connected before the first sync(), because that call can itself change the model. If the
    // model was created with a store already set, the first sync() also opens the wizard.
    connect(m_model, &ProjectSettingsTab::changed, this, &ProjectSettingsTabWidget::sync);
    sync();
}

void ProjectSettingsTabWidget::sync()
{
    const std::shared_ptr<Project> &project = m_model->project();
    // Typing "com.app " stores "com.app", and the change signal leads back here. Both sides trim
    // to the same text, so the field is left alone and the trailing space stays; rewriting it
    // would take the space away and move the cursor while the user types. A value changed
    // elsewhere differs after trimming and replaces the text.
    auto show = [](QLineEdit *edit, const QString &text) {
        // The field keeps what was typed while it means the same stored value.
        if (edit->text().trimmed() != text.trimmed() || (text.isEmpty() && !edit->text().trimmed().isEmpty())) {
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
    };
    // The name is stored as typed, so it is compared exactly, blanks included. Skipping equal text
    // keeps the cursor in place.
    if (m_name->text() != m_model->name()) {
        const QSignalBlocker block(m_name);
        m_name->setText(m_model->name());
    }
    // Without an error the label is hidden as well as emptied, so it takes up no space under the
    // row.
    const auto &error = m_iconWell->model()->importError();
    m_iconError->setVisible(error.has_value());
    m_iconError->setText(error.value_or(QString()));

    m_platforms->setSelection(m_platformsEditor->selection());
    show(m_bundle, m_model->identifier(ProjectSettingsTab::Identifier::bundleID));
    show(m_package, m_model->identifier(ProjectSettingsTab::Identifier::packageName));
    // Compared without trimming, unlike the two fields above, because this identifier is stored as
    // typed.
    if (m_ascAppID->text() != m_model->identifier(ProjectSettingsTab::Identifier::ascAppID)) {
        const QSignalBlocker block(m_ascAppID);
        m_ascAppID->setText(m_model->identifier(ProjectSettingsTab::Identifier::ascAppID));
    }
    m_bundleRow->setVisible(m_model->showsBundleID());
    m_packageRow->setVisible(m_model->showsPackageName());

    // Both are needed: the switch and platforms that call for the section, and a model context for
    // the picker to read credentials from.
    const bool credentials = m_model->showsPlayCredentials() && project->modelContext();
    m_credentialsSection->setVisible(credentials);
    // Built the first time the section is shown and then kept. If the section is hidden later, the
    // picker stays and is shown again with it.
    if (credentials && !m_picker) {
        std::weak_ptr<Project> weak = project;
        // The picker's callbacks hold the project and the model weakly, so a call that comes after
        // either is gone does nothing.
        QPointer<ProjectSettingsTab> model(m_model);
        auto *picker = new CredentialPicker(
            *project->modelContext(), CredentialType::googlePlay,
            [weak] {
                auto p = weak.lock();
                return p ? p->playCredentialID() : std::nullopt;
            },
            [weak](std::optional<QUuid> id) {
                if (auto p = weak.lock())
                    p->setPlayCredentialID(id);
            },
            [model] {
                if (model)
                    model->openWizard(CredentialType::googlePlay);
            });
        m_picker = new CredentialPickerWidget(picker);
        m_credentialsBox->addWidget(m_picker);
    }
    // Refreshed on each pass, even while hidden, so the picker follows credentials and choices
    // changed elsewhere.
    if (m_picker)
        m_picker->model()->refresh();

    m_languages->sync();
    // Comes last, so the form is already up to date when a sheet or an alert opens over it.
    syncWizard();
}

void ProjectSettingsTabWidget::askRemoval()
{
    // Nothing is pending when the question has already been answered, and then there is nothing to
    // ask.
    const std::optional<TargetPlatform> pending = m_platformsEditor->pendingRemoval();
    if (!pending)
        return;
    // Either answer goes back to the editor, which holds the pending platform; the form does not
    // remember it.
    ProjectWidgets::confirm(this, PlatformsEditor::removalTitle(pending), PlatformsEditor::removalMessage(pending),
        tr("Remove"), [this] { m_platformsEditor->confirmRemoval(); }, [this] { m_platformsEditor->cancelRemoval(); });
}

void ProjectSettingsTabWidget::syncWizard()
{
    const std::optional<CredentialType> store = m_model->creatingWithWizard();
    // sync() may run many times while the wizard is up; the second test keeps it from opening
    // another. The pointer turns null when the wizard is deleted, so a later request can open a
    // new one.
    if (!store || m_wizard)
        return;
    QPointer<ProjectSettingsTab> model(m_model);
    if (!m_parts.credentialWizard) {
        // Without the wizard in this build, say where credentials are added instead.
        m_model->closeWizard();
        // The request was withdrawn before this alert. That emits changed() and enters this method
        // again, but with no store set the inner call returns at once, so the alert appears a
        // single time.
        AlertPresenter::present(this,
            Alert::notice(tr("Add a Google Play credential"),
                tr("Google Play service accounts are added in Settings. Once one is there, pick it here.")));
        return;
    }
    // The wizard does not close itself through this callback. It clears the store in the model,
    // and the connection at the end of this method takes the sheet down.
    m_wizard = m_parts.credentialWizard(*store, m_model->project(), [model] {
        if (model)
            model->closeWizard();
    });
    QWidget *over = m_window ? m_window.data() : this;
    SheetHost *host = SheetHost::of(over);
    // Used only to compare addresses and never dereferenced, so it does no harm once the wizard
    // has been deleted.
    const QWidget *shown = m_wizard;
    // The host reports each sheet it closes, so others are filtered out. For this wizard, the
    // model must learn of the closing, or it would still name a store and the next sync() would
    // open the wizard again.
    connect(host, &SheetHost::dismissed, this, [model, shown](QWidget *closed) {
        if (closed == shown && model)
            model->closeWizard();
    });
    SheetHost::setEscapeHandler(m_wizard, [model] {
        if (model)
            model->closeWizard();
    });
    host->present(m_wizard, {QSize(640, 720), QSize(600, 480)}, this);
    // The one place that takes the sheet down, whether the wizard finished or Escape was pressed:
    // both clear the store first. Changes that leave the store set, such as an edit to the
    // project, pass through without effect. The wizard is the receiver, so the connection goes
    // away with it.
    connect(m_model, &ProjectSettingsTab::changed, m_wizard, [this, host] {
        if (!m_model->creatingWithWizard() && m_wizard)
            host->dismiss(m_wizard);
    });
}
