/*
 * Shows an alert as a sheet over a widget or, without one, as a window of its own, and hands the
 * index of the chosen button to a callback. present() picks the way, unless a handler has been
 * set, which then gets the alert instead. Both ways build their inside with alertContent() and
 * take the Return and Escape buttons from the rules in Alert. Indexes refer to shownButtons()
 * throughout, whatever the order on screen. The answer is posted to the event loop after the alert
 * is dismissed or closing, so the program needs a running loop to receive it.
 */
#include "app/ui/kit/AlertPresenter.h"

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Seam.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/TextStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

Alert Alert::notice(QString title, QString message)
{
    return {std::move(title), std::move(message), {}};
}

// The result is never empty, so index 0 exists even for an alert made by notice().
QList<Alert::Button> Alert::shownButtons() const
{
    if (buttons.isEmpty())
        return {{QObject::tr("OK"), Button::Role::primary}};
    return buttons;
}

int Alert::returnButton() const
{
    // A `defaultButton` out of range is ignored. With Delete (destructive) and Cancel and no
    // default set, the result is -1 and Return presses nothing; with `defaultButton` 1 it presses
    // Cancel.
    const auto shown = shownButtons();
    if (defaultButton >= 0 && defaultButton < shown.size())
        return defaultButton;
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].role == Button::Role::primary)
            return i;
    return shown.size() == 1 ? 0 : -1;
}

int Alert::escapeButton() const
{
    const auto shown = shownButtons();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].role == Button::Role::cancel)
            return i;
    // A lone button answers Escape whatever its role; with two or more and no cancel among them,
    // Escape has no answer.
    return shown.size() == 1 ? 0 : -1;
}

namespace {

using AlertSeam = Seam<AlertPresenter::Handler>;

constexpr int alertWidth = 440;

// The alert's title, message and buttons; `buttons` receives the buttons in the order of
// `shownButtons()`.
QWidget *alertContent(const Alert &alert, QList<KitButton *> &buttons)
{
    auto *content = new QWidget;
    content->setAccessibleName(alert.title);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(10);
    auto *title = KitLabels::wrapping(alert.title, TextStyle::title3, BrandPalette::textPrimary, QFont::Bold);
    title->setObjectName(QStringLiteral("alertTitle"));
    layout->addWidget(title);
    if (!alert.message.isEmpty()) {
        auto *message = KitLabels::wrapping(alert.message, TextStyle::callout, BrandPalette::textSecondary);
        message->setObjectName(QStringLiteral("alertMessage"));
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(message);
    }
    layout->addSpacing(8);

    const auto shown = alert.shownButtons();
    buttons.clear();
    for (int i = 0; i < shown.size(); ++i) {
        const auto &spec = shown[i];
        KitButton *button = nullptr;
        // The button named by `defaultButton` is drawn prominent even if its role is cancel or
        // destructive, and then the destructive style is not applied.
        if (spec.role == Alert::Button::Role::primary || i == alert.defaultButton)
            button = new BrandButton(spec.title, BrandButtonStyle {true, false});
        else {
            auto *secondary = new BrandSecondaryButton(spec.title, false);
            secondary->setDestructive(spec.role == Alert::Button::Role::destructive);
            button = secondary;
        }
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setAccessibleName(spec.title);
        button->setDefault(i == alert.returnButton());
        buttons.append(button);
    }
    // Cancel leads, the answers that act follow it, so the act sits at the trailing edge.
    QList<KitButton *> placed = buttons;
    // Only the copy is reordered: the predicate looks roles up by position in `buttons`, and the
    // callers number the answers by it. Delete, Cancel appears as Cancel, Delete, yet Delete still
    // answers 0.
    std::stable_partition(placed.begin(), placed.end(), [&shown, &buttons](KitButton *button) {
        return shown[buttons.indexOf(button)].role == Alert::Button::Role::cancel;
    });
    // Buttons side by side at the trailing edge; when their titles do not fit one row, one per
    // row over the whole width, so no title is cut.
    int rowWidth = 8 * int(std::max<qsizetype>(0, placed.size() - 1));
    for (KitButton *button : placed)
        rowWidth += button->sizeHint().width();
    // 440 - 24 - 24 = 392. Buttons of 150 and 200 need 8 + 350 = 358 and share a row; 200 and 190
    // need 398 and are stacked.
    const int available = alertWidth - layout->contentsMargins().left() - layout->contentsMargins().right();
    if (rowWidth <= available) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (KitButton *button : placed)
            row->addWidget(button);
        layout->addLayout(row);
    } else {
        for (KitButton *button : placed) {
            button->setFillsWidth(true);
            layout->addWidget(button);
        }
    }
    return content;
}

