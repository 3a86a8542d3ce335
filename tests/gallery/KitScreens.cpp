// The UI kit's pages of the gallery: a sampler of every component, and the seams (sheets, alerts).

#include "tests/gallery/Gallery.h"

#include "app/ui/kit/AIErrorHint.h"
#include "app/core/SessionHandOver.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/DictatableField.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/kit/DictationFakes.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/FormSection.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/WizardHeader.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/GlassIconButton.h"
#include "app/ui/kit/PassthroughSlider.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/StorePicker.h"
#include "app/ui/kit/SuccessCelebration.h"
#include "app/ui/kit/WorkButton.h"
#include "app/ui/projects/AdaptiveGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QRadioButton>
#include <QSlider>

#include <QGridLayout>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Lays the widgets out from left to right, each at its natural width and centred on the row's
// height, so a pill next to a tall button is not stretched. The layout makes the holder the parent
// of each widget. The holder itself has no parent yet, so the caller must put it into a layout or
// card.
QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    // The stretch takes the width left over. Without it the spare width would be shared out among
    // the widgets and pull them apart.
    layout->addStretch(1);
    return holder;
}

QLabel *heading(const QString &text)
{
    return KitLabels::make(text, TextStyle::title3, BrandPalette::textPrimary, QFont::Bold);
}

// Two rows of buttons that differ in one setting at a time: plain, shining and disabled first,
// then symbol, secondary, prominent and disabled secondary. A change to the button drawing can so
// be compared within one picture.
QWidget *buttonsCard()
{
    auto *card = new GlassCard;
    card->addWidget(new CardHeader(QStringLiteral("Buttons"), QStringLiteral("wand.and.stars")));
    auto *disabled = new BrandButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    auto *disabledSecondary = new BrandSecondaryButton(QStringLiteral("Disabled"));
    disabledSecondary->setEnabled(false);
    // The symbol is set after construction because the constructor takes only the text and the
    // style. The style's second flag, off here, is the one switched on for the button captioned
    // Shining.
    auto *withSymbol = new BrandButton(QStringLiteral("New Project"), BrandButtonStyle {true, false});
    withSymbol->setSymbol(QStringLiteral("plus"));
    card->addWidget(row({new BrandButton(QStringLiteral("Update")), new BrandButton(QStringLiteral("Shining"), {false, true}),
        disabled}));
    card->addWidget(row({withSymbol, new BrandSecondaryButton(QStringLiteral("Later")),
        new BrandSecondaryButton(QStringLiteral("Prominent"), true), disabledSecondary}));
    return card;
}

QWidget *fieldsCard()
{
    auto *card = new GlassCard;
    card->addWidget(new CardHeader(QStringLiteral("Fields"), QStringLiteral("key.fill")));
    card->addWidget(new BrandFieldLabel(QStringLiteral("Profile name")));
    auto *name = new BrandInputField(QStringLiteral("Name"));
    // The value holds markup on purpose: a field that shows its text as typed displays the tags
    // themselves, and one that reads rich text would show bold letters instead.
    name->setText(QStringLiteral("Work <b>not bold</b>"));
    card->addWidget(name);
    card->addWidget(new BrandFieldLabel(QStringLiteral("Issuer ID")));
    card->addWidget(new BrandInputField(QStringLiteral("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"), {false, true, true}));
    card->addWidget(new BrandFieldLabel(QStringLiteral("AI token")));
    // Same options as the issuer field except for the first flag, which is on here and off there,
    // so the two can be compared. This field is given a value, while the other shows only its
    // placeholder.
    auto *secret = new BrandInputField(QStringLiteral("Token"), {true, true, true});
    secret->setText(QStringLiteral("sk-secret-value"));
    card->addWidget(secret);
    auto *menu = new BrandMenuField(QStringLiteral("Store account"));
    // The value and the detail are far longer than the field is wide, so the picture shows how the
    // field copes with text that does not fit. A short value here would leave that case without a
    // picture.
    menu->setValue(QStringLiteral("Vandrel Studio – App Store Connect key with a very long name that does not fit"));
    menu->setDetail(QStringLiteral("Key ID 2X9R4HT3BD · Issuer 69a6de7e-1b2c-47e3-e053-5b8c7c11a4d1"));
    menu->setIcon(QStringLiteral("key.fill"));
    menu->menu()->addAction(QStringLiteral("Vandrel Studio"));
    card->addWidget(menu);
    auto *prompt = new BrandMenuField(QStringLiteral("Language"));
    // The second argument marks the text as a prompt and not a chosen value. The field above
    // leaves it out, so both looks stand in one card.
    prompt->setValue(QStringLiteral("Choose a language"), true);
    card->addWidget(prompt);
    // This row has a long explanation and is switched on; the row after it has a title alone and
    // keeps its initial state. Together they cover wrapping text and the shortest row.
    auto *toggle = new BrandToggleRow(QStringLiteral("Import screenshots"),
        QStringLiteral("Downloads every screenshot of the live listing into the new project. Large listings take a "
                       "minute or two; the rest of the import goes on meanwhile."));
    toggle->setOn(true);
    card->addWidget(toggle);
    card->addWidget(new BrandToggleRow(QStringLiteral("Keep a backup")));
    return card;
}

