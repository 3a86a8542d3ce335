/*
 * Builds and refreshes the screen that completes one release target: a summary, the credential and
 * build form, the progress of the set-up run and the overlay shown when the run has finished. The
 * model holds the state. Edits and clicks go to its setters and actions, and its `changed` signal
 * leads back to `sync`, which writes the whole state into the widgets again. Whether the model has
 * ordered steps decides between form and progress, and its `finished` flag decides whether the
 * overlay exists. Showing the screen makes the model load its saved values. Questions to the user
 * and file dialogs are opened here, and their answers are passed on to the model if it still
 * exists.
 */
#include "app/ui/targets/TargetSetupViewWidget.h"

#include "app/github/KeystoreFileDocument.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/Transition.h"
#include "app/ui/targets/SetupCompleteOverlay.h"
#include "app/ui/targets/TargetSetupView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The backdrop of the overlay: this screen as it lies under it, in the overlay's own size and
// place (the window around a sheet is not under it), blurred at a quarter of the size.
QImage backdropUnder(QWidget *screen, const QWidget *overlay)
{
    // Rendering lays out the children first, which can resize the screen and ask again.
    static bool taking = false;
    // A nested call gets a null picture, which `resizeEvent` takes as a sign to keep the backdrop
    // it has. An empty screen ends here as well, since a painter cannot work on an image without a
    // size.
    if (taking || screen->size().isEmpty())
        return {};
    // Resets the flag on each way out of the function. Without that, one early return would leave
    // it set and no later backdrop could be taken.
    const QScopedValueRollback guard(taking, true);
    QImage picture(screen->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted over it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // The screen's own background is painted by hand, because below only its children are rendered
    // and not the screen itself.
    AppBackground::paint(painter, screen->rect());
    for (QWidget *child : screen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The overlay is left out, or its picture would contain the overlay with the previous
        // backdrop. Hidden children, such as the form while the progress is shown, must not appear
        // in it either.
        if (child != overlay && !child->isHidden())
            child->render(&painter, child->pos(), QRegion(), QWidget::DrawChildren);
    }
    // Painting has to end before the image is read for scaling.
    painter.end();
    // Blurred well past a line of text, so nothing of the screen behind can be read through it.
    const QImage small = picture.scaled(picture.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The blur works on the reduced picture: a screen of 800 by 600 is 100 by 75 here, so far
    // fewer pixels are touched than at full size.
    return SetupCompleteOverlay::blurred(small, 6);
}

// `sync` runs on each change of the model, also on one caused by typing in this very field. The
// field then already holds the text and is left alone. Setting it again would move the cursor to
// the end, which would make typing in the middle of a word impossible.
void setTextKeepingCursor(BrandInputField *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// A label and value line; returns the value's label.
QLabel *summaryRow(QVBoxLayout *into, const QString &label)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(KitLabels::make(label, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, row));
    layout->addStretch();
    QLabel *shown = KitLabels::make(QString(), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row);
    // Values such as repository and branch names are data, so they are shown literally. With Qt's
    // automatic format a value holding tags could be rendered as rich text.
    shown->setTextFormat(Qt::PlainText);
    layout->addWidget(shown);
    into->addWidget(row);
    // The label's parent is the row, and `sync` relies on that: it hides a whole row, caption
    // included, through the value's `parentWidget`.
    return shown;
}

// Makes a header, a card and a footer, and hands the inner parts back through the three pointers,
// which must not be null. Header and footer start empty, so the caller sets their texts. The box
// has no parent until the caller adds it to a layout.
QWidget *sectionBox(const QString &name, QLabel **header, QVBoxLayout **content, QLabel **footer)
{
    auto *box = new QWidget();
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *header = KitLabels::make(QString(), TextStyle::footnote, BrandPalette::textSecondary, QFont::DemiBold, box);
    layout->addWidget(*header);
    auto *card = new GlassCard(12, 14, box);
    card->contentLayout()->setSpacing(10);
    *content = card->contentLayout();
    layout->addWidget(card);
    *footer = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, box);
    layout->addWidget(*footer);
    return box;
}

} // namespace

