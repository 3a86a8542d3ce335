/*
 * Builds the listing editor's page and the AI brief sheet, and redraws both from a ListingTab
 * model. User actions call the model's setters; its changed signal runs sync, which refreshes the
 * controls and ends in rebuildForm. The form is replaced only when a key made from the store,
 * language, device and platforms differs, and otherwise just synced, so typing does not lose its
 * field. The model's other two signals open the brief sheet and the replace question. Callbacks
 * that can outlive the model hold it through a QPointer.
 */
#include "app/ui/listing/ListingTabWidget.h"

#include "app/ai/ErrorContext.h"
#include "app/model/Project.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/FocusGuard.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/DictatableField.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/parts/LanguageMenuButton.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/listing/ListingForms.h"
#include "app/ui/publish/PublishFooter.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One segment of the device picker.
QAbstractButton *segmentButton(const QString &title, QWidget *parent)
{
    auto *button = new BrandSecondaryButton(title, false, parent);
    button->setCheckable(true);
    // Laid out by its capsule: the chips line up with the card's text and keep its even gaps.
    CapsuleLayout::byCapsule(button);
    return button;
}

} // namespace

AIBriefInput::AIBriefInput(ListingTab *tab, QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("aiBriefInput"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolIcon(QStringLiteral("wand.and.stars"), BrandPalette::brandViolet, 18, this));
    title->addWidget(KitLabels::make(QStringLiteral("Generate listing with AI"), TextStyle::headline,
        BrandPalette::textPrimary, std::nullopt, this));
    title->addStretch(1);
    column->addLayout(title);
    // The language is read once, here and for dictation below; sync does not refresh either, so a
    // sheet belongs to the language it was opened for.
    column->addWidget(KitLabels::wrapping(QStringLiteral("Describe what your app does in a sentence or two. AI writes the "
                                                         "name, subtitle, descriptions, and keywords for ")
            + LocalizedFieldRow::languageName(tab->locale()) + QStringLiteral("."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    // The stored brief is set before textChanged is connected, so opening the sheet does not count
    // as an edit.
    m_editor = new QPlainTextEdit(tab->project()->brief(), this);
    m_editor->setObjectName(QStringLiteral("briefEditor"));
    m_editor->setTabChangesFocus(true); // the AI writes store copy from it: Tab moves on
    m_editor->setAccessibleName(QStringLiteral("App description"));
    TextStyles::apply(m_editor, TextStyle::body);
    m_editor->setMinimumHeight(130);
    // A label on the editor's viewport serves as the placeholder; sync shows it while the editor
    // is empty.
    m_placeholder = KitLabels::make(QStringLiteral("Type here, or click the mic to dictate."), TextStyle::body,
        BrandPalette::withOpacity(BrandPalette::textSecondary, 0.8), std::nullopt, m_editor->viewport());
    // Clicks on the placeholder must reach the editor beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(5, 8);
    GlassEditor::clearBackground(m_editor);
    auto *dictatable = new DictatableField(m_editor,
        {[this] { return m_editor->toPlainText(); }, [this](const QString &text) { m_editor->setPlainText(text); }},
        tab->locale().rawValue, DictationPlacement::over(Qt::AlignBottom | Qt::AlignRight), nullptr, nullptr, this);
    column->addWidget(new GlassEditor(dictatable, std::nullopt, 12, this), 1);
    // This row holds the reason the AI cannot write and the button for the next step. It is built
    // whole here, and sync decides which parts are visible.
    m_notReady = new QWidget(this);
    auto *notReady = new QHBoxLayout(m_notReady);
    notReady->setContentsMargins(0, 0, 0, 0);
    notReady->setSpacing(6);
    m_notReadyIcon = new SymbolIcon(QStringLiteral("key"), BrandPalette::systemOrange, 12, m_notReady);
    notReady->addWidget(m_notReadyIcon);
    m_notReadyText
        = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, m_notReady);
    m_notReadyText->setObjectName(QStringLiteral("aiNotReady"));
    // One line stands level with the keyring's button beside it.
    m_notReadyText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notReady->addWidget(m_notReadyText, 1);
    // The token may well be kept behind a keyring that cannot tell: the keyring is unlocked or
    // asked again here, where the user is.
    m_keyringAction = new BrandSecondaryButton(QString(), false, m_notReady);
    m_keyringAction->setObjectName(QStringLiteral("aiKeyringAction"));
    CapsuleLayout::byCapsule(m_keyringAction);
    notReady->addWidget(m_keyringAction, 0, Qt::AlignVCenter);
    // No AI at all: the step is the user's own token, pasted in the settings.
    m_settingsAction = new BrandSecondaryButton(QStringLiteral("Open Settings → AI"), false, m_notReady);
    m_settingsAction->setObjectName(QStringLiteral("openAISettings"));
    CapsuleLayout::byCapsule(m_settingsAction);
    notReady->addWidget(m_settingsAction, 0, Qt::AlignVCenter);
    column->addWidget(m_notReady);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new BrandSecondaryButton(QStringLiteral("Cancel"), false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // Created with an empty state; the sync at the end of the constructor gives it its title and
    // reason.
    m_fill = new FillWithAIButton({}, this);
    m_fill->setObjectName(QStringLiteral("fillWithAI"));
    m_fill->setDefault(true);
    buttons->addWidget(m_fill);
    column->addLayout(buttons);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // The brief is saved on every keystroke, so cancelling the sheet keeps what was typed.
        if (m_tab)
            m_tab->setBrief(m_editor->toPlainText());
        // Called directly as well, so the placeholder and the button follow the text even if the
        // model sends no changed signal.
        sync();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_tab)
            m_tab->setShowingAI(false);
        Q_EMIT closeRequested();
    });
    connect(m_fill, &QPushButton::clicked, this, [this] {
        // The button shows the state of the last sync, so the conditions are tested again at the
        // moment of the click.
        if (!m_tab || !canGenerate(m_tab->aiReady(), m_tab->generating(), m_editor->toPlainText()))
            return;
        Q_EMIT closeRequested();
        m_tab->requestGeneration();
    });
    connect(m_keyringAction, &QPushButton::clicked, this, [this] {
        if (m_tab)
            m_tab->actOnAIKeyring();
    });
    connect(m_settingsAction, &QPushButton::clicked, this, [this] {
        if (m_tab)
            m_tab->openAISettings();
    });
    connect(tab, &ListingTab::changed, this, &AIBriefInput::sync);
    m_editor->setFocus();
    // Must come last: sync touches the editor, the row and the buttons made above.
    sync();
}

