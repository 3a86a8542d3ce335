#include "app/ui/kit/BrandStyle.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/LiquidSurface.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollArea>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr const char *destructiveProperty = "brevanoDestructive";

// Every text role Fusion may draw a menu item's label and shortcut with, in the kit's red.
void paintRed(QPalette &palette)
{
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
        palette.setColor(role, BrandPalette::systemRed);
}

// The content of a scroll area whose viewport paints nothing of its own.
bool inClearScrollArea(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && !viewport->autoFillBackground();
}

// A multi-line editor that stands on its own (not inside the kit's glass editor, not made
// frameless by its screen): it takes the look of the kit's text fields, a rounded lavender well.
bool bareEditor(const QWidget *widget)
{
    const auto *frame = qobject_cast<const QFrame *>(widget);
    if (!frame || frame->frameShape() == QFrame::NoFrame || widget->inherits("QTextBrowser"))
        return false;
    if (!qobject_cast<const QPlainTextEdit *>(widget) && !qobject_cast<const QTextEdit *>(widget))
        return false;
    return !widget->parentWidget() || widget->parentWidget()->objectName() != QLatin1String("glassEditor");
}

// A control whose value the wheel changes (a selector, a slider, a spin box; not a scroll bar).
// Passing over one while the page scrolls must not change it: it takes the wheel only once the
// user has focused it, and until then the wheel goes on to the scroll area around it.
bool wheelNeedsFocus(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

constexpr int editorRadius = 10;
constexpr int editorInset = 6;

constexpr int scrollBarExtent = 10;
constexpr int indicatorSide = 18;
constexpr int comboRadius = 10;
constexpr int comboBadge = 22;
const QColor menuPanel(0x1F, 0x1B, 0x2E);

QStyle *fusion()
{
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// Scroll bars are a track the handle slides in, with no arrow buttons at the ends.
QRect scrollBarPart(const QStyleOptionSlider &bar, QStyle::SubControl part, int minimumHandle)
{
    const QRect area = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? area.width() : area.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = length;
    if (range > 0) {
        handle = int(qint64(length) * bar.pageStep / (range + bar.pageStep));
        handle = std::clamp(handle, std::min(minimumHandle, length), length);
    }
    const int start = QStyle::sliderPositionFromValue(
        bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    auto span = [&](int from, int size) {
        return horizontal ? QRect(area.x() + from, area.y(), size, area.height())
                          : QRect(area.x(), area.y() + from, area.width(), size);
    };
    switch (part) {
    case QStyle::SC_ScrollBarSlider:
        return span(start, handle);
    case QStyle::SC_ScrollBarSubPage:
        return span(0, start);
    case QStyle::SC_ScrollBarAddPage:
        return span(start + handle, length - start - handle);
    case QStyle::SC_ScrollBarGroove:
        return area;
    default:
        return {};
    }
}

void paintScrollBar(const QStyleOptionSlider &bar, QPainter &painter)
{
    const QRect handle = scrollBarPart(bar, QStyle::SC_ScrollBarSlider, 0);
    if (bar.maximum <= bar.minimum || handle.isEmpty())
        return;
    const bool over = (bar.state & QStyle::State_MouseOver) && (bar.activeSubControls & QStyle::SC_ScrollBarSlider);
    const bool pressed = (bar.state & QStyle::State_Sunken) && (bar.activeSubControls & QStyle::SC_ScrollBarSlider);
    const double thickness = (bar.state & QStyle::State_MouseOver) ? 7 : 5;
    QRectF capsule(handle);
    if (bar.orientation == Qt::Horizontal)
        capsule = QRectF(capsule.left() + 2, capsule.center().y() - thickness / 2, capsule.width() - 4, thickness);
    else
        capsule = QRectF(capsule.center().x() - thickness / 2, capsule.top() + 2, thickness, capsule.height() - 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrandPalette::withOpacity(Qt::white, pressed ? 0.5 : over ? 0.38 : 0.24));
    painter.drawRoundedRect(capsule, thickness / 2, thickness / 2);
    painter.restore();
}

void paintCheckIndicator(const QStyleOption &option, QPainter &painter, bool round)
{
    const bool on = option.state & QStyle::State_On;
    const bool mixed = option.state & QStyle::State_NoChange;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool over = enabled && (option.state & QStyle::State_MouseOver);
    const bool pressed = enabled && (option.state & QStyle::State_Sunken);
    const double side = std::min(option.rect.width(), option.rect.height()) - 2;
    const QRectF box(option.rect.x() + (option.rect.width() - side) / 2.0,
        option.rect.y() + (option.rect.height() - side) / 2.0, side, side);
    const double radius = round ? side / 2 : 4.5;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.4);
    if (on || mixed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed ? BrandPalette::brandViolet.darker(120) : BrandPalette::brandViolet);
        painter.drawRoundedRect(box, radius, radius);
        if (round && on) {
            painter.setBrush(Qt::white);
            const double dot = side * 0.4;
            painter.drawEllipse(QRectF(box.center().x() - dot / 2, box.center().y() - dot / 2, dot, dot));
        } else {
            if (mixed && !on) {
                painter.setPen(QPen(Qt::white, std::max(1.6, side * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                    QPointF(box.right() - side * 0.28, box.center().y()));
            } else {
                BrandStyle::paintCheckMark(painter, box);
            }
        }
    } else {
        // Unchecked stays plainly visible on the dark panels: a light outline over a faint fill.
        painter.setBrush(BrandPalette::withOpacity(Qt::white, pressed ? 0.16 : over ? 0.1 : 0.06));
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, over ? 0.62 : 0.45), 1.5));
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.8), 1.5));
        const QRectF ring = box.adjusted(-2.5, -2.5, 2.5, 2.5);
        painter.drawRoundedRect(ring, radius + 2.5, radius + 2.5);
    }
    painter.restore();
}

