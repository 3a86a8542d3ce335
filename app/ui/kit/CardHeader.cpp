/*
 * Lays out a one-line row once, in the constructor; later only the title text can change. The icon
 * and the pill exist only when asked for, so their pointers may stay null and callers of
 * betaPill() must check.
 */
#include "app/ui/kit/CardHeader.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>

CardHeader::CardHeader(const QString &title, const QString &icon, bool beta, QWidget *parent)
    : QWidget(parent)
    , m_title(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary))
{
    setObjectName(QStringLiteral("cardHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!icon.isEmpty()) {
        m_icon = new SymbolIcon(icon, BrandPalette::brandViolet, 16);
        row->addWidget(m_icon);
    }
    m_title->setObjectName(QStringLiteral("cardHeaderTitle"));
    // The label was made without a parent; adding it to the row gives it to this widget.
    row->addWidget(m_title);
    if (beta) {
        m_beta = new StatusPill(tr("Beta"), BrandPalette::systemOrange);
        m_beta->setObjectName(QStringLiteral("betaPill"));
        m_beta->setToolTip(betaTooltip());
        row->addWidget(m_beta);
    }
    // Takes the spare width, keeping the content at the leading edge.
    row->addStretch(1);
    setAccessibleName(title);
}

void CardHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

QString CardHeader::betaTooltip()
{
    return tr("Releasing from the app is new. It may not work for every project yet.");
}