// Builds the widgets of both platforms once. What depends on the state is left to `sync`, which
// shows, hides and fills them, so nothing has to be built again when the model changes, apart from
// the progress rows and the overlay.
TargetSetupViewWidget::TargetSetupViewWidget(TargetSetupView *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("targetSetup"));
    // The screen takes ownership: the model is deleted with it. Callbacks that can arrive later,
    // from alerts and file dialogs, therefore hold the model in a QPointer.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title with the run's control at the primary-action place.
    auto *top = new QHBoxLayout();
    top->setContentsMargins(20, 16, 20, 12);
    m_title = KitLabels::make(QString(), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this);
    m_title->setTextFormat(Qt::PlainText);
    top->addWidget(m_title, 1);
    m_setUp = new IconButton(QStringLiteral("paperplane.fill"), tr("Set up automation"), 30, 16, this);
    m_setUp->setObjectName(QStringLiteral("setUpAutomation"));
    m_setUp->setToolTip(tr("Set up automation"));
    m_setUp->setColor(BrandPalette::brandViolet);
    // The returned task is dropped on purpose of the call being fire and forget: a QCoro task
    // starts at once and continues without its handle. Progress comes back through the model's
    // state, which `sync` reads.
    connect(m_setUp, &IconButton::clicked, this, [this] { m_model->setUpAutomation(); });
    top->addWidget(m_setUp);
    m_running = new Spinner(16, this);
    m_running->setObjectName(QStringLiteral("runSpinner"));
    top->addWidget(m_running);
    outer->addLayout(top);
    outer->addWidget(MediaParts::divider(this));

    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(18);

    auto *summaryCard = new GlassCard(12, 14, content);
    summaryCard->setObjectName(QStringLiteral("summary"));
    m_summary = summaryCard->contentLayout();
    // The order of these labels is a contract with `sync`, which addresses the values by index: 0
    // is the platform, 1 the repository, 2 the sub-project, 3 the branch and 4 the account. A
    // label inserted in the middle shifts the ones after it, so the indexes there must change too.
    m_summary->setSpacing(8);
    for (const QString &label : {tr("Platform"), tr("Repository"), tr("Sub-project"), tr("Branch"), tr("Account")})
        m_summaryValues.append(summaryRow(m_summary, label));
    column->addWidget(summaryCard);

    // Credential and platform sections share this one parent, so `sync` can swap the whole form
    // for the progress card with a single call.
    m_form = new QWidget(content);
    auto *formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(18);

    // The store credential.
    QVBoxLayout *credentialContent = nullptr;
    formColumn->addWidget(sectionBox(QStringLiteral("credentialSection"), &m_credentialHeader, &credentialContent, &m_credentialFooter));
    m_credential = new BrandMenuField(m_model->target()->isAndroid() ? tr("Google Play") : tr("App Store Connect"), m_form);
    m_credential->setObjectName(QStringLiteral("storeCredential"));
    credentialContent->addWidget(m_credential);

    // iOS.
    QLabel *iosHeader = nullptr;
    // Header and footer of this section are local because their texts are set once. The credential
    // section keeps its own in members, since `sync` writes them again.
    QLabel *iosFooter = nullptr;
    QVBoxLayout *ios = nullptr;
    m_ios = sectionBox(QStringLiteral("iosSection"), &iosHeader, &ios, &iosFooter);
    iosHeader->setText(tr("iOS Build"));
    iosFooter->setText(tr("No certificate or profile needed — the workflow signs with your ASC API key on the runner."));
    ios->addWidget(new SymbolLabel(QStringLiteral("checkmark.seal.fill"), tr("Signing is automatic"), TextStyle::callout,
        BrandPalette::systemGreen, std::nullopt, m_ios));
    m_scheme = field(ios, tr("Scheme"), QStringLiteral("scheme"));
    m_bundleID = field(ios, tr("Bundle ID (optional)"), QStringLiteral("bundleID"));
    m_teamID = field(ios, tr("Team ID"), QStringLiteral("teamID"));
    m_xcodeVersion = field(ios, tr("Xcode version"), QStringLiteral("xcodeVersion"));
    m_exportMethod = field(ios, tr("Export method"), QStringLiteral("exportMethod"));
    // The fields are wired to the model in one direction here. The way back, from model to field,
    // is `setTextKeepingCursor` in `sync`, so a new field needs both a connection and a line
    // there.
    connect(m_scheme, &BrandInputField::textEdited, m_model, &TargetSetupView::setScheme);
    connect(m_bundleID, &BrandInputField::textEdited, m_model, &TargetSetupView::setBundleID);
    connect(m_teamID, &BrandInputField::textEdited, m_model, &TargetSetupView::setTeamID);
    connect(m_xcodeVersion, &BrandInputField::textEdited, m_model, &TargetSetupView::setXcodeVersion);
    connect(m_exportMethod, &BrandInputField::textEdited, m_model, &TargetSetupView::setExportMethod);
    formColumn->addWidget(m_ios);

    // Android.
    QLabel *androidHeader = nullptr;
    QLabel *androidFooter = nullptr;
    QVBoxLayout *android = nullptr;
    m_android = sectionBox(QStringLiteral("androidSection"), &androidHeader, &android, &androidFooter);
    androidHeader->setText(tr("Android Build & Signing"));
    m_androidFooter = androidFooter;
    // The text below uses bold tags, so the format is stated. The labels that show names from the
    // target are set to plain text instead.
    androidFooter->setTextFormat(Qt::RichText);
    androidFooter->setText(tr("Don't have a keystore? Click <b>Create keystore</b> — we generate one (and its passwords) and "
                              "save the file for you. Already have one? <b>Choose…</b> to import it and enter its "
                              "alias/passwords. Either way it's saved securely and reused on every run — never regenerate "
                              "an existing key, or Play will reject new bundles."));
    m_packageName = field(android, tr("Package name"), QStringLiteral("packageName"));
    m_module = field(android, tr("Gradle module"), QStringLiteral("gradleModule"));
    m_java = field(android, tr("Java version"), QStringLiteral("javaVersion"));
    m_track = field(android, tr("Play track"), QStringLiteral("playTrack"));
    connect(m_packageName, &BrandInputField::textEdited, m_model, &TargetSetupView::setPackageName);
    connect(m_module, &BrandInputField::textEdited, m_model, &TargetSetupView::setModuleGradlePath);
    connect(m_java, &BrandInputField::textEdited, m_model, &TargetSetupView::setJavaVersion);
    connect(m_track, &BrandInputField::textEdited, m_model, &TargetSetupView::setPlayTrack);

    // The keystore row.
    auto *keystore = new QWidget(m_android);
    keystore->setObjectName(QStringLiteral("keystoreRow"));
    auto *keystoreColumn = new QVBoxLayout(keystore);
    keystoreColumn->setContentsMargins(0, 0, 0, 0);
    keystoreColumn->setSpacing(6);
    auto *keystoreLine = new QHBoxLayout();
    auto *keystoreTexts = new QVBoxLayout();
    keystoreTexts->setSpacing(2);
    keystoreTexts->addWidget(KitLabels::make(tr("Upload keystore (.jks / .keystore)"), TextStyle::callout, BrandPalette::textPrimary));
    auto *nameRow = new QHBoxLayout();
    nameRow->setSpacing(4);
    auto *seal = new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 11, keystore);
    nameRow->addWidget(seal);
    m_keystoreName = KitLabels::make(QString(), TextStyle::caption, BrandPalette::systemGreen, std::nullopt, keystore);
    m_keystoreName->setObjectName(QStringLiteral("keystoreName"));
    m_keystoreName->setTextFormat(Qt::PlainText);
    nameRow->addWidget(m_keystoreName);
    nameRow->addStretch();
    connect(m_model, &TargetSetupView::changed, seal, [this, seal] { seal->setVisible(m_model->keystoreFileName().has_value()); });
    keystoreTexts->addLayout(nameRow);
    m_keystoreNone = KitLabels::make(
        tr("None yet — create one if you don't have a keystore."), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, keystore);
    keystoreTexts->addWidget(m_keystoreNone);
    keystoreLine->addLayout(keystoreTexts, 1);
    m_keystoreSpinner = new Spinner(14, keystore);
    keystoreLine->addWidget(m_keystoreSpinner);
    // Both buttons sit in one widget so that `sync` can hide them together while a keystore is
    // being created or the keyring gives no answer.
    m_keystoreButtons = new QWidget(keystore);
    auto *buttons = new QHBoxLayout(m_keystoreButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto *create = new BrandSecondaryButton(tr("Create keystore"), false, m_keystoreButtons);
    create->setObjectName(QStringLiteral("createKeystore"));
    connect(create, &QPushButton::clicked, this, &TargetSetupViewWidget::createKeystore);
    buttons->addWidget(create);
    m_chooseKeystore = new BrandSecondaryButton(tr("Choose…"), false, m_keystoreButtons);
    m_chooseKeystore->setObjectName(QStringLiteral("chooseKeystore"));
    connect(m_chooseKeystore, &QPushButton::clicked, this, &TargetSetupViewWidget::chooseKeystore);
    buttons->addWidget(m_chooseKeystore);
    keystoreLine->addWidget(m_keystoreButtons);
    // While the keyring cannot tell whether a keystore is kept, this takes the place of both.
    m_unlockKeyring = new BrandSecondaryButton(tr("Unlock"), false, keystore);
    m_unlockKeyring->setObjectName(QStringLiteral("unlockKeyring"));
    connect(m_unlockKeyring, &QPushButton::clicked, m_model, &TargetSetupView::unlockKeyring);
    keystoreLine->addWidget(m_unlockKeyring);
    keystoreColumn->addLayout(keystoreLine);
    m_keystoreError = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemRed, std::nullopt, keystore);
    m_keystoreError->setObjectName(QStringLiteral("keystoreError"));
    keystoreColumn->addWidget(m_keystoreError);
    android->addWidget(keystore);

    m_keyAlias = field(android, tr("Key alias"), QStringLiteral("keyAlias"));
    connect(m_keyAlias, &BrandInputField::textEdited, m_model, &TargetSetupView::setKeyAlias);
    android->addWidget(passwordRow(tr("Store password"), QStringLiteral("storePassword"), &m_storePassword, &m_generateStore));
    android->addWidget(passwordRow(tr("Key password"), QStringLiteral("keyPassword"), &m_keyPassword, &m_generateKey));
    // These connections must follow the two `passwordRow` calls, which are what fills the field
    // and button pointers.
    connect(m_storePassword, &BrandInputField::textEdited, m_model, &TargetSetupView::setStorePassword);
    connect(m_keyPassword, &BrandInputField::textEdited, m_model, &TargetSetupView::setKeyPassword);
    connect(m_generateStore, &QPushButton::clicked, m_model, &TargetSetupView::generateStorePassword);
    connect(m_generateKey, &QPushButton::clicked, m_model, &TargetSetupView::generateKeyPassword);
    formColumn->addWidget(m_android);
    column->addWidget(m_form);

    m_progress = new GlassCard(12, 14, content);
    m_progress->setObjectName(QStringLiteral("progress"));
    column->addWidget(m_progress);
    column->addStretch();

    auto *scroll = GitWidgets::scrollArea(content, this);
    outer->addWidget(scroll, 1);

    TelemetryScreenBinding::attach(this, TelemetryScreen::releaseTargetSetup);
    connect(m_model, &TargetSetupView::changed, this, &TargetSetupViewWidget::sync);
    connect(m_model, &TargetSetupView::exportRequested, this, &TargetSetupViewWidget::offerExport);
    // Fills the screen once without waiting for a signal. It has to stay at the end, because
    // `sync` uses nearly all the widgets made above without checking them for null.
    sync();
}