// Unlike its neighbours this returns a bare column of three blocks, not one card: the folders
// card, a form section and a wizard header in a card of its own. It adds no stretch, because the
// column that sampler() puts it in already ends with one.
QWidget *cardsCard()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *card = new GlassCard;
    card->addWidget(new CardHeader(QStringLiteral("Code folders"), QStringLiteral("folder"), true));
    card->addWidget(row({new StatusPill(QStringLiteral("Ready"), BrandPalette::systemGreen),
        new StatusPill(QStringLiteral("Needs key"), BrandPalette::systemOrange),
        new StatusPill(QStringLiteral("Failed"), BrandPalette::systemRed),
        new StatusPill(QStringLiteral("Update available"), BrandPalette::brandViolet)}));
    // Only this title is collapsed. The one built in the row below stays as constructed, so the
    // folded and unfolded marks stand side by side.
    auto *folded = new FoldableTitle(KitLabels::make(QStringLiteral("Screens"), TextStyle::headline, BrandPalette::textPrimary));
    folded->setCollapsed(true);
    card->addWidget(row({new FoldableTitle(KitLabels::make(QStringLiteral("App previews"), TextStyle::headline,
                             BrandPalette::textPrimary)),
        folded}));
    layout->addWidget(card);
    auto *section = new FormSection(QStringLiteral("Source"), QStringLiteral("globe"),
        QStringLiteral("Brevano reads the public listing only. Nothing is changed in the store, and you can edit "
                       "everything before you publish."));
    section->addWidget(new BrandInputField(QStringLiteral("App name or store link")));
    layout->addWidget(section);
    auto *wizard = new WizardHeader(QStringLiteral("New App Store key"), nullptr, new BrandSecondaryButton(QStringLiteral("Cancel")));
    // Step 2 of 4 leaves steps on both sides of the current one, so finished, current and coming
    // steps can all be seen.
    wizard->setStep(2, 4, QStringLiteral("Keys"));
    auto *wizardCard = new GlassCard(16, 0);
    wizardCard->addWidget(wizard);
    layout->addWidget(wizardCard);
    return column;
}

QWidget *workCard()
{
    auto *card = new GlassCard;
    card->addWidget(new CardHeader(QStringLiteral("Work and AI"), QStringLiteral("sparkles")));
    // Completes at once with true if it is run. The working and finished looks beside this button
    // do not depend on it: they are painted on by the label below.
    const WorkAction never = []() -> QCoro::Task<bool> { co_return true; };
    const WorkLabel label {QStringLiteral("Render"), QStringLiteral("photo"), QStringLiteral("Rendering\u2026"),
        QStringLiteral("Rendered")};
    auto *working = new BrandSecondaryButton(QString());
    // The label is put straight onto an ordinary secondary button for a fixed phase, so no work
    // has to be running when the picture is taken. The buttons start with an empty caption because
    // show() supplies what they display.
    label.show(working, WorkPhase::working);
    auto *done = new BrandSecondaryButton(QString());
    label.show(done, WorkPhase::done);
    card->addWidget(row({new WorkButton(label, never), working, done}));
    const QString help = QStringLiteral("Writes every field from your brief");
    // Nothing here calls setEnabled(). What sets this button apart from the plain one is the
    // reason in the fourth place, where the others pass std::nullopt.
    auto *disabled = new FillWithAIButton({QStringLiteral("Fill with AI"), false, false, QStringLiteral("Add a brief first"), help});
    card->addWidget(row({new FillWithAIButton({QStringLiteral("Fill with AI"), false, false, std::nullopt, help}),
        new FillWithAIButton({QStringLiteral("Fill with AI"), true, false, std::nullopt, help}),
        new FillWithAIButton({QStringLiteral("Fill with AI"), false, true, std::nullopt, help}), disabled}));
    // Sits in the card directly and not in a row(), so no trailing stretch competes with it for
    // the width. It is also the only one to pass the sixth option.
    card->addWidget(new FillWithAIButton({QStringLiteral("Fill every field"), false, false, std::nullopt, help, true}));
    auto *picker = new StorePicker(PlatformFamily::google);
    card->addWidget(row({new GlassIconButton(QStringLiteral("globe"), QStringLiteral("Languages")),
        new GlassIconButton(QStringLiteral("plus"), QStringLiteral("Add")), new StorePicker, picker,
        new PlayStoreIcon(BrandPalette::textPrimary, 20)}));
    // The arguments are lowest value, highest value and step. 45 is nine steps of 5 above 0, so it
    // lies on a step; the second slider has step 0 and a value of 0.7, which shows a fractional
    // position.
    auto *slider = new PassthroughSlider(0, 100, 5);
    slider->setValue(45);
    slider->setMinimumWidth(260);
    auto *smooth = new PassthroughSlider(0, 1, 0);
    smooth->setValue(0.7);
    smooth->setMinimumWidth(200);
    card->addWidget(row({slider, smooth}));
    return card;
}