void AIBriefInput::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends ActivationChange both when a window gains and when it loses activation;
    // isActiveWindow keeps the first. Coming back from the settings window therefore reads the
    // readiness again, and a token pasted there is noticed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_tab)
        m_tab->lookAgainAtAI();
}

bool AIBriefInput::canGenerate(bool aiReady, bool generating, const QString &brief)
{
    // The brief is trimmed, so one of only spaces or line breaks does not count.
    return aiReady && !generating && !brief.trimmed().isEmpty();
}

void AIBriefInput::sync()
{
    if (!m_tab)
        return;
    const bool ready = m_tab->aiReady();
    const std::optional<SecretStore::Status> doubt = m_tab->aiKeyringDoubt();
    // This tests the raw text while canGenerate trims it: a single space hides the placeholder but
    // leaves the button off.
    m_placeholder->setVisible(m_editor->toPlainText().isEmpty());
    m_notReady->setVisible(!ready);
    m_notReadyText->setText(m_tab->aiNotReadyText());
    m_notReadyIcon->setName(doubt ? QStringLiteral("lock.fill") : QStringLiteral("key"));
    // At most one of the two buttons shows, because aiNeedsToken is false whenever there is a
    // keyring doubt.
    m_keyringAction->setVisible(doubt.has_value());
    m_settingsAction->setVisible(!ready && m_tab->aiNeedsToken());
    // The title depends on a status, so it is set only when there is one; the button is hidden
    // otherwise.
    if (doubt)
        m_keyringAction->setText(KeyringDoubt::actionTitle(*doubt));
    const bool can = canGenerate(ready, m_tab->generating(), m_editor->toPlainText());
    std::optional<QString> reason;
    // Readiness comes first: a missing token is explained even when the brief is empty too.
    if (!ready)
        reason = m_tab->aiNotReadyText();
    else if (!can)
        reason = QStringLiteral("Describe your app first.");
    m_fill->setState({QStringLiteral("Fill with AI"), m_tab->generating(), false, reason,
        QStringLiteral("Write every listing field from the description above.")});
}

