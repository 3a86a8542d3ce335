/*
 * Builds a sheet frame as one column: a header row, a hairline, then a scroll area that takes the
 * remaining height. The constructor makes the layouts up front, and callers fill two of them
 * afterwards: the header's trailing row and the body. The body does not fill its own background,
 * which leaves the backdrop drawn by paintEvent to show behind it.
 */
#include "app/ui/profiles/ProfileSheetChrome.h"

#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"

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
    m_title = KitLabels::make(title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    header->addWidget(m_title);
    header->addSpacing(8);
    header->addStretch();
    m_trailing = new QHBoxLayout();
    m_trailing->setSpacing(8);
    header->addLayout(m_trailing);
    column->addLayout(header);

    QWidget *hairline = MediaParts::divider(this);
    hairline->setObjectName(QStringLiteral("hairline"));
    column->addWidget(hairline);

    m_scroll = MediaParts::clearScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sheetBody"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EdgeFade::attachOverBackground(m_scroll);
    auto *body = new QWidget(m_scroll);
    body->setAutoFillBackground(false);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(16);
    // This stretch must stay the last item of the body: both insert methods place their item at
    // count() - 1, just ahead of it. The first item finds a count of 1 and goes to index 0, the
    // second finds 2 and goes to index 1, so call order is display order.
    m_content->addStretch();
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
}

void ProfileSheetChrome::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ProfileSheetChrome::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    m_trailing->addWidget(widget);
}

void ProfileSheetChrome::addContent(QWidget *widget, Qt::Alignment alignment)
{
    // Before the closing stretch, so items stay at the top.
    m_content->insertWidget(m_content->count() - 1, widget, 0, alignment);
}

void ProfileSheetChrome::addContentLayout(QLayout *layout)
{
    m_content->insertLayout(m_content->count() - 1, layout);
}

void ProfileSheetChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