// Label and input are created without a parent. Adding the box to `into` gives them to the widget
// that layout belongs to. The returned pointer is therefore not the caller's to delete.
BrandInputField *TargetSetupViewWidget::field(QVBoxLayout *into, const QString &label, const QString &name)
{
    auto *box = new QVBoxLayout();
    box->setSpacing(4);
    box->addWidget(new BrandFieldLabel(label));
    auto *input = new BrandInputField(label);
    input->setObjectName(name);
    box->addWidget(input);
    into->addLayout(box);
    return input;
}

// Returns a row without a parent, which the caller has to add to a layout, and writes the field
// and its button through the two pointers. The object names derive from `name`: "storePassword"
// gives "storePasswordRow" for the row and "storePasswordGenerate" for the button.
QWidget *TargetSetupViewWidget::passwordRow(const QString &label, const QString &name, BrandInputField **input, KitButton **generate)
{
    auto *row = new QWidget();
    row->setObjectName(name + QStringLiteral("Row"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new BrandFieldLabel(label, row));
    auto *line = new QHBoxLayout();
    line->setSpacing(8);
    // Typed for an imported keystore, or generated; always masked until revealed.
    *input = new BrandInputField(tr("not set"), BrandInputFieldOptions {true, false, true}, row);
    (*input)->setObjectName(name);
    line->addWidget(*input, 1);
    *generate = new BrandSecondaryButton(tr("Generate"), false, row);
    (*generate)->setObjectName(name + QStringLiteral("Generate"));
    // By its capsule: the row is as tall as its field, like the other rows of the section.
    CapsuleLayout::byCapsule(*generate);
    line->addWidget(*generate, 0, Qt::AlignVCenter);
    layout->addLayout(line);
    return row;
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Loading on those would put the saved values over what the user has typed so far.
void TargetSetupViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the screen is shown again, not when its window is restored.
    if (!event->spontaneous())
        m_model->loadSavedValues();
}

// The overlay is in no layout, so its geometry has to follow the screen by hand. If this event
// arises while a backdrop is being taken, the new picture is null and the overlay keeps the one it
// has.
void TargetSetupViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlay) {
        m_overlay->setGeometry(rect());
        // The screen under the overlay reflowed: its picture is taken again at the new size.
        if (QImage picture = backdropUnder(this, m_overlay); !picture.isNull())
            m_overlay->setBackdrop(picture);
    }
}

void TargetSetupViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// Writes the model's state into the widgets. It runs on each `changed` signal, so it must be cheap
// to repeat and give the same result when nothing has changed. Fields of the hidden platform
// section are filled as well, which keeps the code free of a second platform switch.
void TargetSetupViewWidget::sync()
{
    const ReleaseTarget &target = *m_model->target();
    const bool android = target.isAndroid();
    m_title->setText(target.displayName());

    // Summary.
    m_summaryValues[0]->setText(android ? QStringLiteral("Android") : QStringLiteral("iOS"));
    m_summaryValues[1]->setText(target.repoFullName());
    m_summaryValues[2]->setText(target.subPath().value_or(QString()));
    // The sub-project is optional. Both a missing path and an empty one hide the whole row, while
    // a path such as "apps/mobile" shows it.
    m_summaryValues[2]->parentWidget()->setVisible(target.subPath() && !target.subPath()->isEmpty());
    m_summaryValues[3]->setText(target.defaultBranch());
    const auto account = m_model->githubCredential();
    // A dash stands in when there is no GitHub credential or when it carries no login. The
    // credential is tested first because the pointer may be null.
    m_summaryValues[4]->setText(account && account->githubLogin() ? QStringLiteral("@") + *account->githubLogin() : QStringLiteral("—"));

    // The list of steps is the switch between the two faces of the screen. With steps, the form
    // and the set-up button give way to the progress card. When the list is empty again, they
    // return, still filled from the model.
    const bool started = !m_model->orderedSteps().isEmpty();
    m_setUp->setVisible(!started);
    m_setUp->setEnabled(m_model->canSetUp());
    m_running->setVisible(started && m_model->isRunning());
    m_form->setVisible(!started);
    m_progress->setVisible(started);

    // Credential.
    m_credentialHeader->setText(android ? tr("Google Play Credential") : tr("App Store Connect Credential"));
    const auto credentials = m_model->storeCredentials();
    const auto chosen = m_model->storeCredential();
    m_credential->setValue(chosen ? chosen->name() : tr("None"), !chosen);
    m_credential->setIcon(android ? QStringLiteral("smartphone") : QStringLiteral("apple.logo"));
    QMenu *menu = m_credential->menu();
    // The menu is filled anew on each pass, so added, renamed or removed credentials show up.
    // Clearing also deletes the old actions that belong to the menu, so no pointer to one may be
    // kept between passes.
    menu->clear();
    menu->addAction(tr("None"), m_model, [this] { m_model->setStoreCredentialID(std::nullopt); });
    for (const auto &credential : credentials) {
        // The action captures a copy of the id and not the credential, so an entry in the menu
        // does not keep a credential object alive.
        const QUuid id = credential->id();
        QAction *action = menu->addAction(credential->name(), m_model, [this, id] { m_model->setStoreCredentialID(id); });
        action->setCheckable(true);
        action->setChecked(chosen && chosen->id() == id);
    }
    m_credentialFooter->setText(credentials.isEmpty()
            ? tr("No matching credential yet. Add one in the Brevano tab's project settings first.")
            : tr("Its key/JSON is pushed to GitHub as an encrypted secret."));

    m_ios->setVisible(!android);
    m_android->setVisible(android);
    setTextKeepingCursor(m_scheme, m_model->scheme());
    setTextKeepingCursor(m_bundleID, m_model->bundleID());
    setTextKeepingCursor(m_teamID, m_model->teamIDShown());
    setTextKeepingCursor(m_xcodeVersion, m_model->xcodeVersion());
    setTextKeepingCursor(m_exportMethod, m_model->exportMethod());
    setTextKeepingCursor(m_packageName, m_model->packageName());
    setTextKeepingCursor(m_module, m_model->moduleGradlePath());
    setTextKeepingCursor(m_java, m_model->javaVersion());
    setTextKeepingCursor(m_track, m_model->playTrack());
    setTextKeepingCursor(m_keyAlias, m_model->keyAlias());
    setTextKeepingCursor(m_storePassword, m_model->storePassword());
    setTextKeepingCursor(m_keyPassword, m_model->keyPassword());

    m_keystoreName->setText(m_model->keystoreFileName().value_or(QString()));
    m_keystoreName->setVisible(m_model->keystoreFileName().has_value());
    m_keystoreNone->setVisible(!m_model->keystoreFileName().has_value());
    // A keystore the keyring cannot show is not offered to be made or chosen anew.
    const std::optional<SecretStore::Status> doubt = m_model->keyringDoubt();
    // This label has two uses: it says that there is no keystore yet, or why the keyring could not
    // tell. The difference matters, because "none yet" would invite the user to create a second
    // key.
    m_keystoreNone->setText(doubt ? SecretStore::describe(*doubt) : tr("None yet — create one if you don't have a keystore."));
    m_androidFooter->setVisible(!doubt);
    m_unlockKeyring->setText(m_model->unlockTitle());
    // Exactly one of three things takes this place. While a keystore is being created it is the
    // spinner, with or without a doubt. Otherwise a doubt brings the unlock button, and no doubt
    // brings the pair for creating and choosing.
    m_unlockKeyring->setVisible(doubt.has_value() && !m_model->isCreatingKeystore());
    m_keystoreSpinner->setVisible(m_model->isCreatingKeystore());
    m_keystoreButtons->setVisible(!m_model->isCreatingKeystore() && !doubt);
    // The caption depends on the keystore's content held in the form, whereas the name and seal
    // above depend on its file name.
    m_chooseKeystore->setText(m_model->keystoreBase64().isEmpty() ? tr("Choose…") : tr("Replace"));
    m_keystoreError->setText(m_model->keystoreError().value_or(QString()));
    m_keystoreError->setVisible(m_model->keystoreError().has_value());

    syncProgress();

    // The overlay while the run has finished; it closes with the screen.
    if (m_model->finished() && !m_overlay) {
        // The member is assigned before the backdrop is taken. Rendering can resize the screen,
        // and `resizeEvent` then already finds the overlay. The member also keeps later passes
        // from building a second overlay while the model stays finished.
        m_overlay = new SetupCompleteOverlay(target.displayName(), target.defaultBranch(),
            android ? ReleasePlatform::android : ReleasePlatform::ios, this);
        m_overlay->setBackdrop(backdropUnder(this, m_overlay));
        connect(m_overlay, &SetupCompleteOverlay::triggerChosen, m_model, &TargetSetupView::setChosenTrigger);
        connect(m_overlay, &SetupCompleteOverlay::submissionChosen, m_model, &TargetSetupView::setChosenSubmission);
        connect(m_overlay, &SetupCompleteOverlay::completeClicked, m_model, [this] { m_model->finishAutomation(); });
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        // Fades in over 0.3 s; the effect goes once it is done, so the confetti draws directly.
        auto *fade = new QGraphicsOpacityEffect(m_overlay);
        // Set before the effect is installed, so that the overlay is not painted once at full
        // strength before the fade begins.
        fade->setOpacity(0);
        m_overlay->setGraphicsEffect(fade);
        // The overlay can be closed while it is still fading in, so the final callback checks that
        // it exists. Removing the effect there also deletes it, as the widget owns its effect.
        QPointer<SetupCompleteOverlay> overlay(m_overlay);
        Transition::run(m_overlay, "appear", 0, 1, 300, Transition::easeInOut(), [fade](double value) { fade->setOpacity(value); },
            [overlay] {
                if (overlay)
                    overlay->setGraphicsEffect(nullptr);
            });
    } else if (!m_model->finished() && m_overlay) {
        // Deletion is deferred because this pass may have been started by a signal from the
        // overlay itself. The member is cleared at once, so a later finished run gets a new
        // overlay.
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    // Runs for a new overlay in the same pass that made it, and on later passes to bring it the
    // current choices, the busy state of the finish and its error.
    if (m_overlay)
        m_overlay->setState(m_model->chosenTrigger(), m_model->chosenSubmission(), m_model->finalizing(), m_model->finalizeError());
}

// Throws away the rows and builds them again from the model's steps, which avoids matching old
// rows to new states. Pointers to widgets in this card are valid until the next call at most.
void TargetSetupViewWidget::syncProgress()
{
    QVBoxLayout *layout = m_progress->contentLayout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A row's own button may be what led here: it goes once the click is over.
            widget->hide();
            // The deletion waits for the event loop, and hiding the widget keeps the old row from
            // being painted among the new ones until then.
            widget->deleteLater();
        }
        // Taking an item out of a layout makes the caller its owner, and deleting it does not
        // delete the widget. Spacings have no widget, so for them this is all there is to release.
        delete item;
    }
    // Checked after the clearing, so a reset run leaves an empty card and no stale rows.
    if (m_model->orderedSteps().isEmpty())
        return;
    layout->setSpacing(10);
    QLabel *header = KitLabels::make(tr("Setting up %1").arg(m_model->target()->repoFullName()), TextStyle::footnote,
        BrandPalette::textSecondary, QFont::DemiBold);
    header->setTextFormat(Qt::PlainText);
    layout->addWidget(header);
    using Kind = GitHubPipelineSetup::StepStatus::Kind;
    for (const auto &step : m_model->orderedSteps()) {
        const auto status = m_model->status(step.key);
        auto *row = new QWidget();
        row->setObjectName(QStringLiteral("step:") + step.key);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        if (status.kind() == Kind::running) {
            line->addWidget(new Spinner(14, row), 0, Qt::AlignTop);
        } else {
            // Done and failed have symbols of their own. Any other state that reaches this branch,
            // such as a step not yet started, gets the plain square in the secondary colour.
            const QString symbol = status.kind() == Kind::done ? QStringLiteral("checkmark.circle.fill")
                : status.kind() == Kind::failed                ? QStringLiteral("exclamationmark.triangle.fill")
                                                               : QStringLiteral("square");
            const QColor color = status.kind() == Kind::done ? BrandPalette::systemGreen
                : status.kind() == Kind::failed              ? BrandPalette::systemOrange
                                                             : BrandPalette::textSecondary;
            line->addWidget(new SymbolIcon(symbol, color, 15, row), 0, Qt::AlignTop);
        }
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel *title = KitLabels::make(step.title, TextStyle::callout, BrandPalette::textPrimary);
        title->setTextFormat(Qt::PlainText);
        texts->addWidget(title);
        if (status.kind() == Kind::failed) {
            QLabel *message = KitLabels::wrapping(status.message(), TextStyle::caption, BrandPalette::systemRed);
            // Selectable, so that the user can copy the message into a search or a report.
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(message);
        }
        line->addLayout(texts, 1);
        layout->addWidget(row);
    }
    // A failure takes precedence over the running caption, so both are never shown together. With
    // neither a failure nor a run in progress, the card ends after its steps.
    if (const auto failure = m_model->failedStepMessage()) {
        layout->addSpacing(4);
        layout->addWidget(KitLabels::make(tr("Setup stopped at a failed step:"), TextStyle::caption, BrandPalette::systemRed, QFont::DemiBold));
        QLabel *message = KitLabels::wrapping(*failure, TextStyle::caption, BrandPalette::systemRed);
        message->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(message);
        auto *again = new BrandSecondaryButton(tr("Try again"), false);
        again->setObjectName(QStringLiteral("tryAgain"));
        connect(again, &QPushButton::clicked, m_model, &TargetSetupView::resetRun);
        layout->addWidget(again, 0, Qt::AlignLeft);
    } else if (m_model->isRunning()) {
        QLabel *caption = KitLabels::wrapping(tr("Wiring %1 — committing the workflow and pushing your encrypted secrets…")
                                                  .arg(m_model->target()->repoFullName()),
            TextStyle::caption, BrandPalette::textSecondary);
        layout->addWidget(caption);
    }
}

