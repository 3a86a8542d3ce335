/*
 * Builds a five-page wizard over a NewProjectWizard model and keeps the widgets in step with it.
 * Edits travel one way: a field, chip or picker calls a setter on the model, the model emits
 * changed, and sync copies the model's state back into the widgets. The page builders run once,
 * from the constructor, and store the widgets that sync later reads, so they must all have run
 * before the first sync. Several callbacks given to child widgets hold the model through a
 * QPointer, because the model can be destroyed before those children.
 */
#include "app/ui/projects/NewProjectWizardWidget.h"

#include "app/core/TelemetryScreen.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/DictatableField.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/WizardHeader.h"
#include "app/ui/projects/BoundLocalePicker.h"
#include "app/ui/projects/GlassField.h"
#include "app/ui/projects/ImageTile.h"
#include "app/ui/projects/NewProjectWizard.h"
#include "app/ui/projects/PlatformPicker.h"
#include "app/ui/projects/ProjectWidgets.h"
#include "app/ui/projects/ThemePicker.h"
#include "app/ui/projects/ThemePickerWidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace ProjectWidgets;

// The model must not be null: it is reparented at once and read while the pages are built. The
// steps here depend on their order: model ownership, then pages, then footer, then the connection
// to changed, then a first sync that touches widgets from all of them.
NewProjectWizardWidget::NewProjectWizardWidget(NewProjectWizard *model, ProjectAreaParts parts, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("newProjectWizard"));
    // The widget owns the model from here on. As the first child added, the model is also the
    // first one Qt deletes when this widget goes, ahead of the pages, which is why callbacks
    // living in the pages check a QPointer.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new WizardHeader(tr("New Project"), nullptr, nullptr, this);
    m_header->setContentsMargins(20, 16, 20, 12);
    column->addWidget(m_header);
    column->addWidget(MediaParts::divider(this));
    m_pages = new QStackedWidget(this);
    // The order of these five calls must match the order of NewProjectWizard::Step, since sync
    // uses the step's number as the page index. A step inserted in the enum needs its page
    // inserted at the same place.
    m_pages->addWidget(basicsPage());
    m_pages->addWidget(platformsPage());
    m_pages->addWidget(localesPage());
    m_pages->addWidget(identifiersPage());
    m_pages->addWidget(stylePage());
    // The stretch of 1 gives the pages all spare height, so the header stays at the top and the
    // footer at the bottom.
    column->addWidget(m_pages, 1);
    column->addWidget(MediaParts::divider(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(16, 12, 16, 12);
    footer->setSpacing(8);
    m_cancel = new BrandSecondaryButton(tr("Cancel"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_back = new BrandSecondaryButton(tr("Back"), false, this);
    m_back->setObjectName(QStringLiteral("back"));
    m_next = new BrandButton(tr("Next"), BrandButtonStyle {true, false}, this);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setDefault(true);
    footer->addWidget(m_cancel);
    footer->addStretch();
    footer->addWidget(m_back);
    footer->addWidget(m_next);
    column->addLayout(footer);

    connect(m_cancel, &QPushButton::clicked, m_model, &NewProjectWizard::cancel);
    connect(m_back, &QPushButton::clicked, m_model, &NewProjectWizard::goBack);
    // One button does two jobs, chosen by the step at the time of the click: create on the style
    // page, goNext elsewhere. Sync keeps the button's label and enabled state matched to the same
    // choice.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_model->currentStep() == NewProjectWizard::Step::style)
            m_model->create();
        else if (m_model->canContinue())
            m_model->goNext();
    });
    TelemetryScreenBinding::attach(this, TelemetryScreen::newProject);
    // Connected after the pages exist, because sync dereferences their widgets without null
    // checks. The direct call that follows fills them for the first time, as no change has been
    // signalled yet.
    connect(m_model, &NewProjectWizard::changed, this, &NewProjectWizardWidget::sync);
    sync();
}

QWidget *NewProjectWizardWidget::currentPage() const
{
    return m_pages->currentWidget();
}

QWidget *NewProjectWizardWidget::basicsPage()
{
    ColumnPage page(QStringLiteral("page.basics"));
    // Name.
    GlassField *name = GlassField::lineField(tr("My Awesome App"), &m_name);
    // lineField hands the inner line edit back through the pointer passed to it, so m_name can be
    // used from this point and not before.
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAccessibleName(tr("Project Name"));
    page.addSection({}, name, hint(tr("This is just for organizing inside Brevano. You can rename anytime.")));
    // textEdited fires for the user's typing but not for setText, so a value written by sync does
    // not come back to the model as an edit.
    connect(m_name, &QLineEdit::textEdited, m_model, &NewProjectWizard::setName);

    // Logo.
    auto *panel = new GlassPanel(16);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_logo = new ImageTile(60, 12, panel);
    m_logo->setObjectName(QStringLiteral("logo"));
    row->addWidget(m_logo);
    auto *stack = new QVBoxLayout();
    stack->setSpacing(6);
    m_logoName = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, panel);
    m_logoName->setObjectName(QStringLiteral("logoName"));
    stack->addWidget(m_logoName);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_chooseLogo = new BrandSecondaryButton(QString(), false, panel);
    m_chooseLogo->setObjectName(QStringLiteral("chooseLogo"));
    m_removeLogo = new BrandSecondaryButton(tr("Remove"), false, panel);
    m_removeLogo->setObjectName(QStringLiteral("removeLogo"));
    buttons->addWidget(m_chooseLogo);
    buttons->addWidget(m_removeLogo);
    buttons->addStretch();
    stack->addLayout(buttons);
    row->addLayout(stack, 1);
    // A guarded copy for the callbacks below: it turns null when the model is destroyed, where a
    // captured m_model would dangle.
    QPointer<NewProjectWizard> model(m_model);
    // Of the chosen files the first becomes the logo, stored as a local path. An empty list stores
    // no logo. The tile and file name are not touched here; sync updates them.
    m_importer = new ImageImporter(panel, false, [model](const QList<QUrl> &urls) {
        if (model)
            model->setIconSourcePath(urls.isEmpty() ? std::nullopt : std::optional(urls.first().toLocalFile()));
    });
    connect(m_chooseLogo, &QPushButton::clicked, m_importer, &ImageImporter::request);
    connect(m_removeLogo, &QPushButton::clicked, this, [this] { m_model->setIconSourcePath(std::nullopt); });
    page.addSection(tr("App Logo (optional)"), panel,
        hint(tr("PNG, JPEG, or HEIC. We'll copy it into the project library; your original stays where it is.")));

    // Description, dictated in the default language.
    auto *surface = new QWidget();
    auto *surfaceStack = new QVBoxLayout(surface);
    surfaceStack->setContentsMargins(0, 0, 0, 0);
    m_brief = new QPlainTextEdit(surface);
    m_brief->setObjectName(QStringLiteral("brief"));
    // Tab moves on to the next control instead of putting a tab character into the description.
    m_brief->setTabChangesFocus(true);
    m_brief->setFrameShape(QFrame::NoFrame);
    m_brief->setFixedHeight(160);
    m_brief->setFont(TextStyles::font(TextStyle::body));
    m_brief->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white; }"));
    surfaceStack->addWidget(m_brief);
    // The placeholder is a separate wrapping label lying on the editor's viewport, and sync shows
    // it while the model's description is empty.
    m_briefPlaceholder = KitLabels::wrapping(
        tr("Briefly describe what your app does, who it's for, and one or two standout features."), TextStyle::body,
        BrandPalette::textSecondary, std::nullopt, m_brief->viewport());
    // Without this the label would take the clicks that land on it, and the editor beneath would
    // not get focus from them.
    m_briefPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is in no layout, so its position and wrapping width are fixed by hand.
    m_briefPlaceholder->move(5, 8);
    m_briefPlaceholder->setFixedWidth(440);
    // Unlike textEdited, textChanged also fires for changes made by code. The comparison stops
    // text that already equals the model's from being set again.
    connect(m_brief, &QPlainTextEdit::textChanged, this, [this] {
        if (m_brief->toPlainText() != m_model->brief())
            m_model->setBrief(m_brief->toPlainText());
    });
    // Dictation reads and writes the model, not the editor. Dictated text reaches the editor
    // through changed and sync, the same path as any other change to the description.
    DictationSession::TextBinding binding {[model] { return model ? model->brief() : QString(); },
        [model](const QString &text) {
            if (model)
                model->setBrief(text);
        }};
    auto *dictated = new DictatableField(new GlassField(surface), binding, m_model->defaultLocale().rawValue,
        DictationPlacement::over(Qt::AlignBottom | Qt::AlignRight));
    page.addSection(tr("Description (optional)"), dictated,
        hint(tr("Type it or click the mic and say it out loud. A description lets Brevano's AI generate better store "
                "listing copy, what's new text, and translations."),
            QStringLiteral("sparkles")));
    return page.widget;
}