void paintMenuCheck(const QStyleOption &option, QPainter &painter)
{
    // Menus mark only the chosen item, as a violet check without a box.
    if (!(option.state & QStyle::State_On))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(option.rect.width(), option.rect.height());
    const QRectF box(option.rect.center().x() - side / 2 + 0.5, option.rect.center().y() - side / 2 + 0.5, side, side);
    SymbolCatalog::paint(painter, u"checkmark", box.adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15),
        (option.state & QStyle::State_Selected) ? Qt::white : BrandPalette::brandViolet);
    painter.restore();
}

} // namespace

BrandStyle::BrandStyle()
    : QProxyStyle(fusion())
{
    setObjectName(QStringLiteral("brand"));
}

void BrandStyle::paintSlider(
    QPainter &painter, const QRectF &groove, const QRectF &handle, int ticks, bool enabled, bool focused)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = groove.left() + handle.width() / 2.0;
    const double right = groove.right() - handle.width() / 2.0;
    const double y = handle.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrandPalette::withOpacity(Qt::white, 0.16));
    painter.drawRoundedRect(QRectF(left, y - 2, right - left, 4), 2, 2);
    painter.setBrush(enabled ? BrandPalette::brandViolet : BrandPalette::textTertiary);
    painter.drawRoundedRect(QRectF(left, y - 2, std::max(0.0, handle.center().x() - left), 4), 2, 2);
    if (ticks > 1) {
        painter.setBrush(BrandPalette::textTertiary);
        // More than a hundred ticks no longer read as ticks.
        const int drawn = std::min(ticks, 101);
        for (int i = 0; i < drawn; ++i) {
            const double x = left + (right - left) * i / (drawn - 1);
            painter.drawRect(QRectF(x - 0.5, y + 7, 1, 4));
        }
    }
    painter.setBrush(enabled ? QColor(Qt::white) : BrandPalette::withOpacity(Qt::white, 0.55));
    painter.setPen(QPen(BrandPalette::withOpacity(Qt::black, 0.2), 0.5));
    const double knob = 16;
    painter.drawEllipse(QRectF(handle.center().x() - knob / 2, y - knob / 2, knob, knob));
    if (focused) {
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(handle.center().x() - knob / 2 - 2, y - knob / 2 - 2, knob + 4, knob + 4));
    }
    painter.restore();
}

int BrandStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return 28;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return indicatorSide;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 8;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 4;
    case PM_MenuPanelWidth:
        return 1;
    case PM_ToolTipLabelFrameWidth:
        return 5; // room around a tooltip's text, as in the kit's menus
    case PM_DefaultFrameWidth:
        if (bareEditor(widget))
            return editorInset;
        return QProxyStyle::pixelMetric(metric, option, widget);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect BrandStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    // The brand buttons are laid out by their capsule sideways, and above and below too when asked
    // (CapsuleLayout): the room for their glow lies outside their layout item.
    if (element == SE_PushButtonLayoutItem && widget) {
        QMargins glow;
        if (const auto *primary = qobject_cast<const BrandButton *>(widget))
            glow = primary->buttonStyle().margins();
        else if (qobject_cast<const BrandSecondaryButton *>(widget))
            glow = BrandSecondaryButtonStyle::margins();
        if (!glow.isNull()) {
            if (!widget->property("kitLayoutByCapsule").toBool())
                glow = QMargins(glow.left(), 0, glow.right(), 0);
            // Where nothing around it can hold the glow, the glow's room stays in its place.
            if (widget->property("kitGlowInside").toBool())
                glow = QMargins(0, glow.top(), 0, glow.bottom());
            return option->rect.marginsRemoved(glow);
        }
    }
    // A frame that holds the glows of its buttons by its layout item (CapsuleLayout::holdGlows):
    // the item lies inside it by that room on either side.
    if (element == SE_FrameLayoutItem && widget && widget->property("kitGlowRoomByStyle").toBool()) {
        if (const int room = widget->property("kitGlowRoom").toInt(); room > 0)
            return option->rect.adjusted(room, 0, -room, 0);
    }
    // The track and the done part share the bar's whole rectangle (see drawControl).
    if (element == SE_ProgressBarGroove || element == SE_ProgressBarContents)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect BrandStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option))
            return scrollBarPart(*bar, subControl, proxy()->pixelMetric(PM_ScrollBarSliderMin, option, widget));
    }
    if (control == CC_ComboBox) {
        const QRect area = option->rect;
        switch (subControl) {
        case SC_ComboBoxArrow:
            return QRect(area.right() - 8 - comboBadge, area.center().y() - comboBadge / 2 + 1, comboBadge, comboBadge);
        case SC_ComboBoxEditField:
            return area.adjusted(12, 3, -(8 + comboBadge + 6), -3);
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup:
            return area;
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QSize BrandStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    switch (type) {
    case CT_ComboBox:
        // A little room beyond the edit field, which the label insets by a pixel on each side.
    {
        // The combo box measures its items by their ink, which for a colour flag is narrower than
        // the room the flag takes when drawn: measure the advance of the widest item instead.
        int text = size.width();
        if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            const QFontMetricsF metrics(combo->font());
            for (int i = 0; i < combo->count(); ++i)
                text = std::max(text, int(std::ceil(metrics.horizontalAdvance(combo->itemText(i))))
                        + (combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4));
        }
        return {text + 12 + 6 + comboBadge + 8 + 12, std::max(size.height() + 12, 34)};
    }
    case CT_MenuItem: {
        QSize item = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *menuItem = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (menuItem && menuItem->menuItemType != QStyleOptionMenuItem::Separator)
            item.setHeight(std::max(item.height(), 28));
        return item;
    }
    default:
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
}

void BrandStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        if (qobject_cast<const QMenu *>(widget))
            return paintMenuCheck(*option, *painter);
        return paintCheckIndicator(*option, *painter, false);
    case PE_IndicatorRadioButton:
        return paintCheckIndicator(*option, *painter, true);
    case PE_PanelMenu:
    case PE_FrameMenu:
        painter->save();
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, menuPanel);
        painter->setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.14), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    case PE_PanelScrollAreaCorner:
        return;
    case PE_PanelTipLabel:
        // A tooltip: the dark panel of the kit's menus with their light hairline edge.
        painter->save();
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.14), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    default:
        return QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

