/*
 * Lays out a paged tutorial and keeps it in step with a TutorialView, which holds the state.
 * Clicks on the three buttons go straight to the model's skip, back and next, and the model
 * answers with `changed`, on which sync copies the page, the dots and the buttons' state back into
 * the widgets. A click therefore shows nothing here until the model emits `changed`. Two small
 * painted widgets, for the symbol and the dots, ask for a repaint only when their value differs
 * from the last one.
 */
#include "app/ui/core/TutorialViewWidget.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/core/GradientSymbol.h"
#include "app/ui/core/TutorialView.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Transition.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

// The page's symbol: a gradient-filled glyph on a soft violet rounded square.
class SymbolTile : public QWidget
{
public:
    explicit SymbolTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(104, 104);
    }
    void setSymbol(const QString &symbol)
    {
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 22, 22);
        QColor fill = BrandPalette::brandViolet;
        fill.setAlphaF(0.16);
        painter.fillPath(tile, fill);

        // The glyph's box is centred by its numbers: 29 + 46 + 29 = 104, the fixed side of the
        // tile. Change one and the others must follow.
        paintGradientSymbol(painter, m_symbol, QRectF(29, 29, 46, 46));
    }

private:
    QString m_symbol;
};

// Five capsules, the current one long and in the brand gradient.
class PageDots : public QWidget
{
public:
    explicit PageDots(QWidget *parent)
        : QWidget(parent)
    {
        // One long capsule, four short ones and four gaps: 22 + 28 + 32 = 82. The five is written
        // out here while paintEvent loops to pageCount(), so the two have to agree.
        setFixedSize(22 + 4 * 7 + 4 * 8, 7);
    }
    void setCurrent(int index)
    {
        if (index == m_current)
            return;
        m_current = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        for (int i = 0; i < TutorialView::pageCount(); ++i) {
            // With index 1 current the capsules start at 0, 15, 45, 60 and 75, and the last ends
            // at 82, the full width. The sum is the same whichever one is long.
            const qreal width = i == m_current ? 22 : 7;
            const QRectF capsule(x, 0, width, 7);
            QPainterPath path;
            path.addRoundedRect(capsule, 3.5, 3.5);
            if (i == m_current) {
                // The gradient runs from corner to corner of this capsule, so both colours show in
                // full wherever the capsule stands.
                QLinearGradient gradient(capsule.topLeft(), capsule.bottomRight());
                gradient.setColorAt(0, BrandPalette::brandViolet);
                gradient.setColorAt(1, BrandPalette::brandBlue);
                painter.fillPath(path, gradient);
            } else {
                painter.fillPath(path, BrandPalette::glassFill);
            }
            x += width + 8;
        }
    }

private:
    // Matches no page, so the first setCurrent(0) counts as a change; until then all capsules are
    // short.
    int m_current = -1;
};

// `model` must not be null: the closing sync() already reads it. The widget keeps only the pointer
// and does not take ownership.
TutorialViewWidget::TutorialViewWidget(TutorialView *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("tutorial"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout();
    top->setContentsMargins(16, 16, 16, 0);
    top->addStretch();
    m_skip = new QPushButton(tr("Skip"), this);
    m_skip->setObjectName(QStringLiteral("skip"));
    m_skip->setAccessibleName(tr("Skip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    m_skip->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(BrandPalette::textSecondary.name(QColor::HexArgb)));
    // Hidden on the last page while keeping its place.
    QSizePolicy keep = m_skip->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_skip->setSizePolicy(keep);
    top->addWidget(m_skip);
    column->addLayout(top);
    column->addSpacing(16);
    // This stretch and the equal one below the page share the spare height, which keeps the page
    // centred between the Skip row and the dots.
    column->addStretch(1);

    // Symbol, title and body sit in a widget of their own so that sync can hand them to the
    // transition as one piece, while Skip, the dots and the buttons stay put.
    m_page = new QWidget(this);
    m_page->setObjectName(QStringLiteral("page"));
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(24, 0, 24, 0);
    page->setSpacing(16);
    m_symbol = new SymbolTile(m_page);
    page->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title = KitLabels::wrapping(QString(), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, m_page);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    page->addWidget(m_title);
    m_body = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, m_page);
    m_body->setObjectName(QStringLiteral("pageBody"));
    m_body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Also gives sync a settled width to ask heightForWidth with, even before the first layout.
    m_body->setFixedWidth(420);
    page->addWidget(m_body, 0, Qt::AlignHCenter);
    column->addWidget(m_page);
    column->addSpacing(16);
    column->addStretch(1);

    m_dots = new PageDots(this);
    m_dots->setObjectName(QStringLiteral("pageDots"));
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(24, 0, 24, 24);
    bottom->setSpacing(12);
    m_back = new BrandSecondaryButton(tr("Back"), false, this);
    m_back->setObjectName(QStringLiteral("back"));
    QSizePolicy keepBack = m_back->sizePolicy();
    // Back keeps its room too, so the bottom row does not change its layout on a page without it.
    keepBack.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(keepBack);
    bottom->addWidget(m_back);
    bottom->addStretch();
    m_next = new BrandButton(QString(), BrandButtonStyle {}, this);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setDefault(true);
    m_next->setAutoDefault(true);
    bottom->addWidget(m_next);
    column->addLayout(bottom);

    connect(m_skip, &QPushButton::clicked, m_model, &TutorialView::skip);
    connect(m_back, &QPushButton::clicked, m_model, &TutorialView::back);
    connect(m_next, &QPushButton::clicked, m_model, &TutorialView::next);
    connect(m_model, &TutorialView::changed, this, &TutorialViewWidget::sync);
    // Fills the labels and the Next button, which were created with empty texts. m_shownIndex is
    // still -1, so the first page appears without a transition.
    sync();
}

void TutorialViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

void TutorialViewWidget::sync()
{
    // Reads the model when it runs, not when it is made, so it shows the page that is current at
    // that moment.
    const auto showPage = [this] {
        const TutorialView::Page &page = m_model->page();
        m_symbol->setSymbol(page.symbol);
        m_title->setText(page.title);
        m_body->setText(page.body);
        // A wrapped text of fixed width grows in height rather than being cut.
        m_body->setMinimumHeight(m_body->heightForWidth(m_body->width()));
    };
    // A new page comes in from the trailing edge while the old one leaves towards the leading
    // edge, whichever way the user went.
    if (m_shownIndex >= 0 && m_shownIndex != m_model->index())
        Transition::push(m_page, showPage, 0.28, 0.85);
    else
        showPage();
    m_dots->setCurrent(m_model->index());
    m_dots->setAccessibleName(m_model->dotsLabel());
    m_skip->setVisible(m_model->canSkip());
    m_back->setVisible(m_model->canGoBack());
    m_next->setText(m_model->nextTitle());
    // Set last, because the choice above compares it with the model's index: set earlier, the two
    // would be equal and no page would slide. When `changed` comes without a move, they are equal
    // and the texts are refreshed in place.
    m_shownIndex = m_model->index();
}