// Goes ahead directly if nothing would be lost and otherwise asks first. The decision is the
// model's, so it can cover a keystore kept for the target as well as one in the form.
void TargetSetupViewWidget::createKeystore()
{
    if (!m_model->createWouldReplaceKeystore()) {
        m_model->createKeystore();
        return;
    }
    // A keystore already in the form may be the only copy of the Play upload key.
    Alert alert;
    alert.title = tr("Replace the upload keystore?");
    alert.message = tr("This form already holds an upload keystore. Google Play accepts updates only when they are signed "
                       "with the key it knows, so a new keystore can lock you out of updating the app. Create a new one "
                       "only if Play has never seen the current one.");
    // The first message speaks of a keystore in the form, which would be untrue when the form is
    // empty and the kept one cannot be read. If the form does hold one, the first message stays,
    // even when the kept one is damaged.
    if (m_model->keystoreBase64().isEmpty() && m_model->keptKeystoreIsDamaged())
        alert.message = m_model->damagedKeystoreText()
            + tr(" Google Play accepts updates only when they are signed with the key it knows, so a new keystore can "
                 "lock you out of updating the app. Create a new one only if Play has never seen the one you signed "
                 "with.");
    // The order counts: the callback below gets the button's number and acts on 1, the second
    // entry. Swapping the two would make Cancel create a keystore.
    alert.buttons = {{tr("Cancel"), Alert::Button::Role::cancel}, {tr("Create New Keystore"), Alert::Button::Role::destructive}};
    QPointer<TargetSetupView> model(m_model);
    AlertPresenter::present(this, alert, [model](int button) {
        if (model && button == 1)
            model->createKeystore();
    });
}

