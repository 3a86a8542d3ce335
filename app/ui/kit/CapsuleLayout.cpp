#include "app/ui/kit/CapsuleLayout.h"

#include "app/ui/kit/KitButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionButton>

namespace CapsuleLayout {

namespace {

// The widget reads its layout margins from the style again on a style change.
void restyle(QWidget *widget)
{
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changed);
}

// Qt reads a button's layout margins from the style only on a style change, measured on the
// button's size at that moment: a button squeezed then (a folding section opening around it)
// yields no valid layout item, and Qt keeps no margins at all. This reads them again once the
// button has its room.
class MarginsKeeper : public QObject
{
public:
    explicit MarginsKeeper(KitButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button) {
            if (event->type() == QEvent::StyleChange) {
                m_stale = !measurable();
            } else if (m_stale && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && measurable()) {
                m_stale = false;
                restyle(m_button);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool measurable() const
    {
        QStyleOptionButton option;
        option.initFrom(m_button);
        return m_button->style()->subElementRect(QStyle::SE_PushButtonLayoutItem, &option, m_button).isValid();
    }

    KitButton *m_button;
    bool m_stale = false;
};

} // namespace

void byCapsule(KitButton *button)
{
    button->setProperty("kitLayoutByCapsule", true);
    if (!button->findChild<MarginsKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        new MarginsKeeper(button);
    restyle(button);
}

void holdGlows(QFrame *wrapper, int room)
{
    const int before = wrapper->property("kitGlowRoom").toInt();
    wrapper->setProperty("kitGlowRoom", room);
    if (QLayout *layout = wrapper->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setLeft(margins.left() - before + room);
        margins.setRight(margins.right() - before + room);
        layout->setContentsMargins(margins);
    }
    restyle(wrapper);
}

void padForGlow(QFrame *wrapper, const QMargins &glow, bool above, bool below)
{
    QLayout *layout = wrapper->layout();
    QMargins margins = layout->contentsMargins();
    margins.setTop(above ? glow.top() : 0);
    margins.setBottom(below ? glow.bottom() : 0);
    layout->setContentsMargins(margins);
}

} // namespace CapsuleLayout
