/*
 * Builds the card for one release target and the review page that stacks several such cards. The
 * card's constructor creates its widgets once and wires the buttons to the model; afterwards
 * sync() copies the model's state into them, first at construction and then on each changed().
 * Nothing is written back to the widgets by the button handlers: a press goes to the model or the
 * host, and the result returns through changed(). Both widgets take over their model by becoming
 * its QObject parent.
 */
#include "app/ui/targets/TargetCardWidget.h"

#include "app/model/ReleaseTarget.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/StatusPill.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/targets/TargetCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

TargetCardWidget::TargetCardWidget(TargetCard *model, std::function<void()> openSetup, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("targetCard"));
    // The widget now owns the model and destroys it along with itself, so the caller must not
    // delete it or share it with a second card.
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new GlassCard(16, 16, this);
    m_card->contentLayout()->setSpacing(10);
    outer->addWidget(m_card);

    m_header = new CardHeader(QString(), m_model->headerIcon(), false, m_card);
    m_card->addWidget(m_header);
    m_title = m_header->titleLabel();
    auto *rows = new QWidget(m_card);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    m_card->addWidget(rows);

    m_lastRun = new QWidget(m_card);
    m_lastRun->setObjectName(QStringLiteral("lastRun"));
    auto *runLine = new QHBoxLayout(m_lastRun);
    runLine->setContentsMargins(0, 0, 0, 0);
    runLine->setSpacing(8);
    m_pill = new StatusPill(QString(), BrandPalette::brandBlue, m_lastRun);
    runLine->addWidget(m_pill);
    m_link = new PlainTextButton(tr("Open run ↗"), TextStyle::caption, BrandPalette::brandViolet, std::nullopt, m_lastRun);
    m_link->setObjectName(QStringLiteral("openRun"));
    // The link is asked for again at the click, so the button opens the run stored at that moment,
    // not the one known when the card was built.
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (const auto url = m_model->lastRunLink())
            UrlOpener::open(*url);
    });
    runLine->addWidget(m_link);
    runLine->addStretch();
    m_card->addWidget(m_lastRun);

    m_message = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_card);
    m_message->setObjectName(QStringLiteral("runMessage"));
    m_card->addWidget(m_message);

    // The buttons stand by their capsules: 12 between them, and the card's own padding below Run
    // and as much above it (the glow and shadow reach into that room).
    QVBoxLayout *column = m_card->contentLayout();
    // The layout puts its own spacing before the row as well, so only the difference is added.
    // With a bottom margin of 16 and the spacing of 10 set above, this adds 6, and the gap comes
    // to 10 + 6 = 16.
    column->addSpacing(column->contentsMargins().bottom() - column->spacing());
    auto *actions = new QHBoxLayout();
    actions->setSpacing(12);
    m_setUp = new BrandSecondaryButton(tr("Set up"), false, m_card);
    m_setUp->setObjectName(QStringLiteral("setUp"));
    // The callback is captured by value, so it outlives the constructor's argument. An empty one
    // leaves the button without effect.
    connect(m_setUp, &QPushButton::clicked, this, [openSetup] {
        if (openSetup)
            openSetup();
    });
    CapsuleLayout::byCapsule(m_setUp);
    actions->addWidget(m_setUp, 0, Qt::AlignVCenter);
    m_run = new BrandButton(tr("Run"), BrandButtonStyle {false, false}, m_card);
    m_run->setObjectName(QStringLiteral("run"));
    m_run->setSymbol(QStringLiteral("play.fill"));
    // The returned task is dropped on purpose: a QCoro task starts running at the call and carries
    // on without its handle. That is why triggerRelease() reports its errors through the model's
    // message and guards itself against the card's destruction.
    connect(m_run, &QPushButton::clicked, m_model, [this] { m_model->triggerRelease(); });
    CapsuleLayout::byCapsule(m_run);
    actions->addWidget(m_run, 0, Qt::AlignVCenter);
    actions->addStretch();
    m_delete = new IconButton(QStringLiteral("trash"), tr("Delete this deployment"), 28, 15, m_card);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setColor(BrandPalette::systemRed);
    m_delete->setToolTip(tr("Delete this deployment"));
    connect(m_delete, &IconButton::clicked, m_model, &TargetCard::remove);
    actions->addWidget(m_delete, 0, Qt::AlignVCenter);
    m_card->contentLayout()->addLayout(actions);

    // Connected before the first sync(), which fills the widgets that were created with empty
    // texts above.
    connect(m_model, &TargetCard::changed, this, &TargetCardWidget::sync);
    sync();
}

