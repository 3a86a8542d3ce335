/*
 * Shows a KeyringNotice as a strip with a symbol, a title, a message and one button, and holds no
 * state of its own about the keyring. A click goes to the model's retry(), and each `changed` from
 * the model comes back to sync(), which reads all the texts and states again.
 */
#include "app/ui/core/KeyringNoticeWidget.h"

#include "app/ui/core/KeyringNotice.h"
#include "app/ui/core/SaveNoticeWidget.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include "app/ui/kit/SymbolIcon.h"

#include <QPainter>

KeyringNoticeWidget::KeyringNoticeWidget(KeyringNotice *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("keyringNotice"));
    const SaveNoticeWidget::Shell shell = SaveNoticeWidget::buildShell(this, QString(), QStringLiteral("keyringNotice"));
    m_message = shell.message;
    m_title = shell.title;
    m_symbol = shell.symbol;
    m_retry = new BrandButton(KeyringNotice::retryTitle(), BrandButtonStyle {true, false}, shell.row->parentWidget());
    m_retry->setObjectName(QStringLiteral("retryKeyring"));
    m_retry->setAccessibleName(KeyringNotice::retryTitle());
    shell.row->addWidget(m_retry, 0, Qt::AlignVCenter);
    connect(m_retry, &QPushButton::clicked, m_model, &KeyringNotice::retry);
    connect(m_model, &KeyringNotice::changed, this, &KeyringNoticeWidget::sync);
    // The model may have something to tell before this widget is connected, so the first state is
    // read here instead of waiting for a signal.
    sync();
}

void KeyringNoticeWidget::sync()
{
    m_title->setText(m_model->title());
    setAccessibleName(m_model->title());
    m_message->setText(m_model->message());
    m_retry->setText(m_model->actionTitle());
    m_retry->setAccessibleName(m_model->actionTitle());
    m_retry->setEnabled(m_model->canRetry());
    // Both a profile ready to open and news that went well get the green check mark; a single
    // change not made or not confirmed keeps the orange warning.
    const bool ready = m_model->isReady() || m_model->isGoodNews();
    m_symbol->setName(ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));
    m_symbol->setColor(ready ? BrandPalette::systemGreen : BrandPalette::systemOrange);
    // Hidden, the strip takes no room in a layout, so the content above gets the space back.
    setVisible(m_model->shown());
}

void KeyringNoticeWidget::paintEvent(QPaintEvent *)
{
    // The strip continues the foot of the window's background under the panel.
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::brandBlack);
}
