/*
 * Shows an upload board as a section per store, a card per row and a chip per cell. Board changes,
 * a click on a row header and a new column count all end in sync(), which drops the old widgets
 * and builds new ones from the current board, so no card is updated in place. What must outlast a
 * rebuild stays in the view: the rows the user opened and the column count. StateIcon can also
 * change state in place, with a spinner child for working and a painted symbol for the other
 * kinds.
 */
#include "app/ui/publish/UploadBoardView.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

using Kind = UploadBoard::State::Kind;

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a new kind; the
// return after it covers a value outside the enum.
QColor stateColor(const UploadBoard::State &state)
{
    switch (state.kind) {
    case Kind::waiting:
    case Kind::notSent:
        return BrandPalette::textTertiary;
    case Kind::working:
        return BrandPalette::brandViolet;
    case Kind::done:
        return BrandPalette::systemGreen;
    case Kind::failed:
        return BrandPalette::systemRed;
    }
    return BrandPalette::textTertiary;
}

// A row header: the whole rectangle takes the click.
class RowHeader : public QAbstractButton
{
public:
    // Plain child widgets ignore mouse presses and pass them up, so a click on the title or an
    // icon reaches this button. Children go in through layout().
    explicit RowHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(10);
    }
    // Hides QWidget::layout() to return the row layout with its own type, so sync() can call
    // addStretch and addSpacing without a cast.
    QHBoxLayout *layout() const { return m_layout; }
    // The button has no text or icon of its own, so its size has to come from the widgets laid out
    // in it.
    QSize sizeHint() const override { return m_layout->sizeHint(); }

protected:
    // QAbstractButton leaves this pure virtual, so it must exist; it stays empty because the
    // children draw the row.
    void paintEvent(QPaintEvent *) override { }

private:
    QHBoxLayout *m_layout;
};

// A small symbol in a fixed frame.
class Symbol : public QWidget
{
public:
    Symbol(QString name, QColor color, int frame, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_color(color)
    {
        setFixedSize(frame, frame);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is inset by 2 on each side: a frame of 16 leaves 12 by 12 for the symbol.
        SymbolCatalog::paint(painter, m_name, QRectF(rect()).adjusted(2, 2, -2, -2), m_color);
    }

private:
    QString m_name;
    QColor m_color;
};

// A cell: state, flag, code and, while a piece of several is sent, its counter.
QWidget *makeChip(const UploadBoard::Cell &cell)
{
    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("uploadCell-") + cell.id);
    // The style rule below selects on this property. A bare QFrame rule would also reach labels
    // inside the chip, since QLabel is a QFrame, and give each its own background.
    chip->setProperty("uploadCell", true);
    chip->setStyleSheet(QStringLiteral("QFrame[uploadCell=\"true\"] { background: %1; border-radius: 6px; }")
                            .arg(BrandPalette::glassFill.name(QColor::HexArgb)));
    // The same message also stands as a red line under the grid, which sync() adds.
    chip->setToolTip(cell.state.is(Kind::failed) ? cell.state.message : QString());
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(5);
    layout->addWidget(new StateIcon(cell.state, true));
    if (cell.flag)
        layout->addWidget(KitLabels::make(*cell.flag, TextStyle::caption, BrandPalette::textPrimary));
    auto *label = KitLabels::make(cell.label, TextStyle::caption, BrandPalette::textPrimary);
    label->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    layout->addWidget(label);
    const QString pieces = UploadBoardView::pieceText(cell);
    if (!pieces.isEmpty()) {
        auto *counter = KitLabels::make(pieces, TextStyle::caption, BrandPalette::brandViolet);
        counter->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
        layout->addWidget(counter);
    }
    layout->addStretch(1);
    return chip;
}

} // namespace

