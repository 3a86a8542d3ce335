/*
 * Shows a colour swatch beside its title and asks for another colour through a panel that does not
 * block. A click on the swatch leads to choose, which opens the panel on the shown colour; the
 * answer comes back through a callback and leaves as a signal. Picking does not change the shown
 * colour, so a listener has to hand it to setColor.
 */
#include "app/ui/kit/ColorWell.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Seam.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

using PanelSeam = Seam<ColorPanel::Handler>;

class Swatch : public QAbstractButton
{
public:
    explicit Swatch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 26);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so the 1-wide outline is not cut off at the widget's edge.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(BrandPalette::withOpacity(Qt::white, underMouse() ? 0.45 : 0.25), 1));
        p.setBrush(BrandPalette::glassFill);
        p.drawRoundedRect(outer, 7, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(outer.adjusted(3, 3, -3, -3), 4.5, 4.5);
    }
};

} // namespace

namespace ColorPanel {

void pick(QWidget *parent, const QColor &initial, const QString &title, Picked picked)
{
    if (PanelSeam::current())
        return PanelSeam::current()(parent, initial, title, std::move(picked));
    auto *dialog = new QColorDialog(initial, parent);
    // Nothing keeps the pointer and open() returns at once, so closing the dialog is what frees
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [picked = std::move(picked)](const QColor &c) {
        // Building the colour anew from red, green and blue drops any alpha.
        if (picked && c.isValid())
            picked(QColor(c.red(), c.green(), c.blue()));
    });
    dialog->open();
}

Handler setHandler(Handler handler)
{
    return PanelSeam::replace(std::move(handler));
}

} // namespace ColorPanel

ColorWell::ColorWell(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *swatch = new Swatch(this);
    m_swatch = swatch;
    m_swatch->setAccessibleName(title);
    m_swatch->setToolTip(title);
    m_title = KitLabels::make(title, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, this);
    row->addWidget(m_swatch);
    row->addWidget(m_title);
    connect(m_swatch, &QAbstractButton::clicked, this, &ColorWell::choose);
}

QString ColorWell::title() const
{
    return m_title->text();
}

void ColorWell::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    // The cast holds because the constructor puts a Swatch in m_swatch; the header knows just its
    // base class.
    static_cast<Swatch *>(m_swatch)->color = color;
    m_swatch->update();
}

void ColorWell::choose()
{
    // The panel belongs to the window and can outlive the well. The guarded pointer is then null
    // and a late answer is dropped.
    QPointer<ColorWell> self(this);
    ColorPanel::pick(window(), m_color, title(), [self](const QColor &color) {
        if (self)
            Q_EMIT self->colorPicked(color);
    });
}
