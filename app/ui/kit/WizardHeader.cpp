/*
 * Lays out a wizard's title, step caption and optional side controls above a painted bar of step
 * capsules. `setStep` stores the numbers, rewrites the caption and asks for a repaint; the bar
 * keeps no copy and reads them from the header when it paints. Caption and bar both take their
 * total from `segmentCount`, so they agree on it.
 */
#include "app/ui/kit/WizardHeader.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class StepBar : public QWidget
{
public:
    const WizardHeader *header;

    explicit StepBar(const WizardHeader *owner)
        : header(owner)
    {
        setObjectName(QStringLiteral("wizardStepBar"));
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = WizardHeader::segmentCount(header->totalSteps());
        const double gap = 8;
        // The count is at least 1, so the division holds. For 4 steps in a width of 424 each
        // capsule is (424 - 24) / 4 = 100 wide, and they start at 0, 108, 216 and 324.
        const double width = (this->width() - gap * (count - 1)) / count;
        for (int i = 0; i < count; ++i) {
            const QRectF segment(i * (width + gap), 0, width, height());
            const QPainterPath shape = ContinuousCorners::capsule(segment);
            if (WizardHeader::segmentFilled(i, header->step())) {
                // The gradient spans one capsule, so each filled step shows both colours.
                QLinearGradient gradient(segment.topLeft(), segment.bottomRight());
                gradient.setColorAt(0, BrandPalette::brandViolet);
                gradient.setColorAt(1, BrandPalette::brandBlue);
                painter.fillPath(shape, gradient);
            } else {
                painter.fillPath(shape, BrandPalette::glassFill);
            }
        }
    }
};

} // namespace

WizardHeader::WizardHeader(const QString &title, QWidget *leading, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_title(KitLabels::make(title, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold))
    , m_caption(KitLabels::make({}, TextStyle::caption, BrandPalette::textSecondary))
    , m_bar(new StepBar(this))
{
    setObjectName(QStringLiteral("wizardHeader"));
    m_title->setObjectName(QStringLiteral("wizardTitle"));
    m_caption->setObjectName(QStringLiteral("wizardStepCaption"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    if (leading)
        row->addWidget(leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_caption);
    row->addLayout(texts);
    // The stretch takes the spare width and pushes the trailing control to the far edge; the fixed
    // spacing after it keeps a gap when there is no spare width.
    row->addStretch(1);
    row->addSpacing(8);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The bar was created without a parent; adding it to the layout makes it a child of the
    // header, which then owns it.
    column->addWidget(m_bar);
    // Until the caller sets a step the caption reads "Step 0 of 1" over one unfilled capsule.
    setStep(0, 1);
}

void WizardHeader::setStep(int step, int totalSteps, const QString &stepTitle)
{
    m_step = step;
    m_total = totalSteps;
    const QString caption = stepCaption(step, totalSteps, stepTitle);
    if (m_caption->text() != caption)
        m_caption->setText(caption);
    m_bar->update();
}

void WizardHeader::setTitle(const QString &title)
{
    if (m_title->text() != title)
        m_title->setText(title);
}

QString WizardHeader::stepCaption(int step, int totalSteps, const QString &stepTitle)
{
    QString caption = QStringLiteral("Step ") + QString::number(step) + QStringLiteral(" of ")
        + QString::number(segmentCount(totalSteps));
    if (!stepTitle.isEmpty())
        caption += QStringLiteral(" \u00B7 ") + stepTitle;
    return caption;
}

int WizardHeader::segmentCount(int totalSteps)
{
    return std::max(totalSteps, 1);
}

bool WizardHeader::segmentFilled(int segment, int step)
{
    // Segments count from 0 and steps from 1, so the current step is filled too: step 2 fills
    // segments 0 and 1. Step 0 fills none, and a step beyond the total fills the whole bar.
    return segment < step;
}
