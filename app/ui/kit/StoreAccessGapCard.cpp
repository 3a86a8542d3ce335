/*
 * Builds a card that turns one StoreAccessGap into a column of widgets: title and description,
 * numbered steps, a link button and a closing note. All the content is read from the gap once, in
 * the constructor, so a different gap needs a new card. Control leaves the card only through the
 * button, whose click hands the link's URL to UrlOpener. The button paints itself, which keeps its
 * capsule independent of the platform style.
 */
#include "app/ui/kit/StoreAccessGapCard.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/NumberedSteps.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The console link: bold callout on a violet capsule.
class ConsoleLinkButton : public KitButton
{
public:
    ConsoleLinkButton(const QString &title, QWidget *parent)
        : KitButton(title, parent)
    {
        TextStyles::apply(this, TextStyle::callout, QFont::Bold);
        setSymbol(QStringLiteral("arrow.up.right.square"));
    }

protected:
    QMargins padding() const override { return {14, 8, 14, 8}; }
    QMargins outerMargins() const override { return {}; }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = capsuleRect();
        // Set before both the fill and the label, so the whole button dims to 80 % while it is
        // held down.
        painter.setOpacity(isDown() ? 0.8 : 1.0);
        painter.fillPath(ContinuousCorners::capsule(capsule), BrandPalette::brandViolet);
        paintLabel(painter, capsule, Qt::white);
    }
};

} // namespace

// `gap` is taken by value and moved into m_gap. The body must read from m_gap, because the
// parameter has already been emptied by then.
StoreAccessGapCard::StoreAccessGapCard(StoreAccessGap gap, QWidget *parent)
    : GlassPanel(16, parent)
    , m_gap(std::move(gap))
{
    setObjectName(QStringLiteral("storeAccessGapCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    QLabel *title = KitLabels::wrapping(m_gap.title(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    title->setObjectName(QStringLiteral("gapTitle"));
    heading->addWidget(title);
    QLabel *description
        = KitLabels::wrapping(m_gap.errorDescription(), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, this);
    description->setObjectName(QStringLiteral("gapDescription"));
    heading->addWidget(description);
    column->addLayout(heading);

    column->addWidget(new NumberedSteps(m_gap.steps(), this));

    const StoreAccessGap::ConsoleLink link = m_gap.consoleLink();
    m_console = new ConsoleLinkButton(link.title, this);
    m_console->setObjectName(QStringLiteral("consoleButton"));
    m_console->setAccessibleName(link.title);
    // The hover text shows the address itself, so the user can see where the button leads before
    // pressing it.
    m_console->setToolTip(link.url.toString());
    // The URL is captured by value, since `link` is a local that is gone when the click comes.
    // With the card as context object, the connection ends when the card is destroyed.
    connect(m_console, &QPushButton::clicked, this, [url = link.url] { UrlOpener::open(url); });
    column->addWidget(m_console, 0, Qt::AlignLeft);

    auto *closing = new QHBoxLayout;
    closing->setSpacing(6);
    // The icon follows the caption size plus two pixels: a 12 pixel caption gives a 14 pixel icon.
    const int side = TextStyles::spec(TextStyle::caption).pixelSize + 2;
    closing->addWidget(new SymbolIcon(QStringLiteral("info.circle"), BrandPalette::textSecondary, side, this), 0, Qt::AlignTop);
    QLabel *note = KitLabels::wrapping(m_gap.closingNote(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    note->setObjectName(QStringLiteral("gapClosingNote"));
    // Stretch 1 gives the note all the width the icon leaves, so it wraps as late as possible.
    closing->addWidget(note, 1);
    column->addLayout(closing);
}
