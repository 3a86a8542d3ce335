/*
 * Builds a centred column once, in the constructor: tile, title, message and buttons, leaving out
 * the parts that were not given. A click on a button runs the function passed in with its action,
 * and the tile paints itself from its symbol's name.
 */
#include "app/ui/kit/BrandEmptyState.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QPainter>
#include <cmath>
#include <QVBoxLayout>

namespace {

// The 92-pt gradient tile with its symbol; the room around it holds the violet shadow.
class EmptyStateTile : public QWidget
{
public:
    static constexpr int side = 92;
    static constexpr int room = 20; // for the shadow

    explicit EmptyStateTile(const QString &symbol)
        : m_symbol(symbol)
    {
        setObjectName(QStringLiteral("emptyStateTile"));
        // The shadow's room is on both sides: 92 + 2 * 20 = 132.
        setFixedSize(side + 2 * room, side + 2 * room);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(room, room, side, side);
        const QPainterPath shape = ContinuousCorners::roundedRect(tile, 24);
        m_shadow.paint(painter, shape, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.45), 20, QPointF(0, 8));
        QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
        gradient.setColorAt(0, BrandPalette::brandViolet);
        gradient.setColorAt(1, BrandPalette::brandBlue);
        painter.fillPath(shape, gradient);
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.2), 1));
        painter.drawPath(ContinuousCorners::roundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 24));
        // A square of 44 around the tile's centre at (66, 66), so it starts at (44, 44).
        const QRectF glyph(tile.center() - QPointF(22, 22), QSizeF(44, 44));
        SymbolCatalog::paint(painter, m_symbol, glyph, Qt::white);
    }

private:
    QString m_symbol;
    SoftShadow m_shadow;
};

} // namespace

BrandEmptyState::BrandEmptyState(const QString &icon, const QString &title, const QString &message, Action primary,
    Action secondary, Action tertiary, QWidget *parent)
    : QWidget(parent)
    , m_title(KitLabels::make(title, TextStyle::title3, BrandPalette::textPrimary, QFont::Bold))
{
    setObjectName(QStringLiteral("brandEmptyState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Shares the spare height with the stretch at the end, which keeps the content in the middle.
    column->addStretch(1);
    if (!icon.isEmpty()) {
        m_tile = new EmptyStateTile(icon);
        column->addWidget(m_tile, 0, Qt::AlignHCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    if (!message.isEmpty()) {
        m_message = KitLabels::wrapping(message, TextStyle::callout, BrandPalette::textSecondary);
        m_message->setObjectName(QStringLiteral("emptyStateMessage"));
        m_message->setAlignment(Qt::AlignHCenter);
        // Wraps within 340; a shorter message keeps its own width, so its lines stay centred.
        const int natural = int(std::ceil(QFontMetricsF(m_message->font()).horizontalAdvance(message))) + 1;
        // An advance of 200.3 gives 202: rounding up and adding one keeps a message that fits on
        // one line from wrapping. One of 500 is held to 340.
        m_message->setFixedWidth(std::min(340, natural));
        // The height of a wrapped text follows from its width, so this has to come after the width
        // is fixed.
        m_message->setMinimumHeight(m_message->heightForWidth(m_message->width()));
        texts->addWidget(m_message, 0, Qt::AlignHCenter);
    }
    // Until this call `texts` belongs to no widget; joining the column makes its labels children
    // of this one.
    column->addLayout(texts);
    // The buttons' own shadow room spaces them; no further spacing between them.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    column->addLayout(buttons);
    const Action actions[] = {std::move(primary), std::move(secondary), std::move(tertiary)};
    // `i` is the action's place among the arguments, not a count of buttons. With no primary
    // action, the secondary one still becomes a BrandSecondaryButton named emptyStateAction1,
    // though it is first in m_buttons.
    for (int i = 0; i < 3; ++i) {
        if (!actions[i].exists())
            continue;
        KitButton *button = i == 0 ? static_cast<KitButton *>(new BrandButton(actions[i].title))
                                   : new BrandSecondaryButton(actions[i].title, false);
        button->setObjectName(QStringLiteral("emptyStateAction%1").arg(i));
        button->setAccessibleName(actions[i].title);
        // The connection keeps its own copy of the function, so it outlives the local array, and
        // it ends when this widget is destroyed.
        connect(button, &QAbstractButton::clicked, this, actions[i].run);
        m_buttons << button;
        buttons->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    setAccessibleName(title);
}