// Passes the first chosen file to the model as a local path. An empty list, as when nothing was
// picked, leaves the model untouched.
void TargetSetupViewWidget::chooseKeystore()
{
    FilePicker::Request request;
    request.nameFilters = KeystoreFileDocument::nameFilters();
    request.title = tr("Choose an upload keystore");
    QPointer<TargetSetupView> model(m_model);
    FilePicker::pick(this, request, [model](const QList<QUrl> &urls) {
        if (model && !urls.isEmpty())
            model->importKeystore(urls.first().toLocalFile());
    });
}

void TargetSetupViewWidget::offerExport()
{
    // Taking the document also removes it from the model, so a repeated signal finds none and
    // opens no second dialog.
    const std::optional<KeystoreFileDocument> document = m_model->takePendingExport();
    if (!document)
        return;
    FilePicker::SaveRequest request;
    request.title = tr("Save the upload keystore");
    request.fileName = m_model->proposedKeystoreFileName();
    QPointer<TargetSetupView> model(m_model);
    // The lambda holds its own copy of the document, because the model has already given it up and
    // this function returns before a path need be known. The optional was checked above, so it can
    // be dereferenced here.
    FilePicker::chooseSaveLocation(this, request, [model, document](const QString &path) {
        if (model)
            model->exportKeystore(*document, path);
    });
}
