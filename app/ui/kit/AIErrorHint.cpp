/*
 * Turns an error message into advice and shows how far that request has come. AIErrorHint holds
 * the state: explain() moves it from idle to thinking and then to ready or failed, and changed()
 * announces it. AIErrorHintWidget builds its parts once; sync() then shows the one that fits the
 * phase, and its buttons call explain() through start(). A generation counter ties a running
 * request to its message, so setMessage() can abandon a request without cancelling it. The view
 * keeps a plain pointer to the model, which must not be null and must live as long as the view is
 * in use.
 */
#include "app/ui/kit/AIErrorHint.h"

#include "app/ai/OnDeviceModel.h"
#include "app/compose/ContinuousCorners.h"
#include "app/core/UserFacing.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Transition.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

AIErrorHint::AIErrorHint(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Each service left empty gets its default here, so a caller may replace just one and the
    // other methods call them without checking.
    if (!m_services.generate)
        m_services.generate = [](QString message, ErrorContext context, bool fresh) {
            return ErrorAdvice::generate(std::move(message), std::move(context), fresh);
        };
    if (!m_services.forget)
        m_services.forget = &ErrorAdvice::forget;
    if (!m_services.modelAvailable)
        m_services.modelAvailable = [] { return OnDeviceModel::shared() && OnDeviceModel::shared()->isAvailable(); };
    if (!m_services.detail)
        m_services.detail = [](const QString &shown) { return UserFacing::DiagnosticStore::shared().detail(shown); };
}

void AIErrorHint::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    // A request still running belongs to the old message: its outcome is dropped.
    ++m_generation;
    m_phase = Phase::idle;
    m_advice.reset();
    Q_EMIT changed();
}

void AIErrorHint::setContext(const ErrorContext &context)
{
    // No changed() here: a request already running keeps the copy it took in explain(), and the
    // new context counts from the next request on.
    m_context = context;
}

bool AIErrorHint::isShown() const
{
    // A message of spaces alone counts as blank, and then the model is not asked about at all. The
    // result is not stored; the view reads it again at each changed().
    return !m_message.trimmed().isEmpty() && m_services.modelAvailable();
}

QCoro::Task<void> AIErrorHint::explain(bool fresh)
{
    // One request at a time: a second call while thinking returns without a signal. setMessage()
    // puts the phase back to idle, so a new request may start while the abandoned one is still
    // running.
    if (m_phase == Phase::thinking)
        co_return;
    QPointer self(this);
    // If this request takes number 5 and setMessage() raises the counter to 6, the check after the
    // wait finds 5 != 6 and drops the outcome. Going to another message and back gives 7, so that
    // drops it too.
    const quint64 generation = ++m_generation;
    m_phase = Phase::thinking;
    Q_EMIT changed();
    const QString text = m_services.detail(m_message).value_or(m_message);
    // Text and context are local copies, so forget and generate work on the same pair whatever the
    // setters do during the wait.
    const ErrorContext context = m_context;
    if (fresh)
        m_services.forget(text, context);
    auto task = m_services.generate(text, context, fresh);
    // The hint may be deleted or given another message during this wait. Past this line members
    // are reached through `self` only, and its null test has to come before the generation is
    // read.
    std::optional<ErrorAdvice> advice = co_await std::move(task);
    if (!self || self->m_generation != generation)
        co_return;
    // The phase is derived from the stored advice, so ready implies that advice() has a value.
    // Until this line the previous advice stays in place, even while thinking. The signal comes
    // last, so listeners see both changes.
    self->m_advice = std::move(advice);
    self->m_phase = self->m_advice ? Phase::ready : Phase::failed;
    Q_EMIT self->changed();
}

namespace {

QLinearGradient brandGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setColorAt(0, BrandPalette::brandViolet);
    gradient.setColorAt(1, BrandPalette::brandBlue);
    return gradient;
}

// The gap of 8 above the widgets belongs to the row itself and not to the column, whose spacing is
// 0, so a hidden row takes its gap away with it.
QWidget *rowOf(std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// The advice card's surface: violet 0.1 with a violet 0.28 outline inside its edge.
class AdviceCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The top 8 stay unpainted, the same gap that rowOf() leaves above its widgets.
        const QRectF area = QRectF(rect()).adjusted(0, 8, 0, 0);
        painter.fillPath(ContinuousCorners::roundedRect(area, 12), BrandPalette::withOpacity(BrandPalette::brandViolet, 0.1));
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.28), 1));
        // A pen 1 wide straddles its path, so the path moves in by 0.5 to keep the outline within
        // the fill; the radius shrinks alike, 12 - 0.5 = 11.5.
        painter.drawPath(ContinuousCorners::roundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    }
};

} // namespace