QWidget *NewProjectWizardWidget::platformsPage()
{
    // A click asks the model to toggle the platform and leaves the chips alone. They change when
    // sync passes the model's new set to setSelection.
    m_platforms = new PlatformPicker([this](TargetPlatform platform) { m_model->togglePlatform(platform); });
    // The same centred column as the other steps, so the content does not jump between them.
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(m_platforms);
    // The 40 equals the two side margins of 20 set above, so a column of 600 leaves 560 for the
    // chips. Change the margins and this sum together.
    auto *page = scrolled(centred(content, 560 + 40), 0);
    page->setObjectName(QStringLiteral("page.platforms"));
    return page;
}

QWidget *NewProjectWizardWidget::localesPage()
{
    QPointer<NewProjectWizard> model(m_model);
    BoundLocalePicker::Binding binding;
    // The picker gets functions in place of values, so each call sees the model's current
    // languages. Once the model is gone, the getters return an empty set and a default LocaleCode,
    // and the setters do nothing.
    binding.selection = [model] { return model ? model->locales() : QSet<LocaleCode>(); };
    binding.setSelection = [model](const QSet<LocaleCode> &set) {
        if (model)
            model->setLocales(set);
    };
    binding.defaultLocale = [model] { return model ? model->defaultLocale() : LocaleCode(); };
    binding.setDefaultLocale = [model](const LocaleCode &code) {
        if (model)
            model->setDefaultLocale(code);
    };
    m_locales = new BoundLocalePicker(binding);
    // Fills the page's height in the same centred column as the other steps.
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(m_locales);
    QWidget *page = centred(content, 560 + 40);
    page->setObjectName(QStringLiteral("page.locales"));
    return page;
}