// The size is fixed before setState() runs, because a spinner made there is centred from width()
// and height().
StateIcon::StateIcon(UploadBoard::State state, bool small, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_small(small)
{
    const int frame = small ? 14 : 18;
    setFixedSize(frame, frame);
    // Working has an empty symbol name, so it needs a word of its own here.
    setAccessibleName(symbolName(m_state).isEmpty() ? QStringLiteral("working") : symbolName(m_state));
    setState(m_state);
}

// An empty name is the sign for working: paintEvent() then draws nothing and leaves the space to
// the spinner.
QString StateIcon::symbolName(const UploadBoard::State &state)
{
    switch (state.kind) {
    case Kind::waiting:
        return QStringLiteral("circle");
    case Kind::working:
        return {};
    case Kind::done:
        return QStringLiteral("checkmark.circle.fill");
    case Kind::notSent:
        return QStringLiteral("minus.circle");
    case Kind::failed:
        return QStringLiteral("exclamationmark.circle.fill");
    }
    return {};
}

// The spinner is made on the first working state and then kept, hidden while another kind shows,
// so an icon that is never working never owns one.
void StateIcon::setState(const UploadBoard::State &state)
{
    m_state = state;
    const bool working = state.is(Kind::working);
    if (working && !m_spinner) {
        m_spinner = new Spinner(m_small ? 12 : 14, this);
        m_spinner->setColor(BrandPalette::brandViolet);
        // Centred by hand as no layout holds it: a spinner 12 wide in a frame of 14 sits at (14 -
        // 12) / 2 = 1.
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    }
    if (m_spinner)
        m_spinner->setVisible(working);
    update();
}

QSize StateIcon::sizeHint() const
{
    return size();
}

void StateIcon::paintEvent(QPaintEvent *)
{
    const QString name = symbolName(m_state);
    if (name.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(painter, name, QRectF(rect()).adjusted(1, 1, -1, -1), stateColor(m_state));
}

// A null board is accepted and gives an empty view. The view is the receiver of the connection, so
// the connection ends with it even if the shared board lives on.
UploadBoardView::UploadBoardView(std::shared_ptr<UploadBoard> board, QWidget *parent)
    : QWidget(parent)
    , m_board(std::move(board))
{
    setObjectName(QStringLiteral("uploadBoard"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    if (m_board)
        connect(m_board.get(), &UploadBoard::changed, this, &UploadBoardView::sync);
    sync();
}

// Changes only the remembered choice. A working or failed row stays open through isExpanded(), so
// a click on it shows its effect once the row leaves that state.
void UploadBoardView::toggle(const QString &rowID)
{
    if (m_opened.contains(rowID))
        m_opened.remove(rowID);
    else
        m_opened.insert(rowID);
    sync();
}

// A row that opened because it was working closes again when it is done, unless its id is among
// the opened ones.
bool UploadBoardView::isExpanded(const UploadBoard::Row &row) const
{
    const UploadBoard::State state = row.overallState();
    return m_opened.contains(row.id()) || state.is(Kind::working) || state.is(Kind::failed);
}

// The flag of the first cell decides the wording for the whole row. A row without cells takes the
// plain form with a total of 0.
QString UploadBoardView::countText(const UploadBoard::Row &row)
{
    const bool locales = !row.cells.isEmpty() && row.cells.first().flag.has_value();
    const qsizetype total = row.cells.size();
    if (!locales)
        return tr("%1 of %2").arg(row.doneCount()).arg(total);
    return (total == 1 ? tr("%1 of %2 language") : tr("%1 of %2 languages")).arg(row.doneCount()).arg(total);
}

// Counts the piece under way, not the finished ones: sent 2 of 5 gives 3/5. With all 5 sent and
// the cell still working, the cap gives 5/5 instead of 6/5.
QString UploadBoardView::pieceText(const UploadBoard::Cell &cell)
{
    if (!cell.state.is(Kind::working) || cell.units <= 1)
        return {};
    return tr("%1/%2").arg(std::min(cell.sent + 1, cell.units)).arg(cell.units);
}

// A row of n chips needs 120n + 6(n - 1), so one gap is added to the room before dividing by 126.
// Width 400 gives 386 / 126 = 3. Width 0 still gives 1, which sync() needs because it divides by
// the count.
int UploadBoardView::columnsFor(int width) const
{
    // Chips at least 120 wide, 6 apart, inside the card's 10-point margins.
    return std::max(1, (width - 20 + 6) / (120 + 6));
}

// Rebuilds only when the column count changes; otherwise each step of a window drag would make all
// the cards again.
void UploadBoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(width());
    if (columns != m_columns) {
        m_columns = columns;
        sync();
    }
}

void UploadBoardView::sync()
{
    // Rows change shape as cells move; the board is small, so its cards are made afresh.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // The rebuild can start from a click on a header inside one of these widgets. Deleting at
        // once would destroy the button while its clicked signal is still running.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt() hands the item over to the caller. The stretch at the end has no widget, so
        // just its item goes.
        delete item;
    }
    if (!m_board)
        return;
    for (UploadBoard::Store store : m_board->stores()) {
        auto *section = new QWidget;
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(8);
        auto *label = new QWidget;
        auto *labelLayout = new QHBoxLayout(label);
        labelLayout->setContentsMargins(0, 0, 0, 0);
        labelLayout->setSpacing(6);
        const bool apple = store == UploadBoard::Store::apple;
        labelLayout->addWidget(new Symbol(apple ? QStringLiteral("apple.logo") : QStringLiteral("play.fill"),
            BrandPalette::textPrimary, 16));
        labelLayout->addWidget(KitLabels::make(apple ? tr("App Store") : tr("Play Store"), TextStyle::subheadline,
            BrandPalette::textPrimary, QFont::Bold));
        labelLayout->addStretch(1);
        sectionLayout->addWidget(label);
        // Rows keep the board's order within their store; a store without rows still gets its
        // heading.
        for (const UploadBoard::Row &row : m_board->rows()) {
            if (row.store != store)
                continue;
            const bool expanded = isExpanded(row);
            const UploadBoard::State state = row.overallState();
            auto *card = new QFrame;
            card->setObjectName(QStringLiteral("uploadRow-") + row.id());
            card->setProperty("uploadRow", true);
            card->setStyleSheet(QStringLiteral("QFrame[uploadRow=\"true\"] { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(BrandPalette::withOpacity(BrandPalette::glassFill, 0.6).name(QColor::HexArgb),
                                        BrandPalette::glassStroke.name(QColor::HexArgb)));
            auto *cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(10, 10, 10, 10);
            cardLayout->setSpacing(8);

            auto *header = new RowHeader(card);
            header->setObjectName(QStringLiteral("uploadRowHeader-") + row.id());
            header->setAccessibleName(row.job.title());
            header->layout()->addWidget(new StateIcon(state, false));
            header->layout()->addWidget(new Symbol(row.job.symbolName(), BrandPalette::textSecondary, 18));
            auto *title = KitLabels::make(row.job.title(), TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold);
            header->layout()->addWidget(title);
            header->layout()->addStretch(1);
            header->layout()->addSpacing(8);
            auto *count = KitLabels::make(countText(row), TextStyle::caption, BrandPalette::textSecondary);
            count->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
            header->layout()->addWidget(count);
            header->layout()->addWidget(new Symbol(
                expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), BrandPalette::textTertiary, 12));
            // The lambda keeps its own copy of the id, since the row reference ends with the loop
            // and the click comes later.
            const QString id = row.id();
            connect(header, &QAbstractButton::clicked, this, [this, id]() { toggle(id); });
            cardLayout->addWidget(header);

            if (state.is(Kind::working)) {
                auto *bar = new QProgressBar;
                bar->setTextVisible(false);
                bar->setFixedHeight(4);
                // A maximum of 0 would turn QProgressBar into a busy indicator, so an empty total
                // counts as 1. The value is capped the same way: 7 completed of 5 shows as 5.
                bar->setRange(0, int(std::max<qint64>(1, row.totalUnits())));
                bar->setValue(int(std::min(row.completedUnits(), std::max<qint64>(1, row.totalUnits()))));
                cardLayout->addWidget(bar);
            }
            if (expanded) {
                auto *grid = new QGridLayout;
                grid->setSpacing(6);
                const int columns = m_columns;
                // Cells fill the grid row by row: with 3 columns, cell 4 lands in row 1, column 1.
                for (int i = 0; i < row.cells.size(); ++i)
                    grid->addWidget(makeChip(row.cells[i]), i / columns, i % columns);
                // Equal stretch on every column, empty ones too, so two chips in a grid of three
                // keep a third each.
                for (int c = 0; c < columns; ++c)
                    grid->setColumnStretch(c, 1);
                cardLayout->addLayout(grid);
                for (const UploadBoard::Cell &cell : row.cells) {
                    if (!cell.state.is(Kind::failed))
                        continue;
                    cardLayout->addWidget(KitLabels::wrapping(
                        tr("%1: %2").arg(cell.label, cell.state.message), TextStyle::caption, BrandPalette::systemRed));
                }
            }
            sectionLayout->addWidget(card);
        }
        m_layout->addWidget(section);
    }
    // Takes up the spare height, so the sections stay at the top.
    m_layout->addStretch(1);
}