ListingTabWidget::ListingTabWidget(ListingTab *model, Hosted hosted, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted))
{
    setObjectName(QStringLiteral("listingTab"));
    // The widget takes ownership of the model, replacing any parent it had, so the model is
    // destroyed along with the page.
    model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = MediaParts::clearScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EdgeFade::attachOverBackground(scroll);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(page);
    content->setMaximumWidth(820);
    centre->addStretch(1);
    // The large stretch lets the content take nearly all the width until it reaches its maximum,
    // and the side stretches then share the rest. A page 1240 wide has 1200 inside its margins:
    // 820 for the content and about 190 on either side.
    centre->addWidget(content, 100);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_language = new LanguageMenuButton(content);
    m_language->setObjectName(QStringLiteral("languageMenu"));
    m_language->setAccessibleName(QStringLiteral("Language"));
    // The menu is made once and stays empty until sync fills it.
    m_language->setMenu(new QMenu(m_language));
    header->addWidget(m_language);
    header->addStretch(1);
    m_store = new StorePicker(model->family(), content);
    connect(m_store, &StorePicker::selectionChanged, model, &ListingTab::setFamily);
    header->addWidget(m_store);
    column->addLayout(header);

    // 2. Generation error.
    m_errorArea = new QWidget(content);
    auto *errorColumn = new QVBoxLayout(m_errorArea);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(6);
    QWidget *errorLine = ListingCardParts::warningLine(QString(), BrandPalette::systemRed, m_errorArea);
    // The label is found by the name warningLine gives it, so this has to run before the next line
    // renames it.
    m_errorText = errorLine->findChild<QLabel *>(QStringLiteral("warningText"));
    m_errorText->setObjectName(QStringLiteral("genError"));
    errorColumn->addWidget(errorLine);
    m_hint = new AIErrorHint({}, m_errorArea);
    m_hint->setContext(ErrorContext(
        QStringLiteral("Generating or translating store listing copy with the configured AI provider in Brevano")));
    errorColumn->addWidget(new AIErrorHintWidget(m_hint));
    column->addWidget(m_errorArea);

    // 3. Apple device card.
    m_deviceHeader = new FormHeader(QStringLiteral("Apple device"), QStringLiteral("iphone"));
    auto *deviceCard = new FormCard(m_deviceHeader, content);
    deviceCard->setObjectName(QStringLiteral("deviceCard"));
    m_deviceCard = deviceCard;
    // The chips stand in the card's own layout, whose padding holds their focus rings.
    auto *segments = new QHBoxLayout;
    segments->setSpacing(10);
    auto *group = new QButtonGroup(deviceCard);
    // A chip is made for every device, shipped or not, and sync hides the ones not needed.
    // m_segments must keep the order of allCases, since sync pairs the two by index.
    for (const AppleDevice device : allCases<AppleDevice>()) {
        QAbstractButton *segment = segmentButton(ListingTab::appleDeviceMenuRow(device), deviceCard);
        segment->setObjectName(QStringLiteral("segment-") + rawValue(device));
        // A QButtonGroup is exclusive by default, so checking one chip unchecks the last.
        group->addButton(segment);
        segments->addWidget(segment);
        m_segments.append(segment);
        // clicked is sent for the user's clicks, not for setChecked, so the check marks set by
        // sync do not pick a device.
        connect(segment, &QAbstractButton::clicked, model, [model, device] { model->setPickedAppleDevice(device); });
    }
    segments->addStretch(1);
    deviceCard->contentLayout()->addLayout(segments);
    m_same = new BrandToggleRow(QStringLiteral("Same as iPhone and iPad"), QString(), deviceCard);
    m_same->setObjectName(QStringLiteral("sameAsIPhone"));
    connect(m_same, &BrandToggleRow::toggled, this, [this](bool on) {
        // The model either applies the switch at once or returns a question, in which case nothing
        // has been stored yet.
        const auto question = m_model->setSameAsIPhone(on);
        if (question) {
            QPointer tab(m_model);
            AlertPresenter::present(this, *question, [tab](int button) {
                // Button 0 is the removing one in the alert built by setSameAsIPhone; any other
                // answer leaves the texts alone.
                if (tab && button == 0)
                    tab->useSharedCopy();
            });
        }
        // Puts the switch back to what the listing says. While a question is open the device still
        // has its own copy, so the switch shows off until the removal is confirmed.
        sync();
    });
    deviceCard->addWidget(m_same);
    m_deviceCaption = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, deviceCard);
    m_deviceCaption->setObjectName(QStringLiteral("deviceCaption"));
    deviceCard->addWidget(m_deviceCaption);
    column->addWidget(deviceCard);

    // 4. Play note.
    m_playNote = new QWidget(content);
    auto *note = new QHBoxLayout(m_playNote);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(6);
    note->addWidget(new SymbolIcon(QStringLiteral("info.circle"), BrandPalette::textSecondary, 12, m_playNote), 0, Qt::AlignTop);
    note->addWidget(KitLabels::wrapping(QStringLiteral("The Play Store shows one listing on phones, tablets and Chromebooks, "
                                                       "so there is nothing to set per device here."),
                        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_playNote),
        1);
    column->addWidget(m_playNote);

    // 5. The form.
    m_formHolder = new QVBoxLayout;
    m_formHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_formHolder);

    // 6. The publish bar.
    m_footer = new PublishFooter({}, content);
    column->addWidget(m_footer);
    column->addStretch(1);

    // Connected before the first sync, which builds the form and fills everything left empty
    // above.
    connect(model, &ListingTab::changed, this, &ListingTabWidget::sync);
    connect(model, &ListingTab::briefRequested, this, &ListingTabWidget::showBrief);
    connect(model, &ListingTab::regenerateQuestionRequested, this, &ListingTabWidget::askRegenerate);
    sync();
}