// Brings every changing part of the card in line with the model. It sets both the shown and the
// hidden state each time, so it can run repeatedly and in any order of model changes.
void TargetCardWidget::sync()
{
    const ReleaseTarget &target = *m_model->target();
    m_header->setTitle(target.displayName());
    // The set of rows varies with the target, so they are rebuilt from scratch. takeAt() only
    // detaches an item from the layout; the widget and the item must each be deleted here, or the
    // old lines would stay on screen.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TargetCard::Row &row : m_model->rows()) {
        // Created without a parent: adding the line to m_rows below gives it one, and its labels
        // belong to it through its own layout. Deleting the line on the next sync() therefore
        // removes them too.
        auto *line = new QWidget();
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *label = KitLabels::make(row.label, TextStyle::callout, BrandPalette::textSecondary);
        // Labels guess at rich text by default. Plain text makes a value such as "<b>x</b>" appear
        // as typed.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        layout->addStretch();
        QLabel *value = KitLabels::make(row.value, TextStyle::callout, BrandPalette::textPrimary);
        value->setTextFormat(Qt::PlainText);
        // The name carries the row's label, for example "value:Repository", so a single value can
        // be found among the rows.
        value->setObjectName(QStringLiteral("value:") + row.label);
        layout->addWidget(value);
        m_rows->addWidget(line);
    }
    const auto status = m_model->lastRunStatus();
    // Hiding this container also hides the pill and the link inside it, so a target without a
    // stored status shows no run line at all, whatever is set on the two below.
    m_lastRun->setVisible(status.has_value());
    m_pill->setText(status.value_or(QString()));
    m_pill->setTint(m_model->lastRunIsCompleted() ? BrandPalette::systemGreen : BrandPalette::brandBlue);
    // A status can be present without a link, as with a run stored as "queued"; the pill then
    // stands alone.
    m_link->setVisible(m_model->lastRunLink().has_value());
    m_message->setVisible(m_model->runMessage().has_value());
    m_message->setText(m_model->runMessage().value_or(QString()));
    // Run is disabled both before setup and during a dispatch. The spinner below tells the two
    // apart, and the tooltip names the missing setup.
    m_run->setEnabled(m_model->canRun());
    m_run->setSpinner(m_model->running());
    m_run->setToolTip(m_model->runHelp());
}

ReleaseTargetsReviewViewWidget::ReleaseTargetsReviewViewWidget(
    ReleaseTargetsReviewView *model, std::function<QWidget *(const std::shared_ptr<ReleaseTarget> &)> card, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("releaseTargetsReview"));
    // As with the card, the page takes ownership of its model.
    model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout();
    top->setContentsMargins(20, 16, 20, 12);
    top->addWidget(KitLabels::make(tr("Review"), TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, this));
    outer->addLayout(top);

    auto *content = new QWidget();
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 16, 16, 16);
    auto *column = new QVBoxLayout();
    column->setSpacing(16);
    auto *intro = new GlassCard(16, 16, content);
    intro->setObjectName(QStringLiteral("reviewIntro"));
    intro->addWidget(new CardHeader(tr("Set up each platform"), QStringLiteral("square.stack.3d.up.fill"), false, intro));
    intro->addWidget(KitLabels::wrapping(model->headerSentence(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, intro));
    column->addWidget(intro);
    for (const auto &target : model->targets()) {
        // An empty callback or a null result skips that target, so the page can show fewer cards
        // than the header sentence counts.
        if (QWidget *made = card ? card(target) : nullptr)
            column->addWidget(made);
    }
    // Takes up the spare height at the bottom, so that a short list stays at the top instead of
    // spreading out.
    column->addStretch();
    auto *holder = new QWidget(content);
    // Installing the layout makes the holder the parent of the intro and of every card added so
    // far, so the cards may be made without a parent.
    holder->setLayout(column);
    holder->setMaximumWidth(680);
    centre->addStretch();
    // The large stretch lets the column take the width first, up to its maximum of 680; the
    // stretches on either side share what is left. In a content width of 1032 the margins leave
    // 1000, so 320 remains and 160 falls on each side. In a narrow window the column fills the
    // row.
    centre->addWidget(holder, 100);
    centre->addStretch();

    auto *scroll = GitWidgets::scrollArea(content, this);
    outer->addWidget(scroll, 1);
}

void ReleaseTargetsReviewViewWidget::paintEvent(QPaintEvent *)
{
    // Qt paints a parent before its children, so the background lies under the scroll area and the
    // cards.
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
