/*
 * Builds one clickable row from a given title widget and a chevron, and keeps the folded state in
 * `m_collapsed`. A click flips the state, refreshes the hints through `sync()`, turns the chevron
 * and then emits; `setCollapsed()` takes the same `sync()` without turn or signal. `paintEvent()`
 * draws just the focus ring, since the child widgets draw themselves.
 */
#include "app/ui/kit/FoldableTitle.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

FoldableTitle::FoldableTitle(QWidget *label, QWidget *parent)
    : QAbstractButton(parent)
    , m_row(new QHBoxLayout(this))
    , m_chevron(new SymbolIcon(QStringLiteral("chevron.down"), BrandPalette::textSecondary, 11))
{
    setObjectName(QStringLiteral("foldableTitle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    // The label lets the mouse through, so a press on it lands on the button itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name is read once, here; a title of another kind than QLabel sets none.
    if (auto *text = qobject_cast<QLabel *>(label))
        setAccessibleName(text->text());
    m_row->addWidget(label);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_collapsed = !m_collapsed;
        sync();
        // The chevron turns while the screen shows or hides the section.
        const double from = m_collapsed ? 0 : -90;
        const double to = m_collapsed ? -90 : 0;
        Transition::run(this, "turn", from, to, 200, Transition::easeInOut(),
            [chevron = m_chevron](double degrees) { chevron->setRotation(degrees); });
        Q_EMIT collapsedChanged(m_collapsed);
    });
    sync();
}

void FoldableTitle::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    sync();
}

void FoldableTitle::sync()
{
    // A running turn owns the chevron's angle; setting the end angle here would make it jump.
    if (!Transition::isRunning(this, "turn"))
        m_chevron->setRotation(m_collapsed ? -90 : 0);
    const QString hint = m_collapsed ? tr("Show") : tr("Hide");
    setToolTip(hint);
    setAccessibleDescription(hint);
}

QSize FoldableTitle::sizeHint() const
{
    return m_row->sizeHint();
}

void FoldableTitle::paintEvent(QPaintEvent *)
{
    // The ring shows a focus that came by keyboard (as on the kit's buttons), not one left by a
    // click or by the window coming up.
    QStyleOption option;
    option.initFrom(this);
    if (!hasFocus() || !(option.state & QStyle::State_KeyboardFocusChange))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The 1.5-wide stroke reaches 0.75 to each side of its path, so an inset of 1 keeps it within
    // the widget.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    FocusRing::paint(painter, ring);
}