void ListingTabWidget::showBrief()
{
    auto *sheet = new AIBriefInput(m_model);
    SheetHost *host = SheetHost::of(this);
    QPointer<QWidget> shown(sheet);
    // The sheet only asks to be closed; the host does it. The weak pointer covers a request that
    // comes after the sheet has gone.
    connect(sheet, &AIBriefInput::closeRequested, this, [host, shown] {
        if (shown)
            host->dismiss(shown);
    });
    QPointer tab(m_model);
    // This catches a sheet closed in some other way than its own buttons. The content is compared
    // because the host reports other sheets as well. If Cancel has already turned showingAI off,
    // the setter returns without a second signal.
    connect(host, &SheetHost::dismissed, sheet, [tab, shown](QWidget *content) {
        if (tab && content == shown)
            tab->setShowingAI(false);
    });
    host->present(sheet, {QSize(460, 0), QSize(460, 0)}, this);
}

void ListingTabWidget::askRegenerate()
{
    QPointer tab(m_model);
    AlertPresenter::present(this, m_model->regenerateQuestion(), [tab](int button) {
        // The model is told of every answer, not just of Replace, because answerRegenerate also
        // clears its confirming flag.
        if (tab)
            tab->answerRegenerate(button == 0);
    });
}

void ListingTabWidget::rebuildForm()
{
    const ListingTab *model = m_model;
    const std::shared_ptr<Project> &project = model->project();
    const PlatformFamily family = model->family();
    // The key holds what the form is built from. For a device with its own copy in a project of
    // three platforms, on both stores and with tvos, it ends in 1|3bt; without its own copy, for
    // one store and no tvos, it would end in 0|3s-.
    const QString key = rawValue(family) + QLatin1Char('|') + model->locale().rawValue + QLatin1Char('|')
        + rawValue(model->shownAppleDevice()) + QLatin1Char('|') + (model->deviceHasOwnCopy() ? u'1' : u'0')
        + QLatin1Char('|') + QString::number(project->platforms().size())
        + (project->hasApplePlatforms() && project->hasGooglePlatforms() ? u'b' : u's')
        + (project->platforms().contains(TargetPlatform::tvos) ? u't' : u'-');
    // With the same key the fields stay and only take new values. Building a form on every change
    // would replace the field being typed in, as each edit goes to the model and can come back
    // here.
    if (m_form && key == m_formKey) {
        m_form->sync();
        return;
    }
    m_formKey = key;
    // A field of the old form that had the keyboard (another language or device was chosen from
    // its menu) hands it to the same field of the new form.
    const FocusPlace focus = FocusPlace::takeFrom(m_form);
    if (m_form) {
        // Later: this may run inside a signal of one of the old form's children.
        m_formHolder->removeWidget(m_form);
        // Deletion waits for the event loop, so the form is hidden now and does not show beside
        // its replacement.
        m_form->hide();
        m_form->deleteLater();
    }
    // Each form gets a new button, handed over through the context. sync sets its state after this
    // method returns.
    m_accessory = new FillWithAIButton({});
    m_accessory->setObjectName(QStringLiteral("aiAccessory"));
    connect(m_accessory, &QPushButton::clicked, m_model, &ListingTab::openAIBrief);
    QPointer tab(m_model);
    // The form keeps no listing: the first function reads the model each time and the second
    // writes back. If the model has gone, reading gives an empty Listing and writing does nothing.
    ListingBinding binding;
    // App Store edits go through the shown device's view, Play edits replace the whole listing;
    // both end in storeListing.
    if (family == PlatformFamily::apple)
        binding = {[tab] { return tab ? tab->appStoreListing() : Listing(); },
            [tab](const Listing &edited) {
                if (tab)
                    tab->setAppStoreListing(edited);
            }};
    else
        binding = {[tab] { return tab ? tab->playListing() : Listing(); },
            [tab](const Listing &edited) {
                if (tab)
                    tab->setPlayListing(edited);
            }};
    // The values are matched by position, so they must follow the member order of
    // ListingFormContext.
    ListingFormContext context {project, binding, model->locale(), project->defaultLocale(),
        model->services().projectFolder, m_accessory, model->deviceHasOwnCopy(), m_hosted.featureGraphicGenerator,
        model->services().scheduleVault};
    m_form = new ListingFormWidget(family, context);
    m_formHolder->addWidget(m_form);
    if (!focus.isEmpty()) {
        m_form->show(); // now rather than on the next turn of the event loop, to take the keyboard
        focus.restoreIn(m_form);
    }
}

