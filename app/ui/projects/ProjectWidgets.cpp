/*
 * Builds the shared layout pieces from the kit's labels, icons and scroll areas. The pieces stack:
 * a page puts its column into a centred holder, that into a padded one, and that into a
 * transparent scroll area. Content passed in is reparented by the layout or scroll area that
 * receives it, so callers need not delete it.
 */
#include "app/ui/projects/ProjectWidgets.h"

#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ProjectWidgets {

QWidget *hint(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!symbol.isEmpty())
        layout->addWidget(new SymbolIcon(symbol, BrandPalette::textSecondary, 12, row), 0, Qt::AlignTop);
    QLabel *label = KitLabels::wrapping(text, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, row);
    label->setObjectName(QStringLiteral("hint"));
    layout->addWidget(label, 1);
    return row;
}

QWidget *centred(QWidget *content, int maxWidth, int sideMargin)
{
    content->setMaximumWidth(maxWidth);
    auto *holder = new QWidget();
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->addStretch();
    // The content has all the stretch, so it grows first and the spacers share what is left beyond
    // its maximum. With a maximum of 600 and no side margin, a holder 900 wide leaves 150 on each
    // side, and one 500 wide is filled.
    row->addWidget(content, 100);
    row->addStretch();
    return holder;
}

void confirm(QWidget *over, const QString &title, const QString &message, const QString &action,
    std::function<void()> onConfirm, std::function<void()> onCancel)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    // The order matters: the answer comes back as an index, 0 for Cancel and 1 for the action.
    alert.buttons = {{QObject::tr("Cancel"), Alert::Button::Role::cancel}, {action, Alert::Button::Role::destructive}};
    QPointer<QWidget> guard(over);
    AlertPresenter::present(over, alert, [guard, onConfirm, onCancel](int button) {
        if (!guard)
            return;
        // Only the action's own index confirms; any other answer counts as a cancel.
        if (button == 1)
            onConfirm();
        else
            onCancel();
    });
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return KitLabels::make(text, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, parent);
}

QScrollArea *scrollArea(QWidget *content, QWidget *parent)
{
    QScrollArea *scroll = MediaParts::clearScrollArea(parent);
    // What the page's edge cuts fades into the window or the sheet while more lies beyond.
    EdgeFade::attachOverBackground(scroll);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    // setWidget turns the content's own fill on.
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget *scrolled(QWidget *content, int margin)
{
    auto *holder = new QWidget();
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    // Takes up the spare height, so short content stays at the top and is not stretched.
    layout->addStretch();
    return scrollArea(holder);
}

ColumnPage::ColumnPage(const QString &name)
{
    auto *content = new QWidget();
    column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(24);
    // The extra 40 makes room for the column's margins of 20 on each side, which leaves 560 for
    // the sections.
    widget = scrolled(centred(content, 560 + 40), 0);
    widget->setObjectName(name);
    // This stretch must stay the last item, because addSection() counts on it.
    column->addStretch();
}

QWidget *ColumnPage::addSection(const QString &title, QWidget *control, QWidget *hintWidget)
{
    auto *section = new QWidget();
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    if (!title.isEmpty())
        stack->addWidget(heading(title, section));
    stack->addWidget(control);
    if (hintWidget)
        stack->addWidget(hintWidget);
    // Inserts just before the closing stretch. With two sections there are three items, so the
    // third goes in at index 2 and the stretch moves to the end.
    column->insertWidget(column->count() - 1, section);
    return section;
}

} // namespace ProjectWidgets
