/*
 * Builds the strip that shows SaveNotice's state and sends Retry back to it. The constructor takes
 * the row and message label from buildShell, adds the button and wires both directions: a click
 * runs the model's retry, and its changed signal runs sync, which copies the text and visibility.
 * The widget holds no failure state of its own.
 */
#include "app/ui/core/SaveNoticeWidget.h"

#include "app/ui/core/SaveNotice.h"
#include "app/ui/kit/AlertPresenter.h"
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

SaveNoticeWidget::SaveNoticeWidget(SaveNotice *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("saveNotice"));
    setAccessibleName(SaveNotice::title());
    const Shell shell = buildShell(this, SaveNotice::title(), QStringLiteral("saveNotice"));
    QHBoxLayout *row = shell.row;
    QWidget *panel = row->parentWidget();
    m_message = shell.message;
    auto *retry = new BrandButton(tr("Retry"), BrandButtonStyle {true, false}, panel);
    retry->setObjectName(QStringLiteral("retrySave"));
    retry->setAccessibleName(tr("Retry"));
    m_retry = retry;
    row->addWidget(m_retry, 0, Qt::AlignVCenter);

    connect(m_retry, &QPushButton::clicked, m_model, &SaveNotice::retry);
    connect(m_model, &SaveNotice::changed, this, &SaveNoticeWidget::sync);
    // Dropped changes leave the strip as it is and open an alert instead. window() is looked up
    // when the signal arrives, so the alert goes to the window the widget is in by then.
    connect(m_model, &SaveNotice::changesDropped, this, [this](const QString &message) {
        AlertPresenter::present(window(), Alert::notice(SaveNotice::title(), message));
    });
    // The model may already hold a failure by now, and no changed signal would announce it.
    sync();
}

void SaveNoticeWidget::sync()
{
    m_message->setText(m_model->message());
    setVisible(m_model->shown());
}

void SaveNoticeWidget::paintEvent(QPaintEvent *)
{
    // The strip continues the foot of the window's background under the panel.
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::brandBlack);
}

// Lays itself out on `host`, which must not have a layout yet. Object names derive from `name`:
// saveNotice gives saveNoticePanel, saveNoticeTitle and saveNoticeMessage. The message starts
// empty for the caller to fill.
SaveNoticeWidget::Shell SaveNoticeWidget::buildShell(QWidget *host, const QString &title, const QString &name)
{
    auto *outer = new QHBoxLayout(host);
    outer->setContentsMargins(16, 8, 16, 16);
    auto *panel = new GlassPanel(16, host);
    panel->setObjectName(name + QStringLiteral("Panel"));
    outer->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *symbol = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
        TextStyles::spec(TextStyle::title2).pixelSize + 4, panel);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel *heading = KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, QFont::Bold, panel);
    heading->setObjectName(name + QStringLiteral("Title"));
    texts->addWidget(heading);
    QLabel *message = KitLabels::wrapping(QString(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, panel);
    message->setObjectName(name + QStringLiteral("Message"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(message);
    // Stretch 1 gives the texts the spare width, so what a caller adds lands at the row's far end.
    row->addLayout(texts, 1);
    return {row, heading, message, symbol};
}