QWidget *sampler()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(heading(QStringLiteral("Brevano UI kit")));
    // Two columns that stack independently, so no card waits for its neighbour's height; one
    // column under the other where the window has no room for both side by side.
    const auto column = [](std::initializer_list<QWidget *> cards) {
        // Each column ends in a stretch that takes the spare height. When one column is shorter
        // than the other, its cards keep their height and stay at the top instead of growing to
        // fill it.
        auto *holder = new QWidget;
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        for (QWidget *card : cards)
            stack->addWidget(card);
        stack->addStretch(1);
        return holder;
    };
    QWidget *left = column({buttonsCard(), fieldsCard()});
    QWidget *right = column({workCard(), cardsCard()});
    // The grid is given the wider of the two minimum widths, so one figure holds for both columns:
    // with 520 on the left and 610 on the right it gets 610. The columns must be filled before
    // this point, since an empty one would report almost no width.
    auto *columns = new AdaptiveGrid(
        std::max(left->minimumSizeHint().width(), right->minimumSizeHint().width()), 20, 16, page);
    columns->addItem(left);
    columns->addItem(right);
    layout->addWidget(columns, 1);
    return page;
}

BREVANO_GALLERY_SCREEN(kitSampler, {QStringLiteral("kit.sampler"), {1400, 1000}, [](gallery::Context &) {
    return gallery::onScrollingBackground(sampler());
}});

