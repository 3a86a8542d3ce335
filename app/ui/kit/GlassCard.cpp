#include "app/ui/kit/GlassCard.h"

#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/KitButton.h"

#include <QVBoxLayout>

GlassCard::GlassCard(double cornerRadius, int padding, QWidget *parent)
    : GlassPanel(cornerRadius, parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("glassCard"));
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(12);
    m_layout->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void GlassCard::addWidget(QWidget *widget)
{
    // A button straight in the card stands by its capsule: the card's padding and spacing are
    // measured to the capsule, not to the room for its glow and shadow, which lies in them.
    if (auto *button = qobject_cast<KitButton *>(widget))
        CapsuleLayout::byCapsule(button);
    m_layout->addWidget(widget);
}
