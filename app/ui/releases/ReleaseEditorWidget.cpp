/*
 * Shows one release on a page: a fixed bar with title, store versions and status above a scrolling
 * column of boxes for the shown store. Input goes to the model's setters, and the model's changed
 * signal leads to sync. There structureKey is compared with the key the boxes were built from: a
 * different key rebuilds them all, an equal one only pushes new values into the existing fields.
 * The field pointers are shared between the two paths: rebuild clears them, the section builders
 * set those the shown store has, and sync tests each before use.
 */
#include "app/ui/releases/ReleaseEditorWidget.h"

#include "app/model/Project.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/parts/LanguageMenuButton.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/publish/PublishFooter.h"
#include "app/ui/releases/ReleaseEditor.h"
#include "app/ui/releases/ReleaseFieldRow.h"
#include "app/ui/releases/ReleaseRow.h"
#include "app/ui/releases/ReleasesTab.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Part = Release::DevicePart;

// Adding a widget to the layout makes the new box its parent, so the parent the caller gave the
// label line and the field is only a temporary owner.
QWidget *labelledField(QWidget *labelLine, BrandInputField *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The Version line may carry a link chip while the Build line has none. One fixed height for
    // both keeps the two inputs beside each other level.
    labelLine->setFixedHeight(22);
    column->addWidget(labelLine);
    column->addWidget(field);
    return box;
}

// A null chip is allowed and leaves just the text. The stretch at the end holds the text and the
// chip together on the left.
QWidget *labelLine(const QString &text, DeviceLinkChip *chip, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(KitLabels::make(text, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, line));
    if (chip)
        row->addWidget(chip);
    row->addStretch(1);
    return line;
}

// Disabling a widget also disables its children, so the whole input locks. The widget owns its
// graphics effect: setting null removes and deletes the old one, and setting a new one replaces
// it, so repeated calls do not stack up the fading.
void dim(QWidget *widget, bool dimmed)
{
    widget->setEnabled(!dimmed);
    if (!dimmed) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.6);
    widget->setGraphicsEffect(effect);
}

} // namespace

// The order matters: the first sync writes to the title, the stores label and the status menu and
// adds boxes to the column, so it can run only once all four exist.
ReleaseEditorWidget::ReleaseEditorWidget(ReleaseEditor *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("releaseEditor"));
    // From here the model is a child of this widget and is deleted with it. The caller must not
    // delete it or keep using it after the page is gone.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(10);
    // One sequence feeds both the shortcut and the tooltip, so they cannot differ. On macOS Qt
    // reads CTRL as the Command key, and the native text shows it that way.
    const QKeySequence closeKeys(Qt::CTRL | Qt::Key_W);
    auto *close = new IconButton(QStringLiteral("xmark.circle.fill"),
        tr("Close release (%1)").arg(closeKeys.toString(QKeySequence::NativeText)), 24, 20, this);
    close->setObjectName(QStringLiteral("closeRelease"));
    close->setColor(BrandPalette::textSecondary);
    connect(close, &QAbstractButton::clicked, m_model, &ReleaseEditor::close);
    auto *closeShortcut = new QAction(this);
    closeShortcut->setShortcut(closeKeys);
    // The shortcut works only while the keyboard focus is on this page or something inside it. It
    // also needs the action to be added to the widget, which addAction does below.
    closeShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeShortcut, &QAction::triggered, m_model, &ReleaseEditor::close);
    addAction(closeShortcut);
    bar->addWidget(close);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    m_title->setObjectName(QStringLiteral("releaseTitle"));
    titles->addWidget(m_title);
    m_stores = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this);
    m_stores->setObjectName(QStringLiteral("storeVersions"));
    m_stores->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, true));
    titles->addWidget(m_stores);
    bar->addLayout(titles);
    // The callback holds its own shared pointer to the release, so saving does not depend on the
    // model still being there.
    m_status = new StatusMenu(m_model->release(), [release = m_model->release()] { ReleasesTab::saveQuietly(release.get()); }, this);
    bar->addWidget(m_status);
    bar->addStretch(1);
    outer->addLayout(bar);
    outer->addWidget(MediaParts::divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("releaseScroll"));
    // Lets the page follow the width of the scroll area. With a page of fixed size the stretches
    // beside the holder would have no spare width to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    centre->addStretch(1);
    auto *holder = new QWidget(page);
    holder->setMaximumWidth(820);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    // With stretches of 1, 100 and 1 the holder takes nearly all the width until it reaches its
    // maximum of 820, then the sides share the rest. On a page 1040 wide, 1000 remain inside the
    // margins, so about 90 stay free on each side.
    centre->addWidget(holder, 100);
    centre->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    EdgeFade::attachOverBackground(scroll);

    connect(m_model, &ReleaseEditor::changed, this, &ReleaseEditorWidget::sync);
    connect(m_model, &ReleaseEditor::copyQuestionRequested, this, [this] {
        // The answer can come after the page and its model have been deleted. The guarded pointer
        // is null by then and the answer is dropped. Button 0 means replace, and any other button
        // answers no.
        QPointer<ReleaseEditor> model(m_model);
        AlertPresenter::present(this, m_model->copyQuestion(), [model](int button) {
            if (model)
                model->answerCopy(button == 0);
        });
    });
    connect(m_model, &ReleaseEditor::relinkQuestionRequested, this, [this] {
        QPointer<ReleaseEditor> model(m_model);
        AlertPresenter::present(this, m_model->relinkQuestion(), [model](int button) {
            if (model)
                model->answerRelink(button == 0);
        });
    });
    // Builds the boxes for the first time: the key always contains separators, so it cannot equal
    // an empty stored key.
    sync();
    // Started after the first build, so the page does not wait for the lookup. A first-version
    // note that turns up later is part of the structure key, so the next sync rebuilds the boxes
    // with it.
    QCoro::connect(m_model->lookUpFirstVersions(), m_model, [] {});
}