AIErrorHintWidget::AIErrorHintWidget(AIErrorHint *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("aiErrorHint"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *ask = new BrandButton(tr("How to fix it?"), BrandButtonStyle {true, true});
    ask->setObjectName(QStringLiteral("aiErrorHintAsk"));
    ask->setSymbol(QStringLiteral("vozirids"));
    ask->setAccessibleName(ask->text());
    ask->setToolTip(tr("Explain this error and suggest a fix, using the on-device AI model of this computer."));
    connect(ask, &QAbstractButton::clicked, this, [this] { start(false); });
    m_idle = rowOf({ask}, 6);

    auto *thinkingIcon = new SymbolIcon(QStringLiteral("vozirids"), BrandPalette::brandViolet, 15);
    thinkingIcon->setGradient(brandGradient());
    auto *spinner = new Spinner(14);
    m_thinking = rowOf({thinkingIcon, KitLabels::make(tr("Working out a fix\u2026"), TextStyle::callout, BrandPalette::textSecondary),
                           spinner},
        8);

    auto *retry = new PlainTextButton(tr("Try again"), TextStyle::caption, BrandPalette::brandViolet, QFont::Bold);
    retry->setObjectName(QStringLiteral("aiErrorHintTryAgain"));
    connect(retry, &QAbstractButton::clicked, this, [this] { start(false); });
    m_failed = rowOf({KitLabels::make(tr("Couldn't work out a fix for this one."), TextStyle::caption, BrandPalette::textTertiary),
                         retry},
        8);

    m_card = new AdviceCard;
    m_card->setObjectName(QStringLiteral("aiErrorHintCard"));
    auto *card = new QVBoxLayout(m_card);
    // The top margin is the unpainted 8 plus the 12 of padding used on the other sides; it must
    // follow the offset in AdviceCard::paintEvent().
    card->setContentsMargins(12, 8 + 12, 12, 12);
    card->setSpacing(8);
    auto *headerIcon = new SymbolIcon(QStringLiteral("vozirids"), BrandPalette::brandViolet, 15);
    headerIcon->setGradient(brandGradient());
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(headerIcon);
    header->addWidget(KitLabels::make(tr("How to fix it"), TextStyle::caption, BrandPalette::textPrimary, QFont::Bold));
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(KitLabels::make(tr("On-device AI"), TextStyle::caption2, BrandPalette::textTertiary));
    card->addLayout(header);
    m_cause = KitLabels::wrapping({}, TextStyle::callout, BrandPalette::textSecondary);
    m_cause->setObjectName(QStringLiteral("aiErrorHintCause"));
    m_cause->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->addWidget(m_cause);
    m_steps = new QGridLayout;
    m_steps->setHorizontalSpacing(8);
    m_steps->setVerticalSpacing(3);
    m_steps->setColumnStretch(1, 1);
    card->addLayout(m_steps);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto *help = new PlainTextButton(QString(), TextStyle::caption, BrandPalette::brandViolet, QFont::Bold);
    help->setObjectName(QStringLiteral("aiErrorHintHelp"));
    help->setSymbol(QStringLiteral("arrow.up.forward.square"));
    // The link is looked up at the click, so this one connection serves whichever advice the card
    // shows by then.
    connect(help, &QAbstractButton::clicked, this, [this] {
        if (m_model->advice() && m_model->advice()->helpURL)
            UrlOpener::open(*m_model->advice()->helpURL);
    });
    m_help = help;
    footer->addWidget(help);
    footer->addStretch(1);
    auto *again = new PlainTextButton(tr("Explain again"), TextStyle::caption, BrandPalette::textTertiary);
    again->setObjectName(QStringLiteral("aiErrorHintExplainAgain"));
    // Only this button passes true, which drops the remembered advice first; the other two ask
    // with false.
    connect(again, &QAbstractButton::clicked, this, [this] { start(true); });
    footer->addWidget(again);
    card->addLayout(footer);

    for (QWidget *part : {m_idle, m_thinking, m_failed, m_card})
        column->addWidget(part);
    connect(m_model, &AIErrorHint::changed, this, &AIErrorHintWidget::sync);
    // The model may already hold a message or advice, for which no further signal would come.
    sync();
}

// The callback is empty because the outcome reaches the view through changed() and sync(), not
// through the task.
void AIErrorHintWidget::start(bool fresh)
{
    // The model outlives nothing it cannot: its task checks itself after the wait.
    QCoro::connect(m_model->explain(fresh), m_model, [] {});
}

void AIErrorHintWidget::sync()
{
    const bool shown = m_model->isShown();
    setVisible(shown);
    const auto phase = m_model->phase();
    // Compared before m_shownPhase is overwritten. The phase is recorded even while the hint is
    // hidden, so a change that happened out of sight does not fade in later.
    const bool phaseChanged = phase != m_shownPhase;
    m_shownPhase = phase;
    m_idle->setVisible(shown && phase == AIErrorHint::Phase::idle);
    m_thinking->setVisible(shown && phase == AIErrorHint::Phase::thinking);
    m_failed->setVisible(shown && phase == AIErrorHint::Phase::failed);
    m_card->setVisible(shown && phase == AIErrorHint::Phase::ready);
    // Filled before the fade below starts, so the card comes in with its new text.
    if (phase == AIErrorHint::Phase::ready)
        syncCard();
    // Thinking comes in over 0.15 s, the outcome over 0.2 s; a new message resets to idle at once.
    if (shown && phaseChanged && phase != AIErrorHint::Phase::idle) {
        QWidget *part = phase == AIErrorHint::Phase::thinking ? m_thinking
            : phase == AIErrorHint::Phase::failed             ? m_failed
                                                              : m_card;
        Transition::fadeInEased(this, "phase", {part}, phase == AIErrorHint::Phase::thinking ? 150 : 200,
            Transition::easeOut());
    }
}

void AIErrorHintWidget::syncCard()
{
    // An equal advice leaves the labels alone, which also keeps any text the user has selected in
    // them.
    const auto &advice = m_model->advice();
    if (!advice || advice == m_shownAdvice)
        return;
    m_shownAdvice = advice;
    if (m_cause->text() != advice->cause)
        m_cause->setText(advice->cause);
    // The steps are the advice's list: rebuilt when a new advice arrives, not on every sync.
    while (QLayoutItem *item = m_steps->takeAt(0)) {
        // Taking an item out of the layout does not delete its widget; without this the old labels
        // would stay on the card as its children.
        delete item->widget();
        delete item;
    }
    // A grid layout never gives up rows, so gap heights set for the previous advice would
    // otherwise remain under the new steps.
    for (int r = 0; r < m_steps->rowCount(); ++r)
        m_steps->setRowMinimumHeight(r, 0);
    int row = 0;
    for (int i = 0; i < advice->steps.size(); ++i) {
        const auto &step = advice->steps[i];
        auto *index = KitLabels::make(QString::number(i + 1) + QLatin1Char('.'), TextStyle::caption, BrandPalette::brandViolet, QFont::Bold);
        index->setObjectName(QStringLiteral("aiErrorHintStepNumber%1").arg(i + 1));
        // Numbers up to 6 take the same room, so the actions line up.
        index->setMinimumWidth(index->fontMetrics().horizontalAdvance(QStringLiteral("0.")) + 1);
        auto *action = KitLabels::wrapping(step.action, TextStyle::callout, BrandPalette::textPrimary);
        action->setObjectName(QStringLiteral("aiErrorHintStepAction%1").arg(i + 1));
        action->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // An empty row parts the steps: 12 - 3 = 9 high, which makes 12 with one spacing. If step
        // 1 has a detail, it fills rows 0 and 1, the gap is row 2 and step 2 starts in row 3.
        if (i > 0)
            m_steps->setRowMinimumHeight(row++, 12 - m_steps->verticalSpacing());
        m_steps->addWidget(index, row, 0, Qt::AlignTop | Qt::AlignLeft);
        m_steps->addWidget(action, row++, 1);
        if (step.detail && !step.detail->isEmpty()) {
            auto *detail = KitLabels::wrapping(*step.detail, TextStyle::caption, BrandPalette::textSecondary);
            detail->setObjectName(QStringLiteral("aiErrorHintStepDetail%1").arg(i + 1));
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_steps->addWidget(detail, row++, 1);
        }
    }
    // The cast holds because the constructor stores nothing but a PlainTextButton in m_help.
    auto *help = static_cast<PlainTextButton *>(m_help);
    help->setVisible(advice->helpURL.has_value());
    help->setText(advice->helpTitle.value_or(tr("Open documentation")));
    // Has to follow setText(), since the name is read back from the button.
    help->setAccessibleName(help->text());
    help->updateGeometry();
}