QWidget *NewProjectWizardWidget::identifiersPage()
{
    ColumnPage page(QStringLiteral("page.identifiers"));
    // The section widgets are kept so that sync can hide Apple or Google as a whole, heading
    // included, when no chosen platform belongs to that store.
    m_appleSection = page.addSection(tr("Apple"), GlassField::lineField(tr("com.example.app"), &m_bundle));
    m_bundle->setObjectName(QStringLiteral("bundleID"));
    m_bundle->setAccessibleName(tr("Bundle Identifier"));
    m_googleSection = page.addSection(tr("Google"), GlassField::lineField(tr("com.example.app"), &m_package));
    m_package->setObjectName(QStringLiteral("packageName"));
    m_package->setAccessibleName(tr("Package Name"));
    connect(m_bundle, &QLineEdit::textEdited, m_model, &NewProjectWizard::setBundleID);
    connect(m_package, &QLineEdit::textEdited, m_model, &NewProjectWizard::setPackageName);

    auto *website = new QWidget();
    auto *stack = new QVBoxLayout(website);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(GlassField::lineField(tr("example.com"), &m_domain));
    m_domain->setObjectName(QStringLiteral("domain"));
    m_domain->setAccessibleName(tr("Domain"));
    connect(m_domain, &QLineEdit::textEdited, m_model, &NewProjectWizard::setDomain);
    // The preview rows have their own container so that sync can show or hide them with one call,
    // leaving the domain field in place.
    m_urlPreview = new QWidget(website);
    m_urlPreview->setObjectName(QStringLiteral("urlPreview"));
    auto *rows = new QVBoxLayout(m_urlPreview);
    rows->setContentsMargins(0, 2, 0, 0);
    rows->setSpacing(3);
    // The order of these labels is a contract with prefillURLs: sync puts URL number i into
    // address label number i. Reordering or adding a row here needs the same change there, or an
    // address would appear beside the wrong label.
    for (const QString &label : {tr("Support"), tr("Marketing"), tr("Privacy"), tr("Terms")}) {
        auto *row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(new SymbolIcon(QStringLiteral("link"), BrandPalette::textTertiary, 11, m_urlPreview));
        row->addWidget(KitLabels::make(label, TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, m_urlPreview));
        QLabel *address = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_urlPreview);
        address->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        row->addWidget(address, 1);
        m_urlLabels << address;
        rows->addLayout(row);
    }
    stack->addWidget(m_urlPreview);
    page.addSection(tr("Website (optional)"), website,
        hint(tr("Enter your domain and we'll pre-fill the Support, Marketing, Privacy Policy, and Terms of Use URLs for "
                "your listing. You can edit any of them later.")));

    auto *note = new GlassPanel(16);
    auto *noteLayout = new QVBoxLayout(note);
    noteLayout->setContentsMargins(14, 14, 14, 14);
    noteLayout->addWidget(hint(tr("You can connect App Store Connect and Google Play later in the project settings to "
                                  "fetch existing metadata."),
        QStringLiteral("info.circle")));
    page.addSection({}, note);
    return page.widget;
}

