#include "app/ui/kit/GlassCard.h"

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
    m_layout->addWidget(widget);
}