namespace {

// The capsule track of a progress bar: at most 6 pixels thick, centred in the bar.
QRectF progressTrack(const QRectF &rect)
{
    const double thickness = std::min(rect.height(), 6.0);
    return QRectF(rect.left(), rect.center().y() - thickness / 2, rect.width(), thickness);
}

void paintProgressTrack(QPainter *painter, const QRectF &rect)
{
    const QRectF track = progressTrack(rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(BrandPalette::glassFill);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    painter->restore();
}

void paintProgressDone(QPainter *painter, const QRectF &rect, const QStyleOptionProgressBar &bar)
{
    const QRectF track = progressTrack(rect);
    const double thickness = track.height();
    const qint64 span = qint64(bar.maximum) - bar.minimum;
    // Busy (no range): a still third of the track, as animations stay with the spinners.
    const double fraction
        = span <= 0 ? 1.0 / 3 : std::clamp(double(qint64(bar.progress) - bar.minimum) / double(span), 0.0, 1.0);
    if (fraction <= 0)
        return;
    QRectF done = track;
    done.setWidth(std::max(thickness, track.width() * fraction));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(BrandPalette::brandViolet);
    painter->drawRoundedRect(done, thickness / 2, thickness / 2);
    painter->restore();
}

} // namespace

void BrandStyle::paintProgress(QPainter *painter, const QRectF &rect, const QStyleOptionProgressBar &bar)
{
    // A thin capsule track on the glass with the done part in violet; no text, no stripes.
    paintProgressTrack(painter, rect);
    paintProgressDone(painter, rect, bar);
}

int BrandStyle::styleHint(
    StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    // Fusion lays a light copy of disabled text one pixel down-right, which on the dark panels
    // makes a disabled menu item look brighter than the enabled ones.
    if (hint == SH_EtchDisabledText)
        return 0;
    // The kit's capsules carry titles only (Qt's own dialogs would add stock pictures).
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void BrandStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element == CE_ShapedFrame && bareEditor(widget)) {
        GlassEditor::paintWell(*painter, QRectF(option->rect), editorRadius);
        return;
    }
    // A stock push button (Qt's own dialogs draw them: the file panel where the desktop offers
    // none) takes the kit's capsule: the secondary look, violet for the default button.
    if (element == CE_PushButtonBevel) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && !(button->features & QStyleOptionButton::Flat)) {
            const bool enabled = button->state & State_Enabled;
            const bool down = button->state & (State_Sunken | State_On);
            const bool prominent = button->features & QStyleOptionButton::DefaultButton;
            const QRectF capsule = QRectF(button->rect).adjusted(1.5, 1.5, -1.5, -1.5);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setOpacity(!enabled ? 0.4 : down ? 0.8 : 1.0);
            QPainterPath shape;
            shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->fillPath(shape, prominent ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16) : BrandPalette::glassFill);
            painter->setPen(QPen(prominent ? BrandPalette::withOpacity(BrandPalette::brandViolet, 0.5) : BrandPalette::glassStroke, 1));
            painter->drawPath(shape);
            if ((button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange)) {
                painter->setOpacity(1);
                painter->setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.8), 1.5));
                painter->drawRoundedRect(capsule.adjusted(-1, -1, 1, 1), capsule.height() / 2 + 1, capsule.height() / 2 + 1);
            }
            painter->restore();
            return;
        }
    }
    if (element == CE_ProgressBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
            paintProgress(painter, QRectF(bar->rect), *bar);
            return;
        }
    }
    // Under a style sheet (a card that styles itself with one) a bar is drawn part by part, the
    // track and then the done part; each keeps the kit's look instead of Fusion's dark groove.
    if (element == CE_ProgressBarGroove) {
        paintProgressTrack(painter, QRectF(option->rect));
        return;
    }
    if (element == CE_ProgressBarContents) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option))
            paintProgressDone(painter, QRectF(bar->rect), *bar);
        return;
    }
    if (element == CE_MenuItem) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(QRect(item->rect.left() + 8, item->rect.center().y(), item->rect.width() - 16, 1),
                BrandPalette::withOpacity(Qt::white, 0.12));
            return;
        }
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const bool destructive = item && (item->state & State_Enabled) && menu
            && isDestructive(menu->actionAt(item->rect.center()));
        if (item && (item->state & State_Selected) && (item->state & State_Enabled)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.55));
            painter->drawRoundedRect(QRectF(item->rect).adjusted(2, 1, -2, -1), 6, 6);
            painter->restore();
            // Fusion draws the rest (text, shortcut, arrow) in the same white either way.
            QStyleOptionMenuItem plain(*item);
            plain.state &= ~State_Selected;
            plain.palette.setColor(QPalette::ButtonText, BrandPalette::textPrimary);
            if (destructive)
                paintRed(plain.palette);
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        if (destructive) {
            QStyleOptionMenuItem red(*item);
            paintRed(red.palette);
            QProxyStyle::drawControl(element, &red, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void BrandStyle::setDestructive(QAction *action)
{
    action->setProperty(destructiveProperty, true);
}

bool BrandStyle::isDestructive(const QAction *action)
{
    return action && action->property(destructiveProperty).toBool();
}

void BrandStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    switch (control) {
    case CC_ScrollBar:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option))
            return paintScrollBar(*bar, *painter);
        break;
    case CC_Slider:
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const QRect groove = proxy()->subControlRect(CC_Slider, option, SC_SliderGroove, widget);
            const QRect handle = proxy()->subControlRect(CC_Slider, option, SC_SliderHandle, widget);
            int ticks = 0;
            if (slider->tickPosition != QSlider::NoTicks) {
                const int interval = slider->tickInterval > 0 ? slider->tickInterval : slider->pageStep;
                if (interval > 0)
                    ticks = int((qint64(slider->maximum) - slider->minimum) / interval) + 1;
            }
            if (slider->orientation == Qt::Horizontal) {
                paintSlider(*painter, groove, handle, ticks, slider->state & State_Enabled,
                    (slider->state & State_HasFocus) && (slider->state & State_KeyboardFocusChange));
                return;
            }
        }
        break;
    case CC_ComboBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool enabled = option->state & State_Enabled;
        if (!enabled)
            painter->setOpacity(0.5);
        else if (option->state & State_Sunken)
            painter->setOpacity(0.85);
        LiquidSurface::paint(*painter, option->rect, comboRadius);
        if (option->state & State_HasFocus) {
            painter->setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.7), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), comboRadius, comboRadius);
        }
        const QRectF badge = proxy()->subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter->drawEllipse(badge);
        painter->setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.3), 0.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
        SymbolCatalog::paint(
            *painter, u"chevron.up.chevron.down", badge.adjusted(6.5, 5.5, -6.5, -5.5), BrandPalette::brandViolet);
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void BrandStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // A plain scroll area frames controls; as a Tab stop it would hold the focus where nothing
    // shows it (and typing goes nowhere). Tab goes from control to control; the area scrolls the
    // focused one into view.
    if (widget->inherits("QScrollArea"))
        widget->setFocusPolicy(Qt::NoFocus);
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget) || qobject_cast<QComboBox *>(widget)
        || qobject_cast<QScrollBar *>(widget) || qobject_cast<QSlider *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // A clear scroll area lets the surface it lies on show through; Qt turns the fill of the
    // content on when it is set (after the content was first polished), which would lay a flat
    // dark sheet over the window background and the rounded corners of a sheet. Corrected again
    // whenever the content is shown.
    if (inClearScrollArea(widget)) {
        widget->setAutoFillBackground(false);
        widget->installEventFilter(this);
    }
    if (bareEditor(widget)) {
        // The well is drawn under a clear viewport; the frame width (the well's inset) is read
        // again now that the editor is whole.
        auto *area = static_cast<QAbstractScrollArea *>(widget);
        area->viewport()->setAutoFillBackground(false);
        QPalette clear = area->viewport()->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        area->viewport()->setPalette(clear);
        QPalette own = area->palette();
        own.setColor(QPalette::Base, Qt::transparent);
        area->setPalette(own);
        area->setFrameStyle(area->frameStyle());
    }
    if (wheelNeedsFocus(widget)) {
        // Wheel focus would let the passing wheel focus the control and then change it.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(this);
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        widget->setCursor(Qt::PointingHandCursor);
        // Menus refill as the project changes (a language added, a device picked): measured only
        // when first shown, a longer item later would be cut.
        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow)
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
}

void BrandStyle::unpolish(QWidget *widget)
{
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool BrandStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && wheelNeedsFocus(widget) && !widget->hasFocus()) {
            // Ignored and handled: Qt hands the event on to the parents, up to the scroll area.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::Show) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->autoFillBackground() && inClearScrollArea(widget))
            widget->setAutoFillBackground(false);
    }
    return QProxyStyle::eventFilter(watched, event);
}

void BrandStyle::paintCheckMark(QPainter &painter, const QRectF &box)
{
    const double side = box.width();
    painter.setPen(QPen(Qt::white, std::max(1.6, side * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath check;
    check.moveTo(box.left() + side * 0.26, box.top() + side * 0.52);
    check.lineTo(box.left() + side * 0.43, box.top() + side * 0.69);
    check.lineTo(box.left() + side * 0.75, box.top() + side * 0.33);
    painter.drawPath(check);
}
