/*
 * Stacks a header, a glass box and perhaps a footnote in one column without margins; controls
 * added later go into the box.
 */
#include "app/ui/kit/FormSection.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KitLabels.h"

#include <QVBoxLayout>

FormSection::FormSection(const QString &title, const QString &icon, const QString &footnote, QWidget *parent)
    : QWidget(parent)
    , m_header(new CardHeader(title, icon, false))
    , m_box(new GlassCard(16, 16))
{
    setObjectName(QStringLiteral("formSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_header);
    column->addWidget(m_box);
    // Without a footnote `m_footnote` stays null, and `footnoteLabel()` returns null.
    if (!footnote.isEmpty()) {
        m_footnote = KitLabels::wrapping(footnote, TextStyle::caption, BrandPalette::textSecondary);
        m_footnote->setObjectName(QStringLiteral("formSectionFootnote"));
        column->addWidget(m_footnote);
    }
}

QVBoxLayout *FormSection::contentLayout() const
{
    return m_box->contentLayout();
}

void FormSection::addWidget(QWidget *widget)
{
    // Goes through the card, not its layout, so a kit button is placed by its capsule.
    m_box->addWidget(widget);
}