void showSheet(QWidget *over, const Alert &alert, AlertPresenter::Answer answer)
{
    QList<KitButton *> buttons;
    QWidget *sheet = alertContent(alert, buttons);
    sheet->setObjectName(QStringLiteral("alertSheet"));

    // Answer once, after the sheet has gone, so the answer may present the next alert.
    auto answered = std::make_shared<bool>(false);
    QPointer<QWidget> guard(sheet);
    // Each connection holds its own copy of this lambda, so the flag is shared through a pointer;
    // a plain bool would let two buttons answer once each. The guard is tested before the raw
    // `sheet` is used.
    auto finish = [sheet, guard, answered, answer](int index) {
        if (*answered || !guard)
            return;
        *answered = true;
        SheetHost::of(sheet)->dismiss(sheet);
        // The timer has no context object and owns copies of the callback and index, so the answer
        // arrives even if the sheet has been deleted by then.
        if (answer)
            QTimer::singleShot(0, [answer, index] { answer(index); });
    };
    for (int i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons[i], &QAbstractButton::clicked, sheet, [finish, i] { finish(i); });
    const int escape = alert.escapeButton();
    SheetHost::setEscapeHandler(sheet, [finish, escape] {
        if (escape >= 0)
            finish(escape);
    });
    SheetHost::of(over)->present(sheet, {QSize(alertWidth, 0), QSize(320, 0)}, over);
}

// An alert with no window to lie over (the program could not start): a window of its own on the
// kit's background, modal to nothing. Return presses the default button; Escape, like closing the
// window, the cancel one (or the only one).
class AlertWindow : public AppBackground
{
public:
    AlertWindow(const Alert &alert, AlertPresenter::Answer answer)
        : m_escape(alert.escapeButton())
        , m_answer(std::move(answer))
    {
        setObjectName(QStringLiteral("alertWindow"));
        setWindowFlags(Qt::Dialog);
        // Nobody else owns the window; closing it is what frees it.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(alert.title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *content = alertContent(alert, m_buttons);
        layout->addWidget(content);
        for (int i = 0; i < m_buttons.size(); ++i)
            connect(m_buttons[i], &QAbstractButton::clicked, this, [this, i] { finish(i); });
        // The message wraps, so the height depends on the width and is worked out for 440.
        setFixedSize(alertWidth,
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(alertWidth) : layout->totalSizeHint().height());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter on the number pad carries the keypad modifier, which must not count as a held key.
        const auto plain = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Escape && plain == Qt::NoModifier) {
            if (m_escape >= 0)
                finish(m_escape);
            return event->accept();
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain == Qt::NoModifier) {
            // A click goes through the button's own connection to finish(), as with the mouse.
            // With no default button the key goes on to the base class.
            for (KitButton *button : m_buttons)
                if (button->isDefault())
                    return button->click();
        }
        AppBackground::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // Closed by the window's own control or Escape: the cancel answer, when there is one.
        if (m_pressed < 0 && m_escape >= 0)
            m_pressed = m_escape;
        // The button's answer and the cancel answer both leave from here. If the window is closed
        // with neither, the callback is not called.
        if (m_pressed >= 0 && m_answer)
            QTimer::singleShot(0, [answer = m_answer, index = m_pressed] { answer(index); });
        // Cleared so that a further close event cannot answer again.
        m_answer = {};
        AppBackground::closeEvent(event);
    }

private:
    void finish(int index)
    {
        if (m_pressed >= 0)
            return;
        // Set before close(), because closeEvent() would otherwise take the press for a plain
        // closing and send the cancel answer. The first press wins.
        m_pressed = index;
        close();
    }

    QList<KitButton *> m_buttons;
    int m_escape;
    // Index of the answer given, or -1 while there is none.
    int m_pressed = -1;
    AlertPresenter::Answer m_answer;
};

void showWindow(const Alert &alert, AlertPresenter::Answer answer)
{
    auto *window = new AlertWindow(alert, std::move(answer));
    // The size was fixed in the constructor, so the centre is known before the window is shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

namespace AlertPresenter {

void present(QWidget *over, const Alert &alert, Answer answer)
{
    // Asked first, so a handler also receives alerts whose `over` is null.
    if (AlertSeam::current())
        return AlertSeam::current()(over, alert, std::move(answer));
    if (!over)
        return showWindow(alert, std::move(answer));
    showSheet(over, alert, std::move(answer));
}

Handler setHandler(Handler replacement)
{
    return AlertSeam::replace(std::move(replacement));
}

} // namespace AlertPresenter