// The stock controls screens use as they are, in the kit's style: every state side by side.
BREVANO_GALLERY_SCREEN(kitControls, {QStringLiteral("kit.controls"), {900, 620}, [](gallery::Context &) {
    auto *card = new GlassCard;
    card->addWidget(new CardHeader(QStringLiteral("Stock controls"), QStringLiteral("checkmark")));
    auto *checked = new QCheckBox(QStringLiteral("Screenshots"));
    checked->setChecked(true);
    auto *mixed = new QCheckBox(QStringLiteral("Some languages"));
    mixed->setTristate(true);
    mixed->setCheckState(Qt::PartiallyChecked);
    // The two code points are the regional indicators D and E, which a font with flags draws as
    // one sign. The label so mixes letters and an emoji, which may come from another font with
    // other line metrics.
    auto *off = new QCheckBox(QStringLiteral("App previews \U0001F1E9\U0001F1EA"));
    auto *disabled = new QCheckBox(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    card->addWidget(row({checked, mixed, off, disabled}));
    auto *replace = new QRadioButton(QStringLiteral("Replace"));
    replace->setChecked(true);
    // Radio buttons exclude one another only among siblings. row() gives both the same holder as
    // parent, so checking one clears the other; in separate rows both could be checked.
    card->addWidget(row({replace, new QRadioButton(QStringLiteral("Only what changed"))}));
    // No current item is set on the boxes in this row, because a combo box selects the first item
    // added to it. This one therefore shows the iPhone entry.
    auto *device = new QComboBox;
    for (const char *name : {"iPhone 6.9\"", "iPad 13\"", "Android phone"})
        device->addItem(QString::fromUtf8(name));
    auto *language = new QComboBox;
    language->addItem(QStringLiteral("\U0001F1FA\U0001F1F8 English (U.S.)"));
    auto *off2 = new QComboBox;
    off2->addItem(QStringLiteral("Unavailable"));
    off2->setEnabled(false);
    card->addWidget(row({device, language, off2}));
    auto *segments = new SegmentedPicker({QStringLiteral("Solid"), QStringLiteral("Gradient")});
    segments->setSelected(1);
    segments->setMaximumWidth(240);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(60);
    slider->setMinimumWidth(240);
    card->addWidget(row({segments, slider}));
    // The repeated text ends in a line break, so twelve copies make twelve lines and an empty one.
    // In 120 pixels that leaves about 9 for each, too little for the text, so the editor has
    // something to scroll.
    auto *editor = new QPlainTextEdit(QStringLiteral("A multi-line editor in the kit's typeface.\n").repeated(12));
    editor->setFixedHeight(120);
    card->addWidget(editor);
    return gallery::onBackground(card);
}});

// Shows the three button roles in one alert. The alert goes onto the finished window before that
// window is returned, so present() must come back without waiting for an answer, or the gallery
// would never get its widget.
BREVANO_GALLERY_SCREEN(kitAlert, {QStringLiteral("kit.alert"), {900, 600}, [](gallery::Context &) {
    QWidget *window = gallery::onBackground(KitLabels::make(QStringLiteral("The window behind"), TextStyle::title,
        BrandPalette::textPrimary));
    Alert alert {QStringLiteral("Delete \u201cSample App\u201d?"),
        QStringLiteral("The project, its screenshots and its listing texts are removed from this computer. "
                       "This can't be undone."),
        {{QStringLiteral("Cancel"), Alert::Button::Role::cancel},
            {QStringLiteral("Delete"), Alert::Button::Role::destructive},
            {QStringLiteral("Keep a Copy"), Alert::Button::Role::primary}}};
    AlertPresenter::present(window, alert);
    return window;
}});

namespace {

// A stretch of empty desktop of the size asked, with a window of its own size in its middle:
// the picture shows that window as it stands on the screen, whatever size the gallery asks for.
class Desktop : public QWidget
{
public:
    explicit Desktop(QWidget *window)
        : m_window(window)
    {
        // setParent() turns the top-level window into a child and hides it, even if it was visible
        // before, so show() has to follow. As a child it is deleted together with this widget.
        window->setParent(this);
        window->show();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Half of the spare room goes on each side: a 400 by 200 window on a 600 by 360 desktop
        // lands at (100, 80). A larger window gets a negative offset and is cut on both sides. The
        // position is worked out only when the desktop is resized, not when the window changes its
        // own size.
        m_window->move((width() - m_window->width()) / 2, (height() - m_window->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x2b, 0x2d, 0x33));
        // The window's edge, as the window manager draws it.
        painter.setPen(QColor(0, 0, 0, 160));
        // The line must run just outside the window, because a child is painted over its parent.
        // For a window at x 100 and 400 wide, the adjusted rectangle starts at 99 with width 401,
        // and drawRect() puts its right edge at 500, one pixel past the window's last column at
        // 499.
        painter.drawRect(m_window->geometry().adjusted(-1, -1, 0, 0));
    }

private:
    QWidget *m_window;
};

// With no window to lie over (a start that cannot go on), the alert is a window of its own.
QWidget *alertWindowSaying(const QString &message)
{
    AlertPresenter::present(nullptr, Alert::notice(SessionHandOver::alreadyRunningTitle(), message));
    QWidget *shown = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("alertWindow") && widget->isVisible())
            shown = widget;
    return shown ? new Desktop(shown) : nullptr;
}

} // namespace

// This screen and the two after it share one title and differ only in the message. The size is
// that of the desktop around the alert, not of the alert.
BREVANO_GALLERY_SCREEN(kitAlertWindow, {QStringLiteral("kit.alert.window"), {600, 360}, [](gallery::Context &) {
    return alertWindowSaying(QStringLiteral("Brevano is already running with this profile."));
}});
// The longest a second start says: the Brevano holding the profile runs on another display.
BREVANO_GALLERY_SCREEN(kitAlertWindowElsewhere, {QStringLiteral("kit.alert.window.elsewhere"), {600, 360},
    [](gallery::Context &) { return alertWindowSaying(SessionHandOver::elsewhereMessage(QStringLiteral(":1"))); }});
// One that does not answer (it goes by itself once that one answers again).
BREVANO_GALLERY_SCREEN(kitAlertWindowUnanswered, {QStringLiteral("kit.alert.window.unanswered"), {600, 360},
    [](gallery::Context &) { return alertWindowSaying(SessionHandOver::unansweredSessionMessage()); }});

