#include "app/ui/core/VaultNoticeWidget.h"

#include "app/core/UserDefaults.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

VaultNoticeWidget::VaultNoticeWidget(VaultSync &vault, QWidget *parent)
    : QWidget(parent)
    , m_vault(vault)
{
    setObjectName(QStringLiteral("vaultNotice"));
    setAccessibleName(title());
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 16);
    auto *panel = new GlassPanel(16, this);
    outer->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *symbol = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
        TextStyles::spec(TextStyle::title2).pixelSize + 4, panel);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel *heading = KitLabels::make(title(), TextStyle::headline, BrandPalette::textPrimary, QFont::Bold, panel);
    heading->setObjectName(QStringLiteral("vaultNoticeTitle"));
    texts->addWidget(heading);
    m_message = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, panel);
    m_message->setObjectName(QStringLiteral("vaultNoticeMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);

    connect(&m_vault, &VaultSync::failureChanged, this, &VaultNoticeWidget::sync);
    // The backup switched off hides it (the switch is a setting, read on every change).
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, &VaultNoticeWidget::sync);
    sync();
}

QString VaultNoticeWidget::title()
{
    return tr("Backup failed");
}

bool VaultNoticeWidget::shown() const
{
    return m_vault.failure().has_value() && m_vault.isEnabled();
}

void VaultNoticeWidget::sync()
{
    m_message->setText(m_vault.failure().value_or(QString()));
    setVisible(shown());
}

void VaultNoticeWidget::paintEvent(QPaintEvent *)
{
    // The strip continues the foot of the window's background under the panel.
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::brandBlack);
}