// Joins the values that decide which boxes exist, and texts that sync does not refresh in place.
// Whatever a builder reads once and sync does not update has to change this key, or the page goes
// on showing the old value. The version, the build and the release texts are left out, so that
// typing does not replace the field under the cursor.
QString ReleaseEditorWidget::structureKey() const
{
    QStringList key;
    key << rawValue(m_model->shownStore()) << rawValue(m_model->shownDevice()) << m_model->locale().rawValue
        << QString::number(m_model->showsBothStores()) << QString::number(m_model->appleDevices().size())
        << QString::number(m_model->release()->whatsNewSeparated())
        << m_model->firstVersionNote().value_or(QString()) << m_model->promoError().value_or(QString())
        << m_model->copyButtonTitle().value_or(QString());
    // The languages fill the menu, so adding, removing or reordering one has to change the key.
    for (const LocaleCode &locale : m_model->project()->locales())
        key << locale.rawValue;
    for (const Part part : {Part::numbers, Part::whatsNew, Part::promoText}) {
        // A part without a link gives a dash, so gaining or losing a link changes the key even if
        // the link's note is empty.
        const auto link = m_model->deviceLink(part);
        key << (link ? link->note : QStringLiteral("-"));
    }
    return key.join(u'|');
}

// The bar lies outside the rebuilt content, so its title, store line and status are refreshed on
// each call, before the choice between rebuilding and updating.
void ReleaseEditorWidget::sync()
{
    m_title->setText(m_model->title());
    const auto stores = m_model->storesLine();
    m_stores->setVisible(stores.has_value());
    m_stores->setText(stores.value_or(QString()));
    m_status->sync();
    const QString key = structureKey();
    if (key != m_builtKey) {
        // Stored before the rebuild, so a changed signal that arrives while the boxes are being
        // made finds the new key and does not start a second rebuild for the same structure.
        m_builtKey = key;
        rebuild();
        return;
    }
    const bool apple = m_model->shownStore() == PlatformFamily::apple;
    if (m_version)
        m_version->setText(apple ? m_model->appleVersion() : m_model->playVersion());
    if (m_build)
        m_build->setText(apple ? m_model->appleBuild() : m_model->playBuild());
    // The texts can change without typing here too (undo and redo, a copy from the previous
    // release, an AI fill): the rows show the release as it is now.
    if (m_whatsNewRow)
        m_whatsNewRow->setInput(whatsNewInput());
    // Null while the Play Store is shown, because rebuild makes the promotional text section only
    // on the App Store side. The same holds for the fill button below.
    if (m_promoRow)
        m_promoRow->setInput(promoInput());
    if (m_fill) {
        // Starts from the button's present state, so the title and help given in promoSection stay
        // and only the running flag changes.
        FillWithAIButton::State state = m_fill->state();
        state.isRunning = m_model->promoGenerating();
        m_fill->setState(state);
        // The state enables the button again; a device that shares the iPhone and iPad text keeps
        // it off.
        m_fill->setEnabled(m_fill->isEnabled() && m_model->promoControlsEnabled());
    }
}

