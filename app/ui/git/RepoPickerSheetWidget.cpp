/*
 * Shows the repository picker model as a header, a search field and a scrolled list. The header
 * and field are built once, while the list is emptied and rebuilt each time the model emits
 * changed(). User input goes straight to the model (setQuery, choose, checkAgain,
 * dismissRequested), and what follows from it comes back through that signal, so the widget keeps
 * no copy of the state.
 */
#include "app/ui/git/RepoPickerSheetWidget.h"

#include "app/ui/git/GitWidgets.h"
#include "app/ui/git/RepoPickerSheet.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/UrlOpener.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One repository: the whole row is the button.
class RepoRow : public QAbstractButton
{
public:
    RepoRow(const GitHubRepo &repo, bool selected, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, only child labels, so the name has to be given to
        // screen readers here.
        setAccessibleName(repo.fullName);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(8);
        // Without push access the row gets a lock instead of the violet box, but it can still be
        // clicked.
        row->addWidget(repo.canPush ? new SymbolIcon(QStringLiteral("shippingbox.fill"), BrandPalette::brandViolet, 14, this)
                                    : new SymbolIcon(QStringLiteral("lock.fill"), BrandPalette::textTertiary, 14, this));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(KitLabels::make(repo.fullName, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, this));
        texts->addWidget(KitLabels::make(repo.defaultBranch, TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this));
        row->addLayout(texts, 1);
        if (selected)
            row->addWidget(new SymbolIcon(QStringLiteral("checkmark"), BrandPalette::brandViolet, 14, this));
    }

protected:
    // Paints just the hover background; the labels and icons are child widgets and draw
    // themselves.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrandPalette::glassFill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

RepoPickerSheetWidget::RepoPickerSheetWidget(RepoPickerSheet *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // From here the model is deleted along with the widget.
    model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->addWidget(KitLabels::make(RepoPickerSheet::tr("Choose a repository"), TextStyle::title3,
        BrandPalette::textPrimary, QFont::Bold, this));
    header->addStretch();
    auto *close = new IconButton(QStringLiteral("xmark.circle.fill"), RepoPickerSheet::tr("Close"), 24, 16, this);
    connect(close, &QAbstractButton::clicked, model, &RepoPickerSheet::dismissRequested);
    header->addWidget(close);
    column->addLayout(header);
    auto *search = new BrandInputField(RepoPickerSheet::tr("Search"), {}, this);
    // Set before the connection is made, so this first fill cannot come back through setQuery().
    search->setText(model->query());
    connect(search, &BrandInputField::textEdited, model, &RepoPickerSheet::setQuery);
    column->addWidget(search);
    // The search field stays outside this container, so a rebuild on each typed letter does not
    // replace the field being typed in.
    m_rows = new QWidget();
    m_list = new QVBoxLayout(m_rows);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    column->addWidget(GitWidgets::scrollArea(m_rows, this), 1);
    connect(model, &RepoPickerSheet::changed, this, &RepoPickerSheetWidget::rebuildList);
    // The constructor gets no changed() for the state the model already has, so the first fill is
    // made by hand.
    rebuildList();
}

void RepoPickerSheetWidget::rebuildList()
{
    if (!m_model)
        return;
    RepoPickerSheet *model = m_model;
    // A click on "Check again" emits changed() at once and so lands here while that button is
    // still handling its click. deleteLater() keeps the old widgets alive until control is back in
    // the event loop.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // An item taken from a layout belongs to the caller. The closing stretch has no widget, so
        // for it this is the whole cleanup.
        delete item;
    }
    // The note goes above the rows and does not replace them: with hidden private repositories,
    // the reachable ones are still listed below.
    if (const auto note = model->note()) {
        auto *card = new GitWidgets::TintBox(BrandPalette::brandViolet, 0.16, 10, m_rows, BrandPalette::glassStroke);
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(12, 12, 12, 12);
        lines->setSpacing(6);
        auto *title = new QHBoxLayout();
        title->setSpacing(6);
        title->addWidget(new SymbolIcon(QStringLiteral("eye.slash"), BrandPalette::systemOrange, 14, card), 0, Qt::AlignTop);
        title->addWidget(KitLabels::wrapping(note->title, TextStyle::callout, BrandPalette::systemOrange, std::nullopt, card), 1);
        lines->addLayout(title);
        lines->addWidget(KitLabels::wrapping(note->detail, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        auto *tokens = new BrandSecondaryButton(RepoPickerSheet::tr("Open your tokens on GitHub"), false, card);
        tokens->setSymbol(QStringLiteral("arrow.up.right.square"));
        connect(tokens, &QPushButton::clicked, this, [] { UrlOpener::open(RepoPickerSheet::tokenSettingsURL()); });
        auto *again = new BrandSecondaryButton(
            model->reloading() ? RepoPickerSheet::tr("Checking") : RepoPickerSheet::tr("Check again"), false, card);
        if (model->reloading())
            again->setSpinner(true);
        else
            again->setSymbol(QStringLiteral("arrow.clockwise"));
        // Disabled for the length of a reload. The changed() at its end builds a new button,
        // enabled again.
        again->setEnabled(!model->reloading());
        // The returned task is dropped, yet the coroutine runs on by itself and checks that the
        // model still exists once its wait is over.
        connect(again, &QPushButton::clicked, model, [model] { model->checkAgain(); });
        buttons->addWidget(tokens);
        buttons->addWidget(again);
        buttons->addStretch();
        lines->addLayout(buttons);
        m_list->addWidget(card);
    }
    for (const GitHubRepo &repo : model->filtered()) {
        auto *row = new RepoRow(repo, model->isSelected(repo), m_rows);
        // The repository is captured by value, because the list from filtered() is a temporary
        // that ends with the loop while the row lives on.
        connect(row, &QAbstractButton::clicked, model, [model, repo] { model->choose(repo); });
        m_list->addWidget(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_list->addStretch();
}
