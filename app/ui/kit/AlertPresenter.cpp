#include "app/ui/kit/AlertPresenter.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Seam.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

Alert Alert::notice(QString title, QString message)
{
    return {std::move(title), std::move(message), {}};
}

QList<Alert::Button> Alert::shownButtons() const
{
    if (buttons.isEmpty())
        return {{QObject::tr("OK"), Button::Role::primary}};
    return buttons;
}

int Alert::returnButton() const
{
    const auto shown = shownButtons();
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
    return shown.size() == 1 ? 0 : -1;
}

namespace {

using AlertSeam = Seam<AlertPresenter::Handler>;

constexpr int alertWidth = 440;

void showSheet(QWidget *over, const Alert &alert, AlertPresenter::Answer answer)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("alertSheet"));
    sheet->setAccessibleName(alert.title);
    auto *layout = new QVBoxLayout(sheet);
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

    // Answer once, after the sheet has gone, so the answer may present the next alert.
    auto answered = std::make_shared<bool>(false);
    QPointer<QWidget> guard(sheet);
    auto finish = [sheet, guard, answered, answer](int index) {
        if (*answered || !guard)
            return;
        *answered = true;
        SheetHost::of(sheet)->dismiss(sheet);
        if (answer)
            QTimer::singleShot(0, [answer, index] { answer(index); });
    };
    const auto shown = alert.shownButtons();
    QList<KitButton *> buttons;
    for (int i = 0; i < shown.size(); ++i) {
        const auto &spec = shown[i];
        KitButton *button = nullptr;
        if (spec.role == Alert::Button::Role::primary)
            button = new BrandButton(spec.title, BrandButtonStyle {true, false});
        else {
            auto *secondary = new BrandSecondaryButton(spec.title, false);
            secondary->setDestructive(spec.role == Alert::Button::Role::destructive);
            button = secondary;
        }
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setAccessibleName(spec.title);
        button->setDefault(i == alert.returnButton());
        QObject::connect(button, &QAbstractButton::clicked, sheet, [finish, i] { finish(i); });
        buttons.append(button);
    }
    // Cancel leads, the answers that act follow it, so the act sits at the trailing edge.
    const QList<KitButton *> given = buttons;
    std::stable_partition(buttons.begin(), buttons.end(), [&shown, &given](KitButton *button) {
        return shown[given.indexOf(button)].role == Alert::Button::Role::cancel;
    });
    // Buttons side by side at the trailing edge; when their titles do not fit one row, one per
    // row over the whole width, so no title is cut.
    int rowWidth = 8 * int(std::max<qsizetype>(0, buttons.size() - 1));
    for (KitButton *button : buttons)
        rowWidth += button->sizeHint().width();
    const int available = alertWidth - layout->contentsMargins().left() - layout->contentsMargins().right();
    if (rowWidth <= available) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (KitButton *button : buttons)
            row->addWidget(button);
        layout->addLayout(row);
    } else {
        for (KitButton *button : buttons) {
            button->setFillsWidth(true);
            layout->addWidget(button);
        }
    }
    const int escape = alert.escapeButton();
    SheetHost::setEscapeHandler(sheet, [finish, escape] {
        if (escape >= 0)
            finish(escape);
    });
    SheetHost::of(over)->present(sheet, {QSize(alertWidth, 0), QSize(320, 0)});
}

} // namespace

namespace AlertPresenter {

void present(QWidget *over, const Alert &alert, Answer answer)
{
    if (AlertSeam::current())
        return AlertSeam::current()(over, alert, std::move(answer));
    showSheet(over, alert, std::move(answer));
}

Handler setHandler(Handler replacement)
{
    return AlertSeam::replace(std::move(replacement));
}

} // namespace AlertPresenter