BREVANO_GALLERY_SCREEN(kitStackedSheets, {QStringLiteral("kit.sheets.stacked"), {900, 600}, [](gallery::Context &) {
    QWidget *window = gallery::onBackground(new QWidget);
    auto *first = new QWidget;
    auto *layout = new QVBoxLayout(first);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(KitLabels::make(QStringLiteral("A sheet"), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold));
    layout->addStretch(1);
    // The sheet comes first and the alert second, so that the alert lies over it. At 700 by 460 in
    // a window of 900 by 600, the sheet leaves part of the window uncovered and the layers can be
    // told apart.
    SheetHost::of(window)->present(first, {QSize(700, 460)}, window);
    AlertPresenter::present(window, Alert::notice(QStringLiteral("Saved"), QStringLiteral("An alert over a sheet.")));
    return window;
}});

// The fullest form, with three actions. Their callbacks are empty, because the screen is there for
// its looks and a click has nothing to carry out. The screen after it passes no actions at all.
BREVANO_GALLERY_SCREEN(kitEmptyState, {QStringLiteral("kit.emptyState"), {900, 600}, [](gallery::Context &) {
    return gallery::onBackground(new BrandEmptyState(QStringLiteral("square.grid.2x2.fill"), QStringLiteral("No projects yet"),
        QStringLiteral("Create a project for each app you publish, or import one straight from the App Store or Google "
                       "Play to start from what is already live."),
        {QStringLiteral("New Project"), [] {}}, {QStringLiteral("Import from Store"), [] {}},
        {QStringLiteral("Restore from Backup"), [] {}}));
}});

BREVANO_GALLERY_SCREEN(kitEmptyStatePlain, {QStringLiteral("kit.emptyState.unavailable"), {900, 600}, [](gallery::Context &) {
    return gallery::onBackground(new BrandEmptyState(QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("Project unavailable"), QStringLiteral("This project is no longer available.")));
}});

BREVANO_GALLERY_SCREEN(kitCelebration, {QStringLiteral("kit.celebration"), {900, 640}, [](gallery::Context &) {
    // The 0 at the end belongs to onBackground() and not to the celebration. The other screens
    // leave that argument at its default.
    return gallery::onBackground(new SuccessCelebration(QStringLiteral("Published to both stores"),
        QStringLiteral("12 screenshots, 2 app previews and the listing texts of 8 languages reached the App Store and "
                       "Google Play. The App Store review usually starts within a day; Google Play shows the new "
                       "listing within a few hours. This sentence is here to show that a long message is cut after "
                       "its fourth line, with an ellipsis at the end of what still fits."),
        [] {}), 0);
}});

BREVANO_GALLERY_SCREEN(kitUploaded, {QStringLiteral("kit.celebration.uploadedSheet"), {1000, 700}, [](gallery::Context &) {
    // The window gets an empty widget as content, since the celebration is presented over it and
    // only needs something to lie on.
    QWidget *window = gallery::onBackground(new QWidget);
    UploadedCelebration::present(window, QStringLiteral("Version 2.4 (118) is on its way to TestFlight."), [] {});
    return window;
}});