// Serves both the first build of the row and each later refresh, so the two cannot disagree. The
// shown store picks whose text is read. The Play Store branch sets no device link, since links
// exist only between Apple devices.
ReleaseFieldRow::Input ReleaseEditorWidget::whatsNewInput() const
{
    ReleaseFieldRow::Input input;
    input.field = ReleaseField::whatsNew;
    input.locale = m_model->locale();
    input.defaultLocale = m_model->project()->defaultLocale();
    input.minHeight = 180;
    if (m_model->shownStore() == PlatformFamily::apple) {
        input.applePlatforms = true;
        input.text = m_model->appleWhatsNew();
        input.hint = m_model->appleWhatsNewHint();
        input.deviceLink = m_model->deviceLink(Part::whatsNew);
    } else {
        input.applePlatforms = false;
        input.text = m_model->playWhatsNew();
        input.hint = tr("Shown on the Play Store. Plain text, max 500 characters.");
    }
    return input;
}

// Needs no choice of store, because the row it feeds exists only while the App Store side is
// shown.
ReleaseFieldRow::Input ReleaseEditorWidget::promoInput() const
{
    ReleaseFieldRow::Input input;
    input.field = ReleaseField::promoText;
    input.locale = m_model->locale();
    input.defaultLocale = m_model->project()->defaultLocale();
    input.minHeight = 90;
    input.text = m_model->promoTexts();
    input.hint = m_model->promoHint();
    input.deviceLink = m_model->deviceLink(Part::promoText);
    return input;
}

// Null entries in the trailing list are skipped, so a caller can pass the result of copyButton
// unchecked. The others become children of the header, which then owns them, and appear in list
// order at the right edge.
QWidget *ReleaseEditorWidget::sectionHeader(
    const QString &title, const QString &symbol, QList<QWidget *> trailing, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolIcon(symbol, BrandPalette::brandViolet, 16, header));
    auto *label = KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, header);
    label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(label);
    row->addStretch(1);
    for (QWidget *widget : trailing) {
        if (widget) {
            widget->setParent(header);
            row->addWidget(widget);
        }
    }
    return header;
}

// Returns null when the model has no button title, which means there is no previous release, so
// callers test the result before using it. The index must be the integer value of a ReleaseField,
// as it is cast straight back.
BrandSecondaryButton *ReleaseEditorWidget::copyButton(int fieldIndex, QWidget *parent)
{
    const auto title = m_model->copyButtonTitle();
    if (!title)
        return nullptr;
    const ReleaseField field = static_cast<ReleaseField>(fieldIndex);
    auto *button = new BrandSecondaryButton(*title, false, parent);
    button->setObjectName(QStringLiteral("copyFromPrevious.") + rawValue(field));
    button->setSymbol(QStringLiteral("doc.on.doc"));
    button->setToolTip(m_model->copyButtonHelp(field));
    // Goes through requestCopy and not copyFromPrevious, so the model can ask first. Its question
    // comes back as copyQuestionRequested, which the constructor turns into an alert.
    connect(button, &QAbstractButton::clicked, m_model, [model = m_model, field] { model->requestCopy(field); });
    return button;
}

QWidget *ReleaseEditorWidget::languageRow(QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *chip = new LanguageMenuButton(rowWidget);
    chip->setObjectName(QStringLiteral("languageMenu"));
    chip->setText(ListingTab::localeMenuRow(m_model->locale()));
    auto *menu = new QMenu(chip);
    // An action group is exclusive by default, so just one language carries the check mark.
    auto *group = new QActionGroup(menu);
    for (const LocaleCode &locale : m_model->project()->locales()) {
        QAction *action = menu->addAction(ListingTab::localeMenuRow(locale));
        action->setCheckable(true);
        action->setChecked(locale == m_model->locale());
        group->addAction(action);
        // The locale is captured by value, because the loop reference is gone by the time the menu
        // is used. Picking another language changes the structure key, so the next sync makes a
        // new menu with the check mark moved.
        connect(action, &QAction::triggered, m_model, [model = m_model, locale] { model->setLocale(locale); });
    }
    chip->setMenu(menu);
    m_language = chip;
    row->addWidget(chip);
    row->addStretch(1);
    // With a single store there is nothing to switch between, so the picker is left out.
    if (m_model->showsBothStores()) {
        auto *picker = new StorePicker(m_model->shownStore(), rowWidget);
        picker->setObjectName(QStringLiteral("storePicker"));
        connect(picker, &StorePicker::selectionChanged, m_model, &ReleaseEditor::setShownStore);
        row->addWidget(picker);
    }
    return rowWidget;
}

