/*
 * Paints an on/off switch by hand and lays it out beside a title and a detail text that may be
 * empty. The state lives in the button alone: the row reads and sets it there, and painting
 * derives the colours and the knob's place from it. A click goes out through the row's own signal.
 */
#include "app/ui/kit/BrandToggleRow.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

BrandSwitch::BrandSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("brandSwitch"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrandSwitch::sizeHint() const
{
    return {38, 22};
}

void BrandSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // At the hinted 38 by 22 the track is 36 by 20 with radius 10; the 16-pixel knob starts at x 3
    // when off and 19 when on.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setPen(QPen(isChecked() ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.9) : BrandPalette::glassStroke, 1));
    painter.setBrush(isChecked() ? BrandPalette::brandViolet : BrandPalette::withOpacity(Qt::white, 0.16));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the whole 1-pixel stroke inside the widget, where it isn't
        // clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

BrandToggleRow::BrandToggleRow(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
    , m_title(KitLabels::wrapping(title, TextStyle::callout, BrandPalette::textPrimary, QFont::Medium))
    , m_detail(KitLabels::wrapping(detail, TextStyle::caption, BrandPalette::textTertiary))
    , m_switch(new BrandSwitch)
{
    setObjectName(QStringLiteral("brandToggleRow"));
    setMinimumHeight(48);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_title->setObjectName(QStringLiteral("brandToggleRowTitle"));
    m_detail->setObjectName(QStringLiteral("brandToggleRowDetail"));
    // Must follow addLayout, which gives the label its parent: showing a parentless widget would
    // open it as a window.
    m_detail->setVisible(!detail.isEmpty());
    m_switch->setAccessibleName(title);
    // Unlike the button's own toggled signal, clicked isn't emitted by setChecked.
    connect(m_switch, &QAbstractButton::clicked, this, &BrandToggleRow::toggled);
}

bool BrandToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void BrandToggleRow::setOn(bool on)
{
    // Also silences the button's toggled signal for code connected to it directly through
    // toggle().
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}

void BrandToggleRow::setDetail(const QString &detail)
{
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}
