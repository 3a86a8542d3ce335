/*
 * Shows a list of texts as rows in one column, each a painted number badge beside a wrapping
 * label. The constructor only sets up the column and passes its texts to setSteps, where rows are
 * made and removed. A changed list rebuilds the whole column, so a row lasts no longer than the
 * list it was built from.
 */
#include "app/ui/kit/NumberedSteps.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int badgeSide = 22;

// The step number on a faint violet disc with a violet ring.
class StepBadge : public QWidget
{
public:
    StepBadge(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        setFixedSize(badgeSide, badgeSide);
        setFont(TextStyles::font(TextStyle::caption, QFont::Bold, true));
        setAccessibleName(m_text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-wide ring inside the widget: on a 22-pixel badge the
        // ellipse runs from 0.5 to 21.5.
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.4), 1));
        painter.drawEllipse(disc);
        painter.setPen(BrandPalette::brandViolet);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

NumberedSteps::NumberedSteps(const QStringList &steps, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("numberedSteps"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    setSteps(steps);
}

QString NumberedSteps::badgeText(int position)
{
    return QString::number(position + 1);
}

void NumberedSteps::setSteps(const QStringList &steps)
{
    // The same texts again keep the existing row widgets.
    if (steps == m_steps && m_column->count() == steps.size())
        return;
    m_steps = steps;
    // takeAt gives up the item but leaves its widget alive, so both are deleted, the widget first
    // because it is reached through the item. The row takes its badge and label with it.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int position = 0; position < steps.size(); ++position) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // Aligned to the top, the badge stays by the first line when the text wraps.
        layout->addWidget(new StepBadge(badgeText(position), row), 0, Qt::AlignTop);
        QLabel *text = KitLabels::wrapping(steps.at(position), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, row);
        text->setObjectName(QStringLiteral("stepText"));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(text, 1);
        m_column->addWidget(row);
    }
}