QWidget *ReleaseEditorWidget::deviceBox(QWidget *parent)
{
    const AppleDevice shown = m_model->shownDevice();
    auto *card = new FormCard(new FormHeader(tr("Apple device"), sfSymbol(shown)), parent);
    card->setObjectName(QStringLiteral("deviceBox"));
    const auto devices = m_model->appleDevices();
    QStringList labels;
    for (const AppleDevice device : devices)
        labels << ListingTab::appleDeviceMenuRow(device);
    auto *picker = new SegmentedPicker(labels, card);
    picker->setObjectName(QStringLiteral("devicePicker"));
    picker->setSelected(int(devices.indexOf(shown)));
    // The lambda keeps its own copy of the device list the labels were made from, so an index
    // always means the segment that was pressed, even if the project's devices have changed since.
    // An index outside that list is ignored.
    connect(picker, &SegmentedPicker::chosen, m_model, [model = m_model, devices](int index) {
        if (index >= 0 && index < devices.size())
            model->setPickedDevice(devices[index]);
    });
    card->addWidget(picker);
    card->addWidget(
        KitLabels::wrapping(m_model->deviceBoxCaption(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    return card;
}

// One builder for both stores. The flag is captured by the edit handlers, so a box goes on writing
// to the store it was built for. Only the App Store box can have a link, and with it a chip and a
// note.
QWidget *ReleaseEditorWidget::versionBox(bool apple, QWidget *parent)
{
    const auto link = apple ? m_model->deviceLink(Part::numbers) : std::nullopt;
    const QString heading = apple ? m_model->appleVersionHeading() : m_model->playVersionHeading();
    auto *card = new FormCard(new FormHeader(heading, QStringLiteral("number.square")), parent);
    card->setObjectName(apple ? QStringLiteral("appStoreVersionBox") : QStringLiteral("playStoreVersionBox"));
    auto *fields = new QWidget(card);
    auto *row = new QHBoxLayout(fields);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    DeviceLinkChip *chip = nullptr;
    if (link) {
        chip = new DeviceLinkChip(fields);
        chip->setLink(*link);
    }
    auto *version = new BrandInputField(QStringLiteral("1.0.0"), {}, fields);
    version->setObjectName(QStringLiteral("version"));
    version->setText(apple ? m_model->appleVersion() : m_model->playVersion());
    auto *build = new BrandInputField(QStringLiteral("1"), {}, fields);
    build->setObjectName(QStringLiteral("build"));
    build->setText(apple ? m_model->appleBuild() : m_model->playBuild());
    connect(version, &BrandInputField::textEdited, m_model, [model = m_model, apple](const QString &text) {
        apple ? model->setAppleVersion(text) : model->setPlayVersion(text);
    });
    connect(build, &BrandInputField::textEdited, m_model, [this, apple, build](const QString &text) {
        apple ? m_model->setAppleBuild(text) : m_model->setPlayBuild(text);
        // The field shows what was kept: digits only, or the fall-back number. When only digits
        // were kept, the cursor stays after the same digit it followed, so a rejected letter
        // typed in the middle does not throw it to the end.
        const int typedCursor = build->lineEdit()->cursorPosition();
        // With the text 12a3 and the cursor at 3, the part before the cursor is 12a, which has two
        // digits, so the cursor goes to 2 in 123. If the model kept something other than the typed
        // digits, such as a fall-back number, this position would mean nothing and is not applied.
        const QString kept = apple ? m_model->appleBuild() : m_model->playBuild();
        build->setText(kept);
        if (kept == ReleaseEditor::digitsOnly(text))
            build->lineEdit()->setCursorPosition(int(ReleaseEditor::digitsOnly(text.left(typedCursor)).size()));
    });
    row->addWidget(labelledField(labelLine(tr("Version"), chip, fields), version, fields), 1);
    row->addWidget(labelledField(labelLine(tr("Build"), nullptr, fields), build, fields), 1);
    card->addWidget(fields);
    if (apple) {
        // Only the inputs lock: the link chip beside "Version" stays pressable to unlink.
        dim(version, m_model->inheritsFromIPhone(Part::numbers));
        dim(build, m_model->inheritsFromIPhone(Part::numbers));
    }
    if (link) {
        auto *note = KitLabels::wrapping(link->note, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card);
        note->setObjectName(QStringLiteral("linkNote"));
        card->addWidget(note);
    }
    // Hands the two fields to sync, which refreshes them until the next rebuild clears the
    // pointers.
    m_version = version;
    m_build = build;
    return card;
}

QWidget *ReleaseEditorWidget::whatsNewSection(QWidget *parent)
{
    const bool apple = m_model->shownStore() == PlatformFamily::apple;
    // Made without a parent, because sectionHeader adopts it a few lines further down.
    BrandSecondaryButton *copy = copyButton(int(ReleaseField::whatsNew), nullptr);
    if (copy)
        copy->setEnabled(m_model->copyWhatsNewEnabled());
    auto *card = new FormCard(sectionHeader(m_model->whatsNewTitle(), QStringLiteral("sparkles"), {copy}, nullptr), parent);
    card->setObjectName(QStringLiteral("whatsNewSection"));
    const ReleaseFieldRow::Input input = whatsNewInput();
    if (apple) {
        if (const auto note = m_model->firstVersionNote()) {
            auto *label = new SymbolLabel(QStringLiteral("info.circle.fill"), *note, TextStyle::caption,
                BrandPalette::textSecondary, std::nullopt, card);
            label->setObjectName(QStringLiteral("firstVersionNote"));
            card->addWidget(label);
        }
        m_whatsNewRow = new ReleaseFieldRow(input, [model = m_model](const LocaleTexts &texts) { model->setAppleWhatsNew(texts); }, card);
    } else {
        if (m_model->showsSameAsAppStore()) {
            auto *same = new BrandToggleRow(tr("Same as the App Store"), m_model->sameAsAppStoreDetail(), card);
            same->setObjectName(QStringLiteral("sameAsAppStore"));
            same->setOn(m_model->sameAsAppStore());
            connect(same, &BrandToggleRow::toggled, this, [this, same](bool on) {
                // An empty answer means the model has taken the new setting and nothing is left to
                // ask.
                const auto question = m_model->setSameAsAppStore(on);
                if (!question)
                    return;
                // Nothing has been emptied yet, so the switch goes back to off while the question
                // is open. Button 0 then confirms and the model makes the change. With any other
                // button the Play Store text stays and the switch is already right.
                same->setOn(false);
                QPointer<ReleaseEditor> model(m_model);
                AlertPresenter::present(this, *question, [model](int button) {
                    if (model && button == 0)
                        model->confirmSameAsAppStore();
                });
            });
            card->addWidget(same);
        }
        m_whatsNewRow = new ReleaseFieldRow(input, [model = m_model](const LocaleTexts &texts) { model->setPlayWhatsNew(texts); }, card);
        // Set only while the box is being built. The in-place path of sync refreshes the row's
        // text but not this, so whatever changes the answer must also change the structure key.
        m_whatsNewRow->setEnabled(m_model->playRowEnabled());
    }
    card->addWidget(m_whatsNewRow);
    return card;
}

QWidget *ReleaseEditorWidget::promoSection(QWidget *parent)
{
    FillWithAIButton::State state;
    state.title = tr("Fill with AI");
    state.isRunning = m_model->promoGenerating();
    state.help = tr("Write promotional text from your app's description and this version's What's New.");
    auto *fill = new FillWithAIButton(state);
    fill->setObjectName(QStringLiteral("fillPromoText"));
    // Both must agree: the button's own state and the model, which can switch the controls off for
    // a device that shares its text. The update in sync combines them in the same way.
    fill->setEnabled(fill->isEnabled() && m_model->promoControlsEnabled());
    // The click only starts the coroutine. Nothing is done on completion here, because progress,
    // text and errors are read from the model in sync.
    connect(fill, &QAbstractButton::clicked, m_model, [model = m_model] { QCoro::connect(model->fillPromoText(), model, [] {}); });
    m_fill = fill;
    BrandSecondaryButton *copy = copyButton(int(ReleaseField::promoText), nullptr);
    if (copy)
        copy->setEnabled(m_model->promoControlsEnabled());
    auto *card = new FormCard(sectionHeader(m_model->promoTitle(), QStringLiteral("megaphone"), {fill, copy}, nullptr), parent);
    card->setObjectName(QStringLiteral("promoSection"));
    m_promoRow = new ReleaseFieldRow(promoInput(), [model = m_model](const LocaleTexts &texts) { model->setPromoTexts(texts); }, card);
    card->addWidget(m_promoRow);
    // The error text is part of the structure key, so a new, different or cleared error rebuilds
    // the section and this label appears, changes or goes.
    if (const auto error = m_model->promoError()) {
        auto *label = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), *error, TextStyle::caption,
            BrandPalette::systemOrange, std::nullopt, card);
        label->setObjectName(QStringLiteral("promoError"));
        card->addWidget(label);
    }
    return card;
}

namespace {

// The object name of the nearest named box around `widget` inside `content`; empty when none.
QString boxName(const QWidget *widget, const QWidget *content)
{
    // Starts at the parent, so a control never counts as its own box, and stops before the
    // content, whose name would say nothing about the place. The language menu sits in an unnamed
    // row directly inside the content, so its box name is empty.
    for (const QWidget *up = widget->parentWidget(); up && up != content; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            return up->objectName();
    }
    return {};
}

// Where the keyboard is inside the boxes, as names that survive a rebuild: the control's object
// name and the object name of the box around it.
std::optional<std::pair<QString, QString>> focusPlace(QWidget *content)
{
    QWidget *focused = QApplication::focusWidget();
    // There is no place to remember on the first build, when nothing has the focus, when the focus
    // is outside the boxes, or when the control has no name to find it by again.
    if (!content || !focused || !content->isAncestorOf(focused) || focused->objectName().isEmpty())
        return std::nullopt;
    return std::pair {boxName(focused, content), focused->objectName()};
}

// The control's name alone is not enough, since both stores call their fields version and build.
// After a switch of store the box names differ, so the focus does not jump to the other store's
// field. A control that is now disabled, such as a version that has just been linked, is passed
// over. Without a match the focus stays unset.
void restoreFocus(QWidget *content, const std::pair<QString, QString> &place)
{
    for (QWidget *candidate : content->findChildren<QWidget *>(place.second)) {
        if (boxName(candidate, content) == place.first && candidate->isEnabled() && candidate->focusPolicy() != Qt::NoFocus) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

void ReleaseEditorWidget::rebuild()
{
    // A chip or switch pressed from the keyboard rebuilds the boxes: the keyboard stays on it.
    const auto place = focusPlace(m_content);
    if (place) {
        // Off the old boxes before they hide, so Qt does not move the focus along the chain.
        QApplication::focusWidget()->clearFocus();
    }
    if (m_content) {
        // The old boxes may be mid-signal (a chip or switch that caused this): gone from view now,
        // deleted once control returns to the event loop.
        m_content->hide();
        // The old content lives on until the event loop deletes it, so it has to leave the layout
        // now or it would stay in the column beside its replacement.
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    // The old fields still exist for a moment, but sync must no longer write to them. The builders
    // below set the pointers again for the shown store, and on the Play Store the promotional row
    // and the fill button stay null.
    m_version = nullptr;
    m_build = nullptr;
    m_whatsNewRow = nullptr;
    m_promoRow = nullptr;
    m_fill = nullptr;
    m_content = new QWidget(m_column->parentWidget());
    m_content->setObjectName(QStringLiteral("releaseContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(languageRow(m_content));
    // The order of these calls is the order on the page. The Play Store side has no device box and
    // no promotional text.
    if (m_model->shownStore() == PlatformFamily::google) {
        column->addWidget(versionBox(false, m_content));
        column->addWidget(whatsNewSection(m_content));
    } else {
        if (m_model->showsDeviceBox())
            column->addWidget(deviceBox(m_content));
        column->addWidget(versionBox(true, m_content));
        column->addWidget(whatsNewSection(m_content));
        column->addWidget(promoSection(m_content));
    }
    column->addWidget(new PublishFooter({m_model->project(), m_model->release(), {}, std::nullopt, std::nullopt}, m_content));
    column->addStretch(1);
    m_column->addWidget(m_content);
    // Comes last because it looks the control up by name, so all the new boxes must be in place.
    if (place)
        restoreFocus(m_content, *place);
}
