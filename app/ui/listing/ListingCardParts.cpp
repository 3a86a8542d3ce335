#include "app/ui/listing/ListingCardParts.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ListingCardParts {

QWidget *warningLine(const QString &text, const QColor &color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), color, 12, line), 0, Qt::AlignTop);
    QLabel *label = KitLabels::wrapping(text, TextStyle::caption, color, std::nullopt, line);
    label->setObjectName(QStringLiteral("warningText"));
    layout->addWidget(label, 1);
    return line;
}

BrandSecondaryButton *removeButton(QWidget *parent)
{
    auto *button = new BrandSecondaryButton(QStringLiteral("Remove"), false, parent);
    button->setSymbol(QStringLiteral("trash"));
    return button;
}

} // namespace ListingCardParts

FormHeader::FormHeader(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const int side = TextStyles::spec(TextStyle::headline).pixelSize + 2;
    m_icon = new SymbolIcon(icon, BrandPalette::brandViolet, side, this);
    row->addWidget(m_icon);
    row->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this));
    row->addStretch(1);
}

void FormHeader::setIcon(const QString &icon)
{
    m_icon->setName(icon);
}

FormCard::FormCard(QWidget *header, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("formCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(12);
    m_layout->addWidget(header);
}

void FormCard::addWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void FormCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassPanel::paint(painter, QRectF(rect()), 14);
}