// The error hint in each of its states, under the error line a screen shows.
QWidget *hintPage()
{
    // Static, so the clock outlives this function and the coroutine waiting on it, and the lambda
    // below can use it without capturing it. Nothing on this page moves it on, which is what holds
    // the thinking hint in its phase.
    static auto clock = std::make_shared<testsupport::ManualClock>();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(18);
    const QString message = QStringLiteral("Brevano couldn't upload the screenshots. The App Store refused the key.");
    ErrorAdvice advice;
    advice.cause = QStringLiteral("The API key was made with the Developer role, which may not change app metadata.");
    // The middle step has no detail text, so the list shows steps with and without a second line.
    advice.steps = {{QStringLiteral("Open Users and Access in App Store Connect"), QStringLiteral("Then choose Integrations and the key you use here.")},
        {QStringLiteral("Make a new key with the App Manager role"), std::nullopt},
        {QStringLiteral("Add the new key in Brevano's settings and publish again"), QStringLiteral("The old key can be revoked afterwards.")}};
    advice.helpURL = QUrl(QStringLiteral("https://developer.example.com/app-store-connect/keys"));
    advice.helpTitle = QStringLiteral("About API key roles");
    const AIErrorHint::Phase phases[] = {AIErrorHint::Phase::idle, AIErrorHint::Phase::thinking, AIErrorHint::Phase::failed,
        AIErrorHint::Phase::ready};
    for (const auto phase : phases) {
        // An empty optional is how the service reports that it has no advice. Every other phase
        // carries the advice, even idle and thinking, where it is never delivered.
        const std::optional<ErrorAdvice> answer = phase == AIErrorHint::Phase::failed ? std::nullopt : std::optional(advice);
        const bool waits = phase == AIErrorHint::Phase::thinking;
        // The coroutine reads its captures from the lambda object and not from its own frame, so
        // that object has to live as long as a suspended call. The parameters are taken by value
        // for a like reason: references could dangle across the wait. The remaining services do
        // nothing or give fixed answers.
        AIErrorHint::Services services {
            [answer, waits](QString, ErrorContext, bool) -> QCoro::Task<std::optional<ErrorAdvice>> {
                if (waits) {
                    // An hour on the manual clock passes only when someone advances it, so this
                    // wait takes no real time and does not end by itself. With a real delay the
                    // picture would depend on when it was taken.
                    auto never = clock->sleep(std::chrono::hours(1));
                    co_await std::move(never);
                }
                co_return answer;
            },
            [](const QString &, const ErrorContext &) {}, [] { return true; }, [](const QString &) { return std::nullopt; }};
        auto *hint = new AIErrorHint(services, page);
        hint->setMessage(message);
        column->addWidget(KitLabels::wrapping(message, TextStyle::callout, BrandPalette::systemOrange));
        column->addWidget(new AIErrorHintWidget(hint));
        // Started last, when the hint has its message and its widget. This function is no
        // coroutine and cannot await the task, so it is connected with an empty callback; the hint
        // as context keeps that callback from running after the hint is gone.
        if (phase != AIErrorHint::Phase::idle)
            QCoro::connect(hint->explain(false), hint, [] {});
    }
    column->addStretch(1);
    return page;
}

BREVANO_GALLERY_SCREEN(kitErrorHint, {QStringLiteral("kit.aiErrorHint"), {760, 900}, [](gallery::Context &) {
    return gallery::onScrollingBackground(hintPage());
}});

QWidget *dictationPage()
{
    // One fake platform serves all three fields, so its settings are shared state: what is
    // switched on for one field has to be switched off again before the next is built. Being
    // static, it also outlives the page.
    static auto platform = std::make_shared<kittest::FakeDictationPlatform>();
    auto *page = new GlassCard;
    page->addWidget(new CardHeader(QStringLiteral("Dictation"), QStringLiteral("mic.fill")));
    // The state picks what happens to the field: 0 leaves it untouched, 1 clicks its control to
    // start listening, and 2 clicks it while the platform has no input device.
    const auto addField = [page](const QString &caption, const QString &text, int state) {
        page->addWidget(new BrandFieldLabel(caption));
        auto *edit = new QPlainTextEdit(text);
        edit->setMinimumHeight(90);
        // The failure this platform can meet: no input device (permission is never refused here).
        platform->noInputDevice = state == 2;
        // The field reaches the editor only through these two functions, which hold a bare
        // pointer, so the editor must live as long as they can be called. The setter replaces the
        // whole text: a value has to include what was already there, not just the new words.
        auto *field = new DictatableField(edit,
            {[edit] { return edit->toPlainText(); }, [edit](const QString &value) { edit->setPlainText(value); }},
            QStringLiteral("en-US"), {}, platform);
        page->addWidget(field);
        if (state == 1) {
            field->control()->click();
        } else if (state == 2) {
            field->control()->click();
            // Handles the events queued by the click while the missing device is still in force.
            // The flag is cleared right after, so anything handled later would find a device
            // again.
            QCoreApplication::processEvents();
        }
        // Cleared for every state, so a field built afterwards starts from a platform with a
        // microphone, whatever the order of the calls below.
        platform->noInputDevice = false;
    };
    addField(QStringLiteral("App description"), QStringLiteral("A calm timer for focused work."), 0);
    addField(QStringLiteral("What's new (listening)"), QStringLiteral("Faster sync and"), 1);
    addField(QStringLiteral("Promotional text (no microphone)"), QString(), 2);
    return page;
}

BREVANO_GALLERY_SCREEN(kitDictation, {QStringLiteral("kit.dictation"), {760, 640}, [](gallery::Context &) {
    return gallery::onBackground(dictationPage());
}});

} // namespace