void ListingTabWidget::sync()
{
    ListingTab *model = m_model;
    const std::shared_ptr<Project> &project = model->project();

    m_language->setText(ListingTab::localeMenuRow(model->locale()));
    // The button's width depends on the language name just set, so the layout has to measure it
    // again.
    m_language->updateGeometry();
    QMenu *menu = m_language->menu();
    menu->clear();
    // The group makes the languages exclusive, so one check mark shows at a time.
    auto *choices = new QActionGroup(menu);
    for (const LocaleCode &code : project->locales()) {
        QAction *action = menu->addAction(ListingTab::localeMenuRow(code));
        action->setCheckable(true);
        action->setChecked(code == model->locale());
        choices->addAction(action);
        QPointer tab(model);
        // The language code is captured by value, as the loop's reference ends with the loop.
        connect(action, &QAction::triggered, model, [tab, code] {
            if (tab)
                tab->setLocale(code);
        });
    }

    m_store->setVisible(model->showsStorePicker());
    m_store->setSelection(model->family());

    m_errorArea->setVisible(model->genError().has_value());
    // Both texts are emptied when there is no error, so the hidden area keeps no old message.
    m_errorText->setText(model->genError().value_or(QString()));
    m_hint->setMessage(model->genError().value_or(QString()));

    const AppleDevice shown = model->shownAppleDevice();
    m_deviceCard->setVisible(model->showsDeviceCard());
    m_deviceHeader->setIcon(sfSymbol(shown));
    const QList<AppleDevice> devices = model->projectAppleDevices();
    for (int i = 0; i < m_segments.size(); ++i) {
        // Chip i stands for case i of the enum, the order in which the constructor added them.
        const AppleDevice device = allCases<AppleDevice>().at(i);
        m_segments.at(i)->setVisible(devices.contains(device));
        const QSignalBlocker block(m_segments.at(i));
        // An exclusive group ignores the unchecking of its checked chip. When the choice moves
        // from the first chip to the third, the first stays checked until the third is checked,
        // which then unchecks it.
        m_segments.at(i)->setChecked(device == shown);
        if (auto *button = qobject_cast<BrandSecondaryButton *>(m_segments.at(i)))
            button->setProminent(device == shown);
    }
    // The iphone texts are the shared ones, so there is nothing for that device to be the same as.
    m_same->setVisible(shown != AppleDevice::iphone);
    // The switch is the reverse of the stored fact: on means the device has no copy of its own.
    m_same->setOn(!model->deviceHasOwnCopy());
    m_deviceCaption->setText(model->deviceCaption());

    m_playNote->setVisible(model->family() == PlatformFamily::google);
    // Must run before the accessory's state is set, because it may have just replaced the button.
    rebuildForm();
    if (m_accessory)
        m_accessory->setState({QStringLiteral("Fill with AI"), model->generating(), false, std::nullopt,
            QStringLiteral("Describe your app and let AI fill in every listing field.")});
    // Sent on every sync, so the bar follows the shown store and device: with mac shown it gets
    // only the macos platform.
    m_footer->setRequest({project, nullptr, model->publishDevices(), model->family(), PublishStart::listing});
}
