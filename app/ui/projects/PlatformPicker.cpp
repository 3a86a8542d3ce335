/*
 * Draws platforms as selectable chips and arranges them in one or two titled grids. A click goes
 * out through the callback, and the chip's look changes when the owner calls setSelection with the
 * result. The groups are rebuilt when the remote switch no longer matches what is shown, which can
 * happen in the middle of a chip's own click.
 */
#include "app/ui/projects/PlatformPicker.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/projects/AdaptiveGrid.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

PlatformChip::PlatformChip(TargetPlatform platform, QWidget *parent)
    : QAbstractButton(parent)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("chip.") + rawValue(platform));
    setText(displayName(platform));
    setAccessibleName(displayName(platform));
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::body));
    setMinimumWidth(140);
}

void PlatformChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize PlatformChip::sizeHint() const
{
    // Symbol, gap, gap and check mark take 18 + 8 + 8 + 18 = 52, and 20 more covers the side
    // padding. Text 60 wide gives 132, raised to 140; text 90 wide gives 162. Space for the check
    // mark is counted even when unselected, so choosing a chip does not resize it.
    const int content = fontMetrics().horizontalAdvance(text()) + 18 + 8 + 8 + 18;
    return {qMax(140, content + 20), fontMetrics().height() + 16};
}

void PlatformChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousCorners::roundedRect(box, 8);
    painter.fillPath(shape, m_selected ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16) : BrandPalette::glassFill);
    painter.setPen(QPen(m_selected ? BrandPalette::brandViolet : BrandPalette::glassStroke, 1));
    painter.drawPath(shape);
    const double glyph = 18;
    QRectF symbol(10, (height() - glyph) / 2, glyph, glyph);
    SymbolCatalog::paint(painter, sfSymbol(m_platform), symbol, BrandPalette::textPrimary);
    const double textLeft = symbol.right() + 8;
    // A chip 140 wide has text from 36 to 130, or to 104 when the check mark takes its 26. Longer
    // names are elided.
    const double right = width() - 10 - (m_selected ? glyph + 8 : 0);
    painter.setPen(BrandPalette::textPrimary);
    painter.setFont(font());
    painter.drawText(QRectF(textLeft, 0, right - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
        fontMetrics().elidedText(text(), Qt::ElideRight, int(right - textLeft)));
    if (m_selected)
        SymbolCatalog::paint(painter, QStringLiteral("checkmark.circle.fill"),
            QRectF(width() - 10 - glyph, (height() - glyph) / 2, glyph, glyph), BrandPalette::brandViolet);
}

PlatformPicker::PlatformPicker(std::function<void(TargetPlatform)> onToggle, QWidget *parent)
    : QWidget(parent)
    , m_onToggle(std::move(onToggle))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("platformPicker"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    rebuild();
}

QList<TargetPlatform> PlatformPicker::appleGroup()
{
    // The split relies on the enum listing its seven Apple platforms first. Adding one means
    // changing the 7 here and in androidGroup.
    return allCases<TargetPlatform>().mid(0, 7);
}

QList<TargetPlatform> PlatformPicker::androidGroup()
{
    return allCases<TargetPlatform>().mid(7);
}

void PlatformPicker::rebuild()
{
    // Cleared first, since the chips it points to are about to be deleted with their groups.
    m_chips.clear();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *group = item->widget()) {
            // Deletion is deferred because a chip may still be emitting clicked further up the
            // call stack. Hiding removes the old group from view until then.
            group->hide();
            group->deleteLater();
        }
        delete item;
    }
    // Remembered so that setSelection can tell when the switch has changed.
    m_showsGoogle = RemoteFlags::enableGoogle();
    auto group = [this](const QString &title, const QList<TargetPlatform> &platforms) {
        auto *box = new QWidget(this);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, box));
        auto *grid = new AdaptiveGrid(140, 8, 8, box);
        // Vision Pro does not stand alone under two full rows; both groups take the columns of
        // the larger one, so their chips line up.
        grid->setEvenRows(true);
        grid->setColumnsForItems(std::max(appleGroup().size(), androidGroup().size()));
        for (TargetPlatform platform : platforms) {
            auto *chip = new PlatformChip(platform);
            // New chips start from the stored selection, so a rebuild does not lose it.
            chip->setSelected(m_selection.contains(platform));
            connect(chip, &PlatformChip::clicked, this, [this, platform] {
                if (m_onToggle)
                    m_onToggle(platform);
            });
            grid->addItem(chip);
            m_chips << chip;
        }
        stack->addWidget(grid);
        m_column->addWidget(box);
    };
    group(tr("Apple"), appleGroup());
    if (m_showsGoogle)
        group(tr("Android"), androidGroup());
}

void PlatformPicker::setSelection(const QSet<TargetPlatform> &selection)
{
    // Must be stored before the rebuild below, which reads m_selection for its new chips.
    m_selection = selection;
    if (m_showsGoogle != RemoteFlags::enableGoogle()) {
        rebuild();
        return;
    }
    for (PlatformChip *chip : std::as_const(m_chips))
        chip->setSelected(selection.contains(chip->platform()));
}

QList<PlatformChip *> PlatformPicker::chips() const
{
    return m_chips;
}
