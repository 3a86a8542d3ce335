/*
 * Gives a sheet its common frame: a header with the title on the left and room for buttons on the
 * right, a thin line, and a body that scrolls beneath them. The constructor builds this skeleton,
 * and the sheet then fills it through addTrailing and addContent in the order the items should
 * appear. The body's layout ends in a stretch that has to stay last, and the add methods count on
 * it.
 */
#include "app/ui/core/ProfileSheetChrome.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

ProfileSheetChrome::ProfileSheetChrome(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPixelSize(22);
    font.setBold(true);
    m_title->setFont(font);
    header->addWidget(m_title);
    header->addSpacing(8);
    // Takes up the free width, which pushes the trailing widgets to the far end.
    header->addStretch();
    m_trailing = new QHBoxLayout();
    m_trailing->setSpacing(8);
    header->addLayout(m_trailing);
    column->addLayout(header);

    auto *hairline = new QFrame(this);
    hairline->setObjectName(QStringLiteral("hairline"));
    hairline->setFixedHeight(1);
    hairline->setStyleSheet(QStringLiteral("background: rgba(255,255,255,20); border: none;"));
    column->addWidget(hairline);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sheetBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body is resized to the viewport's width and scrolls only vertically, so content has to
    // fit that width, for example by wrapping.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(m_scroll);
    body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(16);
    m_content->addStretch();
    // Comes after the body has its layout, because a scroll area does not show a widget that gets
    // its layout later.
    m_scroll->setWidget(body);
    // Only the body stretches, so the header and the line keep their height.
    column->addWidget(m_scroll, 1);
}

void ProfileSheetChrome::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Later widgets go after earlier ones in the row.
void ProfileSheetChrome::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    m_trailing->addWidget(widget);
}

// The index is worked out from the stretch at the end: with only the stretch the count is 1 and
// the item goes to 0; with three items before it the count is 4 and the new one goes to 3.
void ProfileSheetChrome::addContent(QWidget *widget, Qt::Alignment alignment)
{
    // Before the closing stretch, so items stay at the top.
    m_content->insertWidget(m_content->count() - 1, widget, 0, alignment);
}

// The same place as addContent, for a whole layout; the body's layout becomes its owner.
void ProfileSheetChrome::addContentLayout(QLayout *layout)
{
    m_content->insertLayout(m_content->count() - 1, layout);
}

void ProfileSheetChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x14, 0x12, 0x1C));
}