// This page is the picker widget itself, with no wrapper, so m_themes serves both as the page and
// as the way to reach its ThemePicker. The platforms passed here are a starting value that sync
// replaces on each change.
QWidget *NewProjectWizardWidget::stylePage()
{
    QPointer<NewProjectWizard> model(m_model);
    auto *picker = new ThemePicker([model] { return model ? model->themeID() : std::nullopt; },
        [model](std::optional<QString> id) {
            if (model)
                model->setThemeID(std::move(id));
        },
        m_model->platforms());
    m_themes = new ThemePickerWidget(picker);
    m_themes->setObjectName(QStringLiteral("page.style"));
    return m_themes;
}

// Copies the model's state into the widgets, whichever page is showing. It runs on each changed
// signal, including those caused by typing, so it must not disturb a field the user is editing or
// send values back to the model.
void NewProjectWizardWidget::sync()
{
    const NewProjectWizard::Step step = m_model->currentStep();
    // The header counts from one while pages count from zero: a step with value 2 shows page index
    // 2 and is announced as step 3.
    m_header->setStep(int(step) + 1, NewProjectWizard::stepCount, NewProjectWizard::title(step));
    m_pages->setCurrentIndex(int(step));
    m_back->setVisible(step != NewProjectWizard::Step::basics);
    const bool last = step == NewProjectWizard::Step::style;
    m_next->setText(last ? tr("Create Project") : tr("Next"));
    // The last page has its own condition, canCreate. The click handler calls create without
    // testing it, so this line is what holds the button back.
    m_next->setEnabled(last ? m_model->canCreate() : m_model->canContinue());

    // setText moves the cursor to the end, so writing an equal text during typing would make the
    // cursor jump. Text is written just when it differs, with the field's signals blocked.
    if (m_name->text() != m_model->name()) {
        const QSignalBlocker block(m_name);
        m_name->setText(m_model->name());
    }
    const auto &logo = m_model->iconSourcePath();
    m_logo->setPath(logo);
    m_logoName->setText(logo ? QFileInfo(*logo).fileName() : tr("No image selected"));
    m_chooseLogo->setText(logo ? tr("Replace\u2026") : tr("Choose Image\u2026"));
    m_removeLogo->setVisible(logo.has_value());
    // setPlainText resets the cursor and the undo history, hence the comparison. The blocker keeps
    // textChanged from reporting the model's own text back to it.
    if (m_brief->toPlainText() != m_model->brief()) {
        const QSignalBlocker block(m_brief);
        m_brief->setPlainText(m_model->brief());
    }
    m_briefPlaceholder->setVisible(m_model->brief().isEmpty());

    m_platforms->setSelection(m_model->platforms());
    m_locales->sync();
    m_appleSection->setVisible(m_model->hasApplePlatform());
    m_googleSection->setVisible(m_model->hasGooglePlatform());
    const auto urls = NewProjectWizard::prefillURLs(m_model->domain());
    m_urlPreview->setVisible(urls.has_value());
    // The urls test in the condition keeps the loop from running when the domain gives no URLs;
    // the old texts then stay in the hidden rows. Otherwise the list must hold at least as many
    // entries as there are labels, four here.
    for (qsizetype i = 0; urls && i < m_urlLabels.size(); ++i)
        m_urlLabels.at(i)->setText(urls->at(i));
    // The themes page follows the platforms chosen earlier, so going back and changing them also
    // reaches a picker that was built at the start.
    m_themes->model()->setPlatforms(m_model->platforms());
}

// The background is laid out over the full rect, not the exposed part, so a partial repaint
// matches what is already on screen. Qt clips the drawing to the region being updated.
void NewProjectWizardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
