#include "app/ui/core/VaultNoticeWidget.h"

#include "app/ui/core/SaveNoticeWidget.h"

#include "app/core/UserDefaults.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/kit/BrandButton.h"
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
    const SaveNoticeWidget::Shell shell = SaveNoticeWidget::buildShell(this, title(), QStringLiteral("vaultNotice"));
    m_message = shell.message;
    // Beside Choose Vault Folder…, the way on the user takes, Retry is the secondary answer; alone it
    // is the notice's own.
    m_retryBeside = new BrandSecondaryButton(tr("Retry"), false, shell.row->parentWidget());
    m_retryAlone = new BrandButton(tr("Retry"), BrandButtonStyle {true, false}, shell.row->parentWidget());
    m_choose = new BrandButton(tr("Choose Vault Folder\u2026"), BrandButtonStyle {true, false}, shell.row->parentWidget());
    m_choose->setObjectName(QStringLiteral("chooseVaultFolder"));
    m_choose->setAccessibleName(tr("Choose Vault Folder\u2026"));
    shell.row->addWidget(m_retryBeside, 0, Qt::AlignVCenter);
    shell.row->addWidget(m_choose, 0, Qt::AlignVCenter);
    shell.row->addWidget(m_retryAlone, 0, Qt::AlignVCenter);
    connect(m_choose, &QPushButton::clicked, this, &VaultNoticeWidget::chooseFolderRequested);
    for (QPushButton *retry : {m_retryBeside, m_retryAlone}) {
        retry->setAccessibleName(tr("Retry"));
        connect(retry, &QPushButton::clicked, &m_vault, &VaultSync::retryFailed);
    }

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
    // Only the buttons that can settle the failure.
    const bool choose = m_vault.failureAsksForFolder();
    m_retry = choose ? m_retryBeside : m_retryAlone;
    QPushButton *spare = choose ? m_retryAlone : m_retryBeside;
    spare->hide();
    spare->setObjectName(QString());
    m_retry->setObjectName(QStringLiteral("retryBackup"));
    m_retry->setEnabled(!m_vault.isRetrying());
    m_retry->setVisible(m_vault.failureRetryHelps());
    m_choose->setVisible(choose);
    setVisible(shown());
}

void VaultNoticeWidget::paintEvent(QPaintEvent *)
{
    // The strip continues the foot of the window's background under the panel.
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::brandBlack);
}
