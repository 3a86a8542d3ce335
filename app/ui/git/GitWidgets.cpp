/*
 * Builds the pieces that git screens put together: a painted tint box, and functions that assemble
 * kit widgets and wire them to a callback. The wrapping functions take ownership of the content
 * they are given, so calls nest, as in scrollArea(centred(content, 680)). Nothing is kept between
 * calls; each callback lives in its connection.
 */
#include "app/ui/git/GitWidgets.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace GitWidgets {

TintBox::TintBox(QColor tint, double opacity, double radius, QWidget *parent, std::optional<QColor> outline)
    : QWidget(parent)
    , m_tint(std::move(tint))
    , m_opacity(opacity)
    , m_radius(radius)
    , m_outline(std::move(outline))
{
}

void TintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    // Replaces the alpha the tint came with instead of multiplying it: a half-transparent tint at
    // opacity 0.2 paints at 0.2. Expects 0 to 1.
    fill.setAlphaF(m_opacity);
    painter.setBrush(fill);
    if (m_outline)
        painter.setPen(QPen(*m_outline, 1));
    else
        painter.setPen(Qt::NoPen);
    // A 1-wide pen straddles its path, so the path runs half a pixel inside: a widget 100 wide is
    // drawn from 0.5 to 99.5, and no half of the outline is clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

QScrollArea *scrollArea(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget turns the content's own fill on; the background behind shows through.
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget *centred(QWidget *content, int maxWidth)
{
    content->setMaximumWidth(maxWidth);
    auto *holder = new QWidget();
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    // The content outweighs the two zero-stretch spacers until it reaches its maximum, and they
    // share the rest: with maxWidth 680, a width of 1000 leaves 160 on each side, while 500 goes
    // wholly to the content.
    row->addWidget(content, 100);
    row->addStretch();
    return holder;
}

SegmentedPicker *segments(const QString &name, const QStringList &labels, std::function<void(int)> chosen,
    QWidget *parent)
{
    auto *picker = new SegmentedPicker(labels, parent);
    picker->setObjectName(name);
    // The callback is called unchecked, so it must not be empty.
    QObject::connect(picker, &SegmentedPicker::chosen, picker, [chosen](int index) { chosen(index); });
    return picker;
}

QWidget *sheetHeader(const QString &title, const QString &subtitle, const QString &icon, std::function<void()> close,
    QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("sheetHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    if (!icon.isEmpty())
        row->addWidget(new SymbolIcon(icon, BrandPalette::brandViolet, 26, header), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel *titleLabel = KitLabels::make(title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, header);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(KitLabels::wrapping(subtitle, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, header));
    row->addLayout(texts, 1);
    auto *closeButton = new IconButton(QStringLiteral("xmark.circle.fill"), QObject::tr("Close"), 28, 20, header);
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setColor(BrandPalette::textSecondary);
    // With the header as context, the connection and its copy of `close` go when the header does.
    QObject::connect(closeButton, &IconButton::clicked, header, [close] { close(); });
    row->addWidget(closeButton, 0, Qt::AlignTop);
    return header;
}

} // namespace GitWidgets
